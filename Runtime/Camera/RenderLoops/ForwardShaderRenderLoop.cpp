/*
 * Draws a camera's visible items with lit forward or vertex-lit passes, either the opaque or the
 * transparent half. The calling thread builds a lights block per item, picks a sub-shader, lists
 * the passes that apply and schedules their sort; jobs then walk slices of the sorted list. The
 * loop object carries items, light data and passes from the set-up to the jobs, which read it as
 * const, while each slice keeps its progress in its scratch. Inside a job, passes with equal state
 * go through one DrawBatcher, additional-light passes draw at once, and projector nodes are merged
 * in by render queue.
 */
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/RendererLightLists.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowMapDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
// Read by every job when it initialises its batcher. It is a plain pointer, so exchange it while
// no forward job is running. Null is also what DrawBatcher::Init takes by default.
DrawPassApplyFunc g_ForwardPassApply = nullptr;

// An item with this sub-shader index has none chosen yet, and the loop picks one from the shader's
// render paths.
constexpr uint16_t kNoSubShader = 0xFFFFu;
// Lightmap indices below this count as lightmapped; 0xFFFE and above do not.
constexpr uint16_t kStaticLightmapNone = 0xFFFE;

// The bit of a node's renderer flags the job reads: the renderer receives shadows.
constexpr uint32_t kReceiveShadowsBit = RendererFlags::kReceiveShadowsBit;

// The state that, while unchanged, lets consecutive passes share their set-up.
struct ForwardStateKey
{
    // Material, shader and pass are compared by address.
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    const void* pass = nullptr;
    // Bits 0-14 sub-shader index, bit 15 odd negative scale, bit 16 LOD fade present, bit 17 fade
    // negative, bit 18 receives shadows in a shadowed loop.
    uint32_t word = 0;
    // Static lightmap index in the high half, realtime lightmap index in the low half.
    uint32_t lightmapIndices = 0;
    // Compared by content through SameLightsBlock, since two items have separate blocks even when
    // the same lights reach them. Points into the loop's light data, which no longer grows once
    // the jobs run.
    const ForwardLightsBlock* lights = nullptr;
};

// SHADOWS_DEPTH to SHADOWS_SINGLE_CASCADE off.
void DisableShadowKeywords(ShaderKeywordSet& keywords)
{
    // Walks the keyword numbers, so the shadow keywords must stay consecutive; a keyword numbered
    // between the two ends is switched off as well.
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        keywords.Disable(keyword);
}

// Decides whether two items can share one light set-up. Blends and occlusion may differ by up to
// 0.000001. The spherical harmonics are left out because the job compares and applies those
// separately for each pass it draws.
bool SameLightsBlock(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    // A missing block matches nothing, not even another missing one, so the caller sets up its
    // state again.
    if (a == nullptr || b == nullptr)
        return false;
    // Passes of one item point at the same block and end here.
    if (a == b)
        return true;
    const auto near = [](float x, float y) { return std::fabs(x - y) <= 0.000001f; };
    if (a->mainLight != b->mainLight || !near(a->mainLightOcclusion, b->mainLightOcclusion) ||
        a->additionalLightCount != b->additionalLightCount || a->vertexLightCount != b->vertexLightCount ||
        !near(a->lastAdditionalBlend, b->lastAdditionalBlend) || !near(a->lastVertexBlend, b->lastVertexBlend))
        return false;
    // Additional and vertex lights share one array, additional first. Both counts were found equal
    // above, so the sum of `a` bounds both blocks: 2 additional and 3 vertex lights compare
    // entries 0 to 4.
    const int count = a->additionalLightCount + a->vertexLightCount;
    for (int i = 0; i < count; ++i)
        if (a->GetLights()[i] != b->GetLights()[i] || !near(a->GetOcclusion()[i], b->GetOcclusion()[i]))
            return false;
    return true;
}

// The cheap word and pointer tests come first, so the light arrays are walked only for keys that
// agree in everything else.
bool StateKeyChanged(const ForwardStateKey& key, const ForwardStateKey& last)
{
    if (key.material != last.material || key.shader != last.shader || key.pass != last.pass || key.word != last.word ||
        key.lightmapIndices != last.lightmapIndices)
        return true;
    return !SameLightsBlock(key.lights, last.lights);
}

ForwardShaderRenderLoopScratch* MakeForwardScratch(void*, const ShaderPassContext& passContext, RenderLoopContext* context)
{
    return ONDREL_NEW(ForwardShaderRenderLoopScratch, kMemTempJobAlloc)(kMemTempJobAlloc, passContext, context);
}

// Makes the scratch for one slice of the pass list. `data` must be the ForwardShaderRenderLoop
// handed to RunRenderLoopJobs, as the cast is unchecked. The queue bounds are copied in so that
// the slice can place its projectors.
GfxDeviceAsyncCommand::ArgScratch* MakeForwardScratchForJobs(void* data, const ShaderPassContext& passContext, RenderLoopContext* context)
{
    ForwardShaderRenderLoopScratch* scratch = MakeForwardScratch(data, passContext, context);
    const ForwardShaderRenderLoop& loop = *static_cast<const ForwardShaderRenderLoop*>(data);
    scratch->queueLowerBound = loop.queueLowerBound;
    scratch->queueUpperBound = loop.queueUpperBound;
    // The extra nodes lie at the end of the queue and hold the projectors: with 1000 nodes, 12 of
    // them extra, the cursor starts at 988. Without a queue the value is not used, since the job
    // returns early.
    scratch->projectorCursor = context->queue != nullptr ? static_cast<uint32_t>(context->queue->size() - context->queue->GetExtraNodeCount()) : 0u;
    return scratch;
}

// Both casts rely on the pairing made in RenderForwardShaderLoop: the scratch comes from
// MakeForwardScratchForJobs and the argument is the loop itself.
void RunForwardJob(GfxDeviceAsyncCommand::ArgScratch& scratch, GfxDeviceAsyncCommand::Arg& loop)
{
    ForwardShaderRenderJob(static_cast<ForwardShaderRenderLoopScratch&>(scratch), static_cast<const ForwardShaderRenderLoop&>(loop));
}

// Draws the projector nodes from the cursor on whose render queue is at most `queue` (below it
// when `below`).
void DrawProjectorsUpTo(ForwardShaderRenderLoopScratch& scratch, const RenderNodeQueue& queue, int32_t limit, bool below,
    DrawBatcher& batcher)
{
    const uint32_t end = static_cast<uint32_t>(queue.size());
    // The cursor is kept in the scratch, so repeated calls resume where the last one stopped and
    // draw no node twice within a slice. The walk ends at the first node past the limit, which
    // requires the extra nodes to be in ascending queue order.
    while (scratch.projectorCursor < end)
    {
        const RenderNode& node = queue.GetNode(scratch.projectorCursor);
        // For these nodes `layer` is read as the render queue. The acquire load makes what a
        // thread wrote before a release store of this value visible here.
        const int32_t nodeQueue = __atomic_load_n(&node.layer, __ATOMIC_ACQUIRE);
        // With limit 2501 and `below`, a node at 2501 stays undrawn; without `below`, it is drawn
        // and 2502 stops the walk.
        if (below ? nodeQueue >= limit : nodeQueue > limit)
            return;
        if (node.nodeKind == kRenderNodeProjector && node.drawCallback != nullptr)
        {
            // The callback issues its own draws, so the pending batch has to go out first to keep
            // the queue order, and the instancing keyword must not carry over into them.
            batcher.Flush();
            scratch.passContext.keywords.Disable(kKeywordInstancingOn);
            node.drawCallback(queue, scratch.projectorCursor, &scratch.passContext, nodeQueue);
        }
        ++scratch.projectorCursor;
    }
}

// Each item's lights: the visible lights that reach its node, most important first, from the
// lighting code's per-renderer lists over the items' nodes. False (every item without lights)
// when there are no lights or the lists could not be made.
bool BuildItemLightLists(const dynamic_array<RenderQueueItem>& items, const RenderNodeQueue& queue, const ActiveLights& lights,
    RendererLightLists& lists)
{
    // An empty result is normal here: the caller then builds each lights block from an empty list.
    if (items.empty() || lights.m_Lights.empty())
        return false;
    // One entry per item in item order, because the caller looks up lists by item index.
    dynamic_array<LightListRenderer> renderers(kMemTempJobAlloc);
    renderers.reserve(items.size());
    for (const RenderQueueItem& item : items)
    {
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        LightListRenderer renderer;
        renderer.worldBounds = node.worldBounds;
        renderer.localBounds = node.localBounds;
        renderer.worldMatrix = node.worldMatrix;
        renderer.layer = node.layer;
        renderer.lightmapIndex = node.lightmapIndex;
        renderers.push_back(renderer);
    }
    // A shorter array would shift the lists against the items, so none are used in that case.
    if (renderers.size() != items.size())
        return false;
    // Every item of this loop draws forward, whatever the camera's path: the forward path's rule
    // (every renderer needs its lights) holds for them all.
    ScheduleRendererLightLists(kLightListPathForward, renderers.data(), static_cast<int>(renderers.size()), lights, lists);
    // The lists are made from the local `renderers` array, so the work must finish before this
    // function returns.
    SyncFence(lists.fence);
    // There is one offset more than there are items: 3 items need 4 offsets. Another size means
    // the lists are incomplete.
    return lists.offsets.size() == items.size() + 1;
}
} // namespace

// Returns the function that was set before, so that a caller can put it back.
DrawPassApplyFunc SetForwardLoopPassApplyFunction(DrawPassApplyFunc apply)
{
    return std::exchange(g_ForwardPassApply, apply);
}

// Decides whether one pass of a sub-shader is drawn for an item. In vertex-lit mode a lightmapped
// object takes the Always and VertexLM passes, an object without a lightmap Always and Vertex.
// Otherwise Always and ForwardBase apply, and ForwardAdd joins them only when the item has
// additional lights, as it is drawn once per such light.
bool ForwardPassApplies(bool qualitySoftVegetation, bool passNeedsSoftVegetation, int passType, bool lightmapped, bool vertexLitMode,
    bool hasAdditionalLights, const SharedMaterialData* material)
{
    if (passNeedsSoftVegetation && !qualitySoftVegetation)
        return false;
    bool applies;
    if (vertexLitMode)
        applies = passType == kPassLightModeAlways || (passType == kPassLightModeVertex && !lightmapped) ||
                  (passType == kPassLightModeVertexLM && lightmapped);
    else
        applies = passType == kPassLightModeAlways || passType == kPassLightModeForwardBase ||
                  (passType == kPassLightModeForwardAdd && hasAdditionalLights);
    // The range test guards the tag table lookup below. A type outside it, or a missing material,
    // skips the disabled-pass check and keeps the answer found so far.
    if (!applies || material == nullptr || passType < 0 || passType >= kShaderPassTypeCount)
        return applies;
    // Materials list their disabled passes by tag, so the pass type is translated to its tag
    // before comparing.
    const int32_t tag = g_ShaderPassTypeTags[passType];
    for (int32_t disabled : material->disabledPasses)
        if (disabled == tag)
            return false;
    return true;
}

ForwardShaderRenderLoop::ForwardShaderRenderLoop(MemLabelId label)
    : AsyncCommandArg(label), items(label), lightOffsets(label), lightData(label), passes(label)
{
}

ForwardShaderRenderLoopScratch::ForwardShaderRenderLoopScratch(MemLabelId label, const ShaderPassContext& passContext, RenderLoopContext* context)
    : ArgScratch(label, passContext, context)
{
}

// Runs one half of the camera's forward rendering on the calling thread and hands the drawing to
// jobs. Without a device, queue or camera it returns before touching any state, so even the
// requested clear does not happen.
void RenderForwardShaderLoop(RenderLoopContext& context, const dynamic_array<RenderQueueItem>& items, CullResults& results, bool opaque,
    bool afterDeferred, bool clear, uint8_t stereoFlags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || context.queue == nullptr || context.camera == nullptr)
        return;
    Camera& camera = *context.camera;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const bool softVegetation = quality != nullptr && quality->GetCurrent().softVegetation;
    const bool vertexLitMode = results.renderingPath == 0;
    const RenderNodeQueue& queue = *context.queue;

    // Allocated on the heap because the device's jobs read it. The release at the end of this
    // function is its counterpart, so an early return added in between must release it too.
    ForwardShaderRenderLoop* loop = ONDREL_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(kMemTempJobAlloc);
    loop->context = &context;
    // A copy, because the chosen sub-shader is written into the items while the caller's list
    // stays const.
    loop->items.assign(items.begin(), items.end());
    // Left uninitialised because the item loop writes every entry, including those whose lights
    // block failed.
    loop->lightOffsets.resize_uninitialized(items.size());
    // An estimate to limit regrowth. Blocks are appended one after another and may move when the
    // array grows, which is why items refer to them by offset.
    loop->lightData.reserve(items.size() * (sizeof(ForwardLightsBlock) + 16));
    // The lower bound is inclusive, and the upper one exclusive when the last slice finishes its
    // projectors. A projector at queue 2500 therefore belongs to the opaque loop and one at 2501
    // to the transparent loop.
    loop->queueLowerBound = opaque ? 0 : 2501;
    loop->queueUpperBound = opaque ? 2501 : 5000;

    // The light selection belongs to the lighting code: each item's list of the lights reaching
    // its node, and the ambient light of the render settings.
    RendererLightLists lightLists;
    const bool haveLightLists = BuildItemLightLists(loop->items, queue, results.visibleLights, lightLists);
    ForwardLightsSettings lightSettings;
    lightSettings.flags = vertexLitMode ? kForwardVertexLitMode : 0;
    // Vertex-lit mode allows no pixel lights; without quality settings the limit is 4.
    lightSettings.pixelLightCount = vertexLitMode ? 0 : (quality != nullptr ? quality->GetCurrent().pixelLightCount : 4);
    // Stays zero when there are no render settings.
    lightSettings.ambientSH.SetZero();
    if (const RenderSettings* settings = GetRenderSettings())
        lightSettings.ambientSH = settings->GetAmbientProbe();

    for (size_t i = 0; i < loop->items.size(); ++i)
    {
        RenderQueueItem& item = loop->items[i];
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        ForwardLightsRenderer renderer;
        renderer.layer = static_cast<uint32_t>(node.layer);
        renderer.center = node.worldBounds.m_Center;
        renderer.extents = node.worldBounds.m_Extent;
        const int itemIndex = static_cast<int>(i);
        // Called for items without lights too, with a null list and count 0, since their passes
        // still read a block.
        const size_t lightsOffset = BuildForwardLightsBlock(loop->lightData, haveLightLists ? lightLists.Begin(itemIndex) : nullptr,
            haveLightLists ? lightLists.Count(itemIndex) : 0, results.visibleLights, renderer, false, lightSettings);
        // Without its lights block (the memory was refused, and logged) the item gets no passes.
        loop->lightOffsets[i] = lightsOffset != kForwardLightsBlockFailed ? static_cast<uint32_t>(lightsOffset) : 0;
        if (lightsOffset == kForwardLightsBlockFailed)
            continue;
        const RuntimeShader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShaderConst() : nullptr;
        if (runtime == nullptr)
            continue;
        const bool lightmapped = node.lightmapIndex < kStaticLightmapNone;
        // Decided per object: a camera in forward mode can still draw one object vertex-lit when
        // its shader has no forward sub-shader.
        bool vertexLitObject = vertexLitMode;
        // An index already set on the item is taken as it is, and the object then follows the
        // camera's mode.
        int subShader = item.subShaderIndex != kNoSubShader ? item.subShaderIndex : -1;
        if (subShader < 0)
        {
            const int forward = runtime->GetRenderPathSubShader(kRenderPathForward);
            if (vertexLitMode || forward < 0)
            {
                subShader = runtime->GetRenderPathSubShader(lightmapped ? kRenderPathVertexLightmapped : kRenderPathVertex);
                vertexLitObject = true;
            }
            else
                subShader = forward;
            if (subShader < 0)
                continue;
            // Stored back because the job builds its state key from the item's sub-shader index.
            item.subShaderIndex = static_cast<uint16_t>(subShader);
        }
        const SubShader* sub = runtime->GetSubShader(subShader);
        if (sub == nullptr)
            continue;
        // Valid for this iteration only: building the next item's block may move the light data.
        const ForwardLightsBlock& block = loop->GetLightsBlock(static_cast<int>(i));
        const SharedMaterialData* material = node.materials != nullptr ? node.materials[item.materialIndex].sharedMaterial : nullptr;
        // Marks where this item's passes begin. The first-pass flag goes to the first accepted
        // pass, so when pass 0 is rejected, pass 1 carries it.
        const size_t firstPass = loop->passes.size();
        for (int p = 0; p < sub->GetPassCount(); ++p)
        {
            const ShaderPass* pass = sub->GetPass(p);
            if (pass == nullptr ||
                !ForwardPassApplies(softVegetation, (pass->GetFlags() & ShaderPass::kFlagSoftVegetation) != 0, pass->GetLightMode(), lightmapped,
                    vertexLitObject, block.additionalLightCount > 0, material))
                continue;
            ForwardPassItem entry;
            entry.pass = pass;
            entry.itemIndex = static_cast<int32_t>(i);
            // The low byte holds the pass index and another byte the light mode; the job unpacks
            // both with the same masks. A pass index has to stay below 256 to survive this.
            entry.flags = static_cast<uint32_t>(p & 0xFF) | (static_cast<uint32_t>(pass->GetLightMode() & 0xFF) << kForwardPassTypeShift);
            if (loop->passes.size() == firstPass)
                entry.flags |= kForwardPassFirstPass;
            if (lightmapped)
                entry.flags |= kForwardPassLightmappedOrProbeLit;
            loop->passes.push_back(entry);
        }
        // Whether an item has several passes is known only after all were tested, so the flag is
        // added afterwards to each of them.
        if (loop->passes.size() - firstPass > 1)
            for (size_t k = firstPass; k < loop->passes.size(); ++k)
                loop->passes[k].flags |= kForwardPassSeveralPasses;
    }

    // The pass order: sorted as a job, which the device jobs wait for.
    RenderQueueSortContext sortContext;
    // The sort works on raw pointers into the items, nodes and passes. None of these arrays may
    // grow until the sort fence has been waited for.
    sortContext.items = loop->items.data();
    sortContext.nodes = queue.GetNodes();
    sortContext.distanceBuckets = opaque && UsesDistanceBuckets(camera.GetState().m_OpaqueSortMode);
    ForwardPassItem* first = loop->passes.data();
    ForwardPassItem* end = first + loop->passes.size();
    // Fewer than two passes need no order: no job for them.
    JobFence sorted;
    if (loop->passes.size() > 1)
        sorted = opaque ? ScheduleSortForwardOpaquePasses(first, end, sortContext) : ScheduleSortForwardTransparentPasses(first, end, sortContext);

    // The lit passes sample the main light's shadow map when the render drew one.
    ShaderPassContext* shared = GetSharedPassContext();
    // Stands in when there is no shared context, and has to outlive the jobs started below.
    ShaderPassContext local(kMemTempAlloc);
    ShaderPassContext& passContext = shared != nullptr ? *shared : local;
    // Cleared first, so that a shadow keyword found enabled later comes from this loop's shadow
    // map and not from earlier rendering. The jobs look at the keywords to choose their shadow
    // variant.
    DisableShadowKeywords(passContext.keywords);
    const bool shadowed = !vertexLitMode && context.mainLightShadow != nullptr && context.mainLightShadow->texture != nullptr;
    if (shadowed)
        SetLightShadowParameters(*context.mainLightShadow, *device, passContext);
    device->SetViewMatrix(context.worldToCamera);
    if (clear)
        camera.Clear();
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient(*device);
    (void)stereoFlags;
    // Command buffer events 10 and 16 come before the opaque or transparent draws; 11 and 17
    // follow once the jobs have been run.
    RenderCameraCommandBuffers(camera, opaque ? 10 : 16, passContext);
    camera.InvokeRenderCallbacks(opaque ? 1 : 0);

    // Dynamic batching as the build allows it, never after the deferred pass.
    const bool dynamicBatching = !afterDeferred && BuildEnablesDynamicBatching();
    // Bit 0 says the main light has a shadow map, bit 1 allows dynamic batching and bit 2
    // instancing; the job tests them as 1, 2 and 4. A shadowed loop with both kinds of batching
    // gets 7.
    loop->flags = static_cast<uint8_t>((shadowed ? 1u : 0u) | (dynamicBatching ? 2u : 0u) |
                                       (context.cameraType != kCameraTypeNoBeforeRenderHooks ? 4u : 0u));
    // Without passes or projector nodes the jobs would draw nothing.
    if (!loop->passes.empty() || queue.GetExtraNodeCount() > 0)
        RunRenderLoopJobs(*device, static_cast<uint32_t>(loop->passes.size()), &MakeForwardScratchForJobs, loop, passContext, &context,
            &RunForwardJob, *loop, sorted);
    // The sort writes into the loop's pass array, so it must be over before the loop is released.
    SyncFence(sorted);

    // Set again so that the following command buffers start from the camera's view, whatever the
    // draws left behind.
    device->SetViewMatrix(context.worldToCamera);
    RenderCameraCommandBuffers(camera, opaque ? 11 : 17, passContext);
    if (!opaque)
        camera.InvokeRenderCallbacks(2);
    // Gives up this function's hold on the loop; do not use it after this.
    device->ReleaseAsyncCommandArg(loop);
}

// Draws the passes from firstItem up to, but not including, lastItem. A slice starts without a
// known state key, so its first pass always sets up its state and does not depend on what other
// slices left.
void ForwardShaderRenderJob(ForwardShaderRenderLoopScratch& scratch, const ForwardShaderRenderLoop& loop)
{
    GfxDevice* device = GetGfxDevice();
    const RenderLoopContext& context = *loop.context;
    if (device == nullptr || context.queue == nullptr)
        return;
    const RenderNodeQueue& queue = *context.queue;
    ShaderPassContext& passContext = scratch.passContext;
    // Remembered before drawing because the set-up of an additional light may change the scissor;
    // it is put back after each such draw and at the end of the job.
    const bool scissorOn = device->IsScissorEnabled();
    const RectInt scissor = device->GetScissorRect();
    const auto restoreScissor = [&] {
        if (scissorOn)
            device->SetScissorRect(scissor);
        else
            device->DisableScissor();
    };

    DrawBatcher batcher;
    batcher.Init(queue, (loop.flags & 2u) != 0, (loop.flags & 4u) != 0, g_ForwardPassApply);
    LODFadeStateCache lodFade;
    lodFade.Init(&batcher);
    ProbeLightingState probes;
    ResetProbeLightingState(probes, nullptr, &passContext, nullptr);
    // Mirrors the harmonics last applied, starting from the default, so that equal values in a row
    // need no new set-up.
    SphericalHarmonicsL2 appliedSH = probes.cache[0];

    // Projectors below this loop's queues belong to an earlier loop of the camera.
    const uint32_t nodeEnd = static_cast<uint32_t>(queue.size());
    // The transparent loop skips projectors below queue 2501 here without drawing them.
    while (scratch.projectorCursor < nodeEnd &&
           __atomic_load_n(&queue.GetNode(scratch.projectorCursor).layer, __ATOMIC_ACQUIRE) < scratch.queueLowerBound)
        ++scratch.projectorCursor;
    // A later slice starts where the slices before it leave the projectors: past every one the
    // earlier passes' queues reached (the sorted list is complete once the jobs run).
    for (uint32_t p = 0; p < scratch.firstItem && !context.extraRenderFlag; ++p)
    {
        // Replays only the rises in queue. If the earlier slices drew queues 2000, 2000 and 2450,
        // the cursor ends past every projector up to 2450 and queueReached is 2450, so this slice
        // does not draw them again.
        const int32_t itemQueue = loop.items[static_cast<size_t>(loop.passes[p].itemIndex)].renderQueue;
        if (itemQueue <= scratch.queueReached)
            continue;
        while (scratch.projectorCursor < nodeEnd &&
               __atomic_load_n(&queue.GetNode(scratch.projectorCursor).layer, __ATOMIC_ACQUIRE) <= itemQueue)
            ++scratch.projectorCursor;
        scratch.queueReached = itemQueue;
    }
    // The last slice is marked by reaching the end of the pass list.
    const bool lastJob = scratch.lastItem >= loop.passes.size();
    // Objects that do not receive shadows draw their lit passes without the shadow variant.
    const int shadowKeyword = passContext.keywords.IsEnabled(kKeywordShadowsScreen) ? kKeywordShadowsScreen : kKeywordShadowsDepth;
    // When neither shadow keyword is enabled, the job leaves them untouched for all items.
    const bool shadowVariant = (loop.flags & 1u) != 0 && passContext.keywords.IsEnabled(shadowKeyword);
    ForwardStateKey lastKey;
    bool lastWasForwardAdd = false;
    bool haveKey = false;
    for (uint32_t p = scratch.firstItem; p < scratch.lastItem; ++p)
    {
        const ForwardPassItem& passItem = loop.passes[p];
        const RenderQueueItem& item = loop.items[static_cast<size_t>(passItem.itemIndex)];
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        // On reaching a higher queue, projectors up to and including that queue are drawn before
        // the item. Going from 2000 to 2100 draws projectors at 2050 and 2100 first. The flush
        // comes ahead of them because the pending nodes belong to the lower queue.
        if (item.renderQueue > scratch.queueReached)
        {
            batcher.Flush();
            if (!context.extraRenderFlag)
                DrawProjectorsUpTo(scratch, queue, item.renderQueue, false, batcher);
            scratch.queueReached = item.renderQueue;
        }
        const int passType = static_cast<int>((passItem.flags >> kForwardPassTypeShift) & 0xFFu);
        const int passIndex = static_cast<int>(passItem.flags & 0xFFu);
        SharedMaterialData* material = node.materials != nullptr ? node.materials[item.materialIndex].sharedMaterial : nullptr;
        ShaderPass* pass = const_cast<ShaderPass*>(static_cast<const ShaderPass*>(passItem.pass));
        const ForwardLightsBlock& block = loop.GetLightsBlock(passItem.itemIndex);

        ForwardStateKey key;
        key.material = material;
        key.shader = item.shader;
        key.pass = pass;
        const bool receiver = (node.rendererFlags & kReceiveShadowsBit) != 0 && (loop.flags & 1u) != 0;
        // Holds the presence and sign of the fade but not its amount. Sub-shader 1 with a fade of
        // -0.25 on a shadow receiver gives 0x70001. Without a shadow map the receiver bit stays 0,
        // so receivers and other objects can share a set-up.
        key.word = (item.subShaderIndex & 0x7FFFu) | (((node.transformType >> 2) & 1u) << 15) | (node.lodFade != 0.0f ? 1u << 16 : 0u) |
                   (node.lodFade < 0.0f ? 1u << 17 : 0u) | (receiver ? 1u << 18 : 0u);
        key.lightmapIndices = (static_cast<uint32_t>(node.lightmapIndex) << 16) | node.realtimeLightmapIndex;
        key.lights = &block;
        const bool forwardAdd = passType == kPassLightModeForwardAdd;
        // Additional-light passes change the light state on each draw, so such a pass and the one
        // right after it count as changed even if the keys are equal.
        const bool changed = !haveKey || forwardAdd || lastWasForwardAdd || StateKeyChanged(key, lastKey);
        if (changed)
        {
            // The pending nodes were collected under the old state and must be drawn before any
            // keyword or device state below changes.
            batcher.Flush();
            lastKey = key;
            haveKey = true;
            SetLODFadeKeywordState(passContext, node.lodFade < 0.0f ? -1 : (node.lodFade > 0.0f ? 1 : 0));
            // The same transform bit that the key keeps in bit 15.
            SetWorldTransformSign(*device, (node.transformType & 4u) != 0);
            if (shadowVariant)
            {
                if (receiver)
                    passContext.keywords.Enable(shadowKeyword);
                else
                    passContext.keywords.Disable(shadowKeyword);
            }
        }
        lastWasForwardAdd = forwardAdd;

        // Runs for unchanged keys too, since nodes with equal keys may have different fade
        // amounts.
        lodFade.Apply(node.lodFade);
        // The base pass carries the object's spherical harmonics; other passes the default.
        const SphericalHarmonicsL2& sh = passType == kPassLightModeForwardBase ? block.sh : probes.cache[0];
        // A byte comparison: values that are equal but stored differently, such as 0.0 and -0.0,
        // merely cause another set-up.
        if (std::memcmp(&sh, &appliedSH, sizeof(sh)) != 0)
        {
            SetProbeSHForBatch(batcher, passContext, sh, passType == kPassLightModeForwardBase);
            appliedSH = sh;
        }

        if (forwardAdd)
        {
            const ActiveLight* const* lights = block.GetLights();
            for (int j = 0; j < block.additionalLightCount; ++j)
            {
                // The last light is faded by its blend weight on top of its occlusion. With 3
                // lights, occlusion 0.8 and a last blend of 0.5, light 2 gets 0.4 while the first
                // two keep 0.8.
                const float fade = block.GetOcclusion()[j] * (j == block.additionalLightCount - 1 ? block.lastAdditionalBlend : 1.0f);
                if (lights[j] != nullptr && lights[j]->light != nullptr)
                    SetupForwardAddLight(*device, *lights[j]->light, passContext, TextureBindingInfo(), TextureBindingInfo(), TextureBindingInfo(),
                        fade);
                // Drawn outside any batch because the light differs from draw to draw. DrawNode
                // applies the pass itself, so this path needs no SetupPass.
                batcher.DrawNode(passContext, material, item.shader, pass, passIndex, nullptr, static_cast<uint32_t>(item.nodeIndex),
                    item.subMeshIndex, false);
                restoreScissor();
            }
            continue;
        }
        // Kept apart from the first `changed` block so that the pass is applied last, once the
        // fade, shadow and light keywords in the pass context are settled.
        if (changed)
        {
            if (passType == kPassLightModeVertex || passType == kPassLightModeVertexLM)
                SetupVertexLitLights(*device, block, passContext.keywords);
            else if (passType == kPassLightModeForwardBase)
            {
                // Without a main light the shadowmask keyword is switched off, as an earlier item
                // may have left it on.
                if (block.mainLight != nullptr)
                    SetupForwardBaseLights(*device, block, passContext, TextureBindingInfo(), TextureBindingInfo());
                else
                    passContext.keywords.Disable(kKeywordShadowsShadowmask);
            }
            // Lightmapped passes lose key bit 1, the instancing keywords bit: a key of 7 becomes
            // 5.
            const uint32_t batchingKey = (passItem.flags & kForwardPassLightmappedOrProbeLit) != 0 ? (node.batchingKey & ~2u) : node.batchingKey;
            batcher.SetupPass(passContext, material, item.shader, pass, passIndex, batchingKey, (passItem.flags & kForwardPassSeveralPasses) != 0,
                nullptr);
        }
        // Joins the pending batch when the node's callbacks and batching keys match it.
        batcher.Add(BatchEntry{static_cast<uint32_t>(item.nodeIndex), item.subMeshIndex});
    }
    // Flushes the last batch, so it has to come before the shadow keywords and scissor are reset
    // and before the remaining projectors.
    batcher.EndJob(passContext);
    DisableShadowKeywords(passContext.keywords);
    restoreScissor();
    // Draws the projectors above the last item's queue but below the loop's upper bound. Only the
    // slice that ends the pass list does this, so they are not drawn once per slice.
    if (lastJob && !context.extraRenderFlag)
        DrawProjectorsUpTo(scratch, queue, scratch.queueUpperBound, true, batcher);
}
