// Allocate/free of 64-byte blocks: the memory pool against glibc malloc/free of the same size.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/Utilities/MemoryPool.h"

namespace
{
constexpr int kLive = 256; // blocks alive at once, freed in a shuffled order
constexpr size_t kSize = 64;

// Because 97 and 256 share no factor, this maps 0 to 255 onto itself without repeats (0, 97, 194,
// 35, ...), so each block is freed exactly once. A kLive divisible by 97 would free some blocks
// twice and leave others allocated.
int Permuted(int i)
{
    return (i * 97) % kLive;
}

void BM_PoolAllocateFree64_Engine(benchmark::State& state)
{
    MemoryPool pool(kMemDefault, false, "benchmark", kSize, 64 * 1024);
    void* blocks[kLive];
    for (auto _ : state)
    {
        for (int i = 0; i < kLive; ++i)
            blocks[i] = pool.Allocate(kSize);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kLive; ++i)
            pool.Deallocate(blocks[Permuted(i)]);
    }
    // One item is an allocation together with its matching free, so each iteration counts 256
    // items.
    state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(BM_PoolAllocateFree64_Engine);

void BM_PoolAllocateFree64_Baseline(benchmark::State& state)
{
    void* blocks[kLive];
    for (auto _ : state)
    {
        for (int i = 0; i < kLive; ++i)
            blocks[i] = std::malloc(kSize);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kLive; ++i)
            std::free(blocks[Permuted(i)]);
    }
    state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(BM_PoolAllocateFree64_Baseline);
}
