// Line geometry: BuildLineGeometry over a 1,000-point polyline without corners or caps against a
// loop that only transforms the same points by the line-space and the output matrix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Math/MatrixKernels.h"

namespace
{
constexpr int kPointCount = 1000;

struct LineBenchData
{
    std::vector<Vector3f> points;
    Matrix4x4f lineSpace, output;
    LineBenchData() : points(kPointCount)
    {
        for (int i = 0; i < kPointCount; ++i)
            points[i] = Vector3f(float(i) * 0.1f, std::sin(float(i) * 0.05f) * 3.0f, 10.0f + std::cos(float(i) * 0.03f));
        lineSpace.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.3826834f, 0, 0.9238795f), Vector3f(1, 1, 1));
        InvertMatrix4x4Affine(lineSpace, output);
    }
};

const LineBenchData& Data()
{
    static const LineBenchData data;
    return data;
}

void BM_LineGeometry1000_Engine(benchmark::State& state)
{
    const LineBenchData& d = Data();
    LineParameters* params = LineParameters::Create(kMemDefault);
    const uint32_t count = CalculateLineVertexCount(*params, kPointCount);
    std::vector<uint8_t> out(size_t(count) * kLineVertexStride);
    for (auto _ : state)
    {
        const uint32_t n = BuildLineGeometry(out.data(), out.data() + out.size(), *params, d.lineSpace, d.output, d.points.data(), kPointCount,
            false);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    LineParameters::Release(params);
}
BENCHMARK(BM_LineGeometry1000_Engine);

// Baseline: each point through both matrices, written as one position per point.
void BM_LineGeometry1000_Baseline(benchmark::State& state)
{
    const LineBenchData& d = Data();
    std::vector<Vector3f> out(kPointCount), lineSpace(kPointCount);
    for (auto _ : state)
    {
        TransformPointsStrided(d.lineSpace, d.points.data(), sizeof(Vector3f), lineSpace.data(), sizeof(Vector3f), kPointCount);
        TransformPointsStrided(d.output, lineSpace.data(), sizeof(Vector3f), out.data(), sizeof(Vector3f), kPointCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LineGeometry1000_Baseline);
} // namespace
