// The tween's frame in the script harness: 1,000 float tweens each written one frame (the runner's
// curve sample, the interpolation and the accessor's write into a cell), beside a plain loop of
// std::lerp over 1,000 floats written through std::function setters; and an observable int
// written with four listeners, beside a plain broadcast over a std::vector of std::function.
// Counters give the collector's bytes and the engine allocations per frame of the tweens' writes
// and of their sequences' steps (written, waiting for the end of the frame, written again), which
// are 0. Then 1,000 local-position tweens written one frame, beside a plain loop that sets the same
// 1,000 local positions through the same transform call with the same easing; and a frame of 100
// sound cues (most of them held back while their clip plays), beside the same number of direct
// one-shots, each with a std::unordered_map look-up of its clip's start time (the audio natives
// are counting fakes).
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <cmath>
#include <functional>
#include <unordered_map>
#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Tweens/Vector3TweenBase.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Game/Values/ObservableValue.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/GameFixture/TweenFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr int kTweens = 1000;
constexpr int kSteps = 240;
int g_Heard = 0;

void Hear(int32_t value)
{
    g_Heard += value;
}

struct TweenBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll", GameFixture::kAssembly}};
    std::vector<mr::Ref<GameFixture::AccessorProbeTween>> tweens;
    std::vector<mr::Ref<GameFixture::FloatCell>> cells;

    TweenBenchWorld()
    {
        for (int i = 0; i < kTweens; ++i)
        {
            GameObject& gameObject = harness.NewGameObject("tween", false);
            MonoBehaviour* script = harness.AddScript<GameFixture::AccessorProbeTween>(gameObject);
            mr::Ref<GameFixture::AccessorProbeTween> tween =
                mr::Ref<GameFixture::AccessorProbeTween>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
            mr::Ref<GameFixture::FloatCell> cell = mr::New<GameFixture::FloatCell>();
            tween->created = cell->Accessor();
            gameObject.Activate();
            tween->easing = Brelloq::EaseType::Linear;
            tween->from = static_cast<float>(i);
            tween->to = static_cast<float>(i) + 10.0f;
            tweens.push_back(tween);
            cells.push_back(cell);
        }
    }
    ~TweenBenchWorld() { harness.DestroyAllObjects(); }
    void Frame(float position)
    {
        for (const mr::Ref<GameFixture::AccessorProbeTween>& tween : tweens)
            tween->SetProgress(position);
    }
};

void BM_ThousandFloatTweensOneFrame_Engine(benchmark::State& state)
{
    TweenBenchWorld world;
    int frame = 0;
    world.Frame(0.0f);
    const size_t bytesBefore = GC_get_total_bytes();
    const int64_t engineBefore = EngineAllocations();
    for (auto _ : state)
        world.Frame(static_cast<float>(++frame % 60) / 60.0f);
    const double frames = static_cast<double>(state.iterations());
    state.counters["collectorBytesPerFrame"] = static_cast<double>(GC_get_total_bytes() - bytesBefore) / frames;
    state.counters["engineAllocationsPerFrame"] = static_cast<double>(EngineAllocations() - engineBefore) / frames;
    if (world.cells.back()->writes != static_cast<int32_t>(state.iterations()) + 1)
        state.SkipWithError("a tween did not write each frame");

    // The sequences' steps: 1,000 sequences each stepped 60 times (a write and a wait for the end of
    // the frame per step), after their first step has made their transition.
    std::vector<mr::Ref<Brelloq::TweenSequence>> sequences;
    for (const mr::Ref<GameFixture::AccessorProbeTween>& tween : world.tweens)
    {
        sequences.push_back(tween->PlaySequence());
        sequences.back()->MoveNext();
    }
    const size_t stepBytesBefore = GC_get_total_bytes();
    const int64_t stepEngineBefore = EngineAllocations();
    for (int step = 0; step < kSteps; ++step)
        for (const mr::Ref<Brelloq::TweenSequence>& sequence : sequences)
            sequence->MoveNext();
    state.counters["sequenceStepCollectorBytes"] = static_cast<double>(GC_get_total_bytes() - stepBytesBefore) / kSteps;
    state.counters["sequenceStepEngineAllocations"] = static_cast<double>(EngineAllocations() - stepEngineBefore) / kSteps;
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_ThousandFloatTweensOneFrame_Engine)->Unit(benchmark::kMicrosecond);

void BM_ThousandFloatTweensOneFrame_Baseline(benchmark::State& state)
{
    std::vector<float> from(kTweens), to(kTweens), written(kTweens);
    std::vector<std::function<void(float)>> setters;
    for (int i = 0; i < kTweens; ++i)
    {
        from[static_cast<size_t>(i)] = static_cast<float>(i);
        to[static_cast<size_t>(i)] = static_cast<float>(i) + 10.0f;
        float* slot = &written[static_cast<size_t>(i)];
        setters.push_back([slot](float value) { *slot = value; });
    }
    int frame = 0;
    for (auto _ : state)
    {
        const float position = static_cast<float>(++frame % 60) / 60.0f;
        for (size_t i = 0; i < setters.size(); ++i)
            setters[i](std::lerp(from[i], to[i], position));
        benchmark::DoNotOptimize(written.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_ThousandFloatTweensOneFrame_Baseline)->Unit(benchmark::kMicrosecond);

void BM_ObservableIntFourListeners_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll"}};
    mr::Ref<Brelloq::ObservableValue<int32_t>> value = mr::New<Brelloq::ObservableValue<int32_t>>();
    for (int i = 0; i < 4; ++i)
        value->AddListenerSilent(mr::New<System::Action<int32_t>>(mr::Bind<&Hear>()));
    int32_t next = 0;
    for (auto _ : state)
        value->set_Value(++next);
    benchmark::DoNotOptimize(g_Heard);
}
BENCHMARK(BM_ObservableIntFourListeners_Engine);

void BM_ObservableIntFourListeners_Baseline(benchmark::State& state)
{
    std::vector<std::function<void(int32_t)>> listeners(4, [](int32_t v) { Hear(v); });
    int32_t cell = 0;
    int32_t next = 0;
    for (auto _ : state)
    {
        const int32_t written = ++next;
        if (written == cell)
            continue;
        cell = written;
        for (const std::function<void(int32_t)>& listener : listeners)
            listener(written);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(g_Heard);
}
BENCHMARK(BM_ObservableIntFourListeners_Baseline);

// ---- position tweens

struct PositionWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll", GameFixture::kAssembly}};
    std::vector<mr::Ref<Brelloq::LocalPositionTween>> tweens;
    std::vector<mr::Ref<OndrelEngine::Transform>> transforms;

    PositionWorld()
    {
        for (int i = 0; i < kTweens; ++i)
        {
            GameObject& gameObject = harness.NewGameObject("mover");
            MonoBehaviour* script = harness.AddScript<Brelloq::LocalPositionTween>(gameObject);
            mr::Ref<Brelloq::LocalPositionTween> tween =
                mr::Ref<Brelloq::LocalPositionTween>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
            tween->easing = Brelloq::EaseType::Linear;
            tween->from = OndrelEngine::Vector3(static_cast<float>(i), 0.0f, 0.0f);
            tween->to = OndrelEngine::Vector3(static_cast<float>(i), 10.0f, 0.0f);
            tweens.push_back(tween);
            transforms.push_back(tween->get_transform());
        }
    }
    ~PositionWorld() { harness.DestroyAllObjects(); }
};

void BM_ThousandPositionTweensOneFrame_Engine(benchmark::State& state)
{
    PositionWorld world;
    int frame = 0;
    for (auto _ : state)
    {
        const float position = static_cast<float>(++frame % 60) / 60.0f;
        for (const mr::Ref<Brelloq::LocalPositionTween>& tween : world.tweens)
            tween->SetProgress(position);
    }
    if (world.transforms.back()->get_localPosition().y <= 0.0f && frame % 60 != 0)
        state.SkipWithError("the tweens did not move their objects");
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_ThousandPositionTweensOneFrame_Engine)->Unit(benchmark::kMicrosecond);

void BM_ThousandPositionTweensOneFrame_Baseline(benchmark::State& state)
{
    PositionWorld world;
    std::vector<OndrelEngine::Vector3> from(kTweens), to(kTweens);
    for (int i = 0; i < kTweens; ++i)
    {
        from[static_cast<size_t>(i)] = OndrelEngine::Vector3(static_cast<float>(i), 0.0f, 0.0f);
        to[static_cast<size_t>(i)] = OndrelEngine::Vector3(static_cast<float>(i), 10.0f, 0.0f);
    }
    int frame = 0;
    for (auto _ : state)
    {
        const float position = static_cast<float>(++frame % 60) / 60.0f;
        const float eased = Brelloq::EaseUtil::Evaluate(Brelloq::EaseType::Linear, 0.0f, 1.0f, position);
        for (size_t i = 0; i < world.transforms.size(); ++i)
            world.transforms[i]->set_localPosition(Brelloq::EaseUtil::EaseVector3(Brelloq::EaseType::Linear, from[i], to[i], eased));
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_ThousandPositionTweensOneFrame_Baseline)->Unit(benchmark::kMicrosecond);

// ---- sound cues

constexpr int kCues = 10;
constexpr int kCuesPerFrame = 100;
float g_CueTime = 0.0f;
int64_t g_OneShots = 0;

struct CueWorld
{
    struct alignas(16) Native
    {
        uint8_t bytes[512] = {};
    };
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll"}};
    ScriptingTestHarness::FakeInternalCall time{"OndrelEngine.Time::get_time()", +[]() { return g_CueTime; }};
    // Every clip is shorter than a frame: each cue sounds at its first play in a frame and is held
    // back for the rest of it.
    ScriptingTestHarness::FakeInternalCall length{"OndrelEngine.AudioClip::get_length()", +[](ScriptingObjectPtr) { return 0.01f; }};
    ScriptingTestHarness::FakeInternalCall ambisonic{"OndrelEngine.AudioClip::get_ambisonic()", +[](ScriptingObjectPtr) { return false; }};
    ScriptingTestHarness::FakeInternalCall oneShot{"OndrelEngine.AudioSource::PlayOneShotHelper(OndrelEngine.AudioClip,System.Single)",
        +[](ScriptingObjectPtr, ScriptingObjectPtr, float) { ++g_OneShots; }};
    std::vector<Native> natives = std::vector<Native>(kCues + 1);
    mr::Ref<Brelloq::SoundLibrary> library;
    mr::Ref<OndrelEngine::AudioSource> source;
    std::vector<mr::Ref<OndrelEngine::AudioClip>> clips;

    CueWorld()
    {
        library = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::SoundLibrary>();
        for (int i = 0; i < kCues; ++i)
        {
            mr::Ref<OndrelEngine::AudioClip> clip = mr::New<OndrelEngine::AudioClip>();
            clip->cachedPtr.m_Value = reinterpret_cast<intptr_t>(natives[static_cast<size_t>(i)].bytes);
            mr::Ref<Brelloq::SoundEntry> entry = mr::New<Brelloq::SoundEntry>();
            entry->clip = clip;
            entry->volume = 0.5f;
            library->cues->Add(entry);
            clips.push_back(clip);
        }
        Brelloq::AssetSingleton<Brelloq::SoundLibrary>::StaticsStorage().instance = library;
        source = mr::New<OndrelEngine::AudioSource>();
        source->cachedPtr.m_Value = reinterpret_cast<intptr_t>(natives[kCues].bytes);
        Brelloq::AudioCueManager::S().cueSource = source;
        Brelloq::AudioCueManager::S().lastPlayTimes->Clear();
        g_CueTime = 0.0f;
    }
    ~CueWorld()
    {
        Brelloq::AudioCueManager::S().cueSource = nullptr;
        Brelloq::AudioCueManager::S().lastPlayTimes->Clear();
        Brelloq::AssetSingleton<Brelloq::SoundLibrary>::StaticsStorage().instance = nullptr;
        for (mr::Ref<OndrelEngine::AudioClip>& clip : clips)
            clip->cachedPtr.m_Value = 0;
        source->cachedPtr.m_Value = 0;
        OndrelEngine::Object::DestroyImmediate(library);
        harness.DestroyAllObjects();
    }
};

void BM_HundredCuesOneFrame_Engine(benchmark::State& state)
{
    CueWorld world;
    g_OneShots = 0;
    for (auto _ : state)
    {
        g_CueTime += 1.0f / 60.0f;
        for (int i = 0; i < kCuesPerFrame; ++i)
            Brelloq::AudioCueManager::PlayCue(2 + i % (kCues - 2), 0, 0);
    }
    state.counters["oneShotsPerFrame"] = static_cast<double>(g_OneShots) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCuesPerFrame);
}
BENCHMARK(BM_HundredCuesOneFrame_Engine)->Unit(benchmark::kMicrosecond);

void BM_HundredCuesOneFrame_Baseline(benchmark::State& state)
{
    CueWorld world;
    std::unordered_map<const void*, float> started;
    g_OneShots = 0;
    for (auto _ : state)
    {
        g_CueTime += 1.0f / 60.0f;
        const float now = g_CueTime;
        for (int i = 0; i < kCuesPerFrame; ++i)
        {
            const mr::Ref<OndrelEngine::AudioClip>& clip = world.clips[static_cast<size_t>(2 + i % (kCues - 2))];
            auto found = started.find(clip.ObjectStart());
            if (found == started.end() || 0.01f < now - found->second)
                started[clip.ObjectStart()] = now;
            world.source->PlayOneShot(clip, 0.5f);
        }
    }
    state.counters["oneShotsPerFrame"] = static_cast<double>(g_OneShots) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCuesPerFrame);
}
BENCHMARK(BM_HundredCuesOneFrame_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
