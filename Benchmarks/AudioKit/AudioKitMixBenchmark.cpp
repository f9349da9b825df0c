// One 1024-frame block of 32 looping stereo voices at pitch 1.37, each with its own gain and pan,
// mixed by the audio kit in pump mode (offline output), against a plain loop that does the same
// resampling (linear interpolation), gains and summing into one stereo buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

namespace
{
constexpr int kVoices = 32;
constexpr unsigned int kBlock = 1024;
constexpr int kRate = 48000;
constexpr int kSourceFrames = 48000;
// The step is not a whole number, so reads fall between source frames and need interpolating. A
// block advances a voice by 1024 * 1.37 = 1402.88 source frames, so it wraps around the
// 48000-frame source about every 34 blocks.
constexpr double kPitch = 1.37;

std::vector<float> SourceFrames()
{
    // Interleaved stereo, left at even and right at odd indices: 96000 floats for one second. The
    // two sides get different frequencies.
    std::vector<float> frames(size_t(kSourceFrames) * 2);
    for (int i = 0; i < kSourceFrames; ++i)
    {
        frames[size_t(i) * 2] = 0.5f * std::sin(i * 0.031f);
        frames[size_t(i) * 2 + 1] = 0.5f * std::sin(i * 0.047f);
    }
    return frames;
}

// Runs from 0.2 for voice 0 to 0.82 for voice 31.
float VoiceGain(int voice)
{
    return 0.2f + 0.02f * voice;
}

float VoicePan(int voice)
{
    // Dividing by kVoices - 1 puts voice 0 at exactly -1 and voice 31 at 1. With an even number of
    // voices none sits at 0: voices 15 and 16 land just either side of it.
    return -1.0f + 2.0f * voice / (kVoices - 1);
}

void BM_Mix32StereoVoices_Engine(benchmark::State& state)
{
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/audiokit-bench-XXXXXX";
    const int fd = mkstemp(path);
    const std::vector<float> source = SourceFrames();
    // A short write counts as a failure too; the full source is 96000 floats, or 384000 bytes.
    if (fd < 0 || write(fd, source.data(), source.size() * sizeof(float)) != static_cast<ssize_t>(source.size() * sizeof(float)))
    {
        state.SkipWithError("could not write the source file");
        return;
    }
    close(fd);
    AudioKitSystem* system = nullptr;
    AudioKitSystemCreate(&system);
    system->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE);
    system->setDSPBufferSize(kBlock, 2);
    system->setSoftwareFormat(kRate, AUDIOKIT_SOUND_FORMAT_PCMFLOAT, 0, 8, AUDIOKIT_RESAMPLER_LINEAR);
    system->setSoftwareChannels(kVoices);
    system->init(kVoices, AUDIOKIT_INIT_NORMAL, nullptr);
    // The file holds bare floats with no header, so the channel count, rate and sample format have
    // to be supplied here and must match what SourceFrames produces.
    AudioKitCreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.numchannels = 2;
    info.defaultfrequency = kRate;
    info.format = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
    AudioKitSound* sound = nullptr;
    if (system->createSound(path, AUDIOKIT_CREATESAMPLE | AUDIOKIT_OPENRAW | AUDIOKIT_LOOP_NORMAL, &info, &sound) != AUDIOKIT_OK)
    {
        state.SkipWithError("the kit could not open the source");
        system->release();
        unlink(path);
        return;
    }
    for (int v = 0; v < kVoices; ++v)
    {
        AudioKitChannel* channel = nullptr;
        // Each voice starts paused and is released only after its frequency, volume and pan are
        // set, so none of it is mixed with default settings.
        system->playSound(AUDIOKIT_CHANNEL_FREE, sound, true, &channel);
        // Pitch is expressed as a playback rate: 48000 * 1.37 = 65760 Hz.
        channel->setFrequency(float(kRate * kPitch));
        channel->setVolume(VoiceGain(v));
        channel->setPan(VoicePan(v));
        channel->setPaused(false);
    }
    for (auto _ : state)
    {
        system->pump(1);
        const float* frames = nullptr;
        unsigned int count = 0;
        system->getCaptureBuffer(&frames, &count);
        benchmark::DoNotOptimize(frames[count - 1]);
        // Clearing on every pass keeps the captured output from piling up over the iterations.
        system->clearCaptureBuffer();
    }
    // An item is one frame of one voice, so each iteration counts 1024 * 32 = 32768; the baseline
    // counts the same way and the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices);
    sound->release();
    system->release();
    unlink(path);
}
BENCHMARK(BM_Mix32StereoVoices_Engine);

void BM_Mix32StereoVoices_Baseline(benchmark::State& state)
{
    const std::vector<float> source = SourceFrames();
    std::vector<float> out(size_t(kBlock) * 2);
    // Kept across blocks so that each voice resumes where the last block left it, fraction
    // included.
    std::vector<double> positions(kVoices, 0.0);
    for (auto _ : state)
    {
        // The voices add into the buffer, so the previous block has to be wiped first.
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v)
        {
            // The balance the kit uses for a stereo voice: the far side fades, the centre stays whole.
            const float pan = VoicePan(v);
            // At a pan of 0.5 the left gain is halved and the right one stays whole; at -0.5 it is
            // the other way round.
            const float left = VoiceGain(v) * (pan > 0 ? 1 - pan : 1.0f);
            const float right = VoiceGain(v) * (pan < 0 ? 1 + pan : 1.0f);
            double position = positions[v];
            for (unsigned int i = 0; i < kBlock; ++i)
            {
                // The position is never negative, so the cast rounds down and t is the remaining
                // fraction: two steps from 0 give 2.74, which reads frame 2 with t = 0.74.
                const int at = static_cast<int>(position);
                const float t = static_cast<float>(position - at);
                // The last frame, 47999, blends towards frame 0, because the source loops.
                const int next = at + 1 < kSourceFrames ? at + 1 : 0;
                const float l = source[size_t(at) * 2] + (source[size_t(next) * 2] - source[size_t(at) * 2]) * t;
                const float r = source[size_t(at) * 2 + 1] + (source[size_t(next) * 2 + 1] - source[size_t(at) * 2 + 1]) * t;
                out[size_t(i) * 2] += l * left;
                out[size_t(i) * 2 + 1] += r * right;
                position += kPitch;
                // Subtracting the length instead of resetting to 0 keeps the fraction: 48000.4
                // becomes 0.4. One subtraction is enough, since a step is far shorter than the
                // source.
                if (position >= kSourceFrames)
                    position -= kSourceFrames;
            }
            positions[v] = position;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices);
}
BENCHMARK(BM_Mix32StereoVoices_Baseline);
} // namespace
