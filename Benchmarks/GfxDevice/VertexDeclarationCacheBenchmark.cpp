// Looking up a merged vertex layout in the declaration cache against std::map::find of the same
// 32-byte key in a map of the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Measures how fast VertexDeclarationCache returns a declaration it already holds, beside a
// std::map with the same keys. One static environment puts 64 layouts in both containers, merges
// the cache's pending entries and picks a key. Both loops then look up that one key.
class BenchDeclarationCache final : public VertexDeclarationCache
{
public:
    // Has to happen in this class: once the base destructor runs, virtual calls no longer reach
    // the override below.
    ~BenchDeclarationCache() override { DestroyAllDeclarations(); }

protected:
    void* CreateVertexDeclaration(const VertexChannelsLayout&) override { return this; }
    void DestroyVertexDeclaration(void*) override {}
};

VertexChannelsLayout BenchLayout(uint32_t i)
{
    VertexChannelsLayout layout;
    // The bits of i spread over the channels keep the 64 layouts distinct: 37 is 100101 in binary,
    // so channels 0, 2 and 5 get a 1, and every channel's last field is 37 % 5 = 2.
    for (int c = 0; c < kVertexChannelCount; ++c)
        layout.channels[c] = VertexChannelInfo{0, static_cast<uint8_t>(4 * c), static_cast<uint8_t>((i >> c) & 1), static_cast<uint8_t>(i % 5)};
    return layout;
}

struct CacheEnvironment
{
    CacheEnvironment()
    {
        InitializeMemory();
        for (uint32_t i = 0; i < 64; ++i)
        {
            cache.GetVertexDeclaration(BenchLayout(i));
            plain.emplace(BenchLayout(i), this);
        }
        cache.MergePendingDeclarations();
        // One of the 64 inserted layouts, so the baseline may dereference find's result unchecked.
        key = BenchLayout(37);
    }
    BenchDeclarationCache cache;
    std::map<VertexChannelsLayout, void*> plain;
    VertexChannelsLayout key;
};

CacheEnvironment& GetCacheEnvironment()
{
    static CacheEnvironment environment;
    return environment;
}

void BM_MergedDeclarationLookup_Engine(benchmark::State& state)
{
    CacheEnvironment& env = GetCacheEnvironment();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(env.key);
        benchmark::DoNotOptimize(env.cache.GetVertexDeclaration(env.key));
    }
}

void BM_MergedDeclarationLookup_Baseline(benchmark::State& state)
{
    CacheEnvironment& env = GetCacheEnvironment();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(env.key);
        benchmark::DoNotOptimize(env.plain.find(env.key)->second);
    }
}
} // namespace

BENCHMARK(BM_MergedDeclarationLookup_Engine);
BENCHMARK(BM_MergedDeclarationLookup_Baseline);
