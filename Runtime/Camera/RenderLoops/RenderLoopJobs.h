// What every render loop shares to run its work as device jobs: counted loop arguments that the
// device releases after the commands that use them, per-job scratch records, the loop's counted
// context, and the cutting of a loop's items into slices that run through
// GfxDevice::ExecuteJobsWithDevice. Loop jobs apply material passes and so must run where the
// device's context is current: never on the job system. Built on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class Camera;
class GfxDevice;
class RenderNodeQueue;
struct CullResults;
struct JobFence;

struct SharedRendererData;

// What a camera's loops read their nodes through, shared by the loop's jobs. One per camera
// render: made after culling (its first reference belongs to the camera's render-loop holder),
// filled by the dispatch before any loop schedules a job, read-only afterwards.
struct RenderLoopContext : ThreadSharedObject<RenderLoopContext>
{
    explicit RenderLoopContext(MemLabelId label);
    // Drops the reference on the shared renderer data.
    ~RenderLoopContext() override;
    Camera* camera = nullptr;
    CullResults* cullResults = nullptr;
    const RenderNodeQueue* queue = nullptr;
    // The second queue of the shared data, for command-buffer draws.
    const RenderNodeQueue* commandBufferQueue = nullptr;
    SharedRendererData* sharedRendererData = nullptr; // counted
    void* shadowCache = nullptr;
    // The main light's shadow map for the forward loops of this render (null: none).
    const struct LightShadowMap* mainLightShadow = nullptr;
    // Sort parameters (PrepareSortParameters).
    Matrix4x4f worldToCamera;
    Rectf cameraTargetRect;
    Vector3f cameraPosition;
    Vector3f transparencySortAxis;
    int32_t cameraType = 0;
    int32_t transparencySortMode = 1; // 1 perspective, 2 orthographic, 3 custom axis
    // Set: the forward loop draws no projector nodes.
    bool extraRenderFlag = false;
    bool hasReplacementShader = false;
    int32_t stackTargetType = 2;
    dynamic_array<RenderQueueItem> opaqueItems;
    dynamic_array<RenderQueueItem> transparentItems;
    // The holder's slot that points to this context.
    RenderLoopContext** ownerSlot = nullptr;
};

namespace GfxDeviceAsyncCommand
{
// A loop argument: counted, released through GfxDevice::ReleaseAsyncCommandArg.
using Arg = AsyncCommandArg;

// One job of a loop: its own copy of the pass context (jobs never write the main thread's), a
// reference on the loop's context (dropped after the job ran) and the items [firstItem, lastItem).
struct ArgScratch : Arg, GfxDeviceJob
{
    ArgScratch(MemLabelId label, const ShaderPassContext& passContext, RenderLoopContext* context);
    ~ArgScratch() override;
    // Run by the device right after the job: the context reference goes.
    virtual void AfterJob();
    void Complete() final { AfterJob(); }

    ShaderPassContext passContext;
    RenderLoopContext* loopContext = nullptr;
    uint32_t firstItem = 0;
    uint32_t lastItem = 0;
};
} // namespace GfxDeviceAsyncCommand

// Items per slice: max(minimum, count / jobs + 1), a job count of 0 giving a quotient of 0.
uint32_t RenderJobSliceSize(uint32_t itemCount, int jobCount, int minimumItems);

// A loop's job: its scratch and the loop argument.
using RenderLoopJobFunc = void (*)(GfxDeviceAsyncCommand::ArgScratch& scratch, GfxDeviceAsyncCommand::Arg& loopArg);
// Makes the scratch of one slice (with a reference on `context`).
using RenderLoopScratchFactory = GfxDeviceAsyncCommand::ArgScratch* (*)(void* userData, const ShaderPassContext& passContext,
    RenderLoopContext* context);

// Cuts `itemCount` items into slices as the device asks (at least one slice, even for no items),
// makes one scratch per slice in order, runs `job` over them through the device's
// ExecuteJobsWithDevice after `fence`, then drops the loop's reference on every scratch through
// the device. Returns how many slices ran.
int RunRenderLoopJobs(GfxDevice& device, uint32_t itemCount, RenderLoopScratchFactory makeScratch, void* factoryData,
    const ShaderPassContext& passContext, RenderLoopContext* context, RenderLoopJobFunc job, GfxDeviceAsyncCommand::Arg& loopArg,
    JobFence& fence);

// w of "ondrel_WorldTransformParams": -1 for a mirrored object (odd negative scale), else +1.
void SetWorldTransformSign(GfxDevice& device, bool mirrored);
