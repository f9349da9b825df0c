/*
 * Checks the texture format and graphics format queries against expected values written out by
 * hand, then the size, fallback and conversion functions that work from those formats. Most tests
 * walk a local table of cases or a span of raw numbers, and use EXPECT checks that carry on after
 * a failure and print the format, so one run lists the mismatches together. Out-of-range numbers
 * are fed in on purpose, since the queries must answer for them too. Tests share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
// Collects the numbers a query accepts from -5 to 1099, a span that takes in negatives, the gaps
// in the numbering and the values around 1000. Comparing the whole set catches a number wrongly
// accepted as well as one missed.
std::set<int> FormatsWhere(bool (*query)(int32_t))
{
    std::set<int> out;
    for (int f = -5; f < 1100; ++f)
        if (query(f))
            out.insert(f);
    return out;
}

// Both ends are included. The extra set is taken by value and added to, so nested calls form a
// union: Range(1, 36, Range(41, 65)) holds 1 to 36 and 41 to 65, leaving out 37 to 40.
std::set<int> Range(int first, int last, std::set<int> more = {})
{
    for (int f = first; f <= last; ++f)
        more.insert(f);
    return more;
}
}

TEST(TextureFormat, ValidityAndGroups)
{
    // 1000 to 1002 are absent here although GetBytesPerPixel gives them sizes: having a pixel size
    // does not make a number a valid texture format.
    EXPECT_EQ(FormatsWhere(IsValidTextureFormat), Range(1, 36, Range(41, 65)));
    EXPECT_EQ(FormatsWhere(IsCompressedTextureFormat), Range(24, 36, Range(41, 59, {10, 11, 12, 64, 65})));
    EXPECT_EQ(FormatsWhere(TextureFormatHasAlpha),
        Range(54, 59, {1, 2, 4, 5, 6, 9, 11, 12, 13, 14, 17, 20, 25, 29, 31, 33, 36, 46, 47, 61, 65}));
    EXPECT_EQ(FormatsWhere(IsHalfFloatTextureFormat), (std::set<int>{15, 16, 17}));
    EXPECT_EQ(FormatsWhere(IsFloatTextureFormat), (std::set<int>{6, 18, 19, 20, 23}));
    // Wider than the half and float sets together: 22 and 24 count as HDR but belong to neither of
    // those.
    EXPECT_EQ(FormatsWhere(IsHDRTextureFormat), Range(15, 20, {6, 22, 23, 24}));
    EXPECT_EQ(FormatsWhere(IsCrunchedTextureFormat), (std::set<int>{28, 29, 64, 65}));
    // This query and the next take render texture format numbers, a separate numbering. 1 is a
    // depth format here, while among texture formats it is Alpha8.
    EXPECT_EQ(FormatsWhere(IsDepthRTFormat), (std::set<int>{1, 3}));
    EXPECT_EQ(FormatsWhere(IsHDRRenderTextureFormat), Range(11, 15, {2, 22}));
    // The ETC variants map to ETC device formats but are not block formats here.
    EXPECT_TRUE(IsValidTextureFormat(60) && IsValidTextureFormat(61));
    EXPECT_FALSE(IsCompressedTextureFormat(60) || IsCompressedTextureFormat(61));
}

TEST(TextureFormat, SizesEdgesAndPadding)
{
    // Formats whose block edge is 4. Some compressed formats are left out and must answer 1: 30 to
    // 33 and 48 to 59, whose blocks are not described by this query.
    const std::set<int> edge4 = Range(24, 29, Range(41, 47, {10, 11, 12, 34, 35, 36, 64, 65}));
    for (int f = -5; f < 70; ++f)
    {
        EXPECT_EQ(GetTextureFormatBlockEdge(f), edge4.count(f) ? 4 : 1) << f;
        // Upload width is not the block edge. 30 and 31 have edge 1 but width 16, 60 and 61 have
        // edge 1 but width 8, and 28 and 29 have edge 4 but width 1. The other crunched pair, 64
        // and 65, keeps 4.
        const int upload = (f == 30 || f == 31) ? 16
            : (f == 32 || f == 33 || f == 60 || f == 61) ? 8
            : (edge4.count(f) && f != 28 && f != 29) ? 4
                                                      : 1;
        EXPECT_EQ(GetTextureFormatUploadBlockWidth(f), upload) << f;
        // A block format has no whole size per pixel, so both answers are 0. For the rest, invalid
        // numbers included, padding has to equal the bytes per pixel.
        if (IsCompressedTextureFormat(f))
        {
            EXPECT_EQ(GetBytesPerPixel(f), 0) << f;
            EXPECT_EQ(GetTextureFormatPadding(f), 0) << f;
        }
        else
            EXPECT_EQ(GetTextureFormatPadding(f), GetBytesPerPixel(f)) << f;
    }
    struct Case
    {
        // 60 gives 0 although it does not count as compressed, so a zero size alone does not
        // identify a block format. Numbers in no group, such as 70 and 1003, give 0 as well.
        int format, bytes;
    } cases[] = {{62, 2}, {63, 1}, {1000, 4}, {1001, 1}, {1002, 2}, {3, 3}, {6, 16}, {9, 2}, {21, 2}, {22, 4}, {23, 12},
        {60, 0}, {0, 0}, {-5, 0}, {70, 0}, {1003, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetBytesPerPixel(c.format), c.bytes) << c.format;
    // 5 pixels of 3 bytes make 15: the row is not rounded up to a multiple of 4 or 16.
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(5, kTexFormatRGB24), 15u);
    EXPECT_EQ(GetImagePadding(), 16);
}

TEST(TextureFormat, GraphicsFormatMappingAndReadPixels)
{
    struct Case
    {
        // Colour space 1 picks an sRGB format where there is one: 4 goes from RGBA8 UNorm to RGBA8
        // sRGB. 34 changes family and becomes ETC2 sRGB, while 1 and 62 stay UNorm. 1000 maps to
        // none despite its 4 bytes per pixel.
        int format, colorSpace;
        GfxFormat expected;
    } cases[] = {{34, 0, kGfxRGBETCUNorm}, {34, 1, kGfxRGBETC2sRGB}, {1, 1, kGfxAlpha8UNorm}, {4, 1, kGfxRGBA8sRGB},
        {4, 0, kGfxRGBA8UNorm}, {62, 1, kGfxRG8UNorm}, {0, 0, kGfxNone}, {37, 0, kGfxNone}, {-5, 1, kGfxNone},
        {70, 0, kGfxNone}, {1000, 0, kGfxNone}};
    for (const Case& c : cases)
        EXPECT_EQ(GetGfxFormat(c.format, c.colorSpace), c.expected) << c.format << " " << c.colorSpace;

    for (int kind = 0; kind < 20; ++kind)
    {
        // Only Alpha8 depends on the kind; the other two formats give one answer across the whole
        // range.
        EXPECT_EQ(IsReadPixelsFormat(kTexFormatAlpha8, kind), kind == 8 || kind == 11 || kind == 16) << kind;
        EXPECT_TRUE(IsReadPixelsFormat(kTexFormatRGBAHalf, kind));
        EXPECT_FALSE(IsReadPixelsFormat(kTexFormatRGB565, kind));
    }
}

TEST(TextureFormat, PixelDescriptors)
{
    // Formats without a layout of their own (and values outside the table) share RGBA32's.
    const TextureFormatDesc* rgba = GetTextureFormatPixelDescriptor(kTexFormatRGBA32);
    // Addresses are compared, not contents, so a separate entry with equal values would fail.
    for (int f : {0, 9, 10, 22, 34, 60, 1001, -5, 70, 2000})
        EXPECT_EQ(GetTextureFormatPixelDescriptor(f), rgba) << f;
    EXPECT_EQ(&GetTextureFormatDesc(62), GetTextureFormatPixelDescriptor(21)); // red-green 8
    struct Case
    {
        int format;
        uint8_t integer, isFloat, half;
        uint32_t bytes;
        // Each channel is bits, shift, mask. In integer formats the mask is the bits moved up by
        // the shift: red of 1002 is 5 bits at 10, 0x1F << 10 = 0x7C00. In half and float formats
        // the unit is a whole channel: alpha of 17 is channel 3, mask 1 << 3 = 8. Three zeros mean
        // the channel is absent.
        TextureChannelDesc a, r, g, b;
    } cases[] = {
        {4, 1, 0, 0, 4, {8, 24, 0xFF000000}, {8, 0, 0xFF}, {8, 8, 0xFF00}, {8, 16, 0xFF0000}},
        {62, 1, 0, 0, 2, {0, 0, 0}, {8, 8, 0xFF00}, {8, 0, 0xFF}, {0, 0, 0}},
        {13, 1, 0, 0, 2, {4, 0, 0xF}, {4, 12, 0xF000}, {4, 8, 0xF00}, {4, 4, 0xF0}},
        {1002, 1, 0, 0, 2, {1, 15, 0x8000}, {5, 10, 0x7C00}, {5, 5, 0x3E0}, {5, 0, 0x1F}},
        {1000, 1, 0, 0, 4, {8, 0, 0xFF}, {8, 24, 0xFF000000}, {8, 16, 0xFF0000}, {8, 8, 0xFF00}},
        {17, 0, 0, 1, 8, {1, 3, 8}, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}},
        {6, 0, 1, 0, 16, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}, {1, 3, 8}},
        {23, 0, 1, 0, 12, {0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {1, 2, 4}},
    };
    auto same = [](const TextureChannelDesc& x, const TextureChannelDesc& y) {
        return x.bits == y.bits && x.shift == y.shift && x.mask == y.mask;
    };
    for (const Case& c : cases)
    {
        const TextureFormatDesc& d = GetTextureFormatDesc(c.format);
        EXPECT_EQ(d.isInteger, c.integer) << c.format;
        EXPECT_EQ(d.isFloat, c.isFloat) << c.format;
        EXPECT_EQ(d.isHalf, c.half) << c.format;
        EXPECT_EQ(d.bytesPerPixel, c.bytes) << c.format;
        EXPECT_TRUE(same(d.alpha, c.a) && same(d.red, c.r) && same(d.green, c.g) && same(d.blue, c.b)) << c.format;
    }
}

TEST(GfxFormat, Records)
{
    struct Case
    {
        GfxFormat format;
        int blockBytes, width, height, depth;
        // What a read yields for red, green, blue and alpha in turn: "RGB1" has a constant one for
        // alpha, and "000R" delivers the stored component as alpha.
        const char* swizzle;
        uint32_t fallback;
        // 0 means no texture format corresponds, as for RGBA32 SInt. The render texture number
        // uses 28 for None and for the block formats listed.
        int32_t textureFormat;
        uint32_t renderTextureFormat;
        int colors, alphas;
        uint16_t flags;
    } cases[] = {
        {kGfxNone, 0, 0, 0, 0, "0001", 0, 0, 28, 0, 0, 0},
        {kGfxRGBA8UNorm, 4, 1, 1, 1, "RGBA", 0, 4, 0, 3, 1, kGfxFlagNormalized | kGfxFlagUnsigned},
        {kGfxR8sRGB, 1, 1, 1, 1, "R001", 4, 63, 16, 1, 0, kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned},
        {kGfxRGBA32SInt, 16, 1, 1, 1, "RGBA", 0, 0, 17, 3, 1, kGfxFlagSigned | kGfxFlagInteger},
        {kGfxR5G6B5UNorm, 2, 1, 1, 1, "RGB1", 8, 7, 4, 3, 0, kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned},
        {kGfxAlpha8UNorm, 1, 1, 1, 1, "000R", 8, 1, 28, 0, 1, kGfxFlagNormalized | kGfxFlagUnsigned},
        {kGfxARGB32SFloat, 16, 1, 1, 1, "ARGB", 52, 6, 28, 3, 1, kGfxFlagSigned | kGfxFlagFloat},
        {kGfxD24UIntS8UInt, 4, 1, 1, 1, "RGBA", 0, 0, 28, 2, 0, kGfxFlagNamed | kGfxFlagInteger | kGfxFlagDepth | kGfxFlagStencil},
        {kGfxRGBDXT1sRGB, 8, 4, 4, 1, "RGB1", 4, 10, 28, 3, 0,
            kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned},
        {kGfxRGBAPVRTC2BPPUNorm, 32, 16, 8, 1, "RGBA", 8, 31, 28, 3, 1,
            kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum},
        {kGfxRGEACSNorm, 16, 4, 4, 1, "RG01", 10, 44, 28, 2, 0,
            kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagSigned | kGfxFlagBlockMinimum},
        {kGfxRGBAASTC10X10UNorm, 16, 10, 10, 1, "RGBA", 8, 52, 28, 3, 1,
            kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned},
        {kGfxYUV, 2, 2, 2, 2, "0001", 0, 21, 28, 3, 0, 0},
        {kGfxRenderFormatDepth, 2, 1, 1, 1, "RGBA", 55, 13, 1, 3, 1,
            kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagDepth},
        {kGfxVideo, 2, 2, 2, 2, "0001", 0, 0, 21, 3, 0, 0},
    };
    auto swizzle = [](const GfxFormatDesc& d) {
        std::string s;
        // Swizzle values index this string: 0 to 3 choose a stored component, 4 is constant zero
        // and 5 constant one. They must stay within 0 to 5.
        for (uint32_t v : {d.swizzleRed, d.swizzleGreen, d.swizzleBlue, d.swizzleAlpha})
            s += "RGBA01"[v];
        return s;
    };
    for (const Case& c : cases)
    {
        const GfxFormatDesc& d = GetGfxFormatDesc(c.format);
        EXPECT_EQ(d.blockSize, c.blockBytes) << c.format;
        // Packs three sizes into one number so that one check covers them: 10 x 10 x 1 becomes
        // 101001. This stays unambiguous while height and depth are below 100.
        EXPECT_EQ(d.blockWidth * 10000 + d.blockHeight * 100 + d.blockDepth, c.width * 10000 + c.height * 100 + c.depth)
            << c.format;
        EXPECT_EQ(swizzle(d), c.swizzle) << c.format;
        EXPECT_EQ(d.fallbackFormat, c.fallback) << c.format;
        EXPECT_EQ(d.textureFormat, c.textureFormat) << c.format;
        EXPECT_EQ(GetTextureFormatFromGfxFormat(c.format), c.textureFormat) << c.format;
        EXPECT_EQ(d.renderTextureFormat, c.renderTextureFormat) << c.format;
        EXPECT_EQ(GetColorComponentCount(c.format), c.colors) << c.format;
        EXPECT_EQ(GetAlphaComponentCount(c.format), c.alphas) << c.format;
        EXPECT_EQ(d.flags, c.flags) << c.format;
    }
    // Values outside the table answer as None.
    EXPECT_EQ(&GetGfxFormatDesc(static_cast<GfxFormat>(146)), &GetGfxFormatDesc(kGfxNone));
    // Read as a signed number this would be -1 and pass a check against the upper bound alone.
    EXPECT_EQ(&GetGfxFormatDesc(static_cast<GfxFormat>(0xFFFFFFFFu)), &GetGfxFormatDesc(kGfxNone));
}

TEST(GfxFormat, Queries)
{
    EXPECT_TRUE(IsAlphaOnlyFormat(kGfxAlpha16UNorm));
    EXPECT_FALSE(IsAlphaOnlyFormat(kGfxR8UNorm));
    EXPECT_TRUE(IsCompressedFormat(kGfxRGBETCUNorm) && !IsCompressedFormat(kGfxRGBA8UNorm));
    EXPECT_TRUE(IsDepthFormat(kGfxD16UInt) && !IsStencilFormat(kGfxD16UInt) && IsStencilFormat(kGfxS8UInt));
    EXPECT_TRUE(IsSRGBFormat(kGfxBGRA8sRGB) && !IsSRGBFormat(kGfxBGRA8UNorm));
    EXPECT_TRUE(IsFloatFormat(kGfxR16SFloat) && !IsFloatFormat(kGfxR16UNorm));
    // Integer: the integer flag, or neither normalized nor float; float formats are not integer.
    EXPECT_TRUE(IsIntegerFormat(kGfxRG16UInt) && IsIntegerFormat(kGfxD24UInt));
    EXPECT_FALSE(IsIntegerFormat(kGfxRGBA8UNorm) || IsIntegerFormat(kGfxRGBA32SFloat) || IsIntegerFormat(kGfxD32SFloat));
    // Half and float by bytes per component.
    for (GfxFormat f : {kGfxR16SFloat, kGfxRG16SFloat, kGfxRGB16SFloat, kGfxRGBA16SFloat})
        EXPECT_TRUE(IsFloat16Format(f) && !IsFloat32Format(f)) << f;
    for (GfxFormat f : {kGfxR32SFloat, kGfxRGB32SFloat, kGfxARGB32SFloat, kGfxD32SFloat})
        EXPECT_TRUE(IsFloat32Format(f) && !IsFloat16Format(f)) << f;
    // RGB9E5 and BC6H hold floating values but have no component of exactly 2 or 4 bytes. None has
    // no components at all, so its size cannot simply be divided by their count.
    for (GfxFormat f : {kGfxRGB9E5UFloat, kGfxRGBBC6HUFloat, kGfxR16UNorm, kGfxNone, kGfxYUV})
        EXPECT_FALSE(IsFloat16Format(f) || IsFloat32Format(f)) << f;
    // The minimum is above 1 only for formats that need it. DXT1 gives 1 even though its blocks
    // are 4 x 4.
    EXPECT_EQ(GetBlockMinimum(kGfxRGBPVRTC4BPPUNorm), 8);
    EXPECT_EQ(GetBlockMinimum(kGfxRGBAPVRTC2BPPsRGB), 16);
    EXPECT_EQ(GetBlockMinimum(kGfxRGBDXT1UNorm), 1);
    EXPECT_EQ(GetBlockMinimum(kGfxREACUNorm), 4);
    EXPECT_EQ(GetBlockBytes(kGfxRGBAETC2UNorm), 16);
    const MultisampleUsage expected[] = {{4, 1}, {5, 2}, {6, 4}, {7, 8}};
    // The index is a power of two, not a sample count: index 3 means 1 << 3 = 8 samples. Index 4
    // is past the end and reports 0 samples.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(GetMultisampleUsage(i).usageBit == expected[i].usageBit &&
            GetMultisampleUsage(i).sampleCount == expected[i].sampleCount) << i;
    EXPECT_EQ(GetMultisampleUsage(4).sampleCount, 0);
}

TEST(GfxFormat, Descriptions)
{
    struct Case
    {
        uint32_t format;
        const char* text;
    } cases[] = {{0, "None"}, {140, "YUV"}, {145, "YUV"}, {8, "RGBA8 UNorm"}, {93, "RGB Compressed DXT1 sRGB"},
        {89, "D24 UInt S8 UInt"}, {62, "Alpha16 UNorm"}, {59, "RGB9E5 UFloat"}, {143, "RGBA4"}, {141, "RGBA4 UNorm"},
        {1, "R8 sRGB"}, {44, "RGBA32 SInt"}, {86, "ARGB32 SFloat"}, {103, "RGB Compressed BC6H UFloat"},
        {121, "RGBA Compressed ETC2 punchthrough UNorm"}, {127, "RG Compressed EAC SNorm"},
        {138, "RGBA Compressed ASTC12X12 sRGB"}, {107, "RGB Compressed PVRTC 2BPP sRGB"}, {73, "B5G6B5 UNorm"},
        {92, "S8 UInt"}, {146, "None"}, {100000, "None"}};
    for (const Case& c : cases)
        EXPECT_STREQ(DescribeGfxFormat(static_cast<GfxFormat>(c.format)).c_str(), c.text) << c.format;

    // Must exist before the warning is issued in order to capture it. The text is matched whole,
    // including the prefix and the line end.
    ConsoleRecorder console;
    WarnFormatDecompressed(kGfxRGBPVRTC4BPPUNorm);
    EXPECT_EQ(console.text, "WARNING: RGB Compressed PVRTC 4BPP UNorm format is not supported, decompressing texture\n");
}

TEST(GfxFormat, LevelSizes)
{
    struct Case
    {
        int width, height;
        GfxFormat format;
        // Partial blocks count as whole ones: 11 x 6 in 5 x 5 blocks is 3 x 2 blocks of 16 bytes.
        // PVRTC also has a smallest size, so 1 x 1 at 4 bits per pixel is stored as 8 x 8, 32
        // bytes. A zero or negative side, or None, gives 0.
        size_t bytes;
    } cases[] = {
        {1, 1, kGfxRGBPVRTC4BPPUNorm, 32}, {2, 2, kGfxRGBDXT1UNorm, 8},
        {32, 16, kGfxRGBPVRTC2BPPUNorm, 128},
        // ETC and EAC count whole blocks: a 5 x 4 level is two blocks, 6 x 6 is four.
        {5, 4, kGfxRGBETCUNorm, 16}, {4, 4, kGfxRGBETCUNorm, 8}, {6, 6, kGfxRGBETCUNorm, 32}, {1, 1, kGfxRGBETCUNorm, 8},
        {6, 6, kGfxRGBAETC2UNorm, 64}, {6, 6, kGfxRGEACUNorm, 64}, {8, 8, kGfxREACUNorm, 32},
        {11, 6, kGfxRGBAASTC5X5UNorm, 3 * 2 * 16}, {3, 2, kGfxRGB8UNorm, 18}, {0, 4, kGfxRGBA8UNorm, 0},
        {4, -1, kGfxRGBA8UNorm, 0}, {4, 4, kGfxNone, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeGfxFormatLevelSize(c.width, c.height, c.format), c.bytes)
            << c.width << "x" << c.height << " " << c.format;
    // Three slices of 32 bytes each; a depth of 0 gives 0 rather than one slice.
    EXPECT_EQ(ComputeGfxFormatVolumeSize(6, 6, 3, kGfxRGBETCUNorm), 96u);
    EXPECT_EQ(ComputeGfxFormatVolumeSize(6, 6, 0, kGfxRGBETCUNorm), 0u);
    // Products are taken in 64 bits.
    EXPECT_EQ(ComputeGfxFormatLevelSize(65536, 65536, kGfxRGBA32SFloat), 65536ull * 65536ull * 16ull);
}

TEST(GfxFormat, FallbackChains)
{
    // Lists the start and each fallback after it, up to and including the closing 0. The limit of
    // 16 entries keeps a loop in the fallbacks from hanging the test: such a chain ends in a
    // non-zero number and fails the check below.
    auto chain = [](GfxFormat start) {
        std::vector<uint32_t> out{start};
        for (uint32_t f = start; f != 0 && out.size() < 16;)
            out.push_back(f = GetGfxFormatDesc(static_cast<GfxFormat>(f)).fallbackFormat);
        return out;
    };
    EXPECT_EQ(chain(kGfxRGBDXT1sRGB), (std::vector<uint32_t>{93, 4, 0}));
    EXPECT_EQ(chain(kGfxR32SFloat), (std::vector<uint32_t>{49, 52, 0}));
    EXPECT_EQ(chain(kGfxAlpha16UNorm), (std::vector<uint32_t>{62, 61, 8, 0}));
    // Every chain ends.
    for (uint32_t f = 0; f < kGfxFormatCount; ++f)
        EXPECT_EQ(chain(static_cast<GfxFormat>(f)).back(), 0u) << f;
}

TEST(GfxFormat, ConvertImage)
{
    // Plain formats convert slice by slice; each slice advances by its level size.
    const uint8_t rgba[2 * 1 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t bgra[sizeof(rgba)] = {};
    EXPECT_TRUE(ConvertGfxFormatImageDefaultPitch(kGfxRGBA8UNorm, rgba, sizeof(rgba), kGfxBGRA8UNorm, bgra, 2, 1, 2));
    const uint8_t expected[] = {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16};
    EXPECT_EQ(0, std::memcmp(bgra, expected, sizeof(expected)));

    // A destination pitch wider than the row.
    uint8_t wide[2 * 12] = {};
    // The same 16 bytes are now read as 2 x 2 pixels. Each output row uses 6 of its 12 bytes, so
    // the second row starts at byte 12 with the third pixel's red, 9. Byte 3 is the second pixel's
    // red, 5, because alpha is dropped.
    EXPECT_TRUE(ConvertGfxFormatImage(kGfxRGBA8UNorm, rgba, 8 * 2, kGfxRGB8UNorm, wide, 12, 2, 2, 1));
    EXPECT_EQ(wide[3], 5);
    EXPECT_EQ(wide[12], 9);

    // Compressed sources go to the decoder: one ETC block of a single colour (individual mode,
    // both base colours 0x8 x 17 = 136, table 0, every index 0: +2) decodes to 138.
    const uint8_t etc[8] = {0x88, 0x88, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
    uint8_t pixels[4 * 4 * 4] = {};
    EXPECT_TRUE(ConvertGfxFormatImageDefaultPitch(kGfxRGBETCUNorm, etc, sizeof(etc), kGfxRGBA8UNorm, pixels, 4, 4, 1));
    EXPECT_EQ(pixels[0], 138);
    // The last byte is the alpha of the last pixel; the source stores none, so it must come out
    // opaque.
    EXPECT_EQ(pixels[63], 255);

    // Short sources are refused before anything is read.
    ConsoleRecorder console;
    // Both sources are one byte short: 15 of 16 for the plain path and 7 of 8 for the compressed
    // one. The recorder is created after the successful conversions, so its text comes from these
    // refusals.
    EXPECT_FALSE(ConvertGfxFormatImageDefaultPitch(kGfxRGBA8UNorm, rgba, sizeof(rgba) - 1, kGfxBGRA8UNorm, bgra, 2, 1, 2));
    EXPECT_FALSE(ConvertGfxFormatImageDefaultPitch(kGfxRGBETCUNorm, etc, 7, kGfxRGBA8UNorm, pixels, 4, 4, 1));
    EXPECT_NE(console.text.find("too short"), std::string::npos);
}
