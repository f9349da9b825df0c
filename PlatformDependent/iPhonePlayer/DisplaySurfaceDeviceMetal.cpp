#include "PlatformDependent/iPhonePlayer/DisplaySurfaceDeviceMetal.h"

#include <set>

#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalBlitClear.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"
#include "Runtime/Memory/MemoryManager.h"

namespace DisplaySurfaceDeviceMetalDetail
{
constexpr int kApiMetal = 4;

// The engine's Metal device while it runs (the real device, not a client in front of it).
GfxDeviceMetal* BackendDevice()
{
    return dynamic_cast<GfxDeviceMetal*>(GetUncheckedBackendGfxDevice());
}

// The record the backend reads behind a main-thread surface (the same one without a client).
RenderSurfaceBase* BackendRecord(RenderSurfaceBase* surface)
{
    GfxDevice* device = GetGfxDevice();
    RenderSurfaceBase* backend = device != nullptr ? device->GetRealRenderSurface(surface) : nullptr;
    return backend != nullptr ? backend : surface;
}

class DisplaySurfaceDeviceMetal final : public DisplaySurfaceDevice
{
public:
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
    RenderSurfaceBase* NewSurface(int api, bool isColor) override
    {
        if (api != kApiMetal)
            return nullptr;
        if (GfxDevice* device = GetGfxDevice())
            return device->AllocRenderSurface(isColor);
        // The main display is set up while the device is being created: a record of the kind the
        // device makes, which this device frees itself.
        RenderSurfaceBase* surface = isColor ? static_cast<RenderSurfaceBase*>(ONDREL_NEW_ALIGNED(RenderColorSurfaceMetal, kMemGfxDevice, 16)())
                                             : static_cast<RenderSurfaceBase*>(ONDREL_NEW_ALIGNED(RenderDepthSurfaceMetal, kMemGfxDevice, 16)());
        surface->samples = 1;
        surface->colorSurface = isColor ? 1 : 0;
        m_OwnRecords.insert(surface);
        return surface;
    }
    void ReleaseNativeSurface(RenderSurfaceBase* surface) override
    {
        RenderSurfaceBase* backend = BackendRecord(surface);
        ReleaseSurfaceTextures(surface);
        if (backend != surface)
            ReleaseSurfaceTextures(backend);
    }
    void DestroySurface(RenderSurfaceBase* surface) override
    {
        if (m_OwnRecords.erase(surface) == 0)
        {
            if (GfxDevice* device = GetGfxDevice())
                device->DeallocRenderSurface(surface);
            return;
        }
        if (surface->colorSurface != 0)
            ONDREL_DELETE(static_cast<RenderColorSurfaceMetal*>(surface), kMemGfxDevice);
        else
            ONDREL_DELETE(static_cast<RenderDepthSurfaceMetal*>(surface), kMemGfxDevice);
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
    void WrapMetal(RenderSurfaceBase* surface, bool isColor, const MetalSurfaceTextures& textures) override
    {
        RenderSurfaceBase* backend = BackendRecord(surface);
        for (RenderSurfaceBase* record : {surface, backend != surface ? backend : nullptr})
        {
            if (record == nullptr)
                continue;
            record->colorSurface = isColor ? 1 : 0;
            if (textures.texture != nullptr)
            {
                record->flags &= ~uint32_t(kSurfaceNoBackingTexture);
                record->samples = static_cast<int32_t>(textures.texture->SampleCount());
            }
            else
                record->flags |= kSurfaceNoBackingTexture;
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
                depth->depthFormat = textures.texture == nullptr ? 0 : textures.stencilTexture != nullptr ? 2 : 1;
            }
        }
    }
    MetalSurfaceTextures GetMetalSurface(RenderSurfaceBase* surface) override
    {
        MetalSurfaceTextures textures;
        if (surface == nullptr)
            return textures;
        if (surface->colorSurface != 0)
        {
            const auto* color = static_cast<const RenderColorSurfaceMetal*>(surface);
            textures.texture = color->texture.Get();
            textures.resolveTexture = color->resolveTexture.Get();
            textures.displaySurface = color->pendingDisplaySurface;
        }
        else
        {
            const auto* depth = static_cast<const RenderDepthSurfaceMetal*>(surface);
            textures.texture = depth->texture.Get();
            textures.stencilTexture = depth->stencilTexture.Get();
        }
        return textures;
    }
    void ClearMetalDisplaySurface(RenderSurfaceBase* surface) override
    {
        if (surface == nullptr || surface->colorSurface == 0)
            return;
        static_cast<RenderColorSurfaceMetal*>(surface)->pendingDisplaySurface = nullptr;
        RenderSurfaceBase* backend = BackendRecord(surface);
        if (backend != surface)
            static_cast<RenderColorSurfaceMetal*>(backend)->pendingDisplaySurface = nullptr;
    }
    void SetMetalBlitTexture(TextureID id, MTLTexture* texture) override
    {
        if (id.IsValid() && texture != nullptr)
            RegisterMetalTexture(id, texture);
    }
    void BlitMetal(TextureID blitTexture, MTLTexture*, MTLTexture* screen, float, float, bool fullscreen) override
    {
        GfxDeviceMetal* device = BackendDevice();
        if (device == nullptr || screen == nullptr || !blitTexture.IsValid())
            return;
        MetalFinalBlit& blit = MetalFinalBlit::Get();
        if (blit.Prepare(screen))
            BlitTextureToTarget(blit, *device, blitTexture, fullscreen);
    }

private:
    std::set<RenderSurfaceBase*> m_OwnRecords;
};
} // namespace DisplaySurfaceDeviceMetalDetail

DisplaySurfaceDevice& GetDisplaySurfaceDeviceMetal()
{
    static DisplaySurfaceDeviceMetalDetail::DisplaySurfaceDeviceMetal* device = new DisplaySurfaceDeviceMetalDetail::DisplaySurfaceDeviceMetal();
    return *device;
}
