#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/ImageResize.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
// Counts the calls of the filtered resize and records the format it saw.
struct ResizeRecorder
{
    ResizeRecorder() { s_Active = this, m_Previous = SetResizeImageFilteredFunction(&Record); }
    ~ResizeRecorder() { SetResizeImageFilteredFunction(m_Previous), s_Active = nullptr; }
    int calls = 0;
    std::vector<int> formats;

private:
    static void Record(const ImageRef& source, ImageRef& destination, bool sRGB)
    {
        s_Active->calls++;
        s_Active->formats.push_back(source.GetFormat());
        EXPECT_EQ(source.GetFormat(), destination.GetFormat());
        EXPECT_FALSE(sRGB);
        ResizeImageFiltered(source, destination, sRGB);
    }
    static inline ResizeRecorder* s_Active = nullptr;
    ResizeImageFilteredFunction m_Previous;
};
}

TEST(Image, ViewsAndBuffers)
{
    uint8_t bytes[64] = {};
    EXPECT_FALSE(ImageRef(4, 4, 16, kTexFormatCPULuminance8, bytes).IsValid());
    EXPECT_FALSE(ImageRef(4, 4, 16, kTexFormatDXT1, bytes).IsValid());
    EXPECT_FALSE(ImageRef(0, 4, 16, kTexFormatRGBA32, bytes).IsValid());

    Image rgb(3, 2, kTexFormatRGB24);
    ASSERT_TRUE(rgb.IsValid());
    EXPECT_EQ(rgb.GetRowBytes(), 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rgb.GetImageData()) % 16, 0u);
    for (int i = 18; i < 18 + 16; ++i)
        EXPECT_EQ(rgb.GetImageData()[i], 0) << i;
    Image block(3, 2, kTexFormatDXT1);
    EXPECT_FALSE(block.IsValid());

    // Reuse when large enough, unless exact sizing is asked for.
    Image image(4, 4, kTexFormatRGBA32);
    uint8_t* first = image.GetImageData();
    image.SetImageSize(2, 2, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), first);
    EXPECT_EQ(image.GetRowBytes(), 8);
    image.SetImageSize(4, 4, kTexFormatRGBA32, false); // larger than what is left: a new buffer
    image.SetImageSize(2, 2, kTexFormatRGBA32, true);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetImageData()[16], 0); // fresh padding
    // A non-plain format never keeps a pointer.
    image.SetImageSize(2, 2, kTexFormatDXT5, false);
    EXPECT_FALSE(image.IsValid());

    // Reformatting from itself does nothing; from another image it copies.
    Image source(2, 1, kTexFormatRGBA32);
    std::memcpy(source.GetImageData(), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    image.ReformatImage(source, false);
    EXPECT_EQ(image.GetFormat(), kTexFormatRGBA32);
    EXPECT_EQ(0, std::memcmp(image.GetImageData(), source.GetImageData(), 8));
    uint8_t* kept = image.GetImageData();
    image.ReformatImage(image, true);
    EXPECT_EQ(image.GetImageData(), kept);
    // A view into its own pixels survives an exact reallocation.
    image.ReformatImage(image.ClipImage(1, 0, 1, 1), true);
    EXPECT_EQ(image.GetWidth(), 1);
    EXPECT_EQ(0, std::memcmp(image.GetImageData(), "\x05\x06\x07\x08", 4));

    // Sizes whose buffer does not fit are refused with an error.
    ConsoleRecorder console;
    Image huge(INT32_MAX, INT32_MAX, kTexFormatRGBAFloat);
    EXPECT_FALSE(huge.IsValid());
    EXPECT_NE(console.text.find("too large"), std::string::npos);
}

TEST(Image, ClipAndBlitAt)
{
    Image image(4, 4, kTexFormatAlpha8);
    for (int i = 0; i < 16; ++i)
        image.GetImageData()[i] = static_cast<uint8_t>(i);
    const ImageRef clip = image.ClipImage(-2, 1, 10, 10);
    EXPECT_EQ(clip.GetWidth(), 4);
    EXPECT_EQ(clip.GetHeight(), 3);
    EXPECT_EQ(clip.GetImageData(), image.GetImageData() + 4);
    EXPECT_FALSE(image.ClipImage(4, 0, 2, 2).IsValid());
    EXPECT_FALSE(image.ClipImage(1, 1, -3, 2).IsValid());
    EXPECT_FALSE(image.ClipImage(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX).IsValid());
    EXPECT_EQ(image.ClipImage(1, 2, INT32_MAX, INT32_MAX).GetWidth(), 3);
    const ImageRef none = ImageRef().ClipImage(0, 0, 1, 1);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetWidth(), 0);

    Image source(3, 3, kTexFormatAlpha8), destination(2, 2, kTexFormatAlpha8);
    for (int i = 0; i < 9; ++i)
        source.GetImageData()[i] = static_cast<uint8_t>(10 + i);
    destination.BlitImageAt(-1, -1, source);
    EXPECT_EQ(0, std::memcmp(destination.GetImageData(), "\x0E\x0F\x11\x12", 4)); // source (1,1) to (2,2)

    Image rows(1, 3, kTexFormatAlpha8);
    std::memcpy(rows.GetImageData(), "\x01\x02\x03", 3);
    rows.FlipImageY();
    EXPECT_EQ(0, std::memcmp(rows.GetImageData(), "\x03\x02\x01", 3));
    rows.ClearImage(ColorRGBA32(0, 0, 0, 7), kClearImageAlpha);
    EXPECT_EQ(0, std::memcmp(rows.GetImageData(), "\x07\x07\x07", 3));
}

TEST(Image, HighQualityBlit)
{
    // The intermediate format: the first preferred entry equal to the source, or to a
    // destination that keeps the source's alpha; then the three pair rules.
    struct Case
    {
        int source, destination, expected;
    } cases[] = {{7, 7, 3}, {2, 13, 5}, {13, 7, 4}, {7, 2, 5}, {4, 3, 4}, {3, 4, 3}, {13, 3, 4}, {13, 1, 1},
        {15, 20, 20}, {20, 6, 6}, {17, 3, 0}, {15, 16, 0}, {62, 63, 0}, {7, 1000, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(GetHighQualityBlitFormat(c.source, c.destination), c.expected) << c.source << " -> " << c.destination;

    Image source(8, 8, kTexFormatRGB565), half(4, 4, kTexFormatRGB565), same(8, 8, kTexFormatRGB565);
    for (int i = 0; i < 64; ++i)
        reinterpret_cast<uint16_t*>(source.GetImageData())[i] = 0xF800; // red
    {
        ResizeRecorder recorder;
        half.BlitImage(source, kBlitHighQuality);
        EXPECT_EQ(recorder.calls, 1);
        EXPECT_EQ(recorder.formats, std::vector<int>{kTexFormatRGB24});
        same.BlitImage(source, kBlitHighQuality);
        EXPECT_EQ(recorder.calls, 1); // equal sizes copy
    }
    EXPECT_EQ(reinterpret_cast<uint16_t*>(half.GetImageData())[5], 0xF800);
    EXPECT_EQ(0, std::memcmp(same.GetImageData(), source.GetImageData(), 128));

    // Resampling straight between two images of a preferred format, byte and float paths.
    Image gradient(4, 1, kTexFormatRGBA32), wide(8, 1, kTexFormatRGBA32);
    for (int x = 0; x < 4; ++x)
        std::memset(gradient.GetImageData() + 4 * x, 60 * x, 4);
    {
        ResizeRecorder recorder;
        wide.BlitImage(gradient, kBlitHighQuality);
        EXPECT_EQ(recorder.formats, std::vector<int>{kTexFormatRGBA32});
    }
    for (int x = 1; x < 8; ++x)
        EXPECT_GE(wide.GetImageData()[4 * x], wide.GetImageData()[4 * (x - 1)]) << x; // monotonic
    Image flat(6, 6, kTexFormatRGBAFloat), small(3, 2, kTexFormatRGBAFloat);
    for (int i = 0; i < 36 * 4; ++i)
        reinterpret_cast<float*>(flat.GetImageData())[i] = 0.25f;
    small.BlitImage(flat, kBlitHighQuality);
    for (int i = 0; i < 6 * 4; ++i)
        EXPECT_NEAR(reinterpret_cast<float*>(small.GetImageData())[i], 0.25f, 1e-6f) << i;
}

TEST(Image, NormalMapsAndDecodeValues)
{
    uint8_t pixels[] = {0, 128, 0, 255, 9, 128, 9, 128};
    ImageRef view(2, 1, 8, kTexFormatRGBA32, pixels);
    UnpackNormalMapImage(view);
    EXPECT_EQ(0, std::memcmp(pixels, "\xFF\x80\x00\xFF", 4)); // negative radicand: B = 0
    EXPECT_EQ(pixels[4], 128);
    EXPECT_EQ(pixels[5], 128);
    EXPECT_EQ(pixels[6], 254); // x, y just above 0: z just below 1
    EXPECT_EQ(pixels[7], 255);

    struct Case
    {
        int mode;
        bool linear;
        Vector4f expected;
    } cases[] = {{2, true, {34.493244f, 2.2f, 0, 1}}, {2, false, {5, 1, 0, 1}}, {9, true, {34.493244f, 2.2f, 0, 1}},
        {12, false, {1, 1, 0, 0}}, {4, true, {2, 1, -1, 0}}, {1, true, {4.594794f, 1, 0, 0}}, {7, false, {2, 1, 0, 0}},
        {3, true, {1, 1, 0, 0}}, {-1, false, {1, 1, 0, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(GetTextureDecodeValues(c.mode, c.linear), c.expected) << c.mode << " " << c.linear;

    // Scaled: the intensity goes through the gamma curve only where the cases ask for it.
    const float l05 = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    struct Scaled
    {
        int mode;
        bool linear;
        int space;
        float intensity;
        Vector4f expected;
    } scaled[] = {
        {0, false, 1, 0.5f, {l05, 1, 0, 0}}, {0, false, 0, 0.5f, {0.5f, 1, 0, 0}},
        {1, true, 1, 0.25f, {l05, 1, 0, 0}}, {7, false, 1, 0.25f, {0.5f, 1, 0, 0}},
        {2, true, 1, 0.5f, {l05 * 34.493244f, 2.2f, 0, 1}}, {5, false, 1, 0.5f, {5 * l05, 1, 0, 1}},
        {9, false, 0, 2.0f, {10, 1, 0, 1}}, {1, true, 1, 1.0f, {std::pow(2.0f, 2.2f), 1, 0, 0}},
        {2, true, 1, 1.0f, {34.493244f, 2.2f, 0, 1}}, {0, false, 1, 0.02f, {0.02f / 12.92f, 1, 0, 0}},
        {4, true, 1, 3.0f, {2, 1, -1, 0}}, {6, true, 1, 3.0f, {1, 1, 0, 0}},
    };
    for (const Scaled& c : scaled)
    {
        const Vector4f v = GetTextureDecodeValuesScaled(c.mode, c.linear, c.space, c.intensity);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(v[i], c.expected[i], 1e-5f * std::max(1.0f, std::fabs(c.expected[i]))) << c.mode << " " << i;
    }
}

TEST(Image, PadCompressedAndBorders)
{
    // DXT5 4 x 4 into 8 x 8: one 16-byte block row copied into a 32-byte row, the rest zeroed.
    uint8_t block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<uint8_t>(i + 1);
    uint8_t padded[64];
    std::memset(padded, 0xCC, sizeof(padded));
    PadCompressedImage(kTexFormatDXT5, block, 4, 4, padded, 8, 8, true);
    EXPECT_EQ(0, std::memcmp(padded, block, 16));
    for (int i = 16; i < 64; ++i)
        EXPECT_EQ(padded[i], 0) << i;

    // ASTC 6x6 takes its own block edge: 12 x 6 into 18 x 12 is two of three blocks per row.
    std::vector<uint8_t> astc(2 * 16, 7), astcOut(3 * 2 * 16, 0xCC);
    PadCompressedImage(kTexFormatASTC_RGBA_6x6, astc.data(), 12, 6, astcOut.data(), 18, 12, false);
    EXPECT_EQ(astcOut[31], 7);
    EXPECT_EQ(astcOut[32], 0xCC);

    // A larger source is cut to the destination rather than overrunning it.
    std::vector<uint8_t> big(4 * 16, 9), two(16 + 1, 0xCC);
    PadCompressedImage(kTexFormatETC2_RGBA8, big.data(), 8, 8, two.data(), 4, 4, true);
    EXPECT_EQ(two[15], 9);
    EXPECT_EQ(two[16], 0xCC);

    // PVRTC and crunched data cannot be padded: cleared, with an error.
    ConsoleRecorder console;
    std::vector<uint8_t> pvrtc(32, 5), pvrtcOut(32, 0xCC);
    PadCompressedImage(kTexFormatPVRTC_RGB4, pvrtc.data(), 8, 8, pvrtcOut.data(), 8, 8, false);
    EXPECT_EQ(pvrtcOut, std::vector<uint8_t>(32, 0));
    EXPECT_NE(console.text.find("Cannot pad texture data of format 32"), std::string::npos);
    std::vector<uint8_t> crunchedOut(8, 0xCC);
    PadCompressedImage(kTexFormatDXT1Crunched, pvrtc.data(), 4, 4, crunchedOut.data(), 4, 4, true);
    EXPECT_EQ(crunchedOut, std::vector<uint8_t>(8, 0));

    // Borders repeat the last valid column, then the last valid row.
    Image image(4, 3, kTexFormatAlpha8);
    std::memset(image.GetImageData(), 0, 12);
    image.GetImageData()[0] = 1;
    image.GetImageData()[1] = 2;
    image.GetImageData()[4] = 3;
    image.GetImageData()[5] = 4;
    PadImageBorder(image, 2, 2);
    EXPECT_EQ(0, std::memcmp(image.GetImageData(), "\x01\x02\x02\x02\x03\x04\x04\x04\x03\x04\x04\x04", 12));
    PadImageBorder(image, 0, 2); // nothing valid to repeat
    PadImageBorder(image, 9, 9);
    EXPECT_EQ(image.GetImageData()[11], 4);
}

TEST(Image, BilinearSamplePositions)
{
    // 4 -> 2 samples at 0.5 and 2.5 (16.16 start 32768, step 131072): the means of pixel pairs.
    Image four(4, 1, kTexFormatAlpha8), two(2, 1, kTexFormatAlpha8);
    std::memcpy(four.GetImageData(), "\x00\x64\xC8\xFA", 4);
    two.BlitImage(four, kBlitBilinear);
    EXPECT_EQ(0, std::memcmp(two.GetImageData(), "\x32\xE1", 2)); // 50, 225
    // 2 -> 4 samples at 0, 21845, 43690 and 65535: weights 0, 85, 170 and 255 of 256.
    Image pair(2, 1, kTexFormatAlpha8), wide(4, 1, kTexFormatAlpha8);
    std::memcpy(pair.GetImageData(), "\x00\xFF", 2);
    wide.BlitImage(pair, kBlitBilinear);
    EXPECT_EQ(0, std::memcmp(wide.GetImageData(), "\x00\x54\xA9\xFE", 4)); // 0, 84, 169, 254
    // Rows step the same way.
    Image column(1, 2, kTexFormatAlpha8), tall(1, 4, kTexFormatAlpha8);
    std::memcpy(column.GetImageData(), "\x00\xFF", 2);
    tall.BlitImage(column, kBlitBilinear);
    EXPECT_EQ(0, std::memcmp(tall.GetImageData(), "\x00\x54\xA9\xFE", 4));
}
