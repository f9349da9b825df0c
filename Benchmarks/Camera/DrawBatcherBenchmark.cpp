// The draw batcher over 5,000 compatible render nodes (one pass, equal callbacks and keys) on a
// recording device, against a loop that calls each node's draw callback itself. The callbacks
// only count; the batcher's draw count falls to one batch, counted beside the time.
#include <benchmark/benchmark.h>

#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr uint32_t kBatchedNodeCount = 5000;
uint64_t g_NodeDraws = 0;
uint64_t g_BatchDraws = 0;
uint64_t g_BatchedNodes = 0;

void CountNodeDraw(const RenderNodeQueue&, uint32_t, const void*, int)
{
    ++g_NodeDraws;
}
void CountBatchDraw(const RenderNodeQueue&, const RenderNodeBatch& batch, const void*)
{
    ++g_BatchDraws;
    g_BatchedNodes += batch.count;
}
int ApplyBenchmarkPass(SharedMaterialData*, ShaderPassContext&, Shader*, ShaderPass*, int, void*, DrawPassInfo&)
{
    return 1;
}

struct BatcherWorld
{
    RecordingGfxDevice device;
    RenderNodeQueue queue{kMemDefault};
    ShaderPassContext context{kMemDefault};

    BatcherWorld()
    {
        for (uint32_t i = 0; i < kBatchedNodeCount; ++i)
        {
            RenderNode* node = queue.AddNode();
            node->worldMatrix.SetIdentity();
            node->drawCallback = &CountNodeDraw;
            node->drawMultipleCallback = &CountBatchDraw;
            node->batchingKey = DrawBatcher::kKeyMayBatch;
        }
    }
};

BatcherWorld& World()
{
    static BatcherWorld world;
    return world;
}

void BM_BatchNodes_Engine(benchmark::State& state)
{
    BatcherWorld& world = World();
    GfxDevice* previous = SetGfxDevice(&world.device);
    g_BatchDraws = g_BatchedNodes = 0;
    // One batcher for the run, as a job's stack would keep it warm: its pending array has grown.
    DrawBatcher batcher;
    for (auto _ : state)
    {
        batcher.Init(world.queue, true, false, &ApplyBenchmarkPass);
        batcher.SetupPass(world.context, nullptr, nullptr, nullptr, 0, DrawBatcher::kKeyMayBatch, false, nullptr);
        for (uint32_t i = 0; i < kBatchedNodeCount; ++i)
            batcher.Add(BatchEntry{i, 0});
        batcher.Flush();
        benchmark::ClobberMemory();
    }
    state.counters["draws per pass"] = static_cast<double>(g_BatchDraws) / static_cast<double>(state.iterations());
    state.counters["nodes per pass"] = static_cast<double>(g_BatchedNodes) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kBatchedNodeCount);
    SetGfxDevice(previous);
}
BENCHMARK(BM_BatchNodes_Engine);

void BM_BatchNodes_Baseline(benchmark::State& state)
{
    BatcherWorld& world = World();
    g_NodeDraws = 0;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kBatchedNodeCount; ++i)
        {
            const RenderNode& node = world.queue.GetNode(i);
            node.drawCallback(world.queue, i, nullptr, 0);
        }
        benchmark::ClobberMemory();
    }
    state.counters["draws per pass"] = static_cast<double>(g_NodeDraws) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kBatchedNodeCount);
}
BENCHMARK(BM_BatchNodes_Baseline);
} // namespace
