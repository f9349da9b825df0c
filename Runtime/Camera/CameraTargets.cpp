// What a camera draws into (the screen, a render texture or explicit target buffers), how a
// changed target moves the camera between the render manager's lists, what happens when a
// targeted texture or surface goes away, and the camera's per-event render callbacks. Main thread.
#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/CallbackArray.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"

Texture* Camera::GetTargetTexture() const
{
    if (m_State.m_TargetTexture == 0)
        return nullptr;
    Object* object = Object::IDToPointer(m_State.m_TargetTexture);
    return object != nullptr && object->IsDerivedFrom(&ClassType::RenderTexture) ? static_cast<Texture*>(object) : nullptr;
}

RenderTexture* Camera::GetTargetRenderTexture() const
{
    // The target's surfaces are made on first use; one that cannot be made names nothing the
    // device can bind, and the camera then draws nowhere.
    // A texture of the render-texture class that is not the engine's own (a test's stand-in) has
    // no surfaces to make.
    RenderTexture* texture = dynamic_cast<RenderTexture*>(GetTargetTexture());
    if (texture == nullptr || GetGfxDevice() == nullptr)
        return nullptr;
    return texture->IsCreated() || texture->Create() ? texture : nullptr;
}

void Camera::SetTargetTexture(Texture* texture)
{
    // A render texture object has no surfaces of its own yet; the screen is the back buffer's.
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture == nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
        {
            color = device->GetBackBufferColorSurface();
            depth = device->GetBackBufferDepthSurface();
        }
    }
    SetTargetBuffersImpl(texture != nullptr ? texture->GetInstanceID() : 0, texture != nullptr, 1, &color, depth, nullptr);
    m_TargetBuffersExplicit = false;
}

void Camera::SetTargetBuffers(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* const* owners)
{
    SetTargetBuffersImpl(0, false, count, colors, depth, owners);
    m_TargetBuffersExplicit = true;
}

void Camera::SetTargetBuffersImpl(int32_t textureID, bool hasTexture, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
    RenderTexture* const* owners)
{
    CameraState& s = m_State;
    count = std::clamp(count, 1, kMaxCameraTargetBuffers);
    if (textureID == s.m_TargetTexture)
    {
        bool same = hasTexture || (count == s.m_TargetColorBufferCount && depth == s.m_TargetDepthBuffer);
        for (int i = 0; same && !hasTexture && i < count; ++i)
            same = (colors != nullptr ? colors[i] : nullptr) == s.m_TargetColorBuffers[i];
        if (same)
            return;
    }
    RenderManager& manager = GetRenderManager();
    const bool added = IsActiveAndEnabled();
    const bool current = added && manager.GetCurrentCamera() == this;
    const bool onScreen = GetTargetTexture() == nullptr && s.m_TargetBufferTextures[0] == nullptr;

    s.m_TargetTexture = textureID;
    m_CurrentTargetTexture = GetTargetRenderTexture();
    for (int i = 0; i < kMaxCameraTargetBuffers; ++i)
    {
        s.m_TargetColorBuffers[i] = i < count && colors != nullptr ? colors[i] : nullptr;
        s.m_TargetBufferTextures[i] = i < count && owners != nullptr ? owners[i] : nullptr;
    }
    s.m_TargetColorBufferCount = count;
    s.m_TargetDepthBuffer = depth;
    if (s.m_ImplicitAspect)
        ResetAspect();
    if (!added)
        return;
    if (!current || !m_IsRendering || onScreen || (!hasTexture && s.m_TargetBufferTextures[0] == nullptr))
    {
        // Sorted again into the screen or the texture list.
        manager.RemoveCamera(*this);
        manager.AddCamera(*this);
    }
    else if (CameraStackState* stack = manager.GetCurrentStackState())
    {
        // An off-screen target changed while this camera draws: the stack draws into the new one.
        SetStackTargetTexture(*stack, m_CurrentTargetTexture);
        stack->key.targetTextureID = textureID;
    }
}

void OnRenderSurfaceReleased(RenderSurfaceBase* surface, int32_t textureInstanceID, RenderTexture* texture)
{
    for (Camera* camera : Camera::GetAllCameras())
        camera->ForgetReleasedSurface(surface, textureInstanceID, texture);
}

void Camera::ForgetReleasedSurface(RenderSurfaceBase* surface, int32_t textureInstanceID, RenderTexture* texture)
{
    CameraState& s = m_State;
    const bool isTarget = textureInstanceID != 0 && textureInstanceID == s.m_TargetTexture;
    const bool isCurrent = texture != nullptr && m_CurrentTargetTexture == texture;
    bool inBuffers = false;
    for (int i = 0; i < s.m_TargetColorBufferCount && i < kMaxCameraTargetBuffers; ++i)
        inBuffers |= surface != nullptr && s.m_TargetColorBuffers[i] == surface;
    const bool isDepth = surface != nullptr && s.m_TargetDepthBuffer == surface;
    if (isDepth || isTarget || inBuffers)
    {
        s.m_TargetColorBuffers[0] = nullptr;
        s.m_TargetDepthBuffer = nullptr;
        s.m_TargetColorBufferCount = 1;
    }
    if (isCurrent)
        m_CurrentTargetTexture = nullptr;
    if ((inBuffers || isDepth) && s.m_TargetTexture == 0 && GetEnabled())
        ErrorStringObject("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!",
            GetInstanceID());
}

void OnTargetTextureDestroyed(int32_t textureInstanceID, RenderTexture* texture)
{
    if (textureInstanceID == 0)
        return;
    for (Camera* camera : Camera::GetAllCameras())
    {
        if (camera->GetState().m_TargetTexture != textureInstanceID)
            continue;
        camera->SetTargetTexture(nullptr);
        if (camera->GetEnabled())
            ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera->GetInstanceID());
    }
    // A stack drawing into the texture forgets it, so that nothing binds it after it is gone.
    CameraStackState* stack = GetRenderManager().GetCurrentStackState();
    if (stack != nullptr && texture != nullptr && stack->key.targetTexture == texture)
        SetStackTargetTexture(*stack, nullptr);
}

void Camera::AddRenderCallback(CameraRenderCallbackFunction function, void* userData, int32_t event)
{
    m_RenderCallbacks.push_back(CameraRenderCallback{function, userData, event});
}

void Camera::RemoveRenderCallback(CameraRenderCallbackFunction function, void* userData, int32_t event)
{
    for (size_t i = m_RenderCallbacks.size(); i-- > 0;)
    {
        const CameraRenderCallback& entry = m_RenderCallbacks[i];
        if (entry.function == function && entry.userData == userData && entry.event == event)
            m_RenderCallbacks.erase(m_RenderCallbacks.begin() + i);
    }
}

void Camera::InvokeRenderCallbacks(int32_t event)
{
    // A callback may add or remove callbacks: walk by index over the entries present now.
    const size_t count = m_RenderCallbacks.size();
    for (size_t i = 0; i < count && i < m_RenderCallbacks.size(); ++i)
    {
        const CameraRenderCallback entry = m_RenderCallbacks[i];
        if (entry.event == event)
            entry.function(*this, entry.userData);
    }
}

void InvokeCameraCallbackList(CallbackArrayWithArgs<Camera&>& list, Camera& camera)
{
    list.Invoke(camera);
}
