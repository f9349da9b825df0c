// CullResults: what one camera's culling hands its render (visible renderers as render nodes,
// lights, probes, shadow-culling data). The render manager makes one per camera on the stack,
// culls into it and destroys it after the render; culling fills it in. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RendererCullLists.h"
#include "Runtime/Core/DynamicArray.h"

class Camera;
class Renderer;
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

struct CullResults
{
    CullResults() = default;
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // The camera culled into these results; null until a cull ran.
    Camera* camera = nullptr;
    // The request's flags and caller words, the replacement, and the resolved rendering path.
    uint32_t cullFlags = 0;
    uint64_t callerWord = 0;
    uint32_t callerValue = 0;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    int32_t renderingPath = 1;
    // Per renderer list (static, dynamic, the intermediate lists, the custom-cull list): the
    // list culled and the indices of its visible entries (views over the storage below).
    RendererCullData lists[kRendererListCount];
    IndexList visible[kRendererListCount];
    dynamic_array<int32_t> visibleStorage[kRendererListCount];
    // The visible renderers whose game objects handle "OnWillRenderObject", in list order.
    dynamic_array<Renderer*> willRenderObject;
    // Set when culling finished: rendering with results that are not culled does nothing.
    bool culled = false;
};
