// What the Metal device asks of the display layer: the main display's Metal device, command and
// drawable queues, drawable acquisition, the frame start and end around each submission, the main
// display's render surfaces, the present callback and the colour gamut. The shell installs its
// display side; without one the device finds no Metal device object and is not created. Tests
// install a double. Called on the thread that drives the device.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceStats.h"

class MTLDevice;
class MTLCommandQueue;
class MTLTexture;
struct RenderSurfaceBase;

/// The record handed to "callbackPresent:": the frame-timing values first, the frame's draw
/// statistics behind them.
struct MetalFrameStatistics
{
    int64_t timing[7] = {};
    int32_t timingFrameCount = 0;
    GfxDeviceDrawStats draw;
};

class MetalDisplayInterface
{
public:
    virtual ~MetalDisplayInterface() = default;
    /// Asks the main display to initialise rendering (first step of the device's creation).
    virtual void InitMainDisplayRendering() {}
    /// The Metal device object the display layer created, or null.
    virtual MTLDevice* GetDisplayMetalDevice() = 0;
    /// Lets the display layer patch the device before use.
    virtual void InstallMetalCompatibilityMethods(MTLDevice*) {}
    virtual MTLCommandQueue* GetMainDisplayCommandQueue() = 0;
    virtual MTLCommandQueue* GetMainDisplayDrawableQueue() { return GetMainDisplayCommandQueue(); }
    /// The display surface's next drawable texture (kept by the display until it presents it), or null.
    virtual MTLTexture* AcquireNextDrawable(void* displaySurface) = 0;
    /// Frame end (presents the acquired drawable on the device's command buffer) and frame start.
    virtual void EndFrameRendering() = 0;
    virtual void StartFrameRendering() = 0;
    virtual RenderSurfaceBase* GetMainDisplayColorSurface() = 0;
    virtual RenderSurfaceBase* GetMainDisplayDepthSurface() = 0;
    /// The application controller's "callbackPresent:".
    virtual void ReportFramePresent(const MetalFrameStatistics& statistics) = 0;
    /// The colour gamut in effect (3: wide colour).
    virtual int GetActiveColorGamut() { return 0; }
    /// The optional VR device paces drawables on the separate drawable queue.
    virtual bool UsesDrawableQueue() { return false; }
};

/// The installed display side, or null.
MetalDisplayInterface* GetMetalDisplayInterface();
/// Installs one (null removes it); answers the previous one.
MetalDisplayInterface* SetMetalDisplayInterface(MetalDisplayInterface* display);
