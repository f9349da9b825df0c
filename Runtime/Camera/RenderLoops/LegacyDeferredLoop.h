// The legacy deferred lighting loop: the opaque objects' PREPASSBASE passes write normals and
// specular power into "Deferred NormalsSpec" with a stencil mark per object; every light is
// accumulated into the "Light Buffer" (LegacyDeferredLightPass); the objects' PREPASSFINAL passes
// then draw the lit surfaces into the camera target, reading "_LightBuffer". Objects without a
// legacy deferred subshader go back to the dispatch, which draws them forward. Everything runs
// on the main thread through one draw batcher. Also the camera depth texture where the device
// cannot read its depth buffer (OpenGL ES 2), the resolved one on OpenGL ES 3 and desktop GL.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/DeferredShadingLoop.h"
#include "Runtime/Core/DynamicArray.h"

// The loop record.
struct LegacyDeferredContext
{
    RenderLoopContext* context = nullptr;
    dynamic_array<RenderQueueItem>* items = nullptr;
    LayerStencilTable layerTable;
    float receiverMin[3];
    float receiverMax[3];
    bool leftoverReceivesShadows = false;
};

// The stencil reference of a normals/specular object: 128 lightmapped, 192 unbaked, with its
// layer's bit.
inline int LegacyDeferredStencilReference(bool unbaked, uint32_t layerValue)
{
    return static_cast<int>((unbaked ? 192u : 128u) | layerValue);
}

void RenderLegacyDeferredLighting(RenderLoopContext& context, const dynamic_array<RenderQueueItem>& opaque,
    dynamic_array<RenderQueueItem>& leftovers, CullResults& results, DeferredLoopOutputs& outputs);
RenderTexture* RenderNormalsSpecularPass(LegacyDeferredContext& loop, dynamic_array<RenderQueueItem>& leftovers);
RenderTexture* RenderBasePassDepth(LegacyDeferredContext& loop);
void RenderLegacyFinalPass(LegacyDeferredContext& loop, RenderTexture* lightBuffer, bool hdr);

// How the loop applies its objects' passes: the material's unless a test installs its own.
DrawPassApplyFunc SetLegacyDeferredPassApplyFunction(DrawPassApplyFunc apply);
// A test's view of the normals/specular pass: each object's node index and stencil reference.
using LegacyDeferredStencilHook = void (*)(int32_t nodeIndex, int reference);
LegacyDeferredStencilHook SetLegacyDeferredStencilHook(LegacyDeferredStencilHook hook);
