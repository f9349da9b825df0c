// CullResults: what one camera's culling hands its render (visible renderers as render nodes,
// lights, probes, shadow-culling data). The render manager makes one per camera on the stack,
// culls into it and destroys it after the render; culling fills it in. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/RendererCullLists.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Renderer;
class RenderNodeQueue;
class Shader;

// What a cull is asked for: bit 0 culls even a camera that is inactive or disabled, bit 1 uses
// occlusion culling, bit 2 culls lights and shadows, bit 3 serves both stereo eyes with one cull.
enum CullingRequestFlags : uint32_t
{
    kCullEvenIfCameraInactive = 1,
    kCullWithOcclusion = 2,
    kCullLightsAndShadows = 4,
    kCullForBothEyes = 8,
};

struct CullingRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    uint32_t cullFlags = 0;
    // Copied into the results unchanged for the caller.
    uint64_t callerWord = 0;
    uint32_t callerValue = 0;
};

class BaseRenderer;
struct SharedRendererData;
struct ShadowCullData;

// The planes and masks a camera's renderers are culled against, with what LOD selection reads.
struct CullingPlanes
{
    int32_t orthographic = 0;
    Vector3f lodPosition;
    float fieldOfView = 0.0f;
    float orthographicSize = 0.0f;
    int32_t pixelHeight = 0;
    Plane planes[10]; // the camera fills 6: left, right, bottom, top, near, far
    int32_t planeCount = 0;
    uint32_t cullingMask = 0;
    uint64_t sceneMask = 0;
    float layerDistances[32] = {};
    int32_t layerCullMode = 0; // 0 none, 1 planar, 2 spherical
    Matrix4x4f cullingMatrix;
    Vector3f cameraPosition;
    // The far plane's distance without the far clip (planar layer distances add to it).
    float farPlaneBase = 0.0f;
};

// One visible list per renderer type, as the per-type visibility callbacks are kept.
inline constexpr int kRendererTypeVisibleListCount = 12;

struct CullResults
{
    CullResults() = default;
    // Frees what the cull made: the shared renderer data (one reference), the shadow-culling
    // data and the lists.
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // The camera culled into these results; null until a cull ran.
    Camera* camera = nullptr;
    // Per renderer list (static, dynamic, the intermediate lists, the custom-cull list): the
    // indices of its visible entries (views over the storage beside them).
    IndexList visible[kRendererListCount];
    dynamic_array<int32_t> visibleStorage[kRendererListCount];
    // The visible renderers whose game objects handle "OnWillRenderObject", in list order.
    dynamic_array<Renderer*> willRenderObject;
    // Per renderer type, the visible renderers of the types that have visibility callbacks, in
    // list, block and index order (empty for the other types).
    dynamic_array<BaseRenderer*> rendererTypeVisible[kRendererTypeVisibleListCount];
    // The lights the camera sees (made when lights are culled), then the light-culling
    // summaries: the first visible light is the main directional light, and it casts shadows.
    ActiveLights visibleLights;
    bool mainLightVisible = false;
    bool mainLightShadows = false;
    // The scene-culling block: the planes, the five renderer lists culled, the request's flags and the
    // resolved rendering path.
    CullingPlanes cullingPlanes;
    RendererCullData lists[kRendererListCount];
    uint32_t cullFlags = 0;
    int32_t renderingPath = 1;
    // The request's caller words, unchanged.
    uint64_t callerWord = 0;
    uint32_t callerValue = 0;
    // Two further renderer lists the custom-cull module fills when it culls with the camera.
    RendererCullData customCullLists[2];
    // The LOD group manager's masks and fades for this camera, by group index (null without a
    // manager); they stay valid until the manager's next selection for the camera.
    const uint8_t* lodMasks = nullptr;
    const float* lodFades = nullptr;
    uint32_t lodCount = 0;
    // Made when lights and shadows are culled (request bit 2).
    ShadowCullData* shadowCullData = nullptr;
    // The replacement the render uses: the request's, else the camera's own.
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    // 0..n-1 over the visible lights the light culling produced.
    dynamic_array<int32_t> visibleLightIndices;
    // Set when culling finished: rendering with results that are not culled does nothing.
    bool culled = false;
    // The render nodes and what the loops share; made by GetSharedRendererData.
    SharedRendererData* sharedRendererData = nullptr;
};

// The render nodes of the results' visible renderers: appended to `queue` by render-node
// preparation over the five lists (flags as RenderNodePrepareFlags). Main thread.
void PrepareRenderNodeQueueFromCullResults(const CullResults& results, uint32_t flags, RenderNodeQueue& queue);
// The results' shared renderer data: made on the first call (its first queue holds the visible
// renderers' nodes, with projector nodes and lighting), the same record after that. Null for
// results that were not culled.
SharedRendererData* GetSharedRendererData(CullResults& results);

// The scene culling of camera culling splits each visible list into blocks of at least this
// many indices (at most 16 per list) to pick the renderers it reports.
inline constexpr int kMinRenderersPerGatheringBlock = 500;
// Fills results.willRenderObject and results.rendererTypeVisible from the visible lists: for
// each list in order, its visible indices in blocks of `jobCount` at most (0: as many as the job
// system's workers give), merged in list, block and index order, so the outputs do not depend
// on the block count. `typeHasCallbacks` names the types whose visible lists are filled.
void GatherCulledRenderers(CullResults& results, const bool* typeHasCallbacks, int jobCount = 0);
