// One culling entry of a renderer: what culling jobs read about it without touching the
// component (scene, layer, occlusion and LOD data, flags). Plain data; written on the main thread.
#pragma once

#include <cstdint>

class BaseRenderer;

struct RendererSceneEntry
{
    static constexpr int64_t kNoCullScene = INT64_MIN;
    // Culling flags: bits 0-27 the renderer's LOD group index (0 none), bit 28 the game object
    // handles "OnWillRenderObject", bit 29 removed while the scene was busy, bits 30-31 the
    // renderer's "m_CastShadows".
    static constexpr uint32_t kLODGroupMask = 0x0FFFFFFFu;
    static constexpr uint32_t kWillRenderObjectBit = 1u << 28;
    static constexpr uint32_t kRemovedWhileBusyBit = 1u << 29;
    static constexpr uint32_t kCastShadowsShift = 30;
    static constexpr uint32_t kCastShadowsMask = 0x3u << 30;

    int64_t cullScene = kNoCullScene; // the culling value of the scene holding the renderer
    BaseRenderer* renderer = nullptr; // null for a static slot whose renderer is gone
    int32_t layer = 0;
    int32_t staticOcclusionIndex = -1; // index in the baked occlusion data; -1 not baked
    uint16_t lodDataIndex = 0;         // which LOD fade table applies
    uint8_t dynamicOccludee = 1;
    uint8_t lodMask = 0; // LOD levels of the renderer's group that list it
    uint32_t cullingFlags = 0;
};
