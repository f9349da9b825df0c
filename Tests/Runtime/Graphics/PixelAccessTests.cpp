// Pixel codecs, rectangle reads and writes, bilinear samples, partial block decoding and the
// extraction of a stored level into an image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureImageExtraction.h"
#include "Tests/Runtime/Graphics/TextureBlockSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace PixelAccessTestsDetail
{
using TextureBlockSupport::EncodeAstc;
// The seed fixes the sequence, so a failing test sees the same bytes on the next run. The cast
// keeps the low eight bits of each 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Decodes a complete level to RGBA32, giving the partial reads below something to be compared
// with. The check is non-fatal: if the decoder refuses, the zero-filled buffer is still returned
// and the caller's comparison runs against it.
std::vector<uint8_t> DecodeWhole(int format, int width, int height, const std::vector<uint8_t>& data)
{
    // Casting the width first makes the whole product size_t, so it is not computed in int.
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    EXPECT_TRUE(DecompressTextureData(format, kTexFormatRGBA32, width, height, data.data(), data.size(), width, height, out.data()));
    return out;
}

// Allocates a chain of one image with exactly the bytes its mipCount levels need. No pixels are
// set here; a test fills each level it reads back.
Texture2DImageData MakeData(int width, int height, int format, int mipCount)
{
    const size_t size = CalculateMipMapChainSize(width, height, format, mipCount);
    return Texture2DImageData(kMemTexture, width, height, format, size, 1, mipCount, true, true);
}
TEST(PixelAccess, CodecsUnpackAndPackEveryLayout)
{
    struct Case
    {
        int format;
        std::vector<uint8_t> stored;
        ColorRGBA32 unpacked;
    };
    // Bytes are in memory order with the low byte first. For ARGB4444, {0x21, 0x43} is the word
    // 0x4321, so A = 4, R = 3, G = 2, B = 1, and a nibble n widens to n * 17 (3 becomes 0x33).
    // RGB565 {0x1F, 0xF8} is 0xF81F: red 31, green 0, blue 31, which widen to 255, 0, 255. A
    // layout without alpha reads 255.
    const Case cases[] = {
        {kTexFormatAlpha8, {0x40}, {255, 255, 255, 0x40}},
        {kTexFormatARGB4444, {0x21, 0x43}, {0x33, 0x22, 0x11, 0x44}},
        {kTexFormatRGBA4444, {0x21, 0x43}, {0x44, 0x33, 0x22, 0x11}},
        {kTexFormatRGB24, {1, 2, 3}, {1, 2, 3, 255}},
        {kTexFormatBGR24, {1, 2, 3}, {3, 2, 1, 255}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {kTexFormatARGB32, {1, 2, 3, 4}, {2, 3, 4, 1}},
        {kTexFormatBGRA32, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {kTexFormatCPUColor32, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {kTexFormatRGB565, {0xFF, 0xFF}, {255, 255, 255, 255}},
        {kTexFormatRGB565, {0x1F, 0xF8}, {255, 0, 255, 255}},
        {kTexFormatCPUARGB1555, {0x1F, 0x80}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        ColorRGBA32 out;
        ASSERT_TRUE(UnpackPixel32(c.stored.data(), c.format, out));
        EXPECT_EQ(out, c.unpacked);
        // The float path must agree with the 8-bit path. The tolerance of 0.6 on the 0 to 255
        // scale allows a little over half a step, so a wrong nibble or a swapped channel still
        // fails where the values differ.
        ColorRGBAf f;
        ASSERT_TRUE(UnpackPixelFloat(c.stored.data(), c.format, f));
        EXPECT_NEAR(f.r * 255.0f, c.unpacked.r, 0.6f);
        EXPECT_NEAR(f.a * 255.0f, c.unpacked.a, 0.6f);
        // Packing has to give back the stored bytes exactly, so the float must round to the
        // nearest code: 0x33 / 255 is 0.2, and 0.2 * 15 returns to 3.
        std::vector<uint8_t> packed(c.stored.size(), 0);
        ASSERT_TRUE(PackPixelFloat(packed.data(), ColorRGBAf(c.unpacked.r / 255.0f, c.unpacked.g / 255.0f, c.unpacked.b / 255.0f, c.unpacked.a / 255.0f),
            c.format));
        EXPECT_EQ(packed, c.stored);
    }
    // Halves widen exactly and the missing channels read 1.
    const uint8_t half[2] = {0x00, 0x3C};
    // 0x3C00 is 1.0 as a half. With g, b and a each filled with 1 their sum is exactly 3.
    ColorRGBAf h;
    ASSERT_TRUE(UnpackPixelFloat(half, kTexFormatRHalf, h));
    EXPECT_EQ(h.r, 1.0f);
    EXPECT_EQ(h.g + h.b + h.a, 3.0f);
    LogCapture log;
    // The nines are a sentinel: a refused format has to return false and leave the caller's colour
    // alone, and log its message once.
    ColorRGBA32 untouched(9, 9, 9, 9);
    EXPECT_FALSE(UnpackPixel32(half, kTexFormatETC2_RGB, untouched));
    EXPECT_EQ(untouched, ColorRGBA32(9, 9, 9, 9));
    EXPECT_EQ(log.Count("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported "
                        "compressed formats."),
        1u);
}

TEST(PixelAccess, SharedExponentEncoding)
{
    struct Case
    {
        float r, g, b;
        uint32_t mr, mg, mb, exponent;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A channel is mantissa * 2^(exponent - 24), with one exponent for all three. For 1.0 that is
    // 256 * 2^-8. 70000 is above the largest value, 511 * 2^7 = 65408, and is held there. 511.75
    // would round to mantissa 512, which does not fit nine bits, so the exponent goes from 24 to
    // 25 and the mantissa becomes 256. Negative values and NaN store 0.
    const Case cases[] = {
        {1.0f, 0.5f, 0.25f, 256, 128, 64, 16},
        {70000.0f, 0.0f, 0.0f, 511, 0, 0, 31},
        {511.75f, 0.0f, 0.0f, 256, 0, 0, 25},
        {0.0f, 0.0f, 0.0f, 0, 0, 0, 0},
        {-3.0f, nan, -0.0f, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.r);
        const uint32_t v = FloatToRGB9E5(c.r, c.g, c.b);
        // Red sits in bits 0 to 8, green in 9 to 17, blue in 18 to 26 and the exponent in the top
        // five.
        EXPECT_EQ(v & 0x1FFu, c.mr);
        EXPECT_EQ((v >> 9) & 0x1FFu, c.mg);
        EXPECT_EQ((v >> 18) & 0x1FFu, c.mb);
        EXPECT_EQ(v >> 27, c.exponent);
    }
    // These three values have exact mantissas under the shared exponent, so equality needs no
    // tolerance.
    const ColorRGBAf back = RGB9E5ToFloat(FloatToRGB9E5(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.b, 0.25f);
}

TEST(PixelAccess, RectangleReadsAndWritesCheckTheirArguments)
{
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    ColorRGBAf colors[64];
    struct Case
    {
        const char* message;
        std::function<bool()> call;
    };
    // Each call breaks one argument rule, apart from the second, where x is both negative and too
    // far right: -1 + 9 = 8 > 4 is the message expected, so the upper bound is tested before the
    // lower. With y = -2 and height 1 the sum is -1, which leaves only the lower bound to report.
    // Formats differ by direction: BGRA32 can be read but not written, and RGBA4444 is refused
    // here although UnpackPixel32 takes it.
    const Case cases[] = {
        {"Width and height must be positive", [&] { return GetImagePixels(rgba.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 1, colors); }},
        {"Texture rectangle is out of bounds (-1 + 9 > 4)", [&] { return GetImagePixels(rgba.data(), 4, 4, kTexFormatRGBA32, -1, 0, 9, 1, colors); }},
        {"Texture rectangle is out of bounds (-2 < 0)", [&] { return GetImagePixels(rgba.data(), 4, 4, kTexFormatRGBA32, 0, -2, 1, 1, colors); }},
        {"Texture rectangle is out of bounds (3 + 2 > 4)", [&] { return GetImagePixels(rgba.data(), 4, 4, kTexFormatRGBA32, 0, 3, 1, 2, colors); }},
        {"Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported "
         "compressed formats.",
            [&] { return GetImagePixels(rgba.data(), 4, 4, kTexFormatRGBA4444, 0, 0, 1, 1, colors); }},
        {"Array size must be at least width*height", [&] { return SetImagePixels(rgba.data(), 4, 4, kTexFormatRGBA32, 0, 0, 4, 4, 15, colors); }},
        {"Texture rectangle is out of bounds", [&] { return SetImagePixels(rgba.data(), 4, 4, kTexFormatRGBA32, 1, 0, 4, 1, 4, colors); }},
        {"Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats",
            [&] { return SetImagePixels(rgba.data(), 4, 4, kTexFormatBGRA32, 0, 0, 1, 1, 1, colors); }},
        {"Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats",
            [&] { return SetImagePixels(rgba.data(), 4, 4, kTexFormatETC2_RGB, 0, 0, 1, 1, 1, colors); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_FALSE(c.call());
        // One entry and no more means the call stops at its first failed check. The assertion is
        // fatal because the next line indexes that entry.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
    }
    EXPECT_EQ(rgba, std::vector<uint8_t>(rgba.size(), 0)) << "nothing written";

    // RGB565 stores rounded 5-6-5 values; a read gives back what the layout holds.
    uint8_t packed[4] = {};
    // 0.5 * 31 = 15.5 rounds to 16 and 0.5 * 63 = 31.5 rounds to 32, while 0.02 * 63 = 1.26 rounds
    // to 1. Truncation would give 15 and 31.
    const ColorRGBAf in[2] = {ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), ColorRGBAf(1.0f, 0.02f, 0.0f, 1.0f)};
    ASSERT_TRUE(SetImagePixels(packed, 2, 1, kTexFormatRGB565, 0, 0, 2, 1, 2, in));
    const uint16_t first = static_cast<uint16_t>(packed[0] | packed[1] << 8), second = static_cast<uint16_t>(packed[2] | packed[3] << 8);
    EXPECT_EQ(first, (16u << 11) | (32u << 5) | 16u);
    EXPECT_EQ(second, (31u << 11) | (1u << 5));
    ColorRGBA32 out[2];
    ASSERT_TRUE(GetImagePixels32(packed, 2, 1, kTexFormatRGB565, 0, 0, 2, 1, out));
    // Reading back widens by repeating the top bits: 16 becomes 128 + 4 = 132 and 32 becomes 128 +
    // 2 = 130. Alpha has no bits in this layout and reads 255.
    EXPECT_EQ(out[0], ColorRGBA32(132, 130, 132, 255));
}

TEST(PixelAccess, BilinearSamplesClampOrWrapWithoutAHalfPixelOffset)
{
    // One row of four columns: red 0, 60, 120, 180.
    uint8_t row[16] = {0, 0, 0, 255, 60, 0, 0, 255, 120, 0, 0, 255, 180, 0, 0, 255};
    struct Case
    {
        float u;
        bool clamp;
        float wantRed;
    };
    // The column position is u * 4 with nothing subtracted: 0.125 gives 0.5, half way between red
    // 0 and 60. For -0.25 the position is -1, which wraps to column 3 with no fraction. For 0.875
    // it is 3.5, the mean of 180 and the wrapped 0. For -0.125 it is -0.5, whose floor is -1, so
    // both columns clamp to 0.
    const Case cases[] = {
        {0.0f, true, 0.0f},          // column 0 exactly
        {0.125f, true, 30.0f},       // half way from column 0 to 1
        {1.0f, true, 180.0f},        // columns 4 and 5, both clamped to 3
        {-0.25f, false, 180.0f},     // wraps to columns 3 and 0 with tx = 0
        {0.875f, false, 90.0f},      // columns 3 and 0 (wrapped), half way
        {-0.125f, true, 0.0f},       // columns -1 and 0, both clamped to 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.u);
        const ColorRGBAf s = GetPixelBilinear(row, 4, 1, kTexFormatRGBA32, c.clamp, true, c.u, 0.0f);
        EXPECT_NEAR(s.r * 255.0f, c.wantRed, 0.01f);
        EXPECT_NEAR(s.a, 1.0f, 1e-6f);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN, infinity and 3e30 cannot be converted to an int column, a conversion C++ leaves
    // undefined. The test asks only for a finite result, not for a particular colour.
    for (float u : {nan, std::numeric_limits<float>::infinity(), 3e30f})
    {
        const ColorRGBAf s = GetPixelBilinear(row, 4, 1, kTexFormatRGBA32, false, true, u, 0.0f);
        EXPECT_TRUE(std::isfinite(s.r)) << u;
    }
}

TEST(PixelAccess, CompressedReadsDecodeOnlyTheBlocksUnderTheRectangle)
{
    // 8 x 8 ETC2: a read at (5, 5) decodes the one block at byte 24.
    const std::vector<uint8_t> etc = RandomBytes(32, 3);
    // ETC2 RGB stores a 4 x 4 block in 8 bytes, so the image is two blocks by two. Pixel (5, 5)
    // lies in block column 1 of row 1, index 1 * 2 + 1 = 3, at byte 24. The origin is that block's
    // corner, (4, 4), and not the pixel asked for.
    DecodedBlockArea area;
    ASSERT_TRUE(DecompressBlockRectangle(etc.data(), 8, 8, kTexFormatETC2_RGB, 5, 5, 1, 1, area));
    EXPECT_EQ(area.originX, 4);
    EXPECT_EQ(area.originY, 4);
    EXPECT_EQ(area.rowLength, 4);
    std::vector<uint8_t> alone(64);
    // The same eight bytes decoded as an image of their own must give the same 4 x 4 pixels.
    ASSERT_TRUE(DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, 4, 4, etc.data() + 24, 8, 4, 4, alone.data()));
    EXPECT_EQ(std::vector<uint8_t>(area.pixels, area.pixels + 64), alone);
    // The area's pixels have to be compared before this call gives them back.
    FreeDecodedBlocks(area);
    const std::vector<uint8_t> whole = DecodeWhole(kTexFormatETC2_RGB, 8, 8, etc);
    ColorRGBA32 one;
    ASSERT_TRUE(GetImagePixels32(etc.data(), 8, 8, kTexFormatETC2_RGB, 5, 5, 1, 1, &one));
    EXPECT_EQ(one, ColorRGBA32(whole[(5 * 8 + 5) * 4], whole[(5 * 8 + 5) * 4 + 1], whole[(5 * 8 + 5) * 4 + 2], whole[(5 * 8 + 5) * 4 + 3]));

    // ASTC blocks are addressed by their real size: a 3 x 2 read of a 20 x 14 image of 6 x 6
    // blocks matches the whole decode.
    std::vector<uint8_t> picture(20 * 14 * 4);
    // The shift term changes the pattern every 64 bytes, so pixels from a wrong block are unlikely
    // to match by chance.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(i * 5 + (i >> 6));
    const std::vector<uint8_t> astc = EncodeAstc(picture, 20, 14, 6);
    const std::vector<uint8_t> astcWhole = DecodeWhole(kTexFormatASTC_RGBA_6x6, 20, 14, astc);
    ColorRGBA32 rect[6];
    // Columns 11 to 13 and rows 5 to 6 straddle a 6-pixel boundary both ways, so the read joins
    // pixels of four blocks. The image is 4 blocks wide, since 20 / 6 rounds up, and that is the
    // stride to the second block row.
    ASSERT_TRUE(GetImagePixels32(astc.data(), 20, 14, kTexFormatASTC_RGBA_6x6, 11, 5, 3, 2, rect));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const uint8_t* want = &astcWhole[((5 + y) * 20 + 11 + x) * 4];
            EXPECT_EQ(rect[y * 3 + x], ColorRGBA32(want[0], want[1], want[2], want[3])) << x << "," << y;
        }

    const struct
    {
        int format;
        // PVRTC is asked for a single column and fails because the read is partial. The crunched
        // and DXT1 entries ask for the full 8 x 8 and are refused even so.
        int width, x, w;
    } refused[] = {{kTexFormatPVRTC_RGB4, 8, 0, 1}, {kTexFormatETC_RGB4Crunched, 8, 0, 8}, {kTexFormatDXT1, 8, 0, 8}};
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.format);
        LogCapture log;
        ColorRGBA32 out[64];
        EXPECT_FALSE(GetImagePixels32(etc.data(), c.width, 8, c.format, c.x, 0, c.w, 8, out));
        EXPECT_EQ(log.Count("Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch)."), 1u);
    }
    // A PVRTC image can be read whole.
    const std::vector<uint8_t> pvrtc = RandomBytes(CalculateImageSize(8, 8, kTexFormatPVRTC_RGB4), 4);
    std::vector<ColorRGBA32> all(64);
    EXPECT_TRUE(GetImagePixels32(pvrtc.data(), 8, 8, kTexFormatPVRTC_RGB4, 0, 0, 8, 8, all.data()));
}

TEST(PixelAccess, ExtractionPicksTheLevelThatMatchesTheDestination)
{
    // Each level filled with its own index in red.
    Texture2DImageData square = MakeData(256, 256, kTexFormatRGBA32, 9);
    Texture2DImageData wide = MakeData(256, 128, kTexFormatRGBA32, 9);
    for (Texture2DImageData* data : {&square, &wide})
        for (int level = 0; level < data->mipCount; ++level)
        {
            // The view refers to the level's own memory, so clearing it and setting the marker
            // changes what the extraction reads later. Red is level * 10, at most 80.
            ImageRef view;
            ASSERT_TRUE(data->GetImageRef(view, 0, level));
            view.ClearImage(ColorRGBA32(static_cast<uint8_t>(level * 10), 0, 0, 255), 3);
            // A marker in the last row of the level.
            if (view.GetHeight() > 1)
                view.GetRowPtr(view.GetHeight() - 1)[1] = 77;
        }
    Image destination(64, 64, kTexFormatRGBA32);
    // 256 halved twice is 64, so level 2 fits without scaling and its marker arrives in the last
    // row.
    ASSERT_TRUE(ExtractImageFromImageData(square, destination, kBlitCopy, true, 0));
    EXPECT_EQ(destination.GetRowPtr(10)[0], 20) << "level 2";
    EXPECT_EQ(destination.GetRowPtr(63)[1], 77) << "copied unscaled";

    // Width needs two halvings to reach 64 and height only one. Taking two gives a 64 x 32 level,
    // which fills half the destination; row 31 is its last and is repeated down to row 63.
    ASSERT_TRUE(ExtractImageFromImageData(wide, destination, kBlitCopy, true, 0));
    EXPECT_EQ(destination.GetRowPtr(0)[0], 20) << "level 2: halvings 2 and 1, the larger wins";
    for (int y = 31; y < 64; ++y)
        EXPECT_EQ(destination.GetRowPtr(y)[1], 77) << "rows past the level repeat its last row: " << y;

    ASSERT_TRUE(ExtractImageFromImageData(square, destination, kBlitBilinear, false, 0));
    EXPECT_EQ(destination.GetRowPtr(10)[0], 0) << "without matching, level 0 scaled";

    // A 2 x 2 ETC level decodes through a 4 x 4 scratch image.
    const std::vector<uint8_t> etc = RandomBytes(8, 5);
    // A 2 x 2 level still takes one whole 8-byte block.
    Texture2DImageData small(kMemTexture, 2, 2, kTexFormatETC_RGB4, 8, 1, 1, true, false);
    std::memcpy(small.data.data(), etc.data(), 8);
    Image two(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(ExtractImageFromImageData(small, two, kBlitCopy, true, 0));
    const std::vector<uint8_t> block = DecodeWhole(kTexFormatETC_RGB4, 4, 4, etc);
    // Row 1 of the decoded block begins at byte 16, four pixels of four bytes in. Only its first
    // two pixels, 8 bytes, belong to the 2 x 2 level.
    EXPECT_EQ(std::memcmp(two.GetRowPtr(1), &block[4 * 4], 8), 0);

    // No software decoder for DXT: nothing extracted. Crunched data reports its failure.
    Texture2DImageData dxt(kMemTexture, 4, 4, kTexFormatDXT1, 8, 1, 1, true, true);
    EXPECT_FALSE(ExtractImageFromImageData(dxt, two, kBlitCopy, true, 0));
    Texture2DImageData crunched(kMemTexture, 4, 4, kTexFormatDXT1Crunched, 16, 1, 1, true, true);
    LogCapture log;
    EXPECT_FALSE(ExtractImageFromImageData(crunched, two, kBlitCopy, true, 0));
    EXPECT_EQ(log.Count("Decrunching failed."), 1u);
}

TEST(PixelAccess, PaddedCopiesKeepEachLevelAtItsOwnPlace)
{
    // A 100 x 60 chain copied into a 128 x 64 chain: level 1 (64 x 32) holds the data's level 1.
    Texture2DImageData source = MakeData(100, 60, kTexFormatRGBA32, 7);
    for (int level = 0; level < 7; ++level)
    {
        ImageRef view;
        ASSERT_TRUE(source.GetImageRef(view, 0, level));
        // Using level + 1 keeps level 0 apart from bytes that happen to be zero.
        view.ClearImage(ColorRGBA32(static_cast<uint8_t>(level + 1), 0, 0, 255), 3);
    }
    Texture2DImageData padded = MakeData(128, 64, kTexFormatRGBA32, 8);
    for (int level = 0; level < 7; ++level)
        CopyImageDataLevel(source, padded, 0, level, true, false);
    for (int level = 0; level < 7; ++level)
    {
        ImageRef view;
        ASSERT_TRUE(padded.GetImageRef(view, 0, level));
        // The bottom right pixel is the one to check because it lies in the padding: at level 1
        // the source covers 50 x 30 of 64 x 32, so pixel (63, 31) has a value only if the edge was
        // extended.
        EXPECT_EQ(view.GetRowPtr(view.GetHeight() - 1)[(view.GetWidth() - 1) * 4], level + 1) << level;
    }

    // Block data is copied as whole block rows of the same level.
    const std::vector<uint8_t> blocks = RandomBytes(CalculateMipMapChainSize(12, 12, kTexFormatETC2_RGB, 2), 6);
    Texture2DImageData etc(kMemTexture, 12, 12, kTexFormatETC2_RGB, blocks.size(), 1, 2, true, false);
    std::memcpy(etc.data.data(), blocks.data(), blocks.size());
    Texture2DImageData etcPadded = MakeData(16, 16, kTexFormatETC2_RGB, 2);
    CopyImageDataLevel(etc, etcPadded, 0, 1, true, false);
    // Level 1 begins after 128 bytes in the padded chain and after 72 in the source, so copying
    // the chain as one run would misplace it. The 16 bytes compared are the first block row.
    const uint8_t* level1 = etcPadded.GetImageData(0) + CalculateImageSize(16, 16, kTexFormatETC2_RGB);
    const uint8_t* sourceLevel1 = etc.GetImageData(0) + CalculateImageSize(12, 12, kTexFormatETC2_RGB);
    EXPECT_EQ(std::memcmp(level1, sourceLevel1, 16), 0) << "the 6 x 6 level's two block columns";
}
} // namespace PixelAccessTestsDetail
