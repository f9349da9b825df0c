// Where a video's sound tracks go: per track, either into an audio source (an audio processing tap
// takes the track's samples out of the player, interleaves them and writes them into the ring of a
// VideoAudioData that the source plays) or to the device directly with a volume and a mute flag in
// the player's audio mix. The playback object owns one output record per track; the loader's taps
// reach them through the owner's record (PlayerPriv).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Modules/Audio/Public/video/PixelBufferBlitter.h"
#include "Runtime/BaseClasses/PPtr.h"

class AudioSource;

class NSObject;
class VideoAudioData;
class MTAudioProcessingTap;
struct AudioStreamBasicDescription;
struct AudioBufferList;

struct VideoTrackAudioOutput
{
    PPtr<AudioSource> target;
    VideoAudioData* audioData = nullptr;
    uint16_t channelCount = 0;
    bool enabled = false; // the track is to be heard
    bool active = false;  // the output accepts samples now
};

/// The engine's playback of one clip: the per-track audio outputs the loader feeds. It owns their
/// audio data and destroys it.
class AVFoundationVideoPlayback
{
public:
    AVFoundationVideoPlayback() = default;
    ~AVFoundationVideoPlayback();
    AVFoundationVideoPlayback(const AVFoundationVideoPlayback&) = delete;
    AVFoundationVideoPlayback& operator=(const AVFoundationVideoPlayback&) = delete;
    std::vector<VideoTrackAudioOutput> m_AudioOutputs;
};

/// The owner's record the loader is made with; the loader never frees it.
struct PlayerPriv
{
    NSObject* loader = nullptr;
    AVFoundationVideoPlayback* playback = nullptr;
    bool flag = false;
    PixelBufferBlitter blitter;
};

/// A tap's storage: its owner (the loader's record when it was made), the interleave buffer and
/// the track. `stopped` is set on the main thread and read on the audio feed.
struct AudioTapContext
{
    PlayerPriv* owner = nullptr;
    std::vector<float> interleave;
    uint16_t trackIndex = 0;
    std::atomic<bool> stopped{false};
};

bool IsAudioTrackEnabled(const AVFoundationVideoPlayback& playback, uint16_t index);
bool HasAudioSourceOutput(const AVFoundationVideoPlayback& playback, uint16_t index);
/// Makes the track's audio data on its target source (channels or rate of 0: nothing to make).
bool SetupAudioTrackOutput(AVFoundationVideoPlayback& playback, uint16_t index, uint16_t channelCount, uint32_t sampleRate);
/// Writes a block of interleaved frames into the track's ring; warns of what did not fit.
bool WriteAudioTrackSamples(AVFoundationVideoPlayback& playback, uint16_t index, const float* samples, uint32_t frameCount);
/// The video discarded its queued sound: every ring drops what it holds.
void DropBufferedTrackAudio(AVFoundationVideoPlayback& playback);
/// A started audio data for the source (null when audio is off or the kit refuses): the least the
/// video needs of the source until sources route video sound through their own groups.
VideoAudioData* CreateVideoAudioForSource(AudioSource& source, uint16_t channelCount, uint32_t sampleRate);

// The tap callbacks.
void VideoAudioTapInit(MTAudioProcessingTap* tap, void* clientInfo, void** storageOut);
void VideoAudioTapFinalize(MTAudioProcessingTap* tap);
void VideoAudioTapPrepare(MTAudioProcessingTap* tap, int64_t maxFrames, const AudioStreamBasicDescription* format);
void VideoAudioTapProcess(MTAudioProcessingTap* tap, int64_t frames, uint32_t flags, AudioBufferList* buffers, int64_t* framesOut, uint32_t* flagsOut);
