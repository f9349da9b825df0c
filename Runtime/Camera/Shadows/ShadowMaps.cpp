/*
 * Decides whether a light gets a shadow map and gathers what drawing it needs. Device
 * capabilities, settings and camera values are first copied into plain structs, and
 * PrepareShadowMap combines them with the light into a reference-counted ShadowMapJobHeader
 * holding resolution, format, cascade splits and a snapshot of the light. The header keeps a
 * reference on the light and owns the caster arrays that the Append methods grow, giving both up
 * in its destructor. The last group of functions turns finished matrices, splits and fade
 * distances into shader constants and keywords.
 */
#include "Runtime/Camera/Shadows/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

ShadowDeviceCaps ShadowDeviceCapsFromGraphicsCaps(const GraphicsCaps& caps)
{
    ShadowDeviceCaps out;
    out.shadowMaps = caps.hasNativeDepthTexture || caps.hasNativeShadowMaps;
    out.pointLightShadows = caps.hasRenderToCubemap;
    out.npotRenderTextures = caps.npotRenderTextureSupport > 0;
    out.nativeShadowMaps = caps.hasNativeShadowMaps;
    // Native cube maps need all three abilities; without them ChooseShadowFormat falls back to
    // storing point-light depth in a colour format.
    out.nativeCubeShadowMaps = caps.hasNativeShadowMaps && caps.hasRenderDepthToCubemap && caps.hasShadowSamplers;
    out.cubeShadowsInColor = false;
    // kShadowFormatNone doubles as the number of real formats, so formats are valid indices only
    // below it.
    for (int i = 0; i < kShadowFormatNone; ++i)
        out.renderTextureFormat[i] = caps.supportsRenderTextureFormat[i];
    out.maxRenderTextureSize = caps.maxRenderTextureSize;
    out.maxCubeMapSize = caps.maxCubeMapSize;
    out.videoMemoryMB = caps.videoMemoryMB;
    out.disallowSoftShadows = false;
    out.wideSoftFilter = true;
    out.hardShadowCompare = caps.hasShadowSamplers;
    // Without a device the renderer kind keeps its default.
    if (GfxDevice* device = GetGfxDevice())
        out.rendererKind = device->GetRenderer();
    out.reversedDepth = caps.usesReverseZ;
    out.openGLDepthRange = caps.usesOpenGLDepthRange;
    return out;
}

// Each manager may be absent, and its fields then keep the snapshot's defaults. Later steps work
// from this copy and need not go back to the managers.
ShadowSettingsSnapshot CaptureShadowSettings()
{
    ShadowSettingsSnapshot out;
    if (const BuildSettings* build = GetBuildSettingsIfExists())
    {
        out.buildHasShadows = build->GetHasShadows();
        out.buildHasSoftShadows = build->GetHasSoftShadows();
        out.enableDynamicBatching = build->GetEnableDynamicBatching();
    }
    if (const QualitySettings* quality = GetQualitySettingsIfExists())
    {
        const QualitySetting& level = quality->GetCurrent();
        out.qualityShadows = level.shadows;
        out.qualityShadowResolution = level.shadowResolution;
        out.qualityShadowProjection = level.shadowProjection;
        out.qualityShadowCascades = level.shadowCascades;
        out.qualityShadowDistance = level.shadowDistance;
        out.nearPlaneOffset = level.shadowNearPlaneOffset;
        out.cascade2Split = level.shadowCascade2Split;
        out.cascade4Split = level.shadowCascade4Split;
    }
    if (const GraphicsSettings* graphics = GetGraphicsSettingsIfExists())
    {
        const TierGraphicsSettings& tier = graphics->GetCurrentTierSettings();
        out.tierCascades = tier.useCascadedShadowMaps;
        out.prefer32Bit = tier.prefer32BitShadowMaps;
    }
    return out;
}

// The fraction of the shadow distance by which the fade sphere is moved ahead of the camera. A
// field of view of 60 gives 0.4 × (1 − 1/3), about 0.267; 180 or more gives 0.
float ShadowFadeSphereK(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return 0.4f;
    const float f = 1.0f - fieldOfView / 180.0f;
    // NaN field of view: no forward shift of the sphere.
    return 0.4f * (f >= 0.0f ? std::min(f, 1.0f) : 0.0f);
}

void ComputeCameraShadowFade(int shadowProjection, CameraShadowParams& params)
{
    if (shadowProjection == kShadowProjectionStableFit)
    {
        const float k = ShadowFadeSphereK(params.isOrthographic, params.cameraFov);
        // The camera looks along its negative Z axis, hence the subtraction. Offset and radius add
        // up to the shadow distance, so the sphere ends exactly there straight ahead: with k =
        // 0.267 and distance 100 the centre is 26.7 ahead and the radius 73.3.
        params.fadeCenter = params.cameraPosition - params.cameraToWorld.GetAxisZ() * (k * params.shadowDistance);
        params.fadeRadius = (1.0f - k) * params.shadowDistance;
        params.useSphereFade = true;
    }
    else
    {
        // Practically infinite, yet its square of 1e30 still fits in a float. The centre is left
        // as it was; useSphereFade tells readers not to rely on it.
        params.fadeRadius = 1e15f;
        params.useSphereFade = false;
    }
    params.fadeRadiusSquared = params.fadeRadius * params.fadeRadius;
}

void PrepareCameraShadowParams(const ShadowCullData& cull, int shadowProjection, CameraShadowParams& out)
{
    out.cameraToWorld = cull.cameraToWorld;
    out.clipToWorld = cull.clipToWorld;
    out.viewProjection = cull.worldToClip;
    // Here shadowProjection is the cull data's matrix, not the parameter of the same name, which
    // is the projection mode.
    out.cameraProjection = cull.shadowProjection;
    out.eyeMatrices[0] = cull.stereoWorldToClip[0];
    out.eyeMatrices[1] = cull.stereoWorldToClip[1];
    out.cameraPosition = cull.cameraPosition;
    // Frustum and receiver planes both start out as the same six culling planes.
    for (int i = 0; i < 6; ++i)
        out.frustumPlanes[i] = out.receiverPlanes[i] = cull.shadowCullPlanes[i];
    out.viewportWidth = cull.pixelWidth;
    out.viewportHeight = cull.pixelHeight;
    out.isStereo = cull.stereo != 0;
    out.isOrthographic = cull.orthographic != 0;
    out.shadowDistance = cull.shadowDistance;
    out.projectionNear = cull.projectionNear;
    out.projectionFar = cull.projectionFar;
    out.nearClip = cull.nearClip;
    out.farClip = cull.farClip;
    out.cameraFov = cull.fieldOfView;
    out.shadowDistanceOverFar = cull.shadowDistanceOverProjectionFar;
    for (int i = 0; i < 32; ++i)
        out.layerCullDistances[i] = cull.layerCullDistances[i];
    out.sphericalLayerCulling = cull.layerCullSpherical != 0;
    out.farPlaneBase = cull.farPlaneBase;
    out.cullingMask = cull.cullingMask;
    out.replacementShader = cull.replacementShader;
    out.replacementTag = cull.replacementTag;
    out.visibleSets = cull.sceneCulling;
    // Must come last: it reads the camera position, orientation, field of view and shadow distance
    // copied above.
    ComputeCameraShadowFade(shadowProjection, out);
}

// ---- the header ----

ShadowMapJobHeader::ShadowMapJobHeader(const SharedLightData* inLight, const CameraShadowParams& inCamera)
    : light(inLight), camera(inCamera)
{
    // Keeps the light alive as long as the header; the destructor gives this reference back.
    if (light != nullptr)
        light->AddRef();
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        worldToShadow[i].SetIdentity();
        // The fourth component is used as a squared radius. No squared distance lies below minus
        // infinity, so a sphere that is never filled in contains no point.
        splitSpheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
    }
    cameraProjectionCopy.SetIdentity();
    cameraToWorldCopy.SetIdentity();
    lightWorldToLocal.SetIdentity();
    spotView.SetIdentity();
    spotProjection.SetIdentity();
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // Waits for the set-up job before anything is freed, because that job works on this header.
    SyncFence(setupFence);
    ONDREL_FREE(kMemTempJobAlloc, casterParts);
    ONDREL_FREE(kMemTempJobAlloc, casterRanges);
    if (light != nullptr)
        light->Release();
}

// The caller must not touch the header afterwards, since the last holder's call destroys it.
void ShadowMapJobHeader::Release()
{
    // The acquire-release decrement orders every other holder's use before the destruction.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ONDREL_DELETE(this, kMemTempJobAlloc);
}

namespace
{
// Grows the array by raw reallocation: 16 entries, then 32, 64 and so on. T must therefore be
// copyable byte by byte, an append may invalidate pointers into the array, and value must not
// refer to an element of that same array.
template <class T>
void AppendGrowing(T*& array, int32_t& count, int32_t& capacity, const T& value)
{
    // When the capacity can no longer double, the value is dropped and the count stays unchanged;
    // the caller is not told.
    if (count == capacity)
    {
        // Capacity doubles; the count stays below 2^31.
        if (capacity >= (std::numeric_limits<int32_t>::max() >> 1))
            return;
        const int32_t grown = capacity == 0 ? 16 : capacity * 2;
        array = static_cast<T*>(ONDREL_REALLOC(kMemTempJobAlloc, array, sizeof(T) * static_cast<size_t>(grown)));
        capacity = grown;
    }
    array[count++] = value;
}
} // namespace

void ShadowMapJobHeader::AppendCasterPart(const ShadowCasterPart& part)
{
    AppendGrowing(casterParts, casterPartCount, m_PartCapacity, part);
}

// Parts refer to ranges by index, so those references survive when this array moves.
void ShadowMapJobHeader::AppendCasterRange(const ShadowCasterRange& range)
{
    AppendGrowing(casterRanges, casterRangeCount, m_RangeCapacity, range);
}

// ---- resolution and format ----

uint64_t NextPowerOfTwo64(uint64_t n)
{
    // Both 0 and 1 yield 1; without this exit, 0 − 1 would wrap around to the largest value.
    if (n <= 1)
        return 1;
    // Subtracting 1 first keeps exact powers unchanged. The shifts then copy the top set bit into
    // all lower ones: 1025 becomes 1024, fills to 2047 and returns 2048, while 1024 becomes 1023
    // and returns 1024. Inputs above 2^63 would wrap to 0.
    uint64_t v = n - 1;
    v |= v >> 32;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}

namespace
{
// A projected size in pixels as an index for the power-of-two table: clamped into [0, 2^20],
// NaN 0, so that the power of two never overflows.
uint64_t ClampedPixelCount(float value)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    if (!(value > 0.0f))
        return 0;
    return static_cast<uint64_t>(std::min(value, 1048576.0f));
}

int ShiftedWant(uint64_t pixels, int shift)
{
    // Rounds up first, then halves once per shift step: 1500 pixels with shift 1 give 2048 >> 1 =
    // 1024. The clamp matters because shifting a 64-bit value by 64 or more is undefined.
    const uint64_t want = NextPowerOfTwo64(pixels) >> std::clamp(shift, 0, 62);
    return static_cast<int>(std::min<uint64_t>(want, 1u << 30));
}
} // namespace

// Scales the light's size on screen by a factor per light type, rounds it up to a power of two,
// lowers it by the quality shift and caps it by device and memory. A directional light at 1920 ×
// 1080 with shift 0 wants 3.8 × 1920 = 7296, rounded to 8192, and gets 4096 on a high-memory
// device whose limit allows it.
int ChooseShadowResolution(const CameraShadowParams& camera, int lightType, Vector2f projectedSize, int resolutionShift,
    int customResolution, const ShadowDeviceCaps& caps)
{
    const bool point = lightType == 2;
    const int deviceMax = point ? caps.maxCubeMapSize : caps.maxRenderTextureSize;
    const int limit = std::min(deviceMax, 8192);
    const bool highMemory = caps.videoMemoryMB >= 480.0f;
    const int minimum = lightType == 1 ? 32 : 16;
    // Other light types get a fixed size, whatever the custom resolution or the device limits say.
    if (lightType != 0 && lightType != 1 && lightType != 2)
        return 128;
    if (customResolution > 0)
    {
        // A custom resolution is still rounded up, 700 to 1024, but it ignores the quality shift
        // and the memory caps and obeys only the device limit.
        const int want = ShiftedWant(static_cast<uint64_t>(customResolution), 0);
        return want < minimum ? minimum : std::min(limit, want);
    }
    const float width = camera.viewportWidth, height = camera.viewportHeight;
    int want = 0;
    int maxFor = limit;
    if (lightType == 0)
    {
        // A spot light covering 0.25 × 0.4 of a 1920 × 1080 view spans 480 or 432 pixels; twice
        // the larger is 960, which rounds up to 1024.
        want = ShiftedWant(ClampedPixelCount(2.0f * std::max(projectedSize.x * width, projectedSize.y * height)), resolutionShift);
        maxFor = std::min(limit, highMemory ? 2048 : 1024);
    }
    else if (lightType == 1)
    {
        const float larger = std::floor(std::max(ClampedPixelCount(width), ClampedPixelCount(height)) * 1.0f);
        want = ShiftedWant(ClampedPixelCount(3.8f * larger), resolutionShift);
        // The cap is halved as soon as any quality shift applies, so a lower level reduces the map
        // even where the wanted size was above the cap.
        maxFor = std::min(limit, highMemory ? (resolutionShift != 0 ? 2048 : 4096) : (resolutionShift != 0 ? 1024 : 2048));
    }
    else
    {
        want = ShiftedWant(ClampedPixelCount(std::max(projectedSize.x * width, projectedSize.y * height)), resolutionShift);
        maxFor = std::min(limit, highMemory ? 1024 : 512);
    }
    // The minimum is tested first and therefore wins even over a smaller device limit.
    return want < minimum ? minimum : std::min(maxFor, want);
}

int ChooseShadowFormat(int lightType, const ShadowDeviceCaps& caps)
{
    if (lightType != 2)
        return caps.nativeShadowMaps ? kShadowFormatShadowMap : kShadowFormatDepth;
    // From here on only point lights remain; without cube rendering they get no map, and
    // PrepareShadowMap returns null.
    if (!caps.pointLightShadows)
        return kShadowFormatNone;
    if (caps.nativeCubeShadowMaps)
        return kShadowFormatShadowMap;
    // This path accepts one colour format and does not fall through to the float formats below.
    if (caps.cubeShadowsInColor)
        return caps.renderTextureFormat[kShadowFormatColor32] ? kShadowFormatColor32 : kShadowFormatNone;
    // The order is the preference: the first format the device supports is taken.
    for (int format : {kShadowFormatRFloat, kShadowFormatRGFloat, kShadowFormatRHalf})
    {
        if (caps.renderTextureFormat[format])
            return format;
    }
    return kShadowFormatNone;
}

int ChooseCascadeCount(int lightType, bool orthographicCamera, const ShadowSettingsSnapshot& settings)
{
    // Only a directional light seen by a perspective camera on a tier with cascades can be split.
    if (lightType != 1 || orthographicCamera || !settings.tierCascades)
        return 1;
    const int count = settings.qualityShadowCascades;
    // Counts outside 1–4 would index past the split tables.
    return count >= 1 && count <= kMaxShadowCascades ? count : 1;
}

// Distances run from the near clip to the shadow distance, with ratios as fractions of that span.
// Near 0.3, distance 100 and a two-cascade split of 0.25 give 0.3, 25.225, 100, then 101 and
// 102.01 as filler.
void ComputeSplitDistances(int cascadeCount, float nearClip, float shadowDistance, const ShadowSettingsSnapshot& settings,
    float distances[kMaxShadowCascades + 1], float ratios[kMaxShadowCascades + 1])
{
    // Guards the writes at index cascadeCount, which would otherwise run outside the five-entry
    // arrays.
    if (cascadeCount < 1 || cascadeCount > kMaxShadowCascades)
        cascadeCount = 1;
    distances[0] = nearClip;
    distances[cascadeCount] = shadowDistance;
    ratios[0] = 0.0f;
    ratios[cascadeCount] = 1.0f;
    float inner[3] = {0.0f, 0.0f, 0.0f};
    int innerCount = 0;
    if (cascadeCount == 2)
    {
        inner[0] = settings.cascade2Split;
        innerCount = 1;
    }
    else if (cascadeCount == 4)
    {
        inner[0] = settings.cascade4Split.x;
        inner[1] = settings.cascade4Split.y;
        inner[2] = settings.cascade4Split.z;
        innerCount = 3;
    }
    // Fractions are kept in [0, 1] and non-decreasing, NaN counting as the previous one.
    float previous = 0.0f;
    for (int i = 0; i < innerCount; ++i)
    {
        float r = inner[i];
        // The comparison is false for NaN, so the previous fraction is reused. Fractions 0.5, 0.3,
        // 0.6 become 0.5, 0.5, 0.6: a cascade may be empty but never runs backwards.
        r = r >= previous ? std::min(r, 1.0f) : previous;
        ratios[i + 1] = previous = r;
        distances[i + 1] = distances[0] + (shadowDistance - distances[0]) * r;
    }
    // Entries past the last cascade keep rising by 1%, because SetShadowShaderParams passes on all
    // five distances whatever the cascade count is.
    for (int i = cascadeCount + 1; i <= kMaxShadowCascades; ++i)
    {
        distances[i] = distances[i - 1] * 1.01f;
        ratios[i] = ratios[i - 1] * 1.01f;
    }
}

bool DeviceSupportsShadows(const ShadowDeviceCaps& caps)
{
    // All three are required together, so a device without point-light shadows counts as having no
    // shadow support at all.
    return caps.shadowMaps && caps.pointLightShadows && caps.npotRenderTextures;
}

bool ShadowsPossible(bool requireDistance, const ShadowSettingsSnapshot& settings, const ShadowDeviceCaps& caps)
{
    if (!settings.buildHasShadows || !DeviceSupportsShadows(caps) || settings.qualityShadows == 0)
        return false;
    // Callers that do not yet care about the distance setting pass false and skip its test.
    return !requireDistance || settings.qualityShadowDistance > 0.0f;
}

bool SoftShadowsAllowed(bool buildHasShadows, bool buildHasSoftShadows, int qualityShadows, float qualityShadowDistance,
    const ShadowDeviceCaps& caps)
{
    // Quality level 1 allows hard shadows only; soft ones need a level above it.
    return buildHasShadows && buildHasSoftShadows && !caps.disallowSoftShadows && qualityShadows > 1 && qualityShadowDistance > 0.0f;
}

// ---- preparing a light's shadow map ----

namespace
{
// True for a null pointer, for a box still at its infinite starting values and for an inverted
// one. The last test is negated so that a NaN corner counts as empty too; a box of zero size does
// not.
bool IsEmptyBounds(const AABB* bounds)
{
    if (bounds == nullptr)
        return true;
    const Vector3f mn = bounds->GetMin(), mx = bounds->GetMax();
    const float inf = std::numeric_limits<float>::infinity();
    return (mn.x == inf && mn.y == inf && mn.z == inf) || (mx.x == -inf && mx.y == -inf && mx.z == -inf) ||
           !(mn.x <= mx.x && mn.y <= mx.y && mn.z <= mx.z);
}
} // namespace

// Returns null when there is nothing to shadow or no usable format. Otherwise the result comes
// from kMemTempJobAlloc and is given up through Release, not deleted directly.
ShadowMapJobHeader* PrepareShadowMap(const CameraShadowParams& camera, const ShadowMapRequest& request,
    const ShadowSettingsSnapshot& settings, const ShadowDeviceCaps& caps)
{
    if (request.light == nullptr || IsEmptyBounds(request.receiverBounds) || request.casterCount <= 0)
        return nullptr;
    const SharedLightData& light = *request.light;
    // A camera without a usable size or shadow distance has nothing to shadow.
    if (!(camera.viewportWidth > 0.0f) || !(camera.viewportHeight > 0.0f) || !(camera.shadowDistance > 0.0f) ||
        !std::isfinite(camera.shadowDistance))
        return nullptr;
    // A spot or point light without a usable range has no projection to draw with.
    if ((light.m_Type == kLightSpot || light.m_Type == kLightPoint) && !(light.m_Range > 0.0f && std::isfinite(light.m_Range)))
        return nullptr;
    // Settled before the header is allocated, so no early return has anything to free.
    const int format = ChooseShadowFormat(light.m_Type, caps);
    if (format == kShadowFormatNone)
        return nullptr;

    ShadowMapJobHeader* header = ONDREL_NEW(ShadowMapJobHeader, kMemTempJobAlloc)(&light, camera);
    // The bounds are kept as a pointer, not copied, so they must stay valid while the header is in
    // use.
    header->receiverBounds = request.receiverBounds;
    header->casterNodes = request.casterNodes;
    header->customResolution = light.m_Shadows.m_CustomResolution;
    // A light resolution of −1 means that the quality setting decides.
    const int level = light.m_Shadows.m_Resolution == -1 ? settings.qualityShadowResolution : light.m_Shadows.m_Resolution;
    // Turns a level into a number of halvings: level 3 gives shift 0 and full size, level 0 gives
    // shift 3 and an eighth.
    header->resolutionShift = 3 - std::clamp(level, 0, 3);
    header->cascadeCount = ChooseCascadeCount(light.m_Type, camera.isOrthographic, settings);
    ComputeSplitDistances(header->cascadeCount, camera.nearClip, camera.shadowDistance, settings, header->splitDistances,
        header->splitRatios);
    header->shadowProjection = settings.qualityShadowProjection == kShadowProjectionStableFit ? kShadowProjectionStableFit
                                                                                               : kShadowProjectionCloseFit;
    // Only the stable fit gets these copies; for the close fit they stay the identity set by the
    // constructor.
    if (header->shadowProjection == kShadowProjectionStableFit)
    {
        header->cameraProjectionCopy = camera.cameraProjection;
        header->cameraToWorldCopy = camera.cameraToWorld;
    }
    // Replaces the constructor's identity in unused cascades with zeros, so such a matrix maps
    // every point to zero instead of passing world positions through.
    for (int i = header->cascadeCount; i < kMaxShadowCascades; ++i)
        std::memset(header->worldToShadow[i].GetPtr(), 0, sizeof(Matrix4x4f));
    header->tierCascades = settings.tierCascades;
    header->buildHasShadows = settings.buildHasShadows;
    header->buildHasSoftShadows = settings.buildHasSoftShadows;
    header->qualityShadows = settings.qualityShadows;
    header->qualityShadowDistance = settings.qualityShadowDistance;
    header->nearPlaneOffset = settings.nearPlaneOffset;
    header->depthFormat = settings.prefer32Bit ? kShadowDepth24 : kShadowDepth16;

    Vector2f projected = request.projectedSize[0];
    if (camera.isStereo)
    {
        // Both eyes share one map, so the larger projected size decides.
        projected.x = std::max(projected.x, request.projectedSize[1].x);
        projected.y = std::max(projected.y, request.projectedSize[1].y);
    }
    header->width = header->height =
        ChooseShadowResolution(camera, light.m_Type, projected, header->resolutionShift, header->customResolution, caps);
    header->textureFormat = format;
    header->isCube = light.m_Type == 2;
    // Two cascades need only half the height: a width of 4096 gives 4096 × 2048, two square halves
    // side by side.
    if (!header->isCube && header->cascadeCount == 2)
        header->height = header->width / 2;
    header->reversedDepth = caps.reversedDepth;

    // The light's snapshot for the set-up job.
    header->lightType = light.m_Type;
    // Type 3 has its extent in the area size, so that takes the place of the range.
    header->lightRange = light.m_Type == 3 ? light.m_AreaSize.x : light.m_Range;
    header->shadowType = light.m_Shadows.m_Type;
    // Non-finite biases become 0 and a non-finite near plane 0.2, so a bad value on the light
    // cannot spread into matrices and shader constants.
    header->bias = std::isfinite(light.m_Shadows.m_Bias) ? light.m_Shadows.m_Bias : 0.0f;
    header->normalBias = std::isfinite(light.m_Shadows.m_NormalBias) ? light.m_Shadows.m_NormalBias : 0.0f;
    header->lightNearPlane = std::isfinite(light.m_Shadows.m_NearPlane) ? light.m_Shadows.m_NearPlane : 0.2f;
    header->lightPosition = light.m_LocalToWorld.GetPosition();
    header->lightDirection = light.m_LocalToWorld.GetAxisZ();
    header->lightRight = light.m_LocalToWorld.GetAxisX();
    header->lightUp = light.m_LocalToWorld.GetAxisY();
    header->lightWorldToLocal = light.m_WorldToLocal;
    header->lightCotanHalfSpotAngle = light.m_CotanHalfSpotAngle;
    return header;
}

// ---- shader parameters and keywords ----

void SetShadowShaderParams(const Matrix4x4f worldToShadow[kMaxShadowCascades], int cascadeCount,
    const float splitDistances[kMaxShadowCascades + 1], const Vector4f splitSpheres[kMaxShadowCascades],
    ShadowShaderParams& out, ShaderKeywordSet& keywords)
{
    for (int i = 0; i < kMaxShadowCascades; ++i)
        out.worldToShadow[i] = worldToShadow[i];
    // The same distances shifted by one entry: cascade i covers the span from component i of the
    // first vector to component i of the second.
    out.lightSplitsNear = Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]);
    out.lightSplitsFar = Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]);
    for (int i = 0; i < kMaxShadowCascades; ++i)
        out.splitSpheres[i] = splitSpheres[i];
    out.splitSqRadii = Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w);
    float lengths[kMaxShadowCascades];
    // The length of the X axis measures how strongly a cascade scales world space. The small
    // addition keeps the divisions below from hitting zero, since PrepareShadowMap zeroes the
    // matrices of unused cascades.
    for (int i = 0; i < kMaxShadowCascades; ++i)
        lengths[i] = Magnitude(worldToShadow[i].GetAxisX()) + 1e-6f;
    // Each scale is relative to cascade 0: axis lengths of 0.1 and 0.025 give about 4 for cascade
    // 1.
    out.cascadeScales = Vector4f(1.0f, lengths[0] / lengths[1], lengths[0] / lengths[2], lengths[0] / lengths[3]);
    if (cascadeCount < 2)
        keywords.Enable(kKeywordShadowsSingleCascade);
    else
        keywords.Disable(kKeywordShadowsSingleCascade);
}

void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int shadowProjection, bool screenSpace,
    bool softAllowed)
{
    // Each keyword is switched either on or off, so nothing lingers from the previous light. Of
    // the screen, cube and depth keywords exactly one ends up on. The single-cascade keyword is
    // left to SetShadowShaderParams.
    auto set = [&keywords](int keyword, bool on) { on ? keywords.Enable(keyword) : keywords.Disable(keyword); };
    set(kKeywordShadowsSoft, shadowType == 2 && softAllowed);
    set(kKeywordShadowsSplitSpheres, shadowProjection == kShadowProjectionStableFit && shadowType != 0 && lightType == 1);
    set(kKeywordShadowsScreen, screenSpace);
    set(kKeywordShadowsCube, !screenSpace && lightType == 2);
    set(kKeywordShadowsDepth, !screenSpace && lightType != 2);
}

void ClearShadowKeywords(ShaderKeywordSet& keywords)
{
    // Relies on the keyword constants being consecutive from the depth to the single-cascade one;
    // a keyword placed between them would be cleared too.
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        keywords.Disable(keyword);
}

void GetShadowFadeSphere(const CameraShadowParams& camera, Vector4f& centerAndType, float& distance, float& fadeDistance)
{
    distance = camera.shadowDistance;
    // Without the sphere fade the stored radius is the huge placeholder from
    // ComputeCameraShadowFade, so the shadow distance is used instead.
    fadeDistance = camera.useSphereFade ? camera.fadeRadius : camera.shadowDistance;
    centerAndType = Vector4f(camera.fadeCenter.x, camera.fadeCenter.y, camera.fadeCenter.z, camera.useSphereFade ? 1.0f : 0.0f);
}

// Builds a linear ramp, distance × z + w, that is 0 where fading starts and 1 at fadeDistance.
// When fadeDistance is positive, distance must be too, because both y and z divide by it.
void ComputeShadowFade(float cameraFarClip, Vector4f& out, float strength, float distance, float fadeDistance)
{
    out.x = 1.0f - strength;
    if (fadeDistance > 0.0f)
    {
        out.y = cameraFarClip / distance;
        // Fading takes up the last fifth of the shadow distance. With both distances at 100 it
        // starts at 80, so z = 0.05 and w = −4: the ramp is 0 at 80 and 1 at 100.
        const float start = fadeDistance - 0.2f * distance;
        out.z = 1.0f / (fadeDistance - start);
        out.w = -start * out.z;
    }
    else
    {
        // With no fade distance the slope is 0 and the offset 1, so the ramp sits at its end value
        // everywhere and no division by zero takes place.
        out.y = std::numeric_limits<float>::infinity();
        out.z = 0.0f;
        out.w = 1.0f;
    }
}
