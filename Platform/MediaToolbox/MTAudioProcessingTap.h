// Audio processing taps of the MediaToolbox stand-in: a tap holds its client's callbacks and
// storage; the player that carries it in an audio mix calls its process callback with each block of
// a track's decoded sound (planar floats, one buffer per channel), and the callback takes the block
// with MTAudioProcessingTapGetSourceAudio. What the callback leaves in the buffers (and the frames
// it reports) is what the track would output; a block whose time range has zero duration marks a
// discontinuity such as a seek. A tap is released with MTAudioProcessingTapRelease (finalize runs
// when the last reference goes). The process callback runs on the player's audio feed.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSObject.h"

using OSStatus = int32_t;
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus kMTAudioProcessingTapInvalidArgument = -12780;

using MTAudioProcessingTapCreationFlags = uint32_t;
inline constexpr MTAudioProcessingTapCreationFlags kMTAudioProcessingTapCreationFlag_PreEffects = 1u << 0;
inline constexpr MTAudioProcessingTapCreationFlags kMTAudioProcessingTapCreationFlag_PostEffects = 1u << 1;
using MTAudioProcessingTapFlags = uint32_t;

struct AudioBuffer
{
    uint32_t mNumberChannels = 1;
    uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

struct AudioBufferList
{
    std::vector<AudioBuffer> mBuffers;
    uint32_t NumberBuffers() const { return static_cast<uint32_t>(mBuffers.size()); }
};

struct AudioStreamBasicDescription
{
    double mSampleRate = 0.0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 32;
};

struct CMTimeRange
{
    CMTime start = kCMTimeInvalid;
    CMTime duration = kCMTimeInvalid;
};

class MTAudioProcessingTap;
using MTAudioProcessingTapRef = MTAudioProcessingTap*;

using MTAudioProcessingTapInitCallback = void (*)(MTAudioProcessingTapRef tap, void* clientInfo, void** tapStorageOut);
using MTAudioProcessingTapFinalizeCallback = void (*)(MTAudioProcessingTapRef tap);
using MTAudioProcessingTapPrepareCallback = void (*)(MTAudioProcessingTapRef tap, int64_t maxFrames, const AudioStreamBasicDescription* format);
using MTAudioProcessingTapUnprepareCallback = void (*)(MTAudioProcessingTapRef tap);
using MTAudioProcessingTapProcessCallback = void (*)(MTAudioProcessingTapRef tap, int64_t numberFrames, MTAudioProcessingTapFlags flags,
    AudioBufferList* bufferListInOut, int64_t* numberFramesOut, MTAudioProcessingTapFlags* flagsOut);

struct MTAudioProcessingTapCallbacks
{
    int version = 0;
    void* clientInfo = nullptr;
    MTAudioProcessingTapInitCallback init = nullptr;
    MTAudioProcessingTapFinalizeCallback finalize = nullptr;
    MTAudioProcessingTapPrepareCallback prepare = nullptr;
    MTAudioProcessingTapUnprepareCallback unprepare = nullptr;
    MTAudioProcessingTapProcessCallback process = nullptr;
};

class MTAudioProcessingTap : public NSObject
{
public:
    const char* ClassName() const override { return "MTAudioProcessingTap"; }
    void* Storage() const { return m_Storage; }
    MTAudioProcessingTapCreationFlags Flags() const { return m_Flags; }

    /// The player side: prepares the tap once for the format (and again when it changes).
    void Prepare(int64_t maxFrames, const AudioStreamBasicDescription& format);
    /// The player side: one block of planar source sound with its time range; the frames the track
    /// outputs come back (the process callback's answer; the block itself without a callback).
    int64_t Process(const float* const* planes, uint32_t channels, int64_t frames, const CMTimeRange& range);
    /// Inside the process callback: the block, copied into the caller's buffers.
    OSStatus GetSourceAudio(int64_t frames, AudioBufferList* bufferList, CMTimeRange* range, int64_t* framesOut);

protected:
    ~MTAudioProcessingTap() override;

private:
    friend OSStatus MTAudioProcessingTapCreate(void*, const MTAudioProcessingTapCallbacks*, MTAudioProcessingTapCreationFlags, MTAudioProcessingTapRef*);
    MTAudioProcessingTapCallbacks m_Callbacks;
    MTAudioProcessingTapCreationFlags m_Flags = 0;
    void* m_Storage = nullptr;
    bool m_Prepared = false;
    AudioStreamBasicDescription m_Format;
    int64_t m_MaxFrames = 0;
    // The block being processed.
    const float* const* m_Planes = nullptr;
    uint32_t m_Channels = 0;
    int64_t m_Frames = 0;
    CMTimeRange m_Range;
    std::vector<std::vector<float>> m_Scratch;
};

/// A tap with the callbacks (version 0; init is called at once with the client information).
OSStatus MTAudioProcessingTapCreate(void* allocator, const MTAudioProcessingTapCallbacks* callbacks, MTAudioProcessingTapCreationFlags flags,
    MTAudioProcessingTapRef* tapOut);
void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap);
OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, int64_t numberFrames, AudioBufferList* bufferListInOut,
    MTAudioProcessingTapFlags* flagsOut, CMTimeRange* timeRangeOut, int64_t* numberFramesOut);
void MTAudioProcessingTapRelease(MTAudioProcessingTapRef tap);
