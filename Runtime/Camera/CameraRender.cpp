// The render entry of a camera: what happens, in order, between the decision to draw a culled
// camera and the moment its loops issue commands: the script messages around it, the guards
// against re-entry, the shared renderer data and set-up, the perform function (the render
// loops by default), the post-render steps and the clean-up; and a script's complete render
// outside the render manager. Main thread.
#include <mutex>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

extern MessageIdentifier kPreRender;
extern MessageIdentifier kPostRender;

namespace
{
// Sits just above the six low bits that Render keeps with the mask 0x3F, so that mask strips this
// bit and nothing below it.
constexpr uint32_t kHideFlagDontAllowDestruction = 0x40;

// Calls a managed camera event ("FireOnPreRender", "FireOnPostRender") when scripts run.
void InvokeManagedCameraEvent(Camera& camera, ScriptingMethodPtr method)
{
    IScriptingObjectServices* services = GetScriptingObjectServices();
    if (services == nullptr || !services->IsScriptingManagerPresent() || method == nullptr)
        return;
    // The managed event is static, so the camera goes along as its one argument, in the form of
    // its managed wrapper.
    const ScriptingObjectPtr wrapper = Scripting::GetOrCreateWrapper(&camera);
    Scripting::InvokeStatic(method, &wrapper, 1);
}

// Clears the camera's "rendering" mark however the render is left: an early stop that kept it
// set would refuse every later render of the camera.
// The component of that type on the camera's game object while it is enabled, else null.
template <class T>
T* GetEnabledComponent(Camera& camera, const TypeRecord& type)
{
    GameObject* go = camera.GetGameObject();
    Component* component = go != nullptr ? go->QueryComponentByType(type) : nullptr;
    // The cast is unchecked, so type has to be the record of T itself, as in the calls for
    // FlareLayer and GUILayer. A camera without a game object yields null as well.
    T* typed = static_cast<T*>(component);
    return typed != nullptr && typed->GetEnabled() ? typed : nullptr;
}

// Draws the flares of the camera when its game object has an enabled flare layer.
void RenderFlaresOfCamera(Camera& camera)
{
    FlareManager* flares = GetFlareManager();
    if (flares != nullptr && GetEnabledComponent<FlareLayer>(camera, ClassType::FlareLayer) != nullptr)
        flares->RenderFlares(camera.GetWorldToCameraMatrix());
}

// Holds a reference, so the camera must outlive the scope. On its normal way out Render clears the
// mark itself and the destructor repeats that without effect; it matters for the return after the
// script messages.
struct RenderingMarkScope
{
    Camera& camera;
    ~RenderingMarkScope() { camera.SetIsRendering(false); }
};
} // namespace

void Camera::DefaultPerformRenderFunction::Perform(Camera& camera, int renderingPath, CullResults& results)
{
    // GetRenderLoop returns the same object whose context Render has just filled, so the context
    // reaches the loops without being passed along.
    DoRenderLoop(*camera.GetRenderLoop(), renderingPath, results, nullptr, false);
}

Camera::PerformRenderFunction& Camera::GetDefaultPerformRenderFunction()
{
    // Built on the first call and shared by all cameras, so the returned reference stays valid for
    // later renders.
    static DefaultPerformRenderFunction s_Default;
    return s_Default;
}

CameraRenderLoop* Camera::GetRenderLoop()
{
    if (m_RenderLoop == nullptr)
        m_RenderLoop = CameraRenderLoop::Create();
    return m_RenderLoop;
}

void Camera::CleanupAfterRender()
{
    // Tests the field instead of calling GetRenderLoop, which would create a loop merely to
    // release its context.
    if (m_RenderLoop != nullptr)
        ReleaseRenderLoopContext(*m_RenderLoop);
    ReleaseDepthTextures();
    if (m_CommandBuffers != nullptr)
        ReleaseAllExecutionResources(*m_CommandBuffers);
}

// Results must have been culled beforehand, otherwise nothing happens. A null perform selects the
// render loops and null params select the camera's own parameters. The hook runs in the
// post-render part, and there it is skipped when the results carry a replacement shader.
void Camera::Render(CullResults& results, ShaderPassContext* passContext, uint32_t flags, PerformRenderFunction* perform,
    CameraRenderHook hook, const CameraRenderParams* params)
{
    if (!IsValidToRender() || !results.culled)
        return;
    // Reached, for example, when a script's OnPreRender renders its own camera. This return comes
    // before the scope object exists, so the mark of the outer render stays set.
    if (m_IsRendering)
    {
        WarningStringObject(
            "Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camera.CopyFrom) if you wish to do this.",
            GetInstanceID());
        return;
    }
    // Without a device (a process without graphics) the render still runs its steps and script
    // messages; only the drawing is left out.
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && !device->IsInsideFrame())
        device->BeginFrame();
    // Set before the callback list runs, so a callback that renders this same camera is turned
    // away by the test above.
    m_IsRendering = true;
    InvokeCameraCallbackList(EngineCallbackLists::Get().cameraWillRender, *this);
    const RenderingMarkScope renderingMark{*this};
    // One flag mutes the pre-render and post-render messages, both managed events and the GUI
    // layer.
    const bool scriptMessages = (flags & kCameraRenderNoScriptMessages) == 0;
    if (scriptMessages)
    {
        RendererScene* scene = GetRendererScene();
        if (scene != nullptr)
            scene->SetBusy(true);
        // While the camera's scripts run, a script may not destroy it.
        const uint32_t hideFlags = GetHideFlags();
        const bool destructionAllowed = IsDestructionAllowed();
        // Hide flags of 0x05 become 0x45 while the scripts run and return to 0x05 afterwards.
        SetHideFlags((hideFlags & 0x3Fu) | kHideFlagDontAllowDestruction);
        SetDestructionAllowed(false);
        RenderTexture* target = m_CurrentTargetTexture;
        MessageData data;
        SendMessageAny(kPreRender, data);
        // The message may have given the camera another target texture; the viewport then has to
        // be worked out again for the new one.
        if (m_CurrentTargetTexture != target)
            SetupViewport();
        InvokeManagedCameraEvent(*this, GetCoreScriptingClasses().fireOnPreRender);
        // Starts from the current flags, not the saved copy, so low bits that a script changed
        // stay changed. A camera that had the destruction bit before the scripts ran keeps it.
        if ((hideFlags & kHideFlagDontAllowDestruction) == 0)
            SetHideFlags(GetHideFlags() & 0x3Fu);
        SetDestructionAllowed(destructionAllowed);
        if (scene != nullptr)
            scene->SetBusy(false);
    }
    // Callbacks and scripts have run since the test at the top and may have changed the camera, so
    // it is asked again. The scope object clears the rendering mark on this return.
    if (!IsValidToRender())
    {
        WarningStringObject("After executing OnPreRender callback Camera is no longer valid to render.", GetInstanceID());
        return;
    }
    UpdateAllRenderers();
    m_CurrentTargetTexture = GetTargetRenderTexture();
    SharedRendererData* shared = GetSharedRendererData(results);
    UpdateDepthTextures(results, passContext, flags);
    RenderManager& manager = GetRenderManager();
    // Within a camera stack the stack's target replaces the camera's own. This has to precede
    // SetupRender, which derives the HDR state and, when asked, the viewport from
    // m_CurrentTargetTexture.
    if (CameraStackState* stack = manager.GetCurrentStackState())
        m_CurrentTargetTexture = GetStackRenderTarget(*stack);
    SetupRender(passContext, params != nullptr ? *params : GetRenderParams(), flags);
    // A camera that became invalid during set-up skips the loops but, unlike at the return above,
    // still passes through the post-render test and the clean-up.
    if (IsValidToRender())
    {
        CameraRenderLoop& holder = *GetRenderLoop();
        // The default perform function fetches this same loop object, so its context must be
        // filled before Perform runs. CleanupAfterRender releases it.
        CreateRenderLoopContext(*this, shared, &holder.context);
        if (device != nullptr)
            SetupStereo(*device, passContext, flags);
        // Concerns the first camera of a stack that draws into an intermediate target and clears
        // no colour: what the final target already shows has to remain visible behind it, so it is
        // copied over before the loops draw.
        if (const CameraStackState* stack = manager.GetCurrentStackState())
            if (stack->targetType != kStackTargetTexture && stack->targetType != kStackTargetBackBuffer && stack->currentCamera == this &&
                stack->firstCamera == this && (m_State.m_ClearFlags == kCameraClearDepth || m_State.m_ClearFlags == kCameraClearNothing))
                CopyTargetToIntermediate();
        PerformRenderFunction& function = perform != nullptr ? *perform : GetDefaultPerformRenderFunction();
        function.Perform(*this, results.renderingPath, results);
        if (scriptMessages)
        {
            MessageData data;
            SendMessageAny(kPostRender, data);
            InvokeManagedCameraEvent(*this, GetCoreScriptingClasses().fireOnPostRender);
        }
        if (device != nullptr)
        {
            EndSinglePassStereo(*device, passContext, flags);
            device->SetOddNegativeScale(false);
        }
        Shader::ProcessDeferredShaderUpdates();
    }
    // Asked after the post-render scripts, which may have disabled the camera. In that case
    // flares, hook, GUI and image effects are dropped unless the flag demands them. The answer is
    // kept for the last command buffers below.
    const bool postRender = (flags & kCameraRenderEvenIfInactive) != 0 || IsActiveAndEnabled();
    if (postRender)
    {
        // Stereo was ended after the loops, so it is opened again for the post-render draws and
        // closed once the image effects are done.
        if (device != nullptr)
            SetupStereo(*device, passContext, flags);
        // Lens flares, the hook, then the scripts' "OnRenderObject" and the GUI layer.
        if (results.replacementShader == nullptr)
        {
            RenderCameraCommandBuffers(*this, 23, passContext);
            RenderFlaresOfCamera(*this);
            if (hook != nullptr)
                hook(*this);
            RenderCameraCommandBuffers(*this, 24, passContext);
            manager.InvokeOnRenderObject();
            // The layer takes the pass context by reference, so without one the GUI is skipped.
            if (scriptMessages && passContext != nullptr)
                if (GUILayer* layer = GetEnabledComponent<GUILayer>(*this, ClassType::GUILayer))
                    layer->Render(m_State.m_CullingMask, *passContext, GetPixelRect());
        }
        // SetupRender left the stereo buffer mode at 0, so it is derived again ahead of the image
        // effects.
        SetupStereoBufferMode();
        RenderCameraCommandBuffers(*this, 18, passContext);
        RenderImageEffects();
        RenderCameraCommandBuffers(*this, 19, passContext);
        if (device != nullptr)
            EndSinglePassStereo(*device, passContext, flags);
    }
    // Goes back from a stack's target to the camera's own; during a stereo eye render the current
    // target is left in place.
    if (!m_InStereoEyeRender)
        m_CurrentTargetTexture = GetTargetRenderTexture();
    // Cleared ahead of the last command buffers, so while they run the camera no longer counts as
    // rendering.
    m_IsRendering = false;
    if (postRender)
        RenderCameraCommandBuffers(*this, 20, passContext);
    // Comes last because it releases the depth textures and the execution resources of the command
    // buffers.
    CleanupAfterRender();
}

void Camera::CopyTargetToIntermediate()
{
    RenderTexture* final = GetTargetRenderTexture();
    RenderTexture* intermediate = m_CurrentTargetTexture;
    if (intermediate == nullptr || intermediate == final)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    RectInt rect = GetPixelRectInt();
    // Without top-down texture coordinates the rectangle in a final texture is counted from the
    // opposite edge: height 1080, y 100 and a rectangle height of 200 give 1080 - 100 - 200 = 780.
    // For the back buffer y stays as it is.
    if (final != nullptr && !GetGraphicsCaps().usesTopDownTextureCoords)
        rect.y = final->GetHeight() - rect.y - rect.height;
    RenderTexture* previous = RenderTexture::GetActive();
    // The region of the final target (or back buffer) into the intermediate, straight: both are
    // single-sampled here.
    if (final != nullptr)
        RenderTexture::SetActive(final, 0, -1, 0, 0);
    else
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    intermediate->GrabPixels(rect.x, rect.y, rect.width, rect.height);
    // Clear issues no device clear for a camera in this mode, so the depth and stencil of the
    // intermediate get their starting values here.
    if (m_State.m_ClearFlags == kCameraClearNothing)
    {
        RenderTexture::SetActive(intermediate, 0, -1, 0, 0);
        device->Clear(kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    }
    RenderTexture::SetActive(previous, 0, -1, 0, 0);
}

void Camera::StandaloneRender(uint32_t flags, Shader* replacementShader, const char* replacementTag, PerformRenderFunction* perform)
{
    // A separate mark from m_IsRendering, which Render sets much later: it stops recursion from
    // the before-render hooks and callbacks below.
    if (m_InStandaloneRender)
        return;
    m_InStandaloneRender = true;
    UpdateAllRenderers();
    // What a frame prepares before its cameras render is prepared for this one camera: the
    // player's two before-render hooks (the canvases placed, then updated), then the list.
    if (m_State.m_CameraType != kCameraTypeNoBeforeRenderHooks)
    {
        CallPlayerLoopSubSlot(kPlayerLoopSubSlotCanvasStep1);
        CallPlayerLoopSubSlot(kPlayerLoopSubSlotCanvasStep2);
        InvokeCameraCallbackList(EngineCallbackLists::Get().beforeStandaloneRender, *this);
    }
    RenderManager& manager = GetRenderManager();
    Camera* savedCamera = manager.GetCurrentCamera();
    CameraStackState* savedStack = manager.GetCurrentStackState();
    GfxDevice* device = GetGfxDevice();
    // Governs both the saved device state and the manager's current camera. Everything is read
    // before the stack scope and the render change it.
    const bool restore = (flags & kCameraRenderNoStateRestore) == 0 && device != nullptr;
    RectInt viewport, scissor;
    bool scissorOn = false;
    RenderTexture* activeTexture = RenderTexture::GetActive();
    Matrix4x4f view, projection;
    if (restore)
    {
        viewport = device->GetViewport();
        scissorOn = device->IsScissorEnabled();
        scissor = device->GetScissorRect();
        view = device->GetViewMatrix();
        projection = device->GetProjectionMatrix();
    }
    {
        StandaloneCameraStackScope stackScope(*this);
        if (IsAspectImplicit())
            ResetAspect();
        // Remembers who opened the frame: a call from inside a running frame must leave the ending
        // to whoever began it.
        bool beganFrame = false;
        if (device != nullptr && !device->IsInsideFrame())
        {
            device->BeginFrame();
            beganFrame = true;
            // Both the frame and the standalone mark are undone by hand here, since no scope
            // object does it on this path.
            if (!device->IsValidState())
            {
                device->EndFrame();
                m_InStandaloneRender = false;
                return;
            }
        }
        UpdateVelocity();
        {
            CullResults results;
            StandaloneCull(replacementShader, replacementTag, results);
            Render(results, GetSharedPassContext(), flags | (replacementShader != nullptr ? 0x41u : 0x1u), perform, nullptr);
            if (PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap())
                perCamera->ResizeCameraList(GetInstanceID(), 0);
        }
        if (restore)
        {
            manager.SetCurrentCamera(savedCamera, savedStack);
            // Render flags of 0 leave out SetupViewport, so this reloads the outer camera's shader
            // values and matrices but not its target. It has to come before the lines below,
            // because it writes the projection and view matrices and the saved ones must win.
            if (savedCamera != nullptr)
                savedCamera->SetupRender(GetSharedPassContext(), savedCamera->GetRenderParams(), 0);
            RenderTexture::SetActive(activeTexture, 0, -1, 0, 0);
            device->SetViewport(viewport);
            if (scissorOn)
                device->SetScissorRect(scissor);
            else
                device->DisableScissor();
            device->SetProjectionMatrix(projection);
            device->SetViewMatrix(view);
        }
        if (beganFrame)
            device->EndFrame();
    }
    m_InStandaloneRender = false;
}
