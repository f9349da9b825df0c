// One player-loop frame against the plainest loop over the same slots: (a) every slot empty
// against 116 null function pointers with one test each; (b) 114 trivial callbacks with three
// fixed steps against calling the same pointers from a plain array in the same order. Both
// engine cases check that the frames allocate nothing, through the memory manager's counters.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
constexpr int kFixedSteps = 3;

double g_BenchmarkClock = 0.0;
double ReadBenchmarkClock()
{
    return g_BenchmarkClock;
}

uint64_t g_Calls = 0;
// Out of line, like any module's phase callback, so neither loop can inline it.
__attribute__((noinline)) void TrivialPhase()
{
    ++g_Calls;
}

// A time manager in slot 7 whose clock the benchmark moves on by three fixed steps per frame.
struct PlayerWorld
{
    TimeManager* time = nullptr;
    PlayerWorld()
    {
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        SetTimeManagerClock(&ReadBenchmarkClock);
        time = static_cast<TimeManager*>(
            Object::Produce(&ClassType::TimeManager, &ClassType::TimeManager, 0, kMemManager, kCreateObjectDefault));
        time->Reset();
        time->ResetTime(true);
        // Past the two frames after a reset. The clock moves in multiples of 2^-29 (the fixed
        // step's float is one), so its sums stay exact and every frame owes exactly three steps.
        time->Update();
        g_BenchmarkClock = 0.125;
        time->Update();
        CatchUp();
    }
    void CatchUp()
    {
        while (time->StepFixedTime())
        {
        }
    }
    void AdvanceFrame()
    {
        g_BenchmarkClock += kFixedSteps * static_cast<double>(time->GetFixedDeltaTime());
        time->Update();
    }
};

PlayerWorld& GetPlayerWorld()
{
    static PlayerWorld* world = new PlayerWorld;
    return *world;
}

void BM_EmptyFrame_Engine(benchmark::State& state)
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    table = PlayerLoopCallbacks();
    ClearGameManagerTable();
    const AllocationCounters before = ReadAllocationCounters();
    for (auto _ : state)
    {
        PlayerLoop();
        benchmark::ClobberMemory();
    }
    if (!(ReadAllocationCounters() == before))
        state.SkipWithError("an empty frame allocated memory");
}
BENCHMARK(BM_EmptyFrame_Engine);

void BM_EmptyFrame_Baseline(benchmark::State& state)
{
    PlayerLoopPhaseFunction slots[kPlayerLoopPhaseSlotCount] = {};
    PlayerLoopPhaseFunction* table = slots;
    benchmark::DoNotOptimize(table);
    for (auto _ : state)
    {
        for (int slot = 0; slot < kPlayerLoopPhaseSlotCount; ++slot)
            if (PlayerLoopPhaseFunction function = table[slot])
                function();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyFrame_Baseline);

void BM_FrameWithFixedSteps_Engine(benchmark::State& state)
{
    PlayerWorld& world = GetPlayerWorld();
    world.CatchUp(); // the baseline advances the clock without taking steps
    SetGameManager(kTimeManagerIndex, world.time);
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    table = PlayerLoopCallbacks();
    for (int slot = 0; slot < kPlayerLoopCalledSlotCount; ++slot)
        table.phases[slot] = &TrivialPhase;
    const uint64_t callsBefore = g_Calls;
    const AllocationCounters before = ReadAllocationCounters();
    for (auto _ : state)
    {
        world.AdvanceFrame();
        PlayerLoop();
        benchmark::ClobberMemory();
    }
    if (!(ReadAllocationCounters() == before))
        state.SkipWithError("a frame allocated memory");
    const uint64_t expectedCalls = (kPlayerLoopCalledSlotCount + (kFixedSteps - 1) * 14) * state.iterations();
    if (g_Calls - callsBefore != expectedCalls)
        state.SkipWithError("a frame did not take exactly three fixed steps");
    table = PlayerLoopCallbacks();
    ClearGameManagerTable();
}
BENCHMARK(BM_FrameWithFixedSteps_Engine);

void BM_FrameWithFixedSteps_Baseline(benchmark::State& state)
{
    PlayerWorld& world = GetPlayerWorld();
    std::vector<PlayerLoopPhaseFunction> order;
    for (int slot = 0; slot < kPlayerLoopFirstFixedSlot; ++slot)
        order.push_back(&TrivialPhase);
    for (int step = 0; step < kFixedSteps; ++step)
        for (int slot = kPlayerLoopFirstFixedSlot; slot < kPlayerLoopFirstAfterFixedSlot; ++slot)
            order.push_back(&TrivialPhase);
    for (int slot = kPlayerLoopFirstAfterFixedSlot; slot < kPlayerLoopCalledSlotCount; ++slot)
        order.push_back(&TrivialPhase);
    PlayerLoopPhaseFunction* calls = order.data();
    const size_t count = order.size();
    benchmark::DoNotOptimize(calls);
    for (auto _ : state)
    {
        world.AdvanceFrame();
        for (size_t i = 0; i < count; ++i)
            calls[i]();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameWithFixedSteps_Baseline);
} // namespace
