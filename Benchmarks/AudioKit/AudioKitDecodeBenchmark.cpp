// Decoding a two-second stereo Ogg Vorbis file whole: opening it as a sample through the audio
// kit (its reading, format checks and decode into the sample's floats), against libvorbisfile
// directly (ov_fopen and ov_read_float into one buffer). The file is made with sox and oggenc.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "Platform/AudioKit/AudioKit.h"

namespace
{
// The static's initializer runs once, so the first benchmark to ask pays for generating the file
// and later calls return the same path. An empty path means the command failed, which both
// benchmarks test before they start timing.
const std::string& OggFile()
{
    static const std::string path = [] {
        const std::string folder = "/tmp/audiokit-decode-bench-" + std::to_string(getpid());
        // The process id in the folder name keeps runs going on at the same time from overwriting
        // each other's files.
        const std::string wav = folder + "/source.wav", ogg = folder + "/source.ogg";
        const std::string command = "mkdir -p '" + folder + "' && sox -D -n -r 44100 -b 16 -c 2 '" + wav +
                                    "' synth 2 sine 440 sine 660 vol -6dB 2>/dev/null && oggenc -Q -q 5 -o '" + ogg + "' '" + wav + "' 2>/dev/null";
        // The steps are joined with &&, so an exit status of 0 means that mkdir, sox and oggenc
        // all succeeded.
        return std::system(command.c_str()) == 0 ? ogg : std::string();
    }();
    return path;
}

void BM_DecodeOggVorbis_Engine(benchmark::State& state)
{
    if (OggFile().empty())
    {
        state.SkipWithError("sox or oggenc is missing");
        return;
    }
    AudioKitSystem* system = nullptr;
    AudioKitSystemCreate(&system);
    // Creating and initializing the system stays outside the timed loop, so an iteration covers
    // only createSound, getLength and release.
    system->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE);
    system->init(8, AUDIOKIT_INIT_NORMAL, nullptr);
    for (auto _ : state)
    {
        AudioKitSound* sound = nullptr;
        if (system->createSound(OggFile().c_str(), AUDIOKIT_CREATESAMPLE, nullptr, &sound) != AUDIOKIT_OK)
        {
            state.SkipWithError("the kit could not open the file");
            break;
        }
        unsigned int length = 0;
        sound->getLength(&length, AUDIOKIT_TIMEUNIT_PCM);
        benchmark::DoNotOptimize(length);
        sound->release();
    }
    // Also reached when createSound fails, because that branch leaves the loop with break instead
    // of returning.
    system->release();
}
BENCHMARK(BM_DecodeOggVorbis_Engine)->Unit(benchmark::kMillisecond);

void BM_DecodeOggVorbis_Baseline(benchmark::State& state)
{
    if (OggFile().empty())
    {
        state.SkipWithError("sox or oggenc is missing");
        return;
    }
    for (auto _ : state)
    {
        OggVorbis_File file;
        if (ov_fopen(OggFile().c_str(), &file) != 0)
        {
            state.SkipWithError("libvorbisfile could not open the file");
            break;
        }
        const int channels = ov_info(&file, -1)->channels;
        // ov_pcm_total counts frames per channel, hence the multiplication: two seconds at 44100
        // Hz in stereo are 88200 frames and 176400 floats.
        std::vector<float> frames(size_t(ov_pcm_total(&file, -1)) * channels);
        size_t done = 0;
        for (;;)
        {
            float** pcm = nullptr;
            int section = 0;
            // The result is the number of frames per channel, at most 4096 here; 0 marks the end
            // of the stream and a negative value an error, and either one ends the loop. The
            // samples sit in buffers owned by libvorbisfile, so they are copied out before the
            // next read.
            const long got = ov_read_float(&file, &pcm, 4096, &section);
            if (got <= 0)
                break;
            // Turns one array per channel into interleaved frames: the right sample of frame 5
            // lands at index 11. The bound on done keeps the copy inside the buffer sized from
            // ov_pcm_total.
            for (long i = 0; i < got && done < frames.size() / channels; ++i, ++done)
                for (int c = 0; c < channels; ++c)
                    frames[done * channels + c] = pcm[c][i];
        }
        benchmark::DoNotOptimize(frames.data());
        // Frees the decoder state and also closes the file that ov_fopen opened.
        ov_clear(&file);
    }
}
BENCHMARK(BM_DecodeOggVorbis_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
