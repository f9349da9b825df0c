// Shadow maps of one camera render: the per-camera shadow record, the per-light shadow record
// (ShadowMapJobHeader) with its resolution, format and cascade split choices, and the shadow
// keywords and shader parameters the lit passes read. Records are made on the main thread; a
// header is handed to its set-up job and read by the render loops after the job's fence.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class SharedMaterialData;
class Shader;
class SharedLightData;
struct GraphicsCaps;
struct ShaderKeywordSet;
struct ShadowCullData;

enum ShadowProjectionMode : int32_t
{
    kShadowProjectionCloseFit = 0,
    kShadowProjectionStableFit = 1,
};

// Render texture formats a shadow map may take; 28 stands for "no format".
enum ShadowTextureFormat : int32_t
{
    kShadowFormatColor32 = 0,
    kShadowFormatDepth = 1,
    kShadowFormatShadowMap = 3,
    kShadowFormatRGFloat = 12,
    kShadowFormatRFloat = 14,
    kShadowFormatRHalf = 15,
    kShadowFormatNone = 28,
};

enum ShadowDepthFormat : int32_t
{
    kShadowDepth16 = 1,
    kShadowDepth24 = 2,
};

// Which passes of a shadow map a light command buffer runs in.
enum ShadowPassMask : int32_t
{
    kShadowPassPointAllFaces = 63,
    kShadowPassDirectionalCascade0 = 64,
    kShadowPassDirectionalAll = 960,
    kShadowPassSpot = 1024,
};

enum LightEvent : int32_t
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventBeforeShadowMapPass = 4,
    kLightEventAfterShadowMapPass = 5,
};

inline constexpr int kMaxShadowCascades = 4;

// What shadow code asks of the device, taken once from the graphics caps (tests script it).
struct ShadowDeviceCaps
{
    bool shadowMaps = true;        // depth render textures to draw shadow maps into
    bool pointLightShadows = true; // cube render textures for point lights
    bool npotRenderTextures = true;
    bool nativeShadowMaps = true;     // depth textures with comparison sampling
    bool nativeCubeShadowMaps = false;
    bool cubeShadowsInColor = false;  // point shadows encoded in a colour texture
    bool renderTextureFormat[kShadowFormatNone] = {};
    int32_t maxRenderTextureSize = 4096;
    int32_t maxCubeMapSize = 4096;
    float videoMemoryMB = 512.0f;
    bool disallowSoftShadows = false;
    bool wideSoftFilter = true;
    bool hardShadowCompare = true;
    // The device's renderer kind; only kinds 2, 13, 18, 22 and 23 draw 24-bit shadow depth.
    int32_t rendererKind = 0;
    bool reversedDepth = false;
    bool openGLDepthRange = true; // clip-space depth runs from -1 to 1
};
// From the graphics caps, with the running device's renderer kind (0 without a device).
ShadowDeviceCaps ShadowDeviceCapsFromGraphicsCaps(const GraphicsCaps& caps);

// The build, quality and tier settings a shadow map is made with, captured once per light.
struct ShadowSettingsSnapshot
{
    bool buildHasShadows = true;
    bool buildHasSoftShadows = true;
    int32_t qualityShadows = 2;
    int32_t qualityShadowResolution = 1;
    int32_t qualityShadowProjection = kShadowProjectionStableFit;
    int32_t qualityShadowCascades = 1;
    float qualityShadowDistance = 15.0f;
    float nearPlaneOffset = 3.0f;
    float cascade2Split = 1.0f / 3.0f;
    Vector3f cascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    bool tierCascades = false;  // tier setting "useCascadedShadowMaps"
    bool prefer32Bit = false;   // tier setting "prefer32BitShadowMaps"
    bool enableDynamicBatching = true;
};
// From the current quality level, graphics tier settings and build settings (defaults where a
// manager does not exist).
ShadowSettingsSnapshot CaptureShadowSettings();

// The camera's shadow record for one render, copied into every light's header.
struct alignas(16) CameraShadowParams
{
    Matrix4x4f cameraToWorld, clipToWorld, viewProjection, cameraProjection;
    Matrix4x4f eyeMatrices[2];
    Vector3f cameraPosition;
    Plane frustumPlanes[6];  // left, right, bottom, top, near, far at the shadow distance
    Plane receiverPlanes[6]; // the same planes, for caster bounds
    float viewportWidth = 0.0f, viewportHeight = 0.0f;
    bool isStereo = false, isOrthographic = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f, projectionFar = 0.0f;
    float nearClip = 0.0f, farClip = 0.0f;
    float cameraFov = 60.0f;
    float shadowDistanceOverFar = 0.0f;
    Vector3f fadeCenter;
    float fadeRadius = 1e15f, fadeRadiusSquared = 1e30f;
    bool useSphereFade = false;
    float layerCullDistances[32] = {};
    bool sphericalLayerCulling = false;
    float farPlaneBase = 0.0f; // the far plane's distance without the far clip
    uint32_t cullingMask = ~0u;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    const void* visibleSets = nullptr;
};

// The fade sphere of a camera: with stable fit, k = 0.4 (orthographic) or 0.4 × clamp(1 − fov /
// 180, 0, 1), centre = position − backward axis × k × distance, radius (1 − k) × distance; else
// radius 1e15 and no sphere.
float ShadowFadeSphereK(bool orthographic, float fieldOfView);
void ComputeCameraShadowFade(int shadowProjection, CameraShadowParams& params);
// Fills the record from what camera culling made; shadowDistance as the culling data holds it.
void PrepareCameraShadowParams(const ShadowCullData& cull, int shadowProjection, CameraShadowParams& out);

// One cascade of a directional light's shadow map.
struct CascadeRecord
{
    bool valid = false;
    Matrix4x4f lightToWorld, view, projection, viewProjection, shadowMatrix;
    Vector3f sphereCenter;
    float sphereRadius = -1e9f;
    float texelWidth = 0.0f, texelHeight = 0.0f;
    float splitNear = 0.0f, splitFar = 0.0f;
    float nearPlane = 0.0f, farPlane = 0.0f;
};

// A renderer drawn into a shadow map: its bounds, node, cascades (bit i: cascade i) and ranges.
struct ShadowCasterPart
{
    const AABB* bounds;
    int32_t nodeIndex;
    int32_t cascadeMask;
    int32_t firstRange;
    int32_t endRange;
};
// One material slot of a caster part.
struct ShadowCasterRange
{
    int32_t subMeshIndex;
    int32_t subShaderIndex;
    const Shader* shader;
    const SharedMaterialData* material;
    uint32_t shaderIdentity; // what the draw order sorts shaders by (the shader's instance id)
};

class RenderNodeQueue;

// One shadowed light's shadow map: what it is made as, where its cascades lie, what casts into
// it. Reference counted; the last Release destroys it.
class ShadowMapJobHeader
{
public:
    ShadowMapJobHeader(const SharedLightData* light, const CameraShadowParams& camera);
    virtual ~ShadowMapJobHeader();
    ShadowMapJobHeader(const ShadowMapJobHeader&) = delete;
    ShadowMapJobHeader& operator=(const ShadowMapJobHeader&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Waits for the set-up job before the last reference destroys the header.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    std::atomic<int32_t> m_RefCount{1};
    const SharedLightData* light; // one reference held
    const AABB* receiverBounds = nullptr;
    int32_t shadowProjection = kShadowProjectionCloseFit;
    int32_t width = 0, height = 0;
    bool isCube = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = -1;
    float nearPlaneOffset = 0.0f;
    int32_t textureFormat = kShadowFormatNone;
    int32_t depthFormat = kShadowDepth16;
    Matrix4x4f cameraProjectionCopy, cameraToWorldCopy;
    MinMaxAABB casterBounds;
    CameraShadowParams camera;
    ShadowCasterPart* casterParts = nullptr;
    int32_t casterPartCount = 0;
    ShadowCasterRange* casterRanges = nullptr;
    int32_t casterRangeCount = 0;
    int32_t lightType = 0;
    float lightRange = 0.0f;
    int32_t shadowType = 0;
    float bias = 0.0f, normalBias = 0.0f, lightNearPlane = 0.0f;
    Vector3f lightPosition, lightDirection, lightRight, lightUp;
    Matrix4x4f lightWorldToLocal;
    float lightCotanHalfSpotAngle = 1.0f;
    RenderNodeQueue* casterNodes = nullptr; // not owned
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    Vector4f splitSpheres[kMaxShadowCascades];
    float splitDistances[kMaxShadowCascades + 1] = {};
    float splitRatios[kMaxShadowCascades + 1] = {};
    int32_t cascadeCount = 1;
    int32_t cascadeColumns = 1, cascadeRows = 1, cascadeWidth = 0, cascadeHeight = 0, cascadesFilled = 0;
    CascadeRecord cascades[kMaxShadowCascades];
    Matrix4x4f cubeFaceViews[6], cubeFaceProjections[6];
    Vector3f cubeFaceDirections[6];
    Matrix4x4f spotView, spotProjection;
    JobFence setupFence;
    bool tierCascades = false, buildHasShadows = false, buildHasSoftShadows = false, reversedDepth = false;
    int32_t qualityShadows = 0;
    float qualityShadowDistance = 0.0f;

    // Grows the caster arrays (capacity doubling, temporary job memory).
    void AppendCasterPart(const ShadowCasterPart& part);
    void AppendCasterRange(const ShadowCasterRange& range);

private:
    int32_t m_PartCapacity = 0, m_RangeCapacity = 0;
};

// The smallest power of two at or above n, in 64 bits (1 for n ≤ 1).
uint64_t NextPowerOfTwo64(uint64_t n);
// The shadow map size of a light: a custom resolution (> 0) as the next power of two, else from
// the projected size (spot, point) or the camera's larger side (directional) shifted down by the
// resolution level, limited by the device and its video memory. Sizes are taken from a value
// clamped to [0, 2^20], NaN counting as 0.
int ChooseShadowResolution(const CameraShadowParams& camera, int lightType, Vector2f projectedSize, int resolutionShift,
    int customResolution, const ShadowDeviceCaps& caps);
// The texture format of a light's shadow map, kShadowFormatNone when the device has none.
int ChooseShadowFormat(int lightType, const ShadowDeviceCaps& caps);
// The quality level's cascade count (1 to 4) for a directional light of a perspective camera
// while the tier uses cascades; 1 otherwise and for any count outside 1–4.
int ChooseCascadeCount(int lightType, bool orthographicCamera, const ShadowSettingsSnapshot& settings);
// Split distances and ratios of cascadeCount cascades over [nearClip, shadowDistance], the
// entries above the count filled with the previous one × 1.01.
void ComputeSplitDistances(int cascadeCount, float nearClip, float shadowDistance, const ShadowSettingsSnapshot& settings,
    float distances[kMaxShadowCascades + 1], float ratios[kMaxShadowCascades + 1]);

bool DeviceSupportsShadows(const ShadowDeviceCaps& caps);
bool ShadowsPossible(bool requireDistance, const ShadowSettingsSnapshot& settings, const ShadowDeviceCaps& caps);
bool SoftShadowsAllowed(bool buildHasShadows, bool buildHasSoftShadows, int qualityShadows, float qualityShadowDistance,
    const ShadowDeviceCaps& caps);

// What PrepareShadowMap needs besides the light: the culling outcome of the light.
struct ShadowMapRequest
{
    const SharedLightData* light = nullptr;
    const AABB* receiverBounds = nullptr; // null or empty: no shadow map
    Vector2f projectedSize[2];            // fractions of the viewport, per eye
    int32_t casterCount = 0;              // casters the light's culling kept
    RenderNodeQueue* casterNodes = nullptr;
};
// Makes the light's header (resolution, format, cascade layout, splits) or null when the light
// draws without shadows. The set-up job is not scheduled here (ScheduleShadowSetupJob).
ShadowMapJobHeader* PrepareShadowMap(const CameraShadowParams& camera, const ShadowMapRequest& request,
    const ShadowSettingsSnapshot& settings, const ShadowDeviceCaps& caps);
// Schedules the header's set-up job on its setupFence (the header keeps a reference until it ran).
void ScheduleShadowSetupJob(ShadowMapJobHeader& header);

// Where the shadow parameters of a lit pass go: the matrices, split values and cascade scales
// (the device's built-in block in the render loops, a record in tests).
struct ShadowShaderParams
{
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    Vector4f lightSplitsNear, lightSplitsFar;
    Vector4f splitSpheres[kMaxShadowCascades];
    Vector4f splitSqRadii;
    Vector4f cascadeScales;
};
// Fills "ondrel_WorldToShadow" 1–3, "_LightSplitsNear"/"_LightSplitsFar", the split spheres and
// squared radii and "ondrel_ShadowCascadeScales", and sets "SHADOWS_SINGLE_CASCADE" below two
// cascades.
void SetShadowShaderParams(const Matrix4x4f worldToShadow[kMaxShadowCascades], int cascadeCount,
    const float splitDistances[kMaxShadowCascades + 1], const Vector4f splitSpheres[kMaxShadowCascades],
    ShadowShaderParams& out, ShaderKeywordSet& keywords);
void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int shadowProjection, bool screenSpace,
    bool softAllowed);
// Clears the six shadow keywords (lights drawn without shadows).
void ClearShadowKeywords(ShaderKeywordSet& keywords);

void GetShadowFadeSphere(const CameraShadowParams& camera, Vector4f& centerAndType, float& distance, float& fadeDistance);
// "_LightShadowData": (1 − strength, far / distance, 1 / fade length, −start / fade length).
void ComputeShadowFade(float cameraFarClip, Vector4f& out, float strength, float distance, float fadeDistance);
