// CPU skinning of 100,000 vertices with four bones each over position, normal and tangent: the
// vector kernels against the scalar kernels that produce the same bytes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/Skinning.h"

namespace SkinningKernelsBench
{
constexpr int kSkinVertices = 100000;
constexpr int kSkinBones = 32;
// Ten floats per vertex: position 3, normal 3, tangent 4, so 40 bytes. The source and output
// vectors hold 1,000,000 floats each.
constexpr int kSkinStride = 40;

struct SkinInput
{
    std::vector<Matrix4x4f> matrices = std::vector<Matrix4x4f>(kSkinBones);
    std::vector<float> source = std::vector<float>(size_t(kSkinVertices) * kSkinStride / 4);
    std::vector<uint8_t> influences;
    std::vector<float> output = std::vector<float>(size_t(kSkinVertices) * kSkinStride / 4);

    SkinInput()
    {
        // A fixed seed gives every run the same matrices, vertices and bone indices.
        std::mt19937 random(4);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (Matrix4x4f& m : matrices)
            for (int e = 0; e < 16; ++e)
                m.GetPtr()[e] = value(random);
        for (float& f : source)
            f = value(random);
        for (int v = 0; v < kSkinVertices; ++v)
        {
            const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            uint32_t idx[4];
            for (uint32_t& i : idx)
                i = uint32_t(random() % kSkinBones);
            // One influence record is 32 bytes, four float weights and then four uint32 bone
            // indices, appended as raw bytes; the whole array is 3,200,000 bytes.
            influences.insert(influences.end(), reinterpret_cast<const uint8_t*>(w), reinterpret_cast<const uint8_t*>(w) + 16);
            influences.insert(influences.end(), reinterpret_cast<const uint8_t*>(idx), reinterpret_cast<const uint8_t*>(idx) + 16);
        }
    }
    // Hands out bare pointers into the vectors, so they must not be resized while the arguments
    // are in use. Source and output share one stride and are separate buffers.
    SkinKernelArguments Arguments()
    {
        SkinKernelArguments a;
        a.matrices = matrices.data();
        a.influences = influences.data();
        a.source = source.data();
        a.output = output.data();
        a.vertexCount = kSkinVertices;
        a.sourceStride = a.outputStride = kSkinStride;
        return a;
    }
};

// Built on the first call, ahead of the timed loops. Both benchmarks read the same source and
// overwrite the same output.
SkinInput& Input()
{
    static SkinInput s_Input;
    return s_Input;
}

void BM_SkinFourBones100k_Engine(benchmark::State& state)
{
    SkinKernelArguments a = Input().Arguments();
    for (auto _ : state)
    {
        // A false result means the vector kernels did not take this layout; it is reported as an
        // error so that an empty run is not taken for a fast one.
        if (!SkinVerticesVector(4, kSkinVertexPositionNormalTangent, a))
            state.SkipWithError("the vector kernels refused the layout");
        benchmark::DoNotOptimize(Input().output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSkinVertices);
}
BENCHMARK(BM_SkinFourBones100k_Engine)->Unit(benchmark::kMicrosecond);

void BM_SkinFourBones100k_Baseline(benchmark::State& state)
{
    SkinKernelArguments a = Input().Arguments();
    for (auto _ : state)
    {
        SkinVerticesScalar(4, kSkinVertexPositionNormalTangent, false, a);
        benchmark::DoNotOptimize(Input().output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSkinVertices);
}
BENCHMARK(BM_SkinFourBones100k_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace SkinningKernelsBench
