// The render-loop dispatch: what a culled camera draws and in which order. It turns the camera's
// visible render nodes into one flat item per drawn material (opaque and transparent lists,
// split at render queue 2500), fixes the sort parameters the loops read, and runs the loop of
// the camera's rendering path between the skybox, the opaque image effects and the transparent
// objects. Also the per-camera holder of the current render's loop context. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/RenderLoopJobs.h"
#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Core/DynamicArray.h"

class Camera;
class Shader;
struct ShaderPassContext;
class SharedMaterialData;
struct CullResults;
struct RenderNode;
struct SharedRendererData;

// One per camera: the context of the render under way (null between renders).
struct CameraRenderLoop
{
    RenderLoopContext* context = nullptr;

    static CameraRenderLoop* Create();
    // Null does nothing; the context is not released here.
    static void Destroy(CameraRenderLoop* holder);
};

// A new context (one reference, the slot's) for a render of `camera` over `shared` (one more
// reference taken), stored in `slot`; the stack target type comes from the render manager's
// current camera stack.
RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererData* shared, RenderLoopContext** slot);
// Drops the slot's reference and clears the slot; the last reference destroys the context.
void ReleaseRenderLoopContext(CameraRenderLoop& holder);

// Fills the context's view, target rectangle, position, camera type and transparency sort mode
// (a default mode becomes orthographic or perspective by the camera), with the two flags.
void PrepareSortParameters(CameraRenderLoop& holder, bool extraRenderFlag, bool hasReplacementShader);
// The sort distance (larger is nearer) and camera-space z of a bounds centre by the context's
// sort mode; any other mode writes neither.
void CalculateSortDistances(const RenderLoopContext& context, const Vector3f& centre, float sortingFudge, float& sortDistance,
    float& cameraSpaceZ);

// The replacement subshader of `shader` under `replacement` for the tag (0: no tag, the
// replacement's first subshader): the first subshader of the replacement whose value of the tag
// equals the value in the shader's active subshader; -1 when none matches.
int FindReplacementSubShader(const Shader* shader, const Shader* replacement, int32_t replacementTag);

// The shader of a node's material: the record's shader, else the error shader (null when even
// that is missing).
Shader* ResolveRenderNodeShader(const SharedMaterialData* data);

// Builds the opaque and transparent items of the context's node queue (its job nodes; nodes
// casting shadows only give none).
void BuildRenderQueueItems(RenderLoopContext& context, Shader* replacementShader, int32_t replacementTag);

// Runs the camera's command buffers of the event with an empty queue for their draws (nothing
// without buffers or a pass context).
void RenderCameraCommandBuffers(Camera& camera, int event, ShaderPassContext* passContext);
inline void RenderCameraCommandBuffers(Camera& camera, int event, ShaderPassContext& passContext)
{
    RenderCameraCommandBuffers(camera, event, &passContext);
}

// Loads the camera's view and projection into the device (the non-jittered one for `regular` false).
void SetCameraMatricesOnDevice(Camera& camera, bool regularProjection);

// The whole dispatch for one camera render (see the file comment). The device's wireframe
// switch is restored on every exit.
void DoRenderLoop(CameraRenderLoop& holder, int renderingPath, CullResults& results, void* shadowCache, bool extraRenderFlag);

struct DeferredLoopOutputs;
// The opaque items a deferred loop handed back, drawn with the forward loop (fog off for the
// deferred shading path), then into the depth-normals texture.
void RenderDeferredLeftovers(int renderingPath, RenderLoopContext& context, CullResults& results, const DeferredLoopOutputs& outputs,
    const dynamic_array<RenderQueueItem>& leftovers);
// The camera depth textures of the deferred paths from an item list (nothing without a depth
// texture): depth unless `skipDepth`, depth-normals with the built-in depth-normals shader.
void RenderDepthTexturesFromItems(RenderLoopContext& context, const DeferredLoopOutputs& outputs, const dynamic_array<RenderQueueItem>& items,
    bool skipDepth, bool leftover, ShaderPassContext& passContext);

// The steps around the loops that belong to later work (skybox events, motion vectors, halos,
// opaque image effects, the deferred paths' depth textures): a recording hook for tests, called
// with the step's name in the order the dispatch reaches it. Null: none.
using RenderLoopStepHook = void (*)(const char* step);
RenderLoopStepHook SetRenderLoopStepHook(RenderLoopStepHook hook);
void ReportRenderLoopStep(const char* step);
