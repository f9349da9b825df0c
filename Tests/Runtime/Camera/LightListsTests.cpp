// Per-renderer light lists: which active lights reach a renderer, their order of importance, the
// deferred paths' renderers that need none, and the offsets with their off-screen flag.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Lighting/RendererLightLists.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// What a test states about a light; the defaults make a plain point light of range 10. The tests
// fill it by position in braces, so a new field belongs at the end or the existing lists change
// their meaning.
struct LightListLight
{
    int type = kLightPoint;
    Vector3f position;
    float range = 10.0f;
    float importance = 1.0f;
    int renderMode = kLightRenderModeAuto;
    int bakedKind = 0;
    int shadows = kLightShadowsNone;
};

// Active lights made in code, in the five runs the light culling produces.
struct LightListScene
{
    // runs: directional, on-screen spot, on-screen point, off-screen spot, off-screen point.
    explicit LightListScene(const std::vector<std::vector<LightListLight>>& runs)
    {
        // The pointers stand in the order of the runs, so run i raises counter i. A scene may give
        // fewer than five runs, and the remaining counters are then left alone.
        int* counts[5] = {&lights.m_DirectionalCount, &lights.m_OnScreenSpotCount, &lights.m_OnScreenPointCount,
            &lights.m_OffScreenSpotCount, &lights.m_OffScreenPointCount};
        for (size_t run = 0; run < runs.size(); ++run)
        {
            for (const LightListLight& l : runs[run])
            {
                SharedLightData* d = SharedLightData::Create(kMemTempAlloc);
                d->m_Type = l.type;
                d->m_Range = l.range;
                d->m_Shadows.m_Type = l.shadows;
                d->m_LocalToWorld.SetTranslate(l.position);
                // The inverse of a pure translation is the opposite translation. No light is
                // rotated, so the spot lights look along +z.
                d->m_WorldToLocal.SetTranslate(-l.position);
                ActiveLight entry;
                entry.light = d; // the scene's own reference
                entry.type = l.type;
                entry.cullingMask = ~0u;
                entry.position = l.position;
                entry.range = l.range;
                entry.importance = l.importance;
                entry.renderMode = l.renderMode;
                entry.bakedKind = l.bakedKind;
                entry.sphere = Vector4f(l.position.x, l.position.y, l.position.z, l.range);
                entry.bounds.m_Center = l.position;
                entry.bounds.m_Extent = Vector3f(l.range, l.range, l.range);
                // Directional lights have no place, so the box is made large enough to meet the
                // bounds of any renderer used here.
                if (l.type == kLightDirectional)
                    entry.bounds.m_Extent = Vector3f(1e30f, 1e30f, 1e30f);
                // The entry's place in this list is the index the results report. It counts on
                // across the runs: with one directional light and one on-screen point, the point
                // is number 1.
                lights.m_Lights.push_back(entry);
                ++*counts[run];
            }
        }
    }
    // The light indices listed for one renderer, in list order and without their importance.
    std::vector<uint32_t> ListOf(const RendererLightLists& out, int renderer) const
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < out.Count(renderer); ++i)
            ids.push_back(out.Begin(renderer)[i].activeLightIndex);
        return ids;
    }
    ActiveLights lights;
};

// A unit cube at the given place. The default lightmap index 0xFFFF means not lightmapped; 0 is
// already a valid lightmap.
LightListRenderer RendererAt(const Vector3f& position, uint16_t lightmapIndex = 0xFFFF)
{
    LightListRenderer r;
    r.worldBounds.m_Center = position;
    r.worldBounds.m_Extent = Vector3f(0.5f, 0.5f, 0.5f);
    r.localBounds.m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    r.localBounds.m_Extent = Vector3f(0.5f, 0.5f, 0.5f);
    r.worldMatrix.SetTranslate(position);
    r.lightmapIndex = lightmapIndex;
    return r;
}

TEST(RendererLightLists, WhichLightsReachARendererAndInWhatOrder)
{
    // The wanted lists hold indices into the scene's lights, and wantImportance runs parallel to
    // want.
    struct Case
    {
        const char* what;
        std::vector<std::vector<LightListLight>> runs;
        LightListRenderer renderer;
        std::vector<uint32_t> want;
        std::vector<float> wantImportance;
    };
    LightListLight bakedDirectional{kLightDirectional, {}, 10.0f, 1.0f, 0, 1};
    LightListLight point{kLightPoint, {0.0f, 0.0f, 0.0f}, 10.0f, 1.0f};
    LightListLight important = point;
    important.renderMode = kLightRenderModeImportant;
    // Deliberately tiny: the mode has to lift it above the bright light. The expected 1000.01 is
    // this 0.01 plus 1000, against 50 for the bright one.
    important.importance = 0.01f;
    LightListLight bright = point;
    bright.importance = 50.0f;
    LightListLight far = point;
    far.position = Vector3f(100.0f, 0.0f, 0.0f);
    // The shadows multiply the importance by 16, so 1 becomes 16 and passes the plain light's 2.
    LightListLight shadowed{kLightDirectional, {}, 10.0f, 1.0f, 0, 0, kLightShadowsSoft};
    LightListLight plain{kLightDirectional, {}, 10.0f, 2.0f};
    LightListLight spot{kLightSpot, {0.0f, 0.0f, 0.0f}, 10.0f, 1.0f};
    // A local light's importance falls with distance. The spot is 5 away with range 10, so the
    // divisor is 1 + 25 * 25 / 100 = 7.25 and the importance about 0.138. The point lights sit at
    // the renderer's centre and keep their full value.
    const Case cases[] = {
        {"a lightmapped renderer does not take a baked directional light", {{bakedDirectional}}, RendererAt({}, 3), {}, {}},
        {"an unlightmapped renderer does", {{bakedDirectional}}, RendererAt({}), {0}, {1.0f}},
        {"an important light precedes every automatic one", {{}, {}, {bright, important}}, RendererAt({}), {1, 0},
            {1000.01f, 50.0f}},
        {"a point light out of reach is not listed", {{}, {}, {far, point}}, RendererAt({}), {1}, {1.0f}},
        {"a shadowed directional light of 1 ranks as 16 against 2", {{plain, shadowed}}, RendererAt({}), {1, 0}, {16.0f, 2.0f}},
        {"the spot cone reaches what lies ahead of it", {{}, {spot}}, RendererAt({0.0f, 0.0f, 5.0f}), {0}, {1.0f / (1.0f + 25.0f * 0.25f)}},
        {"and misses what lies behind it", {{}, {spot}}, RendererAt({0.0f, 0.0f, -5.0f}), {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightListScene scene(c.runs);
        RendererLightLists out;
        ScheduleRendererLightLists(kLightListPathForward, &c.renderer, 1, scene.lights, out);
        // The lists may be filled by jobs, so nothing in out may be read before the fence is done.
        SyncFence(out.fence);
        // One renderer gives two offsets: its start and the end of the list.
        ASSERT_EQ(out.offsets.size(), 2u);
        EXPECT_EQ(scene.ListOf(out, 0), c.want);
        for (size_t i = 0; i < c.wantImportance.size() && i < c.want.size(); ++i)
            EXPECT_FLOAT_EQ(out.Begin(0)[i].importance, c.wantImportance[i]);
        // Gives back the creation's reference, which the entry took over. Clearing the pointer
        // keeps the list from dropping the same reference again.
        for (ActiveLight& a : scene.lights.m_Lights)
            const_cast<SharedLightData*>(a.light)->Release(), a.light = nullptr;
    }
}

TEST(RendererLightLists, DeferredPathsListOnlyRenderersDrawnForward)
{
    // A single directional light reaches every renderer, so a length of 1 means the renderer got a
    // list and 0 that the path skipped it.
    LightListScene scene({{LightListLight{kLightDirectional, {}}}});
    LightListRenderer opaque = RendererAt({});
    LightListRenderer transparent = RendererAt({});
    transparent.maxMaterialQueue = 3000;
    LightListRenderer noDeferredPass = RendererAt({});
    noDeferredPass.deferredPasses = 2; // only the legacy deferred base pass
    LightListRenderer forwardOnly = RendererAt({});
    forwardOnly.forwardOnlyFlags = 3;
    LightListRenderer lightmapped = RendererAt({}, 0);
    const LightListRenderer renderers[] = {opaque, transparent, noDeferredPass, forwardOnly, lightmapped};
    struct Case
    {
        int path;
        int maxRenderTargets;
        std::vector<int> want; // list length per renderer
    };
    // The renderer with nothing but the legacy pass is skipped by the legacy path and listed by
    // the other deferred one. The transparent and the forward-only renderer are listed on all
    // paths.
    const Case cases[] = {
        {kLightListPathForward, 8, {1, 1, 1, 1, 1}},
        {kLightListPathDeferred, 8, {0, 1, 1, 1, 0}},
        {kLightListPathLegacyDeferred, 8, {0, 1, 0, 1, 0}},
        {kLightListPathDeferred, 4, {0, 1, 1, 1, 1}}, // few render targets: lightmapped renderers go forward
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path * 10 + c.maxRenderTargets);
        RendererLightLists out;
        ScheduleRendererLightLists(c.path, renderers, 5, scene.lights, out, c.maxRenderTargets);
        SyncFence(out.fence);
        std::vector<int> got;
        for (int r = 0; r < 5; ++r)
            got.push_back(out.Count(r));
        EXPECT_EQ(got, c.want);
    }
    for (ActiveLight& a : scene.lights.m_Lights)
        const_cast<SharedLightData*>(a.light)->Release(), a.light = nullptr;
}

TEST(RendererLightLists, OffsetsAcrossJobsCarryTheOffScreenBitAndEndWithTheTotal)
{
    // Enough pairs for several jobs: renderers alternate between the on-screen point light's
    // reach and the off-screen one's.
    LightListLight near{kLightPoint, {0.0f, 0.0f, 0.0f}, 2.0f, 5.0f};
    LightListLight off{kLightPoint, {50.0f, 0.0f, 0.0f}, 2.0f, 5.0f};
    // The resulting indices are 0 for the directional light, 1 for the on-screen point and 2 for
    // the off-screen one.
    LightListScene scene({{LightListLight{kLightDirectional, {}}}, {}, {near}, {}, {off}});
    std::vector<LightListRenderer> renderers;
    for (int i = 0; i < 3000; ++i)
        renderers.push_back(RendererAt(i % 2 == 0 ? Vector3f(0.0f, 0.0f, 0.0f) : Vector3f(50.0f, 0.0f, 0.0f)));
    SetMainThreadID();
    // Fixes the processor count before the job system starts, so the split into jobs does not
    // depend on the machine. The 0 after the run lifts the override.
    SetProcessorCountOverride(3);
    CreateJobSystem();
    RendererLightLists out;
    ScheduleRendererLightLists(kLightListPathForward, renderers.data(), static_cast<int>(renderers.size()), scene.lights, out);
    SyncFence(out.fence);
    DestroyJobSystem();
    SetProcessorCountOverride(0);
    ASSERT_EQ(out.offsets.size(), renderers.size() + 1);
    // 3000 renderers with two lights each. The closing offset equals the plain total, so it
    // carries no off-screen bit.
    EXPECT_EQ(out.offsets.back(), 6000u);
    EXPECT_EQ(out.lights.size(), 6000u);
    for (int r = 0; r < 3000; ++r)
    {
        // The offset and the flag share one word, so the bit is masked off first. Renderer r then
        // starts at 2 * r, whichever job wrote its part.
        EXPECT_EQ(out.offsets[r] & ~kRendererLightListOffscreenBit, static_cast<uint32_t>(2 * r));
        // Odd renderers stand at the off-screen point, so theirs are the lists that hold an
        // off-screen light.
        EXPECT_EQ((out.offsets[r] & kRendererLightListOffscreenBit) != 0, r % 2 == 1) << r;
        ASSERT_EQ(scene.ListOf(out, r), (std::vector<uint32_t>{r % 2 == 0 ? 1u : 2u, 0u})) << r;
    }
    for (ActiveLight& a : scene.lights.m_Lights)
        const_cast<SharedLightData*>(a.light)->Release(), a.light = nullptr;
}
} // namespace
