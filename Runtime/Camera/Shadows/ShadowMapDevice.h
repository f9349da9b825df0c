// A light's shadow map on the device: the pooled depth texture its casters are drawn into (per
// cascade, cube face or spot frustum, scissored one pixel inside a single-cascade map so that
// its border stays at the cleared depth 1.0), and the whole path a render loop takes for one
// shadowed light of a camera: caster culling, the header and its set-up job, the draw, and the
// parameters, keywords and texture the lit passes read. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Shadows/ShadowMaps.h"

class Camera;
class GfxDevice;
class RenderNodeQueue;
class RenderTexture;
class SharedLightData;
struct ActiveLight;
struct CullResults;
struct ShaderPassContext;

// Runs the light's command buffers of `event` (LightEvent) whose shadow pass mask meets
// `passMask`, with their own temporaries and an empty node queue. Nothing for a null light or
// one without buffers.
void RunLightCommandBuffers(const SharedLightData* light, int event, uint32_t passMask, ShaderPassContext& passContext);

// Draws the header's casters into a temporary depth texture named "Shadowmap" (comparison
// sampling for format 3 where the device compares, the tier uses cascades or the light is soft)
// and returns it; the caller gives it back to the pool. Syncs the header's set-up job first.
// Null when the pool cannot make or create the texture (nothing is logged, the texture goes
// back): the light is drawn without shadows.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext, uint32_t renderFlags);

// One shadowed light's shadow for one camera render.
struct LightShadowMap
{
    ShadowMapJobHeader* header = nullptr; // one reference
    RenderTexture* texture = nullptr;     // a pooled temporary
    RenderNodeQueue* casterNodes = nullptr;
    bool screenSpace = false;                 // `texture` is the screen-space mask
    RenderTexture* stereoCascadeMap = nullptr; // a stereo camera's cascade map the mask came from
};

// The entry a render loop calls for a shadowed light of a culled camera: culls the light's
// casters among the results' renderer lists, prepares their render nodes, the light's header and
// its set-up job, and renders the shadow map. False, with `out` empty, when the light is drawn
// without shadows (no shadow data in the results, shadows impossible, no receivers or casters,
// or no texture).
bool RenderLightShadowMap(CullResults& results, const ActiveLight& light, ShaderPassContext& passContext, uint32_t renderFlags,
    LightShadowMap& out);
// The render loops' screen-space step for a directional light whose map `shadow` holds: loads the
// cascade parameters, collects them into the screen-space mask, which then takes the map's place
// in `shadow` (the map goes back to the pool, or is kept for a stereo camera). False, with the
// record's texture gone, when no mask was made: the light is drawn without shadows.
bool CollectScreenSpaceShadows(Camera& camera, LightShadowMap& shadow, GfxDevice& device, ShaderPassContext& passContext,
    uint32_t renderFlags);
// Loads what the lit passes of the light read: "ondrel_WorldToShadow" 0–3, the split and fade
// values, "_LightShadowData", the shadow keywords and "_ShadowMapTexture" on the pass context
// (the screen-space mask with SHADOWS_SCREEN once collected).
void SetLightShadowParameters(const LightShadowMap& shadow, GfxDevice& device, ShaderPassContext& passContext);
// Gives the texture back to the pool, releases the header and frees the caster nodes; `shadow`
// is empty after. Safe on an empty record.
void ReleaseLightShadowMap(LightShadowMap& shadow);
