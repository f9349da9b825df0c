// What a camera decides before its renderers are culled.
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CullResults.h"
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
