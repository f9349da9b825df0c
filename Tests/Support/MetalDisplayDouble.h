// A display side for the Metal device in tests: a stand-in Metal device, a command queue (and a
// separate drawable queue), a Metal layer with its three drawables, the main display's colour and
// depth surface records, and a log of the calls the device made. The colour surface starts with a
// texture of its own (what a pass renders into while no drawable can be had). Installs itself on
// construction and removes itself on destruction. Test thread only.
#pragma once

#include <string>
#include <vector>

#include "Platform/Metal/CAMetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalDisplay.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"

class MetalDisplayDouble : public MetalDisplayInterface
{
public:
    /// Without a device the display offers no Metal device (creation must then fail).
    explicit MetalDisplayDouble(uint32_t width = 16, uint32_t height = 8, bool withDevice = true);
    ~MetalDisplayDouble() override;

    void InitMainDisplayRendering() override { events.push_back("init"); }
    MTLDevice* GetDisplayMetalDevice() override { return device.Get(); }
    MTLCommandQueue* GetMainDisplayCommandQueue() override { return queue.Get(); }
    MTLCommandQueue* GetMainDisplayDrawableQueue() override { return drawableQueue.Get(); }
    MTLTexture* AcquireNextDrawable(void* displaySurface) override;
    void EndFrameRendering() override;
    void StartFrameRendering() override;
    RenderSurfaceBase* GetMainDisplayColorSurface() override { return &color; }
    RenderSurfaceBase* GetMainDisplayDepthSurface() override { return &depth; }
    void ReportFramePresent(const MetalFrameStatistics& statistics) override;
    int GetActiveColorGamut() override { return colorGamut; }
    bool UsesDrawableQueue() override { return useDrawableQueue; }

    NSRef<MTLDevice> device;
    NSRef<MTLCommandQueue> queue;
    NSRef<MTLCommandQueue> drawableQueue;
    NSRef<CAMetalLayer> layer;
    RenderColorSurfaceMetal color;
    RenderDepthSurfaceMetal depth;
    NSRef<MTLDrawable> acquired; // the drawable of the frame, until EndFrameRendering presents it
    std::vector<std::string> events;
    std::vector<MetalFrameStatistics> presents;
    int acquireAttempts = 0;
    int colorGamut = 0;
    bool useDrawableQueue = false;

private:
    MetalDisplayInterface* m_Previous;
};
