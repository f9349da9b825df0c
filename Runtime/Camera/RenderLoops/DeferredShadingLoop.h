// The deferred shading loop: the opaque objects of a deferred-shading camera write their surface
// attributes into a G-buffer (device jobs over the draw batcher), the lights are accumulated into
// the emission buffer, and the final pass of the deferred shading material copies the result
// into the camera target (an HDR camera's target is the emission buffer itself). Objects without a
// DEFERRED pass, and lightmapped ones the G-buffer cannot hold, are handed back to the dispatch,
// which draws them with the forward loop. Also the steps the legacy deferred loop shares: the
// resolved depth texture, the depth-normals texture and the depth of shadow receivers drawn
// forward. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/DeferredLightsPass.h"
#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopJobs.h"
#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Core/DynamicArray.h"

class Material;
class RenderTexture;
struct CullResults;
struct GraphicsCaps;
struct RenderNode;

// What a deferred loop hands back to the dispatch.
struct DeferredLoopOutputs
{
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthTextureProduced = false;
};

// One G-buffer target: its built-in temporary type, colour format and read-write mode (0 sRGB,
// 1 linear), and whether the loop makes it.
struct DeferredGBufferTarget
{
    int builtinType = 0;
    int colorFormat = 0;
    int readWrite = 0;
    bool present = false;
};
inline constexpr int kDeferredGBufferTargetCount = 5;
// Targets 0-4 for the camera: target 3 (emission) only for an LDR camera (an HDR camera draws its
// emission into its own target), target 4 (shadowmask) only in shadowmask mode 1.
void GetDeferredGBufferTargets(bool hdr, int shadowmaskMode, const GraphicsCaps& caps, DeferredGBufferTarget (&targets)[kDeferredGBufferTargetCount]);
// 0 without shadowmask lights; else 1 (a fifth target) when the device has more than four
// targets, 2 (shadowmask objects go forward) when it has four or fewer.
int DeferredShadowmaskMode(bool shadowmaskLights, int maxRenderTargets);

// A node counts as unbaked without a static lightmap and with a lighting mode below 2.
bool IsDeferredNodeUnbaked(const RenderNode& node);
// The lighting mode of a node as the loops read it: 0 for a lightmapped node, 2 for a node lit by
// light probes, else 1 (ambient only).
int DeferredNodeLightingMode(const RenderNode& node);

// The loop argument and one job's scratch.
struct DeferredRenderLoop : GfxDeviceAsyncCommand::Arg
{
    explicit DeferredRenderLoop(MemLabelId label);
    RenderLoopContext* context = nullptr; // not counted: the scratches count it
    dynamic_array<RenderQueueItem> items;
    dynamic_array<uint8_t> forwardFlags; // per item: bit 0 drawn forward instead
    dynamic_array<uint16_t> subShaders;  // per item: its deferred subshader, 0xFFFF none
    float receiverMin[3];
    float receiverMax[3];
    bool receiversPresent = false;
    LayerStencilTable layerTable;
    uint8_t flags = 0; // bit 0 deferred reflections, bit 1 dynamic batching
    int shadowmaskMode = 0;
    bool mainLightMixesWithLightmaps = false;
    const DeviceStencilState* gbufferStencil = nullptr;
};

struct DeferredRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    DeferredRenderLoopScratch(MemLabelId label, const ShaderPassContext& passContext, RenderLoopContext* context);
};

// Decides which items go forward (appended to `leftovers`), grows the receiver bounds and builds
// the layer stencil table from the deferred layers some light excludes. The items are in order.
void DeferredClassify(DeferredRenderLoop& loop, uint32_t excludedLayers, float shadowDistance, dynamic_array<RenderQueueItem>& leftovers);

// The whole loop (see the file comment).
void RenderDeferredShadingLoop(RenderLoopContext& context, const dynamic_array<RenderQueueItem>& opaque,
    dynamic_array<RenderQueueItem>& leftovers, CullResults& results, DeferredLoopOutputs& outputs);

// One slice of the G-buffer.
void DeferredGBufferJob(DeferredRenderLoopScratch& scratch, const DeferredRenderLoop& loop);

// On OpenGL ES 3 and desktop OpenGL devices: the current depth resolved into the "Deferred
// Depth" temporary, which becomes the camera depth texture (produced flag set).
void ResolveDeferredDepth(Camera& camera, DeferredLoopOutputs& outputs);
// The "Camera DepthNormals" texture combined from the depth and normals textures with
// "Hidden/Internal-CombineDepthNormals"; null without that shader.
RenderTexture* CreateCameraDepthNormals(Camera& camera, ShaderPassContext& passContext);
// The depth of the forward leftovers that receive shadows, into the G-buffer depth.
void RenderLeftoverReceiverDepth(Camera& camera, RenderLoopContext& context, const dynamic_array<RenderQueueItem>& leftovers,
    RenderTexture* target0, RenderSurfaceBase* depth, const ShaderPassContext& passContext);
// Draws a material pass over the whole target with the unit square (the device's matrices kept).
void DrawDeferredFullScreenPass(GfxDevice& device, Material& material, int pass, ShaderPassContext& passContext);

// A built-in temporary of the current camera stack, named, point-filtered and created (camera
// pixel size unless a size is given); null without a stack or when the pool cannot make it.
RenderTexture* GetDeferredBuiltinTexture(Camera& camera, int type, const char* name, int depthFormat, int colorFormat, uint32_t flags,
    int readWrite, int width = -1, int height = -1);
// Writes a built-in vector or matrix of the device by name (nothing for an unknown name).
void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value);
void SetDeferredBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value);
// The shadow fade vector for strength 1 and the quality level's shadow distance.
Vector4f DeferredShadowFade(const Camera& camera);
// "ondrel_Ambient": the render settings' ambient colour, linear in linear colour space.
void SetDeferredAmbient(GfxDevice& device);

// How the G-buffer jobs apply passes: the material's pass unless a test installs its own.
DrawPassApplyFunc SetDeferredLoopPassApplyFunction(DrawPassApplyFunc apply);
// A test's view of the G-buffer: called with each object's node index and stencil reference as
// its pass is set up. Returns the previous hook.
using DeferredGBufferStencilHook = void (*)(int32_t nodeIndex, int reference);
DeferredGBufferStencilHook SetDeferredGBufferStencilHook(DeferredGBufferStencilHook hook);
