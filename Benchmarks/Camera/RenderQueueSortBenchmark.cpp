// Sorting 10,000 forward pass entries of render-queue items (opaque and transparent orders) with
// the loops' own sort, against std::sort with the same comparator over the same input. Every
// iteration sorts a fresh copy of one shuffled list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Camera/RenderNodeQueue.h"

namespace
{
// Four cases go through one template, which fixes at compile time the comparator, the loops' sort
// and the choice between the two sorts. They share one world, built on first use and only read
// after that, so both sides of a pair start from the same order. Each pass entry names its node by
// index, and the sorting keys stay in the world's item and node arrays, reached through the
// context.
constexpr int kSortedItemCount = 10000;

struct SortWorld
{
    // The three arrays run in parallel: the pass at position i carries index i, which must stay
    // valid in both items and nodes.
    std::vector<RenderQueueItem> items;
    std::vector<RenderNode> nodes;
    std::vector<ForwardPassItem> passes;

    SortWorld() : items(kSortedItemCount), nodes(kSortedItemCount)
    {
        // The fixed seed and the order of the five draws per item repeat the same input in each
        // run; an added or moved draw changes every later key.
        std::mt19937 random(5);
        for (int i = 0; i < kSortedItemCount; ++i)
        {
            RenderQueueItem& item = items[size_t(i)];
            item = RenderQueueItem{};
            item.nodeIndex = i;
            item.sortingKey = 0x80008000u;
            item.renderQueue = static_cast<int16_t>(2000 + random() % 3);
            // 10,000 items share 3 queues, 40 material keys and 200 batch keys, so values recur
            // often and none of these fields orders the list alone.
            item.materialKey = (random() % 40) << 20;
            item.batchKey = (random() % 200) << 16;
            item.sortDistance = -static_cast<float>(random() % 10000) * 0.25f;
            item.sortingGroup = 0xFFFFFFFFu;
            nodes[size_t(i)] = RenderNode{};
            nodes[size_t(i)].lightmapIndex = static_cast<uint16_t>(random() % 4);
            passes.push_back(ForwardPassItem{nullptr, i, kForwardPassFirstPass});
        }
    }
    // The context borrows the arrays by raw pointer, so the world has to outlive it and the
    // vectors must not grow meanwhile.
    RenderQueueSortContext Context() const { return RenderQueueSortContext{items.data(), nodes.data(), true}; }
};

SortWorld& SortBenchmarkWorld()
{
    static SortWorld world;
    return world;
}

template <bool Engine, bool (*Compare)(const RenderQueueSortContext&, const ForwardPassItem&, const ForwardPassItem&),
    void (*Sort)(ForwardPassItem*, ForwardPassItem*, const RenderQueueSortContext&, int, RenderQueueSortStats*)>
void SortPasses(benchmark::State& state)
{
    SortWorld& world = SortBenchmarkWorld();
    const RenderQueueSortContext context = world.Context();
    std::vector<ForwardPassItem> work(world.passes.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        // The copy is untimed and reuses the storage sized above; without it, later iterations
        // would sort entries already in order.
        work = world.passes;
        state.ResumeTiming();
        if (Engine)
            Sort(work.data(), work.data() + work.size(), context, -1, nullptr);
        else
            std::sort(work.begin(), work.end(), [&](const ForwardPassItem& a, const ForwardPassItem& b) { return Compare(context, a, b); });
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSortedItemCount);
}

void BM_SortForwardOpaque_Engine(benchmark::State& state)
{
    SortPasses<true, CompareForwardOpaquePasses, SortForwardOpaquePasses>(state);
}
BENCHMARK(BM_SortForwardOpaque_Engine);

void BM_SortForwardOpaque_Baseline(benchmark::State& state)
{
    // The template takes both functions in either mode, so the sort named here is never called
    // when the first argument is false.
    SortPasses<false, CompareForwardOpaquePasses, SortForwardOpaquePasses>(state);
}
BENCHMARK(BM_SortForwardOpaque_Baseline);

void BM_SortForwardTransparent_Engine(benchmark::State& state)
{
    SortPasses<true, CompareForwardTransparentPasses, SortForwardTransparentPasses>(state);
}
BENCHMARK(BM_SortForwardTransparent_Engine);

void BM_SortForwardTransparent_Baseline(benchmark::State& state)
{
    SortPasses<false, CompareForwardTransparentPasses, SortForwardTransparentPasses>(state);
}
BENCHMARK(BM_SortForwardTransparent_Baseline);
} // namespace
