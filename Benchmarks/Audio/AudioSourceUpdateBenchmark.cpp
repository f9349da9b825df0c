// The audio source's per-frame update, on a started audio manager over the pump output:
// - the update of 64 playing 3D sources (the parameter cache and its application to each
//   source's channel, kit calls included), against a flat loop over 64 plain structs computing
//   the same position, velocity, distance, attenuation and Doppler pitch without kit calls,
//   beside the kit calls alone that the update makes for each channel (a floor);
// - the kit's 3D rolloff callback (the distance attenuation the mixer reads for a channel),
//   against reading a float from an array, beside the least such a callback can do on plain
//   structs (its floor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Benchmarks/Audio/PumpOutputKit.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioKitCallbacks.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/AudioKitTestTools.h"

namespace
{
constexpr int kSources = 64;
constexpr int kRate = 48000;

template <class T>
T* Produce(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

GameObject* NewObject(const char* name, const Vector3f& position)
{
    GameObject* go = Produce<GameObject>(ClassType::GameObject);
    go->SetName(name);
    go->AddComponentInternal(Produce<Transform>(ClassType::Transform));
    go->Activate();
    go->QueryTransform()->SetPosition(position);
    return go;
}

// The scene of the update case, made once for the process: a listener at the origin and 64
// looping sources of a one-second tone on a ring around it, every one playing.
struct Scene
{
    AudioManager* manager = nullptr;
    std::vector<AudioSource*> sources;
};

Scene* MakeScene()
{
    static PumpOutputKit s_Kit;
    static Scene s_Scene;
    static bool s_Made = false;
    if (s_Made)
        return s_Scene.manager != nullptr ? &s_Scene : nullptr;
    s_Made = true;
    SetMainThreadID();
    if (GetFileSystemPtr() == nullptr)
        CreateFileSystem();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    GetTypeManager()->InitializeAllTypes();
    GameObject::InitializeClass();
    InitializeBehaviourManagers();
    AudioManager* manager = Produce<AudioManager>(ClassType::AudioManager);
    manager->SetKit(&s_Kit);
    manager->GetSettings().sampleRate = kRate;
    manager->GetSettings().virtualVoiceCount = 1024;
    SetGameManager(AudioManager::kManagerIndex, manager);
    if (!manager->InitAudioKit(false))
        return nullptr;
    std::vector<float> tone(kRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate));
    const std::string path = "/tmp/ondrel-source-update-benchmark-t440.wav";
    if (!audiokittest::WriteWav(path, tone.data(), tone.size(), 1, kRate, 16))
        return nullptr;
    AudioClip* clip = Produce<AudioClip>(ClassType::AudioClip);
    clip->m_Frequency = kRate;
    clip->m_Channels = 1;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 1.0f;
    clip->m_Resource.m_Source = path.c_str();
    clip->AfterLoad(0);

    GameObject* ears = NewObject("Ears", Vector3f(0, 0, 0));
    AudioListener* listener = Produce<AudioListener>(ClassType::AudioListener);
    ears->AddComponentInternal(listener);
    listener->UpdateEnabledState(true);
    for (int i = 0; i < kSources; ++i)
    {
        const float angle = 6.2831853f * static_cast<float>(i) / kSources;
        GameObject* go = NewObject("Speaker", Vector3f(4.0f * std::cos(angle), 0.0f, 4.0f * std::sin(angle)));
        AudioSource* source = Produce<AudioSource>(ClassType::AudioSource);
        source->m_PlayOnAwake = false;
        source->m_Loop = true;
        go->AddComponentInternal(source);
        source->UpdateEnabledState(true);
        source->SetAudioClip(clip);
        source->Play();
        s_Scene.sources.push_back(source);
    }
    manager->Update(); // the scheduled starts
    for (AudioSource* source : s_Scene.sources)
        if (source->GetMainChannel().GetInstance() == nullptr)
            return nullptr;
    s_Scene.manager = manager;
    return &s_Scene;
}

void BM_SourcesUpdate_Engine(benchmark::State& state)
{
    Scene* scene = MakeScene();
    if (scene == nullptr)
    {
        state.SkipWithError("the audio manager or its sources did not start");
        return;
    }
    for (auto _ : state)
        for (AudioSource* source : scene->sources)
            source->AudioUpdate();
    benchmark::DoNotOptimize(scene->sources.back()->GetCache().attenuation);
}
BENCHMARK(BM_SourcesUpdate_Engine);

void BM_SourcesUpdate_Baseline(benchmark::State& state)
{
    // The same arithmetic for plain records: velocity from the move, direction and distance to a
    // listener, log rolloff, the linear Doppler pitch.
    struct Plain
    {
        Vector3f position, previous, velocity;
        float minDistance, attenuation, dopplerPitch;
    };
    std::vector<Plain> records(kSources);
    for (int i = 0; i < kSources; ++i)
    {
        const float angle = 6.2831853f * static_cast<float>(i) / kSources;
        records[i].position = records[i].previous = Vector3f(4.0f * std::cos(angle), 0.0f, 4.0f * std::sin(angle));
        records[i].minDistance = 1.0f;
    }
    const Vector3f listener(0, 0, 0), listenerVelocity(0, 0, 0);
    const float inverseStep = 60.0f;
    for (auto _ : state)
    {
        for (Plain& r : records)
        {
            r.velocity = (r.position - r.previous) * inverseStep;
            r.previous = r.position;
            const Vector3f direction = r.position - listener;
            const float distance = Magnitude(direction);
            r.attenuation = std::min(r.minDistance / std::max(distance, 0.000001f), 1.0f);
            const float v = distance > 0.0f ? Dot(r.velocity - listenerVelocity, direction) / distance : 0.0f;
            r.dopplerPitch = std::max((340.0f - v) / 340.0f, 0.000001f);
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SourcesUpdate_Baseline);

// The kit calls a source's update must make for each channel, alone: the twelve of the apply
// order (3D attributes, pan level, spread, pan, min and max distance, the reverb properties read
// and written, frequency, volume, mute, priority and the virtual query) on the kit channels of the
// 64 sources, straight on the kit and with the values made beforehand, so without the cache, the
// transforms, the curves or the channel records. Beside the baseline this is a floor of the
// engine case as long as the kit's calls cost what they cost here.
void BM_SourcesUpdate_Floor(benchmark::State& state)
{
    Scene* scene = MakeScene();
    if (scene == nullptr)
    {
        state.SkipWithError("the audio manager or its sources did not start");
        return;
    }
    struct Values
    {
        AudioKitChannel* channel;
        AudioKitVector position, velocity;
    };
    std::vector<Values> channels;
    for (AudioSource* source : scene->sources)
    {
        const Vector3f p = source->GetCache().position;
        channels.push_back({source->GetMainChannel().GetInstance()->GetKitChannel(), {p.x, p.y, p.z}, {0.0f, 0.0f, 0.0f}});
    }
    bool anyVirtual = false;
    for (auto _ : state)
    {
        for (Values& v : channels)
        {
            AudioKitChannel* channel = v.channel;
            channel->set3DAttributes(&v.position, &v.velocity);
            channel->set3DPanLevel(1.0f);
            channel->set3DSpread(0.0f);
            channel->setPan(0.0f);
            channel->set3DMinMaxDistance(1.0f, 500.0f);
            AudioKitReverbChannelProperties properties{};
            channel->getReverbProperties(&properties);
            properties.Room = 0;
            channel->setReverbProperties(&properties);
            channel->setFrequency(static_cast<float>(kRate));
            channel->setVolume(1.0f);
            channel->setMute(false);
            channel->setPriority(128);
            bool isVirtual = true;
            channel->isVirtual(&isVirtual);
            anyVirtual |= isVirtual;
        }
    }
    benchmark::DoNotOptimize(anyVirtual);
}
BENCHMARK(BM_SourcesUpdate_Floor);

void BM_RolloffCallback_Engine(benchmark::State& state)
{
    Scene* scene = MakeScene();
    if (scene == nullptr)
    {
        state.SkipWithError("the audio manager or its sources did not start");
        return;
    }
    std::vector<AudioKitChannel*> channels;
    for (AudioSource* source : scene->sources)
        channels.push_back(source->GetMainChannel().GetInstance()->GetKitChannel());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(AudioKitCallbacks::Rolloff(channels[i], 4.0f));
        i = (i + 1) % channels.size();
    }
}
BENCHMARK(BM_RolloffCallback_Engine);

void BM_RolloffCallback_Baseline(benchmark::State& state)
{
    std::vector<float> attenuations(kSources, 0.25f);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(attenuations[i]);
        i = (i + 1) % attenuations.size();
    }
}
BENCHMARK(BM_RolloffCallback_Baseline);

// The least a rolloff callback can do, on plain structs: a call that follows the channel to its
// user data, checks the data's type tag, follows it to its owner and reads the owner's
// attenuation (three dependent reads where the baseline makes one). Beside the baseline this is
// the floor of the engine case.
struct RolloffFloorOwner
{
    float attenuation;
};
struct RolloffFloorUserData
{
    uint32_t tag;
    RolloffFloorOwner* owner;
};
struct RolloffFloorChannel
{
    void* userData;
};
constexpr uint32_t kRolloffFloorTag = 0x43484e4cu;

__attribute__((noinline)) float RolloffFloor(RolloffFloorChannel* channel, float)
{
    const auto* data = channel != nullptr ? static_cast<const RolloffFloorUserData*>(channel->userData) : nullptr;
    if (data == nullptr || data->tag != kRolloffFloorTag || data->owner == nullptr)
        return 1.0f;
    return data->owner->attenuation;
}

void BM_RolloffCallback_Floor(benchmark::State& state)
{
    std::vector<RolloffFloorOwner> owners(kSources, RolloffFloorOwner{0.25f});
    std::vector<RolloffFloorUserData> data(kSources);
    std::vector<RolloffFloorChannel> channels(kSources);
    for (int k = 0; k < kSources; ++k)
    {
        data[size_t(k)] = RolloffFloorUserData{kRolloffFloorTag, &owners[size_t(k)]};
        channels[size_t(k)].userData = &data[size_t(k)];
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RolloffFloor(&channels[i], 4.0f));
        i = (i + 1) % channels.size();
    }
}
BENCHMARK(BM_RolloffCallback_Floor);
} // namespace
