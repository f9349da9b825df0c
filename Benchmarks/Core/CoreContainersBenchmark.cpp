// Engine string copies of short text against std::string's small-string path, and
// dynamic_array growth by push_back against std::vector.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

namespace
{
// Two pairs of benchmarks run the same steps on an engine container and on its standard
// counterpart. The string pair copies and assigns six short texts per iteration, and the array
// pair fills an empty array with a million ints. The longest text, "m_LocalRotation", has 15
// characters, the most that some common std::string implementations store without allocating, so a
// longer one would change what the baseline measures.
const char* const kTexts[] = {"a", "position", "m_LocalRotation", "_MainTex", "batchmode", "0123456789abcd"};

void BM_ShortStringCopyAssign_Engine(benchmark::State& state)
{
    core::string sources[6] = {core::string(kTexts[0]), core::string(kTexts[1]), core::string(kTexts[2]),
        core::string(kTexts[3]), core::string(kTexts[4]), core::string(kTexts[5])};
    // Outlives the iterations, so assignments replace an existing value, while each copy is
    // constructed and destroyed anew.
    core::string target;
    for (auto _ : state)
    {
        for (const core::string& source : sources)
        {
            core::string copy(source);
            benchmark::DoNotOptimize(copy.c_str());
            target = copy;
            benchmark::DoNotOptimize(target.c_str());
        }
    }
}
BENCHMARK(BM_ShortStringCopyAssign_Engine);

void BM_ShortStringCopyAssign_Baseline(benchmark::State& state)
{
    std::string sources[6] = {kTexts[0], kTexts[1], kTexts[2], kTexts[3], kTexts[4], kTexts[5]};
    std::string target;
    for (auto _ : state)
    {
        for (const std::string& source : sources)
        {
            std::string copy(source);
            benchmark::DoNotOptimize(copy.c_str());
            target = copy;
            benchmark::DoNotOptimize(target.c_str());
        }
    }
}
BENCHMARK(BM_ShortStringCopyAssign_Baseline);

constexpr int kPushes = 1000000;

void BM_PushBackMillion_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Created inside the loop, so growth from empty and the final release are both timed.
        // Reserving space would remove the reallocations being compared.
        dynamic_array<int> values(kMemDynamicArray);
        for (int i = 0; i < kPushes; ++i)
            values.push_back(i);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_PushBackMillion_Engine)->Unit(benchmark::kMillisecond);

void BM_PushBackMillion_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<int> values;
        for (int i = 0; i < kPushes; ++i)
            values.push_back(i);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_PushBackMillion_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
