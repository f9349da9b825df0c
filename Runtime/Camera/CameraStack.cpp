/*
 * Groups neighbouring cameras with equal target keys into stacks and decides what each stack draws
 * into. BuildCameraStacks merges the cameras' settings, BeginCameraStack copies the result into a
 * CameraStackState and picks a target type, and the target getters then switch on that type and
 * the current camera. The stereo pair and the built-in temporaries come from the temporary pool on
 * first request and stay in the state until ReleaseStackTextures gives them back. A state must
 * therefore be begun before its targets are asked for, and EndStereoCameraStack must run before
 * the release because it hands over the pair.
 */
#include "Runtime/Camera/CameraStack.h"

#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Stacks hold instance ids, not pointers, so a camera destroyed after the stacks were built
// resolves to null here. The type check must come before the static_cast, since an id may name an
// object of another class.
Camera* StackCameraFromId(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Camera) ? static_cast<Camera*>(object) : nullptr;
}

bool ActiveTierUsesHDR()
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    return settings != nullptr && settings->GetCurrentTierSettings().useHDR;
}

int ActiveTierHDRMode()
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    return settings != nullptr ? settings->GetCurrentTierSettings().hdrMode : 0;
}

// Uses the resolved rendering path, and counts both path 2 and path 3 as deferred.
bool CameraDrawsDeferred(Camera& camera)
{
    const int path = camera.ResolveRenderingPath();
    return path == 2 || path == 3;
}

// No image-effect lists exist yet: a camera is forced into an intermediate by its own flag.
bool CameraForcesIntoRT(const Camera& camera)
{
    return camera.GetForceIntoRT();
}

bool CameraAllowsDynamicResolution(const Camera& camera)
{
    return camera.GetAllowDynamicResolution() && GetGraphicsCaps().hasDynamicResolution;
}

// Cameras hold no rendering command buffers yet.
bool CameraHasCommandBuffers(const Camera& camera)
{
    return camera.HasCommandBuffers();
}

RenderTexture* EyeTexture(uint32_t eye)
{
    IVRDevice* device = GetVRDevice();
    return device != nullptr ? device->GetEyeTexture(eye) : nullptr;
}

// x rounded half up, as eye-relative sizes are.
int RoundHalfUp(float x)
{
    // A half goes up, towards positive infinity: an eye 1001 wide at viewport width 0.5 gives
    // 500.5, which becomes 501.
    return static_cast<int>(std::floor(x + 0.5f));
}

// Takes the pair from the pool once per state. The guard is the allocated flag and not the
// pointers, so a pool that returned null is not asked again until the pair is released. Non-stereo
// intermediates use the same holder, with just the left texture.
void AllocateStereoPair(CameraStackState& state)
{
    if (state.stereoTexture.allocated)
        return;
    // The target type selects the descriptor, so it must be computed before the first allocation.
    const bool stereo = state.targetType == kStackTargetStereoIntermediate || state.targetType == kStackTargetStereoResolve;
    RenderTextureDescriptor desc = stereo ? GetStackStereoIntermediateDesc(state) : GetStackIntermediateDesc(state);
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTextureDescriptor left = desc;
    state.stereoTexture.left = pool.GetTempBuffer(left);
    // For other VR usages right stays null, and Get then returns left for both eyes.
    if (desc.vrUsage == 1)
    {
        RenderTextureDescriptor right = desc;
        state.stereoTexture.right = pool.GetTempBuffer(right);
    }
    state.stereoTexture.allocated = true;
}

void ReleaseStereoPair(StereoRenderTexture& pair)
{
    if (!pair.allocated)
        return;
    RenderBufferManager& pool = GetRenderBufferManager();
    pool.ReleaseTempBuffer(pair.left);
    pool.ReleaseTempBuffer(pair.right);
    // Resetting the holder clears the allocated flag, so a second release returns early and a
    // later request allocates afresh.
    pair = StereoRenderTexture();
}

bool SurfaceUsesDynamicScale(const RenderSurfaceBase* surface)
{
    return (surface->flags & kSurfaceCreateDynamicScale) != 0;
}

// Picks among the three stereo types. Drawing straight into the eye texture needs a full viewport,
// an existing eye texture, the first stack, and no HDR, deferred path, command buffers or forced
// intermediate; if one condition fails, the stack goes through the stereo intermediate.
CameraStackTargetType ComputeStereoStackTargetType(const CameraStackState& state)
{
    const Rectf& v = state.key.viewport;
    // Allows a small tolerance, unlike CameraStackKeysEqual, which compares viewports exactly.
    const bool fullViewport =
        std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f && std::fabs(v.width - 1.0f) <= 1e-6f && std::fabs(v.height - 1.0f) <= 1e-6f;
    const bool direct = fullViewport && EyeTexture(0) != nullptr && !state.forceIntoRT && !state.hdr && !state.deferred &&
                        !state.hasCommandBuffers && state.isFirstStack;
    if (!direct)
        return kStackTargetStereoIntermediate;
    if (!state.msaa)
        return kStackTargetStereoEyeTexture;
    const GraphicsCaps& caps = GetGraphicsCaps();
    IVRDevice* device = GetVRDevice();
    // Multisampled stacks in modes 5 and 2 need the matching device capability to draw straight
    // into the eye texture; without it they draw into the pair and the type tells the device to
    // resolve it.
    switch (device != nullptr ? device->GetEyeTextureMode() : 2)
    {
    case 5:
        return caps.hasMultiSample2DArray ? kStackTargetStereoEyeTexture : kStackTargetStereoResolve;
    case 2:
        return caps.hasMultiSampleAutoResolve ? kStackTargetStereoEyeTexture : kStackTargetStereoResolve;
    default:
        return kStackTargetStereoEyeTexture;
    }
}
} // namespace

RenderTexture* GetStackStereoTarget(CameraStackState& state, bool intermediate)
{
    // A camera is final when it is the last one or stands for one of the eyes. With cameras A, B,
    // C where C targets eye 1 and B is stereo, BeginCameraStack makes C the left and B the right
    // eye camera, so A draws into the pair while B and C reach the eye texture, unless the caller
    // asks for the intermediate.
    const bool notFinal =
        state.currentCamera != state.leftEyeCamera && state.currentCamera != state.rightEyeCamera && state.currentCamera != state.lastCamera;
    switch (state.targetType)
    {
    // Every camera, the final ones included, draws into the pair here, because the device takes
    // the image from it in EndStereoCameraStack.
    case kStackTargetStereoResolve:
        AllocateStereoPair(state);
        return state.stereoTexture.Get(state.eyeIndex);
    case kStackTargetStereoEyeTexture:
        return EyeTexture(state.eyeIndex);
    case kStackTargetStereoIntermediate:
        if (intermediate || notFinal)
        {
            AllocateStereoPair(state);
            return state.stereoTexture.Get(state.eyeIndex);
        }
        return EyeTexture(state.eyeIndex);
    default:
        ErrorString(Format("Unknown camera stack stereo target type: %d.", static_cast<int>(state.targetType)));
        return nullptr;
    }
}

CameraStackKey MakeCameraStackKey(const Camera& camera)
{
    CameraStackKey key;
    key.viewport = camera.GetNormalizedViewportRect();
    // The camera repairs a viewport that is not finite; an unrepaired one would make a key that
    // is unequal to itself.
    AssertMsg(std::isfinite(key.viewport.x) && std::isfinite(key.viewport.y) && std::isfinite(key.viewport.width) &&
                  std::isfinite(key.viewport.height),
        "A camera stack key needs a finite viewport");
    // This may create the texture's surfaces, and it is null when they cannot be made. The id
    // below still tells such cameras apart.
    key.targetTexture = camera.GetTargetRenderTexture();
    // The stored id counts only while it resolves to a live render texture; a stale one is treated
    // as no target.
    key.targetTextureID = camera.GetTargetTexture() != nullptr ? camera.GetState().m_TargetTexture : 0;
    GfxDevice* device = GetGfxDevice();
    RenderSurfaceBase* backBuffer = device != nullptr ? device->GetBackBufferColorSurface() : nullptr;
    for (int i = 0; i < kCameraStackColorSurfaces; ++i)
    {
        key.colorSurfaces[i] = camera.GetTargetColorBuffer(i);
        // A camera aimed at the screen holds the back buffer's own surface in slot 0, so it must
        // be left out, or ComputeStackTargetType would take the screen for explicit target
        // buffers.
        if (key.colorSurfaces[i] != nullptr && key.colorSurfaces[i] != backBuffer)
            ++key.offscreenColorCount;
    }
    key.depthSurface = camera.GetTargetDepthBuffer();
    key.stereo = camera.GetStereoEnabled();
    key.singlePassMode = camera.GetSinglePassStereoMode();
    return key;
}

bool CameraStackKeysEqual(const CameraStackKey& a, const CameraStackKey& b)
{
    // Exact comparison means that widths 0.5 and 0.5000001 end up in different stacks.
    if (a.viewport.x != b.viewport.x || a.viewport.y != b.viewport.y || a.viewport.width != b.viewport.width ||
        a.viewport.height != b.viewport.height)
        return false;
    if (a.targetTexture != b.targetTexture || a.targetTextureID != b.targetTextureID || a.depthSurface != b.depthSurface || a.stereo != b.stereo)
        return false;
    for (int i = 0; i < kCameraStackColorSurfaces; ++i)
        if (a.colorSurfaces[i] != b.colorSurfaces[i])
            return false;
    return true;
}

void BuildCameraStacks(const dynamic_array<int32_t>& cameraIds, dynamic_array<CameraStack>& stacks)
{
    stacks.clear();
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    for (int32_t id : cameraIds)
    {
        Camera* camera = StackCameraFromId(id);
        if (camera != nullptr && camera->GetEnabled())
            cameras.push_back(camera);
    }
    // The code below reads numbers[0] and numbers.back(), so an empty list must leave here, with
    // stacks already cleared.
    if (cameras.empty())
        return;
    dynamic_array<CameraStackKey> keys(kMemTempAlloc);
    keys.resize_uninitialized(cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i)
        keys[i] = MakeCameraStackKey(*cameras[i]);
    // Neighbours only: a camera joins the stack of the camera just before it when the keys match.
    dynamic_array<int> numbers(kMemTempAlloc);
    numbers.resize_uninitialized(cameras.size());
    numbers[0] = 0;
    // Each number equals the previous one or is one higher. Keys A, A, B, A give 0, 0, 1, 2: the
    // last A opens a third stack instead of joining the first, which keeps the drawing order.
    for (size_t i = 1; i < cameras.size(); ++i)
        numbers[i] = CameraStackKeysEqual(keys[i], keys[i - 1]) ? numbers[i - 1] : numbers[i - 1] + 1;
    // Numbers start at 0, so the stack count is the last number plus one.
    stacks.resize_initialized(static_cast<size_t>(numbers.back()) + 1);
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        Camera& camera = *cameras[i];
        CameraStack& stack = stacks[numbers[i]];
        stack.cameras.push_back(camera.GetInstanceID());
        // The flags are merged with OR, so one camera that asks for HDR, deferred or an
        // intermediate decides for the whole stack.
        stack.forceIntoRT |= CameraForcesIntoRT(camera);
        stack.hdr |= camera.GetHDR();
        stack.msaa |= camera.GetAllowMSAA();
        stack.dynamicResolution |= CameraAllowsDynamicResolution(camera);
        stack.hasCommandBuffers |= CameraHasCommandBuffers(camera);
        stack.deferred |= CameraDrawsDeferred(camera);
        stack.key = keys[i];
    }
    const bool multisampled = GetCameraMSAASampleCount() > 1;
    const bool tierHDR = ActiveTierUsesHDR();
    for (CameraStack& stack : stacks)
    {
        // This must wait until all cameras are merged: a single deferred camera turns
        // multisampling off for the stack, even if it comes last.
        if (stack.deferred || !multisampled)
            stack.msaa = false;
        stack.hdr = stack.hdr && tierHDR;
    }
}

// Leaves the eye index, the current camera and any held textures as they were. Textures of an
// earlier stack must be released first, or its stereo pair would be reused with the old size and
// format.
void BeginCameraStack(CameraStackState& state, const CameraStack& stack, bool isFirstStack)
{
    state.forceIntoRT = stack.forceIntoRT;
    state.hdr = stack.hdr;
    state.deferred = stack.deferred;
    state.msaa = stack.msaa;
    state.dynamicResolution = stack.dynamicResolution;
    state.hasCommandBuffers = stack.hasCommandBuffers;
    state.key = stack.key;
    state.isFirstStack = isFirstStack;
    const size_t count = stack.cameras.size();
    Camera* last = count != 0 ? StackCameraFromId(stack.cameras[count - 1]) : nullptr;
    state.leftEyeCamera = last != nullptr && last->GetTargetEye() == 1 ? last : nullptr;
    state.rightEyeCamera = last != nullptr && last->GetTargetEye() == 2 ? last : nullptr;
    // When the last camera targets one eye and the one before it is stereo, the two are taken as a
    // pair and both count as final in GetStackStereoTarget.
    if (count >= 2)
    {
        Camera* beforeLast = StackCameraFromId(stack.cameras[count - 2]);
        if (beforeLast != nullptr && beforeLast->GetStereoEnabled())
        {
            // The null test matters: with the last camera gone, both eye cameras are null too and
            // the comparison alone would succeed.
            if (last == state.leftEyeCamera && last != nullptr)
                state.rightEyeCamera = beforeLast;
            else if (last == state.rightEyeCamera && last != nullptr)
                state.leftEyeCamera = beforeLast;
        }
    }
    // Reads the flags, the key and isFirstStack, so all of them must be set above.
    state.targetType = ComputeStackTargetType(state);
    state.firstCamera = count != 0 ? StackCameraFromId(stack.cameras[0]) : nullptr;
    state.lastCamera = last;
    if (IVRDevice* device = GetVRDevice())
        device->OnCameraStackBegin(!state.deferred);
}

void SetStackCurrentCamera(CameraStackState& state, Camera* camera)
{
    state.currentCamera = camera;
}

void EndStereoCameraStack(CameraStackState& state)
{
    IVRDevice* device = GetVRDevice();
    // Relies on the enum order: the three stereo types are the values from 3 up.
    if (device == nullptr || state.targetType < kStackTargetStereoIntermediate)
        return;
    device->SubmitStereoIntermediate(state.stereoTexture.left, state.stereoTexture.right, state.targetType == kStackTargetStereoResolve,
        state.currentCamera);
    device->OnCameraStackEnd();
}

void ReleaseStackTextures(CameraStackState& state)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    // Clearing each slot makes GetTemporaryBuiltinRenderTexture fetch a new texture next time
    // instead of returning one that the pool may have lent to someone else.
    for (RenderTexture*& texture : state.builtinTextures)
    {
        pool.ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    ReleaseStereoPair(state.stereoTexture);
}

// Applies to one camera the rules that BuildCameraStacks applies to a group. The camera is first,
// last and current at once, and the stack counts as the first, so a stereo camera can still
// qualify for direct drawing into the eye texture.
RenderTexture* BeginStandaloneCameraStack(CameraStackState& state, Camera& camera)
{
    state.isFirstStack = true;
    state.forceIntoRT = CameraForcesIntoRT(camera);
    state.hdr = camera.GetHDR() && ActiveTierUsesHDR();
    state.deferred = CameraDrawsDeferred(camera);
    state.msaa = !state.deferred && camera.GetAllowMSAA() && GetCameraMSAASampleCount() > 1;
    state.dynamicResolution = CameraAllowsDynamicResolution(camera);
    state.hasCommandBuffers = CameraHasCommandBuffers(camera);
    state.key = MakeCameraStackKey(camera);
    state.currentCamera = state.firstCamera = state.lastCamera = &camera;
    state.targetType = ComputeStackTargetType(state);
    // For intermediate types this already takes the texture from the pool, so the state must later
    // go through ReleaseStackTextures.
    RenderTexture* target = GetStackRenderTarget(state);
    camera.SetCurrentTargetTexture(target);
    return target;
}

StandaloneCameraStackScope::StandaloneCameraStackScope(Camera& camera)
{
    RenderManager& manager = GetRenderManager();
    // The previous camera and state are saved before being replaced, so scopes can nest, provided
    // they end in reverse order.
    m_SavedCamera = manager.GetCurrentCamera();
    m_SavedState = manager.GetCurrentStackState();
    m_State.Reset();
    manager.SetCurrentCamera(&camera, &m_State);
    BeginStandaloneCameraStack(m_State, camera);
}

StandaloneCameraStackScope::~StandaloneCameraStackScope()
{
    ReleaseStackTextures(m_State);
    GetRenderManager().SetCurrentCamera(m_SavedCamera, m_SavedState);
    ReleaseStereoPair(m_State.stereoTexture);
}

// The order of the tests sets the priority: stereo, then a target texture, then explicit
// off-screen buffers, then the reasons for an intermediate, and the back buffer last.
CameraStackTargetType ComputeStackTargetType(const CameraStackState& state)
{
    if (state.key.stereo)
        return ComputeStereoStackTargetType(state);
    if (const RenderTexture* target = state.key.targetTexture)
    {
        const RenderTextureDescriptor& desc = target->GetDescriptor();
        // An HDR camera into a low-range target draws into an intermediate of its own format.
        if (!IsDepthRTFormat(desc.colorFormat) && desc.colorFormat != kRTFormatDefaultHDR && state.hdr &&
            !IsHDRRenderTextureFormat(desc.colorFormat))
            return kStackTargetIntermediate;
        // Deferred stacks have msaa off, so their intermediate has one sample. A target with, say,
        // 4 samples would not match it.
        if (state.deferred && desc.antiAliasing > 1)
            return kStackTargetIntermediate;
        return kStackTargetTexture;
    }
    // Comes before the intermediate test, so a forward stack with explicit buffers draws straight
    // into them even when HDR or forceIntoRT is set.
    if (!state.deferred && state.key.offscreenColorCount > 0)
        return kStackTargetTexture;
    if (state.forceIntoRT || state.hdr || state.deferred || state.dynamicResolution)
        return kStackTargetIntermediate;
    return kStackTargetBackBuffer;
}

RenderTextureDescriptor GetStackIntermediateDesc(const CameraStackState& state)
{
    RenderTextureDescriptor desc;
    desc.width = -1;
    desc.height = -1;
    desc.antiAliasing = state.msaa ? GetCameraMSAASampleCount() : 1;
    desc.volumeDepth = 1;
    desc.bindMS = 0;
    desc.colorFormat = SelectCameraColorFormat(state.hdr, state.deferred, true);
    desc.depthFormat = 2;
    desc.dimension = 2;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = 0;
    // The two values differ only in bit 0x400, set for dynamic resolution.
    desc.flags = StackUsesDynamicResolution(state) ? 0x486u : 0x86u;
    desc.memoryless = 0;
    return desc;
}

RenderTextureDescriptor GetStackStereoIntermediateDesc(const CameraStackState& state)
{
    RenderTextureDescriptor eye;
    IVRDevice* device = GetVRDevice();
    // Falls back to a default descriptor when there is no device or it gives no description, so
    // the fields read below are defined either way.
    if (device == nullptr || !device->GetEyeTextureDesc(eye))
        eye = RenderTextureDescriptor();
    RenderTextureDescriptor desc;
    // The pair covers just the viewport's share of the eye: an eye 1512 wide at viewport width 0.5
    // gives 756.
    desc.width = RoundHalfUp(static_cast<float>(eye.width) * state.key.viewport.width);
    desc.height = RoundHalfUp(static_cast<float>(eye.height) * state.key.viewport.height);
    desc.antiAliasing = state.msaa ? GetCameraMSAASampleCount() : 1;
    desc.volumeDepth = eye.volumeDepth;
    desc.bindMS = 0;
    desc.colorFormat = SelectCameraColorFormat(state.hdr, state.deferred, true);
    desc.depthFormat = 2;
    desc.dimension = eye.dimension;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = eye.vrUsage;
    uint32_t flags = 0x86;
    if (state.targetType == kStackTargetStereoResolve)
    {
        // GL-style devices draw render targets bottom-up, as the eye texture is read.
        const bool noFlip = GetGraphicsCaps().isGLProjection || (eye.flags & kRTDescRenderedUpsideDown) != 0;
        // Compared with 0x86, both values add bit 0x100; bit 0x80 is kept only when no flip is
        // needed.
        flags = noFlip ? 0x186u : 0x106u;
    }
    if (device != nullptr && device->WantsIntermediateDeviceFlag())
        flags |= 0x800;
    if (StackUsesDynamicResolution(state))
        flags |= kRTDescDynamicScale;
    else
        flags &= ~static_cast<uint32_t>(kRTDescDynamicScale);
    desc.flags = flags;
    desc.memoryless = 0;
    return desc;
}

// Ignores which camera is current. For a stack on explicit target buffers the key has no target
// texture, so the result is null, whereas GetStackCurrentTarget can return the texture that owns
// the buffer.
RenderTexture* GetStackRenderTarget(CameraStackState& state)
{
    switch (state.targetType)
    {
    case kStackTargetTexture:
        return state.key.targetTexture;
    case kStackTargetBackBuffer:
        return nullptr;
    case kStackTargetStereoEyeTexture:
        return EyeTexture(state.eyeIndex);
    default:
        AllocateStereoPair(state);
        return state.stereoTexture.Get(state.eyeIndex);
    }
}

RenderTexture* GetStackCurrentTarget(CameraStackState& state, bool intermediate)
{
    switch (state.targetType)
    {
    case kStackTargetBackBuffer:
        return nullptr;
    case kStackTargetTexture:
        if (state.key.targetTexture != nullptr)
            return state.key.targetTexture;
        if (state.currentCamera == nullptr || state.currentCamera == state.lastCamera)
            return nullptr;
        return state.currentCamera->GetTargetBufferTexture(0);
    case kStackTargetIntermediate:
        // With cameras A, B, C and intermediate false, A and B get the shared texture and C gets
        // its own final target, null for the screen. Passing true gives C the shared texture as
        // well. The null test keeps an unset current camera from matching an unset last one.
        if (!intermediate && state.currentCamera != nullptr && state.currentCamera == state.lastCamera)
            return state.currentCamera->GetTargetRenderTexture();
        AllocateStereoPair(state);
        return state.stereoTexture.Get(state.eyeIndex);
    default:
        return GetStackStereoTarget(state, intermediate);
    }
}

// Where the finished image ends up. It takes a const state and allocates nothing, so it can be
// asked at any time once the type is known.
RenderTexture* GetStackFinalTarget(const CameraStackState& state)
{
    switch (state.targetType)
    {
    case kStackTargetBackBuffer:
        return nullptr;
    case kStackTargetStereoIntermediate:
    case kStackTargetStereoEyeTexture:
    case kStackTargetStereoResolve:
        return EyeTexture(state.eyeIndex);
    default:
        return state.currentCamera != nullptr ? state.currentCamera->GetTargetRenderTexture() : nullptr;
    }
}

void SetStackTargetTexture(CameraStackState& state, RenderTexture* texture)
{
    state.key.targetTexture = texture;
    // Only the null case touches the id. A caller that passes a texture sets the id itself, as
    // Camera::SetTargetBuffersImpl does.
    if (texture == nullptr)
        state.key.targetTextureID = 0;
}

// The first target found decides, even when its answer is no: target texture, colour surface 0,
// depth surface. The cameras' own setting counts only when none of these is set.
bool StackUsesDynamicResolution(const CameraStackState& state)
{
    if (const RenderTexture* target = state.key.targetTexture)
        return (target->GetDescriptor().flags & kRTDescDynamicScale) != 0 && GetGraphicsCaps().hasDynamicResolution;
    if (state.key.colorSurfaces[0] != nullptr)
        return SurfaceUsesDynamicScale(state.key.colorSurfaces[0]);
    if (state.key.depthSurface != nullptr)
        return SurfaceUsesDynamicScale(state.key.depthSurface);
    return state.dynamicResolution;
}

int SelectCameraColorFormat(bool hdr, bool deferred, bool skipPackedFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    auto supported = [&](int format) { return caps.supportsRenderTextureFormat[format]; };
    GfxDevice* device = GetGfxDevice();
    const bool es2 = device != nullptr && device->GetRenderer() == kGfxRendererOpenGLES20;
    // HDR needs both the camera's wish and the active tier, and is ruled out for deferred drawing
    // on OpenGL ES 2.0. In mode 2 without support for format 22 the choice falls to format 2; if
    // that is unsupported as well, the non-HDR choices below apply.
    if (ActiveTierUsesHDR() && hdr && !(es2 && deferred))
    {
        const int mode = ActiveTierHDRMode();
        if (mode == 1 && supported(2))
            return 2;
        if (mode == 2 && supported(22))
            return 22;
        if (supported(2))
            return 2;
    }
    if (!skipPackedFormat && supported(8))
        return 8;
    // Applies whenever a stereo device has an eye texture, whether or not the camera itself is
    // stereo.
    if (const RenderTexture* eye = EyeTexture(0))
        return eye->GetDescriptor().colorFormat;
    return kRTFormatDefault;
}

int GetCameraMSAASampleCount()
{
    if (!GetGraphicsCaps().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const int samples = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    // Clamps to 1..8: a setting of 0 gives 1, 4 stays 4 and 16 gives 8.
    return samples < 1 ? 1 : samples > 8 ? 8 : samples;
}

RenderTexture* GetTemporaryBuiltinRenderTexture(CameraStackState& state, int type, int width, int height, int depthFormat,
    int colorFormat, uint32_t creationFlags, int readWrite, int antiAliasing)
{
    // The active texture belongs to someone else, so it is not stored in a slot and is not
    // released with the stack.
    if (type == 1)
        return RenderTexture::GetActive();
    if (type < 0 || type >= kBuiltinRenderTextureTypeCount)
        return nullptr;
    // The first request of a type fixes its size and format; later calls in the same stack get
    // that texture whatever they pass.
    if (state.builtinTextures[type] != nullptr)
        return state.builtinTextures[type];
    uint32_t flags = creationFlags;
    if (StackUsesDynamicResolution(state))
        flags |= 0x40;
    int volumeDepth = 1;
    int w = width, h = height;
    if (state.targetType == kStackTargetStereoIntermediate)
    {
        RenderTextureDescriptor eye;
        IVRDevice* device = GetVRDevice();
        if (device != nullptr && device->GetEyeTextureDesc(eye))
        {
            // A size of -1 becomes the eye size times the viewport: 1000 wide at viewport width
            // 0.25 gives 250. Other target types pass -1 on to the pool unchanged.
            if (w == -1)
                w = RoundHalfUp(static_cast<float>(eye.width) * state.key.viewport.width);
            if (h == -1)
                h = RoundHalfUp(static_cast<float>(eye.height) * state.key.viewport.height);
            // This depends on the eye texture alone, so it also applies when the caller gave
            // explicit sizes.
            if (eye.dimension == 5)
            {
                flags |= 0x20;
                volumeDepth = 2;
            }
        }
    }
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(w, h, depthFormat, colorFormat, flags, volumeDepth, readWrite, antiAliasing);
    if (texture == nullptr)
        WarningString(Format("Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth format %i)", type,
            width, height, colorFormat, depthFormat));
    // After a failure the slot stays null, so the next request tries the pool again.
    state.builtinTextures[type] = texture;
    return texture;
}

// Looks textures up without creating them. Types 2 to 4 come from the camera and work with no
// stack current; the others, including the active texture, give null unless a stack state is
// current.
RenderTexture* GetBuiltinRenderTextureByType(Camera& camera, int type)
{
    if (type == 2)
        return camera.GetCurrentTargetTexture();
    if (type == 3)
        return camera.GetDepthTexture();
    if (type == 4)
        return camera.GetDepthNormalsTexture();
    CameraStackState* state = GetRenderManager().GetCurrentStackState();
    if (state == nullptr)
        return nullptr;
    if (type == 1)
        return RenderTexture::GetActive();
    // The range test guards the array index; a type that the stack has not requested yet gives
    // null.
    return type >= 0 && type < kBuiltinRenderTextureTypeCount ? state->builtinTextures[type] : nullptr;
}
