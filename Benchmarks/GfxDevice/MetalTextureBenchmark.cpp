// The Metal device's texture paths beside the same work done plainly: a 1,024 x 1,024 RGBA8 upload
// of 11 mips through the device against making the texture and calling replaceRegion for each
// level directly; 10,000 redundant texture bindings against 10,000 alternating between two
// textures (the redundancy filter's gain); and a 1,024 x 1,024 RGBA8 read-back against a memcpy
// of the same bytes plus the stand-in's commit-and-wait.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/Support/MetalBenchmarkDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/MetalDisplayDouble.h"

namespace MetalTextureBenchmarkDetail
{
// A shared environment holds the source pixels of a full mip chain, two small textures to bind and
// a 1,024 x 1,024 render target. The upload pair reads the same pixels, once through a texture id
// and once by walking the levels by hand. Both binding cases run through BindTextures and differ
// in one flag. The read-back pair works on the environment's target, which the constructor also
// sets as the current render target, so the binding cases have something to open a pass on.
constexpr int kSize = 1024;
// The full chain for 1,024: level 10 has side 1024 >> 10 = 1.
constexpr int kMips = 11;

struct TextureEnvironment : MetalBenchmarkDevice
{
    TextureEnvironment()
    {
        // At 4 bytes a pixel the 11 levels take 5,592,404 bytes, packed one after another from the
        // largest down, which is the order the upload baseline walks them in.
        pixels.assign(CalculateMipMapChainSize(kSize, kSize, kTexFormatRGBA32, kMips), 0x5A);
        first = device->CreateTextureID();
        second = device->CreateTextureID();
        // No pixels are passed: the two textures exist to be bound, and their contents do not
        // affect what is measured.
        device->UploadTexture2D(first, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 0);
        device->UploadTexture2D(second, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 0);
        target = device->CreateRenderColorSurface(device->CreateTextureID(), kSize, kSize, 1, 1, 7, 0, 0);
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        device->SetRenderTargets(setup);
    }
    std::vector<uint8_t> pixels;
    TextureID first, second;
    RenderSurfaceBase* target;
};

TextureEnvironment& Env()
{
    static TextureEnvironment s_Environment;
    return s_Environment;
}

void BM_Upload1024Mips_Engine(benchmark::State& state)
{
    TextureEnvironment& env = Env();
    // One id serves all iterations, so after the first one each upload goes to an id that already
    // has a texture. The baseline, in contrast, creates a new texture every time and releases it
    // at the end of the iteration.
    const TextureID id = env.device->CreateTextureID();
    for (auto _ : state)
        env.device->UploadTexture2D(id, 2, env.pixels.data(), env.pixels.size(), kSize, kSize, kTexFormatRGBA32, kMips, 0);
    env.device->DeleteTexture(id);
}
BENCHMARK(BM_Upload1024Mips_Engine)->Unit(benchmark::kMillisecond);

void BM_Upload1024Mips_Baseline(benchmark::State& state)
{
    TextureEnvironment& env = Env();
    MTLDevice* device = env.device->GetMTLDevice();
    for (auto _ : state)
    {
        MTLTextureDescriptor d;
        d.pixelFormat = MTLPixelFormatRGBA8Unorm;
        d.width = d.height = kSize;
        d.mipmapLevelCount = kMips;
        NSRef<MTLTexture> texture = device->NewTextureWithDescriptor(&d);
        const uint8_t* source = env.pixels.data();
        for (uint32_t level = 0; level < kMips; ++level)
        {
            // Level 3, for example, has side 128: its rows are 512 bytes and source moves on by
            // 65,536 bytes to level 4.
            const uint32_t side = kSize >> level;
            texture->ReplaceRegion(MTLRegionMake2D(0, 0, side, side), level, source, size_t(side) * 4);
            source += size_t(side) * side * 4;
        }
        benchmark::DoNotOptimize(texture.Get());
    }
}
BENCHMARK(BM_Upload1024Mips_Baseline)->Unit(benchmark::kMillisecond);

constexpr int kBindings = 10000;

// With alternate false, both parameters name the same texture, so each binding repeats the one
// before it. With true, the texture changes at every call. The loop and the call are otherwise
// identical, which leaves the difference to the redundancy filter.
void BindTextures(benchmark::State& state, bool alternate)
{
    TextureEnvironment& env = Env();
    env.device->EnsureRenderPass();
    GfxTextureParam params[2];
    params[0].textureID = env.first;
    params[1].textureID = alternate ? env.second : env.first;
    params[0].samplerBindPoint = params[1].samplerBindPoint = 0;
    for (auto _ : state)
    {
        // i & 1 selects parameter 0, 1, 0, 1 and so on. The redundant case indexes the array in
        // the same way, so both pay for the selection.
        for (int i = 0; i < kBindings; ++i)
            env.device->SetTextures(2, 1, &params[i & 1]);
        state.PauseTiming();
        env.device->Flush();
        MTLStandInWaitIdle();
        // Reopens a pass before the clock resumes, since the flush has committed the one that held
        // the bindings.
        env.device->EnsureRenderPass();
        state.ResumeTiming();
    }
}

void BM_SetTexturesRedundant_Engine(benchmark::State& state)
{
    BindTextures(state, false);
}
BENCHMARK(BM_SetTexturesRedundant_Engine)->Unit(benchmark::kMicrosecond);

void BM_SetTexturesAlternating_Baseline(benchmark::State& state)
{
    BindTextures(state, true);
}
BENCHMARK(BM_SetTexturesAlternating_Baseline)->Unit(benchmark::kMicrosecond);

void BM_Readback1024_Engine(benchmark::State& state)
{
    TextureEnvironment& env = Env();
    Image image(kSize, kSize, kTexFormatRGBA32);
    RectInt area;
    area.x = area.y = 0, area.width = area.height = kSize;
    for (auto _ : state)
        benchmark::DoNotOptimize(env.device->ReadbackImage(image, area, 0, 0));
}
BENCHMARK(BM_Readback1024_Engine)->Unit(benchmark::kMillisecond);

void BM_Readback1024_Baseline(benchmark::State& state)
{
    TextureEnvironment& env = Env();
    MTLTexture* texture = GetSurfaceTexture(env.target);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        // There must be a command buffer to submit, and after the previous iteration's Submit
        // there may be none open.
        env.device->GetCommandContext().EnsureCommandBuffer();
        NSRef<MTLCommandBuffer> buffer(env.device->GetCommandContext().GetCommandBuffer());
        env.device->GetCommandContext().Submit(true);
        // Copies 1,024 * 1,024 * 4 = 4,194,304 bytes of the first slice and level. It comes after
        // the submit that waits, so that work recorded for the texture has finished.
        std::memcpy(out.data(), texture->SliceBytes(0, 0), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Readback1024_Baseline)->Unit(benchmark::kMillisecond);
} // namespace MetalTextureBenchmarkDetail
