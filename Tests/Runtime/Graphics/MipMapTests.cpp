/*
 * Checks the mip arithmetic (level counts, image and chain byte sizes) and the in-place generation
 * of mip levels. CreateMipMap gets one buffer with level 0 at the front and writes the smaller
 * levels tightly packed behind it, so the tests size each buffer for the whole chain and read
 * results at the computed offsets. Filler bytes show writes that should not happen. Half-float
 * cases need the conversion table set up before the first FloatToHalf call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/HalfFloat.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

TEST(MipMap, CountsAndSizes)
{
    struct Count
    {
        // The largest dimension decides the count, floor(log2(max)) + 1: a depth of 300 lies
        // between 256 and 512, giving 8 + 1 = 9. Only all-zero dimensions give 0.
        uint32_t w, h, d;
        int expected;
    } counts[] = {{1, 1, 1, 1}, {3, 1, 1, 2}, {4, 4, 1, 3}, {1024, 512, 1, 11}, {0, 0, 0, 0}, {0, 1, 1, 1},
        {65536, 1, 1, 17}, {1, 1, 300, 9}, {0xFFFFFFFFu, 1, 1, 32}};
    for (const Count& c : counts)
        EXPECT_EQ(CalculateMipMapCount3D(c.w, c.h, c.d), c.expected) << c.w << " " << c.h << " " << c.d;

    struct Size
    {
        // Signed, because a negative dimension is a valid input and must give 0 bytes.
        int w, h, format;
        // Block formats round each dimension up to whole blocks: 6 x 6 in ETC_RGB4 is 2 x 2 blocks
        // of 8 bytes, 32 in all. PVRTC also has a minimum, so 1 x 1 still takes 32 bytes.
        size_t bytes;
    } sizes[] = {
        {1, 1, kTexFormatDXT1, 8}, {1, 1, kTexFormatPVRTC_RGB4, 32}, {1, 1, kTexFormatPVRTC_RGB2, 32},
        {2, 2, kTexFormatETC_RGB4, 8}, {6, 6, kTexFormatETC_RGB4, 32}, {6, 6, kTexFormatETC2_RGBA8, 64},
        {5, 5, kTexFormatASTC_RGB_5x5, 16}, {6, 6, kTexFormatASTC_RGB_5x5, 64}, {3, 2, kTexFormatRGB24, 18},
        {5, 3, kTexFormatDXT5, 32}, {12, 12, kTexFormatASTC_RGBA_12x12, 16}, {13, 1, kTexFormatASTC_RGBA_12x12, 32},
        {3, 3, kTexFormatYUV16, 18}, {4, 4, kTexFormatETC_RGBA8_Variant, 16}, {0, 4, kTexFormatRGBA32, 0},
        {4, -4, kTexFormatDXT1, 0}, {32, 8, kTexFormatPVRTC_RGBA2, 64},
        // 64-bit products.
        {65536, 65536, kTexFormatRGBAFloat, 65536ull * 65536ull * 16ull},
        {INT32_MAX, INT32_MAX, kTexFormatEAC_RG, 536870912ull * 536870912ull * 16ull},
    };
    for (const Size& c : sizes)
        EXPECT_EQ(CalculateImageSize(c.w, c.h, c.format), c.bytes) << c.w << "x" << c.h << " " << c.format;
    // 4 x 4, 2 x 2 and 1 x 1 levels: 64 + 16 + 4.
    EXPECT_EQ(CalculateFullMipMapChainSize(4, 4, kTexFormatRGBA32), 84u);
    EXPECT_EQ(CalculateMipLevelSize(8, 8, kTexFormatRGBA32, 2), 16u);
    // 33 acts as level 1, which is 4 x 4 pixels of 4 bytes.
    EXPECT_EQ(CalculateMipLevelSize(8, 8, kTexFormatRGBA32, 33), 64u); // level modulo 32
    // Dimensions stop at 1 and a level never takes less than one block: 8 x 2 needs two 8-byte
    // blocks, then 4 x 1, 2 x 1 and 1 x 1 need one each.
    EXPECT_EQ(CalculateMipMapChainSize(8, 2, kTexFormatDXT1, 4), 16u + 8u + 8u + 8u);
    EXPECT_EQ(CalculateMipMapChainSize(0, 8, kTexFormatRGBA32, 4), 0u);
}

TEST(MipMap, CreateMipMap2D)
{
    // 4 x 2 RGBA32: a 2 x 1 level of 2 x 2 means, then a 1 x 1 level.
    std::vector<uint8_t> chain(4 * 2 * 4 + 2 * 1 * 4 + 4 + 4, 0xEE);
    // The left 2 x 2 block averages (0 + 100 + 100 + 0) / 4 = 50, the right (200 + 40 + 40 + 200)
    // / 4 = 120, and the last level (50 + 120) / 2 = 85.
    const uint8_t level0[] = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 40, 40, 40, 40,
        100, 100, 100, 100, 0, 0, 0, 0, 40, 40, 40, 40, 200, 200, 200, 200};
    std::memcpy(chain.data(), level0, sizeof(level0));
    CreateMipMap(chain.data(), 4, 2, 1, kTexFormatRGBA32);
    EXPECT_EQ(chain[32], 50);
    EXPECT_EQ(chain[36], 120);
    EXPECT_EQ(chain[40], 85);
    EXPECT_EQ(chain[44], 0xEE); // nothing past the chain

    // 3 x 3: the single pixel of level 1 is the centre pixel.
    std::vector<uint8_t> odd(9 + 1, 0);
    for (int i = 0; i < 9; ++i)
        odd[i] = static_cast<uint8_t>(10 * i);
    CreateMipMap(odd.data(), 3, 3, 1, kTexFormatAlpha8);
    // A 2 x 2 mean taken from the corner would give (0 + 10 + 30 + 40) / 4 = 20 instead.
    EXPECT_EQ(odd[9], 40);

    // Non-plain formats are left untouched.
    std::vector<uint8_t> blocks(64, 0x11);
    CreateMipMap(blocks.data(), 8, 8, 1, kTexFormatDXT1);
    EXPECT_EQ(blocks, std::vector<uint8_t>(64, 0x11));

    // Must exist before the call below so that it captures the message.
    ConsoleRecorder console;
    std::vector<uint8_t> empty(16, 0x22);
    CreateMipMap(empty.data(), 0, 4, 1, kTexFormatRGBA32);
    EXPECT_NE(console.text.find("Invalid width (0) or height (4) used for creating mipmaps."), std::string::npos);
    EXPECT_EQ(empty, std::vector<uint8_t>(16, 0x22));
}

TEST(MipMap, CreateMipMapVolumes)
{
    // 4 x 4 x 3 RGBA32 (slices filled with 10, 30, 250): level 1 is 2 x 2 x 1 from slices 0 and 1.
    const size_t slice = 4 * 4 * 4;
    std::vector<uint8_t> chain(3 * slice + 2 * 2 * 4 + 4, 0xEE);
    std::memset(chain.data(), 10, slice);
    std::memset(chain.data() + slice, 30, slice);
    std::memset(chain.data() + 2 * slice, 250, slice);
    CreateMipMap(chain.data(), 4, 4, 3, kTexFormatRGBA32);
    // Depth 3 halves to 1, so slice 2 (250) does not contribute: (10 + 30) / 2 = 20. The range
    // covers level 1 and the 1 x 1 x 1 level after it.
    for (size_t i = 3 * slice; i < chain.size(); ++i)
        EXPECT_EQ(chain[i], 20) << i;

    // Packed 16-bit pixels average per channel: RGB565 red 31 and green 63 give (15, 31, 0),
    // where a per-byte average would mix the fields.
    struct Packed
    {
        int format;
        uint16_t a, b, expected;
    } packed[] = {{kTexFormatRGB565, 0xF800, 0x07E0, (15 << 11) | (31 << 5)},
        {kTexFormatARGB4444, 0xF0F0, 0x0F0F, 0x7777}, {kTexFormatRGBA4444, 0x00FF, 0xFF00, 0x7777},
        {kTexFormatCPUARGB1555, 0x8000, 0x7FFF, 0x3DEF}};
    for (const Packed& c : packed)
    {
        // Two one-pixel slices, then room for the single averaged pixel. Channel means round down,
        // as 31 / 2 = 15.
        uint16_t volume[1 * 1 * 2 + 1] = {c.a, c.b, 0};
        CreateMipMap(reinterpret_cast<uint8_t*>(volume), 1, 1, 2, c.format);
        EXPECT_EQ(volume[2], c.expected) << c.format;
    }

    // Half values average through float and back; floats directly.
    InitializeFloatToHalfTable();
    uint16_t halves[3] = {FloatToHalf(1.0f), FloatToHalf(2.0f), 0};
    CreateMipMap(reinterpret_cast<uint8_t*>(halves), 1, 1, 2, kTexFormatRHalf);
    EXPECT_EQ(HalfToFloat(halves[2]), 1.5f);
    // 65504 is the largest finite half, so a sum held as a half would overflow to infinity.
    uint16_t big[3] = {FloatToHalf(65504.0f), FloatToHalf(65504.0f), 0};
    CreateMipMap(reinterpret_cast<uint8_t*>(big), 1, 1, 2, kTexFormatRHalf);
    EXPECT_EQ(HalfToFloat(big[2]), 65504.0f);
    float floats[3] = {1.0f, 4.0f, 0.0f};
    CreateMipMap(reinterpret_cast<uint8_t*>(floats), 1, 1, 2, kTexFormatRFloat);
    EXPECT_EQ(floats[2], 2.5f);
}
