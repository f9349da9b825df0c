// Culling 10,000 renderers of one list (entries and bounds arrays as the renderer scene keeps
// them) against six planes and a layer mask on one thread, against a plain loop over the same
// boxes that pushes the visible indices into a std::vector<int> reserved in advance.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/RendererCullingJobs.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Geometry/AABB.h"

namespace
{
// Both cases cull the same static world of small boxes on a regular grid, built before timing
// starts and left unchanged. Entry i and bounds i describe one renderer, and i is also the index
// the baseline reports as visible. Each iteration starts from an empty result over storage already
// large enough for the whole list, so growing the output is not part of the measured work.
constexpr int kCulledRendererCount = 10000;

struct CullingWorld
{
    std::vector<RendererSceneEntry> entries;
    std::vector<AABB> bounds;
    // Normals point inward: the first four planes keep |x| <= z and |y| <= z, a 90 degree view
    // along +z from the origin, and the last two bound z to 0.3 through 500.
    Plane planes[6] = {Plane(Vector3f(0.7071f, 0, 0.7071f), 0), Plane(Vector3f(-0.7071f, 0, 0.7071f), 0),
        Plane(Vector3f(0, 0.7071f, 0.7071f), 0), Plane(Vector3f(0, -0.7071f, 0.7071f), 0), Plane(Vector3f(0, 0, 1), -0.3f),
        Plane(Vector3f(0, 0, -1), 500)};
    // Layers cycle through 0 to 7, so clearing bit 5 drops one renderer in eight, 1,250 in all,
    // wherever its box lies.
    uint32_t mask = ~(1u << 5);

    CullingWorld()
    {
        // A grid spread around the camera: about half lies inside the frustum.
        for (int i = 0; i < kCulledRendererCount; ++i)
        {
            RendererSceneEntry entry;
            // Non-null, but no object lies behind this address, so code run on these entries must
            // not follow the pointer.
            entry.renderer = reinterpret_cast<BaseRenderer*>(0x100);
            entry.layer = i % 8;
            entries.push_back(entry);
            AABB box;
            // Index 5230, for example, gives column 30, row 2 and slice 5, so its center is (-80,
            // -12, 200).
            box.m_Center = Vector3f(float(i % 100) * 4.0f - 200.0f, float((i / 100) % 10) * 4.0f - 20.0f, float(i / 1000) * 60.0f - 100.0f);
            box.m_Extent = Vector3f(1, 1, 1);
            bounds.push_back(box);
        }
    }
};

CullingWorld& World()
{
    static CullingWorld world;
    return world;
}

void BM_CullRenderers_Engine(benchmark::State& state)
{
    CullingWorld& world = World();
    RendererCullingInput input;
    input.planes = world.planes;
    input.planeCount = 6;
    input.cullingMask = world.mask;
    input.sceneMask = 0x8000000000000000ull;
    const RendererCullData list{world.entries.data(), world.bounds.data(), static_cast<uint32_t>(world.entries.size())};
    std::vector<int32_t> storage(world.entries.size());
    for (auto _ : state)
    {
        // Size 0 with full capacity restarts the output on the same buffer, which has room for
        // every index even if nothing is culled.
        IndexList visible{storage.data(), 0, static_cast<int32_t>(storage.size())};
        CullRendererList(list, input, visible);
        benchmark::DoNotOptimize(visible.size);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCulledRendererCount);
}
BENCHMARK(BM_CullRenderers_Engine);

void BM_CullRenderers_Baseline(benchmark::State& state)
{
    CullingWorld& world = World();
    std::vector<int> visible;
    visible.reserve(world.entries.size());
    for (auto _ : state)
    {
        visible.clear();
        for (int i = 0; i < kCulledRendererCount; ++i)
        {
            if ((world.mask & (1u << world.entries[size_t(i)].layer)) == 0)
                continue;
            const AABB& box = world.bounds[size_t(i)];
            bool inside = true;
            for (const Plane& p : world.planes)
            {
                const float d = p.m_Normal.x * box.m_Center.x + p.m_Normal.y * box.m_Center.y + p.m_Normal.z * box.m_Center.z + p.m_Distance;
                // The extent projected on the normal is the box's reach toward the plane. For the
                // first plane, a box at x = -84, z = 80 has d of about -2.83 and r of about 1.41,
                // so it is out; at x = -80, d is 0 and it stays.
                const float r = std::fabs(p.m_Normal.x) * box.m_Extent.x + std::fabs(p.m_Normal.y) * box.m_Extent.y +
                                std::fabs(p.m_Normal.z) * box.m_Extent.z;
                if (d + r < 0.0f)
                {
                    inside = false;
                    // One plane with the whole box behind it settles the matter, so the order of
                    // the planes affects the cost but not the result.
                    break;
                }
            }
            if (inside)
                visible.push_back(i);
        }
        benchmark::DoNotOptimize(visible.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCulledRendererCount);
}
BENCHMARK(BM_CullRenderers_Baseline);
} // namespace
