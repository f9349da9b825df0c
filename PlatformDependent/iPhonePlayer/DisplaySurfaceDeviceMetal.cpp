/*
 * Carries out the shell's surface operations on Metal. The shell holds handles made by the
 * main-thread device, which may be a threaded client, while the textures live in the backend's own
 * records; NativeRecord leads from one to the other. WrapMetal writes the description to the
 * handle, copies it to the record and stores the textures there, and GetMetalSurface reads them
 * back. For the final blit, SetMetalBlitTexture registers the source under an ID before BlitMetal
 * draws that ID to the screen texture. The OpenGL ES operations do nothing here.
 */
#include "PlatformDependent/iPhonePlayer/DisplaySurfaceDeviceMetal.h"

#include <cstring>

#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalBlitClear.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"

namespace DisplaySurfaceDeviceMetalDetail
{
constexpr int kApiMetal = 4;

// The engine's Metal device while it runs (the real device, not a client in front of it).
GfxDeviceMetal* BackendDevice()
{
    return dynamic_cast<GfxDeviceMetal*>(GetUncheckedBackendGfxDevice());
}

// The Metal record behind a main-thread handle: the handle itself when the main thread drives
// the Metal device, the real surface behind it when a threaded client stands in front (null
// while it has none); null without a device.
RenderSurfaceBase* NativeRecord(RenderSurfaceBase* surface)
{
    GfxDevice* device = GetGfxDevice();
    if (surface == nullptr || device == nullptr)
        return nullptr;
    return device == GetUncheckedBackendGfxDevice() ? surface : device->GetRealRenderSurface(surface);
}

class DisplaySurfaceDeviceMetal final : public DisplaySurfaceDevice
{
public:
    // With no device yet, the calling thread counts as the owner, and the acquire and release
    // calls do nothing.
    bool IsThreadOwner() override { return GetGfxDevice() == nullptr || IsRealGfxDeviceThreadOwner(); }
    void AcquireThreadOwnership() override
    {
        if (GfxDevice* device = GetGfxDevice())
            device->AcquireThreadOwnership();
    }
    void ReleaseThreadOwnership() override
    {
        if (GfxDevice* device = GetGfxDevice())
            device->ReleaseThreadOwnership();
    }
    void Finish() override
    {
        if (GfxDevice* device = GetGfxDevice())
            device->Finish();
    }
    // Handles are made through the main-thread device: the shell waits for one.
    bool CanMakeSurfaces() override { return GetGfxDevice() != nullptr; }
    RenderSurfaceBase* NewSurface(int api, bool isColor) override
    {
        GfxDevice* device = GetGfxDevice();
        // Null means either another graphics API or no device yet; CanMakeSurfaces lets the shell
        // tell the second case beforehand.
        if (api != kApiMetal || device == nullptr)
            return nullptr;
        RenderSurfaceBase* surface = device->AllocRenderSurface(isColor);
        // A threaded client makes the backend's record on its render thread: wait for it.
        device->AcquireThreadOwnership();
        device->ReleaseThreadOwnership();
        return surface;
    }
    // Lets go of the textures in the backend's record but leaves the handle allocated;
    // DestroySurface gives the handle back. A handle with no record behind it is skipped.
    void ReleaseNativeSurface(RenderSurfaceBase* surface) override
    {
        if (RenderSurfaceBase* record = NativeRecord(surface))
            ReleaseSurfaceTextures(record);
    }
    void DestroySurface(RenderSurfaceBase* surface) override
    {
        if (GfxDevice* device = GetGfxDevice())
            device->DeallocRenderSurface(surface);
    }
    void DescribeSurface(RenderSurfaceBase* surface) override
    {
        // The backend's record behind a client handle carries the same description.
        RenderSurfaceBase* record = NativeRecord(surface);
        // Only the shared base part is copied, so the Metal fields that follow it, such as the
        // textures, are kept. When handle and record are the same object the copy is skipped,
        // since memcpy must not be given overlapping ranges.
        if (record != nullptr && record != surface)
            std::memcpy(static_cast<void*>(record), static_cast<const RenderSurfaceBase*>(surface), sizeof(RenderSurfaceBase));
    }
    void WrapGLES(RenderSurfaceBase*, bool, uint32_t, uint32_t, uint32_t) override {}
    void SetFramebufferSurfaces(RenderSurfaceBase*, RenderSurfaceBase*, uint32_t) override {}
    void SetBackBuffer(int, RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        if (GfxDevice* device = GetGfxDevice())
            device->SetBackBufferColorDepthSurface(color, depth);
    }
    void SetActiveRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        GfxDevice* device = GetGfxDevice();
        if (device == nullptr)
            return;
        RenderTargetSetup setup;
        setup.color[0] = color;
        // A null color gives colorCount 0, which makes a setup with depth alone.
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.depth = depth;
        device->SetRenderTargets(setup);
    }
    void BlitGLES(RenderSurfaceBase*, float, float) override {}
    // Cameras keep their targets here as on OpenGL ES (the camera side has no such call yet).
    void DropCameraTargets(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void NotifyCurrentContext(EAGLContext*) override {}
    void BindFramebuffer(int, uint32_t) override {}
    bool HasExtension(const char*) override { return false; }
    void OnContextInitialised() override {}
    void GetFrameStatistics(ShellFrameStatistics& statistics) override
    {
        // Reset first, so the caller gets default statistics when there is no device.
        statistics = ShellFrameStatistics();
        if (GfxDevice* device = GetGfxDevice())
        {
            const GfxDeviceDrawStats& draw = device->GetFrameStats().GetDrawStats();
            statistics.drawCalls = static_cast<int32_t>(draw.calls);
            statistics.batches = static_cast<int32_t>(draw.dynamicBatches);
            statistics.triangles = static_cast<int32_t>(draw.primitives);
            statistics.vertices = static_cast<int32_t>(draw.vertices);
        }
    }
    // Without a backend record nothing is changed, not even the handle. isColor has to match the
    // kind given to NewSurface, because it picks the concrete record type for the casts below.
    void WrapMetal(RenderSurfaceBase* surface, bool isColor, const MetalSurfaceTextures& textures) override
    {
        RenderSurfaceBase* record = NativeRecord(surface);
        if (record == nullptr)
            return;
        surface->colorSurface = isColor ? 1 : 0;
        if (textures.texture != nullptr)
        {
            surface->flags &= ~uint32_t(kSurfaceNoBackingTexture);
            // The sample count follows the real texture, so a 4-sample texture sets 4. Without a
            // texture the earlier count stays and only the flag changes.
            surface->samples = static_cast<int32_t>(textures.texture->SampleCount());
        }
        else
            surface->flags |= kSurfaceNoBackingTexture;
        // Has to follow the changes to the handle, or the backend's record would keep the old
        // kind, flags and sample count.
        DescribeSurface(surface);
        if (isColor)
        {
            auto* color = static_cast<RenderColorSurfaceMetal*>(record);
            color->texture = NSRef<MTLTexture>(textures.texture);
            color->resolveTexture = NSRef<MTLTexture>(textures.resolveTexture);
            color->pendingDisplaySurface = textures.displaySurface;
        }
        else
        {
            auto* depth = static_cast<RenderDepthSurfaceMetal*>(record);
            depth->texture = NSRef<MTLTexture>(textures.texture);
            depth->stencilTexture = NSRef<MTLTexture>(textures.stencilTexture);
            // 0 stands for no depth texture, 1 for depth alone and 2 for depth with stencil. A
            // stencil texture without a depth texture still gives 0.
            depth->depthFormat = textures.texture == nullptr ? 0 : textures.stencilTexture != nullptr ? 2 : 1;
        }
    }
    MetalSurfaceTextures GetMetalSurface(RenderSurfaceBase* surface) override
    {
        MetalSurfaceTextures textures;
        const RenderSurfaceBase* record = NativeRecord(surface);
        if (record == nullptr)
            return textures;
        // The colorSurface value that WrapMetal copied into the record decides which concrete type
        // the cast may assume. Without a record the caller gets the default, empty set.
        if (record->colorSurface != 0)
        {
            const auto* color = static_cast<const RenderColorSurfaceMetal*>(record);
            textures.texture = color->texture.Get();
            textures.resolveTexture = color->resolveTexture.Get();
            textures.displaySurface = color->pendingDisplaySurface;
        }
        else
        {
            const auto* depth = static_cast<const RenderDepthSurfaceMetal*>(record);
            textures.texture = depth->texture.Get();
            textures.stencilTexture = depth->stencilTexture.Get();
        }
        return textures;
    }
    void ClearMetalDisplaySurface(RenderSurfaceBase* surface) override
    {
        RenderSurfaceBase* record = NativeRecord(surface);
        // Depth records have no such field, so the kind is checked before the cast.
        if (record != nullptr && record->colorSurface != 0)
            static_cast<RenderColorSurfaceMetal*>(record)->pendingDisplaySurface = nullptr;
    }
    void SetMetalBlitTexture(TextureID id, MTLTexture* texture) override
    {
        // An invalid ID or a null texture registers nothing, so an earlier registration under that
        // ID is left as it was.
        if (id.IsValid() && texture != nullptr)
            RegisterMetalTexture(id, texture);
    }
    // The source is given by its ID, not by the texture pointer next to it, so it must have been
    // registered beforehand. Drawing needs the backend device itself, not a client.
    void BlitMetal(TextureID blitTexture, MTLTexture*, MTLTexture* screen, float, float, bool fullscreen) override
    {
        GfxDeviceMetal* device = BackendDevice();
        if (device == nullptr || screen == nullptr || !blitTexture.IsValid())
            return;
        MetalFinalBlit& blit = MetalFinalBlit::Get();
        // Prepare is given the screen texture first; when it reports failure the draw is skipped.
        if (blit.Prepare(screen))
            BlitTextureToTarget(blit, *device, blitTexture, fullscreen);
    }
};
} // namespace DisplaySurfaceDeviceMetalDetail

DisplaySurfaceDevice& GetDisplaySurfaceDeviceMetal()
{
    // Created on the first call and never deleted, so calls made during process exit still find a
    // live object.
    static DisplaySurfaceDeviceMetalDetail::DisplaySurfaceDeviceMetal* device = new DisplaySurfaceDeviceMetalDetail::DisplaySurfaceDeviceMetal();
    return *device;
}
