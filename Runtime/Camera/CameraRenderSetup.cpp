// What a camera loads into the device before its loops draw: the target and viewport, the view
// and projection, the built-in shader values, the clear, the stereo state and the velocity; and
// the stand-in cull and render that run until the culling and render-loop code installs its own.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/BillboardParameters.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Camera/Lighting/Skybox.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderValueLookup.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

extern FastPropertyName kSLPropReflection;

namespace
{
// Null means nothing is installed: Cull then fills a request for CustomCull, and
// RenderWithDefaultFunction calls Render directly.
CameraCullFunction g_CameraCull = nullptr;
CameraRenderFunction g_CameraRender = nullptr;

BuiltinShaderVector ToBuiltin(float x, float y, float z, float w)
{
    return BuiltinShaderVector{x, y, z, w};
}

// The temporary render texture pool's stereo mode while a camera sets up; nothing reads it yet
// besides the pool, which has one mode for every request.
int g_StereoBufferMode = 0;
} // namespace

// ---- installed functions ----

CameraCullFunction SetCameraCullFunction(CameraCullFunction function)
{
    // Hands back the function that was installed before, so a caller can put it back later;
    // passing null returns to the built-in path.
    return std::exchange(g_CameraCull, function);
}

CameraRenderFunction SetCameraRenderFunction(CameraRenderFunction function)
{
    return std::exchange(g_CameraRender, function);
}

int GetCameraStereoBufferMode()
{
    return g_StereoBufferMode;
}

void Camera::Cull(CullResults& results, uint32_t cullFlags)
{
    if (g_CameraCull != nullptr)
    {
        // An installed function gets the caller's flags as they are; the light, shadow and
        // occlusion flags below are added on the built-in path alone.
        g_CameraCull(*this, results, cullFlags);
        return;
    }
    CullingRequest request;
    request.camera = this;
    request.cullFlags = cullFlags | kCullLightsAndShadows | (GetOcclusionCulling() ? kCullWithOcclusion : 0u);
    CustomCull(request, results, true);
}

void Camera::RenderWithDefaultFunction(CullResults& results, ShaderPassContext* passContext, uint32_t renderFlags, CameraRenderHook hook)
{
    if (g_CameraRender != nullptr)
        g_CameraRender(*this, results, passContext, renderFlags, hook);
    else
        Render(results, passContext, renderFlags, &GetDefaultPerformRenderFunction(), hook);
}

void Camera::RenderWithDefaultFunctionAndParams(CullResults& results, ShaderPassContext* passContext, const CameraRenderParams& params,
    uint32_t renderFlags, CameraRenderHook hook)
{
    // An installed render function is bypassed here, since its arguments have no place for the
    // caller's parameters.
    Render(results, passContext, renderFlags, &GetDefaultPerformRenderFunction(), hook, &params);
}

void Camera::RenderWithoutRenderLoops(ShaderPassContext* passContext, uint32_t renderFlags, CameraRenderHook hook)
{
    // A target texture without surfaces (render texture objects have none yet) has nowhere to be
    // drawn; drawing on would reach the back buffer instead.
    const bool targetWithoutSurfaces = GetTargetTexture() != nullptr && m_CurrentTargetTexture == nullptr && m_State.m_TargetColorBuffers[0] == nullptr;
    if (GetGfxDevice() != nullptr && IsValidToRender() && !targetWithoutSurfaces)
    {
        SetupRender(passContext, GetRenderParams(), renderFlags);
        Clear();
    }
    // Object callbacks and the hook run even when set-up and clear were skipped, so scripts still
    // get their turn without a device or a drawable target.
    GetRenderManager().InvokeOnRenderObject();
    if (hook != nullptr)
        hook(*this);
}

// ---- set-up ----

void Camera::SetupStereoBufferMode()
{
    // Gives 0 without stereo, 1 for stereo that is not single pass and 2 for single pass.
    if (!GetStereoEnabled())
        g_StereoBufferMode = 0;
    else
        g_StereoBufferMode = GetSinglePassStereo() ? 2 : 1;
}

void Camera::SetupRender(ShaderPassContext* passContext, const CameraRenderParams& params, uint32_t renderFlags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    SetupStereoBufferMode();
    m_State.m_UsingHDR = m_CurrentTargetTexture != nullptr && IsHDRRenderTextureFormat(m_CurrentTargetTexture->GetColorFormat());
    if (passContext != nullptr)
    {
        // Both cases write the keyword because one context can serve several cameras: a camera
        // without an HDR target must switch off what an earlier one switched on.
        if (m_State.m_UsingHDR)
            passContext->keywords.Enable(kKeywordHDROn);
        else
            passContext->keywords.Disable(kKeywordHDROn);
    }
    if ((renderFlags & kCameraRenderSetupViewport) != 0)
        SetupViewport();
    // Both matrices have to be on the device before SetCameraShaderProps, because the world clip
    // planes are computed from what the device holds, not from params.
    device->SetProjectionMatrix(params.projection);
    device->SetViewMatrix(params.worldToCamera);
    SetCameraShaderProps(passContext, params);
    {
        const QualitySettings* quality = GetQualitySettingsIfExists();
        SetBillboardParameters(passContext != nullptr ? &passContext->keywords : nullptr, device->GetBuiltinParamValues(),
            quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition, params.worldToCamera, params.position);
    }
    // The mode covers the set-up alone; later steps that need it derive it again.
    g_StereoBufferMode = 0;
}

void Camera::SetupViewport()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // A render texture without surfaces is no target.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture->m_ColorSurface == nullptr && m_CurrentTargetTexture->m_DepthSurface == nullptr)
        m_CurrentTargetTexture = nullptr;
    ActivateRenderTarget();
    const RenderSurfaceBase* active = device->GetActiveRenderColorSurface(0);
    // Read after ActivateRenderTarget, since the surface actually bound decides: the back buffer
    // takes the camera's pixel rectangle, while a texture, or no active colour surface, takes the
    // target rectangle.
    const Rectf rect = active != nullptr && active->backBuffer != 0 ? GetPixelRect() : GetCameraTargetRect();
    device->SetViewport(RoundRectToInt(rect));
}

// Returns true when the back buffer was bound, and false both for another target and when nothing
// could be bound. The current texture comes first, then the texture of the first target buffer,
// then the separate surfaces.
bool Camera::ActivateRenderTarget()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    CameraState& s = m_State;
    RenderTargetSetup setup;
    // Explicitly set buffers block this substitution, so they are used surface by surface below.
    // The choice is stored in m_CurrentTargetTexture and seen by later steps.
    if (m_CurrentTargetTexture == nullptr && !m_TargetBuffersExplicit)
        m_CurrentTargetTexture = s.m_TargetBufferTextures[0];
    if (m_CurrentTargetTexture != nullptr)
    {
        setup.colorCount = 1;
        setup.color[0] = m_CurrentTargetTexture->m_ColorSurface;
        setup.depth = m_CurrentTargetTexture->m_DepthSurface;
    }
    else
    {
        // A count of 0 becomes 1, so slot 0 exists and can fall back to the back buffer.
        setup.colorCount = std::clamp(s.m_TargetColorBufferCount, 1, kMaxCameraTargetBuffers);
        for (int i = 0; i < setup.colorCount; ++i)
            setup.color[i] = s.m_TargetColorBuffers[i];
        if (setup.color[0] == nullptr)
            setup.color[0] = device->GetBackBufferColorSurface();
        // The condition groups as (depth buffer set or buffers explicit): explicit buffers without
        // depth stay without depth, and do not borrow that of the back buffer.
        setup.depth = s.m_TargetDepthBuffer != nullptr || m_TargetBuffersExplicit ? s.m_TargetDepthBuffer : device->GetBackBufferDepthSurface();
    }
    const int mode = GetSinglePassStereoMode();
    setup.depthSlice = m_CurrentTargetTexture != nullptr && (mode == 2 || mode == 3) ? -1 : 0;
    setup.flags = 1;
    // A device without a back buffer (before its surfaces exist) has nothing to bind.
    if (setup.color[0] == nullptr)
        return false;
    device->SetRenderTargets(setup);
    return setup.color[0]->backBuffer != 0;
}

void SetCameraWorldClipPlanes(GfxDevice& device)
{
    // Projection times view maps world space to clip space, so the extracted planes come out in
    // world space. The caller must have set both device matrices first.
    Matrix4x4f viewProjection = device.GetDeviceProjectionMatrix();
    viewProjection *= device.GetViewMatrix();
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Relies on the six plane parameters having consecutive indices; each is stored as normal in
    // xyz and distance in w.
    for (int i = 0; i < 6; ++i)
        values.GetWritableVectorParam(kShaderVecCameraWorldClipPlanes0 + i) =
            ToBuiltin(planes[i].m_Normal.x, planes[i].m_Normal.y, planes[i].m_Normal.z, planes[i].m_Distance);
    values.SetChanged(true);
}

void Camera::SetCameraShaderProps(ShaderPassContext* passContext, const CameraRenderParams& params)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    SetShaderTimeValues(-1.0f);

    const Vector3f& position = params.position;
    values.GetWritableVectorParam(kShaderVecWorldSpaceCameraPos) = ToBuiltin(position.x, position.y, position.z, 0.0f);

    const DerivedViewMatrices& derived = GetDerivedViewMatrices(params.worldToCamera);
    const Matrix4x4f& view = derived.view;
    const Matrix4x4f& inverseView = derived.inverseView;
    values.GetWritableMatrixParam(kShaderMatWorldToCamera) = view;
    values.GetWritableMatrixParam(kShaderMatCameraToWorld) = inverseView;

    if (passContext != nullptr)
    {
        // Zeroing the fourth column removes the translation and leaves the rotation. The y flip
        // multiplies from the right, so a direction has its world y negated before it is turned
        // into camera space; an identity view gives a diagonal of 1, -1, 1.
        Matrix4x4f reflection = view;
        reflection.Get(0, 3) = 0.0f;
        reflection.Get(1, 3) = 0.0f;
        reflection.Get(2, 3) = 0.0f;
        Matrix4x4f flipY;
        flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
        reflection *= flipY;
        passContext->properties.SetMatrix(kSLPropReflection, reflection, 0);
    }

    SetCameraWorldClipPlanes(*device);

    const float n = GetProjectionNear();
    const float f = GetProjectionFar();
    // Near 0.3 and far 1000 on a device that does not invert the projection give (1, 0.3, 1000,
    // 0.001). A far distance of 0 stores 1 in place of a division by zero.
    values.GetWritableVectorParam(kShaderVecProjectionParams) =
        ToBuiltin(device->GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, f != 0.0f ? 1.0f / f : 1.0f);

    const Rectf pixels = GetPixelRect();
    // A shader gets the size of one pixel by subtracting 1 from z or w: a width of 1920 stores
    // about 1.00052 in z.
    values.GetWritableVectorParam(kShaderVecScreenParams) =
        ToBuiltin(pixels.width, pixels.height, 1.0f + 1.0f / pixels.width, 1.0f + 1.0f / pixels.height);

    const float inverseNear = n != 0.0f ? 1.0f / n : 1.0f;
    // With near 0.5 and far 100, r is 200. Conventional depth stores (-199, 200, -1.99, 2), and
    // eye depth is 1 / (z * d + w): d = 0 gives 0.5 and d = 1 gives 100. Reversed depth stores
    // (199, 1, 1.99, 0.01), where d = 1 gives 0.5 and d = 0 gives 100.
    const float r = f * inverseNear;
    if (GetGraphicsCaps().usesReverseZ)
        values.GetWritableVectorParam(kShaderVecZBufferParams) = ToBuiltin(r - 1.0f, 1.0f, (r - 1.0f) / f, 1.0f / f);
    else
        values.GetWritableVectorParam(kShaderVecZBufferParams) = ToBuiltin(1.0f - r, r, (1.0f - r) / f, inverseNear);

    const Matrix4x4f& projection = params.projection;
    // A last row of 0, 0, 0, 1 keeps w at 1, so there is no perspective divide. The matrix itself
    // is tested, so a projection passed in through params is classified by what it does.
    const bool orthographicRow =
        projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f && projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    const float size = m_State.m_OrthographicSize;
    // Holds half the view's width and height: size 5 with aspect 1.6 stores 8 and 5.
    values.GetWritableVectorParam(kShaderVecOrthoParams) = ToBuiltin(size * m_State.m_Aspect, size, 0.0f, orthographicRow ? 1.0f : 0.0f);

    const Matrix4x4f& inverseProjection = GetInverseProjection(projection);
    values.GetWritableMatrixParam(kShaderMatCameraProjection) = projection;
    values.GetWritableMatrixParam(kShaderMatCameraInvProjection) = inverseProjection;
    values.SetChanged(true);

    // The shared eye slot gets the mono matrices; SetupStereoEyes writes the slots of the separate
    // eyes.
    device->SetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixCameraInverseProjection, inverseProjection);
    device->SetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixWorldToCamera, view);
    device->SetStereoMatrix(kStereoscopicEyeShared, kStereoMatrixCameraToWorld, inverseView);
}

// ---- clear ----

Material* Camera::GetSkyboxMaterial() const
{
    // No skybox component is registered, so the scene's render settings name the sky.
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void Camera::RenderSkybox()
{
    // Uses the same test as Clear, which leaves the colour untouched in just this case because the
    // sky will cover it. The command buffers around the sky are skipped together with it.
    if (m_State.m_ClearFlags != kCameraClearSkybox || GetSkyboxMaterial() == nullptr)
        return;
    RenderCameraCommandBuffers(*this, 14, GetSharedPassContext());
    ::RenderSkybox(GetSkyboxMaterial(), *this);
    RenderCameraCommandBuffers(*this, 15, GetSharedPassContext());
}

void Camera::Clear(bool colorOnly)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const Material* skybox = GetSkyboxMaterial();
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t mode = kCameraClearSkybox;
    // A camera set to skybox without a sky material also comes through here: mode stays skybox,
    // but the switch then picks a full clear with the background colour.
    if (skybox == nullptr || m_State.m_ClearFlags != kCameraClearSkybox)
    {
        color = CameraClearColorForColorSpace(m_State.m_BackGroundColor, GetActiveColorSpace() == 1);
        mode = m_State.m_ClearFlags;
    }
    uint32_t flags = kGfxClearAll;
    switch (mode)
    {
    case kCameraClearSkybox:
        flags = skybox != nullptr ? uint32_t(kGfxClearDepth | kGfxClearStencil) : uint32_t(kGfxClearAll);
        break;
    case kCameraClearDepth:
        flags = kGfxClearDepth | kGfxClearStencil;
        break;
    case kCameraClearNothing:
        flags = 0;
        break;
    default:
        break;
    }
    // Cuts the choice down to colour, so skybox with a material, depth and nothing all end at 0
    // and no clear is issued.
    if (colorOnly)
        flags &= kGfxClearColor;

    const Rectf region = GetCameraTargetRect();
    if (device->GetSinglePassStereo() != 0)
    {
        const int width = std::max(device->GetActiveRenderTargetWidth(), 1);
        const int height = std::max(device->GetActiveRenderTargetHeight(), 1);
        RectInt rects[2];
        // Mode 1 places the eyes side by side in one target: a width of 1920 gives halves of 960
        // starting at x 0 and x 960. Other modes give both eyes the full target.
        if (device->GetSinglePassStereo() == 1)
        {
            const int half = int(std::floor(float(width) * 0.5f + 0.5f));
            rects[0] = RectInt{0, 0, half, height};
            rects[1] = RectInt{half, 0, half, height};
        }
        else
        {
            rects[0] = RectInt{0, 0, width, height};
            rects[1] = rects[0];
        }
        device->SetStereoScissorRects(rects);
    }
    else
        device->SetScissorRect(RoundRectToInt(region));
    const double start = GetTimeSinceStartup();
    if (flags != 0)
        device->Clear(flags, color, 1.0f, 0);
    device->GetFrameStats().GetDrawStats().clearSeconds += GetTimeSinceStartup() - start;
    // Scissoring ends up off whether or not a clear was issued, and even if it was on before the
    // call.
    device->DisableScissor();
}

// ---- velocity ----

void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManagerIfExists();
    // Moving 0.5 units in a frame of 0.02 seconds gives 0.5 * 50 = 25 units per second. Without a
    // time manager the factor is 0, and so is the velocity.
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    // A zero frame delta has an infinite inverse: such a frame has no velocity.
    const Vector3f velocity = (position - m_State.m_LastPosition) * inverseDelta;
    // The components are tested too, because zero movement times an infinite inverse is not a
    // number, and a very large product can overflow.
    m_State.m_Velocity = std::isfinite(inverseDelta) && std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z)
                             ? velocity
                             : Vector3f(0.0f, 0.0f, 0.0f);
    // Stored even when the velocity was forced to zero, so the next update measures the movement
    // since this one and not a longer stretch.
    m_State.m_LastPosition = position;
}

// ---- stereo ----

bool Camera::BeginSinglePassStereo(GfxDevice& device, ShaderPassContext* passContext, uint32_t renderFlags)
{
    int mode = 0;
    int keyword = -1;
    // The flags are tried in this order and the first match wins. Without a match the device and
    // the keywords stay untouched and the caller learns that no pass has begun.
    if ((renderFlags & 0x2) != 0)
    {
        mode = GetGraphicsCaps().singlePassStereo;
        keyword = kKeywordSinglePassStereo;
    }
    else if ((renderFlags & 0x100) != 0)
    {
        mode = 2;
        keyword = kKeywordStereoInstancingOn;
    }
    else if ((renderFlags & 0x200) != 0)
    {
        mode = GetGraphicsCaps().singlePassStereo;
        keyword = kKeywordStereoMultiviewOn;
    }
    else
        return false;
    device.SetSinglePassStereo(mode);
    if (passContext != nullptr)
        passContext->keywords.Enable(keyword);
    return true;
}

void Camera::EndSinglePassStereo(GfxDevice& device, ShaderPassContext* passContext, uint32_t renderFlags)
{
    // Mode 0 means there is no single pass to end, which makes the call harmless after a
    // SetupStereo that matched no flag.
    if (device.GetSinglePassStereo() == 0)
        return;
    device.SetSinglePassStereo(0);
    if (passContext == nullptr)
        return;
    // The keyword is chosen from the flags and not remembered, so the caller has to pass the same
    // renderFlags as at the matching SetupStereo.
    if ((renderFlags & 0x100) != 0)
        passContext->keywords.Disable(kKeywordStereoInstancingOn);
    else if ((renderFlags & 0x200) != 0)
        passContext->keywords.Disable(kKeywordStereoMultiviewOn);
    else
        passContext->keywords.Disable(kKeywordSinglePassStereo);
}

void Camera::SetupStereo(GfxDevice& device, ShaderPassContext* passContext, uint32_t renderFlags)
{
    if (BeginSinglePassStereo(device, passContext, renderFlags))
        SetupStereoEyes(device, device.GetSinglePassStereo(), false);
}

void Camera::SetupStereoEyes(GfxDevice& device, int singlePassMode, bool depthPass)
{
    IVRDevice* stereo = GetVRDevice();
    const int targetWidth = device.GetActiveRenderTargetWidth();
    const int targetHeight = device.GetActiveRenderTargetHeight();
    for (int eye = 0; eye < 2; ++eye)
    {
        // The target eye value is a bit mask: 1 selects eye 0, 2 selects eye 1 and 3 both. A
        // skipped eye keeps the matrices and viewport it had.
        if ((m_State.m_TargetEye & (1 << eye)) == 0)
            continue;
        const Matrix4x4f projection = GetStereoProjectionMatrix(eye);
        const Matrix4x4f worldToCamera = GetStereoViewMatrix(eye);
        Matrix4x4f inverseProjection;
        InvertMatrix4x4Full(projection, inverseProjection);
        Matrix4x4f view;
        Matrix4x4f inverseView;
        CalculateViewMatrices(worldToCamera, view, inverseView);
        // The view slot takes the matrix just as GetStereoViewMatrix returned it, while the
        // world-to-camera and camera-to-world slots take the pair that CalculateViewMatrices
        // derived from it.
        device.SetStereoMatrix(eye, kStereoMatrixProjection, projection);
        device.SetStereoMatrix(eye, kStereoMatrixView, worldToCamera);
        device.SetStereoMatrix(eye, kStereoMatrixCameraProjection, projection);
        device.SetStereoMatrix(eye, kStereoMatrixCameraInverseProjection, inverseProjection);
        device.SetStereoMatrix(eye, kStereoMatrixWorldToCamera, view);
        device.SetStereoMatrix(eye, kStereoMatrixCameraToWorld, inverseView);

        // Stays in force when there is no VR device or it reports no viewport for this eye.
        RectInt viewport = device.GetViewport();
        Rectf normalized;
        if (stereo != nullptr && stereo->GetEyeViewport(eye, singlePassMode, GetRenderViewportRect(m_CurrentTargetTexture, eye), normalized))
        {
            // The device reports no separate scale for the depth pass, so both passes use the same.
            (void)depthPass;
            // Sizes round up and positions are cut down, so a partly covered pixel stays inside:
            // on a target 1001 wide, a normalized x and width of 0.5 give x 500 and width 501. The
            // size is then limited to that of the target.
            const float width = std::ceil(normalized.width * float(targetWidth));
            const float height = std::ceil(normalized.height * float(targetHeight));
            viewport = RectInt{int(normalized.x * float(targetWidth)), int(normalized.y * float(targetHeight)),
                std::min(int(width), targetWidth), std::min(int(height), targetHeight)};
        }
        device.SetStereoViewport(eye, viewport);
    }
}
