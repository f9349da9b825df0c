// The baked error shader beside a plain baseline: loading it from the built-in resources file the
// asset baker writes (the persistent manager reads the object, unpacks the running platform's LZ4
// slice and the shader builds its runtime form on an OpenGL ES 3 device) against building the same
// runtime form from its parsed form and program data already in memory. Each load is undone
// outside the timing (the object destroyed, its file identity kept) so that the next one reads it
// again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/BuiltinResources.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace
{
using ShaderBench::BenchDevice;

struct Environment
{
    Environment()
    {
        InitializeMemory();
        CreateFileSystem();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), device.GetRenderer());
        // The OpenGL ES 3 device's program type, which the baked programs carry.
        GetGraphicsCaps().supportedGpuProgramTypeCount = 1;
        GetGraphicsCaps().supportedGpuProgramTypes[0] = kBakedGLES3ProgramType;
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);

        ShaderBakeOptions options;
        options.validate = false;
        std::vector<std::string> errors;
        BakedShader error;
        const std::string shaders = TestSupport::SourcePath("Tools/OndrelAssetBaker/Shaders");
        if (!BakeShaderFile(shaders + "/Internal-ErrorShader.shader", options, error, errors))
        {
            std::fprintf(stderr, "the error shader does not bake: %s\n", errors.empty() ? "" : errors[0].c_str());
            std::abort();
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "builtinshaderXXXXXX").string();
        folder = mkdtemp(pattern.data());
        path = folder + "/ondrel default resources";
        const BuiltinResourcesContent content = BuildBuiltinResources({error});
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(content.file.data(), 1, content.file.size(), file);
        std::fclose(file);
        manager = new PathNamePersistentManager(kMemManager);
        instanceID = manager->PathAndPathIDToInstanceID(core::string(path.c_str()), 17);

        // The baseline's inputs: the parsed form and the running platform's program data.
        form = error.form;
        built = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        built->GetProgramData().assign(error.platforms[1].programData.data(),
            error.platforms[1].programData.data() + error.platforms[1].programData.size());
    }
    ~Environment() { std::filesystem::remove_all(folder); }

    BenchDevice device;
    std::string folder;
    std::string path;
    PathNamePersistentManager* manager = nullptr;
    int32_t instanceID = 0;
    SerializedShader form;
    Shader* built = nullptr;
};

Environment& GetEnvironment()
{
    static Environment* environment = new Environment();
    return *environment;
}

// The error shader read from the built-in resources file (its running platform's slice unpacked)
// and built, then destroyed with its file identity kept. Each case times its work alone with the
// steady clock: pausing the benchmark's own timer around the undoing would charge the engine case
// the timer's cost (about 0.6 us a pause) and not the baseline.
void BM_ErrorShaderFromBuiltinResources_Engine(benchmark::State& state)
{
    Environment& environment = GetEnvironment();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        Object* object = environment.manager->LoadObject(environment.instanceID);
        Shader* shader = static_cast<Shader*>(object);
        const bool built = shader != nullptr && shader->GetRuntimeShader() != nullptr;
        benchmark::DoNotOptimize(built);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!built)
        {
            state.SkipWithError("the error shader did not load and build");
            break;
        }
        // Undoing the load (which scans the materials for the shader) is not what is measured.
        DeleteObjectWithoutUnpersist(shader);
    }
}
BENCHMARK(BM_ErrorShaderFromBuiltinResources_Engine)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The same runtime form built from the parsed form and program data in memory; freeing it is
// not timed, as the engine case's undoing is not.
void BM_ErrorShaderFromBuiltinResources_Baseline(benchmark::State& state)
{
    Environment& environment = GetEnvironment();
    ShaderDependencyList dependencies;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        RuntimeShader* form = RuntimeShader::CreateChecked(environment.form, dependencies, true, *environment.built);
        benchmark::DoNotOptimize(form);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ONDREL_DELETE(form, kMemShader);
    }
}
BENCHMARK(BM_ErrorShaderFromBuiltinResources_Baseline)->Unit(benchmark::kMicrosecond)->UseManualTime();
} // namespace
