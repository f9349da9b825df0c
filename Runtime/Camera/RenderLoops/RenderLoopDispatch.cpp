/*
 * Drives one camera render from its visible nodes to the finished draws. CreateRenderLoopContext
 * puts a counted context in the camera's holder, DoRenderLoop fills it and runs the steps, and
 * ReleaseRenderLoopContext drops it. Within DoRenderLoop the sort parameters come first, because
 * building the items reads them; the two item lists then feed either a deferred loop or the
 * forward loop, and later the transparent and depth texture steps. The context carries the state
 * the steps share, while the main light's shadow map and the deferred outputs live on
 * DoRenderLoop's stack.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"

#include <cmath>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/DeferredShadingLoop.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredLoop.h"
#include "Runtime/Camera/RenderLoops/MotionVectorsLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Camera/Shadows/ShadowMapDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
// Plain global without locking, so it is set and called from the same thread.
RenderLoopStepHook g_RenderLoopStepHook = nullptr;

// Bits 6-7 of a node's renderer flags: its shadow-casting mode; 3 casts shadows only.
constexpr uint32_t kShadowCastingShift = 6;
constexpr uint32_t kShadowsOnly = 3;
// First queue that counts as transparent: an item at 2500 lands in the opaque list, one at 2501 in
// the transparent list.
constexpr int32_t kFirstTransparentQueue = 2501;
// The group index is the upper 20 bits of a node's sortingGroup; all 20 bits set means the node
// belongs to no group.
constexpr uint32_t kNoSortingGroup = 0xFFFFFu;

// Restores the device's wireframe switch however the dispatch is left.
struct WireframeRestore
{
    GfxDevice* device;
    bool wireframe;
    ~WireframeRestore()
    {
        if (device != nullptr)
            device->SetWireframe(wireframe);
    }
};
} // namespace

RenderLoopStepHook SetRenderLoopStepHook(RenderLoopStepHook hook)
{
    // The previous hook is handed back so that a caller can put it back afterwards.
    return std::exchange(g_RenderLoopStepHook, hook);
}

void ReportRenderLoopStep(const char* step)
{
    if (g_RenderLoopStepHook != nullptr)
        g_RenderLoopStepHook(step);
}

CameraRenderLoop* CameraRenderLoop::Create()
{
    // The memory label has to match the one Destroy passes to ONDREL_DELETE.
    return ONDREL_NEW(CameraRenderLoop, kMemNewDelete)();
}

void CameraRenderLoop::Destroy(CameraRenderLoop* holder)
{
    if (holder != nullptr)
        ONDREL_DELETE(holder, kMemNewDelete);
}

// The slot's old value is overwritten without being looked at, so a context still held there has
// to be released first or its reference is lost.
RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererData* shared, RenderLoopContext** slot)
{
    RenderLoopContext* context = ONDREL_NEW(RenderLoopContext, kMemTempJobAlloc)(kMemTempJobAlloc);
    *slot = context;
    context->camera = &camera;
    context->ownerSlot = slot;
    context->sharedRendererData = shared;
    // The two queue pointers point into the shared data, so the reference taken here keeps them
    // valid for as long as the context lives; the context's destructor gives it back. Without
    // shared data the queues stay null and BuildRenderQueueItems produces empty lists.
    if (shared != nullptr)
    {
        shared->AddReference();
        context->queue = &shared->renderNodes;
        context->commandBufferQueue = &shared->extraRenderNodes;
    }
    // With no current camera stack the context keeps its default target type.
    if (const CameraStackState* stack = GetRenderManager().GetCurrentStackState())
        context->stackTargetType = stack->targetType;
    return context;
}

void ReleaseRenderLoopContext(CameraRenderLoop& holder)
{
    if (holder.context == nullptr)
        return;
    // The slot is cleared before the release, so nobody can reach a dying context through the
    // holder. Jobs that still hold their own reference keep the context alive past this call.
    RenderLoopContext* context = std::exchange(holder.context, nullptr);
    context->Release();
}

// Needs a holder with a context whose camera is set; neither is checked here. It has to run before
// BuildRenderQueueItems, which measures its distances with the matrix, position and mode stored
// here.
void PrepareSortParameters(CameraRenderLoop& holder, bool extraRenderFlag, bool hasReplacementShader)
{
    RenderLoopContext& context = *holder.context;
    Camera& camera = *context.camera;
    context.worldToCamera = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetPosition();
    context.cameraTargetRect = camera.GetCameraTargetRect();
    context.cameraType = camera.GetCameraType();
    int32_t mode = camera.GetState().m_TransparencySortMode;
    Vector3f axis = camera.GetState().m_TransparencySortAxis;
    // Mode and axis are replaced together, so a mode from the settings is not paired with the
    // camera's axis. Without a settings object the camera's own pair stays.
    if (camera.GetState().m_UseGraphicsSettingsSort)
        if (const GraphicsSettings* settings = GetGraphicsSettingsIfExists())
        {
            mode = settings->m_TransparencySortMode;
            axis = settings->m_TransparencySortAxis;
        }
    // Tested after the settings had their say, so a mode of 0 from either source is resolved.
    // CalculateSortDistances has no case for 0 and would leave its outputs untouched.
    if (mode == 0)
        mode = camera.GetOrthographic() ? 2 : 1;
    context.transparencySortMode = mode;
    context.transparencySortAxis = axis;
    context.extraRenderFlag = extraRenderFlag;
    context.hasReplacementShader = hasReplacementShader;
}

// A positive fudge makes the result smaller in each of the three modes, so the object sorts as if
// it were farther away.
void CalculateSortDistances(const RenderLoopContext& context, const Vector3f& c, float fudge, float& sortDistance, float& z)
{
    const Matrix4x4f& m = context.worldToCamera;
    // Third row of the world-to-camera matrix applied to the centre, which gives its z without
    // transforming x and y.
    const float cameraZ = m.Get(2, 0) * c.x + m.Get(2, 1) * c.y + m.Get(2, 2) * c.z + m.Get(2, 3);
    switch (context.transparencySortMode)
    {
    case 1:
    {
        const Vector3f d = c - context.cameraPosition;
        // Without a fudge the squared distance is enough, since squaring keeps the order of
        // distances and saves the root. With one, the root is needed because the fudge is a plain
        // length.
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        if (fudge == 0.0f)
            sortDistance = -squared;
        else
        {
            // Squaring would lose the sign when a negative fudge outweighs the distance, so it is
            // put back. At distance 5 a fudge of 2 gives h = 7 and a result of -49; a fudge of -8
            // gives h = -3 and a result of +9, nearer than an object at the camera.
            const float h = std::sqrt(squared) + fudge;
            sortDistance = -(h * h * (h < 0.0f ? -1.0f : 1.0f));
        }
        break;
    }
    case 2:
        // Values in front of the camera are negative here, so -5 is nearer than -10 without a sign
        // change. A z of -10 with a fudge of 2 becomes -12.
        sortDistance = cameraZ - fudge;
        break;
    case 3:
    {
        const Vector3f& a = context.transparencySortAxis;
        // The position along the axis is taken in world space and does not depend on the camera:
        // with axis (0, 1, 0) and no fudge, a centre at height 3 gives -3 and one at height 1
        // gives -1, which counts as nearer.
        sortDistance = -(a.x * c.x + a.y * c.y + a.z * c.z + fudge);
        break;
    }
    default:
        // Leaves before z is written, so the caller's initial values stand.
        return;
    }
    z = cameraZ;
}

int FindReplacementSubShader(const Shader* shader, const Shader* replacement, int32_t replacementTag)
{
    const RuntimeShader* form = replacement != nullptr ? replacement->GetRuntimeShaderConst() : nullptr;
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return -1;
    if (replacementTag == 0)
        return 0;
    const RuntimeShader* own = shader != nullptr ? shader->GetRuntimeShaderConst() : nullptr;
    const int32_t value = own != nullptr ? own->GetTag(replacementTag, true) : 0;
    // A value of 0 counts as the shader not having the tag. It gets no replacement, and
    // BuildRenderQueueItems then drops the material from both lists.
    if (value == 0)
        return -1;
    // The first match wins: for a value of 7 and replacement subshaders holding 3, 7 and 7 the
    // result is 1.
    for (int k = 0; k < form->GetSubShaderCount(); ++k)
        if (form->GetSubShader(k)->GetTag(replacementTag) == value)
            return k;
    return -1;
}

Shader* ResolveRenderNodeShader(const SharedMaterialData* data)
{
    // The record holds an instance ID, not a pointer, so the shader is looked up on each call and
    // its type checked before the cast. An ID of 0 skips the lookup.
    Object* object = data != nullptr && data->shaderInstanceID != 0 ? Object::IDToPointer(data->shaderInstanceID) : nullptr;
    if (object != nullptr && object->IsDerivedFrom(&ClassType::Shader))
        return static_cast<Shader*>(object);
    return Shader::GetErrorShader();
}

void BuildRenderQueueItems(RenderLoopContext& context, Shader* replacement, int32_t replacementTag)
{
    // Cleared before the queue is tested, so a context without a queue ends up with empty lists
    // and not with those of an earlier build.
    context.opaqueItems.clear();
    context.transparentItems.clear();
    if (context.queue == nullptr)
        return;
    const RenderNodeQueue& queue = *context.queue;
    const SharedRendererData* shared = context.sharedRendererData;
    // The extra nodes at the end of the queue are left out, and a job node count of 0 falls back
    // to the queue's size. With 10 nodes of which 2 are extra, a count of 0 gives min(10, 8) = 8
    // and a count of 6 gives 6.
    const int32_t nodeCount = std::min<int32_t>(queue.GetJobNodeCount() > 0 ? queue.GetJobNodeCount() : static_cast<int32_t>(queue.size()),
        static_cast<int32_t>(queue.size()) - queue.GetExtraNodeCount());
    for (int32_t i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = queue.GetNode(static_cast<size_t>(i));
        // Flags of 0xC0, for example, shift down to 3 and the node is skipped.
        if (node.nodeKind != kRenderNodeRenderer || ((node.rendererFlags >> kShadowCastingShift) & 3u) == kShadowsOnly)
            continue;
        Vector3f centre = node.worldBounds.m_Center;
        uint32_t sortingKey = node.sortingKey;
        const uint32_t group = node.sortingGroup >> 12;
        // Members of a sorting group are measured from the group's position and take its key, so
        // they sort together; the node's own fudge still applies. An index outside the table falls
        // back to the node's own bounds and key. A sortingGroup of 0x5003 means group 5.
        if (shared != nullptr && group != kNoSortingGroup && group < shared->sortingGroupCount)
        {
            const SortingGroupRecord& record = shared->sortingGroups[group];
            centre = record.position;
            sortingKey = record.sortKey;
        }
        float sortDistance = 0.0f, z = 0.0f;
        // Computed once per node: the items of its materials share one distance and differ by
        // their other fields.
        CalculateSortDistances(context, centre, node.sortingFudge, sortDistance, z);
        const StaticBatchInfo& batch = node.staticBatchInfo;
        for (int32_t j = 0; j < node.materialCount; ++j)
        {
            const RenderNodeMaterial& entry = node.materials[j];
            Shader* shader = ResolveRenderNodeShader(entry.sharedMaterial);
            if (shader == nullptr)
                continue;
            int subShader = -1;
            int32_t renderQueue;
            if (replacement != nullptr)
            {
                subShader = FindReplacementSubShader(shader, replacement, replacementTag);
                if (subShader < 0)
                    continue;
            }
            // A custom queue of 0 or more beats the shader's queue and the replacement's too; a
            // negative one means no override. A shader without a runtime form falls back to 2000,
            // which is in the opaque range.
            if (entry.customRenderQueue >= 0)
                renderQueue = entry.customRenderQueue;
            else if (replacement != nullptr)
                renderQueue = replacement->GetRuntimeShaderConst()->GetSubShaderQueue(subShader);
            else
                renderQueue = shader->GetRuntimeShaderConst() != nullptr ? shader->GetRuntimeShaderConst()->GetRenderQueue() : 2000;
            RenderQueueItem item;
            item.shader = replacement != nullptr ? replacement : shader;
            const SharedMaterialData* data = entry.sharedMaterial;
            const uint32_t materialID = data != nullptr ? static_cast<uint32_t>(data->materialInstanceID) : 0u;
            const bool instancingVariants = data != nullptr && (data->flags & SharedMaterialData::kInstancingEnabled) != 0;
            // The material ID sits above 20 bits of property hash: ID 5 with hash 0x12345 gives
            // 0x00512345. With instancing enabled the hash is left out, so nodes that differ only
            // in their custom properties get the same key.
            item.materialKey = (materialID << 20) | (instancingVariants ? 0u : (node.customPropertiesHash & 0xFFFFFu));
            item.nodeIndex = i;
            item.renderQueue = static_cast<int16_t>(renderQueue);
            const uint32_t count = batch.subMeshCount;
            // Materials beyond the batch's sub-mesh count draw its last sub-mesh again. With
            // firstSubMesh 4 and a count of 2, materials 0, 1 and 2 give sub-meshes 4, 5 and 5. A
            // count of 0 means no clamping.
            const uint32_t offset = (count == 0 || static_cast<uint32_t>(j) < count) ? static_cast<uint32_t>(j) : count - 1;
            item.subMeshIndex = static_cast<uint16_t>(batch.firstSubMesh + offset);
            // Without a replacement the -1 is stored as 65535.
            item.subShaderIndex = static_cast<uint16_t>(subShader);
            item.materialIndex = static_cast<uint16_t>(j);
            item.sortDistance = sortDistance;
            item.viewDistance = -z;
            // Geometry in the upper half, sub-mesh in the lower: geometry 3 with sub-mesh 2 gives
            // 0x00030002.
            item.batchKey = (static_cast<uint32_t>(node.geometryID) << 16) | item.subMeshIndex;
            item.sortingKey = sortingKey;
            item.sortingGroup = node.sortingGroup;
            (renderQueue < kFirstTransparentQueue ? context.opaqueItems : context.transparentItems).push_back(item);
        }
    }
}

void RenderCameraCommandBuffers(Camera& camera, int event, ShaderPassContext* passContext)
{
    if (passContext == nullptr || !camera.HasCommandBuffers())
        return;
    RenderNodeQueue queue(kMemTempAlloc);
    camera.ExecuteCommandBuffers(event, *passContext, queue);
}

void SetCameraMatricesOnDevice(Camera& camera, bool regularProjection)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(regularProjection ? camera.GetProjectionMatrix() : camera.GetActiveNonJitteredProjectionMatrix());
    device->SetViewMatrix(camera.GetWorldToCameraMatrix());
}

void DoRenderLoop(CameraRenderLoop& holder, int renderingPath, CullResults& results, void* shadowCache, bool extraRenderFlag)
{
    RenderLoopContext* context = holder.context;
    GfxDevice* device = GetGfxDevice();
    if (context == nullptr || device == nullptr)
        return;
    Camera& camera = *context->camera;
    context->cullResults = &results;
    context->shadowCache = shadowCache;
    // Declared before the first step that draws, so its destructor runs after the last one.
    const WireframeRestore restore{device, device->GetWireframe()};
    PrepareSortParameters(holder, extraRenderFlag, results.replacementShader != nullptr);
    BuildRenderQueueItems(*context, results.replacementShader, results.replacementTag);
    // Colours are written as they are: the project's colour space is gamma.
    device->SetSRGBWrite(false);
    // Filled by the deferred loops alone. The forward path passes it on to the depth texture step
    // as constructed.
    DeferredLoopOutputs deferred;
    LightShadowMap mainShadow;
    if (renderingPath == 2 || renderingPath == 3)
    {
        ReportRenderLoopStep(renderingPath == 3 ? "deferred shading" : "legacy deferred lighting");
        dynamic_array<RenderQueueItem> leftovers(renderingPath == 3 ? kMemTempJobAlloc : kMemTempAlloc);
        if (renderingPath == 3)
            RenderDeferredShadingLoop(*context, context->opaqueItems, leftovers, results, deferred);
        else
            RenderLegacyDeferredLighting(*context, context->opaqueItems, leftovers, results, deferred);
        // The leftovers are opaque, so they are drawn before the skybox and the transparent
        // objects.
        RenderDeferredLeftovers(renderingPath, *context, results, deferred, leftovers);
    }
    else
    {
        // The main light's shadow map is drawn before the camera's target is cleared (with the
        // tier's cascaded shadows a directional light's map is collected into the screen-space
        // mask the lit passes sample), then the camera's target and matrices are set again.
        if (ShaderPassContext* passContext = GetSharedPassContext();
            passContext != nullptr && renderingPath != 0 && results.mainLightShadows && !results.visibleLights.m_Lights.empty() &&
            RenderLightShadowMap(results, results.visibleLights.m_Lights[0], *passContext, 0, mainShadow))
        {
            const GraphicsSettings* graphics = GetGraphicsSettingsIfExists();
            const SharedLightData* light = results.visibleLights.m_Lights[0].light;
            if (graphics != nullptr && graphics->GetCurrentTierSettings().useCascadedShadowMaps && light != nullptr &&
                light->m_Type == kLightDirectional)
                CollectScreenSpaceShadows(camera, mainShadow, *device, *passContext, 0);
            camera.SetupRender(passContext, camera.GetRenderParams(), kCameraRenderSetupViewport);
        }
        // The context points at a local of this function. The transparent loop reads it as well,
        // so the map has to live until that loop is done.
        context->mainLightShadow = mainShadow.texture != nullptr ? &mainShadow : nullptr;
        ReportRenderLoopStep("opaque");
        RenderForwardShaderLoop(*context, context->opaqueItems, results, true, false, true, 0);
    }
    ReportRenderLoopStep("skybox");
    camera.RenderSkybox();
    ReportRenderLoopStep("motion vectors");
    RenderMotionVectors(*context);
    ReportRenderLoopStep("halos");
    if (HaloManager* halos = GetHaloManager())
        if (ShaderPassContext* passContext = GetSharedPassContext(); passContext != nullptr && halos->HasHalosToDraw(results))
            halos->RenderHalos(results, *passContext, camera.GetWorldToCameraMatrix());
    camera.SetupStereoBufferMode();
    ReportRenderLoopStep("opaque image effects");
    // Events 12 and 13 bracket the opaque image effects.
    RenderCameraCommandBuffers(camera, 12, GetSharedPassContext());
    camera.RenderOpaqueImageEffects();
    RenderCameraCommandBuffers(camera, 13, GetSharedPassContext());
    // The camera setting decides whether transparent objects use the regular projection or the
    // non-jittered one. The regular one is loaded again at the end, so the choice does not outlast
    // this function.
    SetCameraMatricesOnDevice(camera, camera.GetState().m_TransparentWithRegularProjection);
    ReportRenderLoopStep("transparent");
    RenderForwardShaderLoop(*context, context->transparentItems, results, false, false, false, 0);
    // Cleared before the map is released and before this frame ends, because the context is
    // counted and can outlive both.
    context->mainLightShadow = nullptr;
    // A light whose screen-space mask could not be made still holds its header and casters.
    if (mainShadow.header != nullptr || mainShadow.texture != nullptr)
    {
        if (ShaderPassContext* passContext = GetSharedPassContext())
            ClearShadowKeywords(passContext->keywords);
        ReleaseLightShadowMap(mainShadow);
    }
    ReportRenderLoopStep("depth textures");
    if (ShaderPassContext* passContext = GetSharedPassContext())
        RenderDepthTexturesFromItems(*context, deferred, context->transparentItems, false, false, *passContext);
    SetCameraMatricesOnDevice(camera, true);
}

void RenderDeferredLeftovers(int renderingPath, RenderLoopContext& context, CullResults& results, const DeferredLoopOutputs& outputs,
    const dynamic_array<RenderQueueItem>& leftovers)
{
    // Leaves before the fog setting is touched, so there is nothing to restore.
    if (leftovers.empty())
        return;
    // Fog is left to the deferred pass of the shading path: the forward leftovers draw without it.
    RenderSettings* settings = renderingPath == 3 ? GetRenderSettings() : nullptr;
    // The fog switch belongs to the shared render settings, so its value is kept and put back
    // after the draws. On the legacy path settings is null and fog stays as it is.
    const bool fog = settings != nullptr && settings->m_Fog;
    if (settings != nullptr)
        settings->SetUseFog(false);
    ReportRenderLoopStep("opaque");
    RenderForwardShaderLoop(context, leftovers, results, true, true, false, 128);
    if (ShaderPassContext* passContext = GetSharedPassContext())
        RenderDepthTexturesFromItems(context, outputs, leftovers, true, true, *passContext);
    if (settings != nullptr)
        settings->SetUseFog(fog);
}

void RenderDepthTexturesFromItems(RenderLoopContext& context, const DeferredLoopOutputs& outputs, const dynamic_array<RenderQueueItem>& items,
    bool skipDepth, bool leftover, ShaderPassContext& passContext)
{
    if (outputs.depthTexture == nullptr || items.empty() || context.camera == nullptr)
        return;
    Camera& camera = *context.camera;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // The camera target's own depth surface is bound beside the colour surfaces below; it is null
    // when the camera has no target texture.
    RenderSurfaceBase* depth = target != nullptr ? target->m_DepthSurface : nullptr;
    const uint32_t setupFlags = leftover ? 4u : 36u;
    const int32_t mode = camera.GetDepthTextureMode();
    if (!skipDepth && GetGraphicsCaps().deferredRendersDepthTexture && (mode & kDepthTextureDepth) != 0)
    {
        if (outputs.depthTextureProduced)
            RenderTexture::SetActive(outputs.depthTexture, 0, -1, 0, 0);
        else
        {
            RenderSurfaceBase* colors[1] = {outputs.depthTexture->m_ColorSurface};
            RenderTexture* textures[1] = {outputs.depthTexture};
            RenderTexture::SetActiveMRT(1, colors, depth, textures, 0, -1, 0, 0);
        }
        RenderDepthPassFromItems(items, context.sharedRendererData, ReplacementSelector{}, false, passContext);
        // The pass changed the active target, so the camera's setup is applied again before
        // anything else draws.
        camera.SetupRender(&passContext, camera.GetRenderParams(), setupFlags);
    }
    if (outputs.depthNormalsTexture != nullptr && (mode & kDepthTextureDepthNormals) != 0)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
        // This exit and the next come before the target is changed, so the camera's setup is still
        // in place.
        if (settings == nullptr)
            return;
        const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(GraphicsSettings::kBuiltinDepthNormals);
        Object* object = setting.m_Shader.Dereference();
        if (setting.m_Mode == 0 || object == nullptr || !object->IsDerivedFrom(&ClassType::Shader))
            return;
        RenderSurfaceBase* colors[1] = {outputs.depthNormalsTexture->m_ColorSurface};
        RenderTexture* textures[1] = {outputs.depthNormalsTexture};
        RenderTexture::SetActiveMRT(1, colors, depth, textures, 0, -1, 0, 0);
        ReplacementSelector selector;
        selector.shader = static_cast<Shader*>(object);
        selector.tag = GetShaderTagID("RenderType");
        RenderReplacementPassFromItems(items, context.sharedRendererData, selector, passContext);
        camera.SetupRender(&passContext, camera.GetRenderParams(), setupFlags);
    }
}
