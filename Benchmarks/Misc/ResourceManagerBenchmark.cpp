// Resources.Load's path look-up in a 100,000-entry container against std::multimap::equal_range
// over the same keys (both lower-case the query), and the dependency preload over a
// 10,000-record graph with cycles, which reports how many records each pass visits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

namespace
{
// Serialises a synthetic resource container into bytes, has a ResourceManager read it back, and
// times queries on the result. One ResourceBenchEnvironment is built on first use, before any
// timed loop, and shared by the three benchmarks. The image is positional: container entries, then
// dependency records, then a closing zero count, each list led by its length, so the writing order
// must match what the manager's read operation expects. Both look-up loops sum the ids they find,
// which forces each to walk all its matches.
constexpr int kEntries = 100000;
constexpr int kQueries = 100000;
constexpr int kRecords = 10000;

void PutInt(std::vector<uint8_t>& out, int32_t value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    out.insert(out.end(), raw, raw + 4);
}

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    // Writes the length, the bytes without a terminator, then zeros until the whole buffer is a
    // multiple of four. From an aligned start, a five-character string takes 4 + 5 bytes plus 3 of
    // padding, 12 in all.
    PutInt(out, static_cast<int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void PutPPtr(std::vector<uint8_t>& out, int32_t instanceID)
{
    // Twelve bytes per reference: the instance ID followed by two zero integers.
    PutInt(out, instanceID);
    PutInt(out, 0);
    PutInt(out, 0);
}

// Reads a manager's stored image through its streamed read operation.
void ReadManager(ResourceManager& manager, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> block(bytes.size() + 256, 0);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    uint8_t* blocks[] = {block.data()};
    // The cacher receives the data length and the larger, zero-padded block size separately. It
    // works on block's memory, so block has to live until the read has ended.
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    BinaryReadTransfer read;
    read.SetupRead(0, kMemManager).InitRead(cacher, 0, bytes.size());
    manager.TransferRead(read);
    read.GetCache().End();
}

struct ResourceBenchEnvironment
{
    ResourceBenchEnvironment()
    {
        // The order matters: memory is set up before anything allocates, classes are registered
        // before the types are initialised, and all of this precedes the Object::Produce call
        // below.
        InitializeMemory();
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();

        // Paths as a project stores them (lower case), a tenth of them shared by two entries.
        std::mt19937 random(27);
        for (int i = 0; i < kEntries; ++i)
        {
            // Entry 9 takes the key of entry 8, entry 19 that of 18, and so on, leaving 90,000
            // distinct paths. Key 98 becomes assets/resources/folder1/item98_62. The largest
            // product, 99998 * 7919, still fits an int.
            const int key = i % 10 == 9 ? i - 1 : i;
            keys.push_back("assets/resources/folder" + std::to_string(key % 97) + "/item" + std::to_string(key) + "_" +
                std::to_string(key * 7919 % 1000));
        }
        // Sorting comes before ids are given out, so the id follows the sorted position: entry i
        // has id 2 + 2 * i, from 2 up to 200,000, and equal paths sit side by side.
        std::sort(keys.begin(), keys.end());
        std::vector<uint8_t> image;
        PutInt(image, kEntries);
        for (int i = 0; i < kEntries; ++i)
        {
            PutString(image, keys[static_cast<size_t>(i)]);
            PutPPtr(image, 2 + 2 * i);
        }
        // Dependency records: each depends on the next (a ring) and on one far record.
        PutInt(image, kRecords);
        // Records reuse the ids of the first 10,000 entries. Record 0 depends on records 1 and 11,
        // ids 4 and 24; record 9999 wraps round to record 0. The ring alone makes every record
        // reachable from any other.
        for (int r = 0; r < kRecords; ++r)
        {
            PutPPtr(image, 2 + 2 * r);
            PutInt(image, 2);
            PutPPtr(image, 2 + 2 * ((r + 1) % kRecords));
            PutPPtr(image, 2 + 2 * ((r * 37 + 11) % kRecords));
        }
        PutInt(image, 0);
        manager = static_cast<ResourceManager*>(Object::Produce(&ClassType::ResourceManager, &ClassType::ResourceManager, 0, kMemManager, kCreateObjectDefault));
        ReadManager(*manager, image);
        baseline.clear();
        // The same keys with the same ids as in the image, so a query finds equal matches on both
        // sides; a multimap keeps both entries of a shared path.
        for (int i = 0; i < kEntries; ++i)
            baseline.emplace(keys[static_cast<size_t>(i)], 2 + 2 * i);

        // Queries as scripts write them: mixed case, nine in ten present.
        std::uniform_int_distribution<int> pick(0, kEntries - 1);
        // Every tenth query is absent: stored paths continue with "folder" after the common
        // prefix, so a "missing" path can never match.
        for (int q = 0; q < kQueries; ++q)
        {
            std::string query = q % 10 == 0 ? "assets/resources/missing" + std::to_string(q) : keys[static_cast<size_t>(pick(random))];
            // Upper-cases every third character, so "assets/resources" becomes "AssEts/reSouRceS".
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values.
            for (size_t c = 0; c < query.size(); c += 3)
                query[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(query[c])));
            queries.push_back(query);
            // Holds the same text in the engine's string type, so no conversion happens while
            // timing.
            engineQueries.push_back(core::string(query.c_str(), query.size()));
        }
    }

    std::vector<std::string> keys;
    std::vector<std::string> queries;
    std::vector<core::string> engineQueries;
    std::multimap<std::string, int32_t> baseline;
    ResourceManager* manager = nullptr;
};

ResourceBenchEnvironment& GetResourceBenchEnvironment()
{
    static ResourceBenchEnvironment environment;
    return environment;
}

void BM_ResourcePathLookup_Engine(benchmark::State& state)
{
    ResourceBenchEnvironment& environment = GetResourceBenchEnvironment();
    for (auto _ : state)
    {
        int64_t found = 0;
        for (const core::string& query : environment.engineQueries)
        {
            // A half-open range: for an absent path both ends are equal and the loop adds nothing.
            const ResourceManager::ResourceRange range = environment.manager->GetPathRange(query);
            for (auto it = range.first; it != range.second; ++it)
                found += it->second.GetInstanceID();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_ResourcePathLookup_Engine)->Unit(benchmark::kMillisecond);

void BM_ResourcePathLookup_Baseline(benchmark::State& state)
{
    ResourceBenchEnvironment& environment = GetResourceBenchEnvironment();
    for (auto _ : state)
    {
        int64_t found = 0;
        for (const std::string& query : environment.queries)
        {
            // Works on a copy because the shared queries must keep their mixed case for later
            // passes. The copy and the lowering are part of the measured cost.
            std::string lower(query);
            for (char& c : lower)
            {
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c + ('a' - 'A'));
            }
            const auto range = environment.baseline.equal_range(lower);
            for (auto it = range.first; it != range.second; ++it)
                found += it->second;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_ResourcePathLookup_Baseline)->Unit(benchmark::kMillisecond);

// No object is live and no persistent manager exists, so every resolve is a failed look-up:
// what is measured is the walk itself.
void BM_DependencyPreloadWithCycles(benchmark::State& state)
{
    ResourceBenchEnvironment& environment = GetResourceBenchEnvironment();
    size_t visits = 0;
    // Id 2 is that of record 0, from which the ring leads to all the others; visits keeps the
    // count of the last pass.
    for (auto _ : state)
        visits = environment.manager->PreloadDependencies(2);
    state.counters["records"] = kRecords;
    state.counters["visits_per_pass"] = static_cast<double>(visits) / 2.0;
}
BENCHMARK(BM_DependencyPreloadWithCycles)->Unit(benchmark::kMillisecond);
} // namespace
