// Benchmark support: an OpenGL ES 3 device on Mesa's software rasteriser, made with the console
// quiet (the capability report is not the benchmark's output). Null, with a line saying which
// benchmarks are skipped, when Mesa gives no context.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

inline int QuietGLESBenchmarkConsole(int, const char*, va_list)
{
    return 0;
}

inline GfxDeviceGLES* CreateGLESBenchmarkDevice(const char* skipped)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&QuietGLESBenchmarkConsole);
    if (GetTextureIdMap() == nullptr)
        CreateTextureIdMap();
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    SetConsolePrintHook(previous);
    if (device == nullptr)
        std::fprintf(stderr, "no OpenGL ES context: the %s benchmarks are skipped\n", skipped);
    return device;
}
