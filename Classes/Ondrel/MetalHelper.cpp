/*
 * Makes a display's Metal textures and engine handles, and runs each frame from start to present.
 * A frame starts on a proxy texture of the screen's size instead of a real drawable;
 * AcquireNextDrawable takes the drawable from the layer when one is asked for, PreparePresentMTL
 * copies an intermediate target to the screen, and PresentMTL queues the drawable on the current
 * command buffer. The engine's Metal device reaches the shell through MetalDisplayShell, which
 * keeps no state of its own.
 */
#include "Classes/Ondrel/MetalHelper.h"

#include <mutex>

#include "Classes/Ondrel/CVTextureCache.h"
#include "Classes/Ondrel/GlesHelper.h"
#include "Classes/OndrelAppController.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Metal/CAMetalLayer.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalDisplay.h"

namespace MetalHelperDetail
{
// Colour textures need shader reads as well, since the copy to the screen takes its pixels from
// them.
constexpr uint32_t kColorUsage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget; // 5
constexpr uint32_t kDepthUsage = MTLTextureUsageRenderTarget;                             // 4

// Added to a device class that lacks the selector. A request for 2 samples then gets false, and
// SupportedSampleCount turns it into 4.
bool AnswerOneAndFourSamples(int count)
{
    return count == 1 || count == 4;
}

// Two flags give four formats: wide colour chooses the 10-bit XR pair over 8-bit BGRA, and sRGB
// the encoded member of the pair. Layer, proxies and device-made targets take their format from
// here, so they agree.
uint32_t ColorFormat(const OndrelDisplaySurfaceMTL* surface)
{
    if (surface->wideColorFormat != 0)
        return surface->srgbFormat != 0 ? MTLPixelFormatBGR10_XR_sRGB : MTLPixelFormatBGR10_XR;
    return surface->srgbFormat != 0 ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
}

/// The requested sample count, or 4 when the device does not support it.
uint32_t SupportedSampleCount(const OndrelDisplaySurfaceMTL* surface)
{
    // On a device that takes 1 and 4 samples, a request for 8 gives 4. The record's sampleCount
    // keeps the 8, so colour and depth must both ask here to end with matching textures.
    const int requested = surface->sampleCount;
    return surface->device->SupportsTextureSampleCount(requested) ? static_cast<uint32_t>(requested) : 4u;
}

// Callers must pair the type with the count: 1 sample for MTLTextureType2D, more than 1 for
// MTLTextureType2DMultisample. Metal rejects other pairs.
NSRef<MTLTextureDescriptor> Describe(uint32_t type, uint32_t format, uint32_t width, uint32_t height, uint32_t samples, uint32_t usage)
{
    auto descriptor = MakeNSRef<MTLTextureDescriptor>();
    descriptor->textureType = type;
    descriptor->pixelFormat = format;
    descriptor->width = width;
    descriptor->height = height;
    descriptor->depth = 1;
    descriptor->arrayLength = 1;
    descriptor->mipmapLevelCount = 1;
    descriptor->sampleCount = samples;
    descriptor->usage = usage;
    return descriptor;
}

/// A record that cannot hold textures (no device, or nothing of the size) is reported once per
/// kind of problem and left without them.
bool CanMakeTextures(const OndrelDisplaySurfaceMTL* surface, uint32_t width, uint32_t height, const char* what)
{
    if (!surface->device)
    {
        static std::once_flag reported;
        std::call_once(reported, [] { NSLog("Metal display surface: no Metal device; no textures are made"); });
        return false;
    }
    if (width == 0 || height == 0)
    {
        static std::once_flag reported;
        std::call_once(reported, [what] { NSLog("Metal display surface: the %s has no pixels; no textures are made", what); });
        return false;
    }
    return true;
}

} // namespace MetalHelperDetail

void InstallMetalCompatibilityMethods(MTLDevice* device)
{
    // Each method is added only if the class does not answer to it, so the system's own version is
    // kept where there is one. A null device skips just the first check.
    if (device != nullptr && !device->RespondsToSelector("supportsTextureSampleCount:"))
        MTLDevice::AddSupportsTextureSampleCountMethod(&MetalHelperDetail::AnswerOneAndFourSamples);
    if (!MakeNSRef<MTLTextureDescriptor>()->RespondsToSelector("usage"))
        MTLTextureDescriptor::AddUsageAccessors(true);
}

void InitRenderingMTL()
{
    GetGlesSurfaceCaps().multisampleSupported = true;
}

void CreateSystemSurfaceMTL(OndrelDisplaySurfaceMTL* surface)
{
    using namespace MetalHelperDetail;
    CAMetalLayer* layer = surface->layer.Get();
    if (layer == nullptr)
    {
        static std::once_flag reported;
        std::call_once(reported, [] { NSLog("Metal display surface: the view has no Metal layer; nothing is shown"); });
        return;
    }
    // With this off, a drawable is shown through the command buffer, as PresentMTL does, and not
    // together with a Core Animation transaction.
    layer->SetPresentsWithTransaction(false);
    layer->SetDrawsAsynchronously(true);
    const double black[4] = {0.0, 0.0, 0.0, 1.0};
    layer->SetBackgroundColor(black, surface->wideColorFormat != 0 ? (surface->srgbFormat != 0 ? "extendedLinearSRGB" : "extendedSRGB") : "sRGB");
    layer->SetDevice(surface->device.Get());
    const uint32_t format = ColorFormat(surface);
    layer->SetPixelFormat(format);
    layer->SetFramebufferOnly(surface->framebufferOnly != 0);
    // The drawables are of the screen's pixel size, as the layer's bounds times its scale give on a device.
    layer->SetDrawableSize(surface->systemWidth, surface->systemHeight);
    surface->colorFormat = format;

    const bool make = CanMakeTextures(surface, surface->systemWidth, surface->systemHeight, "screen");
    NSRef<MTLTextureDescriptor> descriptor =
        Describe(MTLTextureType2D, format, surface->systemWidth, surface->systemHeight, 1, kColorUsage);
    // The layer's lock covers counter, slots and textures together, so code holding the same lock
    // never sees a mix of old and new.
    std::lock_guard<std::mutex> lock(layer->Lock());
    surface->proxyCounter.exchange(0, std::memory_order_seq_cst);
    for (int i = 0; i < OndrelDisplaySurfaceMTL::kProxyCount; ++i)
    {
        surface->proxySlots[i].exchange(-1, std::memory_order_seq_cst);
        // Null when there is no device or the screen has no size; StartFrameRenderingMTL
        // recognises this and drops the camera targets on the display.
        surface->proxyTextures[i] = make ? surface->device->NewTextureWithDescriptor(descriptor.Get()) : nullptr;
    }
}

// Nothing is released here: layer and proxy textures stay in the record, and the next
// CreateSystemSurfaceMTL replaces the proxies.
void DestroySystemSurfaceMTL(OndrelDisplaySurfaceMTL*)
{
}

void CreateTargetSurfaceMTL(OndrelDisplaySurfaceMTL* surface)
{
    using namespace MetalHelperDetail;
    DestroyTargetSurfaceMTL(surface);
    const uint32_t width = surface->targetWidth;
    const uint32_t height = surface->targetHeight;
    const uint32_t format = ColorFormat(surface);
    // A 1024x768 target for a 2048x1536 screen is off-screen, as is any size with the texture
    // cache. At screen size without the cache, a single-sampled display gets no target and renders
    // into the frame's screen texture directly.
    const bool offScreen = width != surface->systemWidth || height != surface->systemHeight || surface->useTextureCache != 0;
    if (!CanMakeTextures(surface, width, height, "rendering target"))
        return;
    if (offScreen)
    {
        bool fromCache = false;
        if (surface->useTextureCache != 0)
        {
            surface->videoTextureCache = CreateCVTextureCache();
            if (surface->videoTextureCache != nullptr)
            {
                // Set once the cache exists, even if no texture comes out of it; the device
                // texture just below is made only when the cache itself is missing.
                fromCache = true;
                surface->videoTexture = CreateCVPixelBufferTexture(surface->videoTextureCache, static_cast<int>(width),
                    static_cast<int>(height), &surface->pixelBuffer);
                // The cache's textures are always BGRA8Unorm; without one the target stays empty.
                if (surface->videoTexture != nullptr)
                    surface->targetColorTexture = NSRef<MTLTexture>(GetMetalTextureFromCVTextureCache(surface->videoTexture));
            }
        }
        if (!fromCache)
            surface->targetColorTexture =
                surface->device->NewTextureWithDescriptor(Describe(MTLTextureType2D, format, width, height, 1, kColorUsage).Get());
        if (surface->targetColorTexture)
            surface->targetColorTexture->SetLabel("targetColorRT");
    }
    // Multisampled colour needs a single-sampled texture to resolve into. At screen size none was
    // made above, so one is added here, and the frame is then copied to the screen like any
    // off-screen one.
    if (surface->sampleCount > 1)
    {
        NSRef<MTLTextureDescriptor> descriptor =
            Describe(MTLTextureType2DMultisample, format, width, height, SupportedSampleCount(surface), kColorUsage);
        surface->targetMSAATexture = surface->device->NewTextureWithDescriptor(descriptor.Get());
        if (surface->targetMSAATexture)
            surface->targetMSAATexture->SetLabel("targetAAColorRT");
        if (!surface->targetColorTexture)
            surface->targetColorTexture =
                surface->device->NewTextureWithDescriptor(Describe(MTLTextureType2D, format, width, height, 1, kColorUsage).Get());
    }
}

void DestroyTargetSurfaceMTL(OndrelDisplaySurfaceMTL* surface)
{
    // The record's own texture references go first, then the CoreVideo texture and pixel buffer
    // behind them, and the cache last.
    surface->targetColorTexture.Reset();
    surface->targetMSAATexture.Reset();
    ReleaseSurfaceCoreVideoObject(surface->videoTexture);
    ReleaseSurfaceCoreVideoObject(surface->pixelBuffer);
    ReleaseSurfaceCoreVideoObject(surface->videoTextureCache);
}

void CreateDepthSurfaceMTL(OndrelDisplaySurfaceMTL* surface)
{
    using namespace MetalHelperDetail;
    DestroyDepthSurfaceMTL(surface);
    if (!CanMakeTextures(surface, surface->targetWidth, surface->targetHeight, "rendering target"))
        return;
    // Colour and depth attachments of one pass must have equal sample counts, hence the same test
    // and the same SupportedSampleCount as for the colour target.
    const bool multisampled = surface->sampleCount > 1;
    const uint32_t type = multisampled ? MTLTextureType2DMultisample : MTLTextureType2D;
    const uint32_t samples = multisampled ? SupportedSampleCount(surface) : 1u;
    surface->depthTexture = surface->device->NewTextureWithDescriptor(
        Describe(type, MTLPixelFormatDepth32Float, surface->targetWidth, surface->targetHeight, samples, kDepthUsage).Get());
    surface->stencilTexture = surface->device->NewTextureWithDescriptor(
        Describe(type, MTLPixelFormatStencil8, surface->targetWidth, surface->targetHeight, samples, kDepthUsage).Get());
}

void DestroyDepthSurfaceMTL(OndrelDisplaySurfaceMTL* surface)
{
    surface->depthTexture.Reset();
    surface->stencilTexture.Reset();
}

void CreateRenderSurfacesMTL(OndrelDisplaySurfaceMTL* surface)
{
    using namespace MetalHelperDetail;
    // The handles are the graphics device's: while it is being created there are none yet, and
    // the graphics-ready step makes them.
    if (!CanCreateRenderSurfaces())
        return;
    const ShellSurfaceDesc target = TargetSurfaceDesc(*surface);
    const ShellSurfaceDesc system = SystemSurfaceDesc(*surface);
    // A multisampled handle carries its resolve texture with it, so no separate resolved handle is
    // made as under OpenGL ES. With no target at all, a dummy holds the place until
    // StartFrameRenderingMTL has the frame's texture.
    if (surface->targetMSAATexture)
        surface->renderColorBuffer = CreateColorRenderSurfaceMTL(surface->renderColorBuffer, surface->targetMSAATexture.Get(),
            surface->targetColorTexture.Get(), target, nullptr);
    else if (surface->targetColorTexture)
        surface->renderColorBuffer = CreateColorRenderSurfaceMTL(surface->renderColorBuffer, surface->targetColorTexture.Get(), nullptr, target, nullptr);
    else
        surface->renderColorBuffer = CreateDummyRenderSurface(surface->renderColorBuffer, true, system);
    surface->renderDepthBuffer =
        CreateDepthRenderSurfaceMTL(surface->renderDepthBuffer, surface->depthTexture.Get(), surface->stencilTexture.Get(), target);
    surface->systemColorBuffer = CreateDummyRenderSurface(surface->systemColorBuffer, true, system);
    surface->systemDepthBuffer = CreateDummyRenderSurface(surface->systemDepthBuffer, false, system);
}

void DestroyRenderSurfacesMTL(OndrelDisplaySurfaceMTL* surface)
{
    for (RenderSurfaceBase** handle :
        {&surface->renderColorBuffer, &surface->systemColorBuffer, &surface->renderDepthBuffer, &surface->systemDepthBuffer})
    {
        DestroyRenderSurface(*handle);
        *handle = nullptr;
    }
}

void StartFrameRenderingMTL(OndrelDisplaySurfaceMTL* surface)
{
    using namespace MetalHelperDetail;
    surface->drawable.Reset();
    // The proxy takes the place of the drawable until AcquireNextDrawable fetches one. The cast to
    // unsigned comes before the remainder, so even a negative index gives a slot inside the array.
    surface->drawableTexture =
        surface->proxyTextures[static_cast<uint32_t>(surface->proxyIndex) % OndrelDisplaySurfaceMTL::kProxyCount];
    if (!surface->drawableTexture)
    {
        // No system surface yet: nothing may render to this display.
        DropCameraTargetsOnSurfaces(surface->renderColorBuffer, surface->renderDepthBuffer);
        return;
    }
    surface->systemColorBuffer =
        CreateColorRenderSurfaceMTL(surface->systemColorBuffer, surface->drawableTexture.Get(), nullptr, SystemSurfaceDesc(*surface), surface);
    if (surface->targetColorTexture)
        return; // rendered into the target, copied to the screen at present
    if (surface->targetMSAATexture)
        surface->renderColorBuffer = CreateColorRenderSurfaceMTL(surface->renderColorBuffer, surface->targetMSAATexture.Get(),
            surface->drawableTexture.Get(), TargetSurfaceDesc(*surface), surface);
    else
        surface->renderColorBuffer =
            CreateColorRenderSurfaceMTL(surface->renderColorBuffer, surface->drawableTexture.Get(), nullptr, TargetSurfaceDesc(*surface), surface);
}

void EndFrameRenderingMTL(OndrelDisplaySurfaceMTL* surface)
{
    // Dropping the drawable makes the next AcquireNextDrawable ask the layer again, and lets the
    // layer reuse it for a later frame. The proxies stay in proxyTextures.
    surface->drawableTexture.Reset();
    surface->drawable.Reset();
}

MTLTexture* AcquireNextDrawable(OndrelDisplaySurfaceMTL* surface)
{
    if (surface == nullptr)
        return nullptr;
    // Repeated calls in a frame keep to the first drawable, the one PresentMTL will show.
    // NextDrawable can come back empty when the layer has none free; the caller then gets null and
    // drawableTexture keeps its value.
    if (!surface->drawable)
    {
        if (surface->layer)
            surface->drawable = surface->layer->NextDrawable();
        if (!surface->drawable)
            return nullptr;
    }
    surface->drawableTexture = NSRef<MTLTexture>(surface->drawable->Texture());
    return surface->drawableTexture.Get();
}

void PreparePresentMTL(OndrelDisplaySurfaceMTL* surface)
{
    // When multisampling, the source handle was made with its resolve texture, so no resolve step
    // is needed here. The delegate is told after the copy, whereas PreparePresentGLES tells it
    // before.
    if (surface->targetColorTexture)
        BlitToSystemSurfaces(surface->renderColorBuffer, surface->systemColorBuffer, surface->systemDepthBuffer);
    NotifyRenderDelegateFrameResolved();
}

void PresentMTL(OndrelDisplaySurfaceMTL* surface)
{
    if (!surface->drawable)
        return;
    // Presentation is queued on the buffer, so this has to happen before that buffer is committed;
    // without a current buffer the frame is not shown.
    if (MTLCommandBuffer* commands = GetCurrentMetalCommandBuffer())
        commands->PresentDrawable(surface->drawable.Get());
}

// ---- the shell's side of the engine's Metal device ------------------------------------------------
namespace MetalHelperDetail
{
// Null with no main display, no surface yet, or one of another interface. The api test is what
// makes the downcast valid, and callers pass the null on to the engine.
OndrelDisplaySurfaceMTL* MainSurfaceMTL()
{
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    OndrelDisplaySurfaceBase* surface = main != nullptr ? main->Surface() : nullptr;
    return surface != nullptr && surface->api == apiMetal ? static_cast<OndrelDisplaySurfaceMTL*>(surface) : nullptr;
}

// Answers the engine's Metal device for the shell. The main surface is looked up on each query and
// not stored, so one that has been remade is picked up without further steps.
class MetalDisplayShell final : public MetalDisplayInterface
{
public:
    void InitMainDisplayRendering() override
    {
        if (DisplayConnection* main = DisplayManager::Instance()->MainDisplay())
            EnsureDisplaySurface(main);
    }
    MTLDevice* GetDisplayMetalDevice() override { return GetMetalDevice(); }
    // The :: is needed: inside the class the plain name means this member, which would call itself
    // without end.
    void InstallMetalCompatibilityMethods(MTLDevice* device) override { ::InstallMetalCompatibilityMethods(device); }
    MTLCommandQueue* GetMainDisplayCommandQueue() override
    {
        OndrelDisplaySurfaceMTL* surface = MainSurfaceMTL();
        return surface != nullptr ? surface->commandQueue.Get() : nullptr;
    }
    MTLCommandQueue* GetMainDisplayDrawableQueue() override
    {
        OndrelDisplaySurfaceMTL* surface = MainSurfaceMTL();
        return surface != nullptr ? surface->drawableCommandQueue.Get() : nullptr;
    }
    MTLTexture* AcquireNextDrawable(void* displaySurface) override
    {
        return ::AcquireNextDrawable(static_cast<OndrelDisplaySurfaceMTL*>(displaySurface));
    }
    void EndFrameRendering() override { DisplayManager::Instance()->EndFrameRendering(); }
    void StartFrameRendering() override { DisplayManager::Instance()->StartFrameRendering(); }
    RenderSurfaceBase* GetMainDisplayColorSurface() override
    {
        OndrelDisplaySurfaceMTL* surface = MainSurfaceMTL();
        return surface != nullptr ? surface->renderColorBuffer : nullptr;
    }
    RenderSurfaceBase* GetMainDisplayDepthSurface() override
    {
        OndrelDisplaySurfaceMTL* surface = MainSurfaceMTL();
        return surface != nullptr ? surface->renderDepthBuffer : nullptr;
    }
    void ReportFramePresent(const MetalFrameStatistics& statistics) override { NotifyPresent(&statistics); }
    int GetActiveColorGamut() override { return IsWideColorGamut() ? 3 : 0; }
};

MetalDisplayShell g_MetalDisplayShell;
MetalDisplayInterface* g_PreviousMetalDisplay = nullptr;
bool g_MetalDisplayInstalled = false;
} // namespace MetalHelperDetail

void InstallMetalDisplayShell(bool install)
{
    using namespace MetalHelperDetail;
    // A second install would otherwise record the shell itself as the previous interface, and
    // uninstalling would then leave it registered.
    if (install == g_MetalDisplayInstalled)
        return;
    if (install)
        g_PreviousMetalDisplay = SetMetalDisplayInterface(&g_MetalDisplayShell);
    else
        SetMetalDisplayInterface(g_PreviousMetalDisplay);
    g_MetalDisplayInstalled = install;
}
