// What a camera decides before its renderers are culled.
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererCullingJobs.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

extern MessageIdentifier kPreCull;

int Camera::ResolveRenderingPath()
{
    constexpr int kForward = 1, kLegacyDeferred = 2, kDeferredShading = 3;
    int path = m_State.m_RenderingPath;
    if (path == -1)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
        path = settings != nullptr ? settings->GetCurrentTierSettings().renderingPath : kForward;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == kLegacyDeferred && !caps.hasPrePassRenderLoop) || (path == kDeferredShading && !caps.hasDeferred))
        return kForward;
    if (path == kLegacyDeferred || path == kDeferredShading)
    {
        // The deferred paths need a perspective projection with a plain near plane.
        const Matrix4x4f& projection = GetProjectionMatrix();
        if (GetOrthographic() || projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f)
            return kForward;
    }
    return path;
}

namespace
{
// The renderer scene's static and dynamic lists against the camera's planes, masks and layer
// distances; the scene then hears which of its renderers are visible.
void CullSceneRenderersOfCamera(Camera& camera, CullResults& results)
{
    RendererScene* scene = GetRendererScene();
    CameraCullingParameters parameters;
    if (scene == nullptr || !BuildCameraCullingParameters(camera, (results.cullFlags & kCullForBothEyes) != 0, parameters))
        return;
    scene->UpdateStaticData();
    results.lists[kStaticRendererList] = scene->GetStaticRenderers();
    results.lists[kDynamicRendererList] = scene->GetDynamicRenderers();
    RendererCullingInput input;
    input.planes = parameters.frustumPlanes;
    input.planeCount = 6;
    input.cullingMask = parameters.cullingMask;
    input.sceneMask = parameters.sceneValue;
    input.layerCullMode = parameters.layerCullSpherical ? 2 : 1;
    input.layerDistances = parameters.layerCullSpherical ? parameters.layerCullDistances : parameters.layerFarCullDistances;
    // The far plane without the far clip: each layer adds its own distance to it.
    input.farPlaneBase = parameters.frustumPlanes[5].m_Distance - parameters.farClip;
    input.position = parameters.cameraPosition;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        dynamic_array<int32_t>& storage = results.visibleStorage[list];
        storage.resize_uninitialized(results.lists[list].count);
        results.visible[list] = IndexList{storage.data(), 0, static_cast<int32_t>(storage.size())};
        CullRendererList(results.lists[list], input, results.visible[list]);
    }
    EngineCallbackLists::Get().afterCameraCulling.Invoke(results.visible, results.lists);

    // "OnWillRenderObject" to the visible renderers that want it; renderers the scripts add or
    // remove meanwhile are queued by the busy scene (the lists above stay valid).
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const IndexList& visible = results.visible[list];
        for (int32_t i = 0; i < visible.size; ++i)
        {
            const RendererSceneEntry& entry = results.lists[list].entries[visible.indices[i]];
            if ((entry.cullingFlags & RendererSceneEntry::kWillRenderObjectBit) != 0 && entry.renderer != nullptr)
                results.willRenderObject.push_back(static_cast<Renderer*>(entry.renderer));
        }
    }
    if (results.willRenderObject.empty())
        return;
    scene->SetBusy(true);
    for (Renderer* renderer : results.willRenderObject)
    {
        MessageData data;
        renderer->SendMessageAny(kWillRenderObject, data);
    }
    scene->SetBusy(false);
}
} // namespace

bool Camera::SendOnPreCull(uint32_t cullFlags)
{
    RenderManager& manager = GetRenderManager();
    Camera* current = manager.GetCurrentCamera();
    CameraStackState* stack = manager.GetCurrentStackState();
    MessageData data;
    SendMessageAny(kPreCull, data);
    const GameObject* gameObject = GetGameObject();
    const bool active = gameObject != nullptr && gameObject->IsActive() && IsActiveAndEnabled();
    if (!active && (cullFlags & kCullEvenIfCameraInactive) == 0)
        return false;
    // A script that rendered another camera from the message left that one current.
    if (manager.GetCurrentCamera() != current)
        manager.SetCurrentCamera(current, stack);
    return true;
}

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
    results.replacementShader = request.replacementShader;
    results.replacementTag = request.replacementShader != nullptr ? request.replacementTag : 0;
    results.renderingPath = ResolveRenderingPath();
    CullSceneRenderersOfCamera(*this, results);
    results.culled = true;
    m_IsCulling = false;
}

void Camera::StandaloneCull(Shader* replacementShader, int32_t replacementTag, CullResults& results)
{
    CullingRequest request;
    request.camera = this;
    request.replacementShader = replacementShader;
    request.replacementTag = replacementTag;
    request.cullFlags = kCullEvenIfCameraInactive | kCullLightsAndShadows | (GetOcclusionCulling() ? kCullWithOcclusion : 0u);
    CustomCull(request, results, true);
}
