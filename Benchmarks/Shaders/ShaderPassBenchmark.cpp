// Pass application beside plain baselines: the variant choice of a two-stage pass on a cache hit
// against two dense-hash-map finds with 32-byte keys; a whole pass application with cached state on
// a device whose slots do nothing against calling the same six slots directly; and reading a
// sub-program entry with 64 KiB of code against a memcpy of its bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Benchmarks/Shaders/NullSlotsDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/SubProgram.h"
#include "Runtime/Shaders/SubProgramEntry.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"

namespace
{
struct PassEnvironment
{
    PassEnvironment() : context(kMemShader)
    {
        InitializeMemory();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        SetGfxDevice(&device);
        shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
        for (int stage : {kShaderStageVertex, kShaderStageFragment})
        {
            ShaderProgram* program = ONDREL_NEW(ShaderProgram, kMemShader)(kMemShader, 4, stage);
            for (const char* keywords : {"", "BENCH_A", "BENCH_B", "BENCH_A BENCH_B"})
            {
                SerializedSubProgram record;
                record.m_GpuProgramType = 3;
                record.m_KeywordSet.SetFromString(keywords);
                program->AddSubProgram(SubProgram::CreateFromSerialized(record, nullptr, *shader));
            }
            pass->GetState().SetProgram(stage, program);
            program->Release();
        }
        pass->GetState().PrepareForKey(0, nullptr, nullptr);
        context.keywords.SetFromString("BENCH_A BENCH_B");
        SubProgram* out[kGfxShaderStageCount];
        pass->ApplyPass(0, nullptr, context, shader, 0, nullptr, out, nullptr); // fills the caches

        baseline.set_empty_key(AllBits());
        other.set_empty_key(AllBits());
        for (int i = 0; i < 4; ++i)
        {
            ShaderKeywordSet set;
            set.Enable(i);
            baseline[set] = this;
            other[set] = this;
        }
        baseline[context.keywords] = this;
        other[context.keywords] = this;
        objects = pass->GetState().GetCachedStates()[0];
    }
    static ShaderKeywordSet AllBits()
    {
        ShaderKeywordSet set;
        for (uint64_t& word : set.m_Bits)
            word = ~uint64_t(0);
        return set;
    }

    NullSlotsDevice device;
    Shader* shader = nullptr;
    ShaderPass* pass = nullptr;
    ShaderPassContext context;
    google::dense_hash_map<ShaderKeywordSet, void*, ShaderKeywordSetHash> baseline;
    google::dense_hash_map<ShaderKeywordSet, void*, ShaderKeywordSetHash> other;
    ShaderStateObjects objects;
};

PassEnvironment& PassEnv()
{
    static PassEnvironment s_Environment;
    return s_Environment;
}

struct EntryEnvironment
{
    EntryEnvironment()
    {
        InitializeMemory();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        SubProgramEntryWriter::Entry entry;
        entry.programType = 3;
        entry.code.assign(64 * 1024, 'x');
        entry.keywords = {"BENCH_ENTRY"};
        entry.blocks.push_back(SubProgramEntryWriter::Block{"VGlobals", 64, {SubProgramEntryWriter::Parameter{"_Color"}}, {}});
        entry.resources = {SubProgramEntryWriter::Resource{"_MainTex", 0, 0, 0xFFFFFF02u, 0}};
        bytes = SubProgramEntryWriter::Write(entry);
        copy.resize(bytes.size());
    }
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> copy;
};

EntryEnvironment& EntryEnv()
{
    static EntryEnvironment s_Environment;
    return s_Environment;
}
} // namespace

static void BM_SelectProgramsTwoStages_Engine(benchmark::State& state)
{
    PassEnvironment& env = PassEnv();
    SubProgram* out[kGfxShaderStageCount];
    for (auto _ : state)
    {
        env.pass->GetState().SelectPrograms(env.shader, *env.pass, env.context, out);
        benchmark::DoNotOptimize(out[kShaderStageFragment]);
    }
}
BENCHMARK(BM_SelectProgramsTwoStages_Engine);

static void BM_SelectProgramsTwoStages_Baseline(benchmark::State& state)
{
    PassEnvironment& env = PassEnv();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(env.baseline.find(env.context.keywords)->second);
        benchmark::DoNotOptimize(env.other.find(env.context.keywords)->second);
    }
}
BENCHMARK(BM_SelectProgramsTwoStages_Baseline);

static void BM_ApplyPassCached_Engine(benchmark::State& state)
{
    PassEnvironment& env = PassEnv();
    for (auto _ : state)
        benchmark::DoNotOptimize(env.pass->ApplyPass(0, nullptr, env.context, env.shader, 0, nullptr, nullptr, nullptr));
}
BENCHMARK(BM_ApplyPassCached_Engine);

static void BM_ApplyPassCached_Baseline(benchmark::State& state)
{
    PassEnvironment& env = PassEnv();
    GfxDevice& device = *GetGfxDevice();
    GfxThreadableDevice& threadable = static_cast<GfxThreadableDevice&>(device);
    GpuProgram* programs[kGfxShaderStageCount] = {};
    const GpuProgramParameters* parameters[kGfxShaderStageCount] = {};
    const uint8_t* values[kGfxShaderStageCount] = {};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&device);
        device.RecordSetPassCall();
        threadable.SetShadersThreadable(programs, parameters, values);
        device.SetBlendState(env.objects.blend);
        device.SetDepthState(env.objects.depth);
        device.SetRasterState(env.objects.raster);
        device.SetStencilState(env.objects.stencil, 0);
    }
}
BENCHMARK(BM_ApplyPassCached_Baseline);

static void BM_ParseEntry64KiB_Engine(benchmark::State& state)
{
    EntryEnvironment& env = EntryEnv();
    for (auto _ : state)
    {
        std::unique_ptr<SerializedSubProgram> record = ParseSubProgramEntry(env.bytes.data(), env.bytes.data() + env.bytes.size());
        benchmark::DoNotOptimize(record.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.bytes.size()));
}
BENCHMARK(BM_ParseEntry64KiB_Engine);

static void BM_ParseEntry64KiB_Baseline(benchmark::State& state)
{
    EntryEnvironment& env = EntryEnv();
    for (auto _ : state)
    {
        std::memcpy(env.copy.data(), env.bytes.data(), env.bytes.size());
        benchmark::DoNotOptimize(env.copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.bytes.size()));
}
BENCHMARK(BM_ParseEntry64KiB_Baseline);
