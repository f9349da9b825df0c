#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Geometry/FrustumGeometry.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Tests/Runtime/Camera/Shadows/ShadowTestSupport.h"

using namespace shadowtest;

namespace
{
// The slab test: whether the segment from a to b meets the box.
bool SegmentHitsBox(const Vector3f& a, const Vector3f& b, const AABB& box)
{
    float t0 = 0.0f, t1 = 1.0f;
    const Vector3f d = b - a;
    const Vector3f mn = box.GetMin(), mx = box.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(d[i]) < 1e-12f)
        {
            if (a[i] < mn[i] || a[i] > mx[i])
                return false;
            continue;
        }
        float u0 = (mn[i] - a[i]) / d[i], u1 = (mx[i] - a[i]) / d[i];
        if (u0 > u1)
            std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        if (t0 > t1)
            return false;
    }
    return true;
}

// The fraction of the frustum's edges that ends at the shadow distance.
float ShadowSliceFraction(const CameraShadowParams& camera)
{
    return (camera.shadowDistance - camera.nearClip) / (camera.farClip - camera.nearClip);
}

// Points spread through the camera's shadowed slice: near corners to the far corners pulled to
// the shadow distance.
std::vector<Vector3f> SlicePoints(const CameraShadowParams& camera, int perAxis)
{
    Vector3f corners[8], slice[8];
    GetFrustumCorners(camera.clipToWorld, corners);
    InterpolateFrustumCorners(corners, slice, 0.0f, ShadowSliceFraction(camera));
    std::vector<Vector3f> points;
    for (int i = 0; i < perAxis; ++i)
        for (int j = 0; j < perAxis; ++j)
            for (int k = 0; k < perAxis; ++k)
            {
                const float u = (i + 0.5f) / perAxis, v = (j + 0.5f) / perAxis, w = (k + 0.5f) / perAxis;
                auto bilinear = [u, v](const Vector3f* q) {
                    return (q[0] * (1 - u) + q[1] * u) * (1 - v) + (q[3] * (1 - u) + q[2] * u) * v;
                };
                points.push_back(bilinear(slice) * (1 - w) + bilinear(slice + 4) * w);
            }
    return points;
}

int CountPlanesThrough(const Plane* planes, int count, const Vector3f& a, const Vector3f& b)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        n += std::fabs(planes[i].GetDistanceToPoint(a)) < 1e-3f && std::fabs(planes[i].GetDistanceToPoint(b)) < 1e-3f;
    return n;
}
} // namespace

TEST(ShadowCasterCulling, PointLightOnSidePlaneIsCandidateWithoutSilhouette)
{
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(), 60.0f, 1.0f, 1.0f, 100.0f, 100.0f);
    Plane planes[kMaxShadowCasterPlanes];
    // Beyond the far plane, on (then inside) the left plane: every plane but the far one faces
    // the light; the far plane's edges with the usable side planes are silhouettes.
    const Plane& left = camera.frustumPlanes[0];
    const Vector3f beyond(0, 0, -150);
    const Vector3f onLeft = beyond - left.m_Normal * left.GetDistanceToPoint(beyond);
    ASSERT_LT(std::fabs(left.GetDistanceToPoint(onLeft)), 0.01f);
    const int onCount = BuildShadowCasterPlanes(false, camera.frustumPlanes, camera.clipToWorld, camera.cameraPosition, kLightPoint, onLeft,
        planes, nullptr, 1.0f, 1.0f);
    EXPECT_EQ(onCount, 5 + 3);
    bool leftKept = false;
    for (int i = 0; i < onCount; ++i)
        leftKept = leftKept || (Dot(planes[i].m_Normal, left.m_Normal) > 0.9999f);
    EXPECT_TRUE(leftKept);
    const Vector3f inside = onLeft + left.m_Normal * 0.5f;
    EXPECT_EQ(BuildShadowCasterPlanes(false, camera.frustumPlanes, camera.clipToWorld, camera.cameraPosition, kLightPoint, inside, planes,
                  nullptr, 1.0f, 1.0f),
        5 + 4);
    // A light just behind a plane (by less than 0.01) pushes it back to hold the light.
    const Vector3f behind = onLeft - left.m_Normal * 0.005f;
    const int behindCount = BuildShadowCasterPlanes(false, camera.frustumPlanes, camera.clipToWorld, camera.cameraPosition, kLightPoint,
        behind, planes, nullptr, 1.0f, 1.0f);
    for (int i = 0; i < behindCount; ++i)
        EXPECT_GE(planes[i].GetDistanceToPoint(behind), -1e-4f);
}

TEST(ShadowCasterCulling, DirectionalLightParallelToAnEdgeAddsNoEdgePlane)
{
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(), 60.0f, 1.0f, 1.0f, 100.0f, 100.0f);
    Vector3f corners[8];
    GetFrustumCorners(camera.clipToWorld, corners);
    // The left-bottom edge runs from near corner 0 to far corner 4.
    const Vector3f edge = Normalize(corners[4] - corners[0]);
    const Vector3f across = camera.frustumPlanes[2].m_Normal - camera.frustumPlanes[0].m_Normal;
    Plane planes[kMaxShadowCasterPlanes];
    const Vector3f nearlyParallel = Normalize(edge + across * 1e-4f);
    const int parallel = BuildShadowCasterPlanes(false, camera.frustumPlanes, camera.clipToWorld, camera.cameraPosition, kLightDirectional,
        nearlyParallel, planes, nullptr, 1.0f, 1.0f);
    // Only the facing bottom plane itself holds the edge.
    EXPECT_EQ(CountPlanesThrough(planes, parallel, corners[0], corners[4]), 1);
    const Vector3f tilted = Normalize(edge + across * 0.1f);
    const int tiltedCount = BuildShadowCasterPlanes(false, camera.frustumPlanes, camera.clipToWorld, camera.cameraPosition, kLightDirectional,
        tilted, planes, nullptr, 1.0f, 1.0f);
    EXPECT_EQ(CountPlanesThrough(planes, tiltedCount, corners[0], corners[4]), 2);
    EXPECT_EQ(tiltedCount, parallel + 1);
}

TEST(ShadowCasterCulling, PlanesHoldTheSliceAndStayWithinTen)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (bool orthographic : {false, true})
    {
        const CameraShadowParams camera = MakeShadowCamera(Vector3f(3, 1, 2), 70.0f, 1.5f, 0.5f, 80.0f, 30.0f, orthographic, 6.0f);
        Vector3f corners[8], slice[8];
        GetFrustumCorners(camera.clipToWorld, corners);
        InterpolateFrustumCorners(corners, slice, 0.0f, ShadowSliceFraction(camera));
        for (int trial = 0; trial < 500; ++trial)
        {
            const bool directional = trial % 2 == 0;
            Vector3f v(unit(random), unit(random), unit(random));
            v = directional ? Normalize(v) : camera.cameraPosition + v * 120.0f;
            Plane planes[kMaxShadowCasterPlanes];
            const int count = BuildShadowCasterPlanes(orthographic, camera.frustumPlanes, camera.clipToWorld, camera.cameraPosition,
                directional ? kLightDirectional : kLightPoint, v, planes, nullptr, 1.0f, camera.shadowDistanceOverFar);
            ASSERT_LE(count, kMaxShadowCasterPlanes);
            // The flip rule keeps the shadowed slice inside every plane (for an orthographic camera
            // also with a light between the shadow distance and the far clip).
            for (int i = 0; i < count; ++i)
                for (const Vector3f& corner : slice)
                    ASSERT_GE(planes[i].GetDistanceToPoint(corner), -1e-3f * (1.0f + Magnitude(corner)))
                        << (orthographic ? "orthographic" : "perspective") << " trial " << trial << " plane " << i;
        }
    }
}

// Every box whose shadow (swept away from the light) reaches the shadowed slice is kept.
TEST(ShadowCasterCulling, AgreesWithBruteForceSweep)
{
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(0, 2, 0), 60.0f, 1.3f, 0.5f, 100.0f, 40.0f);
    const std::vector<Vector3f> samples = SlicePoints(camera, 8);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-90.0f, 90.0f);
    std::uniform_real_distribution<float> size(0.1f, 4.0f);
    std::vector<AABB> boxes;
    for (int i = 0; i < 10000; ++i)
        boxes.emplace_back(Vector3f(position(random), position(random) * 0.5f, position(random) - 30.0f),
            Vector3f(size(random), size(random), size(random)));

    struct Light
    {
        int type;
        Vector3f vector;
    } const lights[] = {{kLightDirectional, Normalize(Vector3f(0.3f, -1.0f, -0.4f))},
        {kLightDirectional, Normalize(Vector3f(-0.2f, -0.3f, 1.0f))}, {kLightPoint, Vector3f(10, 30, -20)},
        {kLightPoint, Vector3f(60, 5, 40)}};
    for (const Light& light : lights)
    {
        Plane planes[kMaxShadowCasterPlanes];
        const int count = BuildShadowCasterPlanes(false, camera.frustumPlanes, camera.clipToWorld, camera.cameraPosition, light.type,
            light.vector, planes, nullptr, 1.0f, camera.shadowDistanceOverFar);
        int kept = 0, shadowing = 0;
        for (const AABB& box : boxes)
        {
            const bool keep = IntersectAABBPlanes(box, planes, count);
            kept += keep;
            bool reaches = false;
            for (const Vector3f& p : samples)
            {
                const Vector3f towardLight = light.type == kLightDirectional ? p - light.vector * 1000.0f : light.vector;
                if (SegmentHitsBox(p, towardLight, box))
                {
                    reaches = true;
                    break;
                }
            }
            shadowing += reaches;
            if (reaches)
            {
                ASSERT_TRUE(keep) << "light type " << light.type << " box at " << box.m_Center.x << ", " << box.m_Center.y << ", " << box.m_Center.z;
            }
        }
        // The volume is tighter than keeping everything.
        EXPECT_GT(shadowing, 0);
        EXPECT_LT(kept, 10000);
    }
}

namespace
{
struct ShadowCasterListFixture
{
    CameraShadowParams camera = MakeShadowCamera(Vector3f(), 60.0f, 1.0f, 0.5f, 100.0f, 50.0f);
    std::vector<RendererSceneEntry> entries;
    std::vector<AABB> bounds;

    void Add(Vector3f centre, Vector3f extent, uint32_t castShadows = 1, int layer = 0)
    {
        RendererSceneEntry entry;
        entry.renderer = reinterpret_cast<BaseRenderer*>(0x10);
        entry.layer = layer;
        entry.cullingFlags = castShadows << RendererSceneEntry::kCastShadowsShift;
        entries.push_back(entry);
        bounds.emplace_back(centre, extent);
    }
};
} // namespace

TEST(ShadowCasterCulling, CasterPredicatesAndShadowRange)
{
    ShadowCasterListFixture f;
    LightCullInfo info;
    info.camera = &f.camera;
    RendererSceneEntry entry;
    entry.layer = 3;
    const AABB box(Vector3f(0, 0, -20), Vector3f(1, 1, 1));
    // Shadow casting off: never a caster, whatever its bounds.
    EXPECT_FALSE(IsShadowCasterForLight(info, entry, box));
    for (uint32_t mode : {1u, 2u, 3u})
    {
        entry.cullingFlags = mode << RendererSceneEntry::kCastShadowsShift;
        EXPECT_TRUE(IsShadowCasterForLight(info, entry, box)) << mode;
    }
    info.cullingMask = ~(1u << 3);
    EXPECT_FALSE(IsShadowCasterForLight(info, entry, box));
    info.cullingMask = ~0u;

    // Layer distances: spherical from the camera position, planar along the far-plane normal.
    f.camera.layerCullDistances[3] = 15.0f;
    f.camera.sphericalLayerCulling = true;
    EXPECT_FALSE(IsShadowCasterForLight(info, entry, box));
    EXPECT_TRUE(IsShadowCasterForLight(info, entry, AABB(Vector3f(0, 0, -14), Vector3f(1, 1, 1))));
    EXPECT_TRUE(IsShadowCasterForLight(info, entry, AABB(Vector3f(0, 0, -15), Vector3f())));
    f.camera.sphericalLayerCulling = false;
    // Planar: the box reaches z = -19 + ... (centre -20 ± 1) beyond 15 units: outside; at -15.5 it touches.
    EXPECT_FALSE(IsShadowCasterForLight(info, entry, box));
    EXPECT_TRUE(IsShadowCasterForLight(info, entry, AABB(Vector3f(5, 0, -15.5f), Vector3f(1, 1, 1))));
    // Far to the side but within the planar distance: kept (spherical would drop it).
    const AABB aside(Vector3f(30, 0, -10), Vector3f(1, 1, 1));
    EXPECT_TRUE(IsShadowCasterForLight(info, entry, aside));
    f.camera.sphericalLayerCulling = true;
    EXPECT_FALSE(IsShadowCasterForLight(info, entry, aside));

    // Shadow range: the far plane without the fade sphere, the sphere with it.
    EXPECT_TRUE(InShadowRange(f.camera, AABB(Vector3f(0, 0, -49), Vector3f(0.5f, 0.5f, 0.5f))));
    EXPECT_FALSE(InShadowRange(f.camera, AABB(Vector3f(0, 0, -52), Vector3f(0.5f, 0.5f, 0.5f))));
    ComputeCameraShadowFade(kShadowProjectionStableFit, f.camera);
    const float k = ShadowFadeSphereK(false, 60.0f);
    const float reach = k * 50.0f + (1.0f - k) * 50.0f; // the sphere's far point on the axis
    EXPECT_TRUE(InShadowRange(f.camera, AABB(Vector3f(0, 0, -reach + 0.4f), Vector3f(0.5f, 0.5f, 0.5f))));
    EXPECT_FALSE(InShadowRange(f.camera, AABB(Vector3f(0, 0, -reach - 0.6f), Vector3f(0.5f, 0.5f, 0.5f))));
    EXPECT_TRUE(InShadowRange(f.camera, AABB(f.camera.fadeCenter, Vector3f())));
    const float nan = std::nanf("");
    EXPECT_FALSE(InShadowRange(f.camera, AABB(Vector3f(nan, 0, 0), Vector3f(1, 1, 1))));
}

TEST(ShadowCasterCulling, EmptyListsScheduleNothing)
{
    ShadowCasterListFixture f;
    ShadowLight sun(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    ShadowCasterCullingContext context;
    context.camera = &f.camera;
    ShadowCasterCullingLight record;
    SetupLightCullingParameters(*sun.light, context, record);
    // The context's own fence stands in for the camera culling's.
    JobFence cameraFence;
    ScheduleJob(cameraFence, [](void*) {}, nullptr);
    context.fence = cameraFence;
    ScheduleShadowCasterCulling(&record, 0, 1, context);
    EXPECT_EQ(record.fence.group, context.fence.group);
    EXPECT_EQ(record.fence.version, context.fence.version);
    for (const IndexList& list : record.casters)
        EXPECT_EQ(list.size, 0);
    SyncFence(cameraFence);
}

// A range culled against the plain per-renderer tests (the renderer's own flags and scene, the
// packed-plane test, IsShadowCasterForLight, the spot and point volumes) and their boxes' union:
// every light kind with 0 to 3 groups of planes, renderers that are gone, removed, in another
// scene, not casting, on a masked layer, on layers with a cull distance (NaN too), with NaN,
// infinite or inverted boxes; empty, single and odd ranges, ranges around and across groups of
// eight renderers (from odd starts too); bounds that start non-empty.
TEST(ShadowCasterCulling, RangeCullingMatchesThePlainTests)
{
    ShadowCasterListFixture f;
    f.camera.layerCullDistances[2] = 30.0f;
    f.camera.layerCullDistances[4] = std::nanf("");
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-60.0f, 60.0f), size(0.1f, 3.0f);
    const int count = 4100;
    for (int i = 0; i < count; ++i)
    {
        f.Add(Vector3f(position(random), position(random), position(random) - 20.0f), Vector3f(size(random), size(random), size(random)),
            uint32_t(i * 7) % 4, i % 6);
        RendererSceneEntry& entry = f.entries.back();
        AABB& box = f.bounds.back();
        if (i % 53 == 0)
            entry.renderer = nullptr;
        if (i % 47 == 0)
            entry.cullingFlags |= RendererSceneEntry::kRemovedWhileBusyBit;
        if (i % 31 == 0)
            entry.cullScene = int64_t(1) << 5;
        if (i % 61 == 0)
            box.m_Center.x = std::nanf("");
        if (i % 67 == 0)
            box.m_Extent.y = std::nanf("");
        if (i % 71 == 0)
            box.m_Extent = -box.m_Extent;
        if (i % 73 == 0)
            box.m_Center.z = -INFINITY;
    }
    // Planes with the origin's neighbourhood inside, so that some boxes pass every one.
    Plane planes[kMaxShadowCasterPlanes];
    for (Plane& plane : planes)
    {
        const Vector3f normal = Normalize(Vector3f(position(random), position(random), position(random)));
        plane = Plane(normal, 20.0f + std::fabs(position(random)) * 0.5f);
    }
    const RendererCullData list{f.entries.data(), f.bounds.data(), uint32_t(count)};
    ShadowCasterCullingContext context;
    context.camera = &f.camera;
    context.sceneMask = ~(uint64_t(1) << 5);

    ShadowLight sun(kLightDirectional, Vector3f(), Vector3f(0.2f, -1.0f, -0.3f));
    ShadowLight point(kLightPoint, Vector3f(10, 5, -20));
    point.light->m_Range = 35.0f;
    ShadowLight spot(kLightSpot, Vector3f(0, 30, -20), Vector3f(0, -1, 0));
    spot.light->m_Range = 60.0f;
    spot.light->m_CotanHalfSpotAngle = 1.0f;
    const int ranges[][2] = {{0, 0}, {5, 6}, {0, 7}, {0, 8}, {3, 12}, {1, 17}, {1, 4098}, {0, count}};
    for (const SharedLightData* light : {sun.light, point.light, spot.light})
        for (int planeCount : {0, 1, 4, 5, 8, 10})
            for (const auto& range : ranges)
                for (bool wantBounds : {false, true})
                {
                    SCOPED_TRACE(testing::Message() << "light " << light->m_Type << " planes " << planeCount << " range " << range[0]
                                                    << "-" << range[1] << " bounds " << wantBounds);
                    ShadowCasterCullingLight record;
                    SetupLightCullingParameters(*light, context, record);
                    record.info.cullingMask = ~(1u << 3);
                    for (int p = 0; p < planeCount; ++p)
                        record.planes[p] = planes[p];
                    record.planeCount = planeCount;
                    record.paddedPlaneCount = PackPlanes(record.planes, planeCount, record.packedPlanes);

                    const MinMaxAABB start(Vector3f(-1, -2, -3), Vector3f(1, 2, 3));
                    MinMaxAABB expectedBounds = start;
                    std::vector<int32_t> expected;
                    for (int i = range[0]; i < range[1]; ++i)
                    {
                        const RendererSceneEntry& entry = f.entries[size_t(i)];
                        const AABB& box = f.bounds[size_t(i)];
                        if (entry.renderer == nullptr || (entry.cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) != 0 ||
                            (uint64_t(entry.cullScene) & context.sceneMask) == 0)
                            continue;
                        if (record.paddedPlaneCount > 0 && !IntersectAABBPackedPlanes(box, record.packedPlanes, record.paddedPlaneCount))
                            continue;
                        if (!IsShadowCasterForLight(record.info, entry, box))
                            continue;
                        if (light->m_Type == kLightSpot && !IntersectAABBPlanes(box, record.info.spotPlanes, 6))
                            continue;
                        if (light->m_Type == kLightPoint && !IntersectAABBSphere(box, record.info.pointSphere))
                            continue;
                        expected.push_back(i);
                        expectedBounds.Encapsulate(box.GetMin());
                        expectedBounds.Encapsulate(box.GetMax());
                    }
                    if (range[1] - range[0] > 1000)
                        EXPECT_GT(expected.size(), 10u);

                    std::vector<int32_t> out(size_t(range[1] - range[0]) + 1, -1);
                    MinMaxAABB bounds = start;
                    const int kept = CullShadowCasterRange(record, context, list, range[0], range[1], out.data(), wantBounds ? &bounds : nullptr);
                    ASSERT_GE(kept, 0);
                    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + kept), expected);
                    EXPECT_EQ(out.back(), -1); // nothing written past the range's own slots
                    if (wantBounds)
                    {
                        EXPECT_EQ(bounds.m_Min, expectedBounds.m_Min);
                        EXPECT_EQ(bounds.m_Max, expectedBounds.m_Max);
                    }
                    else
                    {
                        EXPECT_EQ(bounds.m_Min, start.m_Min);
                    }
                }
}

// The union of the kept boxes is the one-at-a-time union's to the bit: of corners at +0 and -0 on
// an axis's bound, the first in the list's order (each box's min corner before its max) stays,
// however the renderers fall into groups. Random boxes of signed zeros (x at or above 0, y at or
// below, z zero: the bounds meet 0 on every axis), kept whole (no planes), in lists around the
// group size.
TEST(ShadowCasterCulling, RangeCullingBoundsKeepTheFirstZeroSign)
{
    const float centres[3][4] = {{0.0f, -0.0f, 1.0f, 2.0f}, {0.0f, -0.0f, -1.0f, -2.0f}, {0.0f, -0.0f, 0.0f, -0.0f}};
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pick(0, 3);
    ShadowLight sun(kLightDirectional, Vector3f(), Vector3f(0.2f, -1.0f, -0.3f));
    for (int length : {8, 13, 16, 40})
        for (int trial = 0; trial < 200; ++trial)
        {
            ShadowCasterListFixture f;
            for (int i = 0; i < length; ++i)
            {
                Vector3f centre, extent;
                for (int axis = 0; axis < 3; ++axis)
                {
                    centre[axis] = centres[axis][pick(random)];
                    extent[axis] = pick(random) % 2 == 0 ? 0.0f : -0.0f;
                }
                f.Add(centre, extent);
            }
            const RendererCullData list{f.entries.data(), f.bounds.data(), uint32_t(length)};
            ShadowCasterCullingContext context;
            context.camera = &f.camera;
            ShadowCasterCullingLight record;
            SetupLightCullingParameters(*sun.light, context, record);
            record.planeCount = record.paddedPlaneCount = 0;

            MinMaxAABB expected;
            for (const AABB& box : f.bounds)
            {
                expected.Encapsulate(box.GetMin());
                expected.Encapsulate(box.GetMax());
            }
            std::vector<int32_t> out(static_cast<size_t>(length));
            MinMaxAABB bounds;
            ASSERT_EQ(CullShadowCasterRange(record, context, list, 0, length, out.data(), &bounds), length);
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_EQ(std::signbit(bounds.m_Min[axis]), std::signbit(expected.m_Min[axis])) << "length " << length << " axis " << axis;
                EXPECT_EQ(std::signbit(bounds.m_Max[axis]), std::signbit(expected.m_Max[axis])) << "length " << length << " axis " << axis;
                EXPECT_EQ(bounds.m_Min[axis], expected.m_Min[axis]);
                EXPECT_EQ(bounds.m_Max[axis], expected.m_Max[axis]);
            }
        }
}
