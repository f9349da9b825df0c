#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Simd/Simd4.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Jobs/RangeClaims.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/ProcessorFeatures.h"

#if ONDREL_RUNTIME_AVX && defined(__SSE2__)
#include <immintrin.h>
#endif

namespace
{
// Clip-space direction of each frustum plane: left, right, bottom, top, near, far.
constexpr float kPlaneAxis[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
// Side planes walked around the frustum: left, bottom, right, top.
constexpr int kSideCycle[4] = {0, 2, 1, 3};

Vector3f ClipPointToWorld(const Matrix4x4f& clipToWorld, const Vector3f& clip)
{
    const float* m = clipToWorld.GetPtr();
    const float x = m[0] * clip.x + m[4] * clip.y + m[8] * clip.z + m[12];
    const float y = m[1] * clip.x + m[5] * clip.y + m[9] * clip.z + m[13];
    const float z = m[2] * clip.x + m[6] * clip.y + m[10] * clip.z + m[14];
    const float w = m[3] * clip.x + m[7] * clip.y + m[11] * clip.z + m[15];
    if (!(std::fabs(w) > 1e-7f))
        return Vector3f();
    return Vector3f(x / w, y / w, z / w);
}

struct CasterPlaneBuilder
{
    bool isOrthographic;
    const Plane* frustum;
    const Matrix4x4f* clipToWorld;
    Vector3f cameraPosition;
    bool directional;
    Vector3f lightVector;
    float nearFraction, farFraction;

    Vector3f EdgePoint(const Vector3f& clip) const
    {
        const Vector3f p = ClipPointToWorld(*clipToWorld, clip);
        if (isOrthographic)
        {
            // The edge's end on the frustum's own near or far plane: the far plane stands at the
            // shadow distance, not at the far clip, and an end beyond it would let a light
            // between the two cut the shadowed view with its edge plane.
            const Vector3f other = ClipPointToWorld(*clipToWorld, Vector3f(clip.x, clip.y, -clip.z));
            const Plane& plane = frustum[clip.z < 0.0f ? 4 : 5];
            const Vector3f along = p - other;
            const float denominator = Dot(plane.m_Normal, along);
            if (!(std::fabs(denominator) > 1e-12f))
                return p;
            const float t = -plane.GetDistanceToPoint(other) / denominator;
            return std::isfinite(t) ? other + along * t : p;
        }
        const float f = clip.z < 0.0f ? nearFraction : farFraction;
        return cameraPosition + (p - cameraPosition) * f;
    }

    // The plane through the edge shared by planes a and b (c picks the edge's two ends) that
    // holds the light direction or position; false when the edge and light make no plane.
    bool EdgePlane(int a, int b, int c, Plane& out) const
    {
        Vector3f ab(kPlaneAxis[a][0] + kPlaneAxis[b][0], kPlaneAxis[a][1] + kPlaneAxis[b][1], kPlaneAxis[a][2] + kPlaneAxis[b][2]);
        const Vector3f dc(kPlaneAxis[c][0], kPlaneAxis[c][1], kPlaneAxis[c][2]);
        const Vector3f p0 = EdgePoint(ab - dc);
        const Vector3f p1 = EdgePoint(ab + dc);
        Vector3f normal;
        if (directional)
        {
            Vector3f e = p1 - p0;
            const float length = Magnitude(e);
            e = length > 1e-5f ? e / length : Vector3f();
            normal = Cross(e, lightVector);
            const float n = Magnitude(normal);
            if (!(n >= 0.001f))
                return false;
            normal = normal / n;
        }
        else
        {
            normal = Cross(p1 - p0, lightVector - p0);
            const float n = Magnitude(normal);
            if (!(n >= 1e-5f))
                return false;
            normal = normal / n;
        }
        Plane plane(normal, -Dot(normal, p0));
        // The frustum lies on the positive side of both planes of the edge.
        const Vector3f inside = frustum[a].m_Normal + frustum[b].m_Normal;
        if (Dot(plane.m_Normal, inside) < 0.0f)
            plane = Plane(-plane.m_Normal, -plane.m_Distance);
        out = plane;
        return true;
    }
};
} // namespace

int BuildShadowCasterPlanes(bool isOrthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
    const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector, Plane outPlanes[kMaxShadowCasterPlanes],
    const bool* skipPlane, float nearFraction, float farFraction)
{
    const bool directional = lightType == 1;
    bool facing[6], usable[6];
    int count = 0;
    auto skipped = [skipPlane](int i) { return skipPlane != nullptr && skipPlane[i]; };
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = frustumPlanes[i];
        bool candidate;
        if (directional)
        {
            facing[i] = Dot(plane.m_Normal, lightVector) < 0.0f;
            usable[i] = true;
            candidate = facing[i];
        }
        else
        {
            const float s = plane.m_Distance + Dot(plane.m_Normal, lightVector);
            if (s <= -0.01f)
            {
                facing[i] = false;
                usable[i] = true;
                candidate = false;
            }
            else
            {
                facing[i] = true;
                usable[i] = s >= 0.01f;
                // A plane the light lies just behind is moved back to hold it.
                if (s < 0.0f)
                    plane.m_Distance -= s;
                candidate = true;
            }
        }
        if (candidate && !skipped(i) && count < kMaxShadowCasterPlanes)
            outPlanes[count++] = plane;
    }

    const CasterPlaneBuilder builder{isOrthographic, frustumPlanes, &clipToWorld, cameraPosition, directional, lightVector,
        nearFraction, farFraction};
    for (int k = 0; k < 4 && count < kMaxShadowCasterPlanes; ++k)
    {
        const int a = kSideCycle[k], b = kSideCycle[(k + 1) & 3];
        if (skipped(a) || facing[a] == facing[b] || !usable[a] || !usable[b])
            continue;
        Plane plane;
        if (builder.EdgePlane(a, b, 5, plane))
            outPlanes[count++] = plane;
    }
    for (int cap = 4; cap <= 5; ++cap)
    {
        if (skipped(cap))
            continue;
        for (int k = 0; k < 4 && count < kMaxShadowCasterPlanes; ++k)
        {
            const int a = kSideCycle[k], b = kSideCycle[(k + 1) & 3];
            if (facing[cap] == facing[a] || !usable[cap] || !usable[a])
                continue;
            Plane plane;
            if (builder.EdgePlane(cap, a, b, plane))
                outPlanes[count++] = plane;
        }
    }
    return count;
}

bool SkipsStaticLightmappedCasters(const SharedLightData& light, bool visibleSetsHaveShadowMask)
{
    return (visibleSetsHaveShadowMask && light.m_BakingOutput.occlusionMaskChannel != -1) || light.GetBakedKind() != 0;
}

namespace
{
bool BoxInFrontOfPlane(const AABB& box, const Plane& plane)
{
    return IntersectAABBPlanes(box, &plane, 1);
}

bool HasStaticLightmap(const RendererSceneEntry& entry)
{
    return entry.renderer != nullptr && entry.renderer->GetLightmapIndex() < 0xFFFE;
}
} // namespace

bool IsShadowCasterForLight(const LightCullInfo& info, const RendererSceneEntry& entry, const AABB& bounds)
{
    if ((entry.cullingFlags >> RendererSceneEntry::kCastShadowsShift) == 0)
        return false;
    if (info.skipStaticLightmapped && HasStaticLightmap(entry))
        return false;
    const int layer = entry.layer & 31;
    if ((info.cullingMask & (1u << layer)) == 0)
        return false;
    const CameraShadowParams& camera = *info.camera;
    const float distance = camera.layerCullDistances[layer];
    if (distance == 0.0f)
        return true;
    if (camera.sphericalLayerCulling)
        return !(SqrMagnitude(bounds.m_Center - camera.cameraPosition) > distance * distance);
    const Plane far(camera.frustumPlanes[5].m_Normal, camera.farPlaneBase + distance);
    return BoxInFrontOfPlane(bounds, far);
}

bool InShadowRange(const CameraShadowParams& camera, const AABB& bounds)
{
    if (!camera.useSphereFade)
        return BoxInFrontOfPlane(bounds, camera.frustumPlanes[5]);
    if (SqrMagnitude(bounds.m_Center - camera.fadeCenter) <= camera.fadeRadiusSquared)
        return true;
    return IntersectAABBSphere(bounds, Sphere(camera.fadeCenter, camera.fadeRadius));
}

MinMaxAABB UnionBounds(const AABB* bounds, const int32_t* indices, int count)
{
    MinMaxAABB out;
    for (int i = 0; i < count; ++i)
    {
        const AABB& box = bounds[indices[i]];
        out.Encapsulate(box.GetMin());
        out.Encapsulate(box.GetMax());
    }
    return out;
}

void SetupLightCullingParameters(const SharedLightData& light, const ShadowCasterCullingContext& context,
    ShadowCasterCullingLight& record)
{
    const CameraShadowParams& camera = *context.camera;
    record.light = &light;
    const bool directional = light.m_Type == kLightDirectional;
    const Vector3f position = light.m_LocalToWorld.GetPosition();
    const Vector3f lightVector = directional ? light.m_LocalToWorld.GetAxisZ() : position;
    record.planeCount = BuildShadowCasterPlanes(camera.isOrthographic, camera.frustumPlanes, camera.clipToWorld,
        camera.cameraPosition, light.m_Type, lightVector, record.planes, nullptr, 1.0f, camera.shadowDistanceOverFar);
    record.paddedPlaneCount = PackPlanes(record.planes, record.planeCount, record.packedPlanes);
    LightCullInfo& info = record.info;
    info.camera = &camera;
    info.skipStaticLightmapped = SkipsStaticLightmappedCasters(light, context.visibleSetsHaveShadowMask);
    info.cullingMask = camera.cullingMask & light.m_CullingMask;
    info.lightType = light.m_Type;
    info.pointSphere = Sphere(position, light.m_Range);
    if (light.m_Type == kLightSpot)
    {
        // The spot frustum: perspective with the spot cotangent, near 0.0001, far the range,
        // looking down the light's forward axis.
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 0.0001f, light.m_Range);
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f clip = projection;
        clip *= flip;
        clip *= light.m_WorldToLocal;
        // Planes from the rows of the world-to-clip matrix (w ± x, w ± y, w ± z).
        const float* m = clip.GetPtr();
        auto row = [m](int r) { return Vector4f(m[r], m[4 + r], m[8 + r], m[12 + r]); };
        const Vector4f rx = row(0), ry = row(1), rz = row(2), rw = row(3);
        const Vector4f rows[6] = {Vector4f(rw.x + rx.x, rw.y + rx.y, rw.z + rx.z, rw.w + rx.w),
            Vector4f(rw.x - rx.x, rw.y - rx.y, rw.z - rx.z, rw.w - rx.w), Vector4f(rw.x + ry.x, rw.y + ry.y, rw.z + ry.z, rw.w + ry.w),
            Vector4f(rw.x - ry.x, rw.y - ry.y, rw.z - ry.z, rw.w - ry.w), Vector4f(rw.x + rz.x, rw.y + rz.y, rw.z + rz.z, rw.w + rz.w),
            Vector4f(rw.x - rz.x, rw.y - rz.y, rw.z - rz.z, rw.w - rz.w)};
        for (int i = 0; i < 6; ++i)
        {
            const Vector3f n(rows[i].x, rows[i].y, rows[i].z);
            const float length = Magnitude(n);
            info.spotPlanes[i] = length > 0.0f ? Plane(n / length, rows[i].w / length) : Plane(n, rows[i].w);
        }
    }
}

namespace
{
// IntersectAABBPackedPlanes with the light's planes held across the range: the same sums in the
// same order, so the same answer, without a call and the planes' loads per renderer.
template <int Groups>
struct HeldCasterPlanes
{
    simd::float4 nx[Groups], ny[Groups], nz[Groups], d[Groups], ax[Groups], ay[Groups], az[Groups];

    explicit HeldCasterPlanes(const PackedPlanes4* planes)
    {
        for (int g = 0; g < Groups; ++g)
        {
            nx[g] = simd::Load(planes[g].nx);
            ny[g] = simd::Load(planes[g].ny);
            nz[g] = simd::Load(planes[g].nz);
            d[g] = simd::Load(planes[g].d);
            ax[g] = simd::Abs(nx[g]);
            ay[g] = simd::Abs(ny[g]);
            az[g] = simd::Abs(nz[g]);
        }
    }

    bool Intersects(const AABB& box) const
    {
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        const simd::float4 cx = simd::Splat(c.x), cy = simd::Splat(c.y), cz = simd::Splat(c.z);
        const simd::float4 ex = simd::Splat(e.x), ey = simd::Splat(e.y), ez = simd::Splat(e.z);
        const simd::float4 zero = simd::Zero();
        for (int g = 0; g < Groups; ++g)
        {
            simd::float4 distance = simd::MulAdd(nx[g], cx, simd::MulAdd(ny[g], cy, simd::MulAdd(nz[g], cz, d[g])));
            distance = simd::MulAdd(ax[g], ex, simd::MulAdd(ay[g], ey, simd::MulAdd(az[g], ez, distance)));
            if (simd::AnyLess(distance, zero))
                return false;
        }
        // A NaN component fails the box, as the plain test does. It makes every sum NaN, which
        // fails no plane, so the test waits for the few boxes the planes keep.
        return !((c.x != c.x) | (c.y != c.y) | (c.z != c.z) | (e.x != e.x) | (e.y != e.y) | (e.z != e.z));
    }
};

template <>
struct HeldCasterPlanes<0>
{
    explicit HeldCasterPlanes(const PackedPlanes4*) {}
    bool Intersects(const AABB&) const { return true; } // no planes: no plane test
};

static_assert(RendererSceneEntry::kRemovedWhileBusyBit == 1u << 29 && RendererSceneEntry::kCastShadowsShift == 30,
    "the culling flags' top three bits are the removed bit and the cast-shadows mode");

// MinMaxAABB::Encapsulate, inlined into the culling loop: a NaN component compares false and
// leaves its axis alone.
inline void EncapsulateKeptCorner(MinMaxAABB& box, const Vector3f& p)
{
    box.m_Min.x = p.x < box.m_Min.x ? p.x : box.m_Min.x;
    box.m_Max.x = p.x > box.m_Max.x ? p.x : box.m_Max.x;
    box.m_Min.y = p.y < box.m_Min.y ? p.y : box.m_Min.y;
    box.m_Max.y = p.y > box.m_Max.y ? p.y : box.m_Max.y;
    box.m_Min.z = p.z < box.m_Min.z ? p.z : box.m_Min.z;
    box.m_Max.z = p.z > box.m_Max.z ? p.z : box.m_Max.z;
}

// The range's loop for a light with Groups groups of packed planes. The rest of
// IsShadowCasterForLight and the spot and point volumes run only for renderers on the layers in
// fullTestLayers; for the others IsShadowCasterForLight holds once the cheap tests do.
template <int Groups>
int CullCasterRangeWithPlanes(const ShadowCasterCullingLight& record, const ShadowCasterCullingContext& context,
    const RendererCullData& list, int begin, int end, int32_t* out, MinMaxAABB* bounds, uint32_t fullTestLayers)
{
    const LightCullInfo& info = record.info;
    const HeldCasterPlanes<Groups> planes(record.packedPlanes);
    const uint64_t sceneMask = context.sceneMask;
    const uint32_t cullingMask = info.cullingMask;
    // The box grows in a local and is written once: the ranges' accumulators sit side by side,
    // and ranges culled at once on several threads would otherwise fight over their cache line
    // at every kept caster.
    MinMaxAABB kept;
    int count = 0;
    for (int i = begin; i < end; ++i)
    {
        const RendererSceneEntry& entry = list.entries[i];
        const uint32_t flags = entry.cullingFlags;
        const uint32_t layerBit = 1u << (entry.layer & 31);
        // The cheap parts of IsShadowCasterForLight with the renderer's own tests, in one branch:
        // a renderer that is gone, casts no shadows or whose layer the light or camera leaves out
        // needs no plane test.
        // The flags' top three bits are the removed bit and the cast-shadows mode: listed for
        // 0b010, 0b100 and 0b110 (a mode, not removed), the set bits of 0x54.
        const bool listed = (entry.renderer != nullptr) & (((0x54u >> (flags >> 29)) & 1u) != 0) &
                            ((static_cast<uint64_t>(entry.cullScene) & sceneMask) != 0) & ((cullingMask & layerBit) != 0);
        if (!listed)
            continue;
        const AABB& box = list.bounds[i];
        if (!planes.Intersects(box))
            continue;
        if ((fullTestLayers & layerBit) != 0)
        {
            if (!IsShadowCasterForLight(info, entry, box))
                continue;
            if (info.lightType == kLightSpot && !IntersectAABBPlanes(box, info.spotPlanes, 6))
                continue;
            if (info.lightType == kLightPoint && !IntersectAABBSphere(box, info.pointSphere))
                continue;
        }
        out[count++] = i;
        if (bounds != nullptr)
        {
            EncapsulateKeptCorner(kept, box.GetMin());
            EncapsulateKeptCorner(kept, box.GetMax());
        }
    }
    if (bounds != nullptr && count > 0)
    {
        // Axis by axis: an axis the kept boxes left empty (NaN extents) leaves the box's alone.
        bounds->m_Min = Vector3f(std::min(bounds->m_Min.x, kept.m_Min.x), std::min(bounds->m_Min.y, kept.m_Min.y),
            std::min(bounds->m_Min.z, kept.m_Min.z));
        bounds->m_Max = Vector3f(std::max(bounds->m_Max.x, kept.m_Max.x), std::max(bounds->m_Max.y, kept.m_Max.y),
            std::max(bounds->m_Max.z, kept.m_Max.z));
    }
    return count;
}

#if ONDREL_RUNTIME_AVX && defined(__SSE2__)
#define ONDREL_CASTER_AVX __attribute__((target("avx")))

// The renderers' own tests and the light's and camera's masks, as in the range loop above.
inline bool IsListedCaster(const RendererSceneEntry& entry, uint64_t sceneMask, uint32_t cullingMask)
{
    const uint32_t flags = entry.cullingFlags;
    const uint32_t layerBit = 1u << (entry.layer & 31);
    return (entry.renderer != nullptr) & (((0x54u >> (flags >> 29)) & 1u) != 0) &
           ((static_cast<uint64_t>(entry.cullScene) & sceneMask) != 0) & ((cullingMask & layerBit) != 0);
}

// For each four-lane mask, the positions of its set lanes from the front (the rest 0): the kept
// lanes' indices are written as one store of four, of which the mask's count are kept.
struct alignas(16) KeptLaneTable
{
    int32_t lanes[16][4];
    constexpr KeptLaneTable() : lanes()
    {
        for (int mask = 0; mask < 16; ++mask)
        {
            int n = 0;
            for (int lane = 0; lane < 4; ++lane)
                if ((mask >> lane) & 1)
                    lanes[mask][n++] = lane;
        }
    }
};
constexpr KeptLaneTable kKeptLanes;

// The light's planes for eight boxes at once: each coefficient in all eight lanes, the normal's
// absolute values beside it.
struct alignas(32) WideCasterPlane
{
    __m256 nx, ny, nz, d, ax, ay, az;
};

// The range loop eight renderers at a time, for the whole groups of eight from begin; returns
// how many renderers it covered (a multiple of eight) and the kept count in keptCount. The box
// test is the packed-plane test's: per plane the same products and sums in the same order, a box
// outside when one of them is below 0 and any NaN component failing it when there are planes,
// so every renderer gets the same answer. The plane pass has no branch on the boxes: the boxes
// it keeps (about one in ten in a typical view) go out as candidates, and a second pass runs the
// renderers' own tests and the rest of the caster test on them alone, compacting the list in
// place and uniting the kept boxes one at a time in order, as the loop above does.
template <int PlaneCount>
ONDREL_CASTER_AVX int CullCasterGroupsOfEight(const ShadowCasterCullingLight& record, const ShadowCasterCullingContext& context,
    const RendererCullData& list, int begin, int end, int32_t* out, MinMaxAABB* bounds, uint32_t fullTestLayers, int& keptCount)
{
    const LightCullInfo& info = record.info;
    WideCasterPlane planes[PlaneCount > 0 ? PlaneCount : 1];
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    for (int p = 0; p < PlaneCount; ++p)
    {
        const PackedPlanes4& group = record.packedPlanes[p / 4];
        WideCasterPlane& plane = planes[p];
        plane.nx = _mm256_set1_ps(group.nx[p % 4]);
        plane.ny = _mm256_set1_ps(group.ny[p % 4]);
        plane.nz = _mm256_set1_ps(group.nz[p % 4]);
        plane.d = _mm256_set1_ps(group.d[p % 4]);
        plane.ax = _mm256_andnot_ps(signBit, plane.nx);
        plane.ay = _mm256_andnot_ps(signBit, plane.ny);
        plane.az = _mm256_andnot_ps(signBit, plane.nz);
    }
    const uint64_t sceneMask = context.sceneMask;
    const uint32_t cullingMask = info.cullingMask;
    const __m256 zero = _mm256_setzero_ps();
    int candidates = 0;
    const int groupsEnd = begin + (end - begin) / 8 * 8;
    for (int i = begin; i < groupsEnd; i += 8)
    {
        // Boxes i…i+3 in the low halves and i+4…i+7 in the high halves, then each component in
        // its own register, a renderer to a lane.
        const float* f = reinterpret_cast<const float*>(list.bounds + i);
        static_assert(sizeof(AABB) == 6 * sizeof(float), "an AABB is its centre and extents");
        const __m256 p0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 0)), _mm_loadu_ps(f + 24), 1);
        const __m256 p1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 6)), _mm_loadu_ps(f + 30), 1);
        const __m256 p2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 12)), _mm_loadu_ps(f + 36), 1);
        const __m256 p3 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 18)), _mm_loadu_ps(f + 42), 1);
        const __m256 q0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 2)), _mm_loadu_ps(f + 26), 1);
        const __m256 q1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 8)), _mm_loadu_ps(f + 32), 1);
        const __m256 q2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 14)), _mm_loadu_ps(f + 38), 1);
        const __m256 q3 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 20)), _mm_loadu_ps(f + 44), 1);
        const __m256 t0 = _mm256_unpacklo_ps(p0, p1), t1 = _mm256_unpackhi_ps(p0, p1);
        const __m256 t2 = _mm256_unpacklo_ps(p2, p3), t3 = _mm256_unpackhi_ps(p2, p3);
        const __m256 u0 = _mm256_unpackhi_ps(q0, q1), u1 = _mm256_unpackhi_ps(q2, q3);
        const __m256 cx = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)), cy = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 cz = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)), ex = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 ey = _mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(1, 0, 1, 0)), ez = _mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(3, 2, 3, 2));

        uint32_t keep = 0xFFu;
        if constexpr (PlaneCount > 0)
        {
            __m256 outside = _mm256_or_ps(_mm256_or_ps(_mm256_cmp_ps(cx, cy, _CMP_UNORD_Q), _mm256_cmp_ps(cz, ex, _CMP_UNORD_Q)),
                _mm256_cmp_ps(ey, ez, _CMP_UNORD_Q));
#pragma GCC unroll 12
            for (int p = 0; p < PlaneCount; ++p)
            {
                const WideCasterPlane& plane = planes[p];
                __m256 distance = _mm256_add_ps(_mm256_mul_ps(plane.nz, cz), plane.d);
                distance = _mm256_add_ps(_mm256_mul_ps(plane.ny, cy), distance);
                distance = _mm256_add_ps(_mm256_mul_ps(plane.nx, cx), distance);
                distance = _mm256_add_ps(_mm256_mul_ps(plane.az, ez), distance);
                distance = _mm256_add_ps(_mm256_mul_ps(plane.ay, ey), distance);
                distance = _mm256_add_ps(_mm256_mul_ps(plane.ax, ex), distance);
                outside = _mm256_or_ps(outside, _mm256_cmp_ps(distance, zero, _CMP_LT_OQ));
            }
            keep = ~uint32_t(_mm256_movemask_ps(outside)) & 0xFFu;
        }
        // The group's candidates as two stores of four (each inside the group's own slots).
        const __m128i base = _mm_set1_epi32(i);
        const uint32_t low = keep & 15u, high = keep >> 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + candidates),
            _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(kKeptLanes.lanes[low])), base));
        candidates += __builtin_popcount(low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + candidates),
            _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(kKeptLanes.lanes[high])), _mm_add_epi32(base, _mm_set1_epi32(4))));
        candidates += __builtin_popcount(high);
    }

    // The renderers' own tests, then on the layers that need it the rest of the caster test, on
    // the candidates alone: the others' entries are not even read.
    int count = 0;
    if (fullTestLayers == 0)
    {
        for (int k = 0; k < candidates; ++k)
        {
            const int32_t index = out[k];
            out[count] = index;
            count += IsListedCaster(list.entries[index], sceneMask, cullingMask) ? 1 : 0;
        }
    }
    else
    {
        for (int k = 0; k < candidates; ++k)
        {
            const int32_t index = out[k];
            const RendererSceneEntry& entry = list.entries[index];
            if (!IsListedCaster(entry, sceneMask, cullingMask))
                continue;
            if ((fullTestLayers & (1u << (entry.layer & 31))) != 0)
            {
                const AABB& box = list.bounds[index];
                if (!IsShadowCasterForLight(info, entry, box) ||
                    (info.lightType == kLightSpot && !IntersectAABBPlanes(box, info.spotPlanes, 6)) ||
                    (info.lightType == kLightPoint && !IntersectAABBSphere(box, info.pointSphere)))
                    continue;
            }
            out[count++] = index;
        }
    }
    keptCount = count;
    if (bounds != nullptr && count > 0)
    {
        MinMaxAABB kept;
        for (int k = 0; k < count; ++k)
        {
            const AABB& box = list.bounds[out[k]];
            EncapsulateKeptCorner(kept, box.GetMin());
            EncapsulateKeptCorner(kept, box.GetMax());
        }
        // Axis by axis, as in the loop above.
        bounds->m_Min = Vector3f(std::min(bounds->m_Min.x, kept.m_Min.x), std::min(bounds->m_Min.y, kept.m_Min.y),
            std::min(bounds->m_Min.z, kept.m_Min.z));
        bounds->m_Max = Vector3f(std::max(bounds->m_Max.x, kept.m_Max.x), std::max(bounds->m_Max.y, kept.m_Max.y),
            std::max(bounds->m_Max.z, kept.m_Max.z));
    }
    return groupsEnd - begin;
}

// The loop above for the record's plane count; the padding repeats the last plane, whose answer
// is already known, so only the planes themselves are tested.
int CullCasterGroupsOfEightForPlanes(const ShadowCasterCullingLight& record, const ShadowCasterCullingContext& context,
    const RendererCullData& list, int begin, int end, int32_t* out, MinMaxAABB* bounds, uint32_t fullTestLayers, int& keptCount)
{
    const int padded = record.paddedPlaneCount;
    const int planeCount = record.planeCount > padded - 4 && record.planeCount <= padded ? record.planeCount : padded;
    switch (planeCount)
    {
#define ONDREL_CASTER_PLANES(n) \
    case n: \
        return CullCasterGroupsOfEight<n>(record, context, list, begin, end, out, bounds, fullTestLayers, keptCount);
        ONDREL_CASTER_PLANES(0)
        ONDREL_CASTER_PLANES(1)
        ONDREL_CASTER_PLANES(2)
        ONDREL_CASTER_PLANES(3)
        ONDREL_CASTER_PLANES(4)
        ONDREL_CASTER_PLANES(5)
        ONDREL_CASTER_PLANES(6)
        ONDREL_CASTER_PLANES(7)
        ONDREL_CASTER_PLANES(8)
        ONDREL_CASTER_PLANES(9)
        ONDREL_CASTER_PLANES(10)
        ONDREL_CASTER_PLANES(11)
#undef ONDREL_CASTER_PLANES
        default:
            return CullCasterGroupsOfEight<12>(record, context, list, begin, end, out, bounds, fullTestLayers, keptCount);
    }
}
#endif
} // namespace

int CullShadowCasterRange(const ShadowCasterCullingLight& record, const ShadowCasterCullingContext& context,
    const RendererCullData& list, int begin, int end, int32_t* out, MinMaxAABB* bounds)
{
    const LightCullInfo& info = record.info;
    // The layers whose renderers need the rest of IsShadowCasterForLight or a light volume test:
    // all of them for spot and point lights and when static lightmapped renderers are skipped,
    // else those with a cull distance (a NaN distance is one too).
    uint32_t fullTestLayers = ~0u;
    if (info.camera != nullptr && info.lightType != kLightSpot && info.lightType != kLightPoint && !info.skipStaticLightmapped)
    {
        fullTestLayers = 0;
        for (int layer = 0; layer < 32; ++layer)
            if (!(info.camera->layerCullDistances[layer] == 0.0f))
                fullTestLayers |= 1u << layer;
    }
#if ONDREL_RUNTIME_AVX && defined(__SSE2__)
    if (end - begin >= 8 && ProcessorHasAvx())
    {
        int kept = 0;
        const int covered = CullCasterGroupsOfEightForPlanes(record, context, list, begin, end, out, bounds, fullTestLayers, kept);
        begin += covered;
        out += kept;
        if (begin == end)
            return kept;
        return kept + CullShadowCasterRange(record, context, list, begin, end, out, bounds);
    }
#endif
    switch (record.paddedPlaneCount / 4)
    {
        case 0:
            return CullCasterRangeWithPlanes<0>(record, context, list, begin, end, out, bounds, fullTestLayers);
        case 1:
            return CullCasterRangeWithPlanes<1>(record, context, list, begin, end, out, bounds, fullTestLayers);
        case 2:
            return CullCasterRangeWithPlanes<2>(record, context, list, begin, end, out, bounds, fullTestLayers);
        default:
            return CullCasterRangeWithPlanes<3>(record, context, list, begin, end, out, bounds, fullTestLayers);
    }
}

namespace
{
constexpr int kMaxCasterRangesPerList = 16;

// The list ranges of one light, each culled into its own part of the light's index list.
void AddCasterRanges(const ShadowCasterCullingContext& context, int list, BlockRange* ranges, int& rangeCount)
{
    const int count = static_cast<int>(context.lists[list].count);
    rangeCount = count == 0 ? 0 : SplitIntoBlockRangesWithMinIndices(ranges, count, kMinShadowCastersPerJob);
}

// Moves one culled range's survivors down behind those of the list's earlier ranges (which must
// already be in place) and unites its box into the light's caster bounds.
void AppendCulledRange(ShadowCasterCullingLight& record, int list, int startIndex, int kept, const MinMaxAABB& box,
    MinMaxAABB& total)
{
    IndexList& out = record.casters[list];
    if (out.size != startIndex && kept > 0)
        std::memmove(out.indices + out.size, out.indices + startIndex, sizeof(int32_t) * static_cast<size_t>(kept));
    out.size += kept;
    if (box.IsValid())
    {
        total.Encapsulate(box.m_Min);
        total.Encapsulate(box.m_Max);
    }
}

// ---- culling as jobs that wait for the context's fence ----------------------------------------

struct CasterCullingJobData
{
    ShadowCasterCullingLight* record;
    const ShadowCasterCullingContext* context;
    RendererCullData lists[kRendererListCount];
    int rangeCount;
    // Per sub-job: its list, its range, its survivors and its box.
    int listOf[kRendererListCount * kMaxCasterRangesPerList];
    BlockRange ranges[kRendererListCount * kMaxCasterRangesPerList];
    MinMaxAABB accumulators[kRendererListCount * kMaxCasterRangesPerList];
};

void CasterCullingRangeJob(void* userData, unsigned index)
{
    CasterCullingJobData& data = *static_cast<CasterCullingJobData*>(userData);
    const int list = data.listOf[index];
    BlockRange& range = data.ranges[index];
    int32_t* out = data.record->casters[list].indices + range.startIndex;
    range.rangeSize = CullShadowCasterRange(*data.record, *data.context, data.lists[list], range.startIndex,
        range.startIndex + range.rangeSize, out, data.record->wantBounds ? &data.accumulators[index] : nullptr);
}

// After every range: each list's survivors are moved down behind its first range's, in order,
// and the boxes united.
void CasterCullingCombineJob(void* userData)
{
    CasterCullingJobData* data = static_cast<CasterCullingJobData*>(userData);
    ShadowCasterCullingLight& record = *data->record;
    MinMaxAABB total;
    for (int r = 0; r < data->rangeCount; ++r)
    {
        const BlockRange& range = data->ranges[r];
        AppendCulledRange(record, data->listOf[r], range.startIndex, range.rangeSize, data->accumulators[r], total);
    }
    if (record.wantBounds)
        record.casterBounds = total;
    ONDREL_DELETE(data, kMemTempJobAlloc);
}

void ScheduleCasterCullingJobs(ShadowCasterCullingLight& record, ShadowCasterCullingContext& context)
{
    CasterCullingJobData* data = ONDREL_NEW(CasterCullingJobData, kMemTempJobAlloc)();
    data->record = &record;
    data->context = &context;
    data->rangeCount = 0;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        data->lists[list] = context.lists[list];
        BlockRange ranges[kMaxCasterRangesPerList];
        int rangeCount;
        AddCasterRanges(context, list, ranges, rangeCount);
        for (int r = 0; r < rangeCount; ++r)
        {
            data->listOf[data->rangeCount] = list;
            data->ranges[data->rangeCount] = ranges[r];
            data->accumulators[data->rangeCount] = MinMaxAABB();
            ++data->rangeCount;
        }
    }
    ScheduleJobForEachDepends(record.fence, CasterCullingRangeJob, data, data->rangeCount, context.fence, CasterCullingCombineJob);
}

// ---- culling with the calling thread taking part -----------------------------------------------
// When nothing is left to wait for, the caller culls ranges itself while the workers wake, and
// joins them: the light's lists are ready when the call returns, with no wake-up of a combine
// job and no sleep on the fence. Ranges of several lights and lists share one pass.

// One range of a pass; on a cache line of its own, since threads write their ranges' results
// side by side.
struct alignas(64) CasterPassRange
{
    ShadowCasterCullingLight* record;
    int list;
    int startIndex;
    int size;
    int kept;
    MinMaxAABB box;
};

struct CasterPass
{
    const ShadowCasterCullingContext* context;
    CasterPassRange* ranges;
    RangeClaims* claims;
};

struct alignas(64) CasterPassJob
{
    const CasterPass* pass;
    RangeJobState state;
};

// What the calling thread culled in its last pass (see RangeClaims).
thread_local RangeAffinity t_CasterPassAffinity __attribute__((tls_model("initial-exec"))) = {0, 0};

void CullPassRanges(const CasterPass& pass)
{
    pass.claims->TakeAll(t_CasterPassAffinity, [&pass](int index) {
        CasterPassRange& range = pass.ranges[index];
        const ShadowCasterCullingLight& record = *range.record;
        int32_t* out = record.casters[range.list].indices + range.startIndex;
        range.kept = CullShadowCasterRange(record, *pass.context, pass.context->lists[range.list], range.startIndex,
            range.startIndex + range.size, out, record.wantBounds ? &range.box : nullptr);
    });
}

void CasterPassJobFunc(void* userData)
{
    CasterPassJob& job = *static_cast<CasterPassJob*>(userData);
    job.state.Begin();
    CullPassRanges(*job.pass);
    job.state.Finish();
}

// Culls ranges[0, count) on the caller and helper jobs, then appends each range's survivors to
// its light's lists in order (a light's earlier ranges were appended by earlier passes).
void RunCasterPass(const ShadowCasterCullingContext& context, CasterPassRange* ranges, int count)
{
    RangeClaims claims(count);
    const CasterPass pass{&context, ranges, &claims};
    const int helpers = GetPassHelperJobCount(count);
    CasterPassJob jobs[RangeClaims::kMaxRanges - 1];
    JobFence fence;
    if (helpers > 0)
    {
        // One group in one push: workers still spinning from the last pass take the jobs without
        // a wake-up.
        JobFunctionAndData work[RangeClaims::kMaxRanges - 1];
        for (int j = 0; j < helpers; ++j)
        {
            jobs[j].pass = &pass;
            jobs[j].state.Reset();
            work[j] = JobFunctionAndData{&CasterPassJobFunc, &jobs[j]};
        }
        ScheduleDifferentJobs(fence, work, helpers, kJobScheduleReleaseNow | kJobScheduleNoDefaultDependency);
    }
    CullPassRanges(pass);
    // The jobs use the pass, the claims and the ranges on this stack until each has finished.
    if (helpers > 0)
        RangeJobState::JoinGroup(fence, helpers, [&jobs](int i) -> const RangeJobState& { return jobs[i].state; });
    for (int r = 0; r < count; ++r)
    {
        CasterPassRange& range = ranges[r];
        ShadowCasterCullingLight& record = *range.record;
        AppendCulledRange(record, range.list, range.startIndex, range.kept, range.box, record.casterBounds);
    }
}
} // namespace

void ScheduleShadowCasterCulling(ShadowCasterCullingLight* lights, int first, int end, ShadowCasterCullingContext& context)
{
    // With the camera's culling still running the jobs wait for it; otherwise the caller takes part.
    const bool callerTakesPart = IsFenceDone(context.fence);
    CasterPassRange pass[RangeClaims::kMaxRanges];
    int passCount = 0;
    for (int l = first; l < end; ++l)
    {
        ShadowCasterCullingLight& record = lights[l];
        // A culling of this record still running or waiting writes into its index storage: it
        // must end before the storage is resized for the new lists.
        SyncFence(record.fence);
        for (int list = 0; list < kRendererListCount; ++list)
        {
            record.casterStorage[list].resize_uninitialized(context.lists[list].count);
            record.casters[list] = IndexList{record.casterStorage[list].data(), 0, static_cast<int32_t>(context.lists[list].count)};
        }
        record.casterBounds = MinMaxAABB();
        bool anyNodes = false;
        for (int list = 0; list < kRendererListCount; ++list)
            anyNodes = anyNodes || context.lists[list].count > 0;
        if (!anyNodes || record.light == nullptr)
        {
            record.fence = context.fence;
            continue;
        }
        if (!callerTakesPart)
        {
            ScheduleCasterCullingJobs(record, context);
            continue;
        }
        for (int list = 0; list < kRendererListCount; ++list)
        {
            BlockRange ranges[kMaxCasterRangesPerList];
            int rangeCount;
            AddCasterRanges(context, list, ranges, rangeCount);
            for (int r = 0; r < rangeCount; ++r)
            {
                if (passCount == RangeClaims::kMaxRanges)
                {
                    RunCasterPass(context, pass, passCount);
                    passCount = 0;
                }
                pass[passCount++] = CasterPassRange{&record, list, ranges[r].startIndex, ranges[r].rangeSize, 0, MinMaxAABB()};
            }
        }
    }
    if (passCount > 0)
        RunCasterPass(context, pass, passCount);
}
