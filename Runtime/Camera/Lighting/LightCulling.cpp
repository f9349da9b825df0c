#include "Runtime/Camera/Lighting/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Platform/Simd/Simd4.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Geometry/FrustumGeometry.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/ICullingModule.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/ProcessorFeatures.h"

#if ONDREL_SIMD_SSE2 && ONDREL_RUNTIME_AVX
#include <immintrin.h>
#endif

namespace
{
constexpr int kLightCullingBlockSize = 16;

float LightImportance(const SharedLightData& light)
{
    return light.m_Intensity * (0.3f * light.m_Color.r + 0.59f * light.m_Color.g + 0.11f * light.m_Color.b);
}

// What every entry copies from its record.
void FillCommonActiveLight(const SharedLightData& light, ActiveLight& entry)
{
    light.AddRef();
    entry.light = &light;
    entry.probeOcclusionLightIndex = light.m_BakingOutput.probeOcclusionLightIndex;
    entry.occlusionMaskChannel = light.m_BakingOutput.occlusionMaskChannel;
    entry.lightmapBakeType = light.m_BakingOutput.lightmapBakeMode.lightmapBakeType;
    entry.mixedLightingMode = light.m_BakingOutput.lightmapBakeMode.mixedLightingMode;
    entry.isBaked = light.m_BakingOutput.isBaked;
    entry.shadowIndex = -1;
    entry.bakedKind = light.GetBakedKind();
    entry.cullingMask = light.m_CullingMask;
    entry.hasCookie = light.m_HasCookie;
    entry.cookieBinding = light.m_CookieBinding;
    entry.renderMode = light.m_RenderMode;
    entry.type = light.m_Type;
    entry.importance = LightImportance(light);
    entry.position = light.m_LocalToWorld.GetPosition();
    entry.range = light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
}

ActiveLight& AppendActiveLight(ActiveLights& out)
{
    out.m_Lights.emplace_back();
    return out.m_Lights.back();
}

bool AddsShadowMask(const SharedLightData& light)
{
    const LightmapBakeMode mode = light.GetLightmapBakeMode();
    return mode.lightmapBakeType == kLightBakeMixed && mode.mixedLightingMode == 2;
}

void SetupDirectionalActiveLight(Light& light, ActiveLights& out)
{
    light.EnsureTransformUpToDate();
    const SharedLightData& d = light.GetLightData();
    out.m_Lights.emplace_back();
    ActiveLight& entry = out.m_Lights.back();
    FillCommonActiveLight(d, entry);
    // The cookie binding of a directional light uses the texture's own id.
    entry.onScreen = true;
    entry.shadowVisible = true;
    const float inf = std::numeric_limits<float>::infinity();
    entry.bounds.m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    entry.bounds.m_Extent = Vector3f(inf, inf, inf);
    entry.screenRects[0] = entry.screenRects[1] = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    entry.offScreen = false;
    entry.fade = 1.0f;
    if (AddsShadowMask(d))
        out.m_DirectionalShadowMask = true;
}

void SetupDirectionalActiveLights(const dynamic_array<Light*>& directional, ActiveLights& out)
{
    out.m_HasMainLight = false;
    out.m_AnyDirectionalCastsShadows = false;
    out.m_DirectionalShadowMask = false;
    dynamic_array<const SharedLightData*> records(kMemTempJobAlloc);
    for (Light* light : directional)
        records.push_back(&light->GetLightData());
    const int main = SelectMainLightIndex(records.data(), static_cast<int>(records.size()));
    if (main >= 0)
    {
        SetupDirectionalActiveLight(*directional[main], out);
        out.m_HasMainLight = true;
    }
    for (size_t i = 0; i < directional.size(); ++i)
    {
        if (directional[i]->GetLightData().m_Shadows.m_Type != kLightShadowsNone)
            out.m_AnyDirectionalCastsShadows = true;
        if (static_cast<int>(i) != main)
            SetupDirectionalActiveLight(*directional[i], out);
    }
    out.m_DirectionalCount = static_cast<int>(out.m_Lights.size());
}

} // namespace

void ActiveLights::Clear()
{
    for (ActiveLight& entry : m_Lights)
    {
        if (entry.light != nullptr)
            entry.light->Release();
    }
    m_Lights.clear();
    m_HasMainLight = m_AnyDirectionalCastsShadows = m_DirectionalShadowMask = m_LocalShadowMask = false;
    m_DirectionalCount = m_OnScreenSpotCount = m_OnScreenPointCount = m_OffScreenSpotCount = m_OffScreenPointCount = 0;
}

LightCullingParameters GetLightCullingParameters(const LightCullingContext& context)
{
    LightCullingParameters p;
    p.viewDirection = context.viewDirection;
    p.viewPlaneOffset = -Dot(context.viewDirection, context.cameraPosition);
    p.farDistance = context.farPlane;
    p.shadowsPossible = context.shadowDistance > context.nearPlane;
    p.cullingMask = context.cullingMask;
    return p;
}

namespace
{
// The corners of a light's hull: a point light's cube (8), a spot light's apex and far corners (5).
int LightHullCorners(const SharedLightData& light, Vector3f corners[8])
{
    if (light.m_Type == kLightSpot)
    {
        CalculateSpotLightPyramid(light.m_LocalToWorld, light.m_Range, light.m_CotanHalfSpotAngle, corners);
        return 5;
    }
    const Vector3f c = light.m_LocalToWorld.GetPosition();
    const float r = light.m_Range;
    for (int i = 0; i < 8; ++i)
        corners[i] = Vector3f(c.x + ((i & 1) ? r : -r), c.y + ((i & 2) ? r : -r), c.z + ((i & 4) ? r : -r));
    return 8;
}

// The faces of a light's hull as corner indices: a spot light's four sides and far cap, a point
// light's six cube faces.
struct HullFaces
{
    int count;
    uint8_t sizes[6];
    uint8_t corners[6][4];
};
constexpr HullFaces kSpotHull = {5, {3, 3, 3, 3, 4, 0}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {1, 2, 3, 4}, {}}};
constexpr HullFaces kCubeHull = {6, {4, 4, 4, 4, 4, 4}, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}}};

void ClampToUnitBox(MinMaxAABB& box)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(box.m_Min[i] >= -1.0f))
            box.m_Min[i] = -1.0f;
        if (!(box.m_Max[i] <= 1.0f))
            box.m_Max[i] = 1.0f;
    }
}

// The screen bounds of a hull clipped at the eye's plane and the near plane, face by face as the
// clipper does it: a corner in front of both planes is kept as it is, a face whose corners all lie
// behind the same plane leaves nothing, and only the faces that cross a plane go through the
// clipper. A hull wholly in front of the eye costs no clipping at all.
void HullScreenBounds(const Vector3f* corners, int cornerCount, const HullFaces& faces, const Matrix4x4f& m, MinMaxAABB& box)
{
    uint8_t behind[8]; // bit 0: behind the eye (w < 0), bit 1: before the near plane (z + w < 0)
    uint8_t anyBehind = 0;
    for (int i = 0; i < cornerCount; ++i)
    {
        const Vector3f& v = corners[i];
        const float x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
        const float y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
        const float z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
        const float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
        behind[i] = static_cast<uint8_t>((w >= 0.0f ? 0u : 1u) | (z + w >= 0.0f ? 0u : 2u)); // NaN counts as behind
        anyBehind |= behind[i];
        if (behind[i] == 0)
            box.Encapsulate(Vector3f(x / w, y / w, z / w));
    }
    if (anyBehind == 0)
    {
        ClampToUnitBox(box);
        return;
    }
    Vector3f points[24];
    uint8_t counts[6];
    int polygons = 0, n = 0;
    for (int f = 0; f < faces.count; ++f)
    {
        uint8_t all = 3, any = 0;
        for (int k = 0; k < faces.sizes[f]; ++k)
        {
            all &= behind[faces.corners[f][k]];
            any |= behind[faces.corners[f][k]];
        }
        if (any == 0 || all != 0)
            continue; // kept whole above, or gone
        for (int k = 0; k < faces.sizes[f]; ++k)
            points[n++] = corners[faces.corners[f][k]];
        counts[polygons++] = faces.sizes[f];
    }
    if (polygons > 0)
        CalculateClippedScreenBounds(points, counts, polygons, m, box);
    else
        ClampToUnitBox(box);
}
} // namespace

#if ONDREL_SIMD_SSE2
namespace
{
// A light's hull corners four to a vector: a point light's cube as its lower and upper faces, a
// spot light's far corners and then its apex in every lane. Each corner is computed exactly as
// LightHullCorners computes it, so the projected points are the same to the bit.
struct HullLanes
{
    __m128 x[2], y[2], z[2];
    // A cube's two faces share their x and y lanes; a spot light's second group is its apex.
    bool cube;
};

void BuildHullLanes(const SharedLightData& light, HullLanes& hull)
{
    const Matrix4x4f& l = light.m_LocalToWorld;
    const __m128 signX = _mm_setr_ps(-1.0f, 1.0f, -1.0f, 1.0f);
    const __m128 signY = _mm_setr_ps(-1.0f, -1.0f, 1.0f, 1.0f);
    if (light.m_Type == kLightSpot)
    {
        // Far corner k: ((t ± x·h) ± y·h) + z·d per component, in the pyramid's corner order.
        const float d = light.m_Range;
        const float h = d / light.m_CotanHalfSpotAngle;
        const __m128 farX = _mm_setr_ps(-1.0f, 1.0f, 1.0f, -1.0f);
        const __m128 farY = _mm_setr_ps(-1.0f, -1.0f, 1.0f, 1.0f);
        __m128* out[3] = {&hull.x[0], &hull.y[0], &hull.z[0]};
        __m128* apex[3] = {&hull.x[1], &hull.y[1], &hull.z[1]};
        for (int c = 0; c < 3; ++c)
        {
            const __m128 t = _mm_set1_ps(l[12 + c]);
            const __m128 xh = _mm_mul_ps(farX, _mm_set1_ps(l[0 + c] * h));
            const __m128 yh = _mm_mul_ps(farY, _mm_set1_ps(l[4 + c] * h));
            *out[c] = _mm_add_ps(_mm_add_ps(_mm_add_ps(t, xh), yh), _mm_set1_ps(l[8 + c] * d));
            *apex[c] = t;
        }
        hull.cube = false;
        return;
    }
    const float r = light.m_Range;
    const __m128 range = _mm_set1_ps(r);
    const __m128 x = _mm_add_ps(_mm_set1_ps(l[12]), _mm_mul_ps(signX, range));
    const __m128 y = _mm_add_ps(_mm_set1_ps(l[13]), _mm_mul_ps(signY, range));
    hull.x[0] = hull.x[1] = x;
    hull.y[0] = hull.y[1] = y;
    hull.z[0] = _mm_set1_ps(l[14] + -r);
    hull.z[1] = _mm_set1_ps(l[14] + r);
    hull.cube = true;
}

inline float HorizontalMax(__m128 v)
{
    v = _mm_max_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_max_ss(v, _mm_shuffle_ps(v, v, 1)));
}

enum class HullBoundsResult
{
    kBounds, // low and high hold the clamped x and y bounds
    kEmpty,  // nothing of the hull can reach the screen
    kClip    // the hull crosses the eye's or the near plane: the clipper decides
};

// An eye's world-to-clip matrix with every element in all four lanes, and the factor mu of its
// eye-plane test below (0 when the matrix has none).
struct ClipMatrixLanes
{
    __m128 m[16];
    __m128 columns[4]; // the matrix's columns, a clip row to a lane
    // The factor of the eye-plane test of crossing hulls (0 when the matrix has none).
    float mu;
};

void BuildClipMatrixLanes(const Matrix4x4f& m, ClipMatrixLanes& lanes)
{
    for (int i = 0; i < 16; ++i)
        lanes.m[i] = _mm_set1_ps(m[i]);
    for (int c = 0; c < 4; ++c)
        lanes.columns[c] = _mm_setr_ps(m[4 * c], m[4 * c + 1], m[4 * c + 2], m[4 * c + 3]);
    int k = 3;
    if (std::fabs(m[7]) > std::fabs(m[k]))
        k = 7;
    if (std::fabs(m[11]) > std::fabs(m[k]))
        k = 11;
    const float mu = (m[k - 1] + m[k]) / m[k];
    lanes.mu = mu > 0.0f && mu < 1e6f ? mu : 0.0f;
}

HullBoundsResult CrossingHullBounds(const __m128 cx[2], const __m128 cy[2], const __m128 cz[2], const __m128 cw[2], const ClipMatrixLanes& lanes);

// The screen bounds of a hull wholly in front of the eye and the near plane (as low x, low y, high
// x, high y), and the hulls that cross those planes but lie beyond one side of the view with a
// margin far above the clipper's rounding (every point it could keep is then off that side, so
// the rectangle is empty).
HullBoundsResult FastHullScreenBounds(const HullLanes& hull, const ClipMatrixLanes& lanes, __m128& bounds)
{
    const __m128* m = lanes.m;
    __m128 cx[2], cy[2], cz[2], cw[2];
    // Each clip coordinate as ((m[k]·x + m[4+k]·y) + m[8+k]·z) + m[12+k], whichever way the
    // sums are shared, so every corner's value is the same to the bit.
    if (hull.cube)
    {
        // The two faces differ only in z: their x and y terms are summed once.
        const __m128 x = hull.x[0], y = hull.y[0];
        __m128* rows[4] = {cx, cy, cz, cw};
        for (int k = 0; k < 4; ++k)
        {
            const __m128 sideTerms = _mm_add_ps(_mm_mul_ps(m[k], x), _mm_mul_ps(m[4 + k], y));
            rows[k][0] = _mm_add_ps(_mm_add_ps(sideTerms, _mm_mul_ps(m[8 + k], hull.z[0])), m[12 + k]);
            rows[k][1] = _mm_add_ps(_mm_add_ps(sideTerms, _mm_mul_ps(m[8 + k], hull.z[1])), m[12 + k]);
        }
    }
    else
    {
        const __m128 x = hull.x[0], y = hull.y[0], z = hull.z[0];
        const auto row = [&](int k) {
            return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[k], x), _mm_mul_ps(m[4 + k], y)), _mm_mul_ps(m[8 + k], z)), m[12 + k]);
        };
        cx[0] = row(0);
        cy[0] = row(1);
        cz[0] = row(2);
        cw[0] = row(3);
        // The apex, the same point in every lane of the second group: its four clip coordinates
        // at once, one to a lane, then each spread over the lanes.
        const __m128* c = lanes.columns;
        const __m128 apex = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], hull.x[1]), _mm_mul_ps(c[1], hull.y[1])), _mm_mul_ps(c[2], hull.z[1])), c[3]);
        cx[1] = _mm_shuffle_ps(apex, apex, _MM_SHUFFLE(0, 0, 0, 0));
        cy[1] = _mm_shuffle_ps(apex, apex, _MM_SHUFFLE(1, 1, 1, 1));
        cz[1] = _mm_shuffle_ps(apex, apex, _MM_SHUFFLE(2, 2, 2, 2));
        cw[1] = _mm_shuffle_ps(apex, apex, _MM_SHUFFLE(3, 3, 3, 3));
    }
    const __m128 zero = _mm_setzero_ps();
    // NaN counts as behind, as in the clipper's test.
    const __m128 front0 = _mm_and_ps(_mm_cmpge_ps(cw[0], zero), _mm_cmpge_ps(_mm_add_ps(cz[0], cw[0]), zero));
    const __m128 front1 = _mm_and_ps(_mm_cmpge_ps(cw[1], zero), _mm_cmpge_ps(_mm_add_ps(cz[1], cw[1]), zero));
    if (_mm_movemask_ps(_mm_and_ps(front0, front1)) != 0xF)
        return CrossingHullBounds(cx, cy, cz, cw, lanes);
    // A NaN point leaves the bounds unchanged: the accumulator is always the second operand.
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 px0 = _mm_div_ps(cx[0], cw[0]), py0 = _mm_div_ps(cy[0], cw[0]);
    const __m128 px1 = _mm_div_ps(cx[1], cw[1]), py1 = _mm_div_ps(cy[1], cw[1]);
    const __m128 minX = _mm_min_ps(px1, _mm_min_ps(px0, infinity));
    const __m128 minY = _mm_min_ps(py1, _mm_min_ps(py0, infinity));
    const __m128 maxX = _mm_max_ps(px1, _mm_max_ps(px0, _mm_sub_ps(zero, infinity)));
    const __m128 maxY = _mm_max_ps(py1, _mm_max_ps(py0, _mm_sub_ps(zero, infinity)));
    // Across the lanes, x and y side by side: (min x, min y, ...) and (max x, max y, ...).
    __m128 lo = _mm_min_ps(_mm_unpacklo_ps(minX, minY), _mm_unpackhi_ps(minX, minY));
    __m128 hi = _mm_max_ps(_mm_unpacklo_ps(maxX, maxY), _mm_unpackhi_ps(maxX, maxY));
    lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
    hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
    // Clamped to [-1, 1]; neither holds a NaN.
    lo = _mm_max_ps(lo, _mm_set1_ps(-1.0f));
    hi = _mm_min_ps(hi, _mm_set1_ps(1.0f));
    bounds = _mm_movelh_ps(lo, hi);
    return HullBoundsResult::kBounds;
}

// A hull with a corner behind the eye's or the near plane (its clip coordinates in two groups of
// four corners): empty, or for the clipper to decide.
HullBoundsResult CrossingHullBounds(const __m128 cx[2], const __m128 cy[2], const __m128 cz[2], const __m128 cw[2], const ClipMatrixLanes& lanes)
{
    const __m128 zero = _mm_setzero_ps();
    // Crossing hulls. The clipper keeps points of the hull in front of the near plane (up to its
    // rounding); a point there lies in front of the eye when z + w - mu * w < 0 holds over the
    // whole hull for some mu > 0 (a perspective projection's near and eye planes are parallel).
    // Such a point beyond a side plane (x + w < 0 for the left one) projects beyond that side.
    // The margins lie far above the clipper's rounding.
    const float mu = lanes.mu;
    if (mu == 0.0f)
        return HullBoundsResult::kClip;
    const __m128 signMask = _mm_set1_ps(-0.0f);
    __m128 scale = zero;
    for (int g = 0; g < 2; ++g)
        scale = _mm_max_ps(scale, _mm_max_ps(_mm_max_ps(_mm_andnot_ps(signMask, cx[g]), _mm_andnot_ps(signMask, cy[g])),
                                      _mm_max_ps(_mm_andnot_ps(signMask, cz[g]), _mm_andnot_ps(signMask, cw[g]))));
    const float largest = HorizontalMax(scale);
    const __m128 sum0 = _mm_add_ps(_mm_add_ps(cx[0], cy[0]), _mm_add_ps(cz[0], cw[0]));
    const __m128 sum1 = _mm_add_ps(_mm_add_ps(cx[1], cy[1]), _mm_add_ps(cz[1], cw[1]));
    if (!(largest < 1e30f) || _mm_movemask_ps(_mm_cmpunord_ps(sum0, sum1)) != 0) // NaN anywhere
        return HullBoundsResult::kClip;
    const float margin = 1e-4f * largest;
    const __m128 muLanes = _mm_set1_ps(mu);
    const __m128 phi = _mm_max_ps(_mm_sub_ps(_mm_add_ps(cz[0], cw[0]), _mm_mul_ps(muLanes, cw[0])),
        _mm_sub_ps(_mm_add_ps(cz[1], cw[1]), _mm_mul_ps(muLanes, cw[1])));
    if (!(HorizontalMax(phi) < -margin * (1.0f + mu)))
        return HullBoundsResult::kClip;
    const float sides[4] = {HorizontalMax(_mm_max_ps(_mm_add_ps(cx[0], cw[0]), _mm_add_ps(cx[1], cw[1]))),
        HorizontalMax(_mm_max_ps(_mm_sub_ps(cw[0], cx[0]), _mm_sub_ps(cw[1], cx[1]))),
        HorizontalMax(_mm_max_ps(_mm_add_ps(cy[0], cw[0]), _mm_add_ps(cy[1], cw[1]))),
        HorizontalMax(_mm_max_ps(_mm_sub_ps(cw[0], cy[0]), _mm_sub_ps(cw[1], cy[1])))};
    for (float side : sides)
        if (side < -2.0f * margin)
            return HullBoundsResult::kEmpty;
    return HullBoundsResult::kClip;
}
} // namespace
#endif

namespace
{
#if ONDREL_SIMD_SSE2
struct EyeLanes
{
    ClipMatrixLanes eyes[2];
};

void BuildEyeLanes(const LightCullingContext& context, EyeLanes& lanes)
{
    BuildClipMatrixLanes(context.eyeWorldToClip[0], lanes.eyes[0]);
    if (context.stereo)
        BuildClipMatrixLanes(context.eyeWorldToClip[1], lanes.eyes[1]);
}
#else
struct EyeLanes
{
};
inline void BuildEyeLanes(const LightCullingContext&, EyeLanes&) {}
#endif

// Whether a hull holds the whole view near the eye: four points of the near plane's rectangle grown
// past each side (checked by projecting them again: in front of the near plane and beyond the
// side by a margin far above any rounding) lie inside the hull by a margin. The part of the hull
// the clipper keeps then reaches beyond every side of the view, so its bounds, clamped to the
// view, are the whole view. Only for a projection whose near plane lies in front of the eye (as
// the crossing test asks), where the clipped points stay well away from the eye's plane.
bool HullHoldsTheView(const SharedLightData& light, const Vector3f* corners, int cornerCount, const Matrix4x4f& m)
{
    int k = 3;
    if (std::fabs(m[7]) > std::fabs(m[k]))
        k = 7;
    if (std::fabs(m[11]) > std::fabs(m[k]))
        k = 11;
    const float mu = (m[k - 1] + m[k]) / m[k];
    if (!(mu > 0.0f && mu < 1e6f))
        return false;
    Matrix4x4f clipToWorld;
    if (!InvertMatrix4x4Full(m, clipToWorld))
        return false;
    // The hull's faces as planes facing in (a point inside has every distance above the margin);
    // a cube's are its lowest and highest corners' coordinates.
    const bool cube = light.m_Type != kLightSpot;
    const HullFaces& faces = cube ? kCubeHull : kSpotHull;
    Vector3f centre(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < cornerCount; ++i)
        centre += corners[i];
    centre *= 1.0f / static_cast<float>(cornerCount);
    Vector3f normals[6];
    float offsets[6];
    float size = 0.0f;
    for (int i = 0; i < cornerCount; ++i)
        size = std::max(size, Magnitude(corners[i] - centre));
    if (!(size > 0.0f && size < 1e30f))
        return false;
    for (int f = 0; f < (cube ? 0 : faces.count); ++f)
    {
        const Vector3f& a = corners[faces.corners[f][0]];
        Vector3f n = Cross(corners[faces.corners[f][1]] - a, corners[faces.corners[f][2]] - a);
        const float length = Magnitude(n);
        if (!(length > 1e-6f * size * size))
            return false; // a degenerate face
        n *= 1.0f / length;
        float offset = -Dot(n, a);
        if (Dot(n, centre) + offset < 0.0f)
        {
            n = -n;
            offset = -offset;
        }
        normals[f] = n;
        offsets[f] = offset;
    }
    const float margin = 1e-3f * size;
    static constexpr float kSides[4][2] = {{-1.02f, 0.0f}, {1.02f, 0.0f}, {0.0f, -1.02f}, {0.0f, 1.02f}};
    for (const auto& side : kSides)
    {
        // A point a little in front of the near plane (z = -0.98 of the view's depth range).
        const Vector4f clip(side[0], side[1], -0.98f, 1.0f);
        float h[4];
        for (int r = 0; r < 4; ++r)
            h[r] = clipToWorld[r] * clip.x + clipToWorld[4 + r] * clip.y + clipToWorld[8 + r] * clip.z + clipToWorld[12 + r];
        if (!(std::fabs(h[3]) > 0.0f))
            return false;
        const Vector3f p(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
        // Projected again: in front of the eye and the near plane, beyond the side.
        const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        if (!(w > 0.0f && z + w > 0.005f * w))
            return false;
        if (side[0] != 0.0f && !(x * side[0] > 1.01f * w))
            return false;
        if (side[1] != 0.0f && !(y * side[1] > 1.01f * w))
            return false;
        if (cube)
        {
            for (int i = 0; i < 3; ++i)
                if (!(p[i] - corners[0][i] > margin && corners[7][i] - p[i] > margin))
                    return false;
        }
        else
            for (int f = 0; f < faces.count; ++f)
                if (!(Dot(normals[f], p) + offsets[f] > margin))
                    return false;
    }
    return true;
}

// The bounds of a hull the clipper must decide, apart from the projected path: rare, and its
// buffers would otherwise weigh on every light's call.
[[gnu::noinline]] void ClippedLightScreenBounds(const SharedLightData& light, const Matrix4x4f& worldToClip, float low[2], float high[2])
{
    Vector3f corners[8];
    const int cornerCount = LightHullCorners(light, corners);
    // A light around the eye covers the whole view: the clipper's answer, without its work.
    if (HullHoldsTheView(light, corners, cornerCount, worldToClip))
    {
        low[0] = low[1] = -1.0f;
        high[0] = high[1] = 1.0f;
        return;
    }
    MinMaxAABB box;
    HullScreenBounds(corners, cornerCount, light.m_Type == kLightSpot ? kSpotHull : kCubeHull, worldToClip, box);
    low[0] = box.m_Min.x;
    low[1] = box.m_Min.y;
    high[0] = box.m_Max.x;
    high[1] = box.m_Max.y;
}

// Always inline: called once per visible light from the block's loop, where a call made the loop
// spill and reload its state around every light. `eyes` is 1 or 2, a constant where the caller
// has made it one.
[[gnu::always_inline]] inline uint8_t LightScreenRects(const LightCullingContext& context, const EyeLanes& lanes,
    const SharedLightData& light, Rectf rects[2], int eyes)
{
#if ONDREL_SIMD_SSE2
    HullLanes hull;
    BuildHullLanes(light, hull);
#else
    (void)lanes;
#endif
    uint8_t mask = 0;
    for (int eye = 0; eye < eyes; ++eye)
    {
#if ONDREL_SIMD_SSE2
        // (low x, low y, high x, high y): empty unless the projection or the clipper says more.
        __m128 bounds = _mm_setr_ps(1.0f, 1.0f, 0.0f, 0.0f);
        const HullBoundsResult result = FastHullScreenBounds(hull, lanes.eyes[eye], bounds);
        if (result == HullBoundsResult::kClip)
        {
            alignas(16) float b[4];
            ClippedLightScreenBounds(light, context.eyeWorldToClip[eye], &b[0], &b[2]);
            bounds = _mm_load_ps(b);
        }
        // Not empty when low < high on both axes; the rectangle is ((low + 1) / 2, (high - low) / 2).
        const __m128 high = _mm_movehl_ps(bounds, bounds);
        if ((_mm_movemask_ps(_mm_cmplt_ps(bounds, high)) & 3) == 3)
        {
            const __m128 offsets = _mm_movelh_ps(_mm_add_ps(bounds, _mm_set1_ps(1.0f)), _mm_sub_ps(high, bounds));
            _mm_storeu_ps(&rects[eye].x, _mm_mul_ps(offsets, _mm_set1_ps(0.5f)));
            mask |= static_cast<uint8_t>(1u << eye);
        }
        else
            rects[eye] = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
#else
        float low[2] = {1.0f, 1.0f}, high[2] = {0.0f, 0.0f};
        ClippedLightScreenBounds(light, context.eyeWorldToClip[eye], low, high);
        if (low[0] < high[0] && low[1] < high[1])
        {
            rects[eye] = Rectf{(low[0] + 1.0f) * 0.5f, (low[1] + 1.0f) * 0.5f, (high[0] - low[0]) * 0.5f, (high[1] - low[1]) * 0.5f};
            mask |= static_cast<uint8_t>(1u << eye);
        }
        else
            rects[eye] = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
#endif
    }
    return mask;
}
} // namespace

uint8_t ComputeLightScreenRects(const LightCullingContext& context, const SharedLightData& light, Rectf rects[2])
{
    EyeLanes lanes;
    BuildEyeLanes(context, lanes);
    return LightScreenRects(context, lanes, light, rects, context.stereo ? 2 : 1);
}

namespace
{
// One sphere against the planes: only the nearest violated plane counts.
inline float NearestViolatedPlaneDistance(const LightCullingContext& context, const Vector4f& sphere)
{
    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    float outside = 0.0f;
    bool anyOutside = false;
    for (const Plane& plane : context.planes)
    {
        const float d = plane.GetDistanceToPoint(centre);
        if (d < 0.0f && (!anyOutside || -d < outside))
        {
            outside = -d;
            anyOutside = true;
        }
    }
    return outside;
}

// The eyes' lanes of a job: the camera's shared ones, or made here for the job's first visible
// light when it has none.
class JobEyeLanes
{
public:
    JobEyeLanes(const LightCullingContext& context, const EyeLanes* shared) : m_Context(context), m_Lanes(shared) {}
    const EyeLanes& Get()
    {
        if (m_Lanes == nullptr)
        {
            BuildEyeLanes(m_Context, m_Local);
            m_Lanes = &m_Local;
        }
        return *m_Lanes;
    }

private:
    const LightCullingContext& m_Context;
    const EyeLanes* m_Lanes;
    EyeLanes m_Local;
};

// Appends a chunk's few values at once; one at a time (each dropped if refused, as a single append
// is) when the list could not grow by all of them. Inline, with a plain copy: a call per list and
// block cost more than the copy.
template <class T>
[[gnu::always_inline]] inline void AppendAll(dynamic_array<T>& list, const T* values, int n)
{
    if (n <= 0)
        return;
    const size_t base = list.size();
    list.resize_uninitialized(base + static_cast<size_t>(n));
    if (list.size() == base + static_cast<size_t>(n))
    {
        T* to = list.data() + base;
        for (int k = 0; k < n; ++k)
            to[k] = values[k];
    }
    else
        for (int k = 0; k < n; ++k)
            list.push_back(values[k]);
}

inline void CullOneLight(const LightCullingContext& context, JobEyeLanes& lanes, const SharedLightData* const* lights, int i,
    float outside, float radius, Rectf* rects, uint8_t* eyeMasks, LightCullingBlockOutput& out)
{
    if (outside < radius)
    {
        out.visible.push_back(i);
        eyeMasks[i] = LightScreenRects(context, lanes.Get(), *lights[i], &rects[i * 2], context.stereo ? 2 : 1);
    }
    else if (outside < 2.0f * radius)
    {
        out.offScreen.push_back(i);
        out.offScreenFade.push_back(1.0f - (outside - radius) / radius);
    }
}

#if ONDREL_SIMD_SSE2
// The culling planes negated (normal and distance), each component in all four lanes: a point's
// sum over them is the negated distance to the plane to the bit (negation is exact and rounding
// is symmetric), which is the amount by which a sphere's centre lies outside.
struct PlaneLanes
{
    __m128 nx[LightCullingContext::kPlaneCount], ny[LightCullingContext::kPlaneCount];
    __m128 nz[LightCullingContext::kPlaneCount], nd[LightCullingContext::kPlaneCount];
};

void BuildPlaneLanes(const LightCullingContext& context, PlaneLanes& lanes)
{
    for (int k = 0; k < LightCullingContext::kPlaneCount; ++k)
    {
        const Plane& plane = context.planes[k];
        lanes.nx[k] = _mm_set1_ps(-plane.m_Normal.x);
        lanes.ny[k] = _mm_set1_ps(-plane.m_Normal.y);
        lanes.nz[k] = _mm_set1_ps(-plane.m_Normal.z);
        lanes.nd[k] = _mm_set1_ps(-plane.m_Distance);
    }
}
#else
struct PlaneLanes
{
};
inline void BuildPlaneLanes(const LightCullingContext&, PlaneLanes&) {}
#endif

// A value in all eight lanes, where an eight-lane operation reads it straight from memory.
struct alignas(32) WideLanes
{
    float v[8];
    void Set(float value)
    {
        for (float& lane : v)
            lane = value;
    }
};

// The culling planes (negated, as PlaneLanes) and each eye's clip matrix in eight lanes.
struct WideLightCulling
{
    WideLanes nx[LightCullingContext::kPlaneCount], ny[LightCullingContext::kPlaneCount];
    WideLanes nz[LightCullingContext::kPlaneCount], nd[LightCullingContext::kPlaneCount];
    WideLanes eyes[2][16];
};

void BuildWideLightCulling(const LightCullingContext& context, WideLightCulling& wide)
{
    for (int k = 0; k < LightCullingContext::kPlaneCount; ++k)
    {
        const Plane& plane = context.planes[k];
        wide.nx[k].Set(-plane.m_Normal.x);
        wide.ny[k].Set(-plane.m_Normal.y);
        wide.nz[k].Set(-plane.m_Normal.z);
        wide.nd[k].Set(-plane.m_Distance);
    }
    for (int eye = 0; eye < (context.stereo ? 2 : 1); ++eye)
        for (int i = 0; i < 16; ++i)
            wide.eyes[eye][i].Set(context.eyeWorldToClip[eye][i]);
}

// What a camera's blocks share (kept in LightCullingJobData's storage).
struct PreparedLightCulling
{
    PlaneLanes planes;
    EyeLanes eyes;
    // Made only where the eight-lane path runs.
    bool hasWide = false;
    WideLightCulling wide;
};
static_assert(sizeof(PreparedLightCulling) <= LightCullingJobData::kPreparedBytes, "the job data's storage is too small");
static_assert(alignof(PreparedLightCulling) <= 32, "the job data's storage is aligned to 32");

#if ONDREL_SIMD_SSE2 && ONDREL_RUNTIME_AVX
// Eight lanes where the processor has them: the same operations on the same values as the four-lane
// code, eight spheres a test and a light's whole hull (a cube's eight corners, a spot light's four
// far corners beside its apex) a projection, so every distance, list and rectangle is the same to
// the bit.
#define ONDREL_LIGHT_CULLING_AVX [[gnu::target("avx")]]

// A light's hull corners in eight lanes: a cube's lower face then its upper face, a spot light's
// far corners then its apex in the four upper lanes (the groups of HullLanes side by side).
struct HullLanes8
{
    __m256 x, y, z;
};

ONDREL_LIGHT_CULLING_AVX inline __m256 Join(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

ONDREL_LIGHT_CULLING_AVX inline void BuildHullLanes8(const SharedLightData& light, HullLanes8& hull)
{
    HullLanes h;
    BuildHullLanes(light, h);
    hull.x = Join(h.x[0], h.x[1]);
    hull.y = Join(h.y[0], h.y[1]);
    hull.z = Join(h.z[0], h.z[1]);
}

// AppendAll of a chunk's values (4-byte ints or floats, at most kMaxAppend8 of them, read from an
// array of that length) in whole vectors of eight: the list's room beyond its new end is written
// too, where it has it (it holds nothing yet); else as AppendAll.
constexpr int kMaxAppend8 = 32;
template <class T>
ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline void AppendAll8(dynamic_array<T>& list, const T* values, int n)
{
    static_assert(sizeof(T) == 4, "eight values to a vector");
    if (n <= 0)
        return;
    const size_t base = list.size();
    const size_t rounded = (static_cast<size_t>(n) + 7) & ~size_t{7};
    if (base + rounded > list.capacity())
    {
        AppendAll(list, values, n);
        return;
    }
    list.resize_uninitialized(base + static_cast<size_t>(n));
    float* to = reinterpret_cast<float*>(list.data() + base);
    const float* from = reinterpret_cast<const float*>(values);
    // Written out for the chunk's at most 32 values: as a loop, the compiler makes it a copy call.
    static_assert(kMaxAppend8 == 32, "four vectors at most");
    _mm256_storeu_ps(to, _mm256_loadu_ps(from));
    if (rounded > 8)
        _mm256_storeu_ps(to + 8, _mm256_loadu_ps(from + 8));
    if (rounded > 16)
        _mm256_storeu_ps(to + 16, _mm256_loadu_ps(from + 16));
    if (rounded > 24)
        _mm256_storeu_ps(to + 24, _mm256_loadu_ps(from + 24));
}

// The lanes of each eight-lane mask, lowest first, and how many there are.
struct LaneLists
{
    uint8_t lanes[256][8];
    uint8_t counts[256];
};
constexpr LaneLists MakeLaneLists()
{
    LaneLists lists{};
    for (int mask = 0; mask < 256; ++mask)
    {
        int n = 0;
        for (int lane = 0; lane < 8; ++lane)
            if ((mask >> lane) & 1)
                lists.lanes[mask][n++] = static_cast<uint8_t>(lane);
        lists.counts[mask] = static_cast<uint8_t>(n);
    }
    return lists;
}
constexpr LaneLists kLaneLists = MakeLaneLists();

// Appends the indices first + lane of a mask's lanes to `to` (room for eight more); gives their count.
ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline int AppendLanes8(int* to, int first, unsigned mask)
{
    const __m128i lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLaneLists.lanes[mask]));
    const __m128i base = _mm_set1_epi32(first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_add_epi32(_mm_cvtepu8_epi32(lanes), base));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_add_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(lanes, 4)), base));
    return kLaneLists.counts[mask];
}

// A hull's clip coordinates in one eye, each as ((m[k]·x + m[4+k]·y) + m[8+k]·z) + m[12+k], the
// four-lane sums.
struct HullClip8
{
    __m256 c[4];
};

ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline __m256 Wide(const WideLanes& lanes)
{
    return _mm256_load_ps(lanes.v);
}

ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline HullClip8 ProjectHull8(const HullLanes8& hull, const WideLanes* m)
{
    HullClip8 clip;
    for (int k = 0; k < 4; ++k)
    {
        const __m256 xy = _mm256_add_ps(_mm256_mul_ps(Wide(m[k]), hull.x), _mm256_mul_ps(Wide(m[4 + k]), hull.y));
        clip.c[k] = _mm256_add_ps(_mm256_add_ps(xy, _mm256_mul_ps(Wide(m[8 + k]), hull.z)), Wide(m[12 + k]));
    }
    return clip;
}

ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline float HorizontalMax8(__m256 v)
{
    return HorizontalMax(_mm_max_ps(_mm256_extractf128_ps(v, 1), _mm256_castps256_ps128(v)));
}

// Every corner in front of the eye's and the near plane (NaN counts as behind, as in the clipper's test).
ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline bool HullInFront8(const HullClip8& clip)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 front =
        _mm256_and_ps(_mm256_cmp_ps(clip.c[3], zero, _CMP_GE_OQ), _mm256_cmp_ps(_mm256_add_ps(clip.c[2], clip.c[3]), zero, _CMP_GE_OQ));
    return _mm256_movemask_ps(front) == 0xFF;
}

// The bounds (low x, low y, high x, high y) of a hull in front, as FastHullScreenBounds gives them.
// A NaN point leaves the bounds unchanged (it takes the infinity it is compared with); the bounds
// then hold no NaN, and their order of comparison does not matter.
ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline __m128 FrontHullBounds8(const HullClip8& clip)
{
    const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    const __m256 px = _mm256_div_ps(clip.c[0], clip.c[3]), py = _mm256_div_ps(clip.c[1], clip.c[3]);
    const __m256 minX8 = _mm256_min_ps(px, infinity), minY8 = _mm256_min_ps(py, infinity);
    const __m256 maxX8 = _mm256_max_ps(px, _mm256_sub_ps(_mm256_setzero_ps(), infinity));
    const __m256 maxY8 = _mm256_max_ps(py, _mm256_sub_ps(_mm256_setzero_ps(), infinity));
    const __m128 minX = _mm_min_ps(_mm256_extractf128_ps(minX8, 1), _mm256_castps256_ps128(minX8));
    const __m128 minY = _mm_min_ps(_mm256_extractf128_ps(minY8, 1), _mm256_castps256_ps128(minY8));
    const __m128 maxX = _mm_max_ps(_mm256_extractf128_ps(maxX8, 1), _mm256_castps256_ps128(maxX8));
    const __m128 maxY = _mm_max_ps(_mm256_extractf128_ps(maxY8, 1), _mm256_castps256_ps128(maxY8));
    __m128 lo = _mm_min_ps(_mm_unpacklo_ps(minX, minY), _mm_unpackhi_ps(minX, minY));
    __m128 hi = _mm_max_ps(_mm_unpacklo_ps(maxX, maxY), _mm_unpackhi_ps(maxX, maxY));
    lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
    hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
    lo = _mm_max_ps(lo, _mm_set1_ps(-1.0f));
    hi = _mm_min_ps(hi, _mm_set1_ps(1.0f));
    return _mm_movelh_ps(lo, hi);
}

// Whether a hull that crosses the eye's or the near plane is empty by CrossingHullBounds' tests,
// made over the eight corners at once: the same margins from the same largest coordinate, and
// the same verdict (the maxima it compares hold no NaN, so their order does not matter).
ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline bool CrossingHullEmpty8(const HullClip8& clip, float mu)
{
    if (mu == 0.0f)
        return false;
    const __m256 cx = clip.c[0], cy = clip.c[1], cz = clip.c[2], cw = clip.c[3];
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 scale = _mm256_max_ps(_mm256_max_ps(_mm256_and_ps(magnitude, cx), _mm256_and_ps(magnitude, cy)),
        _mm256_max_ps(_mm256_and_ps(magnitude, cz), _mm256_and_ps(magnitude, cw)));
    const float largest = HorizontalMax8(scale);
    const __m256 sum = _mm256_add_ps(_mm256_add_ps(cx, cy), _mm256_add_ps(cz, cw));
    if (!(largest < 1e30f) || _mm256_movemask_ps(_mm256_cmp_ps(sum, sum, _CMP_UNORD_Q)) != 0) // NaN anywhere
        return false;
    const float margin = 1e-4f * largest;
    const __m256 phi = _mm256_sub_ps(_mm256_add_ps(cz, cw), _mm256_mul_ps(_mm256_set1_ps(mu), cw));
    if (!(HorizontalMax8(phi) < -margin * (1.0f + mu)))
        return false;
    // The four sides' maxima over the corners at once: (left, right, bottom, top).
    const __m256 sides[4] = {_mm256_add_ps(cx, cw), _mm256_sub_ps(cw, cx), _mm256_add_ps(cy, cw), _mm256_sub_ps(cw, cy)};
    __m128 half[4];
    for (int k = 0; k < 4; ++k)
        half[k] = _mm_max_ps(_mm256_extractf128_ps(sides[k], 1), _mm256_castps256_ps128(sides[k]));
    _MM_TRANSPOSE4_PS(half[0], half[1], half[2], half[3]);
    const __m128 maxima = _mm_max_ps(_mm_max_ps(half[0], half[1]), _mm_max_ps(half[2], half[3]));
    return _mm_movemask_ps(_mm_cmplt_ps(maxima, _mm_set1_ps(-2.0f * margin))) != 0;
}

// The bounds of a hull that crosses the eye's or the near plane: empty when the margins show it,
// else the clipper's (apart, as it is rare).
ONDREL_LIGHT_CULLING_AVX [[gnu::noinline]] __m128 ClippedHullBounds8(const SharedLightData& light, const Matrix4x4f& worldToClip)
{
    alignas(16) float b[4];
    ClippedLightScreenBounds(light, worldToClip, &b[0], &b[2]);
    return _mm_load_ps(b);
}

ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline __m128 CrossingHullBounds8(const HullClip8& clip, float mu, const SharedLightData& light,
    const Matrix4x4f& worldToClip)
{
    if (CrossingHullEmpty8(clip, mu)) [[likely]]
        return _mm_setr_ps(1.0f, 1.0f, 0.0f, 0.0f);
    return ClippedHullBounds8(light, worldToClip);
}

// The rectangle of bounds (all zeros when empty, written without a branch on it); gives 1 when
// it is not empty. Not empty when low < high on both axes; the rectangle is
// ((low + 1) / 2, (high - low) / 2).
ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline unsigned StoreLightRect(__m128 bounds, Rectf& rect)
{
    const __m128 high = _mm_movehl_ps(bounds, bounds);
    const __m128 less = _mm_cmplt_ps(bounds, high);
    const __m128 both = _mm_and_ps(_mm_shuffle_ps(less, less, _MM_SHUFFLE(0, 0, 0, 0)), _mm_shuffle_ps(less, less, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128 offsets = _mm_movelh_ps(_mm_add_ps(bounds, _mm_set1_ps(1.0f)), _mm_sub_ps(high, bounds));
    _mm_storeu_ps(&rect.x, _mm_and_ps(both, _mm_mul_ps(offsets, _mm_set1_ps(0.5f))));
    return static_cast<unsigned>(_mm_movemask_ps(both)) & 1u;
}

// LightScreenRects with the eight-lane hull for two lights at once: their chains of sums,
// divisions and bounds overlap, and the branch on crossing hulls is taken once for both in the
// common case. Always inline: called from the chunk's loops with `kEyes` a constant, where the
// hulls stay in registers.
template <int kEyes>
ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline void LightPairScreenRects8(const LightCullingContext& context,
    const PreparedLightCulling& prepared, const SharedLightData& a, const SharedLightData& b, Rectf* rectsA, Rectf* rectsB, uint8_t& maskA,
    uint8_t& maskB)
{
    HullLanes8 hullA, hullB;
    BuildHullLanes8(a, hullA);
    BuildHullLanes8(b, hullB);
    unsigned bitsA = 0, bitsB = 0;
    for (int eye = 0; eye < kEyes; ++eye)
    {
        const ClipMatrixLanes& eyeLanes = prepared.eyes.eyes[eye];
        const WideLanes* matrix = prepared.wide.eyes[eye];
        const HullClip8 clipA = ProjectHull8(hullA, matrix), clipB = ProjectHull8(hullB, matrix);
        const bool frontA = HullInFront8(clipA), frontB = HullInFront8(clipB);
        __m128 boundsA, boundsB;
        if (frontA && frontB) [[likely]]
        {
            boundsA = FrontHullBounds8(clipA);
            boundsB = FrontHullBounds8(clipB);
        }
        else
        {
            boundsA = frontA ? FrontHullBounds8(clipA) : CrossingHullBounds8(clipA, eyeLanes.mu, a, context.eyeWorldToClip[eye]);
            boundsB = frontB ? FrontHullBounds8(clipB) : CrossingHullBounds8(clipB, eyeLanes.mu, b, context.eyeWorldToClip[eye]);
        }
        bitsA |= StoreLightRect(boundsA, rectsA[eye]) << eye;
        bitsB |= StoreLightRect(boundsB, rectsB[eye]) << eye;
    }
    maskA = static_cast<uint8_t>(bitsA);
    maskB = static_cast<uint8_t>(bitsB);
}

// The same for one light.
template <int kEyes>
ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline uint8_t LightScreenRects8(const LightCullingContext& context,
    const PreparedLightCulling& prepared, const SharedLightData& light, Rectf* rects)
{
    HullLanes8 hull;
    BuildHullLanes8(light, hull);
    unsigned bits = 0;
    for (int eye = 0; eye < kEyes; ++eye)
    {
        const HullClip8 clip = ProjectHull8(hull, prepared.wide.eyes[eye]);
        const __m128 bounds = HullInFront8(clip) ? FrontHullBounds8(clip)
                                                 : CrossingHullBounds8(clip, prepared.eyes.eyes[eye].mu, light, context.eyeWorldToClip[eye]);
        bits |= StoreLightRect(bounds, rects[eye]) << eye;
    }
    return static_cast<uint8_t>(bits);
}

// A chunk's visible lights' rectangles, two lights at a time.
template <int kEyes>
ONDREL_LIGHT_CULLING_AVX [[gnu::always_inline]] inline void ChunkScreenRects8(const LightCullingContext& context,
    const PreparedLightCulling& prepared, const SharedLightData* const* lights, const int* visible, int visibleCount, Rectf* rects,
    uint8_t* eyeMasks)
{
    int k = 0;
    for (; k + 2 <= visibleCount; k += 2)
    {
        const int first = visible[k], second = visible[k + 1];
        LightPairScreenRects8<kEyes>(context, prepared, *lights[first], *lights[second], &rects[first * 2], &rects[second * 2],
            eyeMasks[first], eyeMasks[second]);
    }
    if (k < visibleCount)
        eyeMasks[visible[k]] = LightScreenRects8<kEyes>(context, prepared, *lights[visible[k]], &rects[visible[k] * 2]);
}

// The block's chunks of eight-sphere tests, as far as whole groups of eight go; returns where the
// four-lane code takes over.
ONDREL_LIGHT_CULLING_AVX [[gnu::noinline]] int CullLightsChunks8(const LightCullingContext& context, const PreparedLightCulling& prepared,
    const SharedLightData* const* lights, const Vector4f* spheres, int i, int end, Rectf* rects, uint8_t* eyeMasks,
    LightCullingBlockOutput& out)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    const int eyes = context.stereo ? 2 : 1;
    constexpr int kChunk = kMaxAppend8;
    int visibleChunk[kChunk], offScreenChunk[kChunk];
    float fadeChunk[kChunk];
    while (i + 8 <= end)
    {
        const int chunkEnd = i + std::min(kChunk, (end - i) & ~7);
        int visibleCount = 0, offScreenCount = 0;
        for (; i < chunkEnd; i += 8)
        {
            // Spheres i..i+3 in the lower lanes, i+4..i+7 in the upper ones, transposed within
            // each half as the four-lane test transposes them.
            const __m256 a = Join(_mm_loadu_ps(&spheres[i].x), _mm_loadu_ps(&spheres[i + 4].x));
            const __m256 b = Join(_mm_loadu_ps(&spheres[i + 1].x), _mm_loadu_ps(&spheres[i + 5].x));
            const __m256 c = Join(_mm_loadu_ps(&spheres[i + 2].x), _mm_loadu_ps(&spheres[i + 6].x));
            const __m256 d = Join(_mm_loadu_ps(&spheres[i + 3].x), _mm_loadu_ps(&spheres[i + 7].x));
            const __m256 ab0 = _mm256_unpacklo_ps(a, b), ab1 = _mm256_unpackhi_ps(a, b);
            const __m256 cd0 = _mm256_unpacklo_ps(c, d), cd1 = _mm256_unpackhi_ps(c, d);
            const __m256 x = _mm256_shuffle_ps(ab0, cd0, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 y = _mm256_shuffle_ps(ab0, cd0, _MM_SHUFFLE(3, 2, 3, 2));
            const __m256 z = _mm256_shuffle_ps(ab1, cd1, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 r = _mm256_shuffle_ps(ab1, cd1, _MM_SHUFFLE(3, 2, 3, 2));
            __m256 nearest = infinity, inside = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
            for (int k = 0; k < LightCullingContext::kPlaneCount; ++k)
            {
                const WideLightCulling& wide = prepared.wide;
                const __m256 beyond = _mm256_add_ps(
                    _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(Wide(wide.nx[k]), x), _mm256_mul_ps(Wide(wide.ny[k]), y)), _mm256_mul_ps(Wide(wide.nz[k]), z)),
                    Wide(wide.nd[k]));
                const __m256 notOutside = _mm256_cmp_ps(beyond, zero, _CMP_NGT_UQ);
                nearest = _mm256_min_ps(_mm256_add_ps(beyond, _mm256_and_ps(notOutside, infinity)), nearest);
                inside = _mm256_and_ps(inside, notOutside);
            }
            const __m256 outside = _mm256_andnot_ps(inside, nearest);
            std::memset(eyeMasks + i, 0, 8);
            const __m256 reachedLanes = _mm256_cmp_ps(outside, _mm256_mul_ps(r, _mm256_set1_ps(2.0f)), _CMP_LT_OQ);
            const unsigned reached = static_cast<unsigned>(_mm256_movemask_ps(reachedLanes));
            if (reached == 0)
                continue;
            const unsigned inView = static_cast<unsigned>(_mm256_movemask_ps(_mm256_and_ps(reachedLanes, _mm256_cmp_ps(outside, r, _CMP_LT_OQ))));
            visibleCount += AppendLanes8(visibleChunk + visibleCount, i, inView);
            const unsigned nearView = reached & ~inView;
            if (nearView == 0)
                continue;
            alignas(32) float fades[8];
            _mm256_store_ps(fades, _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_div_ps(_mm256_sub_ps(outside, r), r)));
            for (int lane = 0; lane < 8; ++lane)
            {
                offScreenChunk[offScreenCount] = i + lane;
                fadeChunk[offScreenCount] = fades[lane];
                offScreenCount += static_cast<int>((nearView >> lane) & 1u);
            }
        }
        AppendAll8(out.visible, visibleChunk, visibleCount);
        AppendAll8(out.offScreen, offScreenChunk, offScreenCount);
        AppendAll8(out.offScreenFade, fadeChunk, offScreenCount);
        if (visibleCount == 0)
            continue;
        if (eyes == 1)
            ChunkScreenRects8<1>(context, prepared, lights, visibleChunk, visibleCount, rects, eyeMasks);
        else
            ChunkScreenRects8<2>(context, prepared, lights, visibleChunk, visibleCount, rects, eyeMasks);
    }
    return i;
}
#endif

// One block, with the camera's shared data when there is some, else with lanes of its own.
void CullLightsBlock(const LightCullingContext& context, const PreparedLightCulling* prepared, const SharedLightData* const* lights,
    const Vector4f* spheres, int begin, int end, Rectf* rects, uint8_t* eyeMasks, LightCullingBlockOutput& out)
{
    int i = begin;
    JobEyeLanes lanes(context, prepared != nullptr ? &prepared->eyes : nullptr);
#if ONDREL_SIMD_SSE2
    // Four spheres at a time: the same distances and the same nearest violated plane per sphere.
    PlaneLanes localPlanes;
    const PlaneLanes* planeLanes = &localPlanes;
    if (prepared != nullptr)
        planeLanes = &prepared->planes;
    else
        BuildPlaneLanes(context, localPlanes);
    const PlaneLanes& planes = *planeLanes;
    const __m128 zero = _mm_setzero_ps();
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const int eyes = context.stereo ? 2 : 1;
    // A chunk's spheres are tested first, their lanes in view and just outside it gathered in
    // index order; the lists then take them at once and the rectangles follow in a loop of their
    // own, which keeps neither the planes nor the lists in registers around each light.
#if ONDREL_RUNTIME_AVX
    // With the camera's shared data only (made there for eight lanes as well).
    if (prepared != nullptr && prepared->hasWide)
        i = CullLightsChunks8(context, *prepared, lights, spheres, i, end, rects, eyeMasks, out);
#endif
    constexpr int kChunk = 32;
    int visibleChunk[kChunk], offScreenChunk[kChunk];
    float fadeChunk[kChunk];
    while (i + 4 <= end)
    {
        const int chunkEnd = i + std::min(kChunk, (end - i) & ~3);
        int visibleCount = 0, offScreenCount = 0;
        for (; i < chunkEnd; i += 4)
        {
            __m128 x = _mm_loadu_ps(&spheres[i].x), y = _mm_loadu_ps(&spheres[i + 1].x);
            __m128 z = _mm_loadu_ps(&spheres[i + 2].x), r = _mm_loadu_ps(&spheres[i + 3].x);
            _MM_TRANSPOSE4_PS(x, y, z, r);
            __m128 nearest = infinity, inside = _mm_cmpeq_ps(zero, zero);
            for (int k = 0; k < LightCullingContext::kPlaneCount; ++k)
            {
                // -d, the distance outside the plane; not outside (or NaN) takes infinity, which
                // the minimum passes over (a NaN candidate would be passed over too, as the
                // second operand is kept).
                const __m128 beyond = _mm_add_ps(
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(planes.nx[k], x), _mm_mul_ps(planes.ny[k], y)), _mm_mul_ps(planes.nz[k], z)),
                    planes.nd[k]);
                const __m128 notOutside = _mm_cmpngt_ps(beyond, zero);
                nearest = _mm_min_ps(_mm_add_ps(beyond, _mm_and_ps(notOutside, infinity)), nearest);
                inside = _mm_and_ps(inside, notOutside);
            }
            const __m128 outside = _mm_andnot_ps(inside, nearest); // inside every plane: 0
            std::memset(eyeMasks + i, 0, 4);
            const __m128 reachedLanes = _mm_cmplt_ps(outside, _mm_mul_ps(r, _mm_set1_ps(2.0f)));
            const int reached = _mm_movemask_ps(reachedLanes);
            if (reached == 0)
                continue;
            // The lanes in view, then the ones just outside it, each in index order: the two
            // lists are the one-at-a-time test's. Every lane is written and only those that
            // count are kept, without a branch per lane.
            const unsigned inView = static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(reachedLanes, _mm_cmplt_ps(outside, r))));
            for (int lane = 0; lane < 4; ++lane)
            {
                visibleChunk[visibleCount] = i + lane;
                visibleCount += static_cast<int>((inView >> lane) & 1u);
            }
            const unsigned nearView = static_cast<unsigned>(reached) & ~inView;
            if (nearView == 0)
                continue;
            alignas(16) float fades[4];
            _mm_store_ps(fades, _mm_sub_ps(_mm_set1_ps(1.0f), _mm_div_ps(_mm_sub_ps(outside, r), r)));
            for (int lane = 0; lane < 4; ++lane)
            {
                offScreenChunk[offScreenCount] = i + lane;
                fadeChunk[offScreenCount] = fades[lane];
                offScreenCount += static_cast<int>((nearView >> lane) & 1u);
            }
        }
        AppendAll(out.visible, visibleChunk, visibleCount);
        AppendAll(out.offScreen, offScreenChunk, offScreenCount);
        AppendAll(out.offScreenFade, fadeChunk, offScreenCount);
        if (visibleCount == 0)
            continue;
        const EyeLanes& eyeLanes = lanes.Get();
        if (eyes == 1)
            for (int k = 0; k < visibleCount; ++k)
            {
                const int index = visibleChunk[k];
                eyeMasks[index] = LightScreenRects(context, eyeLanes, *lights[index], &rects[index * 2], 1);
            }
        else
            for (int k = 0; k < visibleCount; ++k)
            {
                const int index = visibleChunk[k];
                eyeMasks[index] = LightScreenRects(context, eyeLanes, *lights[index], &rects[index * 2], 2);
            }
    }
#endif
    for (; i < end; ++i)
    {
        eyeMasks[i] = 0;
        CullOneLight(context, lanes, lights, i, NearestViolatedPlaneDistance(context, spheres[i]), spheres[i].w, rects, eyeMasks, out);
    }
}

const PreparedLightCulling& GetPrepared(const LightCullingJobData& job)
{
    return *std::launder(reinterpret_cast<const PreparedLightCulling*>(job.GetPrepared()));
}
} // namespace

LightCullingJobData::LightCullingJobData(const LightCullingContext& context) : m_Context(&context)
{
    PreparedLightCulling* prepared = new (m_Prepared) PreparedLightCulling;
    BuildPlaneLanes(context, prepared->planes);
    BuildEyeLanes(context, prepared->eyes);
#if ONDREL_SIMD_SSE2 && ONDREL_RUNTIME_AVX
    if (ProcessorHasAvx())
    {
        BuildWideLightCulling(context, prepared->wide);
        prepared->hasWide = true;
    }
#endif
}

void LightCullingBlockOutput::Reserve(int lightCount)
{
    const size_t n = static_cast<size_t>(std::max(lightCount, 0));
    visible.reserve(n);
    offScreen.reserve(n);
    offScreenFade.reserve(n);
}

void CullLightsJob(const LightCullingContext& context, const SharedLightData* const* lights, const Vector4f* spheres,
    int begin, int end, Rectf* rects, uint8_t* eyeMasks, LightCullingBlockOutput& out)
{
    CullLightsBlock(context, nullptr, lights, spheres, begin, end, rects, eyeMasks, out);
}

void CullLightsJob(const LightCullingJobData& job, const SharedLightData* const* lights, const Vector4f* spheres, int begin,
    int end, Rectf* rects, uint8_t* eyeMasks, LightCullingBlockOutput& out)
{
    const PreparedLightCulling& prepared = GetPrepared(job);
#if ONDREL_SIMD_SSE2 && ONDREL_RUNTIME_AVX
    // A block of whole groups of eight needs nothing of the four-lane code's set-up.
    if (prepared.hasWide)
    {
        begin = CullLightsChunks8(job.GetContext(), prepared, lights, spheres, begin, end, rects, eyeMasks, out);
        if (begin >= end)
            return;
    }
#endif
    CullLightsBlock(job.GetContext(), &prepared, lights, spheres, begin, end, rects, eyeMasks, out);
}

namespace
{
// The shadow range of a camera with a fade sphere: a light's bounds whose centre lies within the
// sphere are in range; otherwise the box must reach into the sphere. A spot's culling sphere sits
// on its apex and covers the space behind it too, so the box is the sharper test.
bool BoundsInShadowFadeSphere(const AABB& bounds, const Vector3f& fadeCentre, float fadeRadius)
{
    if (SqrMagnitude(bounds.m_Center - fadeCentre) <= fadeRadius * fadeRadius)
        return true;
    return IntersectAABBSphere(bounds, Sphere(fadeCentre, fadeRadius));
}
}

void SetupLocalActiveLight(const LightCullingParameters& params, const LightCullingContext& context, const Vector4f& sphere,
    const Rectf rects[2], bool onScreen, const SharedLightData& light, float fade, ActiveLight& entry)
{
    FillCommonActiveLight(light, entry);
    entry.onScreen = onScreen;
    entry.stereo = context.stereo ? 1 : 0;
    entry.screenRects[0] = rects[0];
    entry.screenRects[1] = rects[1];
    entry.fade = fade;
    entry.sphere = sphere;
    entry.offScreen = !onScreen;
    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    const float radius = sphere.w;
    const float depth = Dot(params.viewDirection, centre) + params.viewPlaneOffset;
    const float nearPlane = context.nearPlane * 1.001f;
    const float farPlane = context.farPlane * 0.999f;
    float nearest;
    if (light.m_Type == kLightSpot)
    {
        Vector3f hull[5];
        CalculateSpotLightPyramid(light.m_LocalToWorld, light.m_Range, light.m_CotanHalfSpotAngle, hull);
        float minDepth = std::numeric_limits<float>::infinity(), maxDepth = -minDepth;
        MinMaxAABB box;
        for (const Vector3f& p : hull)
        {
            const float d = Dot(params.viewDirection, p) + params.viewPlaneOffset;
            minDepth = std::min(minDepth, d);
            maxDepth = std::max(maxDepth, d);
            box.Encapsulate(p);
        }
        entry.intersectsNear = nearPlane >= minDepth;
        entry.intersectsFar = farPlane <= maxDepth;
        nearest = std::max(minDepth, depth - radius);
        if (nearest > params.farDistance)
        {
            entry.onScreen = false;
            entry.screenRects[0] = entry.screenRects[1] = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
        }
        entry.bounds.m_Center = (box.m_Min + box.m_Max) * 0.5f;
        entry.bounds.m_Extent = (box.m_Max - box.m_Min) * 0.5f;
    }
    else
    {
        nearest = depth - radius;
        entry.bounds.m_Center = centre;
        entry.bounds.m_Extent = Vector3f(radius, radius, radius);
        entry.intersectsNear = nearPlane >= depth - 1.27f * radius;
        entry.intersectsFar = farPlane <= depth + 1.27f * radius;
    }
    entry.shadowVisible = false;
    if (nearest < context.shadowDistance && params.shadowsPossible)
    {
        entry.shadowVisible = entry.onScreen;
        if (context.useShadowFadeSphere && entry.onScreen)
        {
            const Vector3f fadeCentre(context.shadowFadeSphere.x, context.shadowFadeSphere.y, context.shadowFadeSphere.z);
            const float reach = radius + context.shadowFadeSphere.w;
            entry.shadowVisible = SqrMagnitude(centre - fadeCentre) <= reach * reach &&
                BoundsInShadowFadeSphere(entry.bounds, fadeCentre, context.shadowFadeSphere.w);
        }
    }
}

namespace
{
struct LightCullingCallbackEntry
{
    LightCullingCallback callback = nullptr;
    void* userData = nullptr;
    bool hasUserData = false;
};
constexpr int kMaxLightCullingCallbacks = 8;
LightCullingCallbackEntry g_LightCullingCallbacks[kMaxLightCullingCallbacks];
int g_LightCullingCallbackCount = 0;

// Every callback for one type, into `out`; returns the number of entries they reported.
int InvokeLightCullingCallbacks(const LightCullingParameters& params, const LightCullingContext& context, ActiveLights& out, int type)
{
    int count = 0;
    for (int i = 0; i < g_LightCullingCallbackCount; ++i)
    {
        const LightCullingCallbackEntry& entry = g_LightCullingCallbacks[i];
        entry.callback(params, context, out, count, type, entry.hasUserData ? entry.userData : nullptr);
    }
    return count;
}
} // namespace

bool RegisterLightCullingCallback(LightCullingCallback callback, void* userData)
{
    if (callback == nullptr)
        return false;
    for (int i = 0; i < g_LightCullingCallbackCount; ++i)
        if (g_LightCullingCallbacks[i].callback == callback && g_LightCullingCallbacks[i].userData == userData)
            return true;
    if (g_LightCullingCallbackCount == kMaxLightCullingCallbacks)
    {
        ErrorString("Too many light culling callbacks registered (at most 8)");
        return false;
    }
    g_LightCullingCallbacks[g_LightCullingCallbackCount++] = LightCullingCallbackEntry{callback, userData, userData != nullptr};
    return true;
}

void UnregisterLightCullingCallback(LightCullingCallback callback, void* userData)
{
    for (int i = 0; i < g_LightCullingCallbackCount; ++i)
    {
        if (g_LightCullingCallbacks[i].callback != callback || g_LightCullingCallbacks[i].userData != userData)
            continue;
        for (int j = i + 1; j < g_LightCullingCallbackCount; ++j)
            g_LightCullingCallbacks[j - 1] = g_LightCullingCallbacks[j];
        g_LightCullingCallbacks[--g_LightCullingCallbackCount] = LightCullingCallbackEntry{};
        return;
    }
}

int GetLightCullingCallbackCount()
{
    return g_LightCullingCallbackCount;
}

void CullLights(LightManager& manager, const LightCullingContext& context, ActiveLights& out)
{
    out.Clear();
    if (manager.IsEmpty() && g_LightCullingCallbackCount == 0)
        return;
    // Collect: directional lights apart, spot and point lights as spheres with a frame reference.
    dynamic_array<Light*> directional(kMemTempJobAlloc);
    dynamic_array<const SharedLightData*> locals(kMemTempJobAlloc);
    dynamic_array<Vector4f> spheres(kMemTempJobAlloc);
    manager.ForEachLight([&](Light& light) {
        const GameObject* owner = light.GetGameObject();
        if (owner != nullptr && (owner->GetCullSceneMask() & context.sceneCullingMask) == 0)
            return;
        light.EnsureTransformUpToDate();
        const SharedLightData& d = light.GetLightData();
        if (!IsLightVisibleForCulling(d, context.cullingMask))
            return;
        if (d.m_Type == kLightDirectional)
            directional.push_back(&light);
        else if (d.m_Type == kLightSpot || d.m_Type == kLightPoint)
        {
            const float radius = d.m_Type == kLightSpot ? d.m_Range * d.m_InvCosHalfSpotAngle : d.m_Range;
            const Vector3f p = d.m_LocalToWorld.GetPosition();
            d.AddRef();
            locals.push_back(&d);
            spheres.push_back(Vector4f(p.x, p.y, p.z, radius));
        }
        else
            ErrorStringObject("Unsupported light type", light.GetInstanceID());
    });
    out.m_Lights.reserve(directional.size() + locals.size());
    SetupDirectionalActiveLights(directional, out);

    // The callbacks' lights, per type, kept apart until they join their on-screen group.
    const LightCullingParameters params = GetLightCullingParameters(context);
    ActiveLights callbackSpot, callbackPoint;
    InvokeLightCullingCallbacks(params, context, callbackSpot, kLightSpot);
    InvokeLightCullingCallbacks(params, context, callbackPoint, kLightPoint);

    // The sphere test in blocks.
    const int n = static_cast<int>(locals.size());
    dynamic_array<Rectf> rects(kMemTempJobAlloc);
    rects.resize_initialized(static_cast<size_t>(n) * 2, Rectf{0.0f, 0.0f, 0.0f, 0.0f});
    dynamic_array<uint8_t> eyeMasks(kMemTempJobAlloc);
    eyeMasks.resize_initialized(static_cast<size_t>(n), 0);
    LightCullingBlockOutput culled;
    culled.Reserve(n);
    const LightCullingJobData job(context);
    ICullingModule* cullingModule = GetCullingModuleInterface();
    LightCullingBlockData blockData{&context, locals.data(), spheres.data(), rects.data(), eyeMasks.data(), &culled};
    for (int begin = 0; begin < n; begin += kLightCullingBlockSize)
    {
        const int end = std::min(n, begin + kLightCullingBlockSize);
        CullLightsJob(job, locals.data(), spheres.data(), begin, end, rects.data(), eyeMasks.data(), culled);
        if (cullingModule != nullptr)
            cullingModule->OnLightCullingBlock(blockData, begin, end);
    }

    // On-screen lights per type (the culled ones, then the callbacks'), then off-screen ones per type.
    out.m_LocalShadowMask = false;
    dynamic_array<int> offScreen(kMemTempJobAlloc);
    dynamic_array<float> offScreenFade(kMemTempJobAlloc);
    for (size_t k = 0; k < culled.offScreen.size(); ++k)
    {
        offScreen.push_back(culled.offScreen[k]);
        offScreenFade.push_back(culled.offScreenFade[k]);
    }
    const Rectf zero[2] = {Rectf{0.0f, 0.0f, 0.0f, 0.0f}, Rectf{0.0f, 0.0f, 0.0f, 0.0f}};
    for (int type : {kLightSpot, kLightPoint})
    {
        int count = 0;
        for (int i : culled.visible)
        {
            if (locals[i]->m_Type != type)
                continue;
            if (eyeMasks[i] == 0)
            {
                offScreen.push_back(i);
                offScreenFade.push_back(1.0f);
                continue;
            }
            SetupLocalActiveLight(params, context, spheres[i], &rects[i * 2], true, *locals[i], 1.0f, AppendActiveLight(out));
            if (AddsShadowMask(*locals[i]))
                out.m_LocalShadowMask = true;
            ++count;
        }
        // Copies hold references of their own; the callbacks' list drops its own when it goes.
        for (const ActiveLight& added : (type == kLightSpot ? callbackSpot : callbackPoint).m_Lights)
        {
            if (added.light != nullptr)
                added.light->AddRef();
            out.m_Lights.push_back(added);
            ++count;
        }
        (type == kLightSpot ? out.m_OnScreenSpotCount : out.m_OnScreenPointCount) = count;
    }
    for (int type : {kLightSpot, kLightPoint})
    {
        int count = 0;
        for (size_t k = 0; k < offScreen.size(); ++k)
        {
            const int i = offScreen[k];
            if (locals[i]->m_Type != type)
                continue;
            SetupLocalActiveLight(params, context, spheres[i], zero, false, *locals[i], offScreenFade[k], AppendActiveLight(out));
            ++count;
        }
        (type == kLightSpot ? out.m_OffScreenSpotCount : out.m_OffScreenPointCount) = count;
    }
    // The collection's references; entries keep their own for the frame.
    for (const SharedLightData* d : locals)
        d->Release();
}
