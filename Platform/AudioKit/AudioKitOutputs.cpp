/*
 * Takes mixed float blocks to their destination: an ALSA device, a clock that only keeps time, or
 * a capture in memory with an optional WAV file. Both outputs block inside Write, so whoever feeds
 * them is held to playback speed. They are built with New in the kit's own memory and have to end
 * in DestroyOutput. The capture is separate from them: OpenCapture starts it, AppendCapture adds
 * blocks, and CloseCapture completes the file and frees the frames.
 */
#include "Platform/AudioKit/AudioKitOutputs.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/AudioKitPCM.h"

namespace audiokit
{
namespace
{
// Fixes the byte order whatever the host uses: 44100 (0xAC44) is stored as 44 AC 00 00.
void WriteLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// A 32-bit float WAV header for frames frames (sizes are clamped to what the format can say).
void WriteWavHeader(FILE* file, int channels, int rate, uint64_t frames)
{
    // Bytes not named start at zero, which supplies the high bytes of the 16-bit fields set below;
    // channels * 4 has to fit in one byte.
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // One second of stereo at 48000 Hz is 48000 * 2 * 4 = 384000 bytes, and the RIFF size above it
    // 384036.
    uint64_t data = frames * channels * 4;
    if (data > 0xFFFFFFFFull - 36)
        data = 0xFFFFFFFFull - 36;
    WriteLE32(h + 4, static_cast<uint32_t>(36 + data));
    WriteLE32(h + 16, 16);
    h[20] = 3; // IEEE float
    h[22] = uint8_t(channels);
    WriteLE32(h + 24, static_cast<uint32_t>(rate));
    WriteLE32(h + 28, static_cast<uint32_t>(rate * channels * 4));
    h[32] = uint8_t(channels * 4);
    h[34] = 32;
    std::memcpy(h + 36, "data", 4);
    WriteLE32(h + 40, static_cast<uint32_t>(data));
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof(h), file);
    // Back to the end, so that samples written next follow the header instead of overwriting data.
    std::fseek(file, 0, SEEK_END);
}

class RealTimeOutput final : public Output
{
public:
    explicit RealTimeOutput(int rate) : m_Rate(rate) {}
    // Ignores the samples and sleeps until the frames so far would have been played.
    AudioKitResult Write(const float*, uint32_t count) override
    {
        using Clock = std::chrono::steady_clock;
        if (m_Frames == 0)
            m_Start = Clock::now();
        m_Frames += count;
        // The deadline comes from the total since the first write, so a late wake-up is made up by
        // the next block. At 48000 Hz, blocks of 1024 fall due 21.3 ms, then 42.7 ms after the
        // start.
        const auto due = m_Start + std::chrono::nanoseconds(static_cast<int64_t>(m_Frames * 1000000000ull / static_cast<uint64_t>(m_Rate)));
        std::this_thread::sleep_until(due);
        return AUDIOKIT_OK;
    }

private:
    int m_Rate;
    uint64_t m_Frames = 0;
    std::chrono::steady_clock::time_point m_Start;
};

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa()
{
    // ALSA prints its own lines to standard error when no card exists; the kit reports once itself.
    snd_lib_error_set_handler(&SilentAlsaError);
}

class AlsaOutput final : public Output
{
public:
    ~AlsaOutput() override
    {
        if (m_Pcm)
        {
            // Waits until the queued frames have played; closing at once would cut off the end.
            snd_pcm_drain(m_Pcm);
            snd_pcm_close(m_Pcm);
        }
        Free(m_Converted);
    }

    AudioKitResult Open(int rate, int channels, AudioKitSoundFormat format, unsigned int blockLength, int numBuffers)
    {
        SilenceAlsa();
        if (snd_pcm_open(&m_Pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        {
            // Tells the destructor that there is no device to drain or close.
            m_Pcm = nullptr;
            return AUDIOKIT_ERR_OUTPUT_INIT;
        }
        m_Channels = channels;
        // Any format other than PCM16 is played as 32-bit float.
        m_Format = format == AUDIOKIT_SOUND_FORMAT_PCM16 ? AUDIOKIT_SOUND_FORMAT_PCM16 : AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
        // In microseconds, covering all buffers: 1024 * 4 frames at 48000 Hz give 85333.
        const unsigned int latency = static_cast<unsigned int>(uint64_t(blockLength) * numBuffers * 1000000ull / rate);
        if (snd_pcm_set_params(m_Pcm, m_Format == AUDIOKIT_SOUND_FORMAT_PCM16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_FLOAT_LE,
                               SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, latency) < 0)
            return AUDIOKIT_ERR_OUTPUT_INIT;
        // Four bytes per sample fit both formats. The buffer holds one block, so Write must not be
        // given more than blockLength frames.
        m_Converted = static_cast<uint8_t*>(Allocate(size_t(blockLength) * channels * 4, AUDIOKIT_MEMORY_DSP_BUFFER));
        return m_Converted ? AUDIOKIT_OK : AUDIOKIT_ERR_MEMORY;
    }

    AudioKitResult Write(const float* frames, uint32_t count) override
    {
        FloatToPCM(m_Format, frames, m_Converted, count * m_Channels);
        uint32_t done = 0;
        while (done < count)
        {
            // The device may take fewer frames than offered. done counts frames, so the byte
            // offset needs channels and sample size: 256 stereo PCM16 frames are 1024 bytes.
            const snd_pcm_sframes_t wrote = snd_pcm_writei(m_Pcm, m_Converted + done * m_Channels * PCMBytes(m_Format), count - done);
            if (wrote < 0)
            {
                // Recovers from an underrun or a suspend, then offers the same remaining frames
                // again; only a failed recovery ends the write.
                if (snd_pcm_recover(m_Pcm, static_cast<int>(wrote), 1) < 0)
                    return AUDIOKIT_ERR_OUTPUT_WRITE;
                continue;
            }
            done += static_cast<uint32_t>(wrote);
        }
        return AUDIOKIT_OK;
    }

private:
    snd_pcm_t* m_Pcm = nullptr;
    int m_Channels = 2;
    AudioKitSoundFormat m_Format = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
    uint8_t* m_Converted = nullptr;
};
} // namespace

AudioKitResult OpenCapture(CaptureSink& sink, int channels, int rate, const char* wavPath)
{
    CloseCapture(sink);
    sink.channels = channels;
    // Set before the file is opened, so frames are kept in memory even when the file fails and an
    // error is returned.
    sink.keep = true;
    sink.wavRate = rate;
    if (wavPath && wavPath[0])
    {
        sink.wav = std::fopen(wavPath, "wb");
        if (!sink.wav)
        {
            Log(AUDIOKIT_LOG_ERROR, "the capture file \"%s\" could not be written", wavPath);
            return AUDIOKIT_ERR_FILE_NOTFOUND;
        }
        // Reserves the 44 bytes with a length of zero; CloseCapture writes the real one.
        WriteWavHeader(sink.wav, channels, rate, 0);
    }
    return AUDIOKIT_OK;
}

void AppendCapture(CaptureSink& sink, const float* frames, uint32_t count)
{
    if (!sink.keep)
        return;
    const uint64_t floats = uint64_t(count) * sink.channels;
    if (sink.count + floats > sink.capacity)
    {
        // Capacity and count are in floats, not frames: the first 65536 hold 32768 stereo frames.
        // Doubling keeps copies rare.
        uint64_t capacity = sink.capacity ? sink.capacity * 2 : 1u << 16;
        while (capacity < sink.count + floats)
            capacity *= 2;
        float* grown = static_cast<float*>(Allocate(capacity * sizeof(float), AUDIOKIT_MEMORY_NORMAL));
        if (!grown)
            return; // the capture stops growing; mixing goes on
        if (sink.frames)
            std::memcpy(grown, sink.frames, sink.count * sizeof(float));
        Free(sink.frames);
        sink.frames = grown;
        sink.capacity = capacity;
    }
    std::memcpy(sink.frames + sink.count, frames, floats * sizeof(float));
    sink.count += floats;
    if (sink.wav)
    {
        std::fwrite(frames, sizeof(float), floats, sink.wav);
        sink.wavFrames += count;
    }
}

void ClearCapture(CaptureSink& sink)
{
    // Keeps the buffer for reuse and leaves the WAV file and its frame count alone.
    sink.count = 0;
}

void CloseCapture(CaptureSink& sink)
{
    if (sink.wav)
    {
        // The length is known only now, and the header has to be rewritten before the file is
        // closed.
        WriteWavHeader(sink.wav, sink.channels, sink.wavRate, sink.wavFrames);
        std::fclose(sink.wav);
    }
    Free(sink.frames);
    // Also clears keep, so later AppendCapture calls do nothing until the next OpenCapture.
    sink = CaptureSink{};
}

void DestroyOutput(Output* output)
{
    // Memory from New goes back through Delete; the virtual destructor reaches the concrete
    // output.
    Delete(output);
}

Output* CreateRealTimeOutput(int rate)
{
    return New<RealTimeOutput>(AUDIOKIT_MEMORY_NORMAL, rate);
}

bool AlsaDeviceAvailable()
{
    SilenceAlsa();
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so a busy device counts as unavailable instead of making the caller wait.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}

Output* CreateAlsaOutput(int rate, int channels, AudioKitSoundFormat format, unsigned int blockLength, int numBuffers, AudioKitResult* result)
{
    auto* output = New<AlsaOutput>(AUDIOKIT_MEMORY_NORMAL);
    if (!output)
    {
        *result = AUDIOKIT_ERR_MEMORY;
        return nullptr;
    }
    *result = output->Open(rate, channels, format, blockLength, numBuffers);
    if (*result != AUDIOKIT_OK)
    {
        // The destructor releases whatever Open had acquired before it failed.
        Delete(output);
        return nullptr;
    }
    return output;
}
} // namespace audiokit
