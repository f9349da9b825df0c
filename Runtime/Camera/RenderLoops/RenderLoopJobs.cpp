/*
 * Cuts a loop's items into slices and runs them as device jobs, with the reference counting that
 * keeps their data alive. RunRenderLoopJobs makes one scratch per slice, and each scratch holds a
 * reference on the loop's context until its job has run. RunOneRenderLoopJob is the bridge from
 * the device's callback to the loop's own job function.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopJobs.h"

#include <algorithm>

#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"

RenderLoopContext::RenderLoopContext(MemLabelId label) : ThreadSharedObject(label), opaqueItems(label), transparentItems(label)
{
    worldToCamera.SetIdentity();
}

RenderLoopContext::~RenderLoopContext()
{
    // Pairs with the reference CreateRenderLoopContext takes.
    if (sharedRendererData != nullptr)
        sharedRendererData->Release();
}

namespace GfxDeviceAsyncCommand
{
ArgScratch::ArgScratch(MemLabelId label, const ShaderPassContext& context, RenderLoopContext* loop)
    : Arg(label), passContext(label), loopContext(loop)
{
    passContext.CopyFrom(context);
    if (loopContext != nullptr)
        loopContext->AddRef();
}

ArgScratch::~ArgScratch()
{
    // A scratch whose job never ran still holds its context reference.
    if (loopContext != nullptr)
        loopContext->Release();
}

void ArgScratch::AfterJob()
{
    if (loopContext != nullptr)
    {
        loopContext->Release();
        // Nulled so that the destructor does not release the same reference a second time.
        loopContext = nullptr;
    }
}
} // namespace GfxDeviceAsyncCommand

uint32_t RenderJobSliceSize(uint32_t itemCount, int jobCount, int minimumItems)
{
    // The + 1 keeps the slice count within the job count: 100 items for 4 jobs give 26 per slice,
    // cut as 26, 26, 26 and 22. A plain 100 / 3 = 33 would leave a fourth slice of one item.
    const uint32_t quotient = jobCount > 0 ? itemCount / static_cast<uint32_t>(jobCount) + 1 : 0;
    // The floor of 1 matters to RunRenderLoopJobs, whose loop would not advance with an empty
    // slice.
    return std::max(static_cast<uint32_t>(std::max(minimumItems, 1)), quotient);
}

namespace
{
struct RenderLoopJobCall
{
    RenderLoopJobFunc job;
    GfxDeviceAsyncCommand::Arg* loopArg;
};

// The device calls this for each scratch; the device pointer it stored shows the job came through
// ExecuteJobsWithDevice, where the device's context is current.
void RunOneRenderLoopJob(GfxDeviceJob* job, void* userData)
{
    auto& scratch = static_cast<GfxDeviceAsyncCommand::ArgScratch&>(*job);
    AssertMsg(scratch.device != nullptr, "Render-loop jobs run only through GfxDevice::ExecuteJobsWithDevice");
    const RenderLoopJobCall& call = *static_cast<const RenderLoopJobCall*>(userData);
    call.job(scratch, *call.loopArg);
}
} // namespace

int RunRenderLoopJobs(GfxDevice& device, uint32_t itemCount, RenderLoopScratchFactory makeScratch, void* factoryData,
    const ShaderPassContext& passContext, RenderLoopContext* context, RenderLoopJobFunc job, GfxDeviceAsyncCommand::Arg& loopArg,
    JobFence& fence)
{
    const uint32_t slice = RenderJobSliceSize(itemCount, device.GetRenderJobCount(), device.GetMinRenderNodesPerJob());
    dynamic_array<GfxDeviceJob*> jobs(kMemTempAlloc);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempAlloc);
    uint32_t first = 0;
    // The body runs before the test, so zero items still give one scratch with the empty range [0,
    // 0).
    do
    {
        GfxDeviceAsyncCommand::ArgScratch* scratch = makeScratch(factoryData, passContext, context);
        scratch->firstItem = first;
        scratch->lastItem = std::min(itemCount, first + slice);
        first = scratch->lastItem;
        scratches.push_back(scratch);
        jobs.push_back(scratch);
    } while (first < itemCount);
    // Lives on this stack frame and is passed by address, so the jobs must be done with it before
    // this function returns.
    RenderLoopJobCall call{job, &loopArg};
    device.ExecuteJobsWithDevice(static_cast<int>(jobs.size()), &RunOneRenderLoopJob, jobs.data(), &call, fence);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        device.ReleaseAsyncCommandArg(scratch);
    return static_cast<int>(scratches.size());
}

void SetWorldTransformSign(GfxDevice& device, bool mirrored)
{
    // Found by its position right after the camera position, so the order of the built-in vectors
    // matters. Only w is written; x, y and z keep their values.
    constexpr int kWorldTransformParams = kShaderVecWorldSpaceCameraPos + 1;
    device.GetBuiltinParamValues().GetWritableVectorParam(kWorldTransformParams).w = mirrored ? -1.0f : 1.0f;
}
