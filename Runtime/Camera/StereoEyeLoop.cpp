// The stereo eye loop: a stereo-enabled camera on an active stereo device is culled once for
// both eyes or once per eye, then rendered one eye at a time or both eyes in one pass, and left
// with the matrices, viewport and aspect it had. Main thread.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace StereoEyeLoopDetail
{
// The render flag of each single-pass mode.
uint32_t SinglePassRenderFlag(int mode)
{
    // Mode 0 and any unlisted value give 0, so or-ing the result into the render flags then
    // changes nothing.
    switch (mode)
    {
        case 1: return kCameraRenderSinglePassStereo;
        case 2: return kCameraRenderStereoInstancing;
        case 3: return kCameraRenderStereoMultiview;
        default: return 0;
    }
}

// The fallback eye render. It holds no state, so one instance can serve every camera.
class DefaultPerformEyeRender final : public Camera::PerformEyeRenderFunction
{
public:
    // The matrices are read back after the render, so the caller gets what the camera holds at
    // that point and not merely what was set before it.
    void Perform(Camera& camera, CullResults& results, uint32_t renderFlags, Matrix4x4f& view, Matrix4x4f& projection) override
    {
        camera.RenderWithDefaultFunctionAndParams(results, GetSharedPassContext(), camera.GetRenderParams(), renderFlags, nullptr);
        view = camera.GetWorldToCameraMatrix();
        projection = camera.GetProjectionMatrix();
    }
};
} // namespace StereoEyeLoopDetail

// The instance is built on the first call and lives until exit; callers borrow it and must not
// delete it.
Camera::PerformEyeRenderFunction& Camera::GetDefaultPerformEyeRenderFunction()
{
    static StereoEyeLoopDetail::DefaultPerformEyeRender s_Default;
    return s_Default;
}

// Runs in a fixed order: save state, take the eye aspect, cull, render, restore. Culling leaves
// its own matrices on the camera, so each render path sets the eye's matrices again before
// drawing.
void Camera::RenderStereo(uint32_t renderFlags, uint32_t cullFlags, PerformEyeRenderFunction* perform)
{
    IVRDevice* device = GetVRDevice();
    // Leaves before anything on the camera has changed, so there is nothing to restore.
    if (perform == nullptr || device == nullptr)
        return;
    m_InStereoEyeRender = true;
    const CameraMatrixState savedMatrices = SaveMatrixState();
    const Rectf savedViewport = m_State.m_NormalizedViewPortRect;
    if (m_State.m_StereoViewMode != 0 && GetStereoSingleCullEnabled())
        m_State.m_StereoViewMode = 2;

    // Target eye 0 renders no eye: first 1, last 0.
    const int first = (m_State.m_TargetEye & 1) != 0 ? 0 : 1;
    // Bit 0 of the target eye is eye 0 and bit 1 is eye 1: 3 gives the range 0 to 1, 1 gives 0 to
    // 0, and 2 gives 1 to 1.
    const int last = (m_State.m_TargetEye & 2) != 0 ? 1 : 0;
    const int mode = GetSinglePassStereoMode();
    float aspect = m_State.m_Aspect;
    // The device starts from the camera's aspect, and its answer is kept only when it returns
    // true.
    if (device->GetEyeAspect(first, mode, savedViewport, aspect))
        m_State.m_Aspect = aspect;
    // The aspect may just have changed, so a projection built from the old one must not be reused.
    MarkProjectionDirty();
    m_State.m_ImplicitAspect = false;

    const bool shared = GetStereoCullingSupported();
    device->BeginCameraStereoRender(*this, shared);
    // A shared cull fills slot 0 only; otherwise each culled eye fills the slot of its own index.
    CullResults results[2];
    if (shared)
    {
        Matrix4x4f view, projection;
        float separation = 0.0f;
        // When the device has no combined matrices, the shared cull runs with those the camera
        // already has.
        if (device->GetCombinedCullingMatrices(view, projection, separation))
        {
            SetWorldToCameraMatrix(view);
            SetProjectionMatrix(projection);
        }
        Cull(results[0], cullFlags | 8u);
    }
    else
    {
        m_InStereoEyeRender = false;
        for (int eye = first; eye <= last; ++eye)
        {
            SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
            SetProjectionMatrix(GetStereoProjectionMatrix(eye));
            Cull(results[eye], cullFlags);
        }
    }
    UpdateVelocity();

    const bool bothEyes = (m_State.m_TargetEye & 3) == 3;
    // Both cases need a shared cull and a nonzero mode; a camera that does not target both eyes
    // also needs GetSinglePassStereo. Target eye 3 with mode 2 and a shared cull takes one pass,
    // but with separate culls it goes through the eye loop.
    const bool singlePass = (bothEyes && mode != 0 && shared) || (!bothEyes && shared && mode != 0 && GetSinglePassStereo());
    Matrix4x4f drawnView, drawnProjection;
    if (singlePass)
    {
        if (GfxDevice* gfx = GetGfxDevice())
            gfx->SetStereoActiveEye(m_State.m_TargetEye);
        device->BeginEyeRender(*this, 0, mode);
        // The camera itself carries eye 0's matrices in the single pass.
        SetWorldToCameraMatrix(GetStereoViewMatrix(0));
        SetProjectionMatrix(GetStereoProjectionMatrix(0));
        perform->Perform(*this, results[0], renderFlags | StereoEyeLoopDetail::SinglePassRenderFlag(mode), drawnView, drawnProjection);
        device->EndEyeRender(*this, 0, drawnView, drawnProjection);
    }
    else
    {
        CallbackArrayWithArgs<bool, int>& eyeCallbacks = EngineCallbackLists::Get().stereoEyeRender;
        for (int eye = first; eye <= last; ++eye)
        {
            // Listeners are called twice per eye, with true before the device begins the eye and
            // with false after, before any drawing.
            eyeCallbacks.Invoke(true, eye);
            device->BeginEyeRender(*this, eye, 0);
            eyeCallbacks.Invoke(false, eye);
            if (m_EyeNonJitteredProjectionSet[eye])
            {
                m_UseEyeNonJitteredProjection = true;
                // Eye 1 copies from the slot one past eye 0's, so the general slot holds the
                // current eye's matrix while it renders.
                m_ViewProjectionHistory[kHistoryNonJitteredProjection] = m_ViewProjectionHistory[kHistoryNonJitteredEyeProjection0 + eye];
            }
            SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
            SetProjectionMatrix(GetStereoProjectionMatrix(eye));
            perform->Perform(*this, results[shared ? 0 : eye], renderFlags, drawnView, drawnProjection);
            // The device receives the matrices that perform reported, which may differ from those
            // set above.
            device->EndEyeRender(*this, eye, drawnView, drawnProjection);
            // Puts the viewport back so that the next eye starts from the same rectangle.
            SetNormalizedViewportRect(savedViewport);
            if (m_State.m_ImplicitAspect)
                ResetAspect();
        }
    }

    m_InStereoEyeRender = false;
    if (PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap())
        perCamera->ResizeCameraList(GetInstanceID(), 0);
    // Perform may have left another target current, so the camera's own is made active again
    // before the viewport is put back.
    m_CurrentTargetTexture = GetTargetRenderTexture();
    ActivateRenderTarget();
    SetNormalizedViewportRect(savedViewport);
    RestoreMatrixState(savedMatrices);
    ResetAspect();
}
