/*
 * Checks the pixel operations on small images whose results can be worked out by hand: row
 * converters between formats, copying, scaling, clearing, offset blits and vertical flips. Most
 * tests fill a Pixels buffer, run one operation through its ImageRef and compare the raw bytes, so
 * they fix the memory layout of each format as well as the arithmetic. The converter tables are
 * tested first, since the blits depend on them to change formats. Unsupported requests must report
 * a message and leave the destination as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/ImageRowFunctions.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/HalfFloat.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
// Pixels of one format in a plain byte buffer.
struct Pixels
{
    // Rows are packed without padding, and the buffer starts out as zeros, which several tests
    // rely on to see that nothing was written. The cast to size_t comes first, so that the product
    // is not computed in int.
    Pixels(int width, int height, int format)
        : bytes(static_cast<size_t>(width) * height * GetBytesPerPixel(format), 0),
          ref(width, height, width * GetBytesPerPixel(format), format, bytes.data())
    {
    }
    // The index counts 16-bit units from the start of the buffer, not pixels. memcpy reads the
    // value without any demand on alignment, in the byte order of the machine.
    uint16_t U16(int i) const
    {
        uint16_t v;
        std::memcpy(&v, bytes.data() + i * 2, 2);
        return v;
    }
    void SetU16(int i, uint16_t v) { std::memcpy(bytes.data() + i * 2, &v, 2); }
    float F32(int i) const
    {
        float v;
        std::memcpy(&v, bytes.data() + i * 4, 4);
        return v;
    }
    void SetF32(int i, float v) { std::memcpy(bytes.data() + i * 4, &v, 4); }
    // Must be declared before ref, which takes its address during construction. ref keeps pointing
    // there, so tests assign lists of the same length; a longer one could move the storage and
    // leave ref behind, as would copying the whole struct.
    std::vector<uint8_t> bytes;
    ImageRef ref;
};

// Converts a single pixel. Source and destination are both 1 x 1 and the mode is a plain copy, so
// only the format conversion can influence the bytes that come back.
std::vector<uint8_t> ConvertOne(int from, int to, std::vector<uint8_t> pixel)
{
    Pixels s(1, 1, from), d(1, 1, to);
    s.bytes = pixel;
    // The assignment above may have changed the buffer or its length, so the view is built anew
    // from what the vector holds now.
    s.ref = ImageRef(1, 1, static_cast<int>(pixel.size()), from, s.bytes.data());
    BlitImageRemap(s.ref, d.ref, kBlitCopy);
    return d.bytes;
}
}

TEST(ImageRef, KeepsDataOnlyForPositiveSizesAndKnownFormats)
{
    uint8_t byte = 0;
    std::set<int> kept;
    // The range runs past both ends of the known numbers, so the negative values, 0 and the gaps
    // between formats are tried too. 1001 is refused: it serves as a step in conversions but
    // cannot be the format of an image.
    for (int format = -2; format < 1100; ++format)
        if (ImageRef(1, 1, 4, format, &byte).IsValid())
            kept.insert(format);
    const std::set<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 62, 63, 1000, 1002};
    EXPECT_EQ(kept, expected);
    EXPECT_FALSE(ImageRef(0, 1, 4, 4, &byte).IsValid());
    EXPECT_FALSE(ImageRef(1, -1, 4, 4, &byte).IsValid());
    EXPECT_FALSE(ImageRef(1, 1, 4, 4, nullptr).IsValid());
    EXPECT_TRUE(ImageRef(1, 1, -4, 4, &byte).IsValid()); // a bottom-up view

    Image image(3, 2, kTexFormatRGB24);
    EXPECT_TRUE(image.IsValid());
    // Three pixels of 3 bytes give 9, with no rounding up to a multiple of 4.
    EXPECT_EQ(image.GetRowBytes(), 9);
    Image none(-1, 2, kTexFormatRGB24);
    EXPECT_FALSE(none.IsValid());
    ConsoleRecorder console;
    // 2147483647 pixels of 16 bytes need about 34 billion bytes, far beyond 32 bits. The size must
    // not wrap round to a small allocation that then passes as a valid image.
    Image huge(INT32_MAX, 1, kTexFormatRGBAFloat);
    EXPECT_FALSE(huge.IsValid());
}

TEST(ImageRowFunctions, IntegerMatrixHasExactlyTheDirectPairs)
{
    // The -1 stands for no format at all and must never yield a converter.
    const int list[] = {-1, 1001, 1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4};
    const std::set<std::pair<int, int>> expected = {
        {1001, 7}, {1001, 3}, {1001, 2}, {1001, 5}, {1, 5}, {7, 1001}, {7, 3}, {7, 2}, {7, 5}, {7, 8},
        {3, 1001}, {3, 7}, {3, 2}, {3, 5}, {1002, 5}, {1002, 4}, {2, 1001}, {2, 7}, {2, 3}, {2, 5}, {2, 1000},
        {5, 1001}, {5, 1}, {5, 7}, {5, 3}, {5, 1002}, {5, 2}, {5, 8}, {5, 1000}, {5, 13}, {5, 14}, {5, 4},
        {8, 5}, {1000, 5}, {13, 5}, {13, 1000}, {14, 5}, {14, 1000}, {4, 1002}, {4, 5}, {4, 1000}};
    std::set<std::pair<int, int>> found;
    for (int s : list)
        for (int d : list)
            if (GetPixelRowFunction(s, d, kPixelRowConvert))
                found.insert({s, d});
    // Comparing whole sets catches a converter that is missing as well as one that was added
    // without being listed here.
    EXPECT_EQ(found, expected);

    // Without a direct converter a pair converts in two steps through format 5, when both exist.
    for (int s : list)
        for (int d : list)
        {
            RowConverter converter;
            const bool direct = expected.count({s, d}) != 0;
            const bool twoStep = expected.count({s, 5}) && expected.count({5, d});
            // 3 -> 8 has no direct converter but works as 3 -> 5 -> 8, and even 7 -> 7 passes
            // through 5. With this table only 5 -> 5 and the pairs with -1 are refused, so a
            // caller must handle equal formats before asking.
            EXPECT_EQ(MakeRowConverter(s, d, converter), s != -1 && d != -1 && (direct || twoStep)) << s << " -> " << d;
        }
    RowConverter none;
    // Formats 62 and 63 are valid for images, yet they have no way to or from format 5.
    EXPECT_FALSE(MakeRowConverter(63, 5, none));
    EXPECT_FALSE(MakeRowConverter(5, 62, none));

    const int floats[] = {18, 19, 23, 20, 6, 15, 16, 17};
    for (int s : floats)
    {
        EXPECT_NE(GetFloatToARGB32RowConverter(s), nullptr);
        EXPECT_NE(GetARGB32ToFloatRowConverter(s), nullptr);
        // Any two different float formats convert directly, without a detour through ARGB32. Equal
        // formats give null, so here too the caller has to treat them as a copy.
        for (int d : floats)
            EXPECT_EQ(GetFloatRowConverter(s, d) != nullptr, s != d) << s << " -> " << d;
    }
    EXPECT_EQ(GetFloatRowConverter(5, 18), nullptr);
}

TEST(ImageOperations, ConversionVectors)
{
    struct Case
    {
        int from, to;
        // Bytes in memory order, so 16-bit formats show their low byte first. In the 0x8421 case
        // each 4-bit channel is multiplied by 17: 8, 4, 2 and 1 become 136, 68, 34 and 17.
        std::vector<uint8_t> source, expected;
    } cases[] = {
        {7, 5, {0xFF, 0xFF}, {255, 255, 255, 255}},
        {2, 5, {0x21, 0x84}, {136, 68, 34, 17}},                 // 0x8421
        {1, 5, {77}, {77, 0, 0, 0}},
        {5, 7, {0, 255, 0, 0}, {0x00, 0xF8}},
        {1002, 5, {0x00, 0x80}, {255, 0, 0, 0}},                 // 1-bit alpha widens to 255
        {5, 1002, {127, 255, 255, 255}, {0xFF, 0x7F}},           // and narrows to the top bit
        {3, 8, {1, 2, 3}, {3, 2, 1}},                            // two steps through 5
        {4, 14, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {13, 3, {0x4F, 0x12}, {17, 34, 68}},                     // r 1, g 2, b 4, a 15
        {3, 20, {255, 0, 51}, {}},                               // checked below
    };
    for (const Case& c : cases)
    {
        // An empty list means there are no bytes to compare here. The next test converts the same
        // three source bytes to floats and checks the values.
        if (c.expected.empty())
            continue;
        EXPECT_EQ(ConvertOne(c.from, c.to, c.source), c.expected) << c.from << " -> " << c.to;
    }
    // Luminance (format 1001) exists only inside conversions: drive its row functions directly.
    struct RowCase
    {
        int from, to;
        std::vector<uint8_t> source, expected;
    } rows[] = {
        {3, 1001, {255, 255, 255}, {254}}, // the table loses one step on white
        {3, 1001, {100, 0, 0}, {29}},
        {7, 1001, {0xFF, 0xFF}, {254}},
        {1001, 5, {90}, {255, 90, 90, 90}},
        {1001, 7, {255}, {0xFF, 0xFF}},
    };
    for (const RowCase& c : rows)
    {
        std::vector<uint8_t> out(c.expected.size(), 0);
        PixelRowArgs args;
        args.source = c.source.data();
        args.destination = out.data();
        args.count = 1;
        // The table has to be filled before a row function that reads it runs. Calling the
        // function directly skips the setup a blit would do, so the test does it.
        EnsureLuminanceTable();
        GetPixelRowFunction(c.from, c.to, kPixelRowConvert)(args);
        EXPECT_EQ(out, c.expected) << c.from << " -> " << c.to;
    }
    // The weights are about 0.299, 0.587 and 0.114, and each product is cut down to a whole
    // number. For white that gives 76 + 149 + 29 = 254 instead of 255, and a red of 100 gives
    // 29.9, stored as 29.
    EXPECT_EQ(GetLuminanceTable()[255][0], 76);
    EXPECT_EQ(GetLuminanceTable()[255][1], 149);
    EXPECT_EQ(GetLuminanceTable()[255][2], 29);
}

TEST(ImageOperations, FloatAndHalfConversions)
{
    Pixels rgb(1, 1, kTexFormatRGB24), rgbaF(1, 1, kTexFormatRGBAFloat), rHalf(1, 1, kTexFormatRHalf), argb(1, 1, 5);
    rgb.bytes = {255, 0, 51};
    BlitImageRemap(rgb.ref, rgbaF.ref, kBlitCopy);
    EXPECT_FLOAT_EQ(rgbaF.F32(0), 1.0f);
    EXPECT_FLOAT_EQ(rgbaF.F32(1), 0.0f);
    EXPECT_FLOAT_EQ(rgbaF.F32(2), 51 * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(rgbaF.F32(3), 1.0f); // missing alpha

    // Values are clamped to 0..1 and then rounded: 0.5 * 255 = 127.5 becomes 128. NaN has to end
    // as 0, which a clamp gives only if its comparisons are ordered with that in mind.
    struct Case
    {
        float value;
        uint8_t expected;
    } toByte[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 128}, {1.0f, 255}, {7.0f, 255}, {NAN, 0}};
    for (const Case& c : toByte)
    {
        rgbaF.SetF32(0, c.value);
        BlitImageRemap(rgbaF.ref, argb.ref, kBlitCopy);
        // Float channel 0 is red, and red is byte 1 in ARGB32, after the alpha.
        EXPECT_EQ(argb.bytes[1], c.expected) << c.value;
    }

    rgbaF.SetF32(0, 0.333f);
    BlitImageRemap(rgbaF.ref, rHalf.ref, kBlitCopy);
    EXPECT_EQ(rHalf.U16(0), FloatToHalf(0.333f));
    rHalf.SetU16(0, 0x3C00); // 1.0
    BlitImageRemap(rHalf.ref, rgbaF.ref, kBlitCopy);
    EXPECT_FLOAT_EQ(rgbaF.F32(0), 1.0f);
    EXPECT_FLOAT_EQ(rgbaF.F32(1), 1.0f); // channels the source lacks become 1

    // The edges of the half format: the smallest and largest subnormal, 1, -2, the largest finite
    // value 65504 and both infinities. A float represents each of them exactly, so the way back
    // must restore the same bits.
    const uint16_t halves[] = {0x0001, 0x03FF, 0x3C00, 0xC000, 0x7BFF, 0x7C00, 0xFC00};
    for (uint16_t h : halves)
        EXPECT_EQ(FloatToHalf(HalfToFloat(h)), h) << std::hex << h;
    // NaN is unequal to itself, so it is tested with isnan rather than by comparison.
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

TEST(ImageOperations, UnsupportedRemapsReportAndChangeNothing)
{
    Pixels r8(2, 2, kTexFormatR8), argb(2, 2, kTexFormatARGB32), rf(2, 2, kTexFormatRFloat), rgbaf(3, 3, kTexFormatRGBAFloat);
    // A filler other than zero, so that even a write of zeros would show up as a change.
    std::fill(argb.bytes.begin(), argb.bytes.end(), 0x5A);
    struct Case
    {
        ImageRef* source;
        ImageRef* destination;
        int mode;
        // The last case fails on the mix of scaling and conversion: the two float formats do
        // convert into each other, but not while the size changes from 2 x 2 to 3 x 3.
        const char* message;
    } cases[] = {
        {&r8.ref, &argb.ref, kBlitCopy, "Remapping between formats 63 -> 5 is not supported"},
        {&r8.ref, &rf.ref, kBlitCopy, "Remapping between formats 63 -> 18 is not supported"},
        {&rf.ref, &rgbaf.ref, kBlitBilinear, "Bilinear floating-point blitter is not supported for different pixel formats"},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> before = argb.bytes;
        ConsoleRecorder console;
        BlitImageRemap(*c.source, *c.destination, c.mode);
        EXPECT_NE(console.text.find(c.message), std::string::npos) << console.text;
        EXPECT_EQ(argb.bytes, before);
    }
    // The destination of the last case was left at zero by its constructor and must still be.
    for (uint8_t b : rgbaf.bytes)
        EXPECT_EQ(b, 0);
}

TEST(ImageOperations, CopyAndScaleRows)
{
    // Mode 0 copies the overlapping top-left area.
    Pixels big(4, 4, kTexFormatARGB32), small(2, 2, kTexFormatARGB32);
    for (size_t i = 0; i < big.bytes.size(); ++i)
        big.bytes[i] = static_cast<uint8_t>(i);
    BlitImageRemap(big.ref, small.ref, kBlitCopy);
    EXPECT_EQ(std::vector<uint8_t>(small.bytes.begin(), small.bytes.begin() + 8),
        std::vector<uint8_t>(big.bytes.begin(), big.bytes.begin() + 8));
    // Row 1 of the small image starts at byte 8, but row 1 of the big one at byte 16. This fails
    // if the copy steps through the source with the destination's row size.
    EXPECT_EQ(small.bytes[8], big.bytes[16]);

    // Point 4 -> 2 samples pixels 1 and 3.
    Pixels row4(4, 1, kTexFormatAlpha8), row2(2, 1, kTexFormatAlpha8);
    row4.bytes = {10, 20, 30, 40};
    // The step is 4 / 2 = 2 source pixels and sampling starts half a step in, at 1, then goes on
    // to 3.
    BlitImageRemap(row4.ref, row2.ref, kBlitPoint);
    EXPECT_EQ(row2.bytes, (std::vector<uint8_t>{20, 40}));

    // Bilinear 2 -> 3: first, average, second, for each scaler family.
    struct Case
    {
        int format;
        // The middle pixel is the average rounded down in each channel: 0 and 255 give 127. In
        // RGB565 white halves to 15, 31 and 15, which is 0x7BEF, stored as EF 7B; in ARGB4444 15
        // halves to 7 in each nibble.
        std::vector<uint8_t> source, expected;
    } cases[] = {
        {kTexFormatAlpha8, {0, 200}, {0, 100, 200}},
        {kTexFormatRGB24, {0, 100, 200, 200, 0, 100}, {0, 100, 200, 100, 50, 150, 200, 0, 100}},
        {kTexFormatARGB32, {0, 255, 10, 200, 255, 0, 30, 100}, {0, 255, 10, 200, 127, 127, 20, 150, 255, 0, 30, 100}},
        {kTexFormatRGB565, {0x00, 0x00, 0xFF, 0xFF}, {0x00, 0x00, 0xEF, 0x7B, 0xFF, 0xFF}},
        {kTexFormatARGB4444, {0x00, 0x00, 0xFF, 0xFF}, {0x00, 0x00, 0x77, 0x77, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        Pixels s(2, 1, c.format), d(3, 1, c.format);
        s.bytes = c.source;
        s.ref = ImageRef(2, 1, static_cast<int>(c.source.size()), c.format, s.bytes.data());
        BlitImageRemap(s.ref, d.ref, kBlitBilinear);
        EXPECT_EQ(d.bytes, c.expected) << "format " << c.format;
    }

    // Scaling with a conversion on the way: 3-byte source to a 4-byte destination.
    Pixels rgb(2, 2, kTexFormatRGB24), argb(1, 1, kTexFormatARGB32);
    rgb.bytes = {0, 0, 0, 100, 100, 100, 200, 200, 200, 100, 100, 100};
    BlitImageRemap(rgb.ref, argb.ref, kBlitBilinear);
    // The four pixels average to (0 + 100 + 200 + 100) / 4 = 100, and the alpha that RGB24 lacks
    // becomes 255.
    EXPECT_EQ(argb.bytes, (std::vector<uint8_t>{255, 100, 100, 100}));

    // Float bilinear, and an integer image scaled into a float one through a temporary image.
    Pixels f2(2, 1, kTexFormatRFloat), f3(3, 1, kTexFormatRFloat);
    f2.SetF32(0, 0.0f);
    f2.SetF32(1, 1.0f);
    BlitImageRemap(f2.ref, f3.ref, kBlitPoint); // float images always scale bilinearly
    EXPECT_FLOAT_EQ(f3.F32(1), 0.5f);
    Pixels a2(2, 1, kTexFormatARGB32);
    a2.bytes = {0, 0, 0, 0, 0, 255, 0, 0};
    BlitImageRemap(a2.ref, f3.ref, kBlitBilinear);
    EXPECT_FLOAT_EQ(f3.F32(2), 1.0f);
    // Exactly 0.5 shows that the pixels become floats before they are scaled. Averaging the bytes
    // first would give 127 / 255, about 0.498.
    EXPECT_FLOAT_EQ(f3.F32(1), 0.5f);
    Pixels back(1, 1, kTexFormatARGB32);
    BlitImageRemap(f3.ref, back.ref, kBlitBilinear);
    // f3 holds 0, 0.5 and 1 at this point. Its centre is 0.5, which rounds to 128, unlike the 127
    // of the integer scalers.
    EXPECT_EQ(back.bytes[1], 128);
}

TEST(ImageOperations, WideImagesStepIn64Bits)
{
    // 70,000 × 65,536 overflows 32 bits; point sampling must still pick the two centres.
    const int width = 70000;
    Pixels s(width, 1, kTexFormatAlpha8), d(2, 1, kTexFormatAlpha8);
    // The step is 70000 / 2 = 35000, so the centres are 17500 and 52500. The other source bytes
    // are zero, so a sample that misses by one pixel reads 0.
    s.bytes[17500] = 7;
    s.bytes[52500] = 99;
    BlitImageRemap(s.ref, d.ref, kBlitPoint);
    EXPECT_EQ(d.bytes[1], 99);
    EXPECT_EQ(d.bytes[0], 7);
}

TEST(ImageOperations, ClearImage)
{
    Pixels p565(2, 2, kTexFormatRGB565);
    // Full red fills the top five bits of a 16-bit pixel, giving 0xF800.
    ClearImage(p565.ref, ColorRGBA32(255, 0, 0, 255), kClearImageColor);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p565.U16(i), 0xF800);

    Pixels argb(2, 1, kTexFormatARGB32);
    argb.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    // With neither flag set the call must not touch a byte, whatever colour it gets.
    ClearImage(argb.ref, ColorRGBA32(10, 20, 30, 40), 0);
    EXPECT_EQ(argb.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    ClearImage(argb.ref, ColorRGBA32(10, 20, 30, 40), kClearImageAlpha);
    // Only byte 0 of each pixel, the alpha, changes; the colour bytes keep their old values.
    EXPECT_EQ(argb.bytes, (std::vector<uint8_t>{40, 2, 3, 4, 40, 6, 7, 8}));
    ClearImage(argb.ref, ColorRGBA32(10, 20, 30, 40), kClearImageColor | kClearImageAlpha);
    EXPECT_EQ(argb.bytes, (std::vector<uint8_t>{40, 10, 20, 30, 40, 10, 20, 30}));

    Pixels rgb(1, 1, kTexFormatRGB24), p4444(1, 1, kTexFormatARGB4444), alpha(1, 1, kTexFormatAlpha8);
    // RGB24 has nowhere to store alpha, so the alpha flag has no effect and the 4 is dropped.
    ClearImage(rgb.ref, ColorRGBA32(1, 2, 3, 4), kClearImageColor | kClearImageAlpha);
    EXPECT_EQ(rgb.bytes, (std::vector<uint8_t>{1, 2, 3}));
    p4444.SetU16(0, 0x0FFF);
    // The alpha 0xA0 is reduced to its top nibble 0xA and placed in the top four bits, while the
    // twelve colour bits stay set.
    ClearImage(p4444.ref, ColorRGBA32(0, 0, 0, 0xA0), kClearImageAlpha);
    EXPECT_EQ(p4444.U16(0), 0xAFFF);
    // An Alpha8 pixel has no colour, so clearing only the colour must write neither the 9 nor the
    // alpha of 200.
    ClearImage(alpha.ref, ColorRGBA32(9, 9, 9, 200), kClearImageColor);
    EXPECT_EQ(alpha.bytes[0], 0);

    Pixels f(1, 1, kTexFormatRGBAFloat);
    ConsoleRecorder console;
    ClearImage(f.ref, ColorRGBA32(255, 255, 255, 255), kClearImageColor);
    EXPECT_NE(console.text.find("Clearing float images not supported in player"), std::string::npos);
    EXPECT_EQ(f.F32(0), 0.0f);
}

TEST(ImageOperations, BlitAtAndFlips)
{
    Pixels source(4, 2, kTexFormatAlpha8), destination(3, 3, kTexFormatAlpha8);
    source.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    // An x offset of -2 cuts off the first two source columns, so 3, 4 and 7, 8 land in columns 0
    // and 1. The y offset of 1 leaves destination row 0 untouched.
    BlitImageAt(source.ref, destination.ref, -2, 1);
    EXPECT_EQ(destination.bytes, (std::vector<uint8_t>{0, 0, 0, 3, 4, 0, 7, 8, 0}));
    BlitImageAt(source.ref, destination.ref, 5, 0); // no overlap
    // Adding the source size to this offset would overflow an int, so the overlap must be worked
    // out without that sum.
    BlitImageAt(source.ref, destination.ref, INT32_MAX, INT32_MAX);
    EXPECT_EQ(destination.bytes, (std::vector<uint8_t>{0, 0, 0, 3, 4, 0, 7, 8, 0}));

    Pixels flipped(4, 2, kTexFormatAlpha8);
    BlitImageFlippedY(source.ref, flipped.ref, kBlitCopy);
    EXPECT_EQ(flipped.bytes, (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
    Pixels at(2, 1, kTexFormatAlpha8);
    BlitImageAtFlippedY(source.ref, at.ref, -1, 0);
    // The source is flipped over its full height first, which puts 5, 6, 7, 8 in row 0. The offset
    // of -1 then drops the 5, and the width of 2 keeps 6 and 7.
    EXPECT_EQ(at.bytes, (std::vector<uint8_t>{6, 7}));

    Pixels one(2, 1, kTexFormatRGBAHalf);
    for (size_t i = 0; i < one.bytes.size(); ++i)
        one.bytes[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> before = one.bytes;
    // With a single row there is no partner to swap with, so the bytes must stay the same.
    FlipImageYRows(one.ref);
    EXPECT_EQ(one.bytes, before);
    Pixels three(1, 3, kTexFormatRGB24);
    three.bytes = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    // With an odd number of rows the middle one stays in place, and the 3-byte rows show that
    // whole rows are swapped, not larger units.
    FlipImageYRows(three.ref);
    EXPECT_EQ(three.bytes, (std::vector<uint8_t>{3, 3, 3, 2, 2, 2, 1, 1, 1}));
}

TEST(ImageOperations, EmptyImagesAreLeftAlone)
{
    Pixels d(2, 2, kTexFormatARGB32);
    // Two ways to be empty: no size at all, and a proper size without pixels. Each operation has
    // to check the data pointer as well as the size.
    ImageRef empty(0, 0, 0, kTexFormatARGB32, nullptr), noData(2, 2, 8, kTexFormatARGB32, nullptr);
    BlitImageRemap(empty, d.ref, kBlitBilinear);
    BlitImageRemap(noData, d.ref, kBlitPoint);
    BlitImageRemap(d.ref, empty, kBlitCopy);
    BlitImageAt(noData, d.ref, 0, 0);
    ClearImage(empty, ColorRGBA32(1, 2, 3, 4), 3);
    FlipImageYRows(noData);
    // The buffer began as zeros, so any byte written by the calls with an empty source would show
    // here.
    for (uint8_t b : d.bytes)
        EXPECT_EQ(b, 0);
}
