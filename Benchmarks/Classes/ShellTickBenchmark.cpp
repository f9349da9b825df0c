// One headless display-link tick of the shell on the virtual clock (run-loop turn, link pause and
// resume, repaint, context bracket, the engine's input update and frame step) beside a loop that
// calls the same frame step directly: the player loop with no phase registered, as a frame of an
// engine with nothing to do. The tick must not allocate: every allocator's counters are compared
// before and after the ticks.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Classes/AbsentEngine.h"
#include "Classes/OndrelAppController.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PlayerLoop.h"

namespace
{
class EmptyFrameEngine : public AbsentEngineEntryPoints
{
public:
    void PlayerLoopStep(bool batchMode) override
    {
        SetRenderingEnabled(!batchMode);
        PlayerLoop();
    }
};

EmptyFrameEngine g_TickEngine;

// A started shell whose display link ticks on the main loop's virtual clock.
OndrelAppController& StartedShell()
{
    static OndrelAppController* controller = [] {
        SetShellEngine(&g_TickEngine);
        NSRunLoop::Main().SetClock(NSRunLoop::Clock::kVirtual);
        NSRef<UIApplicationDelegate> made = OndrelAppController::Create<OndrelAppController>();
        OndrelAppController* app = static_cast<OndrelAppController*>(made.Get());
        made->Retain(); // kept for the program's lifetime
        app->SelectRenderingAPI();
        isEngineStarted = true;
        app->CreateDisplayLink();
        return app;
    }();
    return *controller;
}

// Live allocations and peak bytes over every allocator: an allocation that a tick frees again
// still shows in the peak the first time it happens.
struct AllocatorCounters
{
    int64_t live = 0;
    uint64_t peak = 0;
    bool operator==(const AllocatorCounters& other) const { return live == other.live && peak == other.peak; }
};

AllocatorCounters ReadAllocatorCounters()
{
    MemoryManager& manager = GetMemoryManager();
    AllocatorCounters counters;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        if (BaseAllocator* allocator = manager.GetAllocatorAt(i))
        {
            counters.live += allocator->GetNumberOfAllocations();
            counters.peak += allocator->GetPeakAllocatedMemorySize();
        }
    return counters;
}

void BM_ShellTick_Engine(benchmark::State& state)
{
    OndrelAppController& app = StartedShell();
    NSRunLoop& loop = NSRunLoop::Main();
    CADisplayLink* link = app.OndrelDisplayLink();
    for (int i = 0; i < 100; ++i) // warm the loop's scratch storage
        loop.RunOnce(NSDefaultRunLoopMode, INFINITY);
    const uint64_t ticksBefore = link->TickCount();
    const AllocatorCounters before = ReadAllocatorCounters();
    for (auto _ : state)
        loop.RunOnce(NSDefaultRunLoopMode, INFINITY);
    const AllocatorCounters after = ReadAllocatorCounters();
    const uint64_t ticks = link->TickCount() - ticksBefore;
    if (ticks != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("not one tick per run-loop turn");
    if (!(after == before))
        state.SkipWithError("the ticks allocated");
}
BENCHMARK(BM_ShellTick_Engine);

void BM_ShellTick_Baseline(benchmark::State& state)
{
    EngineEntryPoints* engine = &g_TickEngine;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine);
        engine->PlayerLoopStep(false);
    }
}
BENCHMARK(BM_ShellTick_Baseline);
} // namespace
