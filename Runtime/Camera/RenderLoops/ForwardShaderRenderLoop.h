// The forward loop: draws one item list of a camera with each object's forward passes (ALWAYS,
// VERTEX, VERTEXLM, FORWARDBASE, FORWARDADD). Preparation on the main thread picks each item's
// subshader and passes and asks the lighting code for its lights block; the sorted pass list is
// then drawn by device jobs (ForwardShaderRenderJob) through the draw batcher, re-applying light,
// probe and keyword state only when the state key changes, and interleaving projector nodes at
// their render queue.
#pragma once

#include <cstdint>

#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopJobs.h"
#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Core/DynamicArray.h"

class SharedMaterialData;
struct CullResults;

// Flags of a ForwardPassItem beyond the pass index (bits 0-7) and first-pass bit (24).
enum ForwardPassItemFlags : uint32_t
{
    kForwardPassTypeShift = 8, // bits 8-15: the pass's light mode
    kForwardPassSeveralPasses = 1u << 25,
    kForwardPassGrabResolved = 1u << 26,
    kForwardPassLightmappedOrProbeLit = 1u << 27,
};

// Whether a pass of `passType` (a light mode) draws for an item: soft-vegetation passes need the
// quality setting, vertex-lit mode takes ALWAYS, VERTEX (unlightmapped) and VERTEXLM
// (lightmapped), pixel-lit mode ALWAYS, FORWARDBASE and FORWARDADD with additional lights; a
// type the material disables never draws.
bool ForwardPassApplies(bool qualitySoftVegetation, bool passNeedsSoftVegetation, int passType, bool lightmapped, bool vertexLitMode,
    bool hasAdditionalLights, const SharedMaterialData* material);

// The loop argument: the items, their lights blocks and the sorted pass list.
struct ForwardShaderRenderLoop : GfxDeviceAsyncCommand::Arg
{
    explicit ForwardShaderRenderLoop(MemLabelId label);
    RenderLoopContext* context = nullptr; // not counted: the scratches count it
    const ActiveLight* mainLight = nullptr;
    dynamic_array<RenderQueueItem> items;
    dynamic_array<uint32_t> lightOffsets;
    dynamic_array<uint8_t> lightData;
    dynamic_array<ForwardPassItem> passes;
    uint8_t flags = 0; // bit 0 shadows, bit 1 dynamic batching, bit 2 instancing, bit 3 soft shadows, bit 4 grab
    int32_t queueLowerBound = 0;
    int32_t queueUpperBound = 2501;

    const ForwardLightsBlock& GetLightsBlock(int itemIndex) const
    {
        return *reinterpret_cast<const ForwardLightsBlock*>(lightData.data() + lightOffsets[static_cast<size_t>(itemIndex)]);
    }
};

// One job's slice of the sorted pass list.
struct ForwardShaderRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    ForwardShaderRenderLoopScratch(MemLabelId label, const ShaderPassContext& passContext, RenderLoopContext* context);
    uint32_t projectorCursor = 0; // the next projector node to look at
    int32_t queueReached = -1;
    int32_t queueLowerBound = 0;
    int32_t queueUpperBound = 2501;
    bool lastJob = false;
    bool shadowmaskModeZero = true;
};

// Prepares and runs the loop over `items` (see the file comment). `opaque`: the opaque list;
// `afterDeferred`: deferred leftovers (no dynamic batching); `clear`: clear the camera target
// first; `stereoFlags` bit 7: not the first forward pass of the camera.
void RenderForwardShaderLoop(RenderLoopContext& context, const dynamic_array<RenderQueueItem>& items, CullResults& results, bool opaque,
    bool afterDeferred, bool clear, uint8_t stereoFlags);

// The device job of one slice.
void ForwardShaderRenderJob(ForwardShaderRenderLoopScratch& scratch, const ForwardShaderRenderLoop& loop);

// How the loop's jobs apply passes: the material's pass through the shader system unless a test
// installs its own. Returns the previous function; null restores the default.
DrawPassApplyFunc SetForwardLoopPassApplyFunction(DrawPassApplyFunc apply);
