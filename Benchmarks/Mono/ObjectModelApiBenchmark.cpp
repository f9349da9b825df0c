// The script API's component queries beside the engine's own: the generic GetComponent<T> of an
// engine type on a game object with eight components against QueryComponentByType, and a list
// query reusing a long-enough list. Each engine case counts engine and collector allocations in
// its loop.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/ObjectModelFixture/ObjectModelFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr int kComponentCount = 8;
constexpr int kListMatches = 3;

// A game object with a Transform, six scripts of an unrelated class and, last, the searched one:
// the engine type MonoBehaviour is found at the end of the engine-type pass only after the
// Transform, so the baseline walks the same list.
struct QueryWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{ObjectModelFixture::kAssembly}};
    GameObject* gameObject = nullptr;
    mr::Ref<OndrelEngine::GameObject> wrapper;

    QueryWorld()
    {
        gameObject = &harness.NewGameObject("queried");
        for (int i = 1; i < kComponentCount; ++i)
        {
            if (i < kComponentCount - kListMatches)
                harness.AddScript<ObjectModelFixture::Unrelated>(*gameObject);
            else
                harness.AddScript<ObjectModelFixture::Receiver>(*gameObject);
        }
        wrapper = mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(gameObject)));
    }
};

void ReportAllocations(benchmark::State& state, const AllocationCounters& engineBefore, size_t collectorBefore)
{
    const AllocationCounters engineAfter = ReadAllocationCounters();
    state.counters["engineAllocations"] = static_cast<double>(engineAfter.live - engineBefore.live);
    state.counters["enginePeakBytes"] = static_cast<double>(engineAfter.peakBytes - engineBefore.peakBytes);
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
} // namespace

static void BM_GetComponentT_Engine(benchmark::State& state)
{
    QueryWorld world;
    world.wrapper->GetComponent<ObjectModelFixture::Receiver>(); // wrappers exist before the loop
    const AllocationCounters engineBefore = ReadAllocationCounters();
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.wrapper->GetComponent<OndrelEngine::MonoBehaviour>().ObjectStart());
    ReportAllocations(state, engineBefore, collectorBefore);
}
BENCHMARK(BM_GetComponentT_Engine);

static void BM_GetComponentT_Baseline(benchmark::State& state)
{
    QueryWorld world;
    for (auto _ : state)
        benchmark::DoNotOptimize(world.gameObject->QueryComponentByType(ClassType::MonoBehaviour));
}
BENCHMARK(BM_GetComponentT_Baseline);

static void BM_GetComponentsIntoList_Engine(benchmark::State& state)
{
    QueryWorld world;
    using ReceiverList = System::Collections::Generic::List<mr::Ref<ObjectModelFixture::Receiver>>;
    mr::Ref<ReceiverList> list = mr::New<ReceiverList>(kComponentCount);
    world.wrapper->GetComponents<ObjectModelFixture::Receiver>(list);
    const AllocationCounters engineBefore = ReadAllocationCounters();
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
        world.wrapper->GetComponents<ObjectModelFixture::Receiver>(list);
    ReportAllocations(state, engineBefore, collectorBefore);
    state.counters["matches"] = list->get_Count();
}
BENCHMARK(BM_GetComponentsIntoList_Engine);
