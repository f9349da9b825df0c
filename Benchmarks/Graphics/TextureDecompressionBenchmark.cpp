// The software decoders beside their baselines: ASTC 6x6 through the dispatcher against one direct
// codec call on the same context settings; PVRTC 4-bit with and without the neighbourhood cache;
// ETC2 RGB against a reference that decodes every pixel from its block alone. 1024 x 1024 each.
#include <benchmark/benchmark.h>

#include <astcenc.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Times the software texture decoders on 1024 x 1024 images, pairing each Engine run through
// DecompressTextureData with a Baseline. Both sides of a pair decode identical blocks: ASTC input
// is encoded once and shared, while PVRTC and ETC2 input is regenerated from a fixed seed. Input
// and output buffers are prepared outside the timed loops. The ETC2 baseline also checks its own
// output against the decoder's, so a change to either one can turn that benchmark into an error.
constexpr int kSize = 1024;

// The result depends only on size and seed, so two benchmarks that pass the same pair get the same
// bytes without sharing a buffer.
std::vector<uint8_t> Noise(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed;
    for (uint8_t& b : bytes)
    {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// A smooth image encoded with the codec, so the blocks are the kind real textures have.
const std::vector<uint8_t>& AstcBlocks()
{
    // The static initializer runs the slow encode once, on first use, and later callers get the
    // same blocks by reference.
    static const std::vector<uint8_t> blocks = [] {
        std::vector<uint8_t> image(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                uint8_t* p = &image[(y * kSize + x) * 4];
                // The casts wrap colour every 256 pixels, so x = 300 stores 44. Alpha never wraps:
                // the far corner gives 255 - 2046 / 8 = 0.
                p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x ^ y);
                p[3] = static_cast<uint8_t>(255 - (x + y) / 8);
            }
        astcenc_config config;
        astcenc_config_init(ASTCENC_PRF_LDR, 6, 6, 1, ASTCENC_PRE_FASTEST, 0, &config);
        astcenc_context* context = nullptr;
        // The context is allocated for one thread, which is why the compress call passes thread
        // index 0.
        astcenc_context_alloc(&config, 1, &context);
        void* slices[1] = {image.data()};
        astcenc_image source{kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
        const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        // Partial blocks count as whole ones: 1024 / 6 rounds up to 171 per side, and 171 x 171
        // blocks of 16 bytes make 467,856 bytes.
        std::vector<uint8_t> out(CalculateImageSize(kSize, kSize, kTexFormatASTC_RGBA_6x6));
        astcenc_compress_image(context, &source, &identity, out.data(), out.size(), 0);
        astcenc_context_free(context);
        return out;
    }();
    return blocks;
}

void BM_Astc6x6_Engine(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = AstcBlocks();
    std::vector<uint8_t> out(kSize * kSize * 4);
    for (auto _ : state)
    {
        DecompressTextureData(kTexFormatASTC_RGBA_6x6, kTexFormatRGBA32, kSize, kSize, blocks.data(), blocks.size(), kSize,
            kSize, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Astc6x6_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = AstcBlocks();
    std::vector<uint8_t> out(kSize * kSize * 4);
    astcenc_config config;
    // Profile, block size and quality match those used for encoding; a different block size would
    // misread the data. The context is built before the loop, so the baseline times the codec call
    // alone.
    astcenc_config_init(ASTCENC_PRF_LDR, 6, 6, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    void* slices[1] = {out.data()};
    // The image only points at out through slices, so both must stay alive and out must not be
    // resized while the loop runs.
    astcenc_image image{kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    for (auto _ : state)
    {
        astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &identity, 0);
        benchmark::DoNotOptimize(out.data());
    }
    astcenc_context_free(context);
}

void DecodePvrtc(benchmark::State& state, bool cache)
{
    const std::vector<uint8_t> blocks = Noise(CalculateImageSize(kSize, kSize, kTexFormatPVRTC_RGBA4), 7);
    std::vector<uint8_t> out(kSize * kSize * 4);
    // PVRTC pixels blend colours from neighbouring blocks, which is the work this switch affects.
    // It is set outside the loop and outlives this call.
    SetPVRTCNeighbourhoodCaching(cache);
    for (auto _ : state)
    {
        DecompressTextureData(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, kSize, kSize, blocks.data(), blocks.size(), kSize,
            kSize, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Caching is left on whichever variant ran, so the uncached baseline does not slow benchmarks
    // that follow it.
    SetPVRTCNeighbourhoodCaching(true);
}

void BM_Pvrtc4_Engine(benchmark::State& state) { DecodePvrtc(state, true); }
void BM_Pvrtc4_Baseline(benchmark::State& state) { DecodePvrtc(state, false); }

void BM_Etc2Rgb_Engine(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = Noise(CalculateImageSize(kSize, kSize, kTexFormatETC2_RGB), 3);
    std::vector<uint8_t> out(kSize * kSize * 4);
    for (auto _ : state)
    {
        DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, kSize, kSize, blocks.data(), blocks.size(), kSize, kSize,
            out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

// ---- the per-pixel reference: each pixel decodes its own block's header and its own value ----

namespace Reference
{
// Each row is one intensity table laid out for direct use of the 2-bit pixel index: the high bit
// picks the sign and the low bit the larger step. Table 0 gives +2, +8, -2, -8 for indices 0 to 3.
constexpr int kModifiers[8][4] = {{2, 8, -2, -8}, {5, 17, -5, -17}, {9, 29, -9, -29}, {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
constexpr int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

inline uint32_t Bits(uint64_t v, int low, int count) { return static_cast<uint32_t>(v >> low) & ((1u << count) - 1u); }
inline int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Moves bit 2 into the sign position and shifts back arithmetically, so 3 stays 3 and 5 (binary
// 101) becomes -3.
inline int Signed3(uint32_t v) { return static_cast<int>(v << 29) >> 29; }
// Widens 5 bits to 8 by repeating the top bits below, so 31 maps to 255 and 16 to 132.
inline int Five(int v) { return (v << 3) | (v >> 2); }

// Decodes one pixel from its 8-byte block, with x and y in 0..3, and writes four bytes to out. The
// header is parsed again on every call, which is the cost the baseline stands for.
void Pixel(const uint8_t* block, int x, int y, uint8_t* out)
{
    uint64_t v = 0;
    // The bytes are read big-endian, so block[0] lands in bits 56 to 63 and the bit positions
    // below hold on any host.
    for (int i = 0; i < 8; ++i)
        v = v << 8 | block[i];
    // Pixel indices run down the columns, with the high and low bits in separate halves of the low
    // word. For x = 1, y = 2, i is 6 and the bits are 22 and 6.
    const int i = 4 * x + y;
    const int index = static_cast<int>(Bits(v, 16 + i, 1) << 1 | Bits(v, i, 1));
    int rgb[3];
    const int r = static_cast<int>(Bits(v, 59, 5)), g = static_cast<int>(Bits(v, 51, 5)), b = static_cast<int>(Bits(v, 43, 5));
    const int dr = Signed3(Bits(v, 56, 3)), dg = Signed3(Bits(v, 48, 3)), db = Signed3(Bits(v, 40, 3));
    const bool differential = Bits(v, 33, 1) != 0;
    // In differential mode a base plus delta outside 0..31 is no colour but selects another
    // layout. Red is tested first, then green, then blue, and the order matters when several
    // overflow. Red 30 with delta 3 gives 33 and picks the first layout.
    if (differential && (r + dr < 0 || r + dr > 31 || g + dg < 0 || g + dg > 31))
    {
        int c1[3], c2[3], d;
        const bool t = r + dr < 0 || r + dr > 31;
        if (t)
        {
            // Red is split around bit 58, which only serves to force the overflow. Multiplying by
            // 17 widens 4 bits to 8, so 10 becomes 170.
            c1[0] = static_cast<int>(Bits(v, 59, 2) << 2 | Bits(v, 56, 2)) * 17;
            c1[1] = static_cast<int>(Bits(v, 52, 4)) * 17, c1[2] = static_cast<int>(Bits(v, 48, 4)) * 17;
            c2[0] = static_cast<int>(Bits(v, 44, 4)) * 17, c2[1] = static_cast<int>(Bits(v, 40, 4)) * 17;
            c2[2] = static_cast<int>(Bits(v, 36, 4)) * 17;
            // Bit 33 is skipped because it is the differential flag. Bits 34 and 35 holding 2 with
            // bit 32 set give index 5, a distance of 32.
            d = kDistances[Bits(v, 34, 2) << 1 | Bits(v, 32, 1)];
        }
        else
        {
            c1[0] = static_cast<int>(Bits(v, 59, 4)) * 17, c1[1] = static_cast<int>(Bits(v, 56, 3) << 1 | Bits(v, 52, 1)) * 17;
            c1[2] = static_cast<int>(Bits(v, 51, 1) << 3 | Bits(v, 47, 3)) * 17;
            c2[0] = static_cast<int>(Bits(v, 43, 4)) * 17, c2[1] = static_cast<int>(Bits(v, 39, 4)) * 17;
            c2[2] = static_cast<int>(Bits(v, 35, 4)) * 17;
            // The lowest index bit is not stored; it comes from comparing the two colours as
            // packed RGB, with equality counting as 1. Swapping c1 and c2 would therefore change
            // the distance too.
            const uint32_t order = (c1[0] << 16 | c1[1] << 8 | c1[2]) >= (c2[0] << 16 | c2[1] << 8 | c2[2]) ? 1u : 0u;
            d = kDistances[Bits(v, 34, 1) << 2 | Bits(v, 32, 1) << 1 | order];
        }
        for (int c = 0; c < 3; ++c)
        {
            // The first layout uses c1 plain and spreads c2 into three colours; the second offsets
            // both colours by plus and minus d.
            if (t)
                rgb[c] = index == 0 ? c1[c] : index == 2 ? c2[c] : Clamp(c2[c] + (index == 1 ? d : -d));
            else
                rgb[c] = Clamp((index < 2 ? c1[c] : c2[c]) + (index % 2 == 0 ? d : -d));
        }
    }
    else if (differential && (b + db < 0 || b + db > 31))
    {
        auto six = [](int q) { return (q << 2) | (q >> 4); };
        auto seven = [](int q) { return (q << 1) | (q >> 6); };
        const int o[3] = {six(static_cast<int>(Bits(v, 57, 6))), seven(static_cast<int>(Bits(v, 56, 1) << 6 | Bits(v, 49, 6))),
            six(static_cast<int>(Bits(v, 48, 1) << 5 | Bits(v, 43, 2) << 3 | Bits(v, 39, 3)))};
        const int h[3] = {six(static_cast<int>(Bits(v, 34, 5) << 1 | Bits(v, 32, 1))), seven(static_cast<int>(Bits(v, 25, 7))),
            six(static_cast<int>(Bits(v, 19, 6)))};
        const int w[3] = {six(static_cast<int>(Bits(v, 13, 6))), seven(static_cast<int>(Bits(v, 6, 7))),
            six(static_cast<int>(Bits(v, 0, 6)))};
        // The three colours sit at (0,0), (4,0) and (0,4), and the pixel is interpolated between
        // them with rounding. With o = 100, h = 140, w = 60 at x = 1, y = 2: (40 - 80 + 400 + 2)
        // >> 2 = 90.
        for (int c = 0; c < 3; ++c)
            rgb[c] = Clamp((x * (h[c] - o[c]) + y * (w[c] - o[c]) + 4 * o[c] + 2) >> 2);
    }
    else
    {
        // Bit 32 splits the block into top and bottom halves when set, left and right when clear.
        // Each half has its own base colour and modifier table.
        const bool second = Bits(v, 32, 1) ? y >= 2 : x >= 2;
        const int table = static_cast<int>(second ? Bits(v, 34, 3) : Bits(v, 37, 3));
        const int shifts[3] = {59, 51, 43}, deltas[3] = {dr, dg, db};
        for (int c = 0; c < 3; ++c)
        {
            int base;
            if (differential)
                base = Five(static_cast<int>(Bits(v, shifts[c], 5)) + (second ? deltas[c] : 0));
            else
                base = static_cast<int>(Bits(v, second ? 56 - 8 * c : 60 - 8 * c, 4)) * 17;
            // The sum can leave the byte range: base 132 with table 7 and index 1 gives 315,
            // clamped to 255.
            rgb[c] = Clamp(base + kModifiers[table][index]);
        }
    }
    out[0] = static_cast<uint8_t>(rgb[0]), out[1] = static_cast<uint8_t>(rgb[1]), out[2] = static_cast<uint8_t>(rgb[2]);
    out[3] = 255;
}
}

void BM_Etc2Rgb_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t> blocks = Noise(CalculateImageSize(kSize, kSize, kTexFormatETC2_RGB), 3);
    std::vector<uint8_t> out(kSize * kSize * 4);
    // The reference must agree with the decoder before it is timed.
    std::vector<uint8_t> engine(out.size());
    // This decode is the expected image for the check after the loop and is not timed.
    DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, kSize, kSize, blocks.data(), blocks.size(), kSize, kSize,
        engine.data());
    for (auto _ : state)
    {
        // Maps image coordinates to a block and a position inside it. Pixel (5, 9) uses block 2 x
        // 256 + 1 = 513, at byte 4104, with x and y both 1 inside the block.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                Reference::Pixel(&blocks[((y / 4) * (kSize / 4) + x / 4) * 8], x & 3, y & 3, &out[(y * kSize + x) * 4]);
        benchmark::DoNotOptimize(out.data());
    }
    // The comparison covers every byte, alpha included, which is why Pixel must write 255 there.
    if (out != engine)
        state.SkipWithError("the per-pixel reference disagrees with the decoder");
}
}

BENCHMARK(BM_Astc6x6_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Astc6x6_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pvrtc4_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pvrtc4_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Etc2Rgb_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Etc2Rgb_Baseline)->Unit(benchmark::kMillisecond);
