/*
 * Renders one light's shadow map for one camera and hands the result to the lit passes.
 * RenderLightShadowMap gathers receiver bounds, culls casters, builds the header and calls
 * RenderShadowMap, which draws each cascade, cube face or spot frustum through DrawShadowSplit and
 * a batching sink. CollectScreenSpaceShadows can then swap the map for a screen-space mask, and
 * SetLightShadowParameters loads what the lit passes read. A LightShadowMap record carries the
 * header, textures and caster nodes between these calls, and ReleaseLightShadowMap must end its
 * life. Shader values go straight into the device's built-in parameters, while keywords and the
 * texture go on the pass context.
 */
#include "Runtime/Camera/Shadows/ShadowMapDevice.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopJobs.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kShadowMapReadWriteLinear = 1;
constexpr uint32_t kShadowMapCubeCreation = 0x1;
// Colour and depth need not be loaded: every pass clears them first.
constexpr uint32_t kShadowMapActivateDontLoad = 12;

// Gives -1 for a name the built-in table does not know. The setters below ignore negative indices,
// so an unknown name makes its upload a no-op rather than a write outside the table.
int ShadowBuiltinVectorIndex(const char* name)
{
    int index = -1;
    return FindBuiltinVectorParam(name, index) ? index : -1;
}

int ShadowBuiltinMatrixIndex(const char* name)
{
    int index = -1;
    return FindBuiltinMatrixParam(name, index) ? index : -1;
}

void SetShadowBuiltinVector(GfxDevice& device, int index, const Vector4f& v)
{
    if (index < 0)
        return;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.GetWritableVectorParam(index) = BuiltinShaderVector{v.x, v.y, v.z, v.w};
    values.SetChanged(true);
}

// Matrix counterpart of the vector setter, with the same rule that a negative index writes
// nothing. The values are flagged as changed after the write.
void SetShadowBuiltinMatrix(GfxDevice& device, int index, const Matrix4x4f& m)
{
    if (index < 0)
        return;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.GetWritableMatrixParam(index) = m;
    values.SetChanged(true);
}

// Indices of the built-in parameters used here, looked up by name once so that the per-cascade and
// per-face uploads need no string search. Each member initialiser runs its own lookup, so an entry
// can be -1 without affecting the others.
struct ShadowPassBuiltinIndices
{
    int lightPos = ShadowBuiltinVectorIndex("_WorldSpaceLightPos0");
    int positionRange = ShadowBuiltinVectorIndex("_LightPositionRange");
    int projectionParams = ShadowBuiltinVectorIndex("_LightProjectionParams");
    int shadowBias = ShadowBuiltinVectorIndex("ondrel_LightShadowBias");
    int shadowData = ShadowBuiltinVectorIndex("_LightShadowData");
    int splitsNear = ShadowBuiltinVectorIndex("_LightSplitsNear");
    int splitsFar = ShadowBuiltinVectorIndex("_LightSplitsFar");
    // One name per cascade slot. The upload loop in SetLightShadowParameters runs to
    // kMaxShadowCascades, so a change to that constant needs these lists, and the matrix list
    // below, changed with it.
    int splitSpheres[kMaxShadowCascades] = {ShadowBuiltinVectorIndex("ondrel_ShadowSplitSpheres0"), ShadowBuiltinVectorIndex("ondrel_ShadowSplitSpheres1"),
        ShadowBuiltinVectorIndex("ondrel_ShadowSplitSpheres2"), ShadowBuiltinVectorIndex("ondrel_ShadowSplitSpheres3")};
    int splitSqRadii = ShadowBuiltinVectorIndex("ondrel_ShadowSplitSqRadii");
    int cascadeScales = ShadowBuiltinVectorIndex("ondrel_ShadowCascadeScales");
    int fadeCenter = ShadowBuiltinVectorIndex("ondrel_ShadowFadeCenterAndType");
    int worldToShadow[kMaxShadowCascades] = {ShadowBuiltinMatrixIndex("ondrel_WorldToShadow0"), ShadowBuiltinMatrixIndex("ondrel_WorldToShadow1"),
        ShadowBuiltinMatrixIndex("ondrel_WorldToShadow2"), ShadowBuiltinMatrixIndex("ondrel_WorldToShadow3")};
};

const ShadowPassBuiltinIndices& ShadowPassBuiltins()
{
    // A function-local static, so the lookups run on the first call and not during program
    // start-up. The indices stay fixed from then on.
    static const ShadowPassBuiltinIndices builtins;
    return builtins;
}

// Draws one job's casters through the draw batcher with each range's shadow-caster pass.
class DeviceShadowCasterSink final : public ShadowCasterDrawSink
{
public:
    // Keeps references to the device and context, so both must outlive the sink. DrawShadowSplit
    // declares the context before the sink, and the sink is therefore destroyed first.
    DeviceShadowCasterSink(GfxDevice& device, ShaderPassContext& context, const RenderNodeQueue& nodes, bool dynamicBatching)
        : m_Device(device), m_Context(context)
    {
        m_Batcher.Init(nodes, dynamicBatching, true, GetDepthAndReplacementPassApplyFunction());
    }
    void SetDepthBias(float bias, float slopeBias) override { m_Device.SetGlobalDepthBias(bias, slopeBias); }
    void SetShadowBias(const Vector4f& bias) override { SetShadowBuiltinVector(m_Device, ShadowPassBuiltins().shadowBias, bias); }
    void SetNegativeScale(bool negative) override { SetWorldTransformSign(m_Device, negative); }
    void SetForceCullOff(bool off) override { m_Device.SetForceCullMode(off ? 0 : -1); }
    // Flushes what has been gathered so far but keeps the current pass, so later nodes can still
    // be added without a new StartBatch. The argument is not used.
    void BreakBatch(int) override { m_Batcher.Flush(); }
    void StartBatch(const ShadowCasterRange& range, const RenderNode& node, ShadowBatchState& state) override
    {
        Shader* shader = const_cast<Shader*>(range.shader);
        // Cleared before the early returns below. Otherwise a range without shader, material or
        // caster pass would leave the previous range's pass in place, and AddToBatch would draw
        // its nodes with the wrong one.
        m_Pass = nullptr;
        if (shader == nullptr || range.material == nullptr)
            return;
        int passIndex = 0;
        m_Pass = shader->GetShadowCasterPass(range.subShaderIndex, passIndex);
        if (m_Pass == nullptr)
            return;
        // Instanced joins are left to the batcher, which tests each node's properties itself.
        state.passHasInstancingLayout = false;
        // The pass index comes from the GetShadowCasterPass call above, so set-up has to follow
        // the lookup. The casts are needed because the range holds its shader and material as
        // const pointers.
        m_Batcher.SetupPass(m_Context, const_cast<SharedMaterialData*>(range.material), shader, m_Pass, passIndex, node.batchingKey, false,
            nullptr);
    }
    void AddToBatch(uint32_t nodeIndex, uint32_t subMeshIndex) override
    {
        // Nodes of a range for which StartBatch found no caster pass are dropped here, so such
        // objects cast no shadow and the rest of the job carries on.
        if (m_Pass != nullptr)
            m_Batcher.Add(BatchEntry{nodeIndex, subMeshIndex});
    }
    void FlushBatch() override { m_Batcher.EndJob(m_Context); }

private:
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    DrawBatcher m_Batcher;
    ShaderPass* m_Pass = nullptr;
};

// The split's jobs: a copy of the pass context with the single-pass stereo keywords cleared and
// the caster keywords of the light, then each job's share of the parts. The devices here run
// their jobs on the calling thread, and prefer one job per split.
void DrawShadowSplit(GfxDevice& device, const ShadowMapJobHeader& header, int split, const ShaderPassContext& passContext,
    const Vector4f& bias, bool dynamicBatching)
{
    // The 1 is the preferred job count per split. With no parts to draw or no node queue the split
    // is left as it was cleared.
    const int jobs = ShadowCasterJobsPerSplit(header.casterPartCount, 1);
    if (jobs <= 0 || header.casterNodes == nullptr)
        return;
    const RenderNodeQueue& nodes = *header.casterNodes;
    for (int j = 0; j < jobs; ++j)
    {
        // A fresh copy for each job, so the keyword changes below and those made while drawing
        // never reach the caller's context, which the light's command buffers and the next split
        // still use.
        ShaderPassContext context(kMemTempAlloc);
        context.CopyFrom(passContext);
        context.keywords.Disable(kKeywordStereoInstancingOn);
        context.keywords.Disable(kKeywordStereoMultiviewOn);
        ClearShadowKeywords(context.keywords);
        // Point lights (type 2) use the cube caster variant, and directional and spot lights share
        // the depth variant. The old shadow keywords are cleared first so that the two are not
        // both enabled.
        context.keywords.Enable(header.lightType == 2 ? kKeywordShadowsCube : kKeywordShadowsDepth);
        ShadowCasterJobRange range;
        range.splitIndex = split;
        ShadowCasterJobRun(header.casterPartCount, jobs, j, range.firstPart, range.partCount);
        // Casters must be drawn filled even when the view is in wireframe, or the map would hold
        // only the edges of triangles. The former mode is put back once the job has drawn.
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(false);
        DeviceShadowCasterSink sink(device, context, nodes, dynamicBatching);
        ShadowCasterJob(header, range, nodes.GetNodes(), bias, sink);
        context.keywords.Disable(kKeywordInstancingOn);
        device.SetWireframe(wireframe);
    }
}

// Clears depth to 1.0, so texels no caster covers keep that value. It acts on the target that is
// active, so callers bind the texture, set the full viewport and turn the scissor off beforehand.
void ClearShadowMapTarget(GfxDevice& device)
{
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
}
} // namespace

void RunLightCommandBuffers(const SharedLightData* light, int event, uint32_t passMask, ShaderPassContext& passContext)
{
    if (light == nullptr || light->m_CommandBuffers == nullptr)
        return;
    // The queue is empty and local, so these buffers have no render nodes to draw from and leave
    // none behind.
    RenderNodeQueue queue(kMemTempAlloc);
    ExecuteCommandBuffersAtEvent(*light->m_CommandBuffers, event, passMask, passContext, queue);
}

// Obtains and creates the texture before waiting for the set-up job, then draws by light type: all
// cascades in one target, six separately bound cube faces, or one spot view. View, projection and
// viewport are restored at the end, but the previous render target is not, so the caller has to
// bind its own before drawing on.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext, uint32_t renderFlags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || header.width <= 0 || header.height <= 0)
        return nullptr;
    const ShadowDeviceCaps caps = ShadowDeviceCapsFromGraphicsCaps(GetGraphicsCaps());
    const int depth = ChooseShadowMapDepthFormat(header.depthFormat, caps.rendererKind, false);
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* texture = pool.GetTempBuffer(header.width, header.height, depth, header.textureFormat,
        header.isCube ? kShadowMapCubeCreation : 0u, kShadowMapReadWriteLinear, 1);
    if (texture == nullptr)
        return nullptr;
    // Only the shadow-map format can use comparison sampling, and then any one of the three
    // conditions is enough. For example, shadowType 2 compares even when hardShadowCompare and
    // tierCascades are both false, while shadowType 1 with both false is sampled as raw depth.
    const bool compare = header.textureFormat == kShadowFormatShadowMap && (caps.hardShadowCompare || header.tierCascades || header.shadowType > 1);
    texture->SetName("Shadowmap");
    // The surfaces first: sampler settings applied to a texture without storage would make its
    // name a 2D texture, which a cube map's storage cannot take.
    if (!texture->IsCreated() && !texture->Create())
    {
        // The buffer was already taken from the pool, so it has to go back before the null return,
        // as the caller gets no pointer to release.
        pool.ReleaseTempBuffer(texture);
        return nullptr;
    }
    texture->SetShadowSamplingMode(compare ? kShadowSamplingCompareDepths : kShadowSamplingRawDepth);
    texture->ApplySettings();

    // The set-up job works on this header, so it must have finished before the matrices, cascades
    // and bias values below are read.
    SyncFence(header.setupFence);
    const ShadowPassBuiltinIndices& builtins = ShadowPassBuiltins();
    const Vector3f& position = header.lightPosition;
    if (header.lightType == 1)
        SetShadowBuiltinVector(*device, builtins.lightPos, Vector4f(header.lightDirection.x, header.lightDirection.y, header.lightDirection.z, 0.0f));
    else
        SetShadowBuiltinVector(*device, builtins.lightPos, Vector4f(position.x, position.y, position.z, 1.0f));
    // Values that are the same for all six faces, loaded once before the face loop.
    if (header.lightType == 2)
    {
        const PointShadowPassParams point =
            ComputePointShadowPassParams(position, header.lightRange, header.lightNearPlane, header.bias, caps.openGLDepthRange);
        SetShadowBuiltinVector(*device, builtins.positionRange, point.lightPositionRange);
        SetShadowBuiltinVector(*device, builtins.projectionParams, point.lightProjectionParams);
        SetShadowBuiltinVector(*device, builtins.shadowBias, point.lightShadowBias);
    }

    const bool dynamicBatching = CaptureShadowSettings().enableDynamicBatching;
    // Point faces are drawn mirrored; the render loops draw with the mode off.
    device->SetUserBackfaceMode(header.lightType == 2);
    // Held by value, since the loops below overwrite the device's matrices and viewport for every
    // split. They are put back before the AfterShadowMap buffers run.
    Matrix4x4f savedView = device->GetViewMatrix(), savedProjection = device->GetProjectionMatrix();
    const RectInt savedViewport = device->GetViewport();
    const uint32_t activate = renderFlags | kShadowMapActivateDontLoad;
    const SharedLightData* light = header.light;
    // Covers every pass of the light and is used for the events around the whole map. The events
    // around a single cascade or face use just that pass's bit, so a buffer can be limited to some
    // of them.
    const uint32_t passMask = header.lightType == 1   ? kShadowPassDirectionalAll
                              : header.lightType == 2 ? kShadowPassPointAllFaces
                                                      : kShadowPassSpot;
    if (header.lightType == 1)
    {
        // All cascades share this one target, so it is bound and cleared once, over the full size.
        // Clearing inside the cascade loop would wipe the cascades already drawn.
        RenderTexture::SetActive(texture, 0, -1, 0, activate);
        device->SetViewport(RectInt{0, 0, header.width, header.height});
        device->DisableScissor();
        ClearShadowMapTarget(*device);
        RunLightCommandBuffers(light, kLightEventBeforeShadowMap, passMask, passContext);
        const bool wideSoft = UsesWideSoftNormalBias(header, caps);
        for (int c = 0; c < header.cascadeCount; ++c)
        {
            ShadowCascadeRects rects;
            // A cascade without a rectangle or marked invalid is skipped along with its command
            // buffers, and its part of the map stays at the cleared depth.
            if (!GetShadowCascadeRects(header, c, rects) || !header.cascades[c].valid)
                continue;
            const CascadeRecord& cascade = header.cascades[c];
            device->SetProjectionMatrix(cascade.projection);
            device->SetViewMatrix(cascade.view);
            // Must come after SetProjectionMatrix, because it reads the projection back in the
            // device's own form. Computed earlier, it would use the previous cascade's matrix. The
            // texel size is also per cascade, so one bias cannot serve them all.
            const Vector4f bias = ComputeCascadeShadowBias(header.bias, device->GetDeviceProjectionMatrix(), header.normalBias, wideSoft,
                cascade.texelWidth, cascade.texelHeight);
            SetShadowBuiltinVector(*device, builtins.shadowBias, bias);
            device->SetViewport(rects.viewport);
            if (rects.scissor)
                device->SetScissorRect(rects.scissorRect);
            // One bit per cascade, counted up from cascade 0's: c = 2 gives that bit shifted left
            // by two.
            const uint32_t cascadeMask = uint32_t(kShadowPassDirectionalCascade0) << c;
            RunLightCommandBuffers(light, kLightEventBeforeShadowMapPass, cascadeMask, passContext);
            DrawShadowSplit(*device, header, c, passContext, bias, dynamicBatching);
            RunLightCommandBuffers(light, kLightEventAfterShadowMapPass, cascadeMask, passContext);
            // The scissor stays on for the after-pass buffers of this cascade and is removed here,
            // so that it cannot clip the next cascade or anything drawn later.
            if (rects.scissor)
                device->DisableScissor();
        }
    }
    else if (header.lightType == 2)
    {
        for (int face = 0; face < 6; ++face)
        {
            // Each face is a target of its own, so binding, viewport and clear are repeated per
            // face, unlike the cascades, which share one clear.
            RenderTexture::SetActive(texture, 0, face, 0, activate);
            device->SetViewport(RectInt{0, 0, header.width, header.height});
            device->DisableScissor();
            ClearShadowMapTarget(*device);
            // Runs once for the whole map, when face 0 is bound and already cleared, so the clear
            // does not erase what these buffers draw there.
            if (face == 0)
                RunLightCommandBuffers(light, kLightEventBeforeShadowMap, passMask, passContext);
            device->SetProjectionMatrix(header.cubeFaceProjections[face]);
            device->SetViewMatrix(header.cubeFaceViews[face]);
            // The w component is the reciprocal of the range, so a distance multiplied by it
            // becomes a fraction of the range: with a range of 10 it is 0.1, and a caster 5 units
            // away comes to 0.5.
            SetShadowBuiltinVector(*device, builtins.positionRange, Vector4f(position.x, position.y, position.z, 1.0f / header.lightRange));
            // Bit n stands for face n, so face 3 gives mask 8.
            const uint32_t faceMask = 1u << face;
            RunLightCommandBuffers(light, kLightEventBeforeShadowMapPass, faceMask, passContext);
            DrawShadowSplit(*device, header, face, passContext,
                ComputePointShadowPassParams(position, header.lightRange, header.lightNearPlane, header.bias, caps.openGLDepthRange)
                    .lightShadowBias,
                dynamicBatching);
            RunLightCommandBuffers(light, kLightEventAfterShadowMapPass, faceMask, passContext);
        }
    }
    else
    {
        // A spot light has a single view, so it draws split 0 only, and the same mask serves the
        // events around the map and around its one pass.
        RenderTexture::SetActive(texture, 0, -1, 0, activate);
        device->SetViewport(RectInt{0, 0, header.width, header.height});
        device->DisableScissor();
        ClearShadowMapTarget(*device);
        RunLightCommandBuffers(light, kLightEventBeforeShadowMap, passMask, passContext);
        device->SetProjectionMatrix(header.spotProjection);
        device->SetViewMatrix(header.spotView);
        const Vector4f bias = ComputeSpotShadowBias(header.bias, caps.openGLDepthRange, header.reversedDepth);
        SetShadowBuiltinVector(*device, builtins.shadowBias, bias);
        RunLightCommandBuffers(light, kLightEventBeforeShadowMapPass, kShadowPassSpot, passContext);
        DrawShadowSplit(*device, header, 0, passContext, bias, dynamicBatching);
        RunLightCommandBuffers(light, kLightEventAfterShadowMapPass, kShadowPassSpot, passContext);
    }
    device->SetUserBackfaceMode(false);
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetViewport(savedViewport);
    // These buffers see the caller's view, projection and viewport again, not those of the last
    // split.
    RunLightCommandBuffers(light, kLightEventAfterShadowMap, passMask, passContext);
    return texture;
}

// Works through a series of checks, cheapest first, and gives up as soon as nothing could be
// shadowed. Up to the point where the header and nodes are stored in `out`, each failure frees its
// own allocations. After that, ReleaseLightShadowMap does it.
bool RenderLightShadowMap(CullResults& results, const ActiveLight& active, ShaderPassContext& passContext, uint32_t renderFlags,
    LightShadowMap& out)
{
    // Empties the record up front so that every early return leaves it empty. Whatever it held is
    // overwritten and not released, so a record still in use must go through ReleaseLightShadowMap
    // first.
    out = LightShadowMap{};
    const SharedLightData* light = active.light;
    if (light == nullptr || light->m_Shadows.m_Type == kLightShadowsNone || results.shadowCullData == nullptr)
        return false;
    const ShadowSettingsSnapshot settings = CaptureShadowSettings();
    const ShadowDeviceCaps caps = ShadowDeviceCapsFromGraphicsCaps(GetGraphicsCaps());
    if (!ShadowsPossible(true, settings, caps))
        return false;
    // The receivers: the camera's visible renderers that take shadows.
    SharedRendererData* shared = GetSharedRendererData(results);
    if (shared == nullptr)
        return false;
    MinMaxAABB receivers;
    const RenderNodeQueue& visible = shared->renderNodes;
    for (size_t i = 0; i < visible.size(); ++i)
    {
        const RenderNode& node = visible.GetNode(i);
        // Only ordinary renderer nodes that receive shadows count. Other visible nodes would
        // enlarge the bounds without showing any shadow.
        if (node.nodeKind != kRenderNodeRenderer || (node.rendererFlags & RendererFlags::kReceiveShadowsBit) == 0)
            continue;
        receivers.Encapsulate(node.worldBounds.GetMin());
        receivers.Encapsulate(node.worldBounds.GetMax());
    }
    // Still invalid means that no node passed the filter. Without a receiver no shadow would be
    // seen, so the caster culling is not started.
    if (!receivers.IsValid())
        return false;
    // Turns the corners into centre and half size: on one axis, min 2 and max 10 give centre 6 and
    // extent 4.
    const AABB receiverBounds((receivers.m_Min + receivers.m_Max) * 0.5f, (receivers.m_Max - receivers.m_Min) * 0.5f);

    CameraShadowParams camera;
    PrepareCameraShadowParams(*results.shadowCullData, settings.qualityShadowProjection, camera);
    ShadowCasterCullingContext context;
    // The context points at a local, and the culling jobs read through it. The SyncFence on the
    // record's fence below must therefore come before this function can return.
    context.camera = &camera;
    for (int i = 0; i < kRendererListCount; ++i)
        context.lists[i] = results.lists[i];
    context.sceneMask = results.cullingPlanes.sceneMask;
    ShadowCasterCullingLight record;
    SetupLightCullingParameters(*light, context, record);
    ScheduleShadowCasterCulling(&record, 0, 1, context);
    // The caster lists are written by the culling, so their sizes may only be read after this
    // wait.
    SyncFence(record.fence);
    int casterCount = 0;
    for (int i = 0; i < kRendererListCount; ++i)
        casterCount += record.casters[i].size;
    if (casterCount == 0)
        return false;

    // Allocated rather than local because `out` keeps it after return. It must be freed with this
    // same memory label, as the failure path below and ReleaseLightShadowMap both do.
    RenderNodeQueue* casters = ONDREL_NEW(RenderNodeQueue, kMemTempJobAlloc)(kMemTempJobAlloc);
    EndPrepareRenderNodeQueue(BeginPrepareRenderNodeQueue(*casters, results.lists, record.casters, nullptr, 0, 0));
    ShadowMapRequest request;
    request.light = light;
    request.receiverBounds = &receiverBounds;
    request.casterCount = static_cast<int32_t>(casters->size());
    request.casterNodes = casters;
    request.projectedSize[0] = request.projectedSize[1] = Vector2f(1.0f, 1.0f);
    // Culling may have kept casters that produced no render nodes, so the queue is tested again
    // before a header is made.
    ShadowMapJobHeader* header = casters->size() > 0 ? PrepareShadowMap(camera, request, settings, caps) : nullptr;
    if (header == nullptr)
    {
        // The header was not created and `out` is still empty, so nothing else would free the
        // queue.
        ONDREL_DELETE(casters, kMemTempJobAlloc);
        return false;
    }
    ScheduleShadowSetupJob(*header);
    out.header = header;
    out.casterNodes = casters;
    out.texture = RenderShadowMap(*header, passContext, renderFlags);
    // The receiver bounds live on this stack: the set-up job is done with them now.
    SyncFence(header->setupFence);
    // RenderShadowMap can return before its own wait when it gets no texture, so the wait above is
    // needed on that path too. The pointer is then cleared because the header lives on in `out`,
    // while the bounds end with this function.
    header->receiverBounds = nullptr;
    if (out.texture == nullptr)
    {
        ReleaseLightShadowMap(out);
        return false;
    }
    return true;
}

bool CollectScreenSpaceShadows(Camera& camera, LightShadowMap& shadow, GfxDevice& device, ShaderPassContext& passContext,
    uint32_t renderFlags)
{
    // With no map to collect, the answer is simply whether a texture is present. Calling again
    // after a successful collection therefore returns true and does no second pass.
    if (shadow.header == nullptr || shadow.texture == nullptr || shadow.screenSpace)
        return shadow.texture != nullptr;
    // The collection reads the cascades' matrices, splits and fade from the device.
    SetLightShadowParameters(shadow, device, passContext);
    const ShadowMapJobHeader& header = *shadow.header;
    RenderTexture* map = shadow.texture;
    // The record lets go of the cascade map before the collection, so a later release does not
    // return it to the pool twice. For a stereo camera it moves to stereoCascadeMap instead, and
    // ReleaseLightShadowMap gives it back from there.
    shadow.texture = nullptr;
    if (camera.GetStereoEnabled())
        shadow.stereoCascadeMap = map;
    shadow.texture = ScreenSpaceShadows(camera, map, header.light, header.shadowType, header.shadowProjection, passContext, renderFlags);
    shadow.screenSpace = shadow.texture != nullptr;
    // The SetLightShadowParameters call above enabled the shadow keywords for the cascade map.
    // With no mask to sample they have to go, or the lit passes would pick shadowed variants.
    // After a success that function must be called again, so that the mask and its own keywords
    // replace those of the map.
    if (!shadow.screenSpace)
        ClearShadowKeywords(passContext.keywords);
    return shadow.screenSpace;
}

void SetLightShadowParameters(const LightShadowMap& shadow, GfxDevice& device, ShaderPassContext& passContext)
{
    // For an unshadowed light only the keywords are cleared. The built-in values of the last
    // shadowed light stay on the device, where variants without shadows do not use them.
    if (shadow.header == nullptr || shadow.texture == nullptr)
    {
        ClearShadowKeywords(passContext.keywords);
        return;
    }
    const ShadowMapJobHeader& header = *shadow.header;
    const ShadowPassBuiltinIndices& builtins = ShadowPassBuiltins();
    ShadowShaderParams params;
    SetShadowShaderParams(header.worldToShadow, header.cascadeCount, header.splitDistances, header.splitSpheres, params,
        passContext.keywords);
    // Writes every slot even when the light has fewer cascades, so no matrix or sphere of an
    // earlier light is left in the unused ones.
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        SetShadowBuiltinMatrix(device, builtins.worldToShadow[i], params.worldToShadow[i]);
        SetShadowBuiltinVector(device, builtins.splitSpheres[i], params.splitSpheres[i]);
    }
    SetShadowBuiltinVector(device, builtins.splitsNear, params.lightSplitsNear);
    SetShadowBuiltinVector(device, builtins.splitsFar, params.lightSplitsFar);
    SetShadowBuiltinVector(device, builtins.splitSqRadii, params.splitSqRadii);
    SetShadowBuiltinVector(device, builtins.cascadeScales, params.cascadeScales);
    Vector4f fadeCenter, shadowData;
    float distance = 0.0f, fadeDistance = 0.0f;
    // Fills in the distance and fade distance that ComputeShadowFade takes next, so the two calls
    // cannot change places. A header without a light counts as full strength, 1.0.
    GetShadowFadeSphere(header.camera, fadeCenter, distance, fadeDistance);
    ComputeShadowFade(header.camera.farClip, shadowData, header.light != nullptr ? header.light->m_Shadows.m_Strength : 1.0f, distance,
        fadeDistance);
    SetShadowBuiltinVector(device, builtins.fadeCenter, fadeCenter);
    SetShadowBuiltinVector(device, builtins.shadowData, shadowData);
    const ShadowSettingsSnapshot settings = CaptureShadowSettings();
    const ShadowDeviceCaps caps = ShadowDeviceCapsFromGraphicsCaps(GetGraphicsCaps());
    // The mask and the map are bound under the same texture name below, so it is these keywords
    // that tell the lit shader which of the two it is sampling.
    if (shadow.screenSpace)
        SetScreenSpaceLitKeywords(passContext.keywords, header.shadowType, header.shadowProjection);
    else
        SetShadowKeywords(passContext.keywords, header.lightType, header.shadowType, header.shadowProjection, false,
            SoftShadowsAllowed(settings.buildHasShadows, settings.buildHasSoftShadows, settings.qualityShadows, settings.qualityShadowDistance,
                caps));
    shadow.texture->SetToPropertySheet(passContext.properties, GetPropertyNameId("_ShadowMapTexture"));
}

// Handles partly filled records by testing each member, which is how RenderLightShadowMap uses it
// when no texture was made.
void ReleaseLightShadowMap(LightShadowMap& shadow)
{
    if (shadow.texture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(shadow.texture);
    if (shadow.stereoCascadeMap != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(shadow.stereoCascadeMap);
    // The light's command buffers are done with their temporaries for this camera.
    if (shadow.header != nullptr && shadow.header->light != nullptr && shadow.header->light->m_CommandBuffers != nullptr)
        ReleaseAllExecutionResources(*shadow.header->light->m_CommandBuffers);
    // Released only after the command buffers above, since the light is reached through the
    // header, and before the caster nodes that the header was prepared with.
    if (shadow.header != nullptr)
        shadow.header->Release();
    if (shadow.casterNodes != nullptr)
        ONDREL_DELETE(shadow.casterNodes, kMemTempJobAlloc);
    // Clears all pointers, so a second call finds nothing to release and the record can be used
    // again.
    shadow = LightShadowMap{};
}
