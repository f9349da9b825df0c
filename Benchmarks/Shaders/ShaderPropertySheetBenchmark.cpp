// Property sheets beside plain baselines: looking ids up in a sheet of 32 properties per type
// (hits and misses mixed) against std::unordered_map::find over the same ids, hashing a sheet
// with 4 KiB of values against one XXH32 over the same number of bytes, and copy-constructing a
// 64-property sheet against copying three std::vectors of the same sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include <xxhash.h>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
constexpr int kPerType = 32;
constexpr int kQueryCount = 256;

// The memory manager and the runtime's start-up run before any sheet exists.
struct EngineStart
{
    EngineStart()
    {
        InitializeMemory();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
};

struct SheetEnvironment : EngineStart
{
    SheetEnvironment() : lookupSheet(kMemShader), hashSheet(kMemShader), copySheet(kMemShader)
    {
        std::mt19937 random(11);
        // 32 floats, vectors, matrices, textures' worth of raw values and buffers, ids 1000 + k.
        for (int t = 0; t < kShaderPropTypeCount; ++t)
            for (int i = 0; i < kPerType; ++i)
            {
                const int32_t id = 1000 + t * 100 + i;
                lookupSheet.FindOrAddProperty(FastPropertyName(id), t, 1, kShaderPropFlagAppend);
                if (t == kShaderPropFloat)
                    plain.emplace(id, static_cast<int32_t>(i));
            }
        // Queries against the float run: half hits, half misses (ids of other runs and unused ones).
        for (int q = 0; q < kQueryCount; ++q)
            queries.push_back(q % 2 == 0 ? 1000 + static_cast<int32_t>(random() % kPerType) : 5000 + static_cast<int32_t>(random() % 1000));

        // 4 KiB of values: 64 vectors and 64 matrices would pass it, so 256 vectors.
        for (int i = 0; i < 256; ++i)
            hashSheet.SetVector(FastPropertyName(i + 1), Vector4f(float(i), 1, 2, 3), 0);
        hashBytes.resize(static_cast<size_t>(hashSheet.GetPropertyCount()) * 8 + hashSheet.GetValueBufferSize());
        for (size_t i = 0; i < hashBytes.size(); ++i)
            hashBytes[i] = static_cast<uint8_t>(random());

        // 64 properties: 16 floats, 32 vectors, 8 matrices, 8 buffers.
        for (int i = 0; i < 16; ++i)
            copySheet.SetFloat(FastPropertyName(i + 1), 1.0f, 0);
        for (int i = 0; i < 32; ++i)
            copySheet.SetVector(FastPropertyName(i + 100), Vector4f(), 0);
        Matrix4x4f m;
        m.SetIdentity();
        for (int i = 0; i < 8; ++i)
            copySheet.SetMatrix(FastPropertyName(i + 200), m, 0);
        for (int i = 0; i < 8; ++i)
            copySheet.SetBuffer(FastPropertyName(i + 300), 1, 0);
        copyNames.assign(copySheet.GetNames().begin(), copySheet.GetNames().end());
        copyDescs.assign(copySheet.GetDescs().begin(), copySheet.GetDescs().end());
        copyValues.assign(copySheet.GetValueBuffer(), copySheet.GetValueBuffer() + copySheet.GetValueBufferSize());
    }

    ShaderPropertySheet lookupSheet;
    std::unordered_map<int32_t, int32_t> plain;
    std::vector<int32_t> queries;
    ShaderPropertySheet hashSheet;
    std::vector<uint8_t> hashBytes;
    ShaderPropertySheet copySheet;
    std::vector<int32_t> copyNames;
    std::vector<uint32_t> copyDescs;
    std::vector<uint8_t> copyValues;
};

SheetEnvironment& SheetEnv()
{
    static SheetEnvironment* s_Environment = new SheetEnvironment();
    return *s_Environment;
}
} // namespace

static void BM_SheetFindPropertyIndex_Engine(benchmark::State& state)
{
    SheetEnvironment& env = SheetEnv();
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t id : env.queries)
            sum += env.lookupSheet.FindPropertyIndex(FastPropertyName(id), kShaderPropFloat);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueryCount);
}
BENCHMARK(BM_SheetFindPropertyIndex_Engine);

static void BM_SheetFindPropertyIndex_Baseline(benchmark::State& state)
{
    SheetEnvironment& env = SheetEnv();
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t id : env.queries)
        {
            const auto it = env.plain.find(id);
            sum += it != env.plain.end() ? it->second : -1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueryCount);
}
BENCHMARK(BM_SheetFindPropertyIndex_Baseline);

static void BM_SheetComputeHash4KiB_Engine(benchmark::State& state)
{
    SheetEnvironment& env = SheetEnv();
    for (auto _ : state)
        benchmark::DoNotOptimize(env.hashSheet.ComputeHash());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(env.hashBytes.size()));
}
BENCHMARK(BM_SheetComputeHash4KiB_Engine);

static void BM_SheetComputeHash4KiB_Baseline(benchmark::State& state)
{
    SheetEnvironment& env = SheetEnv();
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH32(env.hashBytes.data(), env.hashBytes.size(), 0x8F37154Bu));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(env.hashBytes.size()));
}
BENCHMARK(BM_SheetComputeHash4KiB_Baseline);

static void BM_SheetCopy64_Engine(benchmark::State& state)
{
    SheetEnvironment& env = SheetEnv();
    for (auto _ : state)
    {
        ShaderPropertySheet copy(kMemShader, env.copySheet);
        benchmark::DoNotOptimize(copy.GetValueBuffer());
    }
}
BENCHMARK(BM_SheetCopy64_Engine);

static void BM_SheetCopy64_Baseline(benchmark::State& state)
{
    SheetEnvironment& env = SheetEnv();
    for (auto _ : state)
    {
        std::vector<int32_t> names(env.copyNames);
        std::vector<uint32_t> descs(env.copyDescs);
        std::vector<uint8_t> values(env.copyValues);
        benchmark::DoNotOptimize(names.data());
        benchmark::DoNotOptimize(descs.data());
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_SheetCopy64_Baseline);
