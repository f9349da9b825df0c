#include "Runtime/Camera/RendererCullingJobs.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Geometry/AABB.h"

namespace
{
// A box [-10, 10] on x and y, z from 1 to 100 (a stand-in frustum), and a list of entries with
// their bounds.
struct CullingListFixture
{
    Plane planes[6] = {Plane(Vector3f(1, 0, 0), 10), Plane(Vector3f(-1, 0, 0), 10), Plane(Vector3f(0, 1, 0), 10),
        Plane(Vector3f(0, -1, 0), 10), Plane(Vector3f(0, 0, 1), -1), Plane(Vector3f(0, 0, -1), 100)};
    float layerDistances[32] = {};
    std::vector<RendererSceneEntry> entries;
    std::vector<AABB> bounds;
    BaseRenderer* const someRenderer = reinterpret_cast<BaseRenderer*>(0x10);

    RendererCullingInput Input()
    {
        RendererCullingInput input;
        input.planes = planes;
        input.planeCount = 6;
        input.cullingMask = ~0u;
        input.sceneMask = 0x8000000000000000ull;
        input.layerDistances = layerDistances;
        input.farPlaneBase = 0.0f;
        return input;
    }
    void Add(Vector3f centre, Vector3f extent, int layer = 0)
    {
        RendererSceneEntry entry;
        entry.renderer = someRenderer;
        entry.layer = layer;
        entries.push_back(entry);
        AABB box;
        box.m_Center = centre;
        box.m_Extent = extent;
        bounds.push_back(box);
    }
    std::vector<int32_t> Cull(const RendererCullingInput& input)
    {
        std::vector<int32_t> out(entries.size() + 1, -1);
        IndexList visible{out.data(), 0, static_cast<int32_t>(out.size())};
        CullRendererList(RendererCullData{entries.data(), bounds.data(), static_cast<uint32_t>(entries.size())}, input, visible);
        out.resize(static_cast<size_t>(visible.size));
        return out;
    }
};
} // namespace

TEST(RendererCullingJobs, PlanesMasksAndBadBounds)
{
    CullingListFixture f;
    const float nan = std::nanf("");
    f.Add({0, 0, 50}, {1, 1, 1});         // 0 inside
    f.Add({11, 0, 50}, {1, 1, 1});        // 1 touches the right edge
    f.Add({11.5f, 0, 50}, {1, 1, 1});     // 2 outside by 0.5
    f.Add({0, 0, 0}, {0.5f, 0.5f, 0.5f}); // 3 before the near plane
    f.Add({0, 0, 50}, {1, 1, 1}, 3);      // 4 layer 3
    f.Add({nan, 0, 50}, {1, 1, 1});       // 5 NaN centre
    f.Add({0, 0, 50}, {nan, 1, 1});       // 6 NaN extent
    f.Add({0, 0, 50}, {1e30f, 1, 1});     // 7 huge
    EXPECT_EQ(f.Cull(f.Input()), (std::vector<int32_t>{0, 1, 4, 7}));

    RendererCullingInput noLayer3 = f.Input();
    noLayer3.cullingMask = ~(1u << 3);
    EXPECT_EQ(f.Cull(noLayer3), (std::vector<int32_t>{0, 1, 7}));
    RendererCullingInput nothing = f.Input();
    nothing.cullingMask = 0;
    EXPECT_TRUE(f.Cull(nothing).empty());

    // The entry's culling scene must meet the camera's scene mask; removed entries never pass.
    f.entries[1].cullScene = 0x2;
    f.entries[7].renderer = nullptr;
    EXPECT_EQ(f.Cull(f.Input()), (std::vector<int32_t>{0, 4}));
    RendererCullingInput sceneTwo = f.Input();
    sceneTwo.sceneMask = 0x2;
    EXPECT_EQ(f.Cull(sceneTwo), (std::vector<int32_t>{1}));

    // A broken camera (a plane at NaN or at a distance of -infinity) sees nothing; seven planes
    // (not a camera's six) cull as six do.
    for (float bad : {nan, -std::numeric_limits<float>::infinity()})
    {
        Plane broken[6];
        std::copy(std::begin(f.planes), std::end(f.planes), broken);
        broken[3].m_Distance = bad;
        RendererCullingInput input = f.Input();
        input.planes = broken;
        EXPECT_TRUE(f.Cull(input).empty()) << bad;
    }
    Plane seven[7];
    std::copy(std::begin(f.planes), std::end(f.planes), seven);
    seven[6] = Plane(Vector3f(0, 0, 1), -1);
    RendererCullingInput sevenPlanes = f.Input();
    sevenPlanes.planes = seven;
    sevenPlanes.planeCount = 7;
    EXPECT_EQ(f.Cull(sevenPlanes), (std::vector<int32_t>{0, 4}));
}

TEST(RendererCullingJobs, LayerDistancesPlainAndSpherical)
{
    CullingListFixture f;
    f.Add({0, 0, 20}, {1, 1, 1}, 0);
    f.Add({0, 0, 60}, {1, 1, 1}, 1);
    f.Add({8, 8, 25}, {0.1f, 0.1f, 0.1f}, 2);
    // Plain: the far plane moves to each layer's distance (the far clip stands where it was 0).
    RendererCullingInput plain = f.Input();
    plain.layerCullMode = 1;
    f.layerDistances[0] = 100;
    f.layerDistances[1] = 50;
    f.layerDistances[2] = 25.05f;
    EXPECT_EQ(f.Cull(plain), (std::vector<int32_t>{0, 2}));
    // Spherical: distances from the position to the centre; 0 is no limit.
    RendererCullingInput spherical = f.Input();
    spherical.layerCullMode = 2;
    f.layerDistances[0] = 0;
    f.layerDistances[1] = 70;
    f.layerDistances[2] = 26; // sqrt(8^2 + 8^2 + 25^2) = 27.4
    EXPECT_EQ(f.Cull(spherical), (std::vector<int32_t>{0, 1}));
}

TEST(RendererCullingJobs, BlocksCompactInListOrder)
{
    CullingListFixture f;
    std::vector<int32_t> expected;
    for (int i = 0; i < 5000; ++i)
    {
        const bool inside = (i * 7919) % 3 != 0;
        f.Add({inside ? 0.0f : 50.0f, 0, 50}, {1, 1, 1}, i % 4);
        if (inside && i % 4 != 2)
            expected.push_back(i);
    }
    RendererCullingInput input = f.Input();
    input.cullingMask = ~(1u << 2);
    EXPECT_EQ(f.Cull(input), expected);
}
