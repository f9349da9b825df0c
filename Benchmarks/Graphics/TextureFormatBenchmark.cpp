// Format and size queries over every format and 1,000 sizes against loads from a constant
// array of per-format facts, and CreateMipMap of a 2048 x 2048 RGBA32 chain against a plain
// 2 x 2 box-average loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Times format and size queries and mip chain creation against plain loops doing comparable work.
// Sizes supplies one fixed list of dimensions to both query benchmarks, and MipChain gives each
// mip benchmark its own buffer with identical starting pixels. The query loops add their results
// into a sum that is handed to DoNotOptimize, so the work cannot be removed.
struct Size
{
    int32_t width, height;
};

const std::vector<Size>& Sizes()
{
    static const std::vector<Size> sizes = [] {
        std::vector<Size> out;
        uint32_t x = 99;
        for (int i = 0; i < 1000; ++i)
        {
            x = x * 1664525u + 1013904223u;
            // Width comes from bits 8 to 19 and height from bits 20 to 31, so the two share no
            // bits. Adding 1 keeps both in 1..4096 and never zero; the first entry is 363 x 1125.
            out.push_back({static_cast<int32_t>(1 + (x >> 8) % 4096), static_cast<int32_t>(1 + (x >> 20) % 4096)});
        }
        return out;
    }();
    return sizes;
}

void BM_FormatQueries_Engine(benchmark::State& state)
{
    const std::vector<Size>& sizes = Sizes();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (int32_t f = 0; f < kTexFormatTotalCount; ++f)
            for (const Size& s : sizes)
                sum += CalculateImageSize(s.width, s.height, f) + GetBytesPerPixel(f) + GetTextureFormatBlockEdge(f);
        for (uint32_t g = 0; g < kGfxFormatCount; ++g)
            for (const Size& s : sizes)
                sum += ComputeGfxFormatLevelSize(s.width, s.height, static_cast<GfxFormat>(g)) +
                    GetBlockBytes(static_cast<GfxFormat>(g));
        benchmark::DoNotOptimize(sum);
    }
}

// Per-format facts loaded from a constant array and the plain block formula.
struct Facts
{
    // One byte per field keeps a record at four bytes, so any value stored here has to fit in
    // 0..255.
    uint8_t bytesPerBlock, blockWidth, blockHeight, edge;
};

void BM_FormatQueries_Baseline(benchmark::State& state)
{
    const std::vector<Size>& sizes = Sizes();
    static Facts texture[kTexFormatTotalCount], gfx[kGfxFormatCount];
    // Every texture format gets a 4 x 4 block, and a zero byte count becomes 16. The table stands
    // for the cost of loads and arithmetic, so its sum is not comparable with the engine's.
    for (int32_t f = 0; f < kTexFormatTotalCount; ++f)
        texture[f] = {static_cast<uint8_t>(GetBytesPerPixel(f) ? GetBytesPerPixel(f) : 16), 4, 4,
            static_cast<uint8_t>(GetTextureFormatBlockEdge(f))};
    for (uint32_t g = 0; g < kGfxFormatCount; ++g)
    {
        const GfxFormatDesc& d = GetGfxFormatDesc(static_cast<GfxFormat>(g));
        // A zero block dimension becomes 1, because the loop below divides by it.
        gfx[g] = {d.blockSize, static_cast<uint8_t>(d.blockWidth ? d.blockWidth : 1),
            static_cast<uint8_t>(d.blockHeight ? d.blockHeight : 1), d.blockSize};
    }
    // The pointer itself is volatile, not the data. It must be reloaded on each pass, so the
    // compiler cannot assume which table it reads and fold the facts into constants.
    const Facts* volatile textureTable = texture;
    const Facts* volatile gfxTable = gfx;
    for (auto _ : state)
    {
        uint64_t sum = 0;
        const Facts* t = textureTable;
        const Facts* g = gfxTable;
        for (int32_t f = 0; f < kTexFormatTotalCount; ++f)
            for (const Size& s : sizes)
            {
                const Facts& x = t[f];
                // Adding the block size minus 1 rounds partial blocks up: 363 x 1125 gives 91 x
                // 282 = 25,662 blocks. The cast makes the product 64-bit.
                sum += static_cast<uint64_t>((s.width + x.blockWidth - 1) / x.blockWidth) *
                        ((s.height + x.blockHeight - 1) / x.blockHeight) * x.bytesPerBlock + x.bytesPerBlock + x.edge;
            }
        for (uint32_t f = 0; f < kGfxFormatCount; ++f)
            for (const Size& s : sizes)
            {
                const Facts& x = g[f];
                sum += static_cast<uint64_t>((s.width + x.blockWidth - 1) / x.blockWidth) *
                        ((s.height + x.blockHeight - 1) / x.blockHeight) * x.bytesPerBlock + x.edge;
            }
        benchmark::DoNotOptimize(sum);
    }
}

constexpr int kMipSize = 2048;

std::vector<uint8_t> MipChain()
{
    std::vector<uint8_t> chain(CalculateFullMipMapChainSize(kMipSize, kMipSize, kTexFormatRGBA32));
    uint32_t x = 5;
    // Only the top level, the first 16,777,216 bytes, gets noise. The smaller levels behind it
    // stay zero until a benchmark writes them.
    for (size_t i = 0; i < static_cast<size_t>(kMipSize) * kMipSize * 4; ++i)
    {
        x = x * 1664525u + 1013904223u;
        chain[i] = static_cast<uint8_t>(x >> 24);
    }
    return chain;
}

void BM_CreateMipMap_Engine(benchmark::State& state)
{
    std::vector<uint8_t> chain = MipChain();
    for (auto _ : state)
    {
        CreateMipMap(chain.data(), kMipSize, kMipSize, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
    }
}

void BM_CreateMipMap_Baseline(benchmark::State& state)
{
    std::vector<uint8_t> chain = MipChain();
    for (auto _ : state)
    {
        uint8_t* p = chain.data();
        // Each pass builds the next level, from 1024 down to 1 x 1, which makes 11 levels. Taking
        // h from w means this works for square images only.
        for (int w = kMipSize; w > 1; w /= 2)
        {
            const int h = w, w2 = w / 2, h2 = h / 2;
            // Levels are packed with no gap, so the next one starts right after the w x h pixels
            // of this one.
            uint8_t* q = p + static_cast<size_t>(w) * h * 4;
            for (int y = 0; y < h2; ++y)
            {
                const uint8_t* r0 = p + static_cast<size_t>(2 * y) * w * 4;
                const uint8_t* r1 = r0 + static_cast<size_t>(w) * 4;
                uint8_t* out = q + static_cast<size_t>(y) * w2 * 4;
                for (int x = 0; x < w2 * 4; ++x)
                {
                    // x counts output bytes, so c is the channel and i the matching byte of the
                    // left source pixel. For x = 5, c is 1 and i is 9, and i + 4 is the same
                    // channel one pixel to the right.
                    const int c = x & 3, i = (x >> 2) * 8 + c;
                    // Adding 2 rounds to nearest: 1, 2, 2, 2 give 9 >> 2 = 2, where truncation
                    // would give 1. Four values of 255 still yield 255.
                    out[x] = static_cast<uint8_t>((r0[i] + r0[i + 4] + r1[i] + r1[i + 4] + 2) >> 2);
                }
            }
            // The level just written becomes the source for the next, so levels must be built from
            // largest to smallest.
            p = q;
        }
        benchmark::DoNotOptimize(chain.data());
    }
}
}

BENCHMARK(BM_FormatQueries_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatQueries_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateMipMap_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateMipMap_Baseline)->Unit(benchmark::kMillisecond);
