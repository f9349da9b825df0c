// The vector kernels against plain scalar loops doing the same arithmetic.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/VertexKernels.h"

namespace
{
// Times matrix products, strided vertex transforms and four-bone skinning, each as an Engine and
// Baseline pair fed identical generated input. Inputs are built and outputs allocated before the
// loop, so a pass covers arithmetic and memory traffic alone. After each pass, DoNotOptimize on
// the output pointer followed by ClobberMemory makes the compiler assume the results are read, so
// the stores cannot be dropped. Items are counted in matrices or vertices, which makes the rates
// within a pair directly comparable.
constexpr size_t kMatrixCount = 256;
constexpr size_t kVertexCount = 100000;

std::vector<Matrix4x4f> MakeMatrices(size_t n, int seed)
{
    std::vector<Matrix4x4f> m(n);
    // Elements are multiples of 0.125 from -1 to 1, all exact in a float. With seed 1, the first
    // element of the first matrix is (1 - 8) * 0.125 = -0.875. The cast to int comes before the
    // subtraction because size_t would wrap below zero.
    for (size_t i = 0; i < n; ++i)
        for (int e = 0; e < 16; ++e)
            m[i][e] = float(int((i * 31 + size_t(e) * 7 + size_t(seed)) % 17) - 8) * 0.125f;
    return m;
}

std::vector<float> MakeFloats(size_t n)
{
    std::vector<float> v(n);
    // Values repeat every 101 floats and run from -0.5 to 0.5, so products stay small and never
    // drift into denormals or infinities through growth.
    for (size_t i = 0; i < n; ++i)
        v[i] = float(int(i % 101) - 50) * 0.01f;
    return v;
}

void NaiveMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Writes each element of out while a and b are still being read, so out must be a different
    // matrix from both.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(r, k) * b.Get(k, c);
            out.Get(r, c) = sum;
        }
}

void BM_MultiplyMatrices4x4_Engine(benchmark::State& state)
{
    const auto a = MakeMatrices(kMatrixCount, 1), b = MakeMatrices(kMatrixCount, 2);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            MultiplyMatrices4x4(a[i], b[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kMatrixCount));
}

void BM_MultiplyMatrices4x4_Baseline(benchmark::State& state)
{
    const auto a = MakeMatrices(kMatrixCount, 1), b = MakeMatrices(kMatrixCount, 2);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            NaiveMultiply(a[i], b[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kMatrixCount));
}

// Row 1, k = 2: position, normal and a uv copied, 32-byte vertices in and out.
void BM_TransformVerticesStrided_Engine(benchmark::State& state)
{
    const Matrix4x4f m = MakeMatrices(1, 3)[0];
    // Eight floats per vertex: 0 to 2 position, 3 to 5 normal, 6 and 7 uv.
    const std::vector<float> source = MakeFloats(kVertexCount * 8);
    std::vector<float> out(kVertexCount * 8);
    for (auto _ : state)
    {
        // The table is indexed as row * 6 + k, here entry 8. The offset in source.data() + 6
        // counts floats, so it points at byte 24 of the first vertex, where the uv starts.
        TransformVerticesStridedTable[1 * 6 + 2](source.data(), source.data() + source.size(), source.data() + 6, m, out.data(), 32,
                                                 nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kVertexCount));
}

void BM_TransformVerticesStrided_Baseline(benchmark::State& state)
{
    const Matrix4x4f m = MakeMatrices(1, 3)[0];
    const std::vector<float> source = MakeFloats(kVertexCount * 8);
    std::vector<float> out(kVertexCount * 8);
    for (auto _ : state)
    {
        const unsigned char* in = reinterpret_cast<const unsigned char*>(source.data());
        unsigned char* o = reinterpret_cast<unsigned char*>(out.data());
        for (size_t i = 0; i < kVertexCount; ++i, in += 32, o += 32)
        {
            // The vertex is copied into locals and written back whole, so the arithmetic works on
            // floats while the pointers step by 32 bytes.
            float v[8], r[8];
            std::memcpy(v, in, 32);
            for (int row = 0; row < 3; ++row)
            {
                // A position takes the translation in column 3, a normal does not. Row 3 of the
                // matrix is never read, so there is no perspective divide, and the normal is not
                // renormalised.
                r[row] = m.Get(row, 3) + m.Get(row, 0) * v[0] + m.Get(row, 1) * v[1] + m.Get(row, 2) * v[2];
                r[3 + row] = m.Get(row, 0) * v[3] + m.Get(row, 1) * v[4] + m.Get(row, 2) * v[5];
            }
            r[6] = v[6];
            r[7] = v[7];
            std::memcpy(o, r, 32);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kVertexCount));
}

// One vertex's bone influences: w[k] is the weight of bones[i[k]].
struct Influence4
{
    float w[4];
    uint32_t i[4];
};

std::vector<Influence4> MakeInfluences(size_t n, uint32_t boneCount)
{
    std::vector<Influence4> r(n);
    // The weights sum to 1. The modulo keeps each index below boneCount, which must not be zero,
    // and the offsets give four different bones whenever boneCount exceeds 11. With 64 bones,
    // vertex 60 uses bones 60, 63, 3 and 7.
    for (size_t v = 0; v < n; ++v)
        r[v] = {{0.4f, 0.3f, 0.2f, 0.1f},
                {uint32_t(v % boneCount), uint32_t((v + 3) % boneCount), uint32_t((v + 7) % boneCount), uint32_t((v + 11) % boneCount)}};
    return r;
}

constexpr uint32_t kBoneCount = 64;

// Four-bone skinning of position + normal + tangent vertices.
void BM_SkinVertices4_Engine(benchmark::State& state)
{
    const auto bones = MakeMatrices(kBoneCount, 4);
    const auto influences = MakeInfluences(kVertexCount, kBoneCount);
    // Ten floats per vertex: three of position, three of normal and four of tangent.
    const std::vector<float> source = MakeFloats(kVertexCount * 10);
    std::vector<float> out(kVertexCount * 10);
    // The function is selected once, ahead of the loop, so a pass pays only for the call through
    // the pointer.
    const SkinVerticesFunc skin = GetSkinVerticesMember(SelectSkinVerticesMember(4, true, true));
    for (auto _ : state)
    {
        skin(bones.data(), source.data(), source.data() + source.size(), influences.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kVertexCount));
}

void BM_SkinVertices4_Baseline(benchmark::State& state)
{
    const auto bones = MakeMatrices(kBoneCount, 4);
    const auto influences = MakeInfluences(kVertexCount, kBoneCount);
    const std::vector<float> source = MakeFloats(kVertexCount * 10);
    std::vector<float> out(kVertexCount * 10);
    for (auto _ : state)
    {
        for (size_t v = 0; v < kVertexCount; ++v)
        {
            const Influence4& inf = influences[v];
            // Blends the four matrices first and transforms once with the result. Because the
            // transform is linear, this equals transforming by each bone and blending the outputs,
            // with fewer multiplications for three vectors.
            float b[16];
            for (int e = 0; e < 16; ++e)
                b[e] = inf.w[0] * bones[inf.i[0]][e] + inf.w[1] * bones[inf.i[1]][e] + inf.w[2] * bones[inf.i[2]][e] +
                       inf.w[3] * bones[inf.i[3]][e];
            const float* in = &source[v * 10];
            float* o = &out[v * 10];
            for (int r = 0; r < 3; ++r)
            {
                // Elements are stored column by column, so b[4 * column + row] is one element and
                // b[12 + r] is the translation. The normal and tangent below leave that term out
                // because they are directions.
                o[r] = b[r] * in[0] + b[4 + r] * in[1] + b[8 + r] * in[2] + b[12 + r];
                o[3 + r] = b[r] * in[3] + b[4 + r] * in[4] + b[8 + r] * in[5];
                o[6 + r] = b[r] * in[6] + b[4 + r] * in[7] + b[8 + r] * in[8];
            }
            // The fourth tangent component is not part of the direction and passes through
            // untouched.
            o[9] = in[9];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kVertexCount));
}
} // namespace

BENCHMARK(BM_MultiplyMatrices4x4_Engine);
BENCHMARK(BM_MultiplyMatrices4x4_Baseline);
BENCHMARK(BM_TransformVerticesStrided_Engine);
BENCHMARK(BM_TransformVerticesStrided_Baseline);
BENCHMARK(BM_SkinVertices4_Engine);
BENCHMARK(BM_SkinVertices4_Baseline);
