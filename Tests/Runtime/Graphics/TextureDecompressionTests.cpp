/*
 * Checks DecompressTextureData on the CPU alone, for ETC, EAC, PVRTC and ASTC. Expected pixels
 * come from the shipped reference blocks, from values worked out by hand for PVRTC, or from the
 * astcenc command-line tool for ASTC. Buffers are often filled with a marker byte or made longer
 * than needed, so that a pixel left out or written outside the image shows up. Other tests cover
 * which formats are handled, how bad sizes are refused and the exact console texts. The PVRTC
 * cache switch is global, so the test that turns it off has to turn it on again.
 */
#include <gtest/gtest.h>

#include <astcenc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/Graphics/TextureBlockSupport.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

using namespace TextureBlockSupport;

// Each reference block is decoded alone as a 4 x 4 image and must match its 16 listed pixels
// exactly.
TEST(TextureDecompression, ShippedEtcAndEacBlocks)
{
    const std::vector<ReferenceBlock> blocks = LoadReferenceBlocks();
    // Stops if the data file is missing or changed in length. Its order counts as well, since the
    // next test picks blocks by index.
    ASSERT_EQ(blocks.size(), 13u);
    for (const ReferenceBlock& block : blocks)
    {
        // The filler makes a pixel the decoder leaves out differ from the reference, unless that
        // pixel happens to be 0xCD itself.
        std::vector<uint8_t> out(4 * 4 * 4, 0xCD);
        ASSERT_TRUE(DecompressTextureData(block.format, kTexFormatRGBA32, 4, 4, block.bytes.data(), block.bytes.size(), 4,
            4, out.data()));
        EXPECT_EQ(out, block.pixels) << block.name;
    }
}

TEST(TextureDecompression, EtcOutputsAndEdges)
{
    const std::vector<ReferenceBlock> blocks = LoadReferenceBlocks();
    // Packed outputs truncate the decoded channels: RGB565 from ETC RGB, RGBA4444 from the
    // alpha-carrying ETC2 formats.
    for (const ReferenceBlock& block : blocks)
    {
        // The EAC formats have no packed output here; 0 marks them and the loop skips them.
        int output = block.format == kTexFormatETC_RGB4 || block.format == kTexFormatETC2_RGB ? kTexFormatRGB565
            : block.format == kTexFormatETC2_RGBA1 || block.format == kTexFormatETC2_RGBA8  ? kTexFormatRGBA4444
                                                                                           : 0;
        if (output == 0)
            continue;
        uint16_t packed[16] = {};
        ASSERT_TRUE(DecompressTextureData(block.format, output, 4, 4, block.bytes.data(), block.bytes.size(), 4, 4, packed));
        for (int i = 0; i < 16; ++i)
        {
            const uint8_t* p = &block.pixels[i * 4];
            // The low bits are dropped without rounding. The pixel (255, 130, 7, 255) becomes 31,
            // 32, 0 = 0xFC00 in RGB565 and 15, 8, 0, 15 = 0xF80F in RGBA4444.
            const uint16_t expected = output == kTexFormatRGB565
                ? static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3))
                : static_cast<uint16_t>((p[0] >> 4) << 12 | (p[1] >> 4) << 8 | (p[2] >> 4) << 4 | (p[3] >> 4));
            EXPECT_EQ(packed[i], expected) << block.name << " pixel " << i;
        }
        // Any other destination format: handled, nothing written.
        std::vector<uint8_t> untouched(64, 0xAB);
        // True means the source format was recognised, not that pixels were written.
        EXPECT_TRUE(DecompressTextureData(block.format, kTexFormatBGR24, 4, 4, block.bytes.data(), block.bytes.size(), 4, 4,
            untouched.data()));
        EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xAB));
    }

    // 6 x 6 into 6 x 6: four blocks, the right column and bottom row cut to two pixels.
    const ReferenceBlock& tBlock = blocks[2]; // column x has colour x
    std::vector<uint8_t> source;
    // Four copies of one block, so the expected colour depends on the column within a block and
    // not on which block is read.
    for (int i = 0; i < 4; ++i)
        source.insert(source.end(), tBlock.bytes.begin(), tBlock.bytes.end());
    // The four extra bytes lie directly behind the last pixel and catch a block that is not cut at
    // the corner.
    std::vector<uint8_t> image(6 * 6 * 4 + 4, 0xEE);
    ASSERT_TRUE(DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, 6, 6, source.data(), source.size(), 6, 6,
        image.data()));
    // All rows of this block are alike, so its first row serves for each y: pixel (5, 3) must
    // equal column 1.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(0, std::memcmp(&image[(y * 6 + x) * 4], &tBlock.pixels[(x % 4) * 4], 4)) << x << "," << y;
    EXPECT_EQ(image[6 * 6 * 4], 0xEE);

    // A 2 x 2 level (one block) writes the block's top-left 2 x 2 pixels.
    std::vector<uint8_t> small(2 * 2 * 4 + 4, 0xEE);
    const ReferenceBlock& planar = blocks[6];
    ASSERT_TRUE(DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, 2, 2, planar.bytes.data(), planar.bytes.size(),
        2, 2, small.data()));
    // Rows are 8 bytes apart in the 2 x 2 output but 16 in the reference block, so a decoder that
    // kept the block's row length would fail at y = 1.
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(0, std::memcmp(&small[y * 8], &planar.pixels[y * 16], 8)) << y;
    EXPECT_EQ(small[16], 0xEE);

    // All-zero individual-mode block: channels 0 + {2, 8, -2, -8} -> 0, 2 or 8.
    const uint8_t zero[8] = {};
    // The first four bytes, which hold colours and tables, stay zero; the last four vary the index
    // of each pixel, so all modifiers of the same table come into play.
    const uint8_t indices[8] = {0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78};
    for (const uint8_t* block : {zero, indices})
    {
        uint8_t out[64];
        ASSERT_TRUE(DecompressTextureData(kTexFormatETC_RGB4, kTexFormatRGBA32, 4, 4, block, 8, 4, 4, out));
        // Negative sums clamp to 0, and each fourth byte is the alpha, 255 for a format without
        // one.
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE(i % 4 == 3 ? out[i] == 255 : (out[i] == 0 || out[i] == 2 || out[i] == 8)) << i;
    }
}

// First which formats are taken at all, then sizes and lengths that must be refused. Refusals are
// told apart by the return value, the console text and an untouched destination.
TEST(TextureDecompression, DispatchAndBadInput)
{
    const std::vector<uint8_t> data(64 * 64 * 4, 0x5A);
    std::vector<uint8_t> out(64 * 64 * 4);
    // The format numbers that must answer true. Support for a new format has to be entered here,
    // or the loop below fails.
    const std::vector<int> handled = {30, 31, 32, 33, 34, 41, 43, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59};
    // Runs past both ends of the list, negative numbers included. At 8 x 8 the size is a power of
    // two and the source is ample, so the format alone decides the answer.
    for (int format = -2; format < 70; ++format)
    {
        const bool expected = std::find(handled.begin(), handled.end(), format) != handled.end();
        EXPECT_EQ(DecompressTextureData(format, kTexFormatRGBA32, 8, 8, data.data(), data.size(), 8, 8, out.data()),
            expected) << format;
    }
    EXPECT_FALSE(DecompressTextureData(kTexFormatDXT5, kTexFormatRGBA32, 4, 4, data.data(), data.size(), 4, 4, out.data()));
    EXPECT_FALSE(DecompressTextureData(kTexFormatEAC_R_SIGNED, kTexFormatRGBA32, 4, 4, data.data(), data.size(), 4, 4,
        out.data()));
    // The mip-level entry ignores its level.
    EXPECT_TRUE(DecompressTextureData(kTexFormatEAC_R, kTexFormatRGBA32, 4, 4, 3, data.data(), 8, 4, 4, out.data()));

    // Zero sizes write nothing and answer true; negative sizes, short sources and small
    // destinations are refused with an error.
    ConsoleRecorder console;
    // Room for 4 x 4 RGBA pixels; the calls that get it must leave it as it is.
    std::vector<uint8_t> guard(64, 0x77);
    EXPECT_TRUE(DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, 0, 4, data.data(), 0, 0, 4, guard.data()));
    EXPECT_EQ(guard, std::vector<uint8_t>(64, 0x77));
    EXPECT_FALSE(DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, -4, 4, data.data(), 64, 4, 4, guard.data()));
    // 6 x 6 pixels need 2 x 2 blocks of 8 bytes, so 31 is one byte short. The 8 x 8 destination is
    // large enough, which leaves the source length as the reason.
    EXPECT_FALSE(DecompressTextureData(kTexFormatETC2_RGB, kTexFormatRGBA32, 6, 6, data.data(), 31, 8, 8, out.data()));
    EXPECT_NE(console.text.find("format 45 is too short for 6 x 6 pixels (31 of 32 bytes)"), std::string::npos);
    // The destination is too narrow here, 6 for 8 pixels, and too low in the next call, 4 for 8
    // rows.
    EXPECT_FALSE(DecompressTextureData(kTexFormatASTC_RGB_6x6, kTexFormatRGBA32, 8, 8, data.data(), data.size(), 6, 8,
        out.data()));
    EXPECT_FALSE(DecompressTextureData(kTexFormatETC_RGB4, kTexFormatRGBA32, 8, 8, data.data(), data.size(), 8, 4,
        out.data()));
    EXPECT_NE(console.text.find("into a destination of 8 x 4 pixels"), std::string::npos);
    EXPECT_EQ(guard, std::vector<uint8_t>(64, 0x77));
    // PVRTC sizes must be powers of two.
    console.text.clear();
    EXPECT_FALSE(DecompressTextureData(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, 12, 8, data.data(), data.size(), 12, 8,
        out.data()));
    EXPECT_EQ(console.text, "PVRTC texture size must be a power of two (12x8)\n");
}

// The table gives sample numbers for each family, and the whole line is compared, so wording and
// line end matter too.
TEST(TextureDecompression, PrintDecompressionWarning)
{
    struct Case
    {
        int format;
        const char* family;
    } cases[] = {{10, "DXT"}, {12, "DXT"}, {30, "PVRTC"}, {33, "PVRTC"}, {34, "ETC"}, {64, "ETC"}, {35, "ATC"},
        {36, "ATC"}, {41, "EAC"}, {44, "EAC"}, {45, "ETC2"}, {46, "ETC2"}, {47, "ETC2"}, {65, "ETC2"}, {48, "ASTC"},
        {59, "ASTC"}, {24, "BC6H/BC7"}, {25, "BC6H/BC7"}, {26, "BC4/BC5"}, {27, "BC4/BC5"}, {28, "Crunch"},
        {29, "Crunch"}};
    for (const Case& c : cases)
    {
        // A new recorder per format keeps the text of the previous one out of the comparison.
        ConsoleRecorder console;
        PrintDecompressionWarning(c.format);
        EXPECT_EQ(console.text, std::string("WARNING: ") + c.family + " texture format is not supported, decompressing texture\n")
            << c.format;
    }
    ConsoleRecorder console;
    // A number outside the families is printed itself in place of a family name.
    PrintDecompressionWarning(4);
    EXPECT_EQ(console.text, "WARNING: Compressed texture format (4) is not supported, decompressing texture\n");
}

namespace
{
// One PVRTC block: modulation word, then colour word, both little-endian.
void PutPvrtcBlock(std::vector<uint8_t>& data, int number, uint32_t modulation, uint32_t colour)
{
    // A block takes 8 bytes, so block 2 fills bytes 16 to 23. The caller must have sized data for
    // the highest block number.
    for (int i = 0; i < 4; ++i)
    {
        data[number * 8 + i] = static_cast<uint8_t>(modulation >> (8 * i));
        data[number * 8 + 4 + i] = static_cast<uint8_t>(colour >> (8 * i));
    }
}

std::vector<uint8_t> DecodePvrtc(int format, int width, int height, const std::vector<uint8_t>& data)
{
    // Pre-filled so that pixels the decoder skips do not pass for black.
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0xEE);
    EXPECT_TRUE(DecompressTextureData(format, kTexFormatRGBA32, width, height, data.data(), data.size(), width, height,
        out.data()));
    return out;
}
}

// Small images whose pixels can be worked out by hand: first the colour interpolation, then the
// modulation values at 4 bits, then both modes at 2 bits.
TEST(TextureDecompression, PvrtcFromTheFormatDefinition)
{
    // 8 x 8 at 4 bits: a 2 x 2 grid, blocks numbered (0,0) 0, (0,1) 1, (1,0) 2, (1,1) 3. Colour A
    // is opaque with red 0, 8, 16, 31 (5 bits) per block, colour B opaque white; modulation 0
    // everywhere, so every pixel is colour A interpolated across the four blocks.
    std::vector<uint8_t> data(32);
    // Numbering runs down before it runs right: block 1, with red 16, lies below block 0, and
    // block 2, with red 8, lies to its right.
    const uint32_t reds[4] = {0, 16, 8, 31}; // by block number
    for (int n = 0; n < 4; ++n)
        PutPvrtcBlock(data, n, 0, 0xFFFF0000u | 0x8000u | reds[n] << 10);
    std::vector<uint8_t> out = DecodePvrtc(kTexFormatPVRTC_RGB4, 8, 8, data);
    // Reads out by reference, so it also serves the later decodes into the same vector. The row
    // length of 8 is fixed, which is why the 16-wide images below compute their own offsets.
    auto pixel = [&](int x, int y) { return std::vector<uint8_t>(&out[(y * 8 + x) * 4], &out[(y * 8 + x) * 4 + 4]); };
    // (0, 0): P = (1,1), Q = (0,1), R = (1,0), S = (0,0), wx = wy = 2, so v = 4 (P + Q + R + S) =
    // 4 x 55 = 220; red = 110 + (110 >> 5) = 113. Alpha: 4 x 60 = 240 + 15 = 255.
    EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{113, 0, 0, 255}));
    // (1, 0): wx = 3, wy = 2: u = 4 x 31 + 3 (16 - 31) = 79, t = 4 x 8 + 3 (0 - 8) = 8,
    // v = 4 x 79 + 2 (8 - 79) = 174; red = 87 + 2 = 89.
    EXPECT_EQ(pixel(1, 0), (std::vector<uint8_t>{89, 0, 0, 255}));
    // Block centres (wx = wy = 0) take one block's colour: 16 P -> 8 P + (8 P >> 5).
    EXPECT_EQ(pixel(2, 2), (std::vector<uint8_t>{0, 0, 0, 255}));
    // Block 2: 8 x 8 = 64, plus 64 >> 5 = 2.
    EXPECT_EQ(pixel(6, 2), (std::vector<uint8_t>{66, 0, 0, 255}));
    // Block 1: 8 x 16 = 128, plus 4.
    EXPECT_EQ(pixel(2, 6), (std::vector<uint8_t>{132, 0, 0, 255}));
    // Block 3: 8 x 31 = 248, plus 7, so the largest 5-bit value reaches 255.
    EXPECT_EQ(pixel(6, 6), (std::vector<uint8_t>{255, 0, 0, 255}));

    // Punch-through (mode flag 1) at 4 bits: value 2 is the A/B midpoint (weight 4) with alpha 0;
    // value 1 also weighs 4 but stays opaque. Without the flag, value 2 weighs 5.
    for (uint32_t modulation : {0xAAAAAAAAu, 0x55555555u})
    {
        // 0xAAAAAAAA holds the two-bit value 2 in each pixel and 0x55555555 the value 1. Colour A
        // is black and B white in all four blocks, so interpolation has no effect and the weight
        // alone sets the result.
        for (uint32_t flag : {1u, 0u})
        {
            for (int n = 0; n < 4; ++n)
                PutPvrtcBlock(data, n, modulation, 0xFFFF8000u | flag);
            out = DecodePvrtc(kTexFormatPVRTC_RGBA4, 8, 8, data);
            const bool two = modulation == 0xAAAAAAAAu;
            // Weight 4 gives 1020 >> 3 = 127, weight 5 gives 1275 >> 3 = 159 and weight 3 gives
            // 765 >> 3 = 95.
            const uint8_t colour = flag ? 127 : two ? 159 : 95; // (255 x weight) >> 3
            // Transparent needs both the flag and value 2; with the flag clear, value 2 is an
            // ordinary weight.
            const uint8_t alpha = flag && two ? 0 : 255;
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(pixel(i % 8, i / 8), (std::vector<uint8_t>{colour, colour, colour, alpha}))
                    << i << " modulation " << modulation << " flag " << flag;
        }
    }

    // 16 x 8 at 2 bits: also a 2 x 2 grid. Mode 0: one bit per pixel, 0 -> A, 1 -> B (weight 8);
    // bits for even columns set, so even columns are white and odd ones black.
    for (int n = 0; n < 4; ++n)
        PutPvrtcBlock(data, n, 0x55555555u, 0xFFFF8000u);
    out = DecodePvrtc(kTexFormatPVRTC_RGB2, 16, 8, data);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const uint8_t c = x % 2 == 0 ? 255 : 0;
            ASSERT_EQ(std::vector<uint8_t>(&out[(y * 16 + x) * 4], &out[(y * 16 + x) * 4 + 4]),
                (std::vector<uint8_t>{c, c, c, 255})) << x << "," << y;
        }
    // Mode 1: values only where x + y is even, 3 on even rows and 0 on odd rows (0x00FF00FF). Those
    // pixels are white or black; every other pixel averages its four neighbours' weights,
    // (8 + 8 + 0 + 0 + 2) / 4 = 4, the midpoint 127, neighbours in adjacent blocks included.
    for (int n = 0; n < 4; ++n)
        PutPvrtcBlock(data, n, 0x00FF00FFu, 0xFFFF8001u);
    out = DecodePvrtc(kTexFormatPVRTC_RGBA2, 16, 8, data);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // (0, 0) is 255, (1, 1) is 0 and (1, 0) is 127. This holds at the border as well
            // because the image wraps: above row 0 lies row 7, an odd row with weight 0.
            const uint8_t c = (x + y) % 2 ? 127 : y % 2 == 0 ? 255 : 0;
            ASSERT_EQ(std::vector<uint8_t>(&out[(y * 16 + x) * 4], &out[(y * 16 + x) * 4 + 4]),
                (std::vector<uint8_t>{c, c, c, 255})) << x << "," << y;
        }
}

// Decodes random blocks with the neighbourhood cache on and off; both must agree, since the cache
// may affect speed but not pixels.
TEST(TextureDecompression, PvrtcNeighbourhoodCacheChangesNothing)
{
    std::mt19937 random(7);
    for (int format : {kTexFormatPVRTC_RGBA4, kTexFormatPVRTC_RGBA2})
        for (int size : {8, 32, 64})
        {
            // Gives 8 x 8, 32 x 16 and 64 x 32: oblong images with power-of-two sides, and never
            // lower than 8.
            const int height = size / 2 < 8 ? 8 : size / 2;
            std::vector<uint8_t> data(CalculateImageSize(size, height, format));
            for (uint8_t& b : data)
                b = static_cast<uint8_t>(random());
            const std::vector<uint8_t> cached = DecodePvrtc(format, size, height, data);
            // The setting outlives the call. The first decode relies on caching being on, and
            // switching it on again below keeps that true for the next round and for other tests.
            SetPVRTCNeighbourhoodCaching(false);
            const std::vector<uint8_t> uncached = DecodePvrtc(format, size, height, data);
            SetPVRTCNeighbourhoodCaching(true);
            EXPECT_EQ(cached, uncached) << format << " " << size;
        }
}

namespace
{
// Decodes with the astcenc tool ("-dl" into a KTX file); empty when the tool is not there.
std::vector<uint8_t> DecodeWithTool(const std::vector<uint8_t>& blocks, int width, int height, int edge,
    const std::string& folder)
{
    // The paths go into a shell command inside single quotes, so the folder name must not contain
    // one.
    const std::string in = folder + "/in.astc", out = folder + "/out.ktx";
    {
        // The inner block closes the stream before the tool starts; otherwise the tool could find
        // a file not yet fully written.
        std::ofstream file(in, std::ios::binary);
        // The .astc header: four magic bytes, the block size in x, y and z, then width, height and
        // depth as 24-bit little-endian numbers. A width of 20 is 20, 0, 0; the third byte is
        // fixed at 0, so sizes must stay below 65536.
        const uint8_t header[16] = {0x13, 0xAB, 0xA1, 0x5C, static_cast<uint8_t>(edge), static_cast<uint8_t>(edge), 1,
            static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), 0, static_cast<uint8_t>(height),
            static_cast<uint8_t>(height >> 8), 0, 1, 0, 0};
        file.write(reinterpret_cast<const char*>(header), 16);
        file.write(reinterpret_cast<const char*>(blocks.data()), static_cast<std::streamsize>(blocks.size()));
    }
    // The tool's output is discarded, and a non-zero exit for whatever reason gives the empty
    // result.
    const std::string command = "astcenc -dl '" + in + "' '" + out + "' -silent > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream file(out, std::ios::binary);
    std::vector<uint8_t> ktx((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 64 bytes of KTX header and the 4-byte image size are the least a usable file has; the reads
    // below depend on it.
    if (ktx.size() < 68)
        return {};
    // Copies the bytes instead of casting the pointer, so any offset works; the value is taken in
    // the host's byte order.
    auto word = [&](size_t offset) {
        uint32_t v;
        std::memcpy(&v, &ktx[offset], 4);
        return v;
    };
    const uint32_t glFormat = word(12 + 3 * 4); // GL_RGB (0x1907) or GL_RGBA (0x1908)
    const size_t channels = glFormat == 0x1908 ? 4 : 3;
    // The word at offset 60 is the length of the key/value data, which lies between the header and
    // the image size.
    const size_t offset = 64 + word(12 + 12 * 4) + 4;
    // KTX rows are padded to multiples of four: 10 RGB pixels are 30 bytes and take 32.
    const size_t rowBytes = (static_cast<size_t>(width) * channels + 3) & ~size_t(3);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    if (ktx.size() < offset + rowBytes * height)
        return {};
    // Drops the row padding and adds an opaque alpha to RGB files, so the result compares directly
    // with RGBA32 output.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (size_t c = 0; c < 4; ++c)
                rgba[(y * width + x) * 4 + c] = c < channels ? ktx[offset + y * rowBytes + x * channels + c] : 255;
    return rgba;
}
}

// Encodes a gradient and noise at six block sizes and demands the same pixels from our decoder as
// from the tool. A last part checks a destination wider than the image.
TEST(TextureDecompression, AstcRoundTripsAgainstTheCodecTool)
{
    const int width = 20, height = 14; // partial blocks for every edge
    // Removed with its files when the test ends, also on an early return.
    TempFolder folder;
    std::mt19937 random(11);
    // Matched by index with edges below.
    const int formats[6] = {kTexFormatASTC_RGBA_4x4, kTexFormatASTC_RGBA_5x5, kTexFormatASTC_RGBA_6x6,
        kTexFormatASTC_RGBA_8x8, kTexFormatASTC_RGBA_10x10, kTexFormatASTC_RGBA_12x12};
    const int edges[6] = {4, 5, 6, 8, 10, 12};
    for (int k = 0; k < 6; ++k)
        for (int content = 0; content < 2; ++content)
        {
            std::vector<uint8_t> source(width * height * 4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    uint8_t* p = &source[(y * width + x) * 4];
                    // The gradient stays within 0 to 255 over 20 x 14 pixels (228 and 234 at most,
                    // 105 and 177 at least), so no value wraps into a hard edge.
                    if (content == 0)
                    {
                        p[0] = static_cast<uint8_t>(x * 12), p[1] = static_cast<uint8_t>(y * 18);
                        p[2] = static_cast<uint8_t>(200 - x * 5), p[3] = static_cast<uint8_t>(255 - y * 6);
                    }
                    else
                        for (int c = 0; c < 4; ++c)
                            p[c] = static_cast<uint8_t>(random());
                }
            const std::vector<uint8_t> blocks = EncodeAstc(source, width, height, edges[k]);
            std::vector<uint8_t> ours(width * height * 4, 0xEE);
            ASSERT_TRUE(DecompressTextureData(formats[k], kTexFormatRGBA32, width, height, blocks.data(), blocks.size(),
                width, height, ours.data()));
            // The RGB group decodes the same blocks the same way.
            std::vector<uint8_t> rgbGroup(width * height * 4);
            // Relies on each RGB constant lying exactly 6 below its RGBA counterpart.
            ASSERT_TRUE(DecompressTextureData(formats[k] - 6, kTexFormatRGBA32, width, height, blocks.data(), blocks.size(),
                width, height, rgbGroup.data()));
            EXPECT_EQ(ours, rgbGroup);
            const std::vector<uint8_t> tool = DecodeWithTool(blocks, width, height, edges[k], folder.Path());
            // Skipping returns from the test as a whole, not just from this round.
            if (tool.empty())
                GTEST_SKIP() << "the astcenc tool is not installed";
            EXPECT_EQ(ours, tool) << "edge " << edges[k] << " content " << content;
            if (content == 0)
            {
                double error = 0;
                for (size_t i = 0; i < source.size(); ++i)
                    error += std::abs(static_cast<int>(ours[i]) - static_cast<int>(source[i]));
                // The mean error per channel against the source, taken for the gradient because
                // noise does not survive compression. A block is 16 bytes at any size, so larger
                // blocks have fewer bits per pixel and get the wider limit.
                EXPECT_LT(error / source.size(), edges[k] <= 6 ? 6.0 : 12.0) << "edge " << edges[k];
            }
        }

    // 6 x 6 blocks on 10 x 10 into a wider destination: 2 x 2 blocks, 10 rows of 40 bytes.
    std::vector<uint8_t> source(10 * 10 * 4, 128);
    // One constant value, so the decoded pixels are known without a tool.
    const std::vector<uint8_t> blocks = EncodeAstc(source, 10, 10, 6);
    ASSERT_EQ(blocks.size(), 4u * 16u);
    std::vector<uint8_t> out(12 * 12 * 4, 0xEE);
    ASSERT_TRUE(DecompressTextureData(kTexFormatASTC_RGBA_6x6, kTexFormatRGBA32, 10, 10, blocks.data(), blocks.size(), 12,
        12, out.data()));
    // Rows must advance by the destination's 12 pixels and not by the image's 10. The first
    // channel of each pixel tells the two areas apart: 128 inside, the filler in the two columns
    // and two rows beyond.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(out[(y * 12 + x) * 4], x < 10 && y < 10 ? 128 : 0xEE) << x << "," << y;
}
