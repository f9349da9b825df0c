// The light pass of the legacy deferred lighting loop: every visible light is drawn with the
// legacy deferred material (pass 0 for LDR cameras, 1 for HDR) into the "Light Buffer", reading
// the camera depth and the normals/specular texture. A frame without any light drawn gets a
// 16 × 16 "Fake Light Buffer" holding the no-light value (white for LDR, black for HDR), so the
// final pass always reads one. Main thread.
#pragma once

#include "Runtime/Camera/RenderLoops/DeferredLightsPass.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class RenderTexture;
struct RenderSurfaceBase;
struct ShaderPassContext;

// What the light buffer is cleared to: no light at all.
inline ColorRGBAf LegacyLightBufferClearColor(bool hdr)
{
    return hdr ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

// How a legacy light is drawn: as in the deferred shading path, except that the volume is
// marked whatever the light's lightmapping value.
DeferredLightVolume ChooseLegacyLightVolume(int lightType, bool crossesNear, bool crossesFar);

struct LegacyLightPassSetup
{
    Camera* camera = nullptr;
    RenderTexture* target = nullptr; // the camera target (null: the back buffer)
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* depthTexture = nullptr;
    RenderTexture* normalsSpec = nullptr;
    const LayerStencilTable* layerTable = nullptr;
    Vector4f fade;
    bool hdr = false;
    CullResults* results = nullptr; // the camera's culling, for the shadowed lights' maps (null: none)
};

// Draws the list (main light last) between the command buffers of events 6 and 7 and returns the
// light buffer, or the fake one when no light was drawn; null without the legacy deferred material.
RenderTexture* RenderLightPass(const LegacyLightPassSetup& setup, const DeferredLightList& list, ShaderPassContext& passContext);
