/*
 * Acts as the display for the Metal graphics device, with its own layer, colour target and depth
 * and stencil textures. Constructing it installs it as the current display interface and
 * destroying it restores the previous one, so nested doubles must be destroyed in reverse order.
 * Frame callbacks log their names in order for tests to check.
 */
#include "Tests/Support/MetalDisplayDouble.h"

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

MetalDisplayDouble::MetalDisplayDouble(uint32_t width, uint32_t height, bool withDevice)
{
    // Without a device, the layer below is given a null one.
    if (withDevice)
        device = MakeNSRef<MTLDevice>();
    queue = MakeNSRef<MTLCommandQueue>();
    drawableQueue = MakeNSRef<MTLCommandQueue>();
    layer = MakeNSRef<CAMetalLayer>();
    layer->SetDevice(device.Get());
    layer->SetPixelFormat(MTLPixelFormatBGRA8Unorm);
    layer->SetDrawableSize(width, height);
    layer->SetFramebufferOnly(false);

    color.colorSurface = 1;
    color.width = depth.width = int32_t(width);
    color.height = depth.height = int32_t(height);
    color.samples = depth.samples = 1;
    depth.depthFormat = 2;
    MTLTextureDescriptor d;
    d.width = width;
    d.height = height;
    d.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
    d.pixelFormat = MTLPixelFormatBGRA8Unorm;
    color.texture = NSRef<MTLTexture>::Adopt(new MTLTexture(d));
    color.texture->SetLabel("display target");
    d.pixelFormat = MTLPixelFormatDepth32Float;
    depth.texture = NSRef<MTLTexture>::Adopt(new MTLTexture(d));
    d.pixelFormat = MTLPixelFormatStencil8;
    depth.stencilTexture = NSRef<MTLTexture>::Adopt(new MTLTexture(d));
    m_Previous = SetMetalDisplayInterface(this);
}

MetalDisplayDouble::~MetalDisplayDouble()
{
    SetMetalDisplayInterface(m_Previous);
}

MTLTexture* MetalDisplayDouble::AcquireNextDrawable(void*)
{
    ++acquireAttempts;
    events.push_back("acquire");
    // Repeated calls within a frame are counted but return the same drawable; after a failure the
    // next call tries again.
    if (!acquired)
        acquired = layer->NextDrawable();
    return acquired ? acquired->Texture() : nullptr;
}

void MetalDisplayDouble::EndFrameRendering()
{
    events.push_back("end");
    if (acquired)
    {
        // Presenting needs a current command buffer, but the drawable is released either way, so
        // the next frame acquires afresh.
        if (MTLCommandBuffer* buffer = GetCurrentMetalCommandBuffer())
            buffer->PresentDrawable(acquired.Get());
        acquired.Reset();
    }
}

void MetalDisplayDouble::StartFrameRendering()
{
    events.push_back("start");
    color.pendingDisplaySurface = this;
}

void MetalDisplayDouble::ReportFramePresent(const MetalFrameStatistics& statistics)
{
    events.push_back("present");
    presents.push_back(statistics);
}
