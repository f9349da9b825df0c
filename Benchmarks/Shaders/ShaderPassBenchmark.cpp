// Pass application beside plain baselines: the variant choice of a two-stage pass on a cache hit
// against two dense-hash-map finds with 32-byte keys; a whole pass application with cached state on
// a device whose slots do nothing against calling the same six slots directly; and reading a
// sub-program entry with 64 KiB of code against a memcpy of its bytes. Beside the pass
// application, a floor case: the least any cached pass application does besides the six calls.
#include <benchmark/benchmark.h>

#include <atomic>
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

// The least a cached pass application does besides the baseline's six calls, in plain records:
// find the current device (a global), count the application, see that the pass is a normal one,
// find the variant choice (a remembered choice for the same 32-byte keyword set, cheaper than any
// cache lookup), gather each stage's GPU program and parameter description (a stage whose
// description reads nothing gets no value block), hand them to the device, clear its pending
// transform mask, take the vertex program's channel mask as the result, find the state objects of
// the state key (a plain record whose first entry matches), resolve the stencil reference (a
// constant here) to an integer, see that no override is given, then set the four states. It is
// a guide rather than a strict bound: it calls no function of its own and checks no choice
// generation, but it gathers the stage lists anew each time, where an engine can hand on lists
// it keeps.
namespace
{
struct FloorProgram
{
    GpuProgram* gpuProgram = nullptr;
    const GpuProgramParameters* parameters = nullptr;
    uint32_t channels = 0;
    bool readsValues = false;
};

struct FloorPass
{
    int kind = 0;
    uint64_t keywords[4] = {};
    const FloorProgram* chosen[kGfxShaderStageCount] = {};
    bool perDraw = false;
    ShaderStateObjects states[1];
    uint32_t stateCount = 1;
    float stencilRef = 0.0f;
    int stencilRefName = -1;
};

std::atomic<GfxDevice*> g_FloorDevice{nullptr};
std::atomic<bool> g_FloorDeviceThreadable{false};
} // namespace

static void BM_ApplyPassCached_Floor(benchmark::State& state)
{
    PassEnvironment& env = PassEnv();
    FloorProgram programs[kGfxShaderStageCount];
    FloorPass pass;
    SubProgram* chosen[kGfxShaderStageCount] = {};
    env.pass->GetState().SelectPrograms(env.shader, *env.pass, env.context, chosen);
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        if (chosen[stage] == nullptr)
            continue;
        programs[stage].gpuProgram = chosen[stage]->GetGpuProgram();
        programs[stage].parameters = &chosen[stage]->GetParameters();
        programs[stage].channels = chosen[stage]->GetSourceChannels();
        const GpuProgramParameters& description = *programs[stage].parameters;
        programs[stage].readsValues = !description.GetValueParams().empty() || !description.GetTextureParams().empty() ||
            !description.GetBufferParams().empty() || !description.GetSamplers().empty() || !description.GetConstantBuffers().empty();
        pass.chosen[stage] = &programs[stage];
    }
    for (int i = 0; i < 4; ++i)
        pass.keywords[i] = env.context.keywords.m_Bits[i];
    pass.states[0] = env.objects;
    g_FloorDevice.store(GetGfxDevice(), std::memory_order_relaxed);
    g_FloorDeviceThreadable.store(dynamic_cast<GfxThreadableDevice*>(GetGfxDevice()) != nullptr, std::memory_order_relaxed);
    const RenderStateOverride* stateOverride = nullptr;
    const ShaderPassContext& context = env.context;
    const uint32_t stateKey = 0;
    // The records are reachable from outside, as a pass's are: the device calls could change
    // them, so each application reads them again rather than keeping them in registers.
    benchmark::DoNotOptimize(&pass);
    benchmark::DoNotOptimize(&programs);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(stateOverride);
        GfxDevice* device = g_FloorDevice.load(std::memory_order_relaxed);
        device->RecordSetPassCall();
        if (pass.kind != 0)
        {
            benchmark::DoNotOptimize(-1);
            continue;
        }
        const FloorProgram* stages[kGfxShaderStageCount];
        const uint64_t* requested = context.keywords.m_Bits;
        if (((requested[0] ^ pass.keywords[0]) | (requested[1] ^ pass.keywords[1]) | (requested[2] ^ pass.keywords[2]) |
                (requested[3] ^ pass.keywords[3])) != 0)
        {
            state.SkipWithError("the floor's remembered choice does not match");
            break;
        }
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
            stages[stage] = pass.chosen[stage];
        GpuProgram* gpuPrograms[kGfxShaderStageCount];
        const GpuProgramParameters* parameters[kGfxShaderStageCount];
        const uint8_t* values[kGfxShaderStageCount] = {};
        bool anyValues = false;
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        {
            gpuPrograms[stage] = stages[stage] != nullptr ? stages[stage]->gpuProgram : nullptr;
            parameters[stage] = stages[stage] != nullptr ? stages[stage]->parameters : nullptr;
            anyValues |= stages[stage] != nullptr && stages[stage]->readsValues;
        }
        if (anyValues)
        {
            state.SkipWithError("the floor's programs read no values");
            break;
        }
        if (!g_FloorDeviceThreadable.load(std::memory_order_relaxed))
        {
            state.SkipWithError("the floor's device is threadable");
            break;
        }
        static_cast<GfxThreadableDevice*>(device)->SetShadersThreadable(gpuPrograms, parameters, values);
        device->ClearMatrixChanges();
        const uint32_t result = stages[kShaderStageVertex] != nullptr ? stages[kShaderStageVertex]->channels : 0xFFFFFFFFu;
        const ShaderStateObjects* objects = &pass.states[0];
        if (!pass.perDraw)
            for (uint32_t i = 0; i < pass.stateCount; ++i)
                if (pass.states[i].key == stateKey)
                {
                    objects = &pass.states[i];
                    break;
                }
        const float reference = pass.stencilRefName == -1 ? pass.stencilRef : 0.0f;
        const int stencilRef = reference != reference ? 0 : static_cast<int>(reference);
        if (stateOverride != nullptr)
        {
            state.SkipWithError("the floor has no override");
            break;
        }
        device->SetBlendState(objects->blend);
        device->SetDepthState(objects->depth);
        device->SetRasterState(objects->raster);
        if (context.applyStencilState != 0)
            device->SetStencilState(objects->stencil, stencilRef);
        else
            device->SetDefaultStencilRef(stencilRef);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ApplyPassCached_Floor);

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
