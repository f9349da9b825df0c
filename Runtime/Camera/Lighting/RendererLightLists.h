// Per-renderer light lists: after culling, for every visible renderer lit per object, the active
// lights that reach it, most important first. One contiguous list of (light index, importance)
// pairs with a start offset per renderer; the forward set-up reads a renderer's run of it. Built
// by jobs over blocks of renderers; each job writes its own offsets and list, and the combine
// step alone writes the final list.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Lighting/ActiveLights.h"
#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

// A visible renderer as the light lists see it.
struct LightListRenderer
{
    AABB worldBounds;
    AABB localBounds;
    Matrix4x4f worldMatrix;
    int32_t layer = 0;
    uint16_t lightmapIndex = 0xFFFF; // 0xFFFF: not lightmapped, 0xFFFE: lit by realtime GI only
    // Both forward-only bits set: the renderer draws in the forward pass even on a deferred path.
    uint8_t forwardOnlyFlags = 0;
    // Highest render queue of its materials (the material's own, else its shader's).
    int32_t maxMaterialQueue = 2000;
    // Bit 0: every shader has a deferred pass; bit 1: every shader has a legacy deferred base pass.
    uint8_t deferredPasses = 3;
};

// Rendering paths as the loops number them; 2 and 3 are the deferred ones.
enum LightListRenderingPath : int
{
    kLightListPathVertexLit = 0,
    kLightListPathForward = 1,
    kLightListPathDeferred = 2,
    kLightListPathLegacyDeferred = 3,
};

constexpr uint32_t kRendererLightListOffscreenBit = 0x80000000u;

struct RendererLightLists
{
    // offsets[i]: renderer i's first entry in `lights`, with bit 31 set when off-screen lights
    // were added for it; offsets[renderers] is the total.
    dynamic_array<uint32_t> offsets{kMemRenderer};
    dynamic_array<LightListEntry> lights{kMemRenderer};
    JobFence fence;

    // Renderer i's entries (the offset without its flag bit, up to the next renderer's).
    const LightListEntry* Begin(int renderer) const { return lights.data() + (offsets[renderer] & ~kRendererLightListOffscreenBit); }
    int Count(int renderer) const
    {
        return static_cast<int>((offsets[renderer + 1] & ~kRendererLightListOffscreenBit) - (offsets[renderer] & ~kRendererLightListOffscreenBit));
    }
};

// Schedules the lists of `count` renderers against `lights` (both must outlive the fence) and
// returns the fence (also kept in `out`). With no renderers or no lights nothing is scheduled and
// the output is emptied. `maxRenderTargets` is the device's simultaneous render-target count.
JobFence ScheduleRendererLightLists(int renderingPath, const LightListRenderer* renderers, int count, const ActiveLights& lights,
    RendererLightLists& out, int maxRenderTargets = 8);

// Appends (lightIndex, importance) for a renderer centred at `rendererCenter`.
void AddLightForRenderer(const ActiveLights& lights, const Vector3f& rendererCenter, uint32_t lightIndex,
    dynamic_array<LightListEntry>& list);

// True when the spot light cannot reach the renderer (bake, mask, bounds or the spot frustum).
bool SpotLightMisses(const ActiveLight& light, uint32_t layerBit, bool rendererLightmapped, const LightListRenderer& renderer);
