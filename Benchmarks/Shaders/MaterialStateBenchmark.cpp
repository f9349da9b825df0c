// Material state beside plain baselines doing the same work: a float written through an unshared
// record against the same write on a bare property sheet; a float written while a render node
// holds the record (so the write copies it) against copy-constructing the sheet plus the write;
// a pass set with clean hashes against applying the same record's pass directly; and the
// material checksum against zlib's crc32 over the same bytes.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <vector>

#include "Benchmarks/Shaders/NullSlotsDevice.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/SubProgram.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace MaterialStateBench
{
// A registered shader with one two-stage pass and twelve floats, four vectors and a texture as
// defaults; a material of it with its saved properties named.
struct Environment
{
    // Runs in dependency order: memory and runtime initialisation, then the classes, then the
    // device, and only then the shader, as Object::Produce needs its type registered. The shader
    // gets its runtime form before the material is created from it, and the bare sheet and the
    // checksum buffer come last because both are derived from the material.
    Environment() : context(kMemShader)
    {
        InitializeMemory();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        InitSharedPassContext();
        SetGfxDevice(&device);
        shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemShader, kCreateObjectDefault));
        ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
        for (int stage : {kShaderStageVertex, kShaderStageFragment})
        {
            ShaderProgram* program = ONDREL_NEW(ShaderProgram, kMemShader)(kMemShader, 1, stage);
            SerializedSubProgram record;
            record.m_GpuProgramType = 3;
            program->AddSubProgram(SubProgram::CreateFromSerialized(record, nullptr, *shader));
            pass->GetState().SetProgram(stage, program);
            // Gives up the reference held since creation. From here the program lives by what the
            // pass state holds, so it must not be used through this pointer after the loop step.
            program->Release();
        }
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
        // The form is put together from the inside out: pass into sub-shader, sub-shader into
        // form, then the defaults, and last the form into the shader. Nothing is released here, as
        // each object is handed on to the next.
        subShader->AddPass(pass);
        form->AddSubShader(subShader);
        ShaderPropertySheet* defaults = ONDREL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        // Gives _BenchFloat0 to _BenchFloat11, all 0.5. The write cases use _BenchFloat3, so that
        // name has to stay within this range.
        for (int i = 0; i < 12; ++i)
            defaults->SetFloat(MakePropertyNameNow(("_BenchFloat" + std::to_string(i)).c_str()), 0.5f, 0);
        for (int i = 0; i < 4; ++i)
            defaults->SetVector(MakePropertyNameNow(("_BenchColor" + std::to_string(i)).c_str()), Vector4f(1, 1, 1, 1), kShaderPropFlagColor);
        FastTexturePropertyName texture;
        texture.Init("_BenchTex");
        defaults->AddTextureProperty(texture, nullptr);
        form->SetDefaultProperties(defaults);
        shader->SetRuntimeShader(form);
        material = Material::CreateMaterial(shader, 0);
        // Names one of the twelve default floats, so the timed writes change a property that is
        // already there instead of adding one.
        name = MakePropertyNameNow("_BenchFloat3");
        // Copies the material's own properties, so the baseline writes into a sheet with the same
        // contents as the engine case. It is a separate object, and writes to it do not reach the
        // material.
        sheet = ONDREL_NEW(ShaderPropertySheet, kMemShader)(kMemShader, material->GetSharedMaterialDataPeek()->properties);
        material->SetPass(0, context, 0); // state objects and caches made
        // The checksum's bytes, laid out as the material lays them out.
        crcBytes.resize(36 + material->GetSavedProperties().m_TexEnvs.size() * 24 + material->GetSavedProperties().m_Floats.size() * 8 +
                        material->GetSavedProperties().m_Colors.size() * 20, 0x5a);
    }

    // SetGfxDevice is given this member's address, so the device has to stay in place as long as
    // anything draws through it. Holding the environment in a static ensures that.
    NullSlotsDevice device;
    ShaderPassContext context;
    Shader* shader = nullptr;
    Material* material = nullptr;
    ShaderPropertySheet* sheet = nullptr;
    FastPropertyName name;
    // Stands in for the checksum's input by length: one texture, twelve floats and four colours
    // would make 36 + 24 + 96 + 80 = 236 bytes. Its contents do not matter to the timing. Both
    // checksum cases report their rate from this size.
    std::vector<uint8_t> crcBytes;
};

// Every case calls this before its loop, so building the shader and material is never timed.
Environment& Env()
{
    static Environment s_Environment;
    return s_Environment;
}
} // namespace MaterialStateBench

static void BM_MaterialSetFloatUnshared_Engine(benchmark::State& state)
{
    MaterialStateBench::Environment& env = MaterialStateBench::Env();
    float value = 0.0f;
    for (auto _ : state)
    {
        // Nothing else holds the record during this loop, so the write needs no copy.
        env.material->SetFloat(env.name, value);
        value += 1.0f;
    }
}
BENCHMARK(BM_MaterialSetFloatUnshared_Engine);

static void BM_MaterialSetFloatUnshared_Baseline(benchmark::State& state)
{
    MaterialStateBench::Environment& env = MaterialStateBench::Env();
    float value = 0.0f;
    for (auto _ : state)
    {
        env.sheet->SetFloat(env.name, value, 0);
        value += 1.0f;
        // Tells the compiler that memory may be read here, so it cannot drop the repeated writes
        // to the sheet or merge them into one.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MaterialSetFloatUnshared_Baseline);

static void BM_MaterialSetFloatShared_Engine(benchmark::State& state)
{
    MaterialStateBench::Environment& env = MaterialStateBench::Env();
    float value = 0.0f;
    for (auto _ : state)
    {
        // The extra reference plays the part of the render node and has to be taken before the
        // write. After SetFloat, held still points to the old record while the material has moved
        // to its copy, so the Release below lets the old one go. The next pass then shares the new
        // record afresh.
        SharedMaterialData* held = env.material->AcquireSharedMaterialData();
        env.material->SetFloat(env.name, value);
        held->Release();
        value += 1.0f;
    }
}
BENCHMARK(BM_MaterialSetFloatShared_Engine);

static void BM_MaterialSetFloatShared_Baseline(benchmark::State& state)
{
    MaterialStateBench::Environment& env = MaterialStateBench::Env();
    float value = 0.0f;
    for (auto _ : state)
    {
        ShaderPropertySheet* copy = ONDREL_NEW(ShaderPropertySheet, kMemMaterial)(kMemMaterial, *env.sheet);
        copy->SetFloat(env.name, value, 0);
        benchmark::DoNotOptimize(copy);
        // The copy has no other holder, so this frees it; the allocation and the freeing are both
        // part of the timed work, as in the engine case.
        copy->Release();
        value += 1.0f;
    }
}
BENCHMARK(BM_MaterialSetFloatShared_Baseline);

static void BM_MaterialSetPassClean_Engine(benchmark::State& state)
{
    MaterialStateBench::Environment& env = MaterialStateBench::Env();
    // Nothing is written to the material between passes, so its hashes stay clean. If float writes
    // came before this case, only its first pass has changes to take in.
    for (auto _ : state)
        benchmark::DoNotOptimize(env.material->SetPass(0, env.context, 0));
}
BENCHMARK(BM_MaterialSetPassClean_Engine);

static void BM_MaterialSetPassClean_Baseline(benchmark::State& state)
{
    MaterialStateBench::Environment& env = MaterialStateBench::Env();
    // Held over the whole loop so that the record passed by reference stays alive, and released
    // once after it. The pass is also looked up beforehand, which leaves only the applying in the
    // timing.
    SharedMaterialData* record = env.material->AcquireSharedMaterialData();
    ShaderPass* pass = env.shader->GetRuntimeShader()->GetSubShader(0)->GetPass(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ApplyMaterialPass(*record, env.context, env.shader, pass, 0, nullptr, nullptr));
    record->Release();
}
BENCHMARK(BM_MaterialSetPassClean_Baseline);

static void BM_MaterialComputeCRC_Engine(benchmark::State& state)
{
    MaterialStateBench::Environment& env = MaterialStateBench::Env();
    for (auto _ : state)
        benchmark::DoNotOptimize(env.material->ComputeCRC());
    // Takes the size of the baseline's buffer as the bytes per pass, so both cases report
    // throughput over the same count.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.crcBytes.size()));
}
BENCHMARK(BM_MaterialComputeCRC_Engine);

static void BM_MaterialComputeCRC_Baseline(benchmark::State& state)
{
    MaterialStateBench::Environment& env = MaterialStateBench::Env();
    // 0 is the starting value for a new zlib checksum. The cast is there because zlib takes the
    // length as uInt, which the few hundred bytes used here fit easily.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, env.crcBytes.data(), static_cast<uInt>(env.crcBytes.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(env.crcBytes.size()));
}
BENCHMARK(BM_MaterialComputeCRC_Baseline);
