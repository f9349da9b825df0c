// The tween's frame in the script harness: 1,000 float tweens each written one frame (the runner's
// curve sample, the interpolation and the accessor's write into a cell), beside a plain loop of
// std::lerp over 1,000 floats written through std::function setters; and an observable int
// written with four listeners, beside a plain broadcast over a std::vector of std::function.
// Counters give the collector's bytes and the engine allocations per frame of the tweens' writes
// and of their sequences' steps (written, waiting for the end of the frame, written again), which
// are 0.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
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
} // namespace
