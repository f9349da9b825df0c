/*
 * Translates the shell's surface, blit and context requests into ordered calls on one
 * DisplaySurfaceDevice, which GetDisplaySurfaceDevice picks anew at each request. Surface creation
 * runs through CreateDummyRenderSurface, which yields an empty, described handle, and a wrap step
 * then attaches the GL or Metal objects. The context functions share g_GlueContexts:
 * initialisation fills it, and acquiring ownership fills in the engine context if it is still
 * empty. The settings questions are answered from the engine's settings objects, with a fixed
 * answer where the quality or player settings do not exist.
 */
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <utility>

#include "Platform/EGL/EAGLContext.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/DisplaySurfaceDeviceGLES.h"
#include "PlatformDependent/iPhonePlayer/DisplaySurfaceDeviceMetal.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/MetalDisplay.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"

namespace
{
constexpr int kGlueApiOpenGLES2 = 2;
constexpr int kGlueApiOpenGLES3 = 3;
constexpr int kGlueApiMetal = 4;

// Not owned: nothing here deletes it, so an installed device must stay alive until it is replaced.
// While null, the device follows the shell's rendering API.
DisplaySurfaceDevice* g_DisplaySurfaceDevice = nullptr;

struct GlueContextState
{
    NSRef<EAGLContext> shellContext;
    NSRef<EAGLContext> engineContext;
};
GlueContextState g_GlueContexts;

// Rewrites the description only. Native storage must already be released, and the handle's address
// stays the same, so pointers to it remain valid.
void ResetSurfaceInPlace(RenderSurfaceBase* surface, bool isColor, const ShellSurfaceDesc& desc)
{
    surface->width = desc.width;
    surface->height = desc.height;
    surface->volumeDepth = desc.volumeDepth;
    surface->samples = desc.samples;
    surface->flags = desc.flags;
    surface->colorSurface = isColor ? 1 : 0;
}

bool GlueIsGLES(int api)
{
    return api == kGlueApiOpenGLES2 || api == kGlueApiOpenGLES3;
}
} // namespace

DisplaySurfaceDevice& GetDisplaySurfaceDevice()
{
    if (g_DisplaySurfaceDevice != nullptr)
        return *g_DisplaySurfaceDevice;
    // Asked without a report when there is no shell (its interface is then not Metal).
    const bool metal = GetShellInterface().OndrelSelectedRenderingAPI != nullptr && GetRenderingAPI() == kGlueApiMetal;
    return metal ? GetDisplaySurfaceDeviceMetal() : GetDisplaySurfaceDeviceGLES();
}

void SetDisplaySurfaceDevice(DisplaySurfaceDevice* device)
{
    g_DisplaySurfaceDevice = device;
}

RenderSurfaceBase* CreateRenderSurfaceGLES(RenderSurfaceBase* old, bool isColor, uint32_t texture, uint32_t renderbuffer, uint32_t format,
    const ShellSurfaceDesc& desc)
{
    DisplaySurfaceDevice& device = GetDisplaySurfaceDevice();
    RenderSurfaceBase* surface = CreateDummyRenderSurface(old, isColor, desc);
    if (surface == nullptr)
        return nullptr;
    // Must follow CreateDummyRenderSurface: with a reused handle that call releases the native
    // part, which would otherwise hit the objects just wrapped.
    device.WrapGLES(surface, isColor, texture, renderbuffer, format);
    return surface;
}

namespace
{
// The Metal counterpart of CreateRenderSurfaceGLES, with the same order: empty the handle first,
// then attach the textures. A null from the first step is passed on and nothing is wrapped.
RenderSurfaceBase* GlueCreateRenderSurfaceMTL(RenderSurfaceBase* old, bool isColor, const MetalSurfaceTextures& textures, const ShellSurfaceDesc& desc)
{
    RenderSurfaceBase* surface = CreateDummyRenderSurface(old, isColor, desc);
    if (surface != nullptr)
        GetDisplaySurfaceDevice().WrapMetal(surface, isColor, textures);
    return surface;
}
} // namespace

RenderSurfaceBase* CreateColorRenderSurfaceMTL(RenderSurfaceBase* old, MTLTexture* texture, MTLTexture* resolveTexture,
    const ShellSurfaceDesc& desc, void* displaySurface)
{
    MetalSurfaceTextures textures;
    textures.texture = texture;
    textures.resolveTexture = resolveTexture;
    textures.displaySurface = displaySurface;
    return GlueCreateRenderSurfaceMTL(old, true, textures, desc);
}

RenderSurfaceBase* CreateDepthRenderSurfaceMTL(RenderSurfaceBase* old, MTLTexture* depthTexture, MTLTexture* stencilTexture,
    const ShellSurfaceDesc& desc)
{
    // The resolve texture and display record stay null, as both belong to colour surfaces.
    MetalSurfaceTextures textures;
    textures.texture = depthTexture;
    textures.stencilTexture = stencilTexture;
    return GlueCreateRenderSurfaceMTL(old, false, textures, desc);
}

RenderSurfaceBase* CreateDummyRenderSurface(RenderSurfaceBase* old, bool isColor, const ShellSurfaceDesc& desc)
{
    DisplaySurfaceDevice& device = GetDisplaySurfaceDevice();
    RenderSurfaceBase* surface = old;
    if (surface == nullptr)
    {
        const int api = GetRenderingAPI();
        // The interface is checked for new handles only; a reused one is reset whatever the
        // current API is.
        if (!GlueIsGLES(api) && api != kGlueApiMetal)
            return nullptr;
        surface = device.NewSurface(api, isColor);
        if (surface == nullptr)
            return nullptr;
    }
    else
        device.ReleaseNativeSurface(surface);
    // From here a new and a reused handle are treated alike. The fields are set before
    // DescribeSurface, so a device that passes the description on sends the new size and not the
    // old one.
    ResetSurfaceInPlace(surface, isColor, desc);
    device.DescribeSurface(surface);
    return surface;
}

bool CanCreateRenderSurfaces()
{
    return GetDisplaySurfaceDevice().CanMakeSurfaces();
}

void DestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    DisplaySurfaceDevice& device = GetDisplaySurfaceDevice();
    // The native part goes first, while the handle that names it still exists.
    device.ReleaseNativeSurface(surface);
    device.DestroySurface(surface);
}

void SetFramebufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GetDisplaySurfaceDevice().SetFramebufferSurfaces(color, depth, framebuffer);
}

void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    DisplaySurfaceDevice& device = GetDisplaySurfaceDevice();
    // Ownership is given back at the end only if it was taken here, so a caller that already owned
    // the device still owns it afterwards.
    const bool acquired = !device.IsThreadOwner();
    if (acquired)
        device.AcquireThreadOwnership();
    device.SetBackBuffer(GetRenderingAPI(), color, depth);
    // Without a colour surface the previous rendering size stays in force.
    if (color != nullptr)
        SetRenderingSize(color->width, color->height);
    device.SetActiveRenderTarget(color, depth);
    if (acquired)
        device.ReleaseThreadOwnership();
}

void ActivateRenderSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GetDisplaySurfaceDevice().SetActiveRenderTarget(color, depth);
}

// Both paths point the blit texture's size at the source and bind the destination pair. OpenGL ES
// then draws into that bound target, while Metal still has to find the screen's texture and may
// end without drawing.
void BlitToSystemSurfaces(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (source == nullptr || color == nullptr || depth == nullptr)
    {
        static std::atomic<bool> reported{false};
        // The exchange lets only the first failing call log, so a surface missing on every frame
        // does not flood the log.
        if (!reported.exchange(true))
            ErrorString("BlitToSystemSurfaces: a source or destination surface is missing; nothing is copied to the screen");
        return;
    }
    DisplaySurfaceDevice& device = GetDisplaySurfaceDevice();
    // At least 1, so an empty source cannot cause a division by zero in the texel size.
    const int width = std::max(source->width, 1);
    const int height = std::max(source->height, 1);
    const bool metal = GetRenderingAPI() == kGlueApiMetal; // Metal samples the image upside down
    // A source 320 high gives 0.003125 on OpenGL ES and -0.003125 on Metal.
    const float texelHeight = (metal ? -1.0f : 1.0f) / static_cast<float>(height);
    ScreenManager* screenManager = GetScreenManager();
    // Null without a screen manager or when its texture is of another type. The blit then goes on
    // with a default texture id and no size update.
    LowerResBlitTexture* blit = screenManager != nullptr ? dynamic_cast<LowerResBlitTexture*>(screenManager->GetLowerResBlitTexture()) : nullptr;
    const TextureID blitId = blit != nullptr ? blit->GetTextureID() : TextureID();
    MTLTexture* shown = nullptr;
    if (metal)
    {
        const MetalSurfaceTextures from = device.GetMetalSurface(source);
        // With a resolve texture, that one holds the image to show; otherwise the surface's own
        // texture does.
        shown = from.resolveTexture != nullptr ? from.resolveTexture : from.texture;
        device.SetMetalBlitTexture(blitId, shown);
    }
    if (blit != nullptr)
        blit->SetSize(width, height, metal);
    device.SetActiveRenderTarget(color, depth);
    if (!metal)
    {
        device.BlitGLES(source, 1.0f / static_cast<float>(width), texelHeight);
        return;
    }
    // The screen's texture: the drawable, acquired now through the back reference, or the
    // destination's own texture.
    const MetalSurfaceTextures to = device.GetMetalSurface(color);
    MTLTexture* screenTexture = to.texture;
    if (to.displaySurface != nullptr)
    {
        MetalDisplayInterface* display = GetMetalDisplayInterface();
        // A null drawable is tolerated: the copy below is skipped for this call.
        screenTexture = display != nullptr ? display->AcquireNextDrawable(to.displaySurface) : nullptr;
        // The back reference is dropped whether or not a drawable came, so it serves for one
        // acquisition only.
        device.ClearMetalDisplaySurface(color);
    }
    if (screenTexture != nullptr)
        device.BlitMetal(blitId, shown, screenTexture, 1.0f / static_cast<float>(width), texelHeight,
            screenManager != nullptr && screenManager->GetFullscreen() != 0);
}

void DropCameraTargetsOnSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    DisplaySurfaceDevice& device = GetDisplaySurfaceDevice();
    if (GlueIsGLES(GetRenderingAPI()))
        device.Finish();
    device.DropCameraTargets(color, depth);
}

void FinishRendering()
{
    GetDisplaySurfaceDevice().Finish();
}

int GetRenderingAPI()
{
    return Shell::OndrelSelectedRenderingAPI();
}

bool GLESHasExtension(const char* name)
{
    // A null name answers false without reaching the device.
    return name != nullptr && GetDisplaySurfaceDevice().HasExtension(name);
}

void GLESBindFramebuffer(int which, uint32_t framebuffer)
{
    GetDisplaySurfaceDevice().BindFramebuffer(which, framebuffer);
}

void NotifyCurrentContextGLES(EAGLContext* context)
{
    GetDisplaySurfaceDevice().NotifyCurrentContext(context);
}

int GetAntiAliasingSamples()
{
    QualitySettings* settings = GetQualitySettingsIfExists();
    if (settings == nullptr)
        return 0;
    // Limits the answer to what the header promises: a quality level asking for 8 gives 4, and a
    // negative value gives 0.
    return std::clamp<int>(settings->GetCurrent().antiAliasing, 0, 4);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

bool IsWideColorGamut()
{
    return GetActiveColorGamut() == 3;
}

bool IsColorGamutSupported(int gamut)
{
    if (gamut == 0)
        return true;
    // The wide gamut needs both the screen and the graphics device to support it. Gamuts other
    // than 0 and 3 are refused.
    if (gamut == 3)
        return HasWideColorDisplay() && GetGraphicsCaps().hasWideColor;
    return false;
}

bool GetDisableDepthAndStencilBuffers()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr && settings->m_DisableDepthAndStencilBuffers;
}

bool GetMetalFramebufferOnly()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr && settings->m_MetalFramebufferOnly;
}

bool InitializeContextGLES()
{
    // Read before InitMainDisplayRendering, so GetEAGLContextForShell later returns the context
    // that was there before the display was set up.
    g_GlueContexts.shellContext = NSRef<EAGLContext>(Shell::GetEAGLContext());
    Shell::InitMainDisplayRendering();
    EAGLContext* engine = Shell::GetMainDisplayGLESContext();
    // The main display's context is preferred; the shell's engine context is the fallback.
    if (engine == nullptr)
        engine = Shell::GetEngineGLESContext();
    g_GlueContexts.engineContext = NSRef<EAGLContext>(engine);
    EAGLContext::SetCurrentContext(engine);
    // Called once the engine's context has been made current, so the device's reset comes after
    // the switch.
    GetDisplaySurfaceDevice().OnContextInitialised();
    // Reports on the shell's context, not the engine's: it can be false although an engine context
    // was found.
    return static_cast<bool>(g_GlueContexts.shellContext);
}

EAGLContext* GetEAGLContextForShell()
{
    return g_GlueContexts.shellContext.Get();
}

bool AcquireContextOwnershipGLES()
{
    // Covers a call before InitializeContextGLES or after a reset. The same preference order
    // applies, but the shell context is left as it is.
    if (!g_GlueContexts.engineContext)
    {
        EAGLContext* engine = Shell::GetMainDisplayGLESContext();
        g_GlueContexts.engineContext = NSRef<EAGLContext>(engine != nullptr ? engine : Shell::GetEngineGLESContext());
    }
    EAGLContext::SetCurrentContext(g_GlueContexts.engineContext.Get());
    return true;
}

void ReleaseContextOwnershipGLES()
{
    // Only the current context is cleared. The kept reference stays, so the next acquire need not
    // ask the shell again.
    EAGLContext::SetCurrentContext(nullptr);
}

void PresentFrameStatistics()
{
    // Lives on the stack, so the shell's callback must copy what it needs before it returns.
    ShellFrameStatistics statistics;
    GetDisplaySurfaceDevice().GetFrameStatistics(statistics);
    Shell::NotifyPresent(&statistics);
}

EAGLContext* GetEngineContextGLES()
{
    return g_GlueContexts.engineContext.Get();
}

void ResetRenderSurfaceGlueState()
{
    // An installed display surface device stays installed, and the current context is not changed.
    g_GlueContexts = GlueContextState();
}
