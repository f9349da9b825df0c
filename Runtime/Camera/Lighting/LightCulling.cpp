#include "Runtime/Camera/Lighting/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Geometry/FrustumGeometry.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/ICullingModule.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"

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

uint8_t ComputeLightScreenRects(const LightCullingContext& context, const SharedLightData& light, Rectf rects[2])
{
    Vector3f corners[8];
    const int cornerCount = LightHullCorners(light, corners);
    const HullFaces& faces = light.m_Type == kLightSpot ? kSpotHull : kCubeHull;
    uint8_t mask = 0;
    const int eyes = context.stereo ? 2 : 1;
    for (int eye = 0; eye < eyes; ++eye)
    {
        MinMaxAABB box;
        HullScreenBounds(corners, cornerCount, faces, context.eyeWorldToClip[eye], box);
        if (box.m_Min.x < box.m_Max.x && box.m_Min.y < box.m_Max.y)
        {
            rects[eye] = Rectf{(box.m_Min.x + 1.0f) * 0.5f, (box.m_Min.y + 1.0f) * 0.5f, (box.m_Max.x - box.m_Min.x) * 0.5f,
                (box.m_Max.y - box.m_Min.y) * 0.5f};
            mask |= static_cast<uint8_t>(1u << eye);
        }
        else
            rects[eye] = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return mask;
}

void CullLightsJob(const LightCullingContext& context, const SharedLightData* const* lights, const Vector4f* spheres,
    int begin, int end, Rectf* rects, uint8_t* eyeMasks, LightCullingBlockOutput& out)
{
    for (int i = begin; i < end; ++i)
    {
        eyeMasks[i] = 0;
        const Vector3f centre(spheres[i].x, spheres[i].y, spheres[i].z);
        const float radius = spheres[i].w;
        // Only the nearest violated plane counts.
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
        if (outside < radius)
        {
            out.visible.push_back(i);
            eyeMasks[i] = ComputeLightScreenRects(context, *lights[i], &rects[i * 2]);
        }
        else if (outside < 2.0f * radius)
        {
            out.offScreen.push_back(i);
            out.offScreenFade.push_back(1.0f - (outside - radius) / radius);
        }
    }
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
    ICullingModule* cullingModule = GetCullingModuleInterface();
    LightCullingBlockData blockData{&context, locals.data(), spheres.data(), rects.data(), eyeMasks.data(), &culled};
    for (int begin = 0; begin < n; begin += kLightCullingBlockSize)
    {
        const int end = std::min(n, begin + kLightCullingBlockSize);
        CullLightsJob(context, locals.data(), spheres.data(), begin, end, rects.data(), eyeMasks.data(), culled);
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
