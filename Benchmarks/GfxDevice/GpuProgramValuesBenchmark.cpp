// Writing a draw's values buffer: a program whose constant buffer holds 12 vectors and 4 matrices,
// all found in the first sheet, against the same 16 sheet lookups followed by a memcpy of the
// constant-buffer bytes; and a 64-matrix array (4 KiB) against a memcpy of 4 KiB.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderValueLookup.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// One environment, built on the first call to GetValuesEnvironment and shared by the four
// benchmarks, holds two parameter sets, the sheets that supply their values and the output
// buffers. Its constructor registers the same names with the parameters and with the sheets, so
// the timed PrepareValues calls look up values that were set beforehand. The baselines either walk
// those names in the same order or copy a block of equal size. Setup stays out of the measurements
// because each benchmark fetches the environment before its timed loop.
struct ValuesEnvironment
{
    ValuesEnvironment() : sheet(kMemShader), arraySheet(kMemShader), buffer(kMemTempAlloc), constantBuffer(16 * 12 + 64 * 4)
    {
        InitializeMemory();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        params.GetConstantBuffers().push_back(GpuConstantBuffer());
        // 448 bytes: the vectors take 0 to 191 and the matrices 192 to 447. The member
        // constantBuffer has the same size, and the offsets given to the parameters below must
        // stay inside it.
        params.GetConstantBuffers().back().size = 16 * 12 + 64 * 4;
        for (int i = 0; i < 12; ++i)
        {
            const core::string name = Format("_BenchVector%d", i);
            params.AddVectorParam(name.c_str(), 16 * i, 0, 0, 4, 0, -1, nullptr);
            FastPropertyName id;
            id.Init(name.c_str());
            // The order of this list matters: indexes 0 to 11 are vectors and 12 to 15 are
            // matrices, and the 16-parameter baseline chooses its lookup and byte count from the
            // index alone.
            names.push_back(id);
            sheet.SetVector(id, Vector4f(float(i), 1, 2, 3), 0);
        }
        for (int i = 0; i < 4; ++i)
        {
            const core::string name = Format("_BenchMatrix%d", i);
            // The matrices follow the vectors without a gap: matrix 0 starts at 12 * 16 = 192 and
            // matrix 3 at 384, ending at 448.
            params.AddMatrixParam(name.c_str(), 192 + 64 * i, 0, 0, 4, 0, -1, nullptr);
            FastPropertyName id;
            id.Init(name.c_str());
            names.push_back(id);
            Matrix4x4f m;
            m.SetIdentity();
            sheet.SetMatrix(id, m, 0);
        }
        params.MakeReady();

        arrayName.Init("_BenchMatrixArray");
        arrayParams.AddMatrixParam("_BenchMatrixArray", 0, 64, 0, 4, -1, -1, nullptr);
        arrayParams.MakeReady();
        std::vector<Matrix4x4f> matrices(64);
        for (Matrix4x4f& m : matrices)
            m.SetIdentity();
        arraySheet.SetArrayProperty(arrayName, kShaderPropMatrix, matrices.data(), 64);
        // 64 matrices of 64 bytes make 4,096 bytes. The source holds plain ones, not the matrices,
        // since the work of a memcpy does not depend on the contents.
        arraySource.resize(64 * 64, 1);
        arrayDestination.resize(64 * 64);
    }
    GpuProgramParameters params, arrayParams;
    ShaderPropertySheet sheet, arraySheet;
    std::vector<FastPropertyName> names;
    FastPropertyName arrayName;
    dynamic_array<uint8_t> buffer;
    std::vector<uint8_t> constantBuffer;
    std::vector<uint8_t> arraySource, arrayDestination;
};

ValuesEnvironment& GetValuesEnvironment()
{
    static ValuesEnvironment environment;
    return environment;
}

void BM_PrepareValues16Params_Engine(benchmark::State& state)
{
    ValuesEnvironment& env = GetValuesEnvironment();
    for (auto _ : state)
    {
        // Starts each iteration from an empty buffer, so that output from the previous one is not
        // still in it.
        env.buffer.clear();
        env.params.PrepareValues(env.buffer, &env.sheet, nullptr, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(env.buffer.data());
        // Makes the compiler assume that memory is read here, so it cannot drop writes whose
        // result nothing uses.
        benchmark::ClobberMemory();
    }
}

void BM_PrepareValues16Params_Baseline(benchmark::State& state)
{
    ValuesEnvironment& env = GetValuesEnvironment();
    for (auto _ : state)
    {
        uint8_t* out = env.constantBuffer.data();
        for (size_t i = 0; i < env.names.size(); ++i)
        {
            const ShaderValueRef ref = i < 12 ? GetShaderVectorValue(&env.sheet, nullptr, env.names[i])
                                              : GetShaderMatrixValue(&env.sheet, nullptr, env.names[i]);
            const size_t bytes = i < 12 ? 16 : 64;
            std::memcpy(out, ref.value, bytes);
            // After the twelfth vector out stands at 192, where matrix 0 belongs, and after the
            // last matrix at 448, the end of the buffer.
            out += bytes;
        }
        benchmark::DoNotOptimize(env.constantBuffer.data());
        benchmark::ClobberMemory();
    }
}

void BM_PrepareValuesMatrixArray4KiB_Engine(benchmark::State& state)
{
    ValuesEnvironment& env = GetValuesEnvironment();
    for (auto _ : state)
    {
        env.buffer.clear();
        env.arrayParams.PrepareValues(env.buffer, &env.arraySheet, nullptr, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(env.buffer.data());
        benchmark::ClobberMemory();
    }
}

void BM_PrepareValuesMatrixArray4KiB_Baseline(benchmark::State& state)
{
    ValuesEnvironment& env = GetValuesEnvironment();
    for (auto _ : state)
    {
        std::memcpy(env.arrayDestination.data(), env.arraySource.data(), env.arraySource.size());
        benchmark::DoNotOptimize(env.arrayDestination.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_PrepareValues16Params_Engine);
BENCHMARK(BM_PrepareValues16Params_Baseline);
BENCHMARK(BM_PrepareValuesMatrixArray4KiB_Engine);
BENCHMARK(BM_PrepareValuesMatrixArray4KiB_Baseline);
