// 2D textures beside the plain work they stand for:
//  - Upload: Texture2D::UploadTexture of a readable 2048 x 2048 RGBA32 texture on the recording
//    device (the pixels are handed over by reference) against one memcpy of its 16 MiB.
//  - GetPixels32: the 1024 x 1024 RGBA32 level read whole against a loop calling the per-pixel
//    unpack for every pixel.
//  - CornerOfEtc2: a 16 x 16 Texture2D::GetPixels of a 1024 x 1024 ETC2 RGBA texture (only the
//    blocks under the rectangle are decoded) against decoding the whole image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Times Texture2D's upload and pixel reads, each as an Engine and a Baseline benchmark working on
// the same texture. Env builds one Environment on first use and all the benchmarks share it, so
// none of them may change the pixels. Construction keeps a fixed order: class types first, then
// the graphics caps and the device, and the textures last, because Make produces its objects by
// class type.
struct Environment
{
    RecordingGfxDevice device;
    Texture2D* upload = nullptr;
    Texture2D* plain = nullptr;
    Texture2D* etc2 = nullptr;

    Environment()
    {
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        Texture::InitializeClass();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        for (bool& supported : caps.supportsTextureFormat)
            supported = true;
        SetGfxDevice(&device);
        upload = Make(2048, kTexFormatRGBA32);
        plain = Make(1024, kTexFormatRGBA32);
        etc2 = Make(1024, kTexFormatETC2_RGBA8);
    }

    static Texture2D* Make(int size, int format)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        texture->InitTexture(size, size, format, 0, 1, 1, 0, kTexDim2D);
        texture->SetIsReadable(true);
        Texture2DImageData* data = texture->GetPixelData();
        uint32_t x = 12345;
        // The top byte of each step is kept because the low bits of a generator modulo 2^32 repeat
        // after short periods. The seed is fixed, so every texture starts with the same bytes; the
        // first is 87628868 >> 24 = 5.
        for (size_t i = 0; i < data->imageSize; ++i)
        {
            x = x * 1664525u + 1013904223u;
            data->data[i] = static_cast<uint8_t>(x >> 24);
        }
        return texture;
    }
};

Environment& Env()
{
    // Construction happens on the first call, which the benchmarks make ahead of their loops, so
    // setup stays out of the timings.
    static Environment environment;
    return environment;
}

void BM_Upload_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        env.upload->UploadTexture();
        // Clearing on each pass keeps the recorded calls from piling up with the iteration count.
        // Its cost is part of the measured time.
        env.device.ClearCalls();
    }
    if (env.upload->GetPixelData() == nullptr)
        state.SkipWithError("the readable texture lost its pixels");
}

void BM_Upload_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    const Texture2DImageData& data = *env.upload->GetPixelData();
    // Sizing the vector zero-fills it, so the destination memory has already been touched when
    // timing starts.
    std::vector<uint8_t> copy(data.imageSize);
    for (auto _ : state)
    {
        std::memcpy(copy.data(), data.data.data(), data.imageSize);
        benchmark::DoNotOptimize(copy.data());
        // Together with DoNotOptimize this makes the copied bytes count as observed, so the memcpy
        // cannot be dropped as a dead store.
        benchmark::ClobberMemory();
    }
}

constexpr int kPixels = 1024 * 1024;

void BM_GetPixels32_Engine(benchmark::State& state)
{
    Environment& env = Env();
    std::vector<ColorRGBA32> colors(kPixels);
    for (auto _ : state)
    {
        if (!env.plain->GetPixels32(0, 0, 1024, 1024, 0, colors.data()))
            state.SkipWithError("GetPixels32 failed");
        benchmark::DoNotOptimize(colors.data());
    }
}

void BM_GetPixels32_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    std::vector<ColorRGBA32> colors(kPixels);
    const uint8_t* pixels = env.plain->GetPixelData()->GetImageData(0);
    for (auto _ : state)
    {
        for (int i = 0; i < kPixels; ++i)
            UnpackPixel32(pixels + static_cast<size_t>(i) * 4, kTexFormatRGBA32, colors[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(colors.data());
    }
}

void BM_CornerOfEtc2_Engine(benchmark::State& state)
{
    Environment& env = Env();
    ColorRGBAf colors[16 * 16];
    for (auto _ : state)
    {
        // The origin is a multiple of 4 on both axes, so the rectangle covers exactly 4 x 4 = 16
        // ETC2 blocks. Moving it off the grid, say to x = 501 and y = 301, would touch 5 x 5 = 25
        // blocks and change what is measured.
        if (!env.etc2->GetPixels(500, 300, 16, 16, 0, colors))
            state.SkipWithError("GetPixels failed");
        benchmark::DoNotOptimize(colors);
    }
}

void BM_CornerOfEtc2_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    const Texture2DImageData& data = *env.etc2->GetPixelData();
    std::vector<uint8_t> decoded(static_cast<size_t>(kPixels) * 4);
    for (auto _ : state)
    {
        // This decodes all 256 x 256 = 65,536 blocks, 4,096 times as many as the corner needs, and
        // writes 8-bit pixels, not float colours.
        DecompressTextureData(kTexFormatETC2_RGBA8, kTexFormatRGBA32, 1024, 1024, data.data.data(), data.imageSize, 1024, 1024,
            decoded.data());
        benchmark::DoNotOptimize(decoded.data());
    }
}

BENCHMARK(BM_Upload_Engine);
BENCHMARK(BM_Upload_Baseline);
BENCHMARK(BM_GetPixels32_Engine);
BENCHMARK(BM_GetPixels32_Baseline);
BENCHMARK(BM_CornerOfEtc2_Engine);
BENCHMARK(BM_CornerOfEtc2_Baseline);
} // namespace
