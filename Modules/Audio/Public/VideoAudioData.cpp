/*
 * Carries a video's interleaved float samples from a producer to the audio kit's mixer through a
 * ring buffer. RingBufferWriteFrames fills the ring; the DSP that Start creates calls
 * ReadCallback, and FillOutput then reads, fades and pads with silence. The producer moves only
 * the write position and the mixer side only the read position, so no lock is needed. For that
 * reason Flush moves neither: it raises a count of frames that later FillOutput calls fade out and
 * discard. The DSP keeps a raw pointer to the object, so Stop must run before a started object is
 * destroyed.
 */
#include "Modules/Audio/Public/VideoAudioData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReporting.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Kit failures of the video sound are reported under the audio source, which owns the channel.
constexpr const char* kVideoAudioReportFile = "Modules/Audio/Public/AudioSource.cpp";

// The largest power of two not above `value` (value ≥ 1).
uint32_t FloorPowerOfTwo(uint64_t value)
{
    uint64_t power = 1;
    // The cap at 2^31 keeps the result within 32 bits. A value of 767999 yields 524288.
    while (power * 2 <= value && power < (1ull << 31))
        power *= 2;
    return static_cast<uint32_t>(power);
}

// How far one contiguous step moves its position: the whole frames it copied, or also a tail
// shorter than a frame when that tail is what lies before the buffer's end. A step cut short by
// the other side's position moves only over whole frames, so the frames after it stay aligned.
uint32_t StepAdvance(uint32_t span, uint32_t copied, uint32_t toEnd)
{
    // Matters when the frame size doesn't divide the capacity. With 6 channels a frame is 24
    // bytes, and a 2097152-byte ring ends in 8 spare bytes: there the span is 8, nothing is
    // copied, and the position still moves by 8 to the buffer's start. Writer and reader must both
    // follow this rule or the channels would shift.
    return span == toEnd ? span : copied;
}
} // namespace

// Each side owns its position: it publishes a move with a release store (no other thread writes
// it, so no read-modify-write is needed) after reading the other side's position with acquire.
uint32_t RingBufferWriteFrames(VideoAudioRingBuffer& ring, const float* samples, uint32_t sampleCount, uint32_t channels)
{
    if (channels == 0 || ring.capacity == 0 || sampleCount == 0)
        return 0;
    // Positions, spans and the capacity are in bytes, while sampleCount counts single floats over
    // all channels. The 4 is the size of a float.
    const uint32_t frame = 4 * channels;
    // An incomplete last frame is left out: 7 samples in stereo become 6, or 24 bytes.
    const uint32_t total = 4 * (sampleCount - sampleCount % channels);
    // Works as a modulo only because the capacity is a power of two.
    const uint32_t mask = ring.capacity - 1;
    const uint32_t read = ring.read.load(std::memory_order_acquire);
    uint32_t write = ring.write.load(std::memory_order_relaxed);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(samples);
    uint8_t* buffer = reinterpret_cast<uint8_t*>(ring.data);

    uint32_t offset = write & mask;
    uint32_t toEnd = ring.capacity - offset;
    // The positions run on freely and wrap at 2^32, and the unsigned difference stays right across
    // the wrap: write 100 and read 4294967196 give 200 bytes held. Equal positions mean empty and
    // a difference of the full capacity means full, so no slot has to be kept free.
    const uint32_t first = std::min({toEnd, ring.capacity - (write - read), total});
    const uint32_t copied1 = first - first % frame;
    std::memcpy(buffer + offset, source, copied1);
    // Also ends the call when there were fewer samples than channels, since both sides are then 0.
    if (copied1 == total)
    {
        ring.write.store(write + total, std::memory_order_release);
        return total / 4;
    }
    const uint32_t advance1 = StepAdvance(first, copied1, toEnd);
    write += advance1;
    // The first part is published before the second is copied, so the reader can already take it.
    ring.write.store(write, std::memory_order_release);

    offset = write & mask;
    toEnd = ring.capacity - offset;
    // Uses the read position loaded at the start. Space freed since then is left for the next
    // call, which can only make this step shorter.
    const uint32_t second = std::min({toEnd, ring.capacity - (write - read), total - copied1});
    const uint32_t copied2 = second - second % frame;
    if (copied2 == 0)
    {
        ring.write.store(write + StepAdvance(second, 0, toEnd), std::memory_order_release);
        return copied1 / 4;
    }
    // The source goes on from copied1, not advance1: a tail skipped in the ring has no counterpart
    // in the caller's samples.
    std::memcpy(buffer + offset, source + copied1, copied2);
    ring.write.store(write + copied2, std::memory_order_release);
    // Returns samples, not frames, and doesn't count a skipped tail. A result below sampleCount
    // tells the caller how much is still to be written.
    return (copied1 + copied2) / 4;
}

// The consumer's mirror of RingBufferWriteFrames, with the same two steps and the same skipped
// tail. It may return less than was asked and leaves the rest of the target untouched, so the
// caller has to clear it.
uint32_t RingBufferReadFrames(VideoAudioRingBuffer& ring, float* samples, uint32_t sampleCount, uint32_t channels)
{
    if (channels == 0 || ring.capacity == 0 || sampleCount == 0)
        return 0;
    const uint32_t frame = 4 * channels;
    const uint32_t wanted = 4 * (sampleCount - sampleCount % channels);
    const uint32_t mask = ring.capacity - 1;
    // The acquire pairs with the writer's release store, so the samples below this position are
    // visible before they are copied.
    const uint32_t write = ring.write.load(std::memory_order_acquire);
    uint32_t read = ring.read.load(std::memory_order_relaxed);
    uint8_t* target = reinterpret_cast<uint8_t*>(samples);
    const uint8_t* buffer = reinterpret_cast<const uint8_t*>(ring.data);

    uint32_t offset = read & mask;
    uint32_t toEnd = ring.capacity - offset;
    const uint32_t first = std::min({toEnd, write - read, wanted});
    const uint32_t copied1 = first - first % frame;
    std::memcpy(target, buffer + offset, copied1);
    if (copied1 == wanted)
    {
        ring.read.store(read + wanted, std::memory_order_release);
        return wanted / 4;
    }
    const uint32_t advance1 = StepAdvance(first, copied1, toEnd);
    read += advance1;
    ring.read.store(read, std::memory_order_release);

    offset = read & mask;
    toEnd = ring.capacity - offset;
    const uint32_t second = std::min({toEnd, write - read, wanted - copied1});
    const uint32_t copied2 = second - second % frame;
    if (copied2 == 0)
    {
        ring.read.store(read + StepAdvance(second, 0, toEnd), std::memory_order_release);
        return copied1 / 4;
    }
    std::memcpy(target + copied1, buffer + offset, copied2);
    ring.read.store(read + copied2, std::memory_order_release);
    return (copied1 + copied2) / 4;
}

VideoAudioData::VideoAudioData(uint32_t channelCount, uint32_t sampleRate)
    : m_SourceNode(this), m_ChannelCount(channelCount), m_SampleRate(sampleRate)
{
    // Between one and two seconds of float samples: the largest power of two not above
    // channels × rate × 8 − 1 bytes.
    const uint64_t bytes = static_cast<uint64_t>(std::max<uint32_t>(channelCount, 1)) * std::max<uint32_t>(sampleRate, 1) * 8;
    // Stereo at 48000 Hz gives 768000 bytes, less one, and so a ring of 524288 bytes, about 1.37
    // seconds. The lower limits of 1 keep the product from being zero.
    m_Ring.capacity = FloorPowerOfTwo(bytes > 1 ? bytes - 1 : 1);
    m_Ring.data = static_cast<float*>(ONDREL_MALLOC_ALIGNED(kMemAudio, m_Ring.capacity, 16));
    m_Ring.ownsData = true;
    // Called for its effect alone: the shared table is built here rather than during the first
    // mixer callback.
    FadeTable();
}

VideoAudioData::~VideoAudioData()
{
    m_Channel = SoundChannel();
    if (m_Ring.ownsData && m_Ring.data != nullptr)
        ONDREL_FREE(kMemAudio, m_Ring.data);
    m_Ring.data = nullptr;
}

// A half cosine rising from 0 at the first entry through 0.5 at the middle to just under 1 at the
// last. All objects share it, and call_once keeps concurrent first calls from building it twice.
const float* VideoAudioData::FadeTable()
{
    static float table[kFadeFrames];
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t i = 0; i < kFadeFrames; ++i)
            table[i] = static_cast<float>(0.5 - 0.5 * std::cos(static_cast<double>(i) * M_PI / kFadeFrames));
    });
    return table;
}

void VideoAudioData::FadeIn(float* samples, uint32_t frames, uint32_t channels)
{
    const float* w = FadeTable();
    const uint32_t m = std::min(frames, kFadeFrames);
    if (m == 0)
        return;
    // A run shorter than the table still passes through the whole curve, in larger steps: half as
    // many frames give a step of 2 and use entries 0, 2, 4 and so on.
    const float step = static_cast<float>(kFadeFrames) / static_cast<float>(m);
    for (uint32_t i = 0; i < m; ++i)
    {
        const float p = static_cast<float>(i) * step;
        const uint32_t k = static_cast<uint32_t>(p);
        const uint32_t k2 = std::min<uint32_t>(kFadeFrames - 1, static_cast<uint32_t>(step + static_cast<float>(k)));
        // Blends between two entries when the step is not whole. With a step of 1.5, frame 1 falls
        // at 1.5 and gets the mean of entries 1 and 2.
        const float gain = w[k] + (p - static_cast<float>(k)) * (w[k2] - w[k]);
        for (uint32_t c = 0; c < channels; ++c)
            samples[i * channels + c] *= gain;
    }
}

void VideoAudioData::FadeOut(float* samples, uint32_t frames, uint32_t channels)
{
    const float* w = FadeTable();
    const uint32_t m = std::min(frames, kFadeFrames);
    if (m == 0)
        return;
    // Only the last m frames are faded; in a longer run the earlier ones keep their level.
    float* start = samples + static_cast<size_t>(frames - m) * channels;
    const float step = static_cast<float>(kFadeFrames) / static_cast<float>(m);
    for (uint32_t i = 0; i < m; ++i)
    {
        const float p = static_cast<float>(i) * step;
        const uint32_t k = static_cast<uint32_t>(p);
        const uint32_t k2 = std::min<uint32_t>(kFadeFrames - 1, static_cast<uint32_t>(step + static_cast<float>(k)));
        // Reads the table backwards, so the gain starts just under 1 and falls towards 0.
        const float gain = w[kFadeFrames - 1 - k] + (p - static_cast<float>(k)) * (w[kFadeFrames - 1 - k2] - w[kFadeFrames - 1 - k]);
        for (uint32_t c = 0; c < channels; ++c)
            start[i * channels + c] *= gain;
    }
}

// Safe to pair with a running callback because it only adds to an atomic count. In stereo, 8000
// bytes held add 1000 frames.
void VideoAudioData::Flush()
{
    const uint32_t held = m_Ring.write.load(std::memory_order_acquire) - m_Ring.read.load(std::memory_order_acquire);
    if (m_ChannelCount != 0)
        m_FramesToDrop.fetch_add(held / (m_ChannelCount * 4), std::memory_order_acq_rel);
}

void VideoAudioData::Discard(uint64_t bytes, uint64_t* discardedFrames)
{
    const uint32_t frame = 4 * m_ChannelCount;
    const uint32_t mask = m_Ring.capacity - 1;
    uint64_t frames = 0;
    // Two steps are enough, as the held bytes wrap past the buffer's end at most once.
    for (int step = 0; step < 2 && bytes > 0; ++step)
    {
        const uint32_t write = m_Ring.write.load(std::memory_order_acquire);
        const uint32_t read = m_Ring.read.load(std::memory_order_relaxed);
        const uint32_t toEnd = m_Ring.capacity - (read & mask);
        const uint32_t available = write - read;
        const uint32_t span = static_cast<uint32_t>(std::min<uint64_t>({toEnd, available, bytes}));
        // Whole frames, and the tail before the end of the buffer when the step reaches it.
        const uint32_t whole = span - span % frame;
        const uint32_t advance = span == toEnd ? span : whole;
        if (advance == 0)
            break;
        m_Ring.read.fetch_add(advance, std::memory_order_acq_rel);
        frames += whole / frame;
        // A skipped tail moves the position but counts neither as frames nor against the bytes
        // still to drop, since it holds no sound.
        bytes -= std::min<uint64_t>(bytes, whole);
        if (span != toEnd)
            break;
    }
    *discardedFrames = frames;
}

void VideoAudioData::FillOutput(float* output, uint32_t sampleCount, int outputChannels)
{
    const uint32_t f = m_ChannelCount;
    // There is no channel conversion: an output with another channel count gets silence, and the
    // ring is left unread.
    if (f == 0 || outputChannels != static_cast<int>(f) || m_Ring.data == nullptr)
    {
        std::memset(output, 0, static_cast<size_t>(sampleCount) * sizeof(float));
        return;
    }
    // 1. Nothing held: silence, and the fader is left as it is.
    if (m_Ring.write.load(std::memory_order_acquire) == m_Ring.read.load(std::memory_order_acquire))
    {
        std::memset(output, 0, static_cast<size_t>(sampleCount) * sizeof(float));
        return;
    }
    const uint32_t fadeSamples = kFadeFrames * f;
    float* out = output;
    uint32_t remaining = sampleCount - sampleCount % f;
    std::memset(output + remaining, 0, (sampleCount - remaining) * sizeof(float)); // a part frame is never filled
    // 2. Sound to drop: fade out its first frames, skip the rest of it.
    const int64_t drop = m_FramesToDrop.load(std::memory_order_acquire);
    if (drop > 0)
    {
        // Counted in samples, hence the factor f: 300 frames to drop in stereo are 600 samples.
        // The fade covers no more than the drop itself, so sound written after the flush is not
        // faded away.
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>({fadeSamples, static_cast<uint64_t>(drop) * f, remaining}));
        const uint32_t got = RingBufferReadFrames(m_Ring, out, want, f);
        const uint32_t readFrames = got / f;
        FadeOut(out, readFrames, f);
        // Set before the read further down, so what follows the drop in this same block is faded
        // in.
        m_FadedOut = true;
        out += got;
        remaining -= got;
        uint64_t discarded = 0;
        const uint64_t left = static_cast<uint64_t>(drop) > readFrames ? static_cast<uint64_t>(drop) - readFrames : 0;
        Discard(left * f * 4, &discarded);
        // Takes off only the frames that really left the ring. The rest waits for a later
        // callback, and frames that Flush adds meanwhile are kept.
        m_FramesToDrop.fetch_sub(static_cast<int64_t>(readFrames + discarded), std::memory_order_acq_rel);
    }
    else if (m_FadedOut)
    {
        // After a fade-out, up to one fade length of silence comes first. The ring is not read for
        // it, so the held sound stays for later.
        const uint32_t zeros = std::min(fadeSamples, remaining);
        std::memset(out, 0, zeros * sizeof(float));
        out += zeros;
        remaining -= zeros;
    }
    // 3. What the ring holds, faded in after silence or a drop.
    const uint32_t got = RingBufferReadFrames(m_Ring, out, remaining, f);
    if (got > 0 && m_FadedOut)
    {
        FadeIn(out, got / f, f);
        m_FadedOut = false;
    }
    // 4. Running dry: fade out the last frames read, silence after them.
    const uint32_t held = m_Ring.write.load(std::memory_order_acquire) - m_Ring.read.load(std::memory_order_relaxed);
    // Less than one frame left means the next block may find nothing, so the fade has to happen
    // now, even if this block was filled completely.
    if (held < f * 4 || got < remaining)
    {
        FadeOut(out, got / f, f);
        m_FadedOut = true;
        // A short read leaves old data in the buffer beyond what it copied.
        if (got < remaining)
            std::memset(out + got, 0, static_cast<size_t>(remaining - got) * sizeof(float));
    }
}

// A static function, as the kit calls it through a plain pointer; the DSP's user data leads back
// to the object. The length is in frames, so 1024 with 2 output channels makes 2048 samples. On
// failure it writes silence and still returns OK.
AudioKitResult VideoAudioData::ReadCallback(AudioKitDSPState* state, float*, float* outbuffer, unsigned int length, int, int outchannels)
{
    void* user = nullptr;
    AudioKitDSP* dsp = state != nullptr ? state->instance : nullptr;
    AudioKitResult result = dsp != nullptr ? dsp->getUserData(&user) : AUDIOKIT_ERR_INVALID_PARAM;
    if (result != AUDIOKIT_OK || user == nullptr)
    {
        ReportAudioKitFailure(result, kVideoAudioReportFile, __LINE__, "dsp->getUserData((void**)&data)");
        std::memset(outbuffer, 0, static_cast<size_t>(length) * static_cast<size_t>(std::max(outchannels, 0)) * sizeof(float));
        return AUDIOKIT_OK;
    }
    static_cast<VideoAudioData*>(user)->FillOutput(outbuffer, length * static_cast<unsigned>(std::max(outchannels, 0)), outchannels);
    return AUDIOKIT_OK;
}

bool VideoAudioData::Start()
{
    AudioManager* manager = GetAudioManagerIfExists();
    AudioKitSystem* system = manager != nullptr ? manager->GetAudioKitSystem() : nullptr;
    if (system == nullptr)
        return false;
    AudioKitDSPDescription dspDesc = {};
    // The description was zeroed and the last byte is never copied over, so the name stays
    // terminated.
    std::strncpy(dspDesc.name, "Video Audio", sizeof(dspDesc.name) - 1);
    dspDesc.version = 0;
    dspDesc.channels = static_cast<int>(m_ChannelCount);
    dspDesc.read = &VideoAudioData::ReadCallback;
    dspDesc.userdata = this;
    AudioKitDSP* customdsp = nullptr;
    AudioKitResult result = system->createDSP(&dspDesc, &customdsp);
    if (result != AUDIOKIT_OK)
        ReportAudioKitFailure(result, kVideoAudioReportFile, __LINE__, "system->createDSP(&dspDesc, &customdsp)");
    // The pointer decides whether to go on, not the result code; the same holds for the channel
    // below. Failures to set the mode or frequency are reported but don't stop the start.
    if (customdsp == nullptr)
        return false;
    AudioKitChannel* customchannel = nullptr;
    result = system->playDSP(AUDIOKIT_CHANNEL_FREE, customdsp, true, &customchannel);
    if (result != AUDIOKIT_OK)
        ReportAudioKitFailure(result, kVideoAudioReportFile, __LINE__, "system->playDSP(AUDIOKIT_CHANNEL_FREE, customdsp, true, &customchannel)");
    if (customchannel == nullptr)
    {
        // m_Dsp is not set yet, so Stop could not release this DSP later.
        customdsp->release();
        return false;
    }
    const AudioKitMode mode = static_cast<AudioKitMode>(AUDIOKIT_LOOP_NORMAL | AUDIOKIT_3D | AUDIOKIT_SOFTWARE);
    result = customchannel->setMode(mode);
    if (result != AUDIOKIT_OK)
        ReportAudioKitFailure(result, kVideoAudioReportFile, __LINE__, "customchannel->setMode(mode)");
    result = customchannel->setFrequency(static_cast<float>(m_SampleRate));
    if (result != AUDIOKIT_OK)
        ReportAudioKitFailure(result, kVideoAudioReportFile, __LINE__, "customchannel->setFrequency(m_SampleRate)");
    m_Dsp = customdsp;
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        // The kit channel is attached before the pause state is updated, so that the update has a
        // channel to act on.
        instance->SetKitChannel(customchannel);
        instance->m_Paused = false;
        instance->UpdatePauseState();
    }
    return true;
}

// Stops the channel before releasing the DSP that feeds it. The DSP is released even when the
// channel instance is already gone, and clearing m_Dsp makes a second call harmless.
void VideoAudioData::Stop()
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->Stop();
    m_Channel = SoundChannel();
    if (m_Dsp != nullptr)
    {
        const AudioKitResult result = m_Dsp->release();
        if (result != AUDIOKIT_OK)
            ReportAudioKitFailure(result, kVideoAudioReportFile, __LINE__, "m_Dsp->release()");
        m_Dsp = nullptr;
    }
}
