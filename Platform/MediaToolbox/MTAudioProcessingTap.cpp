/*
 * Carries one block of a track's sound from the player to a client's process callback and hands
 * back the frame count the callback reports. Process parks the planes, frame count and time range
 * in the tap, then calls the callback, which pulls the samples through GetSourceAudio while those
 * fields are set. Creation copies the callback table and runs init. The scratch buffers must be
 * sized by Prepare before a block is handed over, and Process arranges that itself when a block
 * does not fit.
 */
#include "Platform/MediaToolbox/MTAudioProcessingTap.h"

#include <algorithm>
#include <cstring>

MTAudioProcessingTap::~MTAudioProcessingTap()
{
    // unprepare comes before finalize, because finalize is the client's last call and may drop the
    // storage that unprepare still uses.
    if (m_Prepared && m_Callbacks.unprepare)
        m_Callbacks.unprepare(this);
    if (m_Callbacks.finalize)
        m_Callbacks.finalize(this);
}

void MTAudioProcessingTap::Prepare(int64_t maxFrames, const AudioStreamBasicDescription& format)
{
    // A smaller block fits what is already there: after 1024 frames, a call for 512 with the same
    // channels and rate does nothing, while 2048 runs unprepare and prepare again.
    if (m_Prepared && maxFrames <= m_MaxFrames && format.mChannelsPerFrame == m_Format.mChannelsPerFrame && format.mSampleRate == m_Format.mSampleRate)
        return;
    if (m_Prepared && m_Callbacks.unprepare)
        m_Callbacks.unprepare(this);
    m_Format = format;
    m_MaxFrames = maxFrames;
    m_Scratch.assign(format.mChannelsPerFrame, std::vector<float>(static_cast<size_t>(std::max<int64_t>(maxFrames, 0))));
    if (m_Callbacks.prepare)
        m_Callbacks.prepare(this, maxFrames, &m_Format);
    m_Prepared = true;
}

int64_t MTAudioProcessingTap::Process(const float* const* planes, uint32_t channels, int64_t frames, const CMTimeRange& range)
{
    if (!m_Callbacks.process)
        return frames;
    AudioStreamBasicDescription format = m_Format;
    format.mChannelsPerFrame = channels;
    // The larger frame count is passed on, so a channel change does not shrink the limit: a
    // 256-frame block with new channels after 1024 prepares for 1024.
    if (!m_Prepared || frames > m_MaxFrames || channels != m_Format.mChannelsPerFrame)
        Prepare(std::max<int64_t>(frames, m_MaxFrames), format);
    m_Planes = planes;
    m_Channels = channels;
    m_Frames = frames;
    m_Range = range;
    AudioBufferList list;
    list.mBuffers.resize(channels);
    for (uint32_t c = 0; c < channels; ++c)
    {
        list.mBuffers[c].mNumberChannels = 1;
        // The callback gets the tap's scratch memory, which holds none of this block until
        // GetSourceAudio copies it in. The size covers only this block: 512 frames give 2048
        // bytes.
        list.mBuffers[c].mData = m_Scratch[c].data();
        list.mBuffers[c].mDataByteSize = static_cast<uint32_t>(frames * 4);
    }
    int64_t framesOut = 0;
    MTAudioProcessingTapFlags flagsOut = 0;
    m_Callbacks.process(this, frames, 0, &list, &framesOut, &flagsOut);
    m_Planes = nullptr;
    return framesOut;
}

OSStatus MTAudioProcessingTap::GetSourceAudio(int64_t frames, AudioBufferList* bufferList, CMTimeRange* range, int64_t* framesOut)
{
    if (bufferList == nullptr)
        return kMTAudioProcessingTapInvalidArgument;
    // Asking for more than the block holds yields the block: 1024 frames asked of a 512-frame
    // block copy and report 512.
    const int64_t count = std::min(frames, m_Frames);
    const uint32_t channels = std::min<uint32_t>(m_Channels, bufferList->NumberBuffers());
    for (uint32_t c = 0; c < channels; ++c)
    {
        AudioBuffer& buffer = bufferList->mBuffers[c];
        if (buffer.mData == nullptr || buffer.mDataByteSize < count * 4)
            return kMTAudioProcessingTapInvalidArgument;
        if (m_Planes != nullptr && count > 0)
            std::memcpy(buffer.mData, m_Planes[c], static_cast<size_t>(count) * 4);
        buffer.mDataByteSize = static_cast<uint32_t>(count * 4);
    }
    if (range)
        *range = m_Range;
    if (framesOut)
        *framesOut = count;
    return noErr;
}

OSStatus MTAudioProcessingTapCreate(void*, const MTAudioProcessingTapCallbacks* callbacks, MTAudioProcessingTapCreationFlags flags,
    MTAudioProcessingTapRef* tapOut)
{
    if (tapOut == nullptr)
        return kMTAudioProcessingTapInvalidArgument;
    *tapOut = nullptr;
    if (callbacks == nullptr || callbacks->version != 0 || callbacks->process == nullptr)
        return kMTAudioProcessingTapInvalidArgument;
    MTAudioProcessingTap* tap = new MTAudioProcessingTap();
    // The table is copied, so the caller's struct need not outlive this call.
    tap->m_Callbacks = *callbacks;
    tap->m_Flags = flags;
    if (callbacks->init)
        callbacks->init(tap, callbacks->clientInfo, &tap->m_Storage);
    *tapOut = tap;
    return noErr;
}

void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap)
{
    return tap != nullptr ? tap->Storage() : nullptr;
}

OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, int64_t numberFrames, AudioBufferList* bufferListInOut,
    MTAudioProcessingTapFlags* flagsOut, CMTimeRange* timeRangeOut, int64_t* numberFramesOut)
{
    if (tap == nullptr)
        return kMTAudioProcessingTapInvalidArgument;
    if (flagsOut)
        *flagsOut = 0;
    return tap->GetSourceAudio(numberFrames, bufferListInOut, timeRangeOut, numberFramesOut);
}

void MTAudioProcessingTapRelease(MTAudioProcessingTapRef tap)
{
    if (tap != nullptr)
        tap->Release();
}
