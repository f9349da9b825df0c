// 1,000 delay-0 tasks (Task.Create) created, stepped and finished in the script harness, beside
// the same 1,000 delayed calls as plain coroutines started on one behaviour (a zero wait, then the
// call). Both count the collector's bytes per task for the creation and for the steps to the end,
// the engine allocations still live once every call ran (each coroutine's record, two per task in
// both cases), and those left after the collector has finalized the coroutines' handles. The steps
// allocate nothing, the tasks' extra creation bytes are their task objects (the handle, its
// state, the forwarding handler and the wrapper routine), and no engine allocation stays.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Game/Tasks/Task.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr int kTasks = 1000;
int g_TaskCalls = 0;

mr::Enumerator PlainDelayedCall(mr::Ref<System::Action<>> action)
{
    mr::Ref<OndrelEngine::WaitForSeconds> wait = mr::New<OndrelEngine::WaitForSeconds>(0.0f);
    co_yield wait;
    action->Invoke();
}

struct TaskBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll", GameFixture::kAssembly}};
    mr::Ref<System::Action<>> action = mr::New<System::Action<>>(mr::FromLambda([] { ++g_TaskCalls; }));
    mr::Ref<OndrelEngine::MonoBehaviour> runner;
    size_t creationBytes = 0;
    size_t stepBytes = 0;
    int64_t engineAllocationsLeft = 0;

    TaskBenchWorld()
    {
        MonoBehaviour* script = harness.AddScript<GameFixture::Registry>(harness.NewGameObject("runner"));
        runner = mr::Ref<OndrelEngine::MonoBehaviour>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
        Brelloq::Task::Create(action, false, 0.0f); // the scene runner exists before the loop
        Run([] {});
    }
    ~TaskBenchWorld() { harness.DestroyAllObjects(); }

    template <class Start>
    void Run(Start start)
    {
        g_TaskCalls = 0;
        const int64_t engineBefore = EngineAllocations();
        const size_t before = GC_get_total_bytes();
        start();
        const size_t created = GC_get_total_bytes();
        while (g_TaskCalls < kTasks && harness.Clock().frameCount < 1000000)
            harness.Step(1.0f / 60.0f);
        creationBytes += created - before;
        stepBytes += GC_get_total_bytes() - created;
        engineAllocationsLeft += EngineAllocations() - engineBefore;
    }
    // The timed loop: kTasks calls of startOne per iteration, stepped until every call ran.
    template <class StartOne>
    void Measure(benchmark::State& state, StartOne startOne)
    {
        creationBytes = stepBytes = 0;
        engineAllocationsLeft = 0;
        const int64_t engineAtStart = EngineAllocations();
        for (auto _ : state)
        {
            Run([&] {
                for (int i = 0; i < kTasks; ++i)
                    startOne();
            });
        }
        const double tasks = static_cast<double>(state.iterations()) * kTasks;
        state.counters["creationBytesPerTask"] = static_cast<double>(creationBytes) / tasks;
        state.counters["stepBytesPerTask"] = static_cast<double>(stepBytes) / tasks;
        state.counters["engineAllocationsLeftPerTask"] = static_cast<double>(engineAllocationsLeft) / tasks;
        // Each coroutine's engine record (and its enumerator's handle) goes when the collector has
        // finalized the coroutine's managed handle.
        // A task's record is held one link further (its wrapper routine), so it takes a second
        // collection.
        for (int round = 0; round < 2; ++round)
        {
            mirrak_gc_collect(0);
            mr::GcHeap::WaitForPendingFinalizers();
            harness.Step(1.0f / 60.0f);
        }
        state.counters["engineAllocationsAfterCollection"] = static_cast<double>(EngineAllocations() - engineAtStart);
        state.SetItemsProcessed(state.iterations() * kTasks);
    }
};

void BM_ThousandDelayZeroTasks_Engine(benchmark::State& state)
{
    TaskBenchWorld world;
    world.Measure(state, [&] { Brelloq::Task::Create(world.action, false, 0.0f); });
}
BENCHMARK(BM_ThousandDelayZeroTasks_Engine)->Unit(benchmark::kMicrosecond);

void BM_ThousandDelayZeroTasks_Baseline(benchmark::State& state)
{
    TaskBenchWorld world;
    world.Measure(state, [&] { world.runner->StartCoroutine(PlainDelayedCall(world.action)); });
}
BENCHMARK(BM_ThousandDelayZeroTasks_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
