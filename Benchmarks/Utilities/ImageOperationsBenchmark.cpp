// Pixel operations beside the naive loops they replace: a bilinear 1024² → 512² RGBA32 downscale
// against a per-pixel float bilinear loop, and a 4 MiB RGB24 → ARGB32 conversion against a
// per-pixel switch on the formats.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Times two pixel operations, a halving bilinear downscale and an RGB24 to ARGB32 conversion, each
// through BlitImageRemap and through a plain loop. Every case fills its source here from one fixed
// seed, so both sides of a pair read identical pixels. Buffers are allocated before the timed
// loop, and the destination pointer is exposed after each pass so that the writes are kept.
std::vector<uint8_t> Noise(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = 12345;
    for (uint8_t& b : bytes)
    {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

void BM_BilinearDownscaleRGBA32_Engine(benchmark::State& state)
{
    std::vector<uint8_t> source = Noise(1024 * 1024 * 4), destination(512 * 512 * 4);
    const ImageRef s(1024, 1024, 1024 * 4, kTexFormatRGBA32, source.data());
    ImageRef d(512, 512, 512 * 4, kTexFormatRGBA32, destination.data());
    for (auto _ : state)
    {
        BlitImageRemap(s, d, kBlitBilinear);
        benchmark::DoNotOptimize(destination.data());
    }
}

// The same stepping and pixel centres, computed per pixel in floats.
void BM_BilinearDownscaleRGBA32_Baseline(benchmark::State& state)
{
    std::vector<uint8_t> source = Noise(1024 * 1024 * 4), destination(512 * 512 * 4);
    for (auto _ : state)
    {
        for (int y = 0; y < 512; ++y)
        {
            // Maps a destination centre to source rows: y = 0 gives 0.5 and y = 511 gives 1022.5.
            // The value is never negative, so the cast below rounds down, and y1 reaches at most
            // 1023.
            const float sy = (y + 0.5f) * 2.0f - 0.5f;
            const int y0 = static_cast<int>(sy), y1 = y0 + 1 < 1024 ? y0 + 1 : 1023;
            const float fy = sy - y0;
            for (int x = 0; x < 512; ++x)
            {
                const float sx = (x + 0.5f) * 2.0f - 0.5f;
                const int x0 = static_cast<int>(sx), x1 = x0 + 1 < 1024 ? x0 + 1 : 1023;
                const float fx = sx - x0;
                for (int c = 0; c < 4; ++c)
                {
                    // a and b are the left and right samples of the upper row, e and f those of
                    // the lower.
                    const float a = source[(y0 * 1024 + x0) * 4 + c], b = source[(y0 * 1024 + x1) * 4 + c];
                    const float e = source[(y1 * 1024 + x0) * 4 + c], f = source[(y1 * 1024 + x1) * 4 + c];
                    const float top = a + (b - a) * fx, bottom = e + (f - e) * fx;
                    // Both fractions are 0.5 at this ratio, so the result is the mean of four
                    // samples, truncated: 10, 11, 12 and 13 give 11.5, stored as 11.
                    destination[(y * 512 + x) * 4 + c] = static_cast<uint8_t>(top + (bottom - top) * fy);
                }
            }
        }
        benchmark::DoNotOptimize(destination.data());
    }
}

constexpr int kConvertWidth = 1024;
// Integer division gives 1365 whole rows, so the source is 4,193,280 bytes, 1,024 short of 4 MiB.
constexpr int kConvertHeight = (4 << 20) / (kConvertWidth * 3);

void BM_ConvertRGB24ToARGB32_Engine(benchmark::State& state)
{
    std::vector<uint8_t> source = Noise(kConvertWidth * kConvertHeight * 3), destination(kConvertWidth * kConvertHeight * 4);
    const ImageRef s(kConvertWidth, kConvertHeight, kConvertWidth * 3, kTexFormatRGB24, source.data());
    ImageRef d(kConvertWidth, kConvertHeight, kConvertWidth * 4, kTexFormatARGB32, destination.data());
    for (auto _ : state)
    {
        BlitImageRemap(s, d, kBlitCopy);
        benchmark::DoNotOptimize(destination.data());
    }
    // Throughput counts the RGB24 bytes read, not the larger ARGB32 output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

// The common form between Decode and Encode, so each format needs one case in each switch rather
// than one per pair.
struct Argb
{
    uint8_t a, r, g, b;
};

// Decodes and encodes each pixel through a switch on the format ids.
__attribute__((noinline)) Argb Decode(int format, const uint8_t* p)
{
    switch (format)
    {
    // RGB24 stores no alpha, so the pixel becomes opaque: bytes 10, 20, 30 end up as 255, 10, 20,
    // 30 in ARGB32.
    case kTexFormatRGB24: return {255, p[0], p[1], p[2]};
    case kTexFormatRGBA32: return {p[3], p[0], p[1], p[2]};
    case kTexFormatARGB32: return {p[0], p[1], p[2], p[3]};
    default: return {0, 0, 0, 0};
    }
}

// Kept out of line so that each pixel pays for a call; an unlisted format leaves p untouched.
__attribute__((noinline)) void Encode(int format, const Argb& c, uint8_t* p)
{
    switch (format)
    {
    case kTexFormatRGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
    case kTexFormatRGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
    case kTexFormatARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; break;
    default: break;
    }
}

void BM_ConvertRGB24ToARGB32_Baseline(benchmark::State& state)
{
    std::vector<uint8_t> source = Noise(kConvertWidth * kConvertHeight * 3), destination(kConvertWidth * kConvertHeight * 4);
    int from = kTexFormatRGB24, to = kTexFormatARGB32;
    // Hides both format values from the compiler, which could otherwise specialise the switches
    // for these two constants.
    benchmark::DoNotOptimize(from);
    benchmark::DoNotOptimize(to);
    for (auto _ : state)
    {
        const size_t count = static_cast<size_t>(kConvertWidth) * kConvertHeight;
        for (size_t i = 0; i < count; ++i)
            Encode(to, Decode(from, &source[i * 3]), &destination[i * 4]);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
}

BENCHMARK(BM_BilinearDownscaleRGBA32_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearDownscaleRGBA32_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRGB24ToARGB32_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRGB24ToARGB32_Baseline)->Unit(benchmark::kMillisecond);
