// Audio from scripts, on a started audio manager over the pump output (1024-frame stereo blocks)
// inside a script harness kept for the whole run:
// - `BM_ScriptFilterBlock_Engine`: one mixed block of a playing source whose object carries a
//   script filter doubling every sample, against `BM_ScriptFilterBlock_BaselineNativeFilter`:
//   the same block with the script disabled and a native kit unit doubling the samples in the
//   same group (the block's other work is the same in both);
// - `BM_AudioSourceIsPlaying_Engine`: the managed AudioSource.isPlaying through its resolved
//   binding, against `BM_AudioSourceIsPlaying_BaselineDirectCall`: AudioSource::IsPlaying
//   called directly;
// - `BM_MixerUpdate16_Engine`: the mixer runtime's update of 16 groups during a snapshot
//   transition, against `BM_MixerUpdate16_BaselinePlainLoop`: a loop interpolating the same
//   value arrays and computing the same gains into an array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/Audio/PumpOutputKit.h"
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/AudioKitTestTools.h"
#include "Tests/Support/AudioMixerBuilder.h"
#include "Tests/Support/Managed/AudioFixture/AudioFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
// Every benchmark but the plain mixer loop gets one shared scene from GetScene, which is built on
// the first call and reused after that. Its source is heard through two doubling filters, one
// scripted and one native, and the block benchmarks choose between them by enabling the script or
// lifting the native unit's bypass. Because these switches live in the shared scene, both block
// benchmarks set both of them before timing. The mixer pair works on the same 32 values, volume
// and pitch alternating, packed by SixteenGroups for the runtime and written by hand for the loop.
constexpr int kRate = 48000;

// The length counts frames, so the loop covers length times channels: a 1024-frame stereo block
// has 2048 interleaved floats. The output channel count is ignored, and the output is written in
// the input's layout.
AudioKitResult NativeDoubling(AudioKitDSPState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    for (size_t i = 0; i < static_cast<size_t>(length) * static_cast<size_t>(inChannels); ++i)
        out[i] = in[i] * 2.0f;
    return AUDIOKIT_OK;
}

// The scene, made once: a listener and a looping 2D tone source with a script filter.
struct Scene
{
    std::unique_ptr<ScriptHarness::Harness> harness;
    // The manager is given this member's address, so the kit has to live as long as the manager;
    // the static scene in GetScene ensures that.
    PumpOutputKit kit;
    // Doubles as the success mark: GetScene hands out the scene only while this is not null.
    AudioManager* manager = nullptr;
    AudioKitSystem* system = nullptr;
    AudioSource* source = nullptr;
    MonoBehaviour* filter = nullptr;
    // Bypassed except while the native baseline runs, otherwise the block would be doubled twice.
    AudioKitDSP* native = nullptr;
};

// Returns null if the scene could not be made. A failed first attempt is remembered, so later
// calls return null at once instead of building a second manager.
Scene* GetScene()
{
    static Scene s_Scene;
    static bool s_Made = false;
    if (s_Made)
        return s_Scene.manager != nullptr ? &s_Scene : nullptr;
    s_Made = true;
    Scene& s = s_Scene;
    s.harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{OndrelEngine::kAudioModuleAssembly, AudioFixture::kAssembly},
        [](TypeManager&) {
            CoreCallbackLists lists;
            RegisterStaticallyLinkedModules(lists);
        });
    SetMainThreadID();
    if (GetFileSystemPtr() == nullptr)
        CreateFileSystem();
    if (GetIAudio() == nullptr)
        AudioModuleInitialize();
    AudioKitDebugSetLevel(0);
    // The kit and the settings are put in place before InitAudioKit, because the system is created
    // there and must already go through the pump output with this rate and block size.
    s.manager = static_cast<AudioManager*>(Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
    s.manager->SetKit(&s.kit);
    SetGameManager(AudioManager::kManagerIndex, s.manager);
    s.manager->GetSettings().sampleRate = kRate;
    s.manager->GetSettings().dspBufferSize = 1024;
    if (!s.manager->InitAudioKit(false))
    {
        s.manager = nullptr;
        return nullptr;
    }
    s.system = s.manager->GetAudioKitSystem();

    const std::string dir = "/tmp/ondrel-audio-scripting-benchmark";
    audiokittest::Run("mkdir -p '" + dir + "'");
    // One second holds exactly 440 whole cycles, so the loop joins without a jump. The peak of 0.5
    // leaves room for the doubling, which brings it to 1.0.
    std::vector<float> tone(kRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate));
    audiokittest::WriteWav(dir + "/t440.wav", tone.data(), tone.size(), 1, kRate, 16);
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    // These fields describe the WAV file written above and must change with it: 48000 mono samples
    // at 48000 Hz give the length of 1.0 second.
    clip->m_Frequency = kRate;
    clip->m_Channels = 1;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 1.0f;
    clip->m_Resource.m_Source = (dir + "/t440.wav").c_str();

    GameObject& ears = s.harness->NewGameObject("Ears");
    AudioListener* listener = static_cast<AudioListener*>(Object::Produce(&ClassType::AudioListener, &ClassType::AudioListener, 0, kMemBaseObject, kCreateObjectDefault));
    ears.AddComponentInternal(listener);
    listener->UpdateEnabledState(true);
    GameObject& speaker = s.harness->NewGameObject("Speaker");
    s.source = static_cast<AudioSource*>(Object::Produce(&ClassType::AudioSource, &ClassType::AudioSource, 0, kMemBaseObject, kCreateObjectDefault));
    // Cleared before the component is attached, so that playback begins only with the explicit
    // Play below, once the filter is in place.
    s.source->m_PlayOnAwake = false;
    speaker.AddComponentInternal(s.source);
    s.source->UpdateEnabledState(true);
    s.source->m_Loop = true;
    s.source->SetAudioClip(clip);
    s.filter = s.harness->AddScript<AudioFixture::FilterScript>(speaker, true);
    // The script's unit is made first, then placed among the source's effects, and only then does
    // the source play. The manager's update afterwards carries out the scheduled start.
    s.filter->GetOrCreateAudioDSP();
    s.source->PlaceEffectDSPs();
    s.source->Play();
    s.manager->Update();
    // The wet group is preferred and the dry group is the fallback; with neither, the native unit
    // has nowhere to go and the scene counts as failed.
    AudioKitChannelGroup* group = s.source->GetWetGroup() != nullptr ? s.source->GetWetGroup() : s.source->GetDryGroup();
    AudioKitDSPDescription description = {};
    description.read = &NativeDoubling;
    if (group == nullptr || s.system->createDSP(&description, &s.native) != AUDIOKIT_OK)
    {
        s.manager = nullptr;
        return nullptr;
    }
    // Bypassed before it joins the group, so it does not touch the sound until the baseline asks
    // for it.
    s.native->setBypass(true);
    group->addDSP(s.native, nullptr);
    return &s;
}

void BM_ScriptFilterBlock_Engine(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no audio manager");
        return;
    }
    // Set again even though the scene starts this way, since the benchmarks can be filtered,
    // repeated or run after one another on the same scene.
    scene->native->setBypass(true);
    scene->filter->SetEnabled(true);
    for (auto _ : state)
        scene->system->pump(1);
    // Done outside the timed loop, so that output captured in this run is not carried into the
    // next one.
    scene->system->clearCaptureBuffer();
}
BENCHMARK(BM_ScriptFilterBlock_Engine)->Unit(benchmark::kMicrosecond);

void BM_ScriptFilterBlock_BaselineNativeFilter(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no audio manager");
        return;
    }
    // The script stays disabled on return; the engine case enables it again for itself. Only the
    // native unit is put back below.
    scene->filter->SetEnabled(false);
    scene->native->setBypass(false);
    for (auto _ : state)
        scene->system->pump(1);
    scene->native->setBypass(true);
    scene->system->clearCaptureBuffer();
}
BENCHMARK(BM_ScriptFilterBlock_BaselineNativeFilter)->Unit(benchmark::kMicrosecond);

void BM_AudioSourceIsPlaying_Engine(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no audio manager");
        return;
    }
    // The wrapper is fetched before the loop, so the timing holds the property call and not the
    // lookup or creation of the managed object.
    OndrelEngine::AudioSource* managed = static_cast<OndrelEngine::AudioSource*>(Scripting::GetOrCreateWrapperForObject(scene->source));
    for (auto _ : state)
        benchmark::DoNotOptimize(managed->get_isPlaying());
}
BENCHMARK(BM_AudioSourceIsPlaying_Engine);

void BM_AudioSourceIsPlaying_BaselineDirectCall(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no audio manager");
        return;
    }
    AudioSource* source = scene->source;
    for (auto _ : state)
    {
        // Passing the pointer through here keeps the compiler from treating it as a known constant
        // and moving work on it out of the loop.
        benchmark::DoNotOptimize(source);
        benchmark::DoNotOptimize(source->IsPlaying());
    }
}
BENCHMARK(BM_AudioSourceIsPlaying_BaselineDirectCall);

// 16 groups with a volume and a pitch each, two snapshots apart.
std::vector<uint8_t> SixteenGroups()
{
    AudioMixerBuilder::Mixer mixer;
    std::vector<float> first, second;
    for (int g = 0; g < 16; ++g)
    {
        AudioMixerBuilder::Group group;
        group.name = "Group" + std::to_string(g);
        // Group 0 is the root, marked by parent -1, and the other 15 are its direct children.
        group.parent = g == 0 ? -1 : 0;
        // Indices into each snapshot's value array, so they must agree with the order of the
        // inserts below. Group 5 uses values 10 and 11, which go from 0 dB and pitch 1 in the
        // first snapshot to -25 dB and 0.5 in the second.
        group.volumeIndex = 2 * g;
        group.pitchIndex = 2 * g + 1;
        group.identifier[0] = static_cast<uint32_t>(g + 1);
        mixer.groups.push_back(group);
        first.insert(first.end(), {0.0f, 1.0f});
        second.insert(second.end(), {-20.0f - static_cast<float>(g), 0.5f});
    }
    AudioMixerBuilder::Snapshot a, b;
    a.values = first;
    b.values = second;
    b.transition = 1;
    mixer.snapshots = {a, b};
    return mixer.Build();
}

void BM_MixerUpdate16_Engine(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no audio manager");
        return;
    }
    const std::vector<uint8_t> constant = SixteenGroups();
    AudioMixer::Runtime* runtime = AudioMixer::CreateRuntime(constant.data(), constant.size(), scene->system, kMemAudio, 0, false);
    int step = 0;
    for (auto _ : state)
    {
        // A new transition starts every 1000 updates, so the runtime does not settle into having
        // nothing to interpolate. The step is already incremented when the target is chosen: at 0
        // it reads 1 and picks snapshot 0, at 1000 it reads 1001 and picks snapshot 1, at 2000
        // snapshot 0 again.
        if (step++ % 1000 == 0)
            AudioMixer::TransitionToSnapshot(*runtime, (step / 1000) % 2, 1000.0f);
        AudioMixer::UpdateRuntime(*runtime, scene->system, 1.0f, 0.0f);
    }
    AudioMixer::DestroyRuntime(runtime, scene->system);
}
BENCHMARK(BM_MixerUpdate16_Engine);

void BM_MixerUpdate16_BaselinePlainLoop(benchmark::State& state)
{
    // The applied values start at -1, which differs from the first volumes and pitches, so the
    // first pass fills every gain and pitch.
    std::vector<float> start(32), target(32), current(32), applied(32, -1.0f), gains(16), pitches(16);
    for (int g = 0; g < 16; ++g)
    {
        start[2 * g] = 0.0f;
        start[2 * g + 1] = 1.0f;
        target[2 * g] = -20.0f - static_cast<float>(g);
        target[2 * g + 1] = 0.5f;
    }
    float t = 0.0f;
    for (auto _ : state)
    {
        t = t >= 1.0f ? 0.0f : t + 0.001f;
        // A smooth step from 0 to 1, slow at both ends: t of 0.25 gives 0.15625 and t of 0.5 gives
        // 0.5.
        const float w = 3.0f * t * t - 2.0f * t * t * t;
        for (int i = 0; i < 32; ++i)
            current[i] = start[i] + w * (target[i] - start[i]);
        for (int g = 0; g < 16; ++g)
        {
            // The decibel conversion is the costly part, so it runs only for a volume that changed
            // since the last pass.
            if (current[2 * g] != applied[2 * g])
                gains[g] = AudioMixer::DecibelsToGain(current[2 * g]);
            if (current[2 * g + 1] != applied[2 * g + 1])
                pitches[g] = current[2 * g + 1];
        }
        applied = current;
        benchmark::DoNotOptimize(gains.data());
        benchmark::DoNotOptimize(pitches.data());
    }
}
BENCHMARK(BM_MixerUpdate16_BaselinePlainLoop);
} // namespace
