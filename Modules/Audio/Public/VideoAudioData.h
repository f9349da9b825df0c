// The sound track of a playing video on its way into the mixer: a single-producer, single-consumer
// ring of interleaved float samples (the video side writes, the mixer thread reads), played by a
// custom kit unit named "Video Audio" on a channel of its own that an audio source routes, so the
// source's volume, 3D settings, effects and groups apply. The reader hides discontinuities with
// 64-frame raised-cosine fades: after an underrun, at the start, and when the video discards what
// it queued (Flush). No lock is taken; each side moves only its own position.
#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/Core/LinkedList.h"

class AudioKitDSP;
struct AudioKitDSPState;

/// The ring: positions are byte counts that never wrap back (the place in the buffer is the
/// position & (capacity − 1)); the data held is write − read. A frame never straddles the end: a
/// tail shorter than a frame there is skipped by both sides.
struct VideoAudioRingBuffer
{
    float* data = nullptr;
    bool ownsData = true;
    uint32_t capacity = 0; // bytes, a power of two
    std::atomic<uint32_t> read{0};
    std::atomic<uint32_t> write{0};
};

/// Writes up to `sampleCount` samples (whole frames of `channels`) and answers how many went in.
uint32_t RingBufferWriteFrames(VideoAudioRingBuffer& ring, const float* samples, uint32_t sampleCount, uint32_t channels);
/// Reads up to `sampleCount` samples (whole frames) and answers how many came out.
uint32_t RingBufferReadFrames(VideoAudioRingBuffer& ring, float* samples, uint32_t sampleCount, uint32_t channels);

class VideoAudioData
{
public:
    static constexpr uint32_t kFadeFrames = 64;

    VideoAudioData(uint32_t channelCount, uint32_t sampleRate);
    virtual ~VideoAudioData();
    VideoAudioData(const VideoAudioData&) = delete;
    VideoAudioData& operator=(const VideoAudioData&) = delete;

    /// Makes the unit and its channel and starts it playing (main thread). False when the kit has
    /// no system or a call fails.
    bool Start();
    /// Stops and drops the channel, releases the unit (main thread).
    void Stop();
    /// The producer's queued sound is discarded: the reader fades out the start of it and skips the rest.
    void Flush();
    /// Samples written (whole frames); the rest did not fit.
    uint32_t Write(const float* samples, uint32_t sampleCount) { return RingBufferWriteFrames(m_Ring, samples, sampleCount, m_ChannelCount); }
    /// Fills `sampleCount` samples of `outputChannels` interleaved channels for the mixer: what the
    /// ring holds, faded where it starts or stops, silence for the rest (mixer thread).
    void FillOutput(float* output, uint32_t sampleCount, int outputChannels);

    uint32_t GetChannelCount() const { return m_ChannelCount; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    bool IsDetached() const { return m_Detached.load(std::memory_order_acquire); }
    void SetDetached(bool detached) { m_Detached.store(detached, std::memory_order_release); }
    VideoAudioRingBuffer& GetRing() { return m_Ring; }
    int64_t GetFramesToDrop() const { return m_FramesToDrop.load(std::memory_order_acquire); }
    bool IsFadedOut() const { return m_FadedOut; }
    AudioKitDSP* GetDSP() const { return m_Dsp; }
    const SoundChannel& GetChannel() const { return m_Channel; }

    /// The fade table: w[i] = 0.5 − 0.5 cos(i π / 64).
    static const float* FadeTable();
    static void FadeIn(float* samples, uint32_t frames, uint32_t channels);
    static void FadeOut(float* samples, uint32_t frames, uint32_t channels);

    /// Membership in the video audio list of the source that plays it.
    ListNode<VideoAudioData> m_SourceNode;

private:
    static AudioKitResult ReadCallback(AudioKitDSPState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int outchannels);
    void Discard(uint64_t bytes, uint64_t* discardedFrames);

    uint32_t m_ChannelCount;
    VideoAudioRingBuffer m_Ring;
    std::atomic<bool> m_Detached{false};
    AudioKitDSP* m_Dsp = nullptr;
    SoundChannel m_Channel;
    uint32_t m_SampleRate;
    std::atomic<int64_t> m_FramesToDrop{0};
    bool m_FadedOut = true;
};
