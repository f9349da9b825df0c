// The OpenGL ES device's textures and barriers on Mesa's software rasteriser:
// - Upload: a 1024 x 1024 RGBA8 texture with its 11 mips through the device beside raw
//   glTexStorage2D + glTexSubImage2D of the same levels (target: at most 1.2x);
// - SetTextures: 10,000 bindings of an unchanged texture beside 10,000 alternating between two
//   (target: at most 0.2x);
// - BarrierFlush: 10,000 draws with the barrier tracker flushing nothing beside the same draws with
//   the tracker switched off (target: at most 1.05x);
// - GenerateMips: the 10 lower levels of a 1024 x 1024 RGBA8 render texture through the device
//   beside raw glGenerateMipmap on the same texture (target: engine at least 0.9x the baseline's
//   speed, that is at most 1.11x its time).
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Benchmarks/Support/GLESBenchmarkDevice.h"
#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/GLBackBuffer.h"

namespace
{
// Times four device operations, each against a reference case registered next to it. All cases
// share one environment, built on first use, that holds the device, a back buffer, the source
// pixels and two small textures, and each case goes through Ready before using it. Cases that call
// GL directly invalidate the device's state around their loop, because they change bindings the
// device did not set. The upload, draw and mip loops end their work with glFinish, so that the
// time covers the driver's execution and not just the queuing of commands.
constexpr int kUploadSize = 1024;
// The full chain down to one texel: 1024 >> 10 is 1, so the levels run from 0 to 10.
constexpr int kUploadMips = 11;
constexpr int kBindings = 10000;
constexpr int kDraws = 10000;

struct TexturesGLESBenchmarkEnvironment
{
    TexturesGLESBenchmarkEnvironment()
    {
        device = CreateGLESBenchmarkDevice("texture");
        // Without a device the other members stay empty; Ready turns this null into a skipped
        // case.
        if (device == nullptr)
            return;
        backBuffer = std::make_unique<GLBackBuffer>(*device, 16, 16);
        // Every level is stored tightly packed, largest first, at 4 bytes a texel: 4,194,304 +
        // 1,048,576 + ... + 4 = 5,592,404 bytes. The baseline upload walks the buffer in this same
        // order.
        size_t total = 0;
        for (int level = 0; level < kUploadMips; ++level)
            total += static_cast<size_t>(std::max(kUploadSize >> level, 1)) * static_cast<size_t>(std::max(kUploadSize >> level, 1)) * 4u;
        pixels.assign(total, 0x5A);
        const std::vector<uint8_t> texel(4, 255);
        // Two separate 1 x 1 textures, so that switching between them is a real change of binding
        // while their content costs next to nothing.
        for (TextureID& texture : textures)
        {
            texture = device->CreateTextureID();
            device->UploadTexture2D(texture, 2, texel.data(), texel.size(), 1, 1, kTexFormatRGBA32, 1, 0);
        }
    }

    GfxDeviceGLES* device = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;
    std::vector<uint8_t> pixels;
    TextureID textures[2];
};

TexturesGLESBenchmarkEnvironment& Environment()
{
    // Built once, on the first call, so the device is only created when one of the cases runs.
    static TexturesGLESBenchmarkEnvironment environment;
    return environment;
}

bool Ready(benchmark::State& state)
{
    if (Environment().device != nullptr)
        return true;
    // Marks the case as skipped; the caller must still return before its timing loop.
    state.SkipWithError("no OpenGL ES context");
    return false;
}

void BM_Upload_Engine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TexturesGLESBenchmarkEnvironment& environment = Environment();
    GfxDeviceGLES& device = *environment.device;
    for (auto _ : state)
    {
        const TextureID texture = device.CreateTextureID();
        device.UploadTexture2D(texture, 2, environment.pixels.data(), environment.pixels.size(), kUploadSize, kUploadSize, kTexFormatRGBA32,
            kUploadMips, 0);
        // Waits for the upload to complete before the texture is deleted, which keeps the driver's
        // copy inside the measured time.
        device.GetWrapper().gl.glFinish();
        device.DeleteTexture(texture);
        device.FreeTextureID(texture);
    }
}
BENCHMARK(BM_Upload_Engine)->Unit(benchmark::kMillisecond);

void BM_Upload_Baseline(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TexturesGLESBenchmarkEnvironment& environment = Environment();
    GfxDeviceGLES& device = *environment.device;
    const GLEntryPointsGLES& gl = device.GetWrapper().gl;
    // The loop binds textures without the device knowing, so its view of the GL state is dropped
    // here and again after the loop.
    device.InvalidateState();
    for (auto _ : state)
    {
        // Creating and deleting the texture is timed here too, as in the engine case.
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glTexStorage2D(GL_TEXTURE_2D, kUploadMips, GL_RGBA8, kUploadSize, kUploadSize);
        const uint8_t* data = environment.pixels.data();
        for (int level = 0; level < kUploadMips; ++level)
        {
            const int size = std::max(kUploadSize >> level, 1);
            gl.glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, data);
            // Moves to the first texel of the next level: 4,194,304 bytes after level 0, 1,048,576
            // after level 1, and 4 after the last.
            data += static_cast<size_t>(size) * static_cast<size_t>(size) * 4u;
        }
        gl.glFinish();
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDeleteTextures(1, &name);
    }
    device.InvalidateState();
}
BENCHMARK(BM_Upload_Baseline)->Unit(benchmark::kMillisecond);

void BindTexturesGLES(benchmark::State& state, bool alternate)
{
    if (!Ready(state))
        return;
    TexturesGLESBenchmarkEnvironment& environment = Environment();
    GfxDeviceGLES& device = *environment.device;
    GfxTextureParam bindings[2];
    for (int i = 0; i < 2; ++i)
    {
        bindings[i].textureID = environment.textures[i];
        // Both entries use the same bind point, so alternating them replaces the texture each
        // time.
        bindings[i].bindPoint = 0;
    }
    for (auto _ : state)
        for (int i = 0; i < kBindings; ++i)
            device.SetTextures(1, 1, &bindings[alternate ? (i & 1) : 0]);
}

void BM_SetTextures_Engine(benchmark::State& state)
{
    BindTexturesGLES(state, false);
}
BENCHMARK(BM_SetTextures_Engine)->Unit(benchmark::kMicrosecond);

void BM_SetTextures_Baseline(benchmark::State& state)
{
    BindTexturesGLES(state, true);
}
BENCHMARK(BM_SetTextures_Baseline)->Unit(benchmark::kMicrosecond);

void DrawWithBarriersGLES(benchmark::State& state, bool tracked)
{
    if (!Ready(state))
        return;
    GfxDeviceGLES& device = *Environment().device;
    // The device is shared by all cases, so this setting outlives the function unless it is put
    // back at the end.
    device.GetComputeState().barriers.SetEnabled(tracked);
    device.BeginFrame();
    GLWrapperGLES& wrapper = device.GetWrapper();
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            // Called in both cases, so the cost of the call itself cancels out and the difference
            // is the tracker's work.
            device.FlushPendingBarriers();
            wrapper.DrawArrays(5, 0, 1, 1); // one point without a program: the driver's cheapest draw
        }
        // One wait for 10,000 draws, which spreads its cost thinly over them.
        wrapper.gl.glFinish();
    }
    device.EndFrame();
    device.GetComputeState().barriers.SetEnabled(true);
}

void BM_BarrierFlush_Engine(benchmark::State& state)
{
    DrawWithBarriersGLES(state, true);
}
BENCHMARK(BM_BarrierFlush_Engine)->Unit(benchmark::kMillisecond);

void BM_BarrierFlush_Baseline(benchmark::State& state)
{
    DrawWithBarriersGLES(state, false);
}
BENCHMARK(BM_BarrierFlush_Baseline)->Unit(benchmark::kMillisecond);

// The render texture both GenerateMips cases fill the levels of.
struct MipTexture
{
    explicit MipTexture(GfxDeviceGLES& device) : device(device)
    {
        surface = device.CreateRenderColorSurface(device.CreateTextureID(), kUploadSize, kUploadSize, 1, 1, 0, 0, kSurfaceFlagMipmapped);
        const std::vector<uint8_t> levelZero(static_cast<size_t>(kUploadSize) * kUploadSize * 4u, 0x5A);
        // Fills level 0 only; the levels below it are what the timed loops produce.
        device.UploadTextureSubData2D(surface->textureID, levelZero.data(), levelZero.size(), 0, RectInt{0, 0, kUploadSize, kUploadSize},
            kTexFormatRGBA32);
    }
    ~MipTexture()
    {
        // Read the ID first: the surface must not be used once it is destroyed, and the ID is
        // released last.
        const TextureID texture = surface->textureID;
        device.DestroyRenderSurface(surface);
        device.FreeTextureID(texture);
    }
    GfxDeviceGLES& device;
    RenderSurfaceBase* surface = nullptr;
};

void BM_GenerateMips_Engine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    GfxDeviceGLES& device = *Environment().device;
    MipTexture texture(device);
    for (auto _ : state)
    {
        // Level 0 is not changed between iterations, so each one repeats the same work.
        device.GenerateMips(texture.surface);
        device.GetWrapper().gl.glFinish();
    }
}
BENCHMARK(BM_GenerateMips_Engine)->Unit(benchmark::kMillisecond);

void BM_GenerateMips_Baseline(benchmark::State& state)
{
    if (!Ready(state))
        return;
    GfxDeviceGLES& device = *Environment().device;
    MipTexture texture(device);
    const GLEntryPointsGLES& gl = device.GetWrapper().gl;
    // Looks up the GL name behind the device's texture ID once, outside the timed loop.
    const GLuint name = FindTextureGLES(texture.surface->textureID)->name;
    device.InvalidateState();
    for (auto _ : state)
    {
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glGenerateMipmap(GL_TEXTURE_2D);
        gl.glFinish();
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    device.InvalidateState();
}
BENCHMARK(BM_GenerateMips_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
