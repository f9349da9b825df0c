// What the OpenGL ES draw benchmarks share: the device on Mesa's software rasteriser with a
// back buffer of the test support, a level-1 program text of the engine's conventions, one small
// coloured triangle and its vertex layout; for the copy benchmarks, a checker picture and the raw
// copy's source texture, target texture and framebuffer.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Console/Console.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/SourceDirectory.h"

namespace GLESDrawBenchmark
{
// The tests' flat-colour program of the engine's level-1 conventions (matrices as vec4 arrays),
// read once from the checkout.
inline const char* DrawText()
{
    static const std::string text = [] {
        std::ifstream file(TestSupport::SourcePath("Tests/Data/Shaders/GLES/FlatColor100.glsl"));
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return text.c_str();
}

struct Vertex
{
    float x, y, z;
    uint8_t r, g, b, a;
};
inline constexpr Vertex kTriangle[3] = {{0.0f, 0.0f, 0.0f, 255, 0, 0, 255}, {0.02f, 0.0f, 0.0f, 0, 255, 0, 255}, {0.0f, 0.02f, 0.0f, 0, 0, 255, 255}};
inline constexpr uint32_t kChannels = 0b101;

inline VertexChannelsLayout Layout()
{
    VertexChannelsLayout layout{};
    layout.channels[0] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[2] = VertexChannelInfo{0, 12, kVertexFormatUNorm8, 4};
    return layout;
}

inline int QuietConsole(int, const char*, va_list)
{
    return 0;
}

// A level-1 device on Mesa, installed as the running device (programs are built by it), with a
// square back buffer; null device when Mesa gives no context. The rasteriser works on the
// calling thread, so that CPU time holds the whole frame's work.
struct Device
{
    explicit Device(int targetSize)
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("LP_NUM_THREADS", "0", 0);
        const ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&QuietConsole);
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES20));
        SetConsolePrintHook(previous);
        if (device == nullptr)
        {
            std::fprintf(stderr, "no OpenGL ES context: the draw benchmarks are skipped\n");
            return;
        }
        SetGfxDevice(device);
        backBuffer = std::make_unique<GLBackBuffer>(*device, targetSize, targetSize);
        SetPresentFrameGLESHook(nullptr);
    }

    GpuProgram* MakeProgram(const char* text, GpuProgramParameters*& parameters)
    {
        const std::string source(text);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(reinterpret_cast<const uint8_t*>(source.data()), reinterpret_cast<const uint8_t*>(source.data()) + source.size());
        GpuProgramCreateInfo info;
        GpuProgram* program = device->CreateGpuProgram(GetGraphicsCaps().supportedGpuProgramTypes[0], bytes, info);
        parameters = info.resultParameters;
        return program;
    }

    GfxDeviceGLES* device = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;
};

// `count` world matrices moving the triangle over the target in rows of `perRow`.
inline std::vector<Matrix4x4f> MovingWorlds(int count, int perRow, float step)
{
    std::vector<Matrix4x4f> worlds(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        worlds[i].SetIdentity();
        worlds[i].m_Data[12] = -0.95f + step * static_cast<float>(i % perRow);
        worlds[i].m_Data[13] = -0.95f + step * static_cast<float>(i / perRow);
    }
    return worlds;
}
// A checker of `square`-texel squares in two colours, RGBA8, `width` × `height`.
inline std::vector<uint8_t> CheckerTexels(int width, int height, int square)
{
    std::vector<uint8_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* t = &texels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u];
            const bool even = (x / square + y / square) % 2 == 0;
            t[0] = even ? 230 : 20;
            t[1] = even ? 90 : 60;
            t[2] = even ? 20 : 200;
            t[3] = 255;
        }
    return texels;
}

// A raw copy's textures: `source` holding `texels` and `target` of the same size attached to a new
// `framebuffer`, both sampled linearly and clamped. Leaves the framebuffer unbound; false when it is
// not complete.
inline bool MakeCopyTargets(GLEntryPointsGLES& gl, int width, int height, const uint8_t* texels, GLuint& source, GLuint& target, GLuint& framebuffer)
{
    for (GLuint* texture : {&source, &target})
    {
        gl.glGenTextures(1, texture);
        gl.glBindTexture(GL_TEXTURE_2D, *texture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture == &source ? texels : nullptr);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}
} // namespace GLESDrawBenchmark
