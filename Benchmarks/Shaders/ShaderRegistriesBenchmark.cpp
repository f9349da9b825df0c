// Shader registries beside plain baselines: property-id lookups of registered names (one thread
// against a shared-locked std::map, four threads against one thread doing the same total), and
// choosing the best of 64 keyword variants against a plain popcount loop.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
constexpr int kNameCount = 1000;
constexpr int kVariantCount = 64;

// Shared fixture for the cases below. Its constructor starts memory and the runtime initializers
// first, because the property names registered after them depend on both.
struct RegistriesEnvironment
{
    RegistriesEnvironment()
    {
        InitializeMemory();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        // 7919 shares no factor with 1000, so the products modulo 1000 visit each suffix once in
        // scattered order: i = 1 gives 919, i = 2 gives 838. The names are therefore distinct, and
        // the map ends up with 1,000 entries.
        for (int i = 0; i < kNameCount; ++i)
            names.push_back("_BenchProperty" + std::to_string(i * 7919 % kNameCount));
        for (int i = 0; i < kNameCount; ++i)
        {
            // Registering here keeps first-time registration out of the timed loops. The map
            // stores the same id, so both lookups fetch equal data.
            ids.push_back(GetPropertyNameId(names[i].c_str()));
            plain.emplace(names[i], ids.back());
        }
        std::mt19937 random(7);
        for (int i = 0; i < kVariantCount; ++i)
        {
            // Six draws from 0 to 47 can repeat, so a variant holds one to six keywords and is
            // never empty. The fixed seed gives the same variants on every run.
            ShaderKeywordSet set;
            for (int k = 0; k < 6; ++k)
                set.Enable(static_cast<int>(random() % 48));
            variants.push_back(set);
        }
        for (int k = 0; k < 5; ++k)
            requested.Enable(static_cast<int>(random() % 48));
    }

    std::vector<std::string> names;
    std::vector<int32_t> ids;
    std::map<std::string, int> plain;
    std::shared_mutex plainLock;
    std::vector<ShaderKeywordSet> variants;
    ShaderKeywordSet requested;
};

// Built on the first call. C++ makes other threads wait for that construction, so the four-thread
// case may be the first to run.
RegistriesEnvironment& RegistriesEnv()
{
    static RegistriesEnvironment s_Environment;
    return s_Environment;
}

int64_t LookUpEngine(const RegistriesEnvironment& env)
{
    int64_t sum = 0;
    for (const std::string& name : env.names)
    {
        FastPropertyName id;
        id.Init(name.c_str());
        sum += id.index;
    }
    return sum;
}

int64_t LookUpBaseline(RegistriesEnvironment& env)
{
    int64_t sum = 0;
    for (const std::string& name : env.names)
    {
        // The lock is taken and released per name, so its cost is part of each lookup. The result
        // of find is dereferenced unchecked, which relies on the constructor having inserted every
        // name.
        std::shared_lock<std::shared_mutex> lock(env.plainLock);
        sum += env.plain.find(name)->second;
    }
    return sum;
}
} // namespace

static void BM_PropertyNameInit1000_Engine(benchmark::State& state)
{
    RegistriesEnvironment& env = RegistriesEnv();
    for (auto _ : state)
        benchmark::DoNotOptimize(LookUpEngine(env));
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_PropertyNameInit1000_Engine);

static void BM_PropertyNameInit1000_Baseline(benchmark::State& state)
{
    RegistriesEnvironment& env = RegistriesEnv();
    for (auto _ : state)
        benchmark::DoNotOptimize(LookUpBaseline(env));
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_PropertyNameInit1000_Baseline);

// Four threads each look the 1,000 names up; the baseline is one thread doing all four rounds,
// so the ratio is the four threads' rate over one thread's. The baseline is registered under the
// engine case's full name so that the two pair up.
static void BM_PropertyNameInitFourThreads_Engine(benchmark::State& state)
{
    RegistriesEnvironment& env = RegistriesEnv();
    for (auto _ : state)
        benchmark::DoNotOptimize(LookUpEngine(env));
}
// Wall-clock time is what shows the threads overlapping; CPU time would not.
BENCHMARK(BM_PropertyNameInitFourThreads_Engine)->Threads(4)->UseRealTime();

static void PropertyNameInitFourRounds(benchmark::State& state)
{
    RegistriesEnvironment& env = RegistriesEnv();
    for (auto _ : state)
    {
        // One iteration makes 4 x 1,000 lookups, the total of one iteration on each of the four
        // threads.
        for (int round = 0; round < 4; ++round)
            benchmark::DoNotOptimize(LookUpEngine(env));
    }
}
// The initializer performs the registration during static initialization. An explicit string is
// needed because the BENCHMARK macro takes the name from the function, which cannot contain
// slashes or colons.
static benchmark::internal::Benchmark* const s_PropertyNameInitFourRounds =
    benchmark::RegisterBenchmark("BM_PropertyNameInitFourThreads_Baseline/real_time/threads:4", &PropertyNameInitFourRounds);

static void BM_ChooseVariant64_Engine(benchmark::State& state)
{
    RegistriesEnvironment& env = RegistriesEnv();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindBestMatchingKeywordSet(env.variants.data(), env.variants.size(), env.requested));
}
BENCHMARK(BM_ChooseVariant64_Engine);

static void BM_ChooseVariant64_Baseline(benchmark::State& state)
{
    RegistriesEnvironment& env = RegistriesEnv();
    for (auto _ : state)
    {
        int best = -1;
        // Any real score beats this start value, so the first variant is always accepted.
        int bestScore = INT32_MIN;
        for (size_t i = 0; i < env.variants.size(); ++i)
        {
            const ShaderKeywordSet& v = env.variants[i];
            int score = 0;
            // A shared keyword adds 1 and one that was not requested costs 16. With at most five
            // requested, a single extra outweighs every match: 5 - 16 = -11, below a variant with
            // one match and no extras, which scores 1.
            for (int w = 0; w < 4; ++w)
                score += std::popcount(v.m_Bits[w] & env.requested.m_Bits[w]) - 16 * std::popcount(v.m_Bits[w] & ~env.requested.m_Bits[w]);
            // The strict comparison keeps the lowest index on a tie.
            if (score > bestScore)
            {
                bestScore = score;
                best = static_cast<int>(i);
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_ChooseVariant64_Baseline);
