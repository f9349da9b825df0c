// Reflection-probe blending as one table of probe layouts (overlap share, importance, nesting,
// the sky share, a forced probe, box projection, no probes), and the probe lighting mode over the
// node bits.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lighting/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderNodeQueue.h"

namespace
{
// Feeds hand-built probe snapshots to the blend and checks which two textures it picks and with
// what weight. Probes get textures 100, 101 and so on by their index and the default gets 7, so a
// result shows its source by number. A separate case follows the box a projected probe ends up
// with, and the last test derives a lighting mode from flags and lightmap indices alone.
struct ProbeSpec
{
    Vector3f center;
    Vector3f extents;
    int importance;
    bool boxProjection;
};

ReflectionProbesCullingData Snapshot(const std::vector<ProbeSpec>& probes)
{
    ReflectionProbesCullingData data(kMemTempAlloc);
    for (size_t i = 0; i < probes.size(); ++i)
    {
        // Bounds and rows are parallel arrays: entry i of each describes the same probe, so both
        // must be pushed together.
        data.bounds.push_back(AABB(probes[i].center, probes[i].extents));
        ReflectionProbeData row;
        // Fields that are not set below stay zero, so a result cannot depend on leftover memory.
        std::memset(static_cast<void*>(&row), 0, sizeof(row));
        row.textureID = 100 + static_cast<int>(i);
        row.importance = probes[i].importance;
        row.boxProjection = probes[i].boxProjection ? 1 : 0;
        row.localToWorld.SetTranslate(probes[i].center);
        data.probes.push_back(row);
    }
    return data;
}

ReflectionProbeBlendInfo DefaultInfo()
{
    ReflectionProbeBlendInfo info;
    ClearReflectionProbeBlendInfo(info);
    // Both entries carry 7, so a fallback is recognised in either place.
    info.probes[0].textureID = info.probes[1].textureID = 7;
    return info;
}

TEST(ReflectionProbeBlending, CasesAsOneTable)
{
    const Vector3f unit(1.0f, 1.0f, 1.0f);
    struct Case
    {
        const char* name;
        std::vector<ProbeSpec> probes;
        // 0 turns probes off, 1 blends between probes, 2 blends with the default as the sky, and 3
        // takes one probe at full weight.
        uint32_t usage;
        // Index of a probe to use whatever its overlap, or -1 for none. The forced row picks a
        // probe 30 units away over one that covers the node.
        int forced;
        int firstTexture, secondTexture;
        // The first texture's share; at 1 the second contributes nothing.
        float weight;
    };
    // Weights come from overlap volumes. In the first row the probe at 1.5 shares 0.5 x 2 x 2 = 2
    // with the node and the one at -1 shares 1 x 2 x 2 = 4, so texture 101 leads with 4/6. In the
    // nested row the small probe shares 1 of 8, leaving 7/8 for the large one.
    const Case cases[] = {
        // The node is the box at the origin with extents 1 (volume 8).
        {"equal importance, neither inside: w1 / (w1 + w2)", {{Vector3f(1.5f, 0, 0), unit, 1, false}, {Vector3f(-1.0f, 0, 0), unit, 1, false}},
            1, -1, 101, 100, 4.0f / (4.0f + 2.0f)},
        {"higher importance first: w1 / V", {{Vector3f(1.5f, 0, 0), unit, 2, false}, {Vector3f(-1.0f, 0, 0), unit, 1, false}}, 1, -1,
            100, 101, 2.0f / 8.0f},
        {"importance before overlap", {{Vector3f(1.5f, 0, 0), unit, 1, false}, {Vector3f(-1.0f, 0, 0), unit, 2, false}}, 1, -1,
            101, 100, 4.0f / 8.0f},
        {"second inside the first: 1 - w2 / V", {{Vector3f(0.5f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), 1, false}, {Vector3f(0, 0, 0), Vector3f(5, 5, 5), 1, false}},
            1, -1, 101, 100, 1.0f - 1.0f / 8.0f},
        {"blend with the sky, a quarter overlap", {{Vector3f(1.0f, 1.0f, 0), unit, 1, false}}, 2, -1, 100, 7, 0.25f},
        {"one probe without the sky", {{Vector3f(1.5f, 0.5f, 0), unit, 1, false}}, 1, -1, 100, 7, 1.0f},
        {"simple usage", {{Vector3f(1.5f, 0, 0), unit, 1, false}, {Vector3f(-1.0f, 0, 0), unit, 1, false}}, 3, -1, 101, 100, 1.0f},
        {"forced probe, the default second", {{Vector3f(30, 0, 0), unit, 1, false}, {Vector3f(0, 0, 0), unit, 1, false}}, 1, 0, 100, 7, 1.0f},
        {"no overlap: the default", {{Vector3f(30, 0, 0), unit, 1, false}}, 1, -1, 7, 7, 0.0f},
        // Each axis is tested on its own: apart on y alone or z alone is no overlap.
        {"apart on y only", {{Vector3f(0, 2.5f, 0), unit, 1, false}}, 1, -1, 7, 7, 0.0f},
        {"apart on z only", {{Vector3f(0.5f, 0, -2.5f), unit, 1, false}}, 1, -1, 7, 7, 0.0f},
        {"touching faces count with the least weight", {{Vector3f(2.0f, 0, 0), unit, 1, false}}, 2, -1, 100, 7, 0.00001f / 8.0f},
        // max(node, NaN) and min(node, NaN) keep the node's side, so that axis spans the node.
        {"a NaN centre spans the node on its axis", {{Vector3f(NAN, 0, 0), unit, 1, false}}, 2, -1, 100, 7, 1.0f},
        {"no probes: the default", {}, 1, -1, 7, 7, 0.0f},
        {"usage off: the default", {{Vector3f(0, 0, 0), unit, 1, false}}, 0, -1, 7, 7, 0.0f},
    };
    const AABB node(Vector3f(0, 0, 0), unit);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ReflectionProbesCullingData data = Snapshot(c.probes);
        ReflectionProbeBlendInfo out;
        ComputeReflectionProbeBlend(data, node, c.usage, c.forced, c.forced >= 0 ? 1 : -1, DefaultInfo(), out);
        EXPECT_EQ(out.probes[0].textureID, c.firstTexture);
        EXPECT_EQ(out.probes[1].textureID, c.secondTexture);
        // The touching row expects about 1.25e-6, less than this tolerance, so its first texture,
        // 100 instead of 7, is what shows that the probe counted.
        EXPECT_NEAR(out.weight, c.weight, 1e-5f);
    }
}

TEST(ReflectionProbeBlending, BoxProjectionGrowsTheEntryToCoverTheNode)
{
    const ReflectionProbesCullingData data = Snapshot({{Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1), 1, true}});
    ReflectionProbeBlendInfo out;
    // The node is taller than the probe, so y grows to the node's size, while x has to stretch
    // over both boxes.
    ComputeReflectionProbeBlend(data, AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 1)), 1, -1, -1, DefaultInfo(), out);
    EXPECT_EQ(out.probes[0].boxProjection, 1.0f);
    // x from -1 to 2.5, y from -2 to 2, z from -1 to 1.
    EXPECT_FLOAT_EQ(out.probes[0].center.x, 0.75f);
    // Half of the 3.5 between -1 and 2.5.
    EXPECT_FLOAT_EQ(out.probes[0].extents.x, 1.75f);
    EXPECT_FLOAT_EQ(out.probes[0].extents.y, 2.0f);
    // The position stays at the probe's own 1.5, although the grown box is now centred on 0.75.
    EXPECT_FLOAT_EQ(out.probes[0].position.x, 1.5f);
}

TEST(ReflectionProbeBlending, ProbeLightingModeOverTheNodeBits)
{
    struct Case
    {
        uint32_t cameraFlags, rendererFlags;
        uint16_t baked, realtime;
        // Matters in the volume rows only when there is a baked lightmap: the mode is then 4 with
        // it and 0 without. With no lightmap it is 6 either way.
        bool allow;
        int mode;
    };
    // The renderer's probe usage starts at bit 16: 1 for probes, 2 for a volume.
    const uint32_t probes = 1u << 16, volume = 2u << 16, bit13 = 1u << 13;
    // 0xFFFF means no lightmap, and the last row expects 0xFFFE not to count as one either. The
    // bit 13 row gives 6 with no probe usage set at all.
    const Case cases[] = {
        {2, probes, 0xFFFF, 3, true, 0},      // a realtime lightmap wins
        {2, volume, 0, 0xFFFF, true, 4},      // volume with a baked lightmap
        {2, volume, 0xFFFF, 0xFFFF, true, 6}, // volume without
        {2, volume, 0xFFFF, 0xFFFF, false, 6},
        {2, volume, 5, 0xFFFF, false, 0},
        {0, probes, 0xFFFF, 0xFFFF, true, 1}, // the camera does not use probes
        {1, bit13, 0xFFFF, 0xFFFF, true, 6},
        {2, 0, 0xFFFE, 0xFFFE, true, 1},
    };
    for (const Case& c : cases)
    {
        RenderNode node;
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.rendererFlags = c.rendererFlags;
        node.lightmapIndex = c.baked;
        node.realtimeLightmapIndex = c.realtime;
        EXPECT_EQ(GetRendererProbeLightingMode(c.cameraFlags, node, c.allow), c.mode)
            << c.cameraFlags << " " << c.rendererFlags << " " << c.baked << " " << c.realtime;
    }
}
} // namespace
