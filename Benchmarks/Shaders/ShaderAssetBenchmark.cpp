// Shader assets beside plain baselines: the streamed read of a stored shader carrying program data
// for four platforms against the same shader carrying only the running platform's; the shader
// name map's lookup among 500 names against std::multimap<std::string, int>::equal_range; and
// building the runtime form of 4 subshaders of 3 passes against copying the parsed form, with a
// floor case beside it: the allocations, copies and name look-ups the build cannot do without.
// The shaders: 4 subshaders of 3 passes, each pass two keyword variants of a vertex and a
// fragment program, every entry about 1.5 KiB of code with a constant buffer of four values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Benchmarks/Shaders/ShaderBenchDevice.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SubProgram.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Shaders/ShaderAssetWriter.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"

namespace
{
namespace A = ShaderAssetWriter;
namespace W = SubProgramEntryWriter;

constexpr int kSubShaders = 4;
constexpr int kPasses = 3;
constexpr int kNames = 500;
constexpr size_t kBlockSize = 64 * 1024;

using ShaderBench::BenchDevice;

// The (program type, compiler platform) pairs of the four platforms; the device runs the second.
constexpr std::pair<int32_t, uint32_t> kPlatforms[4] = {{2, 5}, {3, 9}, {23, 14}, {4, 15}};

// Entry e of a platform: vertex entries even, fragment entries odd; code text that differs
// per entry and platform, as compiled programs do.
A::Bytes ProgramData(int32_t programType, int entries)
{
    std::mt19937 random(static_cast<uint32_t>(programType));
    std::vector<A::Bytes> written;
    for (int e = 0; e < entries; ++e)
    {
        W::Entry entry;
        entry.programType = static_cast<uint32_t>(programType);
        if (e % 4 >= 2)
            entry.keywords = {"BENCH_ON"};
        entry.code = "#version 300 es\nprecision highp float;\nuniform vec4 _Color;\n";
        while (entry.code.size() < 1536)
            entry.code += "float v" + std::to_string(random() % 10000) + " = _Color.x * " + std::to_string(random() % 1000) + ".0;\n";
        entry.blocks = {W::Block{"", 0, {}, {}}, W::Block{"Globals", 64,
            {W::Parameter{"_Color", 0, 1, 4, false, 0, 0}, W::Parameter{"_Tint", 16, 1, 4, false, 0, 0},
                W::Parameter{"_Scale", 32, 1, 4, false, 0, 0}, W::Parameter{"_Offset", 48, 1, 4, false, 0, 0}},
            {}}};
        entry.resources = {W::Resource{"Globals", 1, 0, 0, 0}};
        written.push_back(W::Write(entry));
    }
    return W::WriteProgramData(written);
}

// The parsed form: for every platform given, each pass holds its two variants of that platform's
// program type (entries 4p, 4p+1 without keywords, 4p+2, 4p+3 with BENCH_ON).
SerializedShader Form(const std::vector<int32_t>& programTypes)
{
    std::vector<SerializedSubShader> subShaders;
    for (int s = 0; s < kSubShaders; ++s)
    {
        std::vector<SerializedPass> passes;
        for (int p = 0; p < kPasses; ++p)
        {
            const uint32_t first = static_cast<uint32_t>(4 * (s * kPasses + p));
            std::vector<A::Variant> variants;
            for (int32_t type : programTypes)
            {
                variants.push_back(A::Variant{type, first, first + 1, ""});
                variants.push_back(A::Variant{type, first + 2, first + 3, "BENCH_ON"});
            }
            passes.push_back(A::MakePass(("PASS" + std::to_string(p)).c_str(), variants));
        }
        subShaders.push_back(A::MakeSubShader(passes, 100 * (kSubShaders - s)));
    }
    return A::MakeForm("Bench/Asset", subShaders);
}

struct Environment
{
    Environment()
    {
        InitializeMemory();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), device.GetRenderer());
        SetGfxDevice(&device);

        const int entries = 4 * kSubShaders * kPasses;
        std::vector<int32_t> allTypes;
        std::vector<A::Slice> slices;
        for (const auto& platform : kPlatforms)
        {
            allTypes.push_back(platform.first);
            slices.push_back(A::Slice{platform.second, ProgramData(platform.first, entries)});
        }
        A::StoredShader four;
        four.assetName = "Asset";
        four.form = Form(allTypes);
        four.table = A::MakeTable(slices);
        fourPlatforms = A::Write(four);
        A::StoredShader one;
        one.assetName = "Asset";
        one.form = Form({kPlatforms[1].first});
        one.table = A::MakeTable({slices[1]});
        onePlatform = A::Write(one);

        buildForm = one.form;
        buildShader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        const A::Bytes& data = slices[1].programData;
        buildShader->GetProgramData().assign(data.data(), data.data() + data.size());

        mapper = ONDREL_NEW(ScriptMapper, kMemBaseObject)(kMemBaseObject);
        std::mt19937 random(7);
        for (int i = 0; i < kNames; ++i)
        {
            const std::string name = "Bench/Family" + std::to_string(i % 25) + "/Shader" + std::to_string(random() % 100000);
            Object* object = Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemShader, kCreateObjectDefault);
            mapper->GetShaderTable().m_ObjectToName[PPtr<Shader>(object->GetInstanceID())] = core::string(name.c_str());
            baselineNames.emplace(name, object->GetInstanceID());
            names.push_back(name);
        }
        mapper->GetShaderTable().RebuildNameIndex();
        for (int i = 0; i < 1000; ++i)
        {
            const std::string& name = names[random() % names.size()];
            queries.push_back(name);
            engineQueries.push_back(core::string(name.c_str()));
        }
    }

    BenchDevice device;
    A::Bytes fourPlatforms;
    A::Bytes onePlatform;
    SerializedShader buildForm;
    Shader* buildShader = nullptr;
    ScriptMapper* mapper = nullptr;
    std::multimap<std::string, int32_t> baselineNames;
    std::vector<std::string> names;
    std::vector<std::string> queries;
    std::vector<core::string> engineQueries;
};

Environment& GetEnvironment()
{
    static Environment* environment = new Environment();
    return *environment;
}

// The stored bytes in 64 KiB blocks, as a file's cache hands them over.
struct Blocks
{
    explicit Blocks(const A::Bytes& bytes)
    {
        for (size_t at = 0; at < bytes.size(); at += kBlockSize)
        {
            storage.emplace_back(kBlockSize, 0);
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + kBlockSize)), storage.back().begin());
            pointers.push_back(storage.back().data());
        }
    }
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> pointers;
};

void ReadShader(benchmark::State& state, const A::Bytes& bytes)
{
    Blocks blocks(bytes);
    for (auto _ : state)
    {
        MemoryCacherReadBlocks cacher(blocks.pointers.data(), bytes.size(), kBlockSize);
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, bytes.size());
        Shader* shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        shader->TransferRead(transfer);
        transfer.GetCache().End();
        benchmark::DoNotOptimize(shader->GetProgramData().data());
        ONDREL_DELETE(shader, kMemShader);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The stored shader with four platforms' program data (and records): the running platform's
// slice is decompressed, the others' bytes are read past.
void BM_ShaderReadFourPlatforms_Engine(benchmark::State& state)
{
    ReadShader(state, GetEnvironment().fourPlatforms);
}
BENCHMARK(BM_ShaderReadFourPlatforms_Engine)->Unit(benchmark::kMicrosecond);

// The same shader stored for the running platform only.
void BM_ShaderReadFourPlatforms_Baseline(benchmark::State& state)
{
    ReadShader(state, GetEnvironment().onePlatform);
}
BENCHMARK(BM_ShaderReadFourPlatforms_Baseline)->Unit(benchmark::kMicrosecond);

// 1,000 lookups by name among 500 registered shaders, each resolving its reference.
void BM_FindShader500_Engine(benchmark::State& state)
{
    Environment& environment = GetEnvironment();
    for (auto _ : state)
        for (const core::string& name : environment.engineQueries)
            benchmark::DoNotOptimize(environment.mapper->FindShader(name));
}
BENCHMARK(BM_FindShader500_Engine);

// The same lookups in a std::multimap of names to instance ids, the last of equal names taken.
void BM_FindShader500_Baseline(benchmark::State& state)
{
    Environment& environment = GetEnvironment();
    for (auto _ : state)
        for (const std::string& name : environment.queries)
        {
            const auto range = environment.baselineNames.equal_range(name);
            int32_t found = 0;
            for (auto it = range.first; it != range.second; ++it)
                found = it->second;
            benchmark::DoNotOptimize(found);
        }
}
BENCHMARK(BM_FindShader500_Baseline);

// Building the runtime form (12 passes, their programs' 48 variants read from the program data,
// render states, default properties) and freeing it.
void BM_BuildShader4x3_Engine(benchmark::State& state)
{
    Environment& environment = GetEnvironment();
    ShaderDependencyList dependencies;
    for (auto _ : state)
    {
        RuntimeShader* form = RuntimeShader::CreateChecked(environment.buildForm, dependencies, true, *environment.buildShader);
        benchmark::DoNotOptimize(form);
        ONDREL_DELETE(form, kMemShader);
    }
}
BENCHMARK(BM_BuildShader4x3_Engine)->Unit(benchmark::kMicrosecond);

// The least a build of the same shader does beyond the baseline's copy, in plain blocks: per
// variant the parsed record, the sub-program, its parameter description, constant-buffer list
// and value list allocated (general and Shader label as the build does), the entry's code copied
// once, the keyword of a keyword variant looked up, the buffer and four parameter names
// registered, the device told of the buffer; per pass the pass and its two stage programs, the
// four state objects asked for and each stage's first GPU program made; then all of it freed.
// No checks, no parsing of the entry's layout, no sorting or tables. Its ratio bounds the engine
// case's from above.
void BM_BuildShader4x3_Floor(benchmark::State& state)
{
    Environment& environment = GetEnvironment();
    GfxDevice& device = *GetGfxDevice();
    const Shader& shader = *environment.buildShader;
    const char* const kNames[] = {"Globals", "_Color", "_Tint", "_Scale", "_Offset"};
    struct Variant
    {
        const uint8_t* entry;
        uint32_t length;
        bool keyword;
    };
    std::vector<Variant> variants;
    for (const SerializedSubShader& subShader : environment.buildForm.m_SubShaders)
        for (const SerializedPass& pass : subShader.m_Passes)
            for (const SerializedProgram& program : pass.m_Programs)
                for (const SerializedSubProgram& record : program.m_SubPrograms)
                {
                    Variant variant{nullptr, 0, !record.m_KeywordSet.IsEmpty()};
                    shader.GetProgramDataBlob(record.m_BlobIndex, variant.entry, variant.length);
                    variants.push_back(variant);
                }
    constexpr int kVariantsPerPass = 4;
    std::vector<void*> blocks;
    std::vector<void*> generalBlocks;
    std::vector<void*> codeBlocks;
    std::vector<GpuProgram*> programs;
    blocks.reserve(variants.size() * 4 + 64);
    generalBlocks.reserve(variants.size() * 2);
    codeBlocks.reserve(variants.size());
    for (auto _ : state)
    {
        for (size_t v = 0; v < variants.size(); ++v)
        {
            if (v % kVariantsPerPass == 0)
            {
                blocks.push_back(ONDREL_MALLOC(kMemShader, sizeof(ShaderPass)));
                blocks.push_back(ONDREL_MALLOC(kMemShader, sizeof(ShaderProgram)));
                blocks.push_back(ONDREL_MALLOC(kMemShader, sizeof(ShaderProgram)));
                GfxBlendState blend;
                GfxDepthState depth;
                GfxRasterState raster;
                GfxStencilState stencil;
                benchmark::DoNotOptimize(device.CreateBlendState(blend));
                benchmark::DoNotOptimize(device.CreateDepthState(depth));
                benchmark::DoNotOptimize(device.CreateRasterState(raster));
                benchmark::DoNotOptimize(device.CreateStencilState(stencil));
            }
            const Variant& variant = variants[v];
            generalBlocks.push_back(::operator new(sizeof(SerializedSubProgram)));
            void* code = ONDREL_MALLOC(kMemDynamicArray, variant.length);
            std::memcpy(code, variant.entry, variant.length);
            codeBlocks.push_back(code);
            generalBlocks.push_back(::operator new(sizeof(SubProgram)));
            blocks.push_back(ONDREL_MALLOC(kMemShader, sizeof(GpuProgramParameters)));
            blocks.push_back(ONDREL_MALLOC(kMemShader, sizeof(GpuConstantBuffer)));
            blocks.push_back(ONDREL_MALLOC(kMemShader, 4 * sizeof(GpuValueParameter)));
            if (variant.keyword)
                benchmark::DoNotOptimize(GetShaderKeywordIndex("BENCH_ON"));
            for (const char* name : kNames)
            {
                FastPropertyName id;
                id.Init(name);
                benchmark::DoNotOptimize(id.index);
            }
            device.UpdateConstantBuffer(MakeConstantBufferKey(0, 64), nullptr, 0);
            // The first variant of each stage (a pass holds two vertex, then two fragment variants).
            if (v % 2 == 0)
            {
                GpuProgramCreateInfo info;
                dynamic_array<uint8_t> none(kMemTempAlloc);
                programs.push_back(device.CreateGpuProgram(0, none, info));
            }
        }
        for (GpuProgram* program : programs)
            device.DestroyGpuProgram(program);
        programs.clear();
        for (void* block : blocks)
            ONDREL_FREE(kMemShader, block);
        blocks.clear();
        for (void* block : codeBlocks)
            ONDREL_FREE(kMemDynamicArray, block);
        codeBlocks.clear();
        for (void* block : generalBlocks)
            ::operator delete(block);
        generalBlocks.clear();
    }
}
BENCHMARK(BM_BuildShader4x3_Floor)->Unit(benchmark::kMicrosecond);

// Copying the parsed form the build reads, and freeing the copy.
void BM_BuildShader4x3_Baseline(benchmark::State& state)
{
    Environment& environment = GetEnvironment();
    for (auto _ : state)
    {
        SerializedShader copy(environment.buildForm);
        benchmark::DoNotOptimize(copy.m_SubShaders.data());
    }
}
BENCHMARK(BM_BuildShader4x3_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
