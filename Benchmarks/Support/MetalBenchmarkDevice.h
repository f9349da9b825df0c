// Benchmark support: the memory manager, the texture-id map and the Metal device on a 64 x 64
// stand-in display, with a frame begun on the display's drawable. Made once per program.
#pragma once

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/MetalDisplayDouble.h"

struct MetalBenchmarkDevice
{
    MetalBenchmarkDevice()
    {
        InitializeMemory();
        CreateTextureIdMap();
        display = new MetalDisplayDouble(64, 64);
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
        display->StartFrameRendering();
        device->BeginFrameOnDrawable(display->GetMainDisplayColorSurface(), display->GetMainDisplayDepthSurface());
    }
    MetalDisplayDouble* display;
    GfxDeviceMetal* device;
};
