// The voxel contact cache against std::unordered_map<uint64_t, Contact> under the same keys.
// Fill: store a batch of contacts into a fresh table, then look each up twice (includes the
// allocator's cost of growing). Warm: the same stores and lookups on a table kept across
// iterations, the particle collision pattern of looking up before a query and storing after.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "Runtime/Utilities/VoxelContactCache.h"

namespace
{
constexpr int kContacts = 1024;

struct Contact
{
    Vector3f point, normal;
    int32_t a, b;
};

// Lays the contacts out 64 to a row in 16 rows, so no two share both x and y. For i = 65 the
// result is (1.5, 4.5, 34.5), with z coming from 845 % 97 = 69. Nothing is random, so the engine
// and baseline runs see the same points.
std::vector<Vector3f> MakePositions()
{
    std::vector<Vector3f> p(kContacts);
    for (int i = 0; i < kContacts; ++i)
        p[i] = Vector3f(float(i % 64) * 1.5f, float(i / 64) * 4.5f, float((i * 13) % 97) * 0.5f);
    return p;
}

const Vector3f kDirection(0.2f, -1.0f, 0.1f);

void BM_VoxelContactCache_Engine(benchmark::State& state)
{
    const auto positions = MakePositions();
    for (auto _ : state)
    {
        // Building the table inside the loop puts its construction, growth and destruction into
        // the measured time.
        VoxelContactCache cache;
        for (int i = 0; i < kContacts; ++i)
            cache.Store(positions[i], kDirection, positions[i], kDirection, i, -i, 1.0f);
        int64_t sum = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < kContacts; ++i)
            {
                Vector3f point, normal;
                int32_t a, b;
                // The four locals start uninitialised, so they are read only after a hit.
                if (cache.Lookup(positions[i], kDirection, point, normal, a, b, 1.0f))
                    sum += a;
            }
        benchmark::DoNotOptimize(sum);
    }
    // Three operations per contact: one store, then one lookup in each of the two passes.
    state.SetItemsProcessed(state.iterations() * kContacts * 3);
}

void BM_VoxelContactCache_Baseline(benchmark::State& state)
{
    const auto positions = MakePositions();
    for (auto _ : state)
    {
        std::unordered_map<uint64_t, Contact> cache;
        // The map is keyed by the cache's own ComputeKey, and contacts whose keys are equal
        // overwrite each other.
        for (int i = 0; i < kContacts; ++i)
            cache[VoxelContactCache::ComputeKey(positions[i], kDirection, 1.0f)] = Contact{positions[i], kDirection, i, -i};
        int64_t sum = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < kContacts; ++i)
            {
                auto it = cache.find(VoxelContactCache::ComputeKey(positions[i], kDirection, 1.0f));
                if (it != cache.end())
                    sum += it->second.a;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kContacts * 3);
}

void BM_VoxelContactCacheWarm_Engine(benchmark::State& state)
{
    const auto positions = MakePositions();
    // Declared outside the loop so that entries carry over: the first iteration starts empty,
    // later ones start from what earlier ones stored.
    VoxelContactCache cache;
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kContacts; ++i)
        {
            Vector3f point, normal;
            int32_t a, b;
            if (cache.Lookup(positions[i], kDirection, point, normal, a, b, 1.0f))
                sum += a;
            else
                cache.Store(positions[i], kDirection, positions[i], kDirection, i, -i, 1.0f);
            // 7 and 1024 share no factor, so one iteration stores to each position once through
            // this line, mostly with another step's data: i = 147 writes to position 5 (1029 %
            // 1024).
            cache.Store(positions[(i * 7) % kContacts], kDirection, positions[i], kDirection, i, -i, 1.0f);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts one lookup and the unconditional store per contact; the extra store after a miss is
    // left out of the rate.
    state.SetItemsProcessed(state.iterations() * kContacts * 2);
}

void BM_VoxelContactCacheWarm_Baseline(benchmark::State& state)
{
    const auto positions = MakePositions();
    std::unordered_map<uint64_t, Contact> cache;
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kContacts; ++i)
        {
            // The key is kept for the store after a miss; the later store targets another position
            // and needs its own.
            const uint64_t key = VoxelContactCache::ComputeKey(positions[i], kDirection, 1.0f);
            auto it = cache.find(key);
            if (it != cache.end())
                sum += it->second.a;
            else
                cache[key] = Contact{positions[i], kDirection, i, -i};
            cache[VoxelContactCache::ComputeKey(positions[(i * 7) % kContacts], kDirection, 1.0f)] = Contact{positions[i], kDirection, i, -i};
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kContacts * 2);
}
} // namespace

BENCHMARK(BM_VoxelContactCache_Engine);
BENCHMARK(BM_VoxelContactCache_Baseline);
BENCHMARK(BM_VoxelContactCacheWarm_Engine);
BENCHMARK(BM_VoxelContactCacheWarm_Baseline);
