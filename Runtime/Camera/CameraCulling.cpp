// Camera culling: what a camera decides before its renderers are culled, the cull itself, and
// what the results hand the render (render nodes, shadow-culling data, probes).
#include <algorithm>
#include <utility>

#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Camera/RendererCullingJobs.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/Lighting/LightCulling.h"
#include "Runtime/Camera/Lighting/LightManager.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Camera/IntermediateRendererList.h"
#include "Runtime/Interfaces/ICustomCullModule.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"

extern MessageIdentifier kPreCull;

// Settles the path in three steps: -1 takes the current tier's path (forward without graphics
// settings), a deferred path the device lacks becomes forward, and so does one the projection
// cannot serve. A stored -1 with a tier path of 3 on an orthographic camera ends as 1. Other
// values pass through unchanged.
int Camera::ResolveRenderingPath()
{
    constexpr int kForward = 1, kLegacyDeferred = 2, kDeferredShading = 3;
    int path = m_State.m_RenderingPath;
    if (path == -1)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
        path = settings != nullptr ? settings->GetCurrentTierSettings().renderingPath : kForward;
    }
    // Checked after -1 is resolved, so a path that came from the tier settings is tested as well.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == kLegacyDeferred && !caps.hasPrePassRenderLoop) || (path == kDeferredShading && !caps.hasDeferred))
        return kForward;
    if (path == kLegacyDeferred || path == kDeferredShading)
    {
        // The deferred paths need a perspective projection with a plain near plane.
        const Matrix4x4f& projection = GetProjectionMatrix();
        // Elements (2,0) and (2,1) make clip depth depend on view x and y, as an oblique near
        // plane does. The comparison is exact, so even a tiny slant gives forward.
        if (GetOrthographic() || projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f)
            return kForward;
    }
    return path;
}

namespace
{
// The renderer lists culling walks: the scene's static, dynamic and intermediate renderers, the
// camera's own intermediate renderers and the custom-cull module's renderers when it is registered.
void GatherCullingInput(Camera& camera, RendererScene& scene, ICustomCullModule* customCull, CullResults& results)
{
    // Has to run before the static list is fetched, so that the list is taken after the update.
    scene.UpdateStaticData();
    results.lists[kStaticRendererList] = scene.GetStaticRenderers();
    results.lists[kDynamicRendererList] = scene.GetDynamicRenderers();
    results.lists[kSceneIntermediateRendererList] = scene.GetIntermediateRenderers().GetCullData();
    PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap();
    // A missing source still fills its slot with a default entry, because the loops here and in
    // the gathering index lists by fixed slot number up to kRendererListCount.
    results.lists[kCameraIntermediateRendererList] = perCamera != nullptr ? perCamera->GetOrCreate(camera.GetInstanceID()).GetCullData() : RendererCullData{};
    results.lists[kCustomCullRendererList] = customCull != nullptr ? customCull->GetRendererList(camera) : RendererCullData{};
    for (int list = 0; list < kRendererListCount; ++list)
    {
        // Sized for the worst case, in which nothing in the list is culled. The index list points
        // into this storage, so resizing it later would leave that pointer dangling.
        dynamic_array<int32_t>& storage = results.visibleStorage[list];
        storage.resize_uninitialized(results.lists[list].count);
        results.visible[list] = IndexList{storage.data(), 0, static_cast<int32_t>(storage.size())};
    }
}

// The LOD levels the camera shows, from the LOD group manager (none without one).
void SelectLODLevels(Camera& camera, CullResults& results)
{
    LODGroupManager* manager = GetLODGroupManager();
    if (manager == nullptr)
        return;
    // The groups' transforms are brought up to date before the levels are calculated. The camera
    // side comes from the culling planes block, so StoreCullingPlanes must have run by now.
    manager->UpdateTransforms();
    const CullingPlanes& planes = results.cullingPlanes;
    LODParameters parameters;
    parameters.isOrthographic = planes.orthographic;
    parameters.cameraPosition = planes.lodPosition;
    parameters.fieldOfView = planes.fieldOfView;
    parameters.orthoSize = planes.orthographicSize;
    parameters.cameraPixelHeight = planes.pixelHeight;
    const TimeManager* time = GetTimeManager();
    const LODDataArray data = manager->CalculateLODData(camera.GetInstanceID(), parameters, time != nullptr ? time->GetDeltaTime() : 0.0f);
    manager->RemoveStaleCameraData();
    // Without a manager these fields are not written, and PrepareRenderNodeQueueFromCullResults
    // takes null masks to mean that there is no fade table.
    results.lodMasks = data.masks;
    results.lodFades = data.fades;
    results.lodCount = data.count;
}

// The scene-culling block's planes and masks from the camera's culling parameters.
void StoreCullingPlanes(const CameraCullingParameters& parameters, CullResults& results)
{
    CullingPlanes& planes = results.cullingPlanes;
    planes.orthographic = parameters.lodOrthographic ? 1 : 0;
    planes.lodPosition = parameters.lodPosition;
    planes.fieldOfView = parameters.lodFieldOfView;
    planes.orthographicSize = parameters.lodOrthographicSize;
    // The cast drops the fraction: a height of 719.5 becomes 719.
    planes.pixelHeight = static_cast<int32_t>(parameters.lodPixelHeight);
    for (int i = 0; i < 6; ++i)
        planes.planes[i] = parameters.frustumPlanes[i];
    planes.planeCount = 6;
    planes.cullingMask = parameters.cullingMask;
    planes.sceneMask = parameters.sceneValue;
    // The spherical mode takes the distances as set on the camera. The planar mode takes the copy
    // in which BuildCameraCullingParameters replaced values of 0 or less with the far clip, so a
    // layer without its own distance reaches the normal far plane.
    planes.layerCullMode = parameters.layerCullSpherical ? 2 : 1;
    const float* distances = parameters.layerCullSpherical ? parameters.layerCullDistances : parameters.layerFarCullDistances;
    for (int i = 0; i < 32; ++i)
        planes.layerDistances[i] = distances[i];
    planes.cullingMatrix = parameters.cullingMatrix;
    planes.cameraPosition = parameters.cameraPosition;
    // The far plane without the far clip: each layer adds its own distance to it.
    planes.farPlaneBase = parameters.frustumPlanes[5].m_Distance - parameters.farClip;
}

// Culls the lists against the planes block and LOD masks already stored in the results, so
// StoreCullingPlanes, GatherCullingInput and SelectLODLevels come first. It returns only when the
// jobs are done, since their input is a local and the gathering reads the index lists next.
void CullSceneLists(CullResults& results)
{
    const CullingPlanes& planes = results.cullingPlanes;
    RendererCullingInput input;
    input.planes = planes.planes;
    input.planeCount = planes.planeCount;
    input.cullingMask = planes.cullingMask;
    input.sceneMask = planes.sceneMask;
    input.layerCullMode = planes.layerCullMode;
    input.layerDistances = planes.layerDistances;
    input.farPlaneBase = planes.farPlaneBase;
    input.position = planes.cameraPosition;
    input.lodMasks = results.lodMasks;
    input.lodCount = results.lodCount;
    // One job chain per list on the job system; the render reads the lists right after.
    JobFence fences[kRendererListCount];
    const int fenceCount = ScheduleRendererCullingJobs(results.lists, input, results.visible, fences, JobFence());
    for (int i = 0; i < fenceCount; ++i)
        SyncFence(fences[i]);
}

// The camera's lights from the light manager, against the same planes and the shadow sphere.
void CullVisibleLightsOfCamera(const CameraCullingParameters& parameters, CullResults& results)
{
    // Reset before the manager is looked up, so reused results do not keep an earlier main light
    // or index list when there is no manager.
    results.mainLightVisible = false;
    results.mainLightShadows = false;
    results.visibleLightIndices.clear();
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return;
    LightCullingContext context;
    for (int i = 0; i < LightCullingContext::kPlaneCount; ++i)
        context.planes[i] = parameters.frustumPlanes[i];
    // Both matrix slots are filled in either case: without stereo they hold the same world-to-clip
    // matrix.
    context.stereo = (results.cullFlags & kCullForBothEyes) != 0;
    context.eyeWorldToClip[0] = context.stereo ? parameters.stereoWorldToClip[0] : parameters.worldToClip;
    context.eyeWorldToClip[1] = context.stereo ? parameters.stereoWorldToClip[1] : parameters.worldToClip;
    context.viewDirection = parameters.viewDirection;
    context.cameraPosition = parameters.cameraPosition;
    context.nearPlane = parameters.nearClip;
    context.farPlane = parameters.farClip;
    context.shadowDistance = parameters.shadowDistance;
    // CustomCull creates this block under the same flag that leads here, before the lights are
    // culled. If it is null, the fade sphere keeps the context's defaults.
    if (const ShadowCullData* shadow = results.shadowCullData)
    {
        context.useShadowFadeSphere = shadow->useShadowSphere != 0;
        context.shadowFadeSphere = Vector4f(shadow->shadowSphereCenter.x, shadow->shadowSphereCenter.y, shadow->shadowSphereCenter.z,
            shadow->shadowSphereRadius);
    }
    context.cullingMask = parameters.cullingMask;
    context.sceneCullingMask = parameters.sceneValue;
    // Filled by GatherCulledRenderers, so the gathering has to precede the light cull. The list
    // holds particle renderers only while a callback is registered for their type.
    const dynamic_array<BaseRenderer*>& particles = results.rendererTypeVisible[kRendererParticleSystem];
    context.visibleParticleRenderers = particles.data();
    context.visibleParticleRendererCount = static_cast<int>(particles.size());
    CullLights(*manager, context, results.visibleLights);
    const dynamic_array<ActiveLight>& lights = results.visibleLights.m_Lights;
    results.mainLightVisible = results.visibleLights.m_HasMainLight;
    // Reads the main light from index 0, so this relies on CullLights placing it first whenever it
    // reports one.
    results.mainLightShadows = results.mainLightVisible && !lights.empty() && lights[0].light != nullptr &&
                               lights[0].light->m_Shadows.m_Type != kLightShadowsNone;
    // An identity mapping into the light array: three lights give 0, 1, 2.
    results.visibleLightIndices.resize_uninitialized(lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        results.visibleLightIndices[i] = static_cast<int32_t>(i);
}

// "OnWillRenderObject" to the collected renderers; renderers the scripts add or remove
// meanwhile are queued by the busy scene (the lists stay valid).
void SendWillRenderObject(RendererScene& scene, CullResults& results)
{
    if (results.willRenderObject.empty())
        return;
    scene.SetBusy(true);
    for (Renderer* renderer : results.willRenderObject)
    {
        // A fresh message for each renderer, so nothing a receiver writes into it reaches the next
        // one.
        MessageData data;
        renderer->SendMessageAny(kWillRenderObject, data);
    }
    scene.SetBusy(false);
}

// CustomCull calls this twice: before the lists are gathered, so that culling sees current
// transforms, and after "OnWillRenderObject", whose scripts may have moved objects. It does
// nothing when there are no handlers.
void UpdateRendererTransformsForCulling(RendererScene& scene)
{
    if (RendererTransformHandlers* handlers = GetRendererTransformHandlers())
        handlers->UpdateRendererTransforms(scene);
}

// A plain pointer without locking. While it is null, CustomCull skips the culling groups.
CullingGroupCameraUpdate g_CullingGroupCameraUpdate = nullptr;
// While it is null, GetSharedRendererData leaves the probe array empty.
ReflectionProbeSource g_ReflectionProbeSource = nullptr;

// ---- post-cull gathering ----

struct GatheringBlock
{
    // Index into the results' lists and visible arrays, and into the scratch pointers.
    int list;
    // Offset into the list's visible indices and, equally, into its scratch. Sharing the offset
    // keeps the output ranges of a list's blocks apart.
    int start;
    int count;
    int kept; // written by the block's job: its survivors sit at scratch[list][start, start + kept)
};

// Shared by the block jobs without a lock: they only read the results and the flags, and a job
// writes only its own block's count and scratch range. It lives on the stack of
// GatherCulledRenderers, which waits for the jobs before leaving.
struct GatheringJobData
{
    const CullResults* results;
    const bool* typeHasCallbacks;
    // One pointer per list, all into a single allocation.
    int32_t* scratch[kRendererListCount];
    // Room for 16 blocks per list, the same number as the range array in GatherCulledRenderers;
    // the two have to change together.
    GatheringBlock blocks[kRendererListCount * 16];
    int blockCount;
};

// A renderer is kept if it asks for "OnWillRenderObject" or if its type has a callback. Types at
// or above kRendererTypeVisibleListCount have no list, and the bound also keeps the flag array
// from being read past its end.
bool WantsGathering(const RendererSceneEntry& entry, const bool* typeHasCallbacks)
{
    if ((entry.cullingFlags & RendererSceneEntry::kWillRenderObjectBit) != 0)
        return true;
    const int type = static_cast<int>(entry.renderer->GetRendererType());
    return type < kRendererTypeVisibleListCount && typeHasCallbacks[type];
}

// Packs the wanted indices of one block to the front of its scratch range in their original order.
// For a block at 100 with 50 entries of which only 100 and 103 are wanted, the indices go to
// scratch 100 and 101 and kept becomes 2.
void GatheringBlockJob(void* userData, unsigned index)
{
    GatheringJobData& data = *static_cast<GatheringJobData*>(userData);
    GatheringBlock& block = data.blocks[index];
    const RendererCullData& list = data.results->lists[block.list];
    const int32_t* visible = data.results->visible[block.list].indices;
    int32_t* out = data.scratch[block.list] + block.start;
    int kept = 0;
    for (int i = block.start; i < block.start + block.count; ++i)
    {
        const RendererSceneEntry& entry = list.entries[visible[i]];
        // Entries without a renderer are dropped here, which lets the merge use the renderer
        // without testing it again.
        if (entry.renderer != nullptr && WantsGathering(entry, data.typeHasCallbacks))
            out[kept++] = visible[i];
    }
    block.kept = kept;
}
} // namespace

// Filters in parallel, then merges on the calling thread. The split only decides who does the
// filtering, so the output order does not depend on jobCount. The output lists are cleared first,
// which makes reused results start empty.
void GatherCulledRenderers(CullResults& results, const bool* typeHasCallbacks, int jobCount)
{
    results.willRenderObject.clear();
    for (dynamic_array<BaseRenderer*>& typeList : results.rendererTypeVisible)
        typeList.clear();
    GatheringJobData data{};
    data.results = &results;
    data.typeHasCallbacks = typeHasCallbacks;
    dynamic_array<int32_t> scratch(kMemTempJobAlloc);
    // A block never keeps more than it reads, so the sum of the visible counts is enough scratch
    // for all lists.
    size_t total = 0;
    for (int list = 0; list < kRendererListCount; ++list)
        total += static_cast<size_t>(results.visible[list].size);
    // With nothing visible the cleared lists are already the answer and no job is scheduled.
    if (total == 0)
        return;
    scratch.resize_uninitialized(total);
    size_t offset = 0;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const int size = results.visible[list].size;
        // Lists lie one after another in the scratch: visible counts of 300, 0 and 50 start at 0,
        // 300 and 300. An empty list adds no block, so its pointer is not used.
        data.scratch[list] = scratch.data() + offset;
        offset += static_cast<size_t>(size);
        if (size == 0)
            continue;
        BlockRange ranges[16];
        int rangeCount;
        if (jobCount > 0)
        {
            // The division rounds up, so one renderer more than the minimum asks for two blocks.
            // The result is capped by jobCount and by the 16 entries of the range array: with
            // jobCount 4 that list still gets two.
            const int blocks = std::min({jobCount, (size + kMinRenderersPerGatheringBlock - 1) / kMinRenderersPerGatheringBlock, 16});
            rangeCount = SplitIntoBlockRanges(ranges, size, blocks);
        }
        else
            rangeCount = SplitIntoBlockRangesWithMinIndices(ranges, size, kMinRenderersPerGatheringBlock);
        for (int r = 0; r < rangeCount; ++r)
            data.blocks[data.blockCount++] = GatheringBlock{list, ranges[r].startIndex, ranges[r].rangeSize, 0};
    }
    // However many blocks there are, the merge below walks them in list, block and index order.
    JobFence fence;
    // The job data and the scratch are locals, and the merge reads the kept counts, so the wait
    // must stay between the scheduling and the loop.
    ScheduleJobForEach(fence, &GatheringBlockJob, &data, static_cast<unsigned>(data.blockCount));
    SyncFence(fence);
    for (int b = 0; b < data.blockCount; ++b)
    {
        const GatheringBlock& block = data.blocks[b];
        const RendererCullData& list = results.lists[block.list];
        const int32_t* kept = data.scratch[block.list] + block.start;
        for (int i = 0; i < block.kept; ++i)
        {
            const RendererSceneEntry& entry = list.entries[kept[i]];
            // The cast relies on the flag being set only on entries whose renderer really is a
            // Renderer. An entry can land both in this list and in its type's list.
            if ((entry.cullingFlags & RendererSceneEntry::kWillRenderObjectBit) != 0)
                results.willRenderObject.push_back(static_cast<Renderer*>(entry.renderer));
            const int type = static_cast<int>(entry.renderer->GetRendererType());
            if (type < kRendererTypeVisibleListCount && typeHasCallbacks[type])
                results.rendererTypeVisible[type].push_back(entry.renderer);
        }
    }
}

// Returns the previous callback, so that a caller can put it back later; null switches the update
// off.
CullingGroupCameraUpdate SetCullingGroupCameraUpdate(CullingGroupCameraUpdate update)
{
    return std::exchange(g_CullingGroupCameraUpdate, update);
}

// Swaps like the setter above. The source is called when shared renderer data is first built, not
// during the cull.
ReflectionProbeSource SetReflectionProbeSource(ReflectionProbeSource source)
{
    return std::exchange(g_ReflectionProbeSource, source);
}

// Runs the scripts' pre-cull hooks and tells CustomCull whether to go on. False means the camera
// is inactive or disabled afterwards and the request does not carry kCullEvenIfCameraInactive.
bool Camera::SendOnPreCull(uint32_t cullFlags)
{
    RenderManager& manager = GetRenderManager();
    // Remembered before any script runs, because the hooks may render another camera and change
    // both.
    Camera* current = manager.GetCurrentCamera();
    CameraStackState* stack = manager.GetCurrentStackState();
    MessageData data;
    SendMessageAny(kPreCull, data);
    // The managed camera event, when scripts run.
    IScriptingObjectServices* services = GetScriptingObjectServices();
    if (services != nullptr && services->IsScriptingManagerPresent())
    {
        if (ScriptingMethodPtr method = GetCoreScriptingClasses().fireOnPreCull)
        {
            const ScriptingObjectPtr wrapper = Scripting::GetOrCreateWrapper(this);
            Scripting::InvokeStatic(method, &wrapper, 1);
        }
    }
    const GameObject* gameObject = GetGameObject();
    // Evaluated after the hooks on purpose: a script that disables its camera or deactivates the
    // object in the message cancels this cull.
    const bool active = gameObject != nullptr && gameObject->IsActive() && IsActiveAndEnabled();
    if (!active && (cullFlags & kCullEvenIfCameraInactive) == 0)
        return false;
    // A script that rendered another camera from the message left that one current.
    if (manager.GetCurrentCamera() != current)
        manager.SetCurrentCamera(current, stack);
    return true;
}

// Runs one whole cull into the results: pre-cull hooks, planes, custom module and culling groups,
// then lists, LOD, visibility, lights and callbacks. The refused cases return with the culled flag
// untouched, which GetSharedRendererData checks. Once m_IsCulling is set, every exit has to clear
// it, or the camera would refuse all later culls.
void Camera::CustomCull(const CullingRequest& request, CullResults& results, bool sendOnPreCull)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    // Set before "OnPreCull", so that a cull the message asks for is caught above instead of
    // recursing without bound.
    m_IsCulling = true;
    if (sendOnPreCull && !SendOnPreCull(request.cullFlags))
    {
        m_IsCulling = false;
        return;
    }
    results.camera = this;
    results.cullFlags = request.cullFlags;
    results.callerWord = request.callerWord;
    results.callerValue = request.callerValue;
    // Resolved after the hooks, so a script that changes the path or the projection in "OnPreCull"
    // affects this cull.
    results.renderingPath = ResolveRenderingPath();
    // The replacement: the request's shader and tag, else the camera's own when it resolves.
    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTag = request.replacementTag;
    }
    else if (Shader* shader = GetReplacementShader())
    {
        results.replacementShader = shader;
        // An empty tag is stored as 0 without a lookup.
        results.replacementTag = m_State.m_ReplacementTag.empty() ? 0 : GetShaderTagID(m_State.m_ReplacementTag);
    }
    CameraCullingParameters parameters;
    RendererScene* scene = GetRendererScene();
    ICustomCullModule* customCull = GetModuleInterface65();
    // Fails for a viewport that is too small or off the screen. The scene part is then skipped,
    // but the cull still counts as done, unlike the refusals above.
    const bool haveParameters = BuildCameraCullingParameters(*this, (request.cullFlags & kCullForBothEyes) != 0, parameters);
    if (haveParameters)
    {
        // Comes first because the layer mask test, the culling groups, the LOD selection and the
        // shadow data read the block it fills.
        StoreCullingPlanes(parameters, results);
        // A registered custom-cull module culls with the camera unless the camera sees no layer.
        if (customCull != nullptr && results.cullingPlanes.cullingMask != 0)
            customCull->Cull(parameters, results, results.customCullLists);
        // Culling groups of this camera see the same planes; their state callbacks run now and
        // may cull again (a cull of this camera is refused above).
        if (g_CullingGroupCameraUpdate != nullptr)
            g_CullingGroupCameraUpdate(*this, results.cullingPlanes.planes, results.cullingPlanes.planeCount);
    }
    if (haveParameters && scene != nullptr)
    {
        UpdateRendererTransformsForCulling(*scene);
        GatherCullingInput(*this, *scene, customCull, results);
        // Placed between gathering and culling: it needs the planes, and CullSceneLists passes its
        // masks on to the jobs.
        SelectLODLevels(*this, results);
        if ((request.cullFlags & kCullLightsAndShadows) != 0)
        {
            const QualitySettings* quality = GetQualitySettingsIfExists();
            // Owned by the results; their destructor deletes it with the same memory label.
            results.shadowCullData = ONDREL_NEW(ShadowCullData, kMemTempJobAlloc)();
            // Without quality settings the projection is 1, which selects the bounded shadow
            // sphere, as only 0 turns it off.
            FillShadowCullData(parameters, results, GetOrthographic(), GetOrthographicSize(), GetFov(),
                quality != nullptr ? quality->GetCurrent().shadowProjection : 1, *results.shadowCullData);
        }
        CullSceneLists(results);
        EngineCallbackLists& callbacks = EngineCallbackLists::Get();
        bool typeHasCallbacks[kRendererTypeVisibleListCount];
        // Registrations are sampled once before the gathering, so the jobs read plain flags
        // instead of the callback lists. A type whose first callback is added later in this cull
        // has an empty list and is not invoked.
        for (int t = 0; t < kRendererTypeVisibleListCount; ++t)
            typeHasCallbacks[t] = callbacks.rendererTypeVisible[t].GetNumRegistered() != 0;
        GatherCulledRenderers(results, typeHasCallbacks);
        // Must follow the gathering, whose particle list the light cull takes as input.
        if ((request.cullFlags & kCullLightsAndShadows) != 0)
            CullVisibleLightsOfCamera(parameters, results);
        callbacks.afterCameraCulling.Invoke(results.visible, results.lists);
        SendWillRenderObject(*scene, results);
        // Picks up transforms the scripts changed in "OnWillRenderObject" before the per-type
        // callbacks run.
        UpdateRendererTransformsForCulling(*scene);
        for (int t = 0; t < kRendererTypeVisibleListCount; ++t)
        {
            dynamic_array<BaseRenderer*>& visible = results.rendererTypeVisible[t];
            // Callbacks are not invoked for a type with nothing visible, so they can count on at
            // least one renderer.
            if (!visible.empty())
                callbacks.rendererTypeVisible[t].Invoke(visible.data(), static_cast<int>(visible.size()), &parameters, parameters.worldToCamera);
        }
    }
    // Set even if there was no scene or the parameters could not be built.
    results.culled = true;
    m_IsCulling = false;
}

// Culls outside the regular camera loop: the flags let an inactive camera through, and the
// pre-cull hooks still run. With a null shader CustomCull falls back to the camera's own
// replacement and ignores the tag given here.
void Camera::StandaloneCull(Shader* replacementShader, int32_t replacementTag, CullResults& results)
{
    CullingRequest request;
    request.camera = this;
    request.replacementShader = replacementShader;
    request.replacementTag = replacementTag;
    request.cullFlags = kCullEvenIfCameraInactive | kCullLightsAndShadows | (GetOcclusionCulling() ? kCullWithOcclusion : 0u);
    CustomCull(request, results, true);
}

// ---- the results and what hangs from them ----

CullResults::~CullResults()
{
    // The shared data is reference counted and may outlive the results if another holder remains,
    // whereas the shadow data belongs to the results alone.
    if (sharedRendererData != nullptr)
        sharedRendererData->Release();
    if (shadowCullData != nullptr)
        ONDREL_DELETE(shadowCullData, kMemTempJobAlloc);
}

// Builds the queue in one go: begin and end run back to back, so the queue is finished on return
// and the local fade table outlives its use.
void PrepareRenderNodeQueueFromCullResults(const CullResults& results, uint32_t flags, RenderNodeQueue& queue)
{
    // One fade table, the LOD group manager's for this camera (none without a manager).
    LODFadeTable table;
    table.levelMasks = results.lodMasks;
    table.fadeValues = results.lodFades;
    table.groupCount = results.lodCount;
    // The masks decide whether a table is passed at all; without them the preparation gets null
    // and a count of 0.
    const bool lod = results.lodMasks != nullptr;
    EndPrepareRenderNodeQueue(BeginPrepareRenderNodeQueue(queue, results.lists, results.visible, lod ? &table : nullptr, lod ? 1 : 0, flags));
}

// Builds the data on the first call and returns the same object afterwards. The results keep the
// reference and none is added for the caller. Results without a finished cull give null. The check
// and the store are not locked, so first calls on the same results must not overlap.
SharedRendererData* GetSharedRendererData(CullResults& results)
{
    if (results.sharedRendererData != nullptr)
        return results.sharedRendererData;
    if (!results.culled)
        return nullptr;
    SharedRendererData* data = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
    results.sharedRendererData = data;
    PrepareRenderNodeQueueFromCullResults(results, kPrepareAppendProjectorNodes | kPrepareFlattenLightingData, data->renderNodes);
    if (g_ReflectionProbeSource != nullptr)
    {
        g_ReflectionProbeSource(data->reflectionProbes);
        const CullingPlanes& planes = results.cullingPlanes;
        // Marks probes visible or not and leaves the array's length and order alone, so readers
        // have to test the visible field.
        CullReflectionProbes(data->reflectionProbes.data(), data->reflectionProbes.size(), planes.planes, planes.planeCount, planes.sceneMask);
    }
    if (const SortingGroupRegistry* registry = GetSortingGroupRegistry())
        registry->CopySortRecords(data->sortingGroups);
    // Stays 0 without a registry, since the array is new.
    data->sortingGroupCount = data->sortingGroups.size();
    return data;
}

SharedRendererData::SharedRendererData()
    : renderNodes(kMemTempJobAlloc), extraRenderNodes(kMemTempJobAlloc), reflectionProbes(kMemTempJobAlloc), sortingGroups(kMemTempJobAlloc)
{
}

// fetch_sub returns the count before the decrement, so 1 means this was the last holder: 2 becomes
// 1 and the object stays, 1 becomes 0 and it is deleted. The acquire-release order makes other
// holders' writes visible before the deletion. The caller must not use the object afterwards.
void SharedRendererData::Release()
{
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ONDREL_DELETE(this, kMemTempJobAlloc);
}

// Tests probe boxes against the planes by moving the planes into the probe's space instead of the
// box into the world. The box stays axis-aligned there, so a rotated probe needs no enlarged world
// box.
void CullReflectionProbes(VisibleReflectionProbe* probes, size_t count, const Plane* planes, int planeCount, uint64_t cameraSceneMask)
{
    for (size_t p = 0; p < count; ++p)
    {
        VisibleReflectionProbe& probe = probes[p];
        probe.visible = 0;
        // A probe sharing no scene bit with the camera keeps the 0 just written.
        if ((probe.sceneMask & cameraSceneMask) == 0)
            continue;
        // A world plane n·x + d over x = R·l + t is (Rᵀn)·l + (n·t + d) in the probe's space.
        const Matrix4x4f& m = probe.localToWorld;
        const Vector3f translation = m.GetPosition();
        // Room for ten planes; any beyond that would be ignored, which can only leave more probes
        // visible. The camera's block supplies six.
        Plane local[10];
        const int n = planeCount < 10 ? planeCount : 10;
        for (int i = 0; i < n; ++i)
        {
            const Vector3f& normal = planes[i].m_Normal;
            Vector3f localNormal(m.Get(0, 0) * normal.x + m.Get(1, 0) * normal.y + m.Get(2, 0) * normal.z,
                m.Get(0, 1) * normal.x + m.Get(1, 1) * normal.y + m.Get(2, 1) * normal.z,
                m.Get(0, 2) * normal.x + m.Get(1, 2) * normal.y + m.Get(2, 2) * normal.z);
            // Uses the world normal, as n·t is a world-space term. For normal (1,0,0), distance 5
            // and a probe at x = 2 with scale 2, the local plane is (2,0,0) with 7, which the
            // division below turns into (1,0,0) with 3.5.
            float distance = Dot(normal, translation) + planes[i].m_Distance;
            const float length = Magnitude(localNormal);
            // A scale of zero along the normal gives a zero length, and the plane then stays
            // undivided instead of becoming NaN.
            if (length > 0.0f)
            {
                localNormal = localNormal / length;
                distance /= length;
            }
            local[i] = Plane(localNormal, distance);
        }
        probe.visible = BoxPassesPlanes(probe.localBounds, local, n) ? 1 : 0;
    }
}

// Places a sphere in front of the camera whose far point lies exactly at the shadow distance. At a
// field of view of 60 and a distance of 150, d is about 0.267: the centre moves 40 ahead and the
// radius is 110, together 150.
void CalculateShadowSphere(int shadowProjection, bool orthographic, float fieldOfView, const Vector3f& position,
    const Vector3f& cameraToWorldZ, float shadowDistance, ShadowCullData& out)
{
    if (shadowProjection == 0)
    {
        out.shadowSphereCenter = position;
        // Large enough to take in any practical scene, while its square, 1e30, still fits in a
        // float.
        out.shadowSphereRadius = 1e15f;
        out.shadowSphereRadiusSquared = 1e15f * 1e15f;
        out.useShadowSphere = 0;
        return;
    }
    // A wider view gives a smaller d, so the centre moves back toward the camera. Orthographic
    // cameras use 0.4, the value at a field of view of 0, and the clamp keeps angles above 180
    // from pushing the centre behind the camera.
    const float d = orthographic ? 0.4f : 0.4f * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
    // The camera looks along its negative z axis, so subtracting the axis moves the centre
    // forward.
    out.shadowSphereCenter = position - cameraToWorldZ * (d * shadowDistance);
    out.shadowSphereRadius = (1.0f - d) * shadowDistance;
    out.shadowSphereRadiusSquared = out.shadowSphereRadius * out.shadowSphereRadius;
    out.useShadowSphere = 1;
}

// Copies the camera's parameters and adds what shadows need. It reads the far plane base and the
// replacement from the results, so both must be stored there before the call.
void FillShadowCullData(const CameraCullingParameters& parameters, const CullResults& results, bool orthographic,
    float orthographicSize, float fieldOfView, int shadowProjection, ShadowCullData& out)
{
    out.cameraToWorld = parameters.cameraToWorld;
    out.clipToWorld = parameters.clipToWorld;
    out.worldToClip = parameters.worldToClip;
    out.shadowWorldToClip = parameters.worldToClip;
    const bool stereo = (results.cullFlags & kCullForBothEyes) != 0;
    if (stereo)
    {
        out.stereoWorldToClip[0] = parameters.stereoWorldToClip[0];
        out.stereoWorldToClip[1] = parameters.stereoWorldToClip[1];
    }
    out.shadowProjection = parameters.standardProjection;
    out.cullingMatrix = parameters.cullingMatrix;
    out.cullingMask = parameters.cullingMask;
    out.cameraPosition = parameters.cameraPosition;
    out.viewDirection = parameters.viewDirection;
    out.pixelWidth = parameters.pixelRect.width;
    out.pixelHeight = parameters.pixelRect.height;
    out.stereo = stereo ? 1 : 0;
    out.orthographic = orthographic ? 1 : 0;
    out.orthographicSize = orthographicSize;
    out.cameraPixelHeight = static_cast<int32_t>(parameters.pixelRect.height);
    out.farPlaneBase = results.cullingPlanes.farPlaneBase;
    const float shadowDistance = parameters.shadowDistance;
    for (int i = 0; i < 6; ++i)
    {
        out.cameraCullPlanes[i] = parameters.frustumPlanes[i];
        out.shadowCullPlanes[i] = parameters.shadowCullPlanes[i];
    }
    // Base plus far clip restores the far plane's distance. A camera at z = 50 looking along +z
    // with a far clip of 1000 has distance 1050 and base 50; a layer distance of 200 on that base
    // gives 250, a plane 200 ahead of the camera.
    out.cameraCullPlanes[5].m_Distance = out.farPlaneBase + parameters.farClip;
    out.shadowDistance = shadowDistance;
    CalculateShadowSphere(shadowProjection, orthographic, fieldOfView, parameters.cameraPosition, parameters.cameraToWorld.GetAxisZ(),
        shadowDistance, out);
    out.projectionNear = parameters.projectionNear;
    out.projectionFar = parameters.projectionFar;
    out.nearClip = parameters.nearClip;
    out.farClip = parameters.farClip;
    out.fieldOfView = fieldOfView;
    out.aspect = parameters.aspect;
    // The test avoids a division by zero; a shadow distance of 150 with a projection far of 1000
    // gives 0.15.
    out.shadowDistanceOverProjectionFar = parameters.projectionFar != 0.0f ? shadowDistance / parameters.projectionFar : 0.0f;
    for (int i = 0; i < 32; ++i)
        out.layerCullDistances[i] = parameters.layerCullDistances[i];
    out.layerCullSpherical = parameters.layerCullSpherical ? 1 : 0;
    out.replacementShader = results.replacementShader;
    out.replacementTag = results.replacementTag;
    // Points back at the results that own this block, so they must stay at the same address while
    // it is in use.
    out.sceneCulling = &results;
}

// Resolves the tag name and forwards. A null or empty name, or a missing shader, gives tag 0
// without a lookup.
void Camera::StandaloneCull(Shader* replacementShader, const char* replacementTagName, CullResults& results)
{
    const bool named = replacementShader != nullptr && replacementTagName != nullptr && replacementTagName[0] != '\0';
    StandaloneCull(replacementShader, named ? GetShaderTagID(replacementTagName) : 0, results);
}
