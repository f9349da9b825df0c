/*
 * Answers questions about pixel formats from three constant tables built at compile time: one
 * indexed by texture format, one listing channel layouts, one indexed by graphics format.
 * GetGfxFormat leads from the first numbering to the second and GetTextureFormatFromGfxFormat
 * leads back, though several texture formats may share one graphics format. Lookups go through
 * Info and Desc, which answer an out-of-range number with row 0, so the queries need no check of
 * their own. The size functions work from the block dimensions in the graphics table, and the
 * image conversion uses them to bound the source and step through slices before handing the pixels
 * to the decoder or the blitter. The only state is these read-only tables, so no call order
 * matters.
 */
#include "Runtime/Graphics/TextureFormat.h"

#include <algorithm>

#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace TextureFormatTables
{
// ---- texture formats ----

struct TextureFormatInfo
{
    // Zero for every compressed row, since a pixel there has no whole number of bytes. Zero does
    // not imply compressed, though: rows 0, 37 to 40, 60 and 61 have zero here and false in the
    // next field.
    uint8_t bytesPerPixel;
    // True for crunched formats as well (28, 29, 64 and 65), so a caller that must tell plain
    // blocks from crunched data also has to ask IsCrunchedTextureFormat.
    bool compressed;
    // Is 1 for the PVRTC and ASTC rows although their blocks are larger. The real footprint is in
    // the graphics table: ASTC_RGB_6x6 has 1 here, but its graphics formats 132 and 133 hold 6 x
    // 6.
    uint8_t blockEdge;
    // Independent of blockEdge: DXT1 has 4 in both, DXT1Crunched has 4 and 1, and PVRTC_RGB2 has 1
    // and 16. Neither value can be derived from the other.
    uint8_t uploadBlockWidth;
    // Kept per texture format because the graphics format can lose it. ASTC_RGB_4x4 and
    // ASTC_RGBA_4x4 both map to 129, whose row has an alpha component, so only this field tells
    // them apart.
    bool alpha;
    // Row number in kGfxFormats for linear data. A uint8_t is enough because the highest row there
    // is 145; a table grown past 255 rows would need a wider type here and in sRGBGfx.
    uint8_t linearGfx;
    // Row number in kGfxFormats for sRGB data, or 0 if the format has no such variant;
    // GetGfxFormat then uses linearGfx. R8 and RG16 repeat their linear number here, so they stay
    // linear by an explicit entry.
    uint8_t sRGBGfx;
};

// Indexed by format, 0 to 65; 37 to 40 are unassigned and answer as format 0.
constexpr TextureFormatInfo kTextureFormats[kTexFormatTotalCount] = {
    {0, false, 1, 1, false, 0, 0},     // 0 none
    {1, false, 1, 1, true, 61, 0},     // 1 Alpha8
    {2, false, 1, 1, true, 75, 0},     // 2 ARGB4444
    {3, false, 1, 1, false, 7, 3},     // 3 RGB24
    {4, false, 1, 1, true, 8, 4},      // 4 RGBA32
    {4, false, 1, 1, true, 85, 84},    // 5 ARGB32
    {16, false, 1, 1, true, 86, 0},    // 6 ARGBFloat
    {2, false, 1, 1, false, 53, 0},    // 7 RGB565
    {3, false, 1, 1, false, 65, 63},   // 8 BGR24
    {2, false, 1, 1, true, 62, 0},     // 9 Alpha16
    {0, true, 4, 4, false, 94, 93},    // 10 DXT1
    {0, true, 4, 4, true, 96, 95},     // 11 DXT3
    {0, true, 4, 4, true, 98, 97},     // 12 DXT5
    {2, false, 1, 1, true, 55, 0},     // 13 RGBA4444
    {4, false, 1, 1, true, 66, 64},    // 14 BGRA32
    {2, false, 1, 1, false, 45, 0},    // 15 RHalf
    {4, false, 1, 1, false, 46, 0},    // 16 RGHalf
    {8, false, 1, 1, true, 48, 0},     // 17 RGBAHalf
    {4, false, 1, 1, false, 49, 0},    // 18 RFloat
    {8, false, 1, 1, false, 50, 0},    // 19 RGFloat
    {16, false, 1, 1, true, 52, 0},    // 20 RGBAFloat
    {2, false, 1, 1, false, 140, 0},   // 21 YUV16
    {4, false, 1, 1, false, 59, 0},    // 22 RGB9e5Float
    {12, false, 1, 1, false, 51, 0},   // 23 RGBFloat
    {0, true, 4, 4, false, 103, 0},    // 24 BC6H
    {0, true, 4, 4, true, 106, 105},   // 25 BC7
    {0, true, 4, 4, false, 99, 0},     // 26 BC4
    {0, true, 4, 4, false, 101, 0},    // 27 BC5
    {0, true, 4, 1, false, 94, 93},    // 28 DXT1Crunched
    {0, true, 4, 1, true, 98, 97},     // 29 DXT5Crunched
    {0, true, 1, 16, false, 108, 107}, // 30 PVRTC_RGB2
    {0, true, 1, 16, true, 112, 111},  // 31 PVRTC_RGBA2
    {0, true, 1, 8, false, 110, 109},  // 32 PVRTC_RGB4
    {0, true, 1, 8, true, 114, 113},   // 33 PVRTC_RGBA4
    {0, true, 4, 4, false, 117, 118},  // 34 ETC_RGB4
    {0, true, 4, 4, false, 115, 0},    // 35 ATC_RGB4
    {0, true, 4, 4, true, 116, 0},     // 36 ATC_RGBA8
    {0, false, 1, 1, false, 0, 0},     // 37
    {0, false, 1, 1, false, 0, 0},     // 38
    {0, false, 1, 1, false, 0, 0},     // 39
    {0, false, 1, 1, false, 0, 0},     // 40
    {0, true, 4, 4, false, 124, 0},    // 41 EAC_R
    {0, true, 4, 4, false, 125, 0},    // 42 EAC_R_SIGNED
    {0, true, 4, 4, false, 126, 0},    // 43 EAC_RG
    {0, true, 4, 4, false, 127, 0},    // 44 EAC_RG_SIGNED
    {0, true, 4, 4, false, 119, 118},  // 45 ETC2_RGB
    {0, true, 4, 4, true, 121, 120},   // 46 ETC2_RGBA1
    {0, true, 4, 4, true, 123, 122},   // 47 ETC2_RGBA8
    {0, true, 1, 1, false, 129, 128},  // 48 ASTC_RGB_4x4
    {0, true, 1, 1, false, 131, 130},  // 49 ASTC_RGB_5x5
    {0, true, 1, 1, false, 133, 132},  // 50 ASTC_RGB_6x6
    {0, true, 1, 1, false, 135, 134},  // 51 ASTC_RGB_8x8
    {0, true, 1, 1, false, 137, 136},  // 52 ASTC_RGB_10x10
    {0, true, 1, 1, false, 139, 138},  // 53 ASTC_RGB_12x12
    {0, true, 1, 1, true, 129, 128},   // 54 ASTC_RGBA_4x4
    {0, true, 1, 1, true, 131, 130},   // 55 ASTC_RGBA_5x5
    {0, true, 1, 1, true, 133, 132},   // 56 ASTC_RGBA_6x6
    {0, true, 1, 1, true, 135, 134},   // 57 ASTC_RGBA_8x8
    {0, true, 1, 1, true, 137, 136},   // 58 ASTC_RGBA_10x10
    {0, true, 1, 1, true, 139, 138},   // 59 ASTC_RGBA_12x12
    {0, false, 1, 8, false, 117, 0},   // 60 ETC_RGB4_Variant
    {0, false, 1, 8, true, 123, 0},    // 61 ETC_RGBA8_Variant
    {2, false, 1, 1, false, 6, 6},     // 62 RG16
    {1, false, 1, 1, false, 5, 5},     // 63 R8
    {0, true, 4, 4, false, 117, 118},  // 64 ETC_RGB4Crunched
    {0, true, 4, 4, true, 123, 122},   // 65 ETC2_RGBA8Crunched
};

// Both bounds are tested because the argument is signed: a negative number would otherwise index
// before the table. Row 0 describes nothing (no bytes, not compressed, no alpha, graphics format
// 0), so an unknown format reads as "none" rather than as an error.
inline const TextureFormatInfo& Info(int32_t format)
{
    return format >= 0 && format < kTexFormatTotalCount ? kTextureFormats[format] : kTextureFormats[0];
}

// ---- pixel-layout descriptors ----

constexpr TextureChannelDesc kAbsent{0, 0, 0};
// Describes a channel of the given width starting at bit "shift", and derives its mask. Bits(5,
// 11) gives ((1 << 5) - 1) << 11 = 0xF800, the red of RGB565. The width must stay below 32, since
// shifting a 32-bit value by 32 is undefined.
constexpr TextureChannelDesc Bits(uint32_t bits, uint32_t shift)
{
    // The 1u keeps the arithmetic unsigned, so a channel that reaches bit 31, such as Bits(8, 24)
    // with mask 0xFF000000, does not run into the sign bit.
    return TextureChannelDesc{bits, shift, ((1u << bits) - 1u) << shift};
}
// For float layouts the shift counts whole components, not bits: ChannelComponent(2) yields shift
// 2 and mask 4, meaning the third float of the pixel. Code that reads a descriptor must therefore
// know which kind it has before it applies the shift.
constexpr TextureChannelDesc ChannelComponent(uint32_t index) { return TextureChannelDesc{1, index, 1u << index}; }
// Builds the descriptor of an integer pixel whose channels are bit fields. The leading 1 sets it
// apart from the results of Floats, which start with 0. Channels are passed alpha first, then red,
// green and blue, whatever their order in memory; swapping two arguments still compiles and
// silently swaps the channels.
constexpr TextureFormatDesc Packed(uint32_t bytes, TextureChannelDesc a, TextureChannelDesc r, TextureChannelDesc g,
    TextureChannelDesc b)
{
    return TextureFormatDesc{1, 0, 0, 0, bytes, {0, 0, 0}, a, r, g, b};
}
// Counterpart of Packed for pixels made of floats. Exactly one of the second and third members is
// 1: the second for 32-bit components, the third for 16-bit ones. The byte count is that of the
// whole pixel, so four halves pass 8 and four floats pass 16.
constexpr TextureFormatDesc Floats(bool half, uint32_t bytes, TextureChannelDesc a, TextureChannelDesc r,
    TextureChannelDesc g, TextureChannelDesc b)
{
    // The conversions to uint8_t are spelled out because brace initialization rejects narrowing
    // from int when the value is not a constant, and "half" is a parameter.
    return TextureFormatDesc{0, static_cast<uint8_t>(half ? 0 : 1), static_cast<uint8_t>(half ? 1 : 0), 0, bytes,
        {0, 0, 0}, a, r, g, b};
}

// Red sits in the lowest eight bits and alpha in the highest. This record is held apart from the
// table because it also serves as the answer of GetTextureFormatDesc for formats without an entry.
constexpr TextureFormatDesc kRGBA32Desc = Packed(4, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16));

// Pairs a format number with its layout. The table is searched by this number rather than indexed,
// which lets it skip formats and also include the CPU-only ones that have no row in
// kTextureFormats.
struct DescriptorEntry
{
    // Must be unique in the table: the search stops at the first match, so a second entry with the
    // same number would never be reached.
    int32_t format;
    // Returned by reference from GetTextureFormatDesc. The table has static storage, so such a
    // reference stays valid for the whole run of the program.
    TextureFormatDesc desc;
};

// Shifts count from the least significant bit of the pixel value, not from the first byte. RGB565
// thus has red in 0xF800, green in 0x07E0 and blue in 0x001F. RGBA32 has no entry since the
// fallback already holds its layout; block-compressed formats have none because their pixels have
// no bit fields to describe.
constexpr DescriptorEntry kDescriptors[] = {
    {kTexFormatAlpha8, Packed(1, Bits(8, 0), kAbsent, kAbsent, kAbsent)},
    {kTexFormatR8, Packed(1, kAbsent, Bits(8, 0), kAbsent, kAbsent)},
    {kTexFormatYUV16, Packed(2, kAbsent, Bits(8, 8), Bits(8, 0), kAbsent)}, // also RG16
    {kTexFormatRGB565, Packed(2, kAbsent, Bits(5, 11), Bits(6, 5), Bits(5, 0))},
    {kTexFormatCPUARGB1555, Packed(2, Bits(1, 15), Bits(5, 10), Bits(5, 5), Bits(5, 0))},
    {kTexFormatRGBA4444, Packed(2, Bits(4, 0), Bits(4, 12), Bits(4, 8), Bits(4, 4))},
    {kTexFormatARGB4444, Packed(2, Bits(4, 12), Bits(4, 8), Bits(4, 4), Bits(4, 0))},
    {kTexFormatRGB24, Packed(3, kAbsent, Bits(8, 0), Bits(8, 8), Bits(8, 16))},
    {kTexFormatBGR24, Packed(3, kAbsent, Bits(8, 16), Bits(8, 8), Bits(8, 0))},
    {kTexFormatCPUColor32, Packed(4, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8))},
    {kTexFormatARGB32, Packed(4, Bits(8, 0), Bits(8, 8), Bits(8, 16), Bits(8, 24))},
    {kTexFormatBGRA32, Packed(4, Bits(8, 24), Bits(8, 16), Bits(8, 8), Bits(8, 0))},
    {kTexFormatRHalf, Floats(true, 2, kAbsent, ChannelComponent(0), kAbsent, kAbsent)},
    {kTexFormatRGHalf, Floats(true, 4, kAbsent, ChannelComponent(0), ChannelComponent(1), kAbsent)},
    {kTexFormatRGBAHalf, Floats(true, 8, ChannelComponent(3), ChannelComponent(0), ChannelComponent(1), ChannelComponent(2))},
    {kTexFormatRFloat, Floats(false, 4, kAbsent, ChannelComponent(0), kAbsent, kAbsent)},
    {kTexFormatRGFloat, Floats(false, 8, kAbsent, ChannelComponent(0), ChannelComponent(1), kAbsent)},
    {kTexFormatRGBFloat, Floats(false, 12, kAbsent, ChannelComponent(0), ChannelComponent(1), ChannelComponent(2))},
    {kTexFormatRGBAFloat, Floats(false, 16, ChannelComponent(3), ChannelComponent(0), ChannelComponent(1), ChannelComponent(2))},
    {kTexFormatARGBFloat, Floats(false, 16, ChannelComponent(0), ChannelComponent(1), ChannelComponent(2), ChannelComponent(3))},
};

// ---- graphics formats ----

constexpr uint32_t SwizzleSource(char c)
{
    // The four channels must come first as 0 to 3, because DescribeGfxFormat uses these values to
    // index "RGBA" and treats larger ones as constants. 4 is constant zero. Every other character,
    // not just '1', ends up as 5, so a typing error in a swizzle would pass for constant one.
    return c == 'R' ? 0u : c == 'G' ? 1u : c == 'B' ? 2u : c == 'A' ? 3u : c == '0' ? 4u : 5u;
}

// Turns one readable table line into a GfxFormatDesc. The swizzle is taken as an array of exactly
// five characters, four letters and the terminator, so a literal of another length does not
// compile. The fallback is itself a row number of the same table: 62 names 61, 61 names 8, and 8
// ends the chain with 0. Rows are found by position, so each must stand at the index equal to its
// GfxFormat value.
constexpr GfxFormatDesc Row(int blockSize, int width, int height, int depth, const char (&swizzle)[5], uint32_t fallback,
    int32_t textureFormat, uint32_t renderTextureFormat, int colors, int alphas, uint32_t alphaFormat, const char* name,
    int flags)
{
    // The member order differs from the parameter order: alphaFormat moves up to follow the
    // fallback, ahead of the two format numbers. Both are plain integers, so a slip here would not
    // be caught by the compiler. The casts are needed since the parameters are int and braces
    // forbid narrowing them.
    return GfxFormatDesc{static_cast<uint8_t>(blockSize), static_cast<uint8_t>(width), static_cast<uint8_t>(height),
        static_cast<uint8_t>(depth), SwizzleSource(swizzle[0]), SwizzleSource(swizzle[1]), SwizzleSource(swizzle[2]),
        SwizzleSource(swizzle[3]), fallback, alphaFormat, textureFormat, renderTextureFormat,
        static_cast<uint8_t>(colors), static_cast<uint8_t>(alphas), 0, 0, name, static_cast<uint16_t>(flags), 0};
}

// block bytes, block width, height, depth, swizzle, fallback, texture format, render-texture
// format, colour and alpha components, alpha companion, stored name, flags.
constexpr GfxFormatDesc kGfxFormats[kGfxFormatCount] = {
    Row(0, 0, 0, 0, "0001", 0, 0, 28, 0, 0, 0, "", 0), // 0 None
    Row(1, 1, 1, 1, "R001", 4, 63, 16, 1, 0, 0, "", kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 1 R8 sRGB
    Row(2, 1, 1, 1, "RG01", 4, 62, 25, 2, 0, 0, "", kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 2 RG8 sRGB
    Row(3, 1, 1, 1, "RGB1", 4, 3, 28, 3, 0, 0, "", kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 3 RGB8 sRGB
    Row(4, 1, 1, 1, "RGBA", 0, 4, 0, 3, 1, 0, "", kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 4 RGBA8 sRGB
    Row(1, 1, 1, 1, "R001", 8, 63, 16, 1, 0, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 5 R8 UNorm
    Row(2, 1, 1, 1, "RG01", 8, 62, 25, 2, 0, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 6 RG8 UNorm
    Row(3, 1, 1, 1, "RGB1", 8, 3, 28, 3, 0, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 7 RGB8 UNorm
    Row(4, 1, 1, 1, "RGBA", 0, 4, 0, 3, 1, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 8 RGBA8 UNorm
    Row(1, 1, 1, 1, "R001", 12, 0, 28, 1, 0, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 9 R8 SNorm
    Row(2, 1, 1, 1, "RG01", 12, 0, 28, 2, 0, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 10 RG8 SNorm
    Row(3, 1, 1, 1, "RGB1", 12, 0, 28, 3, 0, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 11 RGB8 SNorm
    Row(4, 1, 1, 1, "RGBA", 0, 0, 28, 3, 1, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 12 RGBA8 SNorm
    Row(1, 1, 1, 1, "R001", 16, 0, 28, 1, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 13 R8 UInt
    Row(2, 1, 1, 1, "RG01", 16, 0, 28, 2, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 14 RG8 UInt
    Row(3, 1, 1, 1, "RGB1", 16, 0, 28, 3, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 15 RGB8 UInt
    Row(4, 1, 1, 1, "RGBA", 0, 0, 28, 3, 1, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 16 RGBA8 UInt
    Row(1, 1, 1, 1, "R001", 20, 0, 28, 1, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 17 R8 SInt
    Row(2, 1, 1, 1, "RG01", 20, 0, 28, 2, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 18 RG8 SInt
    Row(3, 1, 1, 1, "RGB1", 20, 0, 28, 3, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 19 RGB8 SInt
    Row(4, 1, 1, 1, "RGBA", 0, 0, 28, 3, 1, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 20 RGBA8 SInt
    Row(2, 1, 1, 1, "R001", 24, 0, 28, 1, 0, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 21 R16 UNorm
    Row(4, 1, 1, 1, "RG01", 24, 0, 23, 2, 0, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 22 RG16 UNorm
    Row(6, 1, 1, 1, "RGB1", 24, 0, 28, 3, 0, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 23 RGB16 UNorm
    Row(8, 1, 1, 1, "RGBA", 0, 0, 10, 3, 1, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 24 RGBA16 UNorm
    Row(2, 1, 1, 1, "R001", 28, 0, 28, 1, 0, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 25 R16 SNorm
    Row(4, 1, 1, 1, "RG01", 28, 0, 28, 2, 0, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 26 RG16 SNorm
    Row(6, 1, 1, 1, "RGB1", 28, 0, 28, 3, 0, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 27 RGB16 SNorm
    Row(8, 1, 1, 1, "RGBA", 0, 0, 28, 3, 1, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 28 RGBA16 SNorm
    Row(2, 1, 1, 1, "R001", 32, 0, 28, 1, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 29 R16 UInt
    Row(4, 1, 1, 1, "RG01", 32, 0, 28, 2, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 30 RG16 UInt
    Row(6, 1, 1, 1, "RGB1", 32, 0, 28, 3, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 31 RGB16 UInt
    Row(8, 1, 1, 1, "RGBA", 0, 0, 24, 3, 1, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 32 RGBA16 UInt
    Row(2, 1, 1, 1, "R001", 36, 0, 28, 1, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 33 R16 SInt
    Row(4, 1, 1, 1, "RG01", 36, 0, 28, 2, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 34 RG16 SInt
    Row(6, 1, 1, 1, "RGB1", 36, 0, 28, 3, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 35 RGB16 SInt
    Row(8, 1, 1, 1, "RGBA", 0, 0, 28, 3, 1, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 36 RGBA16 SInt
    Row(4, 1, 1, 1, "R001", 0, 0, 28, 1, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 37 R32 UInt
    Row(8, 1, 1, 1, "RG01", 0, 0, 28, 2, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 38 RG32 UInt
    Row(12, 1, 1, 1, "RGB1", 0, 0, 28, 3, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 39 RGB32 UInt
    Row(16, 1, 1, 1, "RGBA", 0, 0, 28, 3, 1, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 40 RGBA32 UInt
    Row(4, 1, 1, 1, "R001", 0, 0, 19, 1, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 41 R32 SInt
    Row(8, 1, 1, 1, "RG01", 0, 0, 18, 2, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 42 RG32 SInt
    Row(12, 1, 1, 1, "RGB1", 0, 0, 28, 3, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 43 RGB32 SInt
    Row(16, 1, 1, 1, "RGBA", 0, 0, 17, 3, 1, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 44 RGBA32 SInt
    Row(2, 1, 1, 1, "R001", 48, 15, 15, 1, 0, 0, "", kGfxFlagSigned | kGfxFlagFloat), // 45 R16 SFloat
    Row(4, 1, 1, 1, "RG01", 48, 16, 13, 2, 0, 0, "", kGfxFlagSigned | kGfxFlagFloat), // 46 RG16 SFloat
    Row(6, 1, 1, 1, "RGB1", 48, 0, 28, 3, 0, 0, "", kGfxFlagSigned | kGfxFlagFloat), // 47 RGB16 SFloat
    Row(8, 1, 1, 1, "RGBA", 52, 17, 2, 3, 1, 0, "", kGfxFlagSigned | kGfxFlagFloat), // 48 RGBA16 SFloat
    Row(4, 1, 1, 1, "R001", 52, 18, 14, 1, 0, 0, "", kGfxFlagSigned | kGfxFlagFloat), // 49 R32 SFloat
    Row(8, 1, 1, 1, "RG01", 52, 19, 12, 2, 0, 0, "", kGfxFlagSigned | kGfxFlagFloat), // 50 RG32 SFloat
    Row(12, 1, 1, 1, "RGB1", 52, 23, 28, 3, 0, 0, "", kGfxFlagSigned | kGfxFlagFloat), // 51 RGB32 SFloat
    Row(16, 1, 1, 1, "RGBA", 0, 20, 11, 3, 1, 0, "", kGfxFlagSigned | kGfxFlagFloat), // 52 RGBA32 SFloat
    Row(2, 1, 1, 1, "RGB1", 8, 7, 4, 3, 0, 0, "R5G6B5", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 53 R5G6B5 UNorm
    Row(2, 1, 1, 1, "RGBA", 8, 0, 6, 3, 1, 0, "RGB5A1", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 54 RGB5A1 UNorm
    Row(2, 1, 1, 1, "RGBA", 8, 13, 5, 3, 1, 0, "RGBA4", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 55 RGBA4 UNorm
    Row(4, 1, 1, 1, "RGBA", 0, 0, 8, 3, 1, 0, "RGB10A2", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 56 RGB10A2 UNorm
    Row(4, 1, 1, 1, "RGBA", 0, 0, 28, 3, 1, 0, "RGB10A2", kGfxFlagNamed | kGfxFlagUnsigned | kGfxFlagInteger), // 57 RGB10A2 UInt
    Row(4, 1, 1, 1, "RGBA", 0, 0, 28, 3, 1, 0, "RGB10A2", kGfxFlagNamed | kGfxFlagSigned | kGfxFlagInteger), // 58 RGB10A2 SInt
    Row(4, 1, 1, 1, "RGB1", 47, 22, 28, 3, 0, 0, "RGB9E5", kGfxFlagNamed | kGfxFlagUnsigned | kGfxFlagFloat), // 59 RGB9E5 UFloat
    Row(4, 1, 1, 1, "RGB1", 47, 0, 22, 3, 0, 0, "RG11B10", kGfxFlagNamed | kGfxFlagUnsigned | kGfxFlagFloat), // 60 RG11B10 UFloat
    Row(1, 1, 1, 1, "000R", 8, 1, 28, 0, 1, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 61 Alpha8 UNorm
    Row(2, 1, 1, 1, "000R", 61, 9, 28, 0, 1, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 62 Alpha16 UNorm
    Row(3, 1, 1, 1, "BGR1", 3, 8, 28, 3, 0, 0, "", kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 63 BGR8 sRGB
    Row(4, 1, 1, 1, "BGRA", 4, 14, 20, 3, 1, 0, "", kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 64 BGRA8 sRGB
    Row(3, 1, 1, 1, "BGR1", 7, 8, 28, 3, 0, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 65 BGR8 UNorm
    Row(4, 1, 1, 1, "BGRA", 8, 14, 20, 3, 1, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 66 BGRA8 UNorm
    Row(3, 1, 1, 1, "BGR1", 11, 0, 28, 3, 0, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 67 BGR8 SNorm
    Row(4, 1, 1, 1, "BGRA", 12, 0, 28, 3, 1, 0, "", kGfxFlagNormalized | kGfxFlagSigned), // 68 BGRA8 SNorm
    Row(3, 1, 1, 1, "BGR1", 15, 0, 28, 3, 0, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 69 BGR8 UInt
    Row(4, 1, 1, 1, "BGRA", 16, 0, 28, 3, 1, 0, "", kGfxFlagUnsigned | kGfxFlagInteger), // 70 BGRA8 UInt
    Row(3, 1, 1, 1, "BGR1", 19, 0, 28, 3, 0, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 71 BGR8 SInt
    Row(4, 1, 1, 1, "BGRA", 20, 0, 28, 3, 1, 0, "", kGfxFlagSigned | kGfxFlagInteger), // 72 BGRA8 SInt
    Row(2, 1, 1, 1, "BGR1", 53, 0, 28, 3, 0, 0, "B5G6B5", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 73 B5G6B5 UNorm
    Row(2, 1, 1, 1, "BGRA", 54, 0, 28, 3, 1, 0, "BGR5A1", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 74 BGR5A1 UNorm
    Row(2, 1, 1, 1, "BGRA", 55, 2, 28, 3, 1, 0, "BGRA4", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 75 BGRA4 UNorm
    Row(4, 1, 1, 1, "BGRA", 56, 0, 28, 3, 1, 0, "BGR10A2", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 76 BGR10A2 UNorm
    Row(4, 1, 1, 1, "BGRA", 57, 0, 28, 3, 1, 0, "BGR10A2", kGfxFlagNamed | kGfxFlagUnsigned | kGfxFlagInteger), // 77 BGR10A2 UInt
    Row(4, 1, 1, 1, "BGRA", 0, 0, 28, 3, 1, 0, "BGR10A2XR", kGfxFlagNamed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 78 BGR10A2XR sRGB
    Row(4, 1, 1, 1, "BGRA", 0, 0, 28, 3, 1, 0, "BGR10A2XR", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 79 BGR10A2XR UNorm
    Row(4, 1, 1, 1, "BGR1", 0, 0, 28, 3, 0, 0, "BGR10XR", kGfxFlagNamed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 80 BGR10XR sRGB
    Row(4, 1, 1, 1, "BGR1", 0, 0, 27, 3, 0, 0, "BGR10XR", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 81 BGR10XR UNorm
    Row(8, 1, 1, 1, "BGRA", 0, 0, 28, 3, 1, 0, "BGRA10XR", kGfxFlagNamed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 82 BGRA10XR sRGB
    Row(8, 1, 1, 1, "BGRA", 0, 0, 26, 3, 1, 0, "BGRA10XR", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 83 BGRA10XR UNorm
    Row(4, 1, 1, 1, "ARGB", 4, 5, 28, 3, 1, 0, "", kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 84 ARGB8 sRGB
    Row(4, 1, 1, 1, "ARGB", 8, 5, 28, 3, 1, 0, "", kGfxFlagNormalized | kGfxFlagUnsigned), // 85 ARGB8 UNorm
    Row(16, 1, 1, 1, "ARGB", 52, 6, 28, 3, 1, 0, "", kGfxFlagSigned | kGfxFlagFloat), // 86 ARGB32 SFloat
    Row(2, 1, 1, 1, "RGBA", 0, 0, 28, 1, 0, 0, "D16 UInt", kGfxFlagNamed | kGfxFlagInteger | kGfxFlagDepth), // 87 D16 UInt
    Row(3, 1, 1, 1, "RGBA", 0, 0, 28, 1, 0, 0, "D24 UInt", kGfxFlagNamed | kGfxFlagInteger | kGfxFlagDepth), // 88 D24 UInt
    Row(4, 1, 1, 1, "RGBA", 0, 0, 28, 2, 0, 0, "D24 UInt S8 UInt", kGfxFlagNamed | kGfxFlagInteger | kGfxFlagDepth | kGfxFlagStencil), // 89 D24 UInt S8 UInt
    Row(4, 1, 1, 1, "RGBA", 0, 0, 28, 1, 0, 0, "D32 SFloat", kGfxFlagNamed | kGfxFlagFloat | kGfxFlagDepth), // 90 D32 SFloat
    Row(8, 1, 1, 1, "RGBA", 0, 0, 28, 2, 0, 0, "D32 SFloat S8 UInt", kGfxFlagNamed | kGfxFlagFloat | kGfxFlagDepth | kGfxFlagStencil), // 91 D32 SFloat S8 UInt
    Row(1, 1, 1, 1, "RGBA", 0, 0, 28, 1, 0, 0, "S8 UInt", kGfxFlagNamed | kGfxFlagInteger | kGfxFlagStencil), // 92 S8 UInt
    Row(8, 4, 4, 1, "RGB1", 4, 10, 28, 3, 0, 0, "DXT1", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 93 RGB Compressed DXT1 sRGB
    Row(8, 4, 4, 1, "RGB1", 8, 10, 28, 3, 0, 0, "DXT1", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 94 RGB Compressed DXT1 UNorm
    Row(16, 4, 4, 1, "RGBA", 4, 11, 28, 3, 1, 0, "DXT3", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 95 RGBA Compressed DXT3 sRGB
    Row(16, 4, 4, 1, "RGBA", 8, 11, 28, 3, 1, 0, "DXT3", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 96 RGBA Compressed DXT3 UNorm
    Row(16, 4, 4, 1, "RGBA", 4, 12, 28, 3, 1, 0, "DXT5", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 97 RGBA Compressed DXT5 sRGB
    Row(16, 4, 4, 1, "RGBA", 8, 12, 28, 3, 1, 0, "DXT5", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 98 RGBA Compressed DXT5 UNorm
    Row(8, 4, 4, 1, "R001", 5, 26, 28, 1, 0, 0, "BC4", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 99 R Compressed BC4 UNorm
    Row(8, 4, 4, 1, "R001", 10, 0, 28, 1, 0, 0, "BC4", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagSigned), // 100 R Compressed BC4 SNorm
    Row(16, 4, 4, 1, "RG01", 6, 27, 28, 2, 0, 0, "BC5", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 101 RG Compressed BC5 UNorm
    Row(16, 4, 4, 1, "RG01", 10, 0, 28, 2, 0, 0, "BC5", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagSigned), // 102 RG Compressed BC5 SNorm
    Row(16, 4, 4, 1, "RGB1", 48, 24, 28, 3, 0, 0, "BC6H", kGfxFlagCompressed | kGfxFlagUnsigned | kGfxFlagFloat), // 103 RGB Compressed BC6H UFloat
    Row(16, 4, 4, 1, "RGB1", 48, 0, 28, 3, 0, 0, "BC6H", kGfxFlagCompressed | kGfxFlagSigned | kGfxFlagFloat), // 104 RGB Compressed BC6H SFloat
    Row(16, 4, 4, 1, "RGBA", 4, 25, 28, 3, 1, 0, "BC7", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 105 RGBA Compressed BC7 sRGB
    Row(16, 4, 4, 1, "RGBA", 8, 25, 28, 3, 1, 0, "BC7", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 106 RGBA Compressed BC7 UNorm
    Row(32, 16, 8, 1, "RGB1", 4, 30, 28, 3, 0, 0, "PVRTC 2BPP", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 107 RGB Compressed PVRTC 2BPP sRGB
    Row(32, 16, 8, 1, "RGB1", 8, 30, 28, 3, 0, 0, "PVRTC 2BPP", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 108 RGB Compressed PVRTC 2BPP UNorm
    Row(32, 8, 8, 1, "RGB1", 4, 32, 28, 3, 0, 0, "PVRTC 4BPP", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 109 RGB Compressed PVRTC 4BPP sRGB
    Row(32, 8, 8, 1, "RGB1", 8, 32, 28, 3, 0, 0, "PVRTC 4BPP", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 110 RGB Compressed PVRTC 4BPP UNorm
    Row(32, 16, 8, 1, "RGBA", 4, 31, 28, 3, 1, 0, "PVRTC 2BPP", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 111 RGBA Compressed PVRTC 2BPP sRGB
    Row(32, 16, 8, 1, "RGBA", 8, 31, 28, 3, 1, 0, "PVRTC 2BPP", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 112 RGBA Compressed PVRTC 2BPP UNorm
    Row(32, 8, 8, 1, "RGBA", 4, 33, 28, 3, 1, 0, "PVRTC 4BPP", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 113 RGBA Compressed PVRTC 4BPP sRGB
    Row(32, 8, 8, 1, "RGBA", 8, 33, 28, 3, 1, 0, "PVRTC 4BPP", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 114 RGBA Compressed PVRTC 4BPP UNorm
    Row(8, 4, 4, 1, "RGB1", 8, 35, 28, 3, 0, 0, "ATC", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 115 RGB Compressed ATC UNorm
    Row(16, 4, 4, 1, "RGBA", 8, 36, 28, 3, 1, 0, "ATC", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 116 RGBA Compressed ATC UNorm
    Row(8, 4, 4, 1, "RGB1", 8, 34, 28, 3, 0, 0, "ETC", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 117 RGB Compressed ETC UNorm
    Row(8, 4, 4, 1, "RGB1", 4, 45, 28, 3, 0, 0, "ETC2", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 118 RGB Compressed ETC2 sRGB
    Row(8, 4, 4, 1, "RGB1", 8, 45, 28, 3, 0, 0, "ETC2", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 119 RGB Compressed ETC2 UNorm
    Row(8, 4, 4, 1, "RGBA", 4, 46, 28, 3, 1, 0, "ETC2 punchthrough", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 120 RGBA Compressed ETC2 punchthrough sRGB
    Row(8, 4, 4, 1, "RGBA", 8, 46, 28, 3, 1, 0, "ETC2 punchthrough", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 121 RGBA Compressed ETC2 punchthrough UNorm
    Row(16, 4, 4, 1, "RGBA", 4, 47, 28, 3, 1, 0, "ETC2", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 122 RGBA Compressed ETC2 sRGB
    Row(16, 4, 4, 1, "RGBA", 8, 47, 28, 3, 1, 0, "ETC2", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 123 RGBA Compressed ETC2 UNorm
    Row(8, 4, 4, 1, "R001", 5, 41, 28, 1, 0, 0, "EAC", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 124 R Compressed EAC UNorm
    Row(8, 4, 4, 1, "R001", 10, 42, 28, 1, 0, 0, "EAC", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagSigned | kGfxFlagBlockMinimum), // 125 R Compressed EAC SNorm
    Row(16, 4, 4, 1, "RG01", 6, 43, 28, 2, 0, 0, "EAC", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagBlockMinimum), // 126 RG Compressed EAC UNorm
    Row(16, 4, 4, 1, "RG01", 10, 44, 28, 2, 0, 0, "EAC", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagSigned | kGfxFlagBlockMinimum), // 127 RG Compressed EAC SNorm
    Row(16, 4, 4, 1, "RGBA", 4, 48, 28, 3, 1, 0, "ASTC4X4", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 128 RGBA Compressed ASTC4X4 sRGB
    Row(16, 4, 4, 1, "RGBA", 8, 48, 28, 3, 1, 0, "ASTC4X4", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 129 RGBA Compressed ASTC4X4 UNorm
    Row(16, 5, 5, 1, "RGBA", 4, 49, 28, 3, 1, 0, "ASTC5X5", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 130 RGBA Compressed ASTC5X5 sRGB
    Row(16, 5, 5, 1, "RGBA", 8, 49, 28, 3, 1, 0, "ASTC5X5", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 131 RGBA Compressed ASTC5X5 UNorm
    Row(16, 6, 6, 1, "RGBA", 4, 50, 28, 3, 1, 0, "ASTC6X6", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 132 RGBA Compressed ASTC6X6 sRGB
    Row(16, 6, 6, 1, "RGBA", 8, 50, 28, 3, 1, 0, "ASTC6X6", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 133 RGBA Compressed ASTC6X6 UNorm
    Row(16, 8, 8, 1, "RGBA", 4, 51, 28, 3, 1, 0, "ASTC8X8", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 134 RGBA Compressed ASTC8X8 sRGB
    Row(16, 8, 8, 1, "RGBA", 8, 51, 28, 3, 1, 0, "ASTC8X8", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 135 RGBA Compressed ASTC8X8 UNorm
    Row(16, 10, 10, 1, "RGBA", 4, 52, 28, 3, 1, 0, "ASTC10X10", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 136 RGBA Compressed ASTC10X10 sRGB
    Row(16, 10, 10, 1, "RGBA", 8, 52, 28, 3, 1, 0, "ASTC10X10", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 137 RGBA Compressed ASTC10X10 UNorm
    Row(16, 12, 12, 1, "RGBA", 4, 53, 28, 3, 1, 0, "ASTC12X12", kGfxFlagCompressed | kGfxFlagSRGB | kGfxFlagNormalized | kGfxFlagUnsigned), // 138 RGBA Compressed ASTC12X12 sRGB
    Row(16, 12, 12, 1, "RGBA", 8, 53, 28, 3, 1, 0, "ASTC12X12", kGfxFlagCompressed | kGfxFlagNormalized | kGfxFlagUnsigned), // 139 RGBA Compressed ASTC12X12 UNorm
    Row(2, 2, 2, 2, "0001", 0, 21, 28, 3, 0, 0, "", 0), // 140 YUV
    Row(2, 1, 1, 1, "RGBA", 55, 13, 7, 3, 1, 0, "RGBA4", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 141 RGBA4 UNorm
    Row(2, 1, 1, 1, "RGBA", 55, 13, 9, 3, 1, 0, "RGBA4", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned), // 142 RGBA4 UNorm
    Row(2, 1, 1, 1, "RGBA", 55, 13, 1, 3, 1, 0, "RGBA4", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagDepth), // 143 RGBA4
    Row(2, 1, 1, 1, "RGBA", 55, 13, 3, 3, 1, 0, "RGBA4", kGfxFlagNamed | kGfxFlagNormalized | kGfxFlagUnsigned | kGfxFlagDepth), // 144 RGBA4
    Row(2, 2, 2, 2, "0001", 0, 0, 21, 3, 0, 0, "", 0), // 145 YUV
};

// Gives the row for a graphics format, or row 0 if the number is outside the table. Row 0 has
// block size 0, zero dimensions and no flags, so sizes computed from an unknown format come out as
// 0.
inline const GfxFormatDesc& Desc(GfxFormat format)
{
    // The cast to unsigned turns a negative value into a very large one, so this single comparison
    // rejects both ends of the range.
    return static_cast<uint32_t>(format) < kGfxFormatCount ? kGfxFormats[format] : kGfxFormats[0];
}
}

using namespace TextureFormatTables;

// Stricter than Info, which answers any number: this rejects 0 and the gap from 37 to 40. Callers
// that must tell a real format from the neutral row have to ask here, because the other queries do
// not report an unknown format.
bool IsValidTextureFormat(int32_t format)
{
    return (format >= 1 && format <= 36) || (format >= 41 && format <= 65);
}

// Size of one pixel in bytes, and 0 for block-compressed or unknown formats, so a caller should
// test for 0 before dividing by it. For block formats the sizes come from
// ComputeGfxFormatLevelSize instead.
int GetBytesPerPixel(int32_t format)
{
    // The CPU-only formats are answered before the table is consulted, since kTextureFormats has
    // no rows for them and Info would not give their sizes.
    switch (format)
    {
    case kTexFormatCPUColor32: return 4;
    case kTexFormatCPULuminance8: return 1;
    case kTexFormatCPUARGB1555: return 2;
    default: return Info(format).bytesPerPixel;
    }
}

// Covers crunched formats too. It reads the texture table and not the flag that IsCompressedFormat
// tests, so the two tables have to be kept in step when a format is added.
bool IsCompressedTextureFormat(int32_t format) { return Info(format).compressed; }

// These four are a subset of the formats that IsCompressedTextureFormat accepts. Their graphics
// formats are those of the plain counterparts (DXT1Crunched maps to 94 just as DXT1 does), so once
// converted by GetGfxFormat the distinction is gone.
bool IsCrunchedTextureFormat(int32_t format)
{
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched || format == kTexFormatETC_RGB4Crunched ||
        format == kTexFormatETC2_RGBA8Crunched;
}

// Answers 1 for uncompressed, PVRTC and ASTC formats, so 1 must not be read as "no blocks". For
// true block dimensions go through GetGfxFormatDesc.
int GetTextureFormatBlockEdge(int32_t format) { return Info(format).blockEdge; }
// Gives 16 for the two-bit PVRTC formats, 8 for the four-bit ones and for formats 60 and 61, and 4
// for most other block formats; the rest answer 1.
int GetTextureFormatUploadBlockWidth(int32_t format) { return Info(format).uploadBlockWidth; }
// Judges the texture format itself. Asking GetAlphaComponentCount of the matching graphics format
// can differ: for ASTC_RGB_4x4 this is false while graphics format 129 counts one alpha component.
bool TextureFormatHasAlpha(int32_t format) { return Info(format).alpha; }

// A range test over 15 to 17, which holds only while RHalf, RGHalf and RGBAHalf stay adjacent in
// the numbering.
bool IsHalfFloatTextureFormat(int32_t format) { return format >= kTexFormatRHalf && format <= kTexFormatRGBAHalf; }

// Accepts only formats stored as full 32-bit floats. RGBFloat is 23, cut off from the run 18 to 20
// by YUV16 and RGB9e5Float, so it needs its own test, as does ARGBFloat at 6. Halves, RGB9e5Float
// and BC6H are refused here but accepted by IsHDRTextureFormat.
bool IsFloatTextureFormat(int32_t format)
{
    return format == kTexFormatARGBFloat || (format >= kTexFormatRFloat && format <= kTexFormatRGBAFloat) ||
        format == kTexFormatRGBFloat;
}

bool IsHDRTextureFormat(int32_t format)
{
    // The range from RHalf to RGBAFloat covers 15 to 20, halves and floats together. Format 21,
    // YUV16, lies between that run and RGB9e5Float and must stay out, which is why the range is
    // not simply extended to 24.
    return format == kTexFormatARGBFloat || (format >= kTexFormatRHalf && format <= kTexFormatRGBAFloat) ||
        format == kTexFormatRGB9e5Float || format == kTexFormatRGBFloat || format == kTexFormatBC6H;
}

// Five of the six color formats here, and ARGB32, are accepted on every renderer; only Alpha8
// depends on rendererKind. Anything else, including unknown numbers, is refused.
bool IsReadPixelsFormat(int32_t format, int rendererKind)
{
    switch (format)
    {
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatARGBFloat:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
        return true;
    case kTexFormatAlpha8:
        return rendererKind == 8 || rendererKind == 11 || rendererKind == 16;
    default:
        return false;
    }
}

// One pixel's worth of bytes for uncompressed formats, for example 3 for RGB24 and 16 for
// RGBAFloat, and nothing for compressed ones.
int GetTextureFormatPadding(int32_t format) { return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format); }

// Finds the channel layout by linear search; the list is short and needs no sorting. Formats that
// have no entry, compressed ones among them, receive the RGBA32 layout instead of a failure, so
// the result does not prove that the format was known.
const TextureFormatDesc& GetTextureFormatDesc(int32_t format)
{
    // RG16 has no entry of its own, so without this line the search would fail and hand back the
    // four-byte RGBA32 layout for a two-byte pixel.
    if (format == kTexFormatRG16)
        format = kTexFormatYUV16; // one record for both
    for (const DescriptorEntry& entry : kDescriptors)
        if (entry.format == format)
            return entry.desc;
    // For kTexFormatRGBA32 itself this is the regular answer, not an error path.
    return kRGBA32Desc;
}

// The two numbers are the render-texture formats of rows 143 and 144 in the graphics table, the
// rows of that table which carry both a render-texture format other than 28 and the depth flag.
bool IsDepthRTFormat(int32_t renderTextureFormat) { return renderTextureFormat == 1 || renderTextureFormat == 3; }

bool IsHDRRenderTextureFormat(int32_t renderTextureFormat)
{
    // These match the render-texture column of the float rows: 2 is RGBA16 SFloat, 11 to 15 are
    // the remaining 32-bit and 16-bit float layouts, and 22 is RG11B10 UFloat. A new float render
    // format has to be added here by hand, as the table is not consulted.
    return renderTextureFormat == 2 || (renderTextureFormat >= 11 && renderTextureFormat <= 15) ||
        renderTextureFormat == 22;
}

// Picks the sRGB row when colorSpace is 1 and the format has one, otherwise the linear row. RGBA32
// becomes 4 with colorSpace 1 and 8 with any other value; RGBAHalf becomes 48 either way, because
// its sRGB entry is 0. Without the test for 0 such formats would turn into "None". An unknown
// format yields 0.
GfxFormat GetGfxFormat(int32_t format, int colorSpace)
{
    const TextureFormatInfo& info = Info(format);
    return static_cast<GfxFormat>(colorSpace == 1 && info.sRGBGfx != 0 ? info.sRGBGfx : info.linearGfx);
}

// Never fails: an out-of-range number yields row 0. The reference points into a constant table, so
// callers may keep it.
const GfxFormatDesc& GetGfxFormatDesc(GfxFormat format) { return Desc(format); }
// For depth and stencil formats the count covers those planes instead of colors: "D24 UInt S8
// UInt" answers 2 with no alpha. Test IsDepthFormat and IsStencilFormat first where real color
// channels matter.
int GetColorComponentCount(GfxFormat format) { return Desc(format).colorComponents; }
int GetAlphaComponentCount(GfxFormat format) { return Desc(format).alphaComponents; }

// True for Alpha8 and Alpha16 (rows 61 and 62). DescribeGfxFormat depends on it, because the
// swizzle "000R" of these rows would otherwise be printed as "R".
bool IsAlphaOnlyFormat(GfxFormat format)
{
    const GfxFormatDesc& desc = Desc(format);
    return desc.alphaComponents == 1 && desc.colorComponents == 0;
}

bool IsCompressedFormat(GfxFormat format) { return (Desc(format).flags & kGfxFlagCompressed) != 0; }
// Also true for rows 143 and 144, which are described as RGBA4 and carry the depth flag. A
// stencil-only format such as row 92 answers false here and true in IsStencilFormat.
bool IsDepthFormat(GfxFormat format) { return (Desc(format).flags & kGfxFlagDepth) != 0; }
bool IsStencilFormat(GfxFormat format) { return (Desc(format).flags & kGfxFlagStencil) != 0; }
// Looks only at the flag, so packed and compressed floats such as RGB9E5 and BC6H count too.
// IsFloat16Format and IsFloat32Format narrow it down by component size.
bool IsFloatFormat(GfxFormat format) { return (Desc(format).flags & kGfxFlagFloat) != 0; }
bool IsSRGBFormat(GfxFormat format) { return (Desc(format).flags & kGfxFlagSRGB) != 0; }

bool IsIntegerFormat(GfxFormat format)
{
    const uint16_t flags = Desc(format).flags;
    // The second half makes formats with neither a normalized nor a float flag count as integer.
    // That includes None, the two YUV rows and every out-of-range number, whose flags are all 0,
    // so a true result does not show that the format is a usable one.
    return (flags & kGfxFlagInteger) != 0 || (flags & (kGfxFlagNormalized | kGfxFlagFloat)) == 0;
}

namespace TextureFormatTables
{
// Derives the component size by spreading the block evenly over color and alpha components. RGBA16
// SFloat has 8 / (3 + 1) = 2 bytes. Unevenly packed formats fall through in the integer division:
// RG11B10 gives 4 / 3 = 1 and BC6H gives 16 / 3 = 5, so neither matches 2 or 4.
bool FloatOfComponentBytes(GfxFormat format, int bytes)
{
    const GfxFormatDesc& desc = Desc(format);
    const int components = desc.colorComponents + desc.alphaComponents;
    // The check for components comes before the division and protects it from a zero divisor,
    // which row 0 would supply.
    return (desc.flags & kGfxFlagFloat) != 0 && components > 0 && desc.blockSize / components == bytes;
}
}

bool IsFloat16Format(GfxFormat format) { return FloatOfComponentBytes(format, 2); }
// Depth formats can match too: D32 SFloat is 4 / 1, and D32 SFloat S8 UInt is 8 / 2, both 4 bytes.
bool IsFloat32Format(GfxFormat format) { return FloatOfComponentBytes(format, 4); }
// For uncompressed color formats the block is one pixel, so this is the pixel size; for DXT1 it is
// the 8 bytes of a 4 x 4 block. Unknown formats give 0.
int GetBlockBytes(GfxFormat format) { return Desc(format).blockSize; }

// Smallest edge, in pixels, to which a level is enlarged before its size is counted. Only formats
// with the block-minimum flag (PVRTC, ETC, ETC2 and EAC) have one above 1; DXT1 answers 1 despite
// its 4 x 4 blocks.
int GetBlockMinimum(GfxFormat format)
{
    const GfxFormatDesc& desc = Desc(format);
    if ((desc.flags & kGfxFlagBlockMinimum) == 0)
        return 1;
    int edge = desc.blockWidth > desc.blockHeight ? desc.blockWidth : desc.blockHeight;
    // One value serves both directions, so it must be the largest dimension: for the 16 x 8 blocks
    // of two-bit PVRTC it is 16, for ETC it is 4.
    return edge > desc.blockDepth ? edge : desc.blockDepth;
}

// Not a strict inverse of GetGfxFormat. ASTC_RGBA_4x4 (54) maps to 129, which leads back to 48,
// ASTC_RGB_4x4. The answer is 0 where no texture format corresponds, as for R8 SNorm.
int32_t GetTextureFormatFromGfxFormat(GfxFormat format) { return Desc(format).textureFormat; }

// Bytes needed for one two-dimensional level without row padding. It takes one of three routes:
// pixels times block size for uncompressed data, bits per pixel for PVRTC, and whole blocks for
// other compressed formats. Empty or negative dimensions give 0, as does an unknown format, whose
// block size is 0.
size_t ComputeGfxFormatLevelSize(int32_t width, int32_t height, GfxFormat format)
{
    if (width < 1 || height < 1)
        return 0;
    const GfxFormatDesc& desc = Desc(format);
    const uint32_t bw = desc.blockWidth, bh = desc.blockHeight;
    uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    if (desc.flags & kGfxFlagBlockMinimum)
    {
        // The same rule as GetBlockMinimum, applied to both directions. A 4 x 4 level of two-bit
        // PVRTC is counted as 16 x 16, not as a single 16 x 8 block. The later steps rely on w and
        // h having been raised already.
        const uint32_t minimum = std::max<uint32_t>(std::max(bw, bh), desc.blockDepth);
        w = std::max(w, minimum);
        h = std::max(h, minimum);
    }
    // Testing the block dimensions as well keeps a zero from reaching the divisions below. The
    // size_t cast comes first so that the product is formed in that type rather than in 32 bits.
    // An RGBA8 level of 5 x 3 gives 5 * 3 * 4 = 60 bytes.
    if ((desc.flags & kGfxFlagCompressed) == 0 || bw == 0 || bh == 0)
        return static_cast<size_t>(w) * h * desc.blockSize;
    // Relies on the eight PVRTC formats being consecutive, 107 to 114. They are kept out of the
    // whole-block count because it gives other sizes: a 20 x 16 level with two bits per pixel
    // takes 2 * 20 * 16 / 8 = 80 bytes here, against 2 x 2 blocks of 32, or 128 bytes, below.
    if (format >= kGfxRGBPVRTC2BPPsRGB && format <= kGfxRGBAPVRTC4BPPUNorm)
    {
        // PVRTC counts bits per pixel over at least one whole block.
        const uint64_t bitsPerPixel = desc.blockSize * 8u / bw / bh;
        // Adding 7 before dividing by 8 rounds a partial byte up. The 64-bit bit count is needed
        // because it is eight times the byte count and would leave 32 bits much sooner.
        return static_cast<size_t>((bitsPerPixel * std::max(w, bw) * std::max(h, bh) + 7) / 8);
    }
    // Whole blocks, partial ones included (ETC and EAC too: a 6 x 6 level is four blocks). The
    // sizes are below 2^31, so the block counts are taken in 32 bits.
    return static_cast<size_t>((h - 1) / bh + 1) * ((w - 1) / bw + 1) * desc.blockSize;
}

// Slices are counted one by one, each as a full level, with no sharing of blocks across depth. An
// RGBA8 volume of 4 x 4 x 3 takes 64 * 3 = 192 bytes; a depth below 1 gives 0.
size_t ComputeGfxFormatVolumeSize(int32_t width, int32_t height, int32_t depth, GfxFormat format)
{
    return depth < 1 ? 0 : ComputeGfxFormatLevelSize(width, height, format) * static_cast<size_t>(depth);
}

namespace TextureFormatTables
{
// Distance in bytes between rows without padding. RGBA8 at width 100 gives 100 * 4 / 1 = 400. The
// result 0 stands for all failures: no width, an unknown format, or a row too long for int32_t.
int32_t DefaultRowBytes(int32_t width, GfxFormat format)
{
    const GfxFormatDesc& desc = Desc(format);
    if (desc.blockWidth == 0 || width <= 0)
        return 0;
    // The product is formed in 64 bits so the limit can be tested afterwards. At 16 bytes per
    // pixel, a width of 134217728 gives 2147483648, one more than INT32_MAX, and is answered with
    // 0 instead of a negative pitch.
    const uint64_t bytes = static_cast<uint64_t>(width) * desc.blockSize / desc.blockWidth;
    return bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
}
}

// Converts an image between graphics formats by decoding compressed sources and blitting all
// others. Both formats are first reduced to texture formats, so RGBA8 sRGB and RGBA8 UNorm (both
// 4) look alike from here on. The destination's size is not passed: the caller must provide room
// for the whole result. False means that nothing was blitted or that the decoder refused.
bool ConvertGfxFormatImage(GfxFormat sourceFormat, const void* source, size_t sourceSize, GfxFormat destinationFormat,
    void* destination, int32_t destinationRowBytes, int32_t width, int32_t height, int32_t depth)
{
    const int32_t sourceTexture = GetTextureFormatFromGfxFormat(sourceFormat);
    const int32_t destinationTexture = GetTextureFormatFromGfxFormat(destinationFormat);
    // Compressed sources leave the function inside this branch. The depth and destinationRowBytes
    // arguments are not used there, and the pointer and size checks further down do not apply; the
    // decoder receives sourceSize for its own use.
    if (IsCompressedFormat(sourceFormat))
    {
        // The decoders write their own pixel format whatever the destination is; a destination
        // of another layout would be overrun.
        const int32_t written = GetDecompressedFormat(sourceTexture, destinationTexture);
        // A zero from GetDecompressedFormat is not refused here; the call goes on and
        // DecompressTextureData decides the result.
        if (written != 0 && written != destinationTexture)
        {
            ErrorString(Format("Cannot decompress graphics format %u into graphics format %u",
                static_cast<uint32_t>(sourceFormat), static_cast<uint32_t>(destinationFormat)));
            return false;
        }
        return DecompressTextureData(sourceTexture, destinationTexture, width, height, source, sourceSize, width, height,
            destination);
    }
    // Checked before any arithmetic, so the casts and products below see positive dimensions only.
    if (width <= 0 || height <= 0 || depth <= 0 || source == nullptr || destination == nullptr)
        return false;
    const size_t sourceLevel = ComputeGfxFormatLevelSize(width, height, sourceFormat);
    const size_t destinationLevel = ComputeGfxFormatLevelSize(width, height, destinationFormat);
    // Total of all slices, compared once before the loop so that no destination byte is written
    // when the source is short. RGB8 at 4 x 4 x 2 needs 48 * 2 = 96 bytes. A longer source is
    // accepted and its tail ignored.
    const size_t needed = sourceLevel * static_cast<size_t>(depth);
    if (sourceSize < needed)
    {
        ErrorString(Format("Image data of graphics format %u is too short for %d x %d x %d pixels (%zu of %zu bytes)",
            static_cast<uint32_t>(sourceFormat), width, height, depth, sourceSize, needed));
        return false;
    }
    // The source is taken to be tightly packed, which agrees with the level size used to step
    // between slices; a source with padded rows would be read askew.
    const int32_t sourceRowBytes = DefaultRowBytes(width, sourceFormat);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (int32_t slice = 0; slice < depth; ++slice)
    {
        // The cast is needed because s points to const data while the same ImageRef constructor
        // also serves the writable destination. The view itself is declared const. Neither view
        // copies pixels in this code; both are set up anew for each slice since the addresses
        // move.
        const ImageRef sourceView(width, height, sourceRowBytes, sourceTexture, const_cast<uint8_t*>(s));
        ImageRef destinationView(width, height, destinationRowBytes, destinationTexture, d);
        destinationView.BlitImage(sourceView, kBlitCopy);
        // Source and destination advance by their own level sizes, which differ whenever the
        // formats have different pixel sizes: from RGB8 to RGBA8 at 4 x 4 the steps are 48 and 64
        // bytes.
        s += sourceLevel;
        d += destinationLevel;
    }
    return true;
}

// Same conversion for a destination without row padding. For uncompressed formats the pitch then
// fits the slice step: RGBA8 at 100 x 50 has rows of 400 bytes, and 400 * 50 = 20000 is also the
// level size. With a compressed source the pitch is computed but not used.
bool ConvertGfxFormatImageDefaultPitch(GfxFormat sourceFormat, const void* source, size_t sourceSize,
    GfxFormat destinationFormat, void* destination, int32_t width, int32_t height, int32_t depth)
{
    return ConvertGfxFormatImage(sourceFormat, source, sourceSize, destinationFormat, destination,
        DefaultRowBytes(width, destinationFormat), width, height, depth);
}

// Builds a readable name from the table row in three parts: channel letters or stored name, then
// the compression name or bits per component, then the numeric type. Row 8 gives "RGBA" + "8" + "
// UNorm", and row 94 gives "RGB" + " Compressed DXT1" + " UNorm". The text is assembled on each
// call and returned by value.
core::string DescribeGfxFormat(GfxFormat format)
{
    if (format == kGfxNone || static_cast<uint32_t>(format) >= kGfxFormatCount)
        return core::string("None");
    // The YUV rows have a constant swizzle, three components and no flags, so the general path
    // would reduce them to the bare number 2 * 8 / 3 = 5.
    if (format == kGfxYUV || format == kGfxVideo)
        return core::string("YUV");
    const GfxFormatDesc& desc = Desc(format);
    core::string text;
    // The named flag, not a non-empty name, decides here. Compressed rows store a name without
    // this flag, because theirs has to follow the channel letters instead of replacing them.
    if (desc.flags & kGfxFlagNamed)
        text = desc.name;
    else if (IsAlphaOnlyFormat(format))
        text = "Alpha";
    else
    {
        static const char kLetters[] = "RGBA";
        // Visits the channels in swizzle order, so "BGRA" and "ARGB" layouts keep their order in
        // the text. Sources above kGfxSwizzleAlpha are the constants zero and one and have no
        // letter: "RG01" prints as "RG". That bound also keeps the index inside kLetters.
        for (uint32_t source : {desc.swizzleRed, desc.swizzleGreen, desc.swizzleBlue, desc.swizzleAlpha})
            if (source <= kGfxSwizzleAlpha)
                text.append(&kLetters[source], 1);
    }
    if (desc.flags & kGfxFlagCompressed)
    {
        text += " Compressed ";
        text += desc.name;
    }
    else if ((desc.flags & kGfxFlagNamed) == 0)
    {
        // Bits per component, assuming equal widths: RGBA16 SFloat gives 8 * 8 / 4 = 16. Uneven
        // layouts such as R5G6B5 carry the named flag and do not get here. The count is tested
        // before it is used as a divisor.
        const int components = desc.colorComponents + desc.alphaComponents;
        if (components > 0)
            text += Format("%d", desc.blockSize * 8 / components);
    }
    const uint16_t f = desc.flags;
    // Depth and stencil names such as "D32 SFloat" already include their type, so a suffix would
    // repeat it. Rows 143 and 144 have the depth flag as well and therefore print as plain
    // "RGBA4".
    if ((f & (kGfxFlagDepth | kGfxFlagStencil)) == 0)
    {
        // sRGB must be tested first: those rows also carry the normalized and unsigned flags and
        // would otherwise be reported as UNorm. The remaining cases need two flags each, and a row
        // that matches none of them gets no suffix.
        if (f & kGfxFlagSRGB)
            text += " sRGB";
        else if ((f & kGfxFlagFloat) && (f & kGfxFlagUnsigned))
            text += " UFloat";
        else if ((f & kGfxFlagFloat) && (f & kGfxFlagSigned))
            text += " SFloat";
        else if ((f & kGfxFlagNormalized) && (f & kGfxFlagUnsigned))
            text += " UNorm";
        else if ((f & kGfxFlagNormalized) && (f & kGfxFlagSigned))
            text += " SNorm";
        else if ((f & kGfxFlagInteger) && (f & kGfxFlagUnsigned))
            text += " UInt";
        else if ((f & kGfxFlagInteger) && (f & kGfxFlagSigned))
            text += " SInt";
    }
    return text;
}

void WarnFormatDecompressed(GfxFormat format)
{
    // The temporary string returned by DescribeGfxFormat lives until the end of this full
    // expression, so the pointer from c_str stays valid during the call. Storing that pointer for
    // later use would leave it dangling.
    PrintfConsole("WARNING: %s format is not supported, decompressing texture\n", DescribeGfxFormat(format).c_str());
}

// Looks up a pair of numbers by index 0 to 3, for example index 2 gives {6, 4}. The second number
// doubles at each step, from 1 to 8. Any other index, negative ones included, gives {0, 0}, which
// no valid index does, so callers can recognize it.
MultisampleUsage GetMultisampleUsage(int index)
{
    static constexpr MultisampleUsage kUsage[4] = {{4, 1}, {5, 2}, {6, 4}, {7, 8}};
    return index >= 0 && index < 4 ? kUsage[index] : MultisampleUsage{0, 0};
}
