/*
 * Moves a video track's sound from a processing tap to the ring that an audio source plays from.
 * The tap's process callback pulls the player's samples, interleaves them in its context and
 * passes them to WriteAudioTrackSamples, which finds the output record by track index. That record
 * takes samples only once SetupAudioTrackOutput has made its audio data and it has been marked
 * active. The context lives from the init callback to the finalize callback, while the audio data
 * belongs to the playback object.
 */
#include "Modules/Audio/Public/video/VideoAudioOutput.h"

#include <algorithm>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/VideoAudioData.h"
#include "Platform/MediaToolbox/MTAudioProcessingTap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

AVFoundationVideoPlayback::~AVFoundationVideoPlayback()
{
    for (VideoTrackAudioOutput& output : m_AudioOutputs)
    {
        if (output.audioData == nullptr)
            continue;
        output.audioData->Stop();
        ONDREL_DELETE(output.audioData, kMemVideo);
        output.audioData = nullptr;
    }
}

bool IsAudioTrackEnabled(const AVFoundationVideoPlayback& playback, uint16_t index)
{
    return index < playback.m_AudioOutputs.size() && playback.m_AudioOutputs[index].enabled;
}

bool HasAudioSourceOutput(const AVFoundationVideoPlayback& playback, uint16_t index)
{
    if (index >= playback.m_AudioOutputs.size())
        return false;
    AudioSource* source = playback.m_AudioOutputs[index].target;
    return source != nullptr;
}

// The caller owns the result. Null means that there is no audio manager, that audio is disabled or
// that the data did not start; in the last case it is destroyed here.
VideoAudioData* CreateVideoAudioForSource(AudioSource& source, uint16_t channelCount, uint32_t sampleRate)
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    VideoAudioData* data = ONDREL_NEW(VideoAudioData, kMemVideo)(channelCount, sampleRate);
    if (!data->Start())
    {
        ONDREL_DELETE(data, kMemVideo);
        return nullptr;
    }
    // Into the source's dry group when it has made its groups, so its volume and routing apply.
    if (AudioKitChannelGroup* dry = source.GetDryGroup())
        if (SoundChannelInstance* instance = data->GetChannel().GetInstance())
            instance->setChannelGroup(dry);
    return data;
}

bool SetupAudioTrackOutput(AVFoundationVideoPlayback& playback, uint16_t index, uint16_t channelCount, uint32_t sampleRate)
{
    // An unknown format counts as success and leaves the record as it was, including audio data
    // made earlier.
    if (channelCount == 0 || sampleRate == 0)
        return true;
    if (index >= playback.m_AudioOutputs.size())
        return false;
    VideoTrackAudioOutput& output = playback.m_AudioOutputs[index];
    // Recorded even when the track has no source, in which case the call still succeeds without
    // making audio data.
    output.channelCount = channelCount;
    AudioSource* source = output.target;
    if (source == nullptr)
        return true;
    // A repeated setup replaces the earlier audio data. The pointer is overwritten right below
    // with the new data or null, so the record does not keep the deleted one.
    if (output.audioData != nullptr)
    {
        output.audioData->Stop();
        ONDREL_DELETE(output.audioData, kMemVideo);
    }
    output.audioData = CreateVideoAudioForSource(*source, channelCount, sampleRate);
    return output.audioData != nullptr;
}

bool WriteAudioTrackSamples(AVFoundationVideoPlayback& playback, uint16_t index, const float* samples, uint32_t frameCount)
{
    if (index >= playback.m_AudioOutputs.size())
        return false;
    VideoTrackAudioOutput& output = playback.m_AudioOutputs[index];
    if (!output.active || output.audioData == nullptr || output.audioData->IsDetached())
        return false;
    // The ring is counted in single samples, not frames: 1024 stereo frames make 2048.
    const uint32_t wanted = frameCount * output.channelCount;
    if (wanted == 0)
        return true;
    // If 1536 of 2048 stereo samples fit, the warning reports (2048 - 1536) / 2 = 256 frames. The
    // lost frames are not retried, and the call still returns true.
    const uint32_t written = RingBufferWriteFrames(output.audioData->GetRing(), samples, wanted, output.channelCount);
    if (written < wanted)
        WarningString(Format("VideoPlayback audio buffer overflow.  %u sample frames discarded.", (wanted - written) / output.channelCount));
    return true;
}

void DropBufferedTrackAudio(AVFoundationVideoPlayback& playback)
{
    for (VideoTrackAudioOutput& output : playback.m_AudioOutputs)
        if (output.audioData != nullptr && output.channelCount != 0)
            output.audioData->Flush();
}

void VideoAudioTapInit(MTAudioProcessingTap*, void* clientInfo, void** storageOut)
{
    // The track index stays 0 and the stopped flag false until whoever made the tap sets them.
    AudioTapContext* context = ONDREL_NEW(AudioTapContext, kMemVideo)();
    context->owner = static_cast<PlayerPriv*>(clientInfo);
    *storageOut = context;
}

void VideoAudioTapFinalize(MTAudioProcessingTap* tap)
{
    AudioTapContext* context = static_cast<AudioTapContext*>(MTAudioProcessingTapGetStorage(tap));
    ONDREL_DELETE(context, kMemVideo);
}

void VideoAudioTapPrepare(MTAudioProcessingTap* tap, int64_t maxFrames, const AudioStreamBasicDescription* format)
{
    AudioTapContext* context = static_cast<AudioTapContext*>(MTAudioProcessingTapGetStorage(tap));
    if (context == nullptr || format == nullptr || maxFrames <= 0)
        return;
    const size_t needed = static_cast<size_t>(maxFrames) * format->mChannelsPerFrame;
    // The buffer only grows, and it does so here so that the process callback need not allocate.
    // For 4096 frames of 2 channels it holds 8192 floats.
    if (context->interleave.size() < needed)
        context->interleave.resize(needed);
}

void VideoAudioTapProcess(MTAudioProcessingTap* tap, int64_t frames, uint32_t, AudioBufferList* buffers, int64_t* framesOut, uint32_t* flagsOut)
{
    AudioTapContext* context = static_cast<AudioTapContext*>(MTAudioProcessingTapGetStorage(tap));
    CMTimeRange range;
    int64_t got = 0;
    if (context == nullptr || MTAudioProcessingTapGetSourceAudio(tap, frames, buffers, flagsOut, &range, &got) != noErr)
    {
        *framesOut = 0;
        return;
    }
    *framesOut = got;
    // Read once, so that the flush and the write below act on the same answer within one call.
    const bool stopped = context->stopped.load(std::memory_order_acquire);
    PlayerPriv* owner = context->owner;
    // A time range of no duration is a discontinuity (a seek): what the rings hold is stale.
    if (!stopped && CMTimeIsValid(range.start) && CMTimeIsValid(range.duration) && CMTimeCompare(range.duration, kCMTimeZero) == 0)
    {
        // One track's discontinuity flushes the rings of all tracks, not just its own. The frame
        // count reported above stays as it is.
        if (owner != nullptr && owner->playback != nullptr)
            DropBufferedTrackAudio(*owner->playback);
        return;
    }
    // The samples come as one buffer per channel, so the number of buffers is the channel count.
    const uint32_t channels = buffers->NumberBuffers();
    if (channels == 0 || context->interleave.size() < static_cast<size_t>(got) * channels)
        return; // the player outputs the frames itself
    for (uint32_t c = 0; c < channels; ++c)
    {
        AudioBuffer& buffer = buffers->mBuffers[c];
        const float* in = static_cast<const float*>(buffer.mData);
        // With 2 channels, frame 3 of channel 1 goes to index 3 * 2 + 1 = 7.
        for (int64_t i = 0; i < got; ++i)
            context->interleave[static_cast<size_t>(i) * channels + c] = in[i];
        buffer.mDataByteSize = 0;
    }
    *framesOut = 0; // the player outputs silence for the track
    // A stopped tap gets this far too: its track stays silent in the player, but nothing more is
    // written to the ring.
    if (!stopped && owner != nullptr && owner->playback != nullptr)
        WriteAudioTrackSamples(*owner->playback, context->trackIndex, context->interleave.data(), static_cast<uint32_t>(got));
}
