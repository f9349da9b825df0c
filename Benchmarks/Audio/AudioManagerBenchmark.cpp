// The audio manager's costs over the audio kit, each on the offline (pump) output:
// - ManagerUpdate: one AudioManager::Update with no sources against the kit's own update on a
//   system set up the same way (the manager's frame work around it is the difference).
// - MasterClockMix: one 1024-frame block of 32 looping stereo voices with the master clock unit
//   "MasterDSP" on the master group, against the same mix without the unit. The unit's own work
//   is a small part of a block, so MasterClockMix_Interleaved also mixes the two systems' blocks
//   alternately in one run (which goes first swaps each iteration) and reports the ratio of their
//   summed block times as the counter engine_over_baseline: the machine's load then weighs on both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "Benchmarks/Audio/PumpOutputKit.h"
#include "Modules/Audio/Public/AudioEngineState.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioMasterDSP.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
constexpr int kVoices = 32;
constexpr unsigned int kBlock = 1024;
constexpr int kRate = 48000;
constexpr unsigned int kSourceFrames = 48000;

// A second of a stereo tone, read into the sound when it opens.
AudioKitResult ReadTone(AudioKitSound*, void* data, unsigned int length)
{
    float* samples = static_cast<float*>(data);
    for (unsigned int i = 0; i < length / sizeof(float); ++i)
        samples[i] = 0.5f * std::sin(static_cast<float>(i / 2) * (i % 2 == 0 ? 0.031f : 0.047f));
    return AUDIOKIT_OK;
}

// A pump-mode system at 48,000 Hz in 1,024-frame blocks, with `voices` looping voices playing.
AudioKitSystem* MakePumpedSystem(int voices, AudioKitSound** sound)
{
    AudioKitSystem* system = nullptr;
    AudioKitSystemCreate(&system);
    system->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE);
    system->setDSPBufferSize(kBlock, 2);
    system->setSoftwareFormat(kRate, AUDIOKIT_SOUND_FORMAT_PCMFLOAT, 0, 8, AUDIOKIT_RESAMPLER_LINEAR);
    system->setSoftwareChannels(kVoices);
    system->init(kVoices, AUDIOKIT_INIT_NORMAL, nullptr);
    *sound = nullptr;
    if (voices == 0)
        return system;
    AudioKitCreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.length = kSourceFrames * 2 * sizeof(float);
    info.numchannels = 2;
    info.defaultfrequency = kRate;
    info.format = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
    info.pcmreadcallback = &ReadTone;
    if (system->createSound(nullptr, AUDIOKIT_CREATESAMPLE | AUDIOKIT_OPENUSER | AUDIOKIT_LOOP_NORMAL, &info, sound) != AUDIOKIT_OK)
        return system;
    for (int v = 0; v < voices; ++v)
    {
        AudioKitChannel* channel = nullptr;
        system->playSound(AUDIOKIT_CHANNEL_FREE, *sound, false, &channel);
        channel->setVolume(0.2f + 0.02f * v);
        channel->setPan(-1.0f + 2.0f * v / (kVoices - 1));
    }
    return system;
}

void PumpBlock(benchmark::State& state, AudioKitSystem* system)
{
    for (auto _ : state)
    {
        system->pump(1);
        const float* frames = nullptr;
        unsigned int count = 0;
        system->getCaptureBuffer(&frames, &count);
        if (count == 0)
        {
            state.SkipWithError("the kit mixed nothing");
            break;
        }
        benchmark::DoNotOptimize(frames[count - 1]);
        system->clearCaptureBuffer();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kVoices);
}

void Release(AudioKitSystem* system, AudioKitSound* sound)
{
    if (sound != nullptr)
        sound->release();
    system->release();
}

void BM_MasterClockMix_Engine(benchmark::State& state)
{
    AudioKitSound* sound = nullptr;
    AudioKitSystem* system = MakePumpedSystem(kVoices, &sound);
    AudioKitChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    AudioEngineState engineState;
    AudioKitDSP* dsp = nullptr;
    if (sound == nullptr || CreateAudioMasterDSP(GetDefaultAudioKitCalls(), system, engineState, &dsp) != AUDIOKIT_OK ||
        master->addDSP(dsp, nullptr) != AUDIOKIT_OK)
    {
        state.SkipWithError("the clock unit or the voices could not be set up");
        Release(system, sound);
        return;
    }
    PumpBlock(state, system);
    if (engineState.GetDSPClock() != static_cast<uint64_t>(state.iterations()) * kBlock)
        state.SkipWithError("the clock unit did not count every block");
    dsp->release();
    Release(system, sound);
}
BENCHMARK(BM_MasterClockMix_Engine);

void BM_MasterClockMix_Baseline(benchmark::State& state)
{
    AudioKitSound* sound = nullptr;
    AudioKitSystem* system = MakePumpedSystem(kVoices, &sound);
    if (sound == nullptr)
        state.SkipWithError("the voices could not be set up");
    else
        PumpBlock(state, system);
    Release(system, sound);
}
BENCHMARK(BM_MasterClockMix_Baseline);

// One timed block of the system: its mix, the capture read back and cleared.
double TimedBlock(AudioKitSystem* system)
{
    const auto start = std::chrono::steady_clock::now();
    system->pump(1);
    const float* frames = nullptr;
    unsigned int count = 0;
    system->getCaptureBuffer(&frames, &count);
    if (count != 0)
        benchmark::DoNotOptimize(frames[count - 1]);
    system->clearCaptureBuffer();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_MasterClockMix_Interleaved(benchmark::State& state)
{
    AudioKitSound* engineSound = nullptr;
    AudioKitSound* baselineSound = nullptr;
    AudioKitSystem* engine = MakePumpedSystem(kVoices, &engineSound);
    AudioKitSystem* baseline = MakePumpedSystem(kVoices, &baselineSound);
    AudioKitChannelGroup* master = nullptr;
    engine->getMasterChannelGroup(&master);
    AudioEngineState engineState;
    AudioKitDSP* dsp = nullptr;
    if (engineSound == nullptr || baselineSound == nullptr ||
        CreateAudioMasterDSP(GetDefaultAudioKitCalls(), engine, engineState, &dsp) != AUDIOKIT_OK || master->addDSP(dsp, nullptr) != AUDIOKIT_OK)
    {
        state.SkipWithError("the clock unit or the voices could not be set up");
    }
    else
    {
        double engineTime = 0.0, baselineTime = 0.0;
        bool engineFirst = true;
        for (auto _ : state)
        {
            if (engineFirst)
            {
                engineTime += TimedBlock(engine);
                baselineTime += TimedBlock(baseline);
            }
            else
            {
                baselineTime += TimedBlock(baseline);
                engineTime += TimedBlock(engine);
            }
            engineFirst = !engineFirst;
        }
        state.counters["engine_over_baseline"] = baselineTime > 0.0 ? engineTime / baselineTime : 0.0;
        if (engineState.GetDSPClock() != static_cast<uint64_t>(state.iterations()) * kBlock)
            state.SkipWithError("the clock unit did not count every block");
        dsp->release();
    }
    Release(engine, engineSound);
    Release(baseline, baselineSound);
}
BENCHMARK(BM_MasterClockMix_Interleaved);

// The class registry the manager object needs, made once for the process.
void EnsureClasses()
{
    static const bool made = [] {
        // The sound manager the audio manager owns checks that it is used from the main thread.
        SetMainThreadID();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        return GetTypeManager()->InitializeAllTypes();
    }();
    (void)made;
}

void BM_ManagerUpdate_Engine(benchmark::State& state)
{
    EnsureClasses();
    AudioManager* manager = static_cast<AudioManager*>(
        Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
    PumpOutputKit kit;
    manager->SetKit(&kit);
    manager->GetSettings().sampleRate = kRate;
    manager->GetSettings().dspBufferSize = static_cast<int32_t>(kBlock);
    if (!manager->InitAudioKit(false))
    {
        state.SkipWithError("the manager did not start the kit");
        DeleteObjectInternal(manager);
        return;
    }
    for (auto _ : state)
        manager->Update();
    DeleteObjectInternal(manager);
}
BENCHMARK(BM_ManagerUpdate_Engine);

void BM_ManagerUpdate_Baseline(benchmark::State& state)
{
    AudioKitSound* sound = nullptr;
    AudioKitSystem* system = MakePumpedSystem(0, &sound);
    for (auto _ : state)
        system->update();
    Release(system, sound);
}
BENCHMARK(BM_ManagerUpdate_Baseline);
} // namespace
