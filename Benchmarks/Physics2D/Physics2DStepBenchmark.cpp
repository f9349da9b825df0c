// Whole steps of the 2D world beside an independent library of the same family stepping the same
// scenes with the same settings (1/60 s, 8 velocity and 3 position iterations, gravity (0, -9.81),
// skin 0.01): a
// pyramid of 820 boxes, 900 circles in a walled box, a 210-box pyramid that falls asleep, and 200
// chains of 10 boxes pinned by revolute joints swinging from their left ends.
// Each run is 1,000 steps; the engine runs print a hash of every body's state (two runs must
// agree) and the heap allocations made after step 10 and after step 100 (the pyramids are still
// landing and making contacts around step 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Modules/Physics2D/Physics2DScene.h"

namespace physics2d
{
namespace Physics2DStepBenchmarkDetail
{
constexpr int kSteps = 1000;
constexpr int kWarmSteps[2] = {10, 100};
constexpr float kDt = 1.0f / 60.0f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

using Clock = std::chrono::steady_clock;

box2d_oracle::Scene WithBenchmarkGravity(box2d_oracle::Scene scene)
{
    scene.gravity = {0.0f, -9.81f};
    return scene;
}

const box2d_oracle::Scene& Pyramid40()
{
    static const box2d_oracle::Scene scene = WithBenchmarkGravity(box2d_oracle::PyramidScene(40));
    return scene;
}
const box2d_oracle::Scene& Circles900()
{
    static const box2d_oracle::Scene scene = WithBenchmarkGravity(box2d_oracle::CirclesScene(900));
    return scene;
}
const box2d_oracle::Scene& Pyramid20()
{
    static const box2d_oracle::Scene scene = WithBenchmarkGravity(box2d_oracle::PyramidScene(20));
    return scene;
}

const box2d_oracle::Scene& Chains200()
{
    static const box2d_oracle::Scene scene = WithBenchmarkGravity(box2d_oracle::ChainScene(200, 10));
    return scene;
}

int LivePhysics2DAllocations()
{
    return GetMemoryManager().GetAllocator(kMemPhysics2D)->GetNumberOfAllocations();
}

// Runs the scene's 1,000 steps once per iteration, timing each step; reports the mean and median
// step in milliseconds.
template <typename MakeWorld, typename StepWorld, typename AfterRun>
void RunSteps(benchmark::State& state, MakeWorld makeWorld, StepWorld stepWorld, AfterRun afterRun)
{
    std::vector<double> stepMs(kSteps);
    double meanSum = 0.0, medianSum = 0.0;
    for (auto _ : state)
    {
        auto world = makeWorld();
        double total = 0.0;
        for (int i = 0; i < kSteps; ++i)
        {
            Clock::time_point start = Clock::now();
            stepWorld(*world, i);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            stepMs[static_cast<size_t>(i)] = ms;
            total += ms;
        }
        afterRun(*world);
        state.SetIterationTime(total * 1e-3);
        std::vector<double> sorted = stepMs;
        std::nth_element(sorted.begin(), sorted.begin() + kSteps / 2, sorted.end());
        meanSum += total / kSteps;
        medianSum += sorted[kSteps / 2];
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["step_mean_ms"] = meanSum / runs;
    state.counters["step_median_ms"] = medianSum / runs;
}

struct EngineWorld
{
    explicit EngineWorld(const box2d_oracle::Scene& scene) : world(b2Vec2(scene.gravity.x, scene.gravity.y))
    {
        bodies = physics2d_test::BuildScene(&world, scene);
    }
    b2World world;
    std::vector<b2Body*> bodies;
    // Counters after each of the warm-up step counts.
    int stackHeapAfterWarm[2] = {0, 0};
    int chunksAfterWarm[2] = {0, 0};
    int liveAfterWarm[2] = {0, 0};
};

void RunEngine(benchmark::State& state, const box2d_oracle::Scene& scene, const char* name)
{
    RunSteps(
        state, [&] { return std::make_unique<EngineWorld>(scene); },
        [](EngineWorld& w, int step) {
            w.world.Step(kVelocityIterations, kPositionIterations, kDt);
            for (int k = 0; k < 2; ++k)
            {
                if (step != kWarmSteps[k] - 1)
                    continue;
                w.stackHeapAfterWarm[k] = w.world.m_stackAllocator.GetHeapAllocationCount();
                w.chunksAfterWarm[k] = w.world.m_blockAllocator.GetChunkCount();
                w.liveAfterWarm[k] = LivePhysics2DAllocations();
            }
        },
        [&](EngineWorld& w) {
            std::printf("%s: state hash %08x", name, physics2d_test::HashBodies(w.bodies));
            for (int k = 0; k < 2; ++k)
            {
                int stackHeap = w.world.m_stackAllocator.GetHeapAllocationCount() - w.stackHeapAfterWarm[k];
                int chunks = w.world.m_blockAllocator.GetChunkCount() - w.chunksAfterWarm[k];
                int live = LivePhysics2DAllocations() - w.liveAfterWarm[k];
                std::printf("; after step %d: %d spilled-block and %d chunk allocations, %+d live", kWarmSteps[k],
                    stackHeap, chunks, live);
            }
            std::printf("\n");
        });
}

void RunBaseline(benchmark::State& state, const box2d_oracle::Scene& scene)
{
    RunSteps(
        state, [&] { return std::make_unique<box2d_oracle::World>(scene); },
        [](box2d_oracle::World& w, int) { w.Step(kDt, kVelocityIterations, kPositionIterations); },
        [](box2d_oracle::World&) {});
}

void BM_Pyramid40Step_Engine(benchmark::State& state)
{
    RunEngine(state, Pyramid40(), "Pyramid40");
}
void BM_Pyramid40Step_Baseline(benchmark::State& state)
{
    RunBaseline(state, Pyramid40());
}
void BM_Circles900Step_Engine(benchmark::State& state)
{
    RunEngine(state, Circles900(), "Circles900");
}
void BM_Circles900Step_Baseline(benchmark::State& state)
{
    RunBaseline(state, Circles900());
}
void BM_Pyramid20SleepStep_Engine(benchmark::State& state)
{
    RunEngine(state, Pyramid20(), "Pyramid20");
}
void BM_Pyramid20SleepStep_Baseline(benchmark::State& state)
{
    RunBaseline(state, Pyramid20());
}

void BM_Chains200Step_Engine(benchmark::State& state)
{
    RunEngine(state, Chains200(), "Chains200");
}
void BM_Chains200Step_Baseline(benchmark::State& state)
{
    RunBaseline(state, Chains200());
}

#define PHYSICS2D_STEP_BENCHMARK(fn) \
    BENCHMARK(fn)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond)
PHYSICS2D_STEP_BENCHMARK(BM_Pyramid40Step_Engine);
PHYSICS2D_STEP_BENCHMARK(BM_Pyramid40Step_Baseline);
PHYSICS2D_STEP_BENCHMARK(BM_Circles900Step_Engine);
PHYSICS2D_STEP_BENCHMARK(BM_Circles900Step_Baseline);
PHYSICS2D_STEP_BENCHMARK(BM_Pyramid20SleepStep_Engine);
PHYSICS2D_STEP_BENCHMARK(BM_Pyramid20SleepStep_Baseline);
PHYSICS2D_STEP_BENCHMARK(BM_Chains200Step_Engine);
PHYSICS2D_STEP_BENCHMARK(BM_Chains200Step_Baseline);
#undef PHYSICS2D_STEP_BENCHMARK
} // namespace Physics2DStepBenchmarkDetail
} // namespace physics2d
