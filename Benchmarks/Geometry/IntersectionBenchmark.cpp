// Culling boxes against a frustum's six planes: packed four at a time (padded to eight) against
// the one-plane-at-a-time test over the same 100,000 random boxes, most of them visible so that
// both paths test every plane.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Geometry/Intersection.h"

namespace
{
constexpr size_t kCullBoxCount = 100000;

struct CullInputs
{
    std::vector<AABB> boxes;
    Plane planes[6];
    PackedPlanes4 packed[2];
    int paddedCount = 0;

    CullInputs() : boxes(kCullBoxCount)
    {
        // A box-shaped frustum with slanted sides, about 100 units across.
        planes[0] = Plane(Vector3f(0.9f, 0.0f, 0.3f), 50.0f);
        planes[1] = Plane(Vector3f(-0.9f, 0.0f, 0.3f), 50.0f);
        planes[2] = Plane(Vector3f(0.0f, 0.9f, 0.3f), 50.0f);
        planes[3] = Plane(Vector3f(0.0f, -0.9f, 0.3f), 50.0f);
        planes[4] = Plane(Vector3f(0.0f, 0.0f, 1.0f), 1.0f);
        planes[5] = Plane(Vector3f(0.0f, 0.0f, -1.0f), 100.0f);
        paddedCount = PackPlanes(planes, 6, packed);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> xy(-60.0f, 60.0f), z(-5.0f, 105.0f), size(0.1f, 4.0f);
        for (AABB& box : boxes)
            box = AABB(Vector3f(xy(random), xy(random), z(random)), Vector3f(size(random), size(random), size(random)));
    }
};

CullInputs& Inputs()
{
    static CullInputs inputs;
    return inputs;
}

void BM_CullBoxes_Engine(benchmark::State& state)
{
    CullInputs& in = Inputs();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : in.boxes)
            visible += IntersectAABBPackedPlanes(box, in.packed, in.paddedCount) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCullBoxCount));
}

void BM_CullBoxes_Baseline(benchmark::State& state)
{
    CullInputs& in = Inputs();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : in.boxes)
            visible += IntersectAABBPlanes(box, in.planes, 6) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCullBoxCount));
}
} // namespace

BENCHMARK(BM_CullBoxes_Engine);
BENCHMARK(BM_CullBoxes_Baseline);
