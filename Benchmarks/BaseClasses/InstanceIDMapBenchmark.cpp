// Random lookups in a 100k-entry instance-id map against std::unordered_map with the same keys.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/Object.h"

namespace
{
constexpr int kEntries = 100000;
constexpr int kLookups = 1000000;

struct Keys
{
    std::vector<int32_t> stored;
    std::vector<int32_t> queries;
};

// Run-time ids (negative, even) and loaded ids (positive, sparse), as a scene load leaves them;
// queries hit stored ids nine times in ten.
const Keys& GetKeys()
{
    static const Keys keys = [] {
        Keys k;
        // The fixed seed yields the same keys in every run, so results can be compared between
        // runs as well as between the two maps.
        std::mt19937 random(1234);
        // Odd i gives ids from -14 down to -200010, each of them once; even i gives even ids from
        // 2 to 8000000, which may repeat. Neither branch yields 0.
        for (int i = 0; i < kEntries; ++i)
            k.stored.push_back(i % 2 ? -12 - 2 * i : 2 + 2 * static_cast<int32_t>(random() % 4000000));
        std::uniform_int_distribution<int> pick(0, kEntries - 1);
        // Every tenth query is a raw 32-bit number, which can be odd or negative and will rarely
        // be a stored id.
        for (int i = 0; i < kLookups; ++i)
            k.queries.push_back(i % 10 ? k.stored[pick(random)] : static_cast<int32_t>(random()));
        return k;
    }();
    return keys;
}

Object* FakeObject(int32_t id)
{
    // These pointers are only summed, never dereferenced. The unsigned cast avoids sign extension,
    // and the + 16 keeps small ids away from null: id 2 becomes 48. Equal ids give equal pointers.
    return reinterpret_cast<Object*>(static_cast<uintptr_t>(static_cast<uint32_t>(id)) * 16 + 16);
}

void BM_InstanceIDLookup_Engine(benchmark::State& state)
{
    const Keys& keys = GetKeys();
    InstanceIDMap map(kMemBaseObject);
    for (int32_t id : keys.stored)
        map.Insert(id, FakeObject(id));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int32_t id : keys.queries)
            sum += reinterpret_cast<uintptr_t>(map.Find(id));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_InstanceIDLookup_Engine)->Unit(benchmark::kMillisecond);

void BM_InstanceIDLookup_Baseline(benchmark::State& state)
{
    const Keys& keys = GetKeys();
    std::unordered_map<int32_t, Object*> map;
    // emplace keeps the first entry for a repeated id, which changes nothing here because the
    // pointer depends on the id alone.
    for (int32_t id : keys.stored)
        map.emplace(id, FakeObject(id));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int32_t id : keys.queries)
        {
            auto it = map.find(id);
            // A miss adds 0, so the sum uses the result of every lookup without an extra branch on
            // it.
            sum += reinterpret_cast<uintptr_t>(it == map.end() ? nullptr : it->second);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_InstanceIDLookup_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
