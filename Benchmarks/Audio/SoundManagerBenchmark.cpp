// The sound manager's per-call costs, on a started audio manager over the pump output:
// - GetHandle: finding an already loaded resource among 1,000 loaded sounds (the walk of the
//   loaded list), against std::find_if over a std::vector of the same records.
// - Update: one SoundManager::Update with 256 idle channels and nothing loading, against a plain
//   loop over the same channel records doing the same per-channel check.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/Audio/PumpOutputKit.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Both engine cases run on one manager that Sounds starts on first use, and fill it with tiny
// silent sounds made by LoadedSound, each under a resource from ResourceNumber. The lookup case
// asks for the resource integrated last and afterwards checks that it got the very sound it holds.
// The update case makes its channels from a single sound and stops them when done. The baselines
// touch no manager and keep plain records with the fields their checks need.
constexpr int kLoadedSounds = 1000;
constexpr int kIdleChannels = 256;
// Sounds are created and looked up with this same mode; the baseline's search compares it too, so
// a lookup with another mode would not find its record.
constexpr AudioKitMode kMode = AUDIOKIT_LOOP_NORMAL | AUDIOKIT_3D | AUDIOKIT_SOFTWARE | AUDIOKIT_CREATESAMPLE | AUDIOKIT_OPENUSER;

// The length is in bytes, and zero bytes are silence in signed 16-bit samples.
AudioKitResult ReadSilence(AudioKitSound*, void* data, unsigned int length)
{
    std::memset(data, 0, length);
    return AUDIOKIT_OK;
}

// A started manager published in the manager table, for the process.
SoundManager* Sounds()
{
    static PumpOutputKit s_Kit;
    // The initializer runs once, on the first call. If the kit fails to start, the null result is
    // kept, and each later call returns null without trying again.
    static AudioManager* s_Manager = [] {
        SetMainThreadID();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        AudioManager* manager = static_cast<AudioManager*>(
            Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
        manager->SetKit(&s_Kit);
        manager->GetSettings().sampleRate = 48000;
        manager->GetSettings().virtualVoiceCount = 1024;
        SetGameManager(AudioManager::kManagerIndex, manager);
        return manager->InitAudioKit(false) ? manager : nullptr;
    }();
    return s_Manager != nullptr ? s_Manager->GetSoundManager() : nullptr;
}

// Number 3 gives sounds/effect3.resource at offset 12288. The update case passes -1, whose offset
// wraps as an unsigned value to 2^64 - 4096; with its own name it stays apart from the numbers 0
// to 999.
StreamedResource ResourceNumber(int i)
{
    StreamedResource resource;
    resource.m_Source = ("sounds/effect" + std::to_string(i) + ".resource").c_str();
    resource.m_Offset = 4096u * static_cast<uint64_t>(i);
    resource.m_Size = 4096;
    return resource;
}

// A tiny generated sound integrated under the resource's name (no file is read).
SoundHandle LoadedSound(SoundManager& sounds, const StreamedResource& resource)
{
    AudioKitCreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    // In bytes: 64 mono samples of 2 bytes make 128.
    info.length = 64 * sizeof(int16_t);
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = AUDIOKIT_SOUND_FORMAT_PCM16;
    info.pcmreadcallback = &ReadSilence;
    SoundHandle::Instance* instance = nullptr;
    // A failure yields an empty handle, which the callers notice through their own checks.
    if (sounds.CreateKitSound(&instance, nullptr, kMode, nullptr, 0, 0, &info) != AUDIOKIT_OK)
        return SoundHandle();
    return sounds.IntegrateKitSound(instance, resource, 0, -1, SoundHandle::kLoadStateLoadingContainer);
}

struct Record
{
    StreamedResource resource;
    int subSoundIndex;
    AudioKitMode mode;
    uint32_t flags;
};

void BM_GetHandleAmongLoaded_Engine(benchmark::State& state)
{
    SoundManager* sounds = Sounds();
    if (sounds == nullptr)
    {
        state.SkipWithError("the audio manager did not start");
        return;
    }
    // The handles are held until the function returns, so that the timed lookups have all 1,000
    // sounds to walk.
    std::vector<SoundHandle> held;
    for (int i = 0; i < kLoadedSounds; ++i)
        held.push_back(LoadedSound(*sounds, ResourceNumber(i)));
    const StreamedResource wanted = ResourceNumber(kLoadedSounds - 1); // the last: a whole walk
    for (auto _ : state)
    {
        SoundHandle handle = sounds->GetHandle(wanted, -1, kMode, 0, nullptr);
        benchmark::DoNotOptimize(handle.GetInstance());
    }
    // Without this check, a lookup that missed and returned some other handle would be timed as if
    // it had found the loaded sound.
    if (!(sounds->GetHandle(wanted, -1, kMode, 0, nullptr) == held.back()))
        state.SkipWithError("the loaded sound was not shared");
}
BENCHMARK(BM_GetHandleAmongLoaded_Engine);

void BM_GetHandleAmongLoaded_Baseline(benchmark::State& state)
{
    std::vector<Record> records;
    for (int i = 0; i < kLoadedSounds; ++i)
        records.push_back({ResourceNumber(i), -1, kMode, 0});
    const StreamedResource wanted = ResourceNumber(kLoadedSounds - 1);
    for (auto _ : state)
    {
        // Index, mode and flags are equal in all records, so only the resource comparison, placed
        // last, tells them apart: each search makes 1,000 of them. The wanted record is always
        // present, which is what makes dereferencing the result below valid.
        auto it = std::find_if(records.begin(), records.end(), [&](const Record& r) {
            return r.subSoundIndex == -1 && r.mode == kMode && (r.flags & 1) == 0 && r.resource == wanted;
        });
        benchmark::DoNotOptimize(&*it);
    }
}
BENCHMARK(BM_GetHandleAmongLoaded_Baseline);

void BM_UpdateIdleChannels_Engine(benchmark::State& state)
{
    SoundManager* sounds = Sounds();
    if (sounds == nullptr)
    {
        state.SkipWithError("the audio manager did not start");
        return;
    }
    SoundHandle sound = LoadedSound(*sounds, ResourceNumber(-1));
    std::vector<SoundChannel> channels;
    for (int i = 0; i < kIdleChannels; ++i)
        channels.push_back(sound.CreateChannel(true));
    // Anything still loading would add its own work to each update and spoil the idle measurement.
    if (channels.back().IsNull() || !sounds->GetLoading().empty())
    {
        state.SkipWithError("the channels could not be made");
        return;
    }
    for (auto _ : state)
        sounds->Update();
    // The library may call this function several times to settle the iteration count, so the
    // channels are stopped here to keep them from piling up in the manager. A handle may be null
    // by now and is tested before use.
    for (SoundChannel& channel : channels)
        if (!channel.IsNull())
            channel->Stop();
}
BENCHMARK(BM_UpdateIdleChannels_Engine);

void BM_UpdateIdleChannels_Baseline(benchmark::State& state)
{
    // The same per-channel work: is there a channel with a sample position still to send?
    struct ChannelRecord
    {
        void* kitChannel;
        SoundChannelInstance::ParameterBuffer buffer;
    };
    std::vector<ChannelRecord> records(kIdleChannels);
    // Any non-null pointer will do, as the loop only tests it and never follows it.
    for (ChannelRecord& r : records)
        r.kitChannel = &r;
    for (auto _ : state)
    {
        for (ChannelRecord& r : records)
            if (r.kitChannel != nullptr && r.buffer.IsDirty(SoundChannelInstance::ParameterBuffer::kPositionPCM))
                benchmark::DoNotOptimize(r);
        // Makes the compiler assume the records may have changed, so it has to read them again on
        // every pass instead of checking once.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateIdleChannels_Baseline);
} // namespace
