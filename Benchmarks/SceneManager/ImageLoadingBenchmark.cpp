// A 2048 x 2048 picture decoded into a texture that already has its size and format (so no
// reallocation: counted), beside the libraries' own plain decodes into a buffer: libpng's
// simplified API for PNG, a plain libjpeg scanline loop for JPEG.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/ImageLoading.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/Graphics/PictureWriters.h"

namespace
{
// Compares decoding a PNG and a JPEG into an existing texture with decoding the same bytes through
// libpng and libjpeg into a plain buffer. One lazily made setup holds both encoded pictures and
// the texture, so encoding and class registration stay outside the timed loops. Each engine case
// first reallocates the shared texture for its own format, then counts how often the pixel storage
// moves.
constexpr int kSize = 2048;

PictureWriters::PictureRgba BenchmarkPixel(int x, int y)
{
    // The casts keep the low eight bits, so the channels wrap: at x = 100, y = 10 the first is
    // (830 ^ 3) = 829, stored as 61, and the second is 130.
    return PictureWriters::PictureRgba{static_cast<uint8_t>((x * 7 + y * 13) ^ (x >> 5)), static_cast<uint8_t>(x + y * 3), static_cast<uint8_t>(y), 200};
}

struct Setup
{
    std::vector<uint8_t> png = PictureWriters::WriteTestPng(kSize, kSize, {PNG_COLOR_TYPE_RGBA, 8, false}, &BenchmarkPixel);
    std::vector<uint8_t> jpeg = PictureWriters::WriteTestJpeg(kSize, kSize, {JCS_RGB, 3, false}, &BenchmarkPixel, 90);
    Texture2D* texture = nullptr;
    // The pictures are already encoded here, since member initializers run before the body. The
    // types must be registered and initialized before Produce can make a texture.
    Setup()
    {
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        texture = static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    }
};

Setup& GetSetup()
{
    // Allocated once and never deleted, so no destructor runs for it during program exit.
    static Setup* setup = new Setup;
    return *setup;
}

void BM_PngIntoReusedTexture_Engine(benchmark::State& state)
{
    Setup& s = GetSetup();
    s.texture->Reallocate(kSize, kSize, 5, 0, 1, -1, 0, 2);
    // Read after Reallocate, so that this sizing step is not itself counted as a move.
    const uint8_t* storage = s.texture->GetPixelData()->data.data();
    int reallocations = 0;
    for (auto _ : state)
    {
        DecodeImageToTexture(*s.texture, s.png.data(), static_cast<uint32_t>(s.png.size()), false, false);
        reallocations += s.texture->GetPixelData()->data.data() != storage ? 1 : 0;
        // Remembering the new address makes one move count once instead of in every later
        // iteration.
        storage = s.texture->GetPixelData()->data.data();
    }
    state.counters["reallocations"] = reallocations;
}
BENCHMARK(BM_PngIntoReusedTexture_Engine)->Unit(benchmark::kMillisecond);

void BM_PngIntoReusedTexture_Baseline(benchmark::State& state)
{
    Setup& s = GetSetup();
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4);
    for (auto _ : state)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, s.png.data(), s.png.size());
        // The begin call fills in the image's header fields, including its format, so the wanted
        // output format must be set after it and before the finish call.
        image.format = PNG_FORMAT_ARGB;
        // A negative stride writes bottom-up, as the texture stores the picture.
        png_image_finish_read(&image, nullptr, pixels.data(), -static_cast<png_int_32>(kSize * 4), nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PngIntoReusedTexture_Baseline)->Unit(benchmark::kMillisecond);

void BM_JpegIntoReusedTexture_Engine(benchmark::State& state)
{
    Setup& s = GetSetup();
    // The texture is shared with the PNG case, so its format has to be set again here.
    s.texture->Reallocate(kSize, kSize, 3, 0, 1, -1, 0, 2);
    const uint8_t* storage = s.texture->GetPixelData()->data.data();
    int reallocations = 0;
    for (auto _ : state)
    {
        DecodeImageToTexture(*s.texture, s.jpeg.data(), static_cast<uint32_t>(s.jpeg.size()), false, false);
        reallocations += s.texture->GetPixelData()->data.data() != storage ? 1 : 0;
        storage = s.texture->GetPixelData()->data.data();
    }
    state.counters["reallocations"] = reallocations;
}
BENCHMARK(BM_JpegIntoReusedTexture_Engine)->Unit(benchmark::kMillisecond);

void BM_JpegIntoReusedTexture_Baseline(benchmark::State& state)
{
    Setup& s = GetSetup();
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct decompressor;
        jpeg_error_mgr errors;
        // The error handler must be in place before jpeg_create_decompress, which reports its own
        // failures through it.
        decompressor.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decompressor);
        jpeg_mem_src(&decompressor, s.jpeg.data(), s.jpeg.size());
        jpeg_read_header(&decompressor, TRUE);
        // jpeg_read_header sets the default output colour space, so an override belongs between it
        // and jpeg_start_decompress.
        decompressor.out_color_space = JCS_RGB;
        jpeg_start_decompress(&decompressor);
        while (decompressor.output_scanline < decompressor.output_height)
        {
            // Fills the buffer bottom-up: scanline 0 goes to row 2047, at byte 12,576,768, and
            // scanline 2047 to byte 0. jpeg_read_scanlines advances output_scanline, so the row is
            // worked out anew each time.
            JSAMPROW row = pixels.data() + static_cast<size_t>(kSize - 1 - decompressor.output_scanline) * kSize * 3;
            jpeg_read_scanlines(&decompressor, &row, 1);
        }
        jpeg_finish_decompress(&decompressor);
        jpeg_destroy_decompress(&decompressor);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_JpegIntoReusedTexture_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
