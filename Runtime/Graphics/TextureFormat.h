// Texture formats (the formats of texture assets and CPU images) and graphics formats (the
// device-side formats), with the constant tables and queries the rest of the engine asks of a
// format: sizes, block geometry, channels, device mapping, fallbacks and descriptions. Every
// table is constant and every query is pure; any thread may call them. Values outside a table
// answer as its format 0 (pixel descriptors: as kTexFormatRGBA32).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/String.h"

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUV16 = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatETC_RGB4_Variant = 60,
    kTexFormatETC_RGBA8_Variant = 61,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    kTexFormatETC_RGB4Crunched = 64,
    kTexFormatETC2_RGBA8Crunched = 65,
    kTexFormatTotalCount = 66,

    // CPU images only: never valid for a texture and without a graphics format.
    kTexFormatCPUColor32 = 1000,    // bytes A, B, G, R
    kTexFormatCPULuminance8 = 1001, // 0.299 R + 0.587 G + 0.114 B; a conversion target only
    kTexFormatCPUARGB1555 = 1002,   // bit 15 alpha, 10-14 red, 5-9 green, 0-4 blue
};

// One channel of a pixel-layout descriptor. Packed-integer layouts: bit count, shift and mask
// within the pixel read as a little-endian integer of its byte count. Float and half layouts:
// present (0 or 1), component index and 1 << index. An absent channel is all zero.
struct TextureChannelDesc
{
    uint32_t bits;
    uint32_t shift;
    uint32_t mask;
};

// The pixel layout of a texture format, read by the conversion, fill and row-swap kernels.
struct TextureFormatDesc
{
    uint8_t isInteger; // exactly one of the three kind flags is 1
    uint8_t isFloat;
    uint8_t isHalf;
    uint8_t reserved0;
    uint32_t bytesPerPixel;
    uint32_t reserved[3];
    TextureChannelDesc alpha, red, green, blue;
};

// ---- texture format queries ----

bool IsValidTextureFormat(int32_t format); // 1 to 36 and 41 to 65
// 0 for block formats and unknown values; 4, 1 and 2 for the three CPU formats.
int GetBytesPerPixel(int32_t format);
inline size_t GetRowBytesFromWidthAndFormat(int32_t width, int32_t format)
{
    return width > 0 ? static_cast<size_t>(width) * static_cast<size_t>(GetBytesPerPixel(format)) : 0;
}
bool IsCompressedTextureFormat(int32_t format);
bool IsCrunchedTextureFormat(int32_t format); // 28, 29, 64, 65
// Data sizes of the format are rounded up to this multiple of pixels.
int GetTextureFormatBlockEdge(int32_t format);
// The block width in pixels that uploads of the format are made in.
int GetTextureFormatUploadBlockWidth(int32_t format);
bool TextureFormatHasAlpha(int32_t format);
bool IsHalfFloatTextureFormat(int32_t format); // 15, 16, 17
bool IsFloatTextureFormat(int32_t format);     // 6, 18, 19, 20, 23
bool IsHDRTextureFormat(int32_t format);       // 6, 15 to 20, 22, 23, 24
// Formats Texture2D::ReadPixels can read on a device of the given renderer kind (8 OpenGL ES 2,
// 11 OpenGL ES 3, 16 Metal; Alpha8 only on those three).
bool IsReadPixelsFormat(int32_t format, int rendererKind);
// Bytes appended behind a CPU texture buffer: the bytes per pixel, 0 for block formats.
int GetTextureFormatPadding(int32_t format);
// Zero bytes appended behind every Image buffer.
constexpr int GetImagePadding() { return 16; }
// The pixel-layout descriptor (the descriptor of kTexFormatRGBA32 for formats without their own).
const TextureFormatDesc& GetTextureFormatDesc(int32_t format);
inline const TextureFormatDesc* GetTextureFormatPixelDescriptor(int32_t format) { return &GetTextureFormatDesc(format); }

// RenderTextureFormat groups.
bool IsDepthRTFormat(int32_t renderTextureFormat);         // 1, 3
bool IsHDRRenderTextureFormat(int32_t renderTextureFormat); // 2, 11 to 15, 22

// ---- graphics formats ----

enum GfxFormat : uint32_t
{
    kGfxNone = 0,
    kGfxR8sRGB = 1,
    kGfxRG8sRGB = 2,
    kGfxRGB8sRGB = 3,
    kGfxRGBA8sRGB = 4,
    kGfxR8UNorm = 5,
    kGfxRG8UNorm = 6,
    kGfxRGB8UNorm = 7,
    kGfxRGBA8UNorm = 8,
    kGfxR8SNorm = 9,
    kGfxRG8SNorm = 10,
    kGfxRGB8SNorm = 11,
    kGfxRGBA8SNorm = 12,
    kGfxR8UInt = 13,
    kGfxRG8UInt = 14,
    kGfxRGB8UInt = 15,
    kGfxRGBA8UInt = 16,
    kGfxR8SInt = 17,
    kGfxRG8SInt = 18,
    kGfxRGB8SInt = 19,
    kGfxRGBA8SInt = 20,
    kGfxR16UNorm = 21,
    kGfxRG16UNorm = 22,
    kGfxRGB16UNorm = 23,
    kGfxRGBA16UNorm = 24,
    kGfxR16SNorm = 25,
    kGfxRG16SNorm = 26,
    kGfxRGB16SNorm = 27,
    kGfxRGBA16SNorm = 28,
    kGfxR16UInt = 29,
    kGfxRG16UInt = 30,
    kGfxRGB16UInt = 31,
    kGfxRGBA16UInt = 32,
    kGfxR16SInt = 33,
    kGfxRG16SInt = 34,
    kGfxRGB16SInt = 35,
    kGfxRGBA16SInt = 36,
    kGfxR32UInt = 37,
    kGfxRG32UInt = 38,
    kGfxRGB32UInt = 39,
    kGfxRGBA32UInt = 40,
    kGfxR32SInt = 41,
    kGfxRG32SInt = 42,
    kGfxRGB32SInt = 43,
    kGfxRGBA32SInt = 44,
    kGfxR16SFloat = 45,
    kGfxRG16SFloat = 46,
    kGfxRGB16SFloat = 47,
    kGfxRGBA16SFloat = 48,
    kGfxR32SFloat = 49,
    kGfxRG32SFloat = 50,
    kGfxRGB32SFloat = 51,
    kGfxRGBA32SFloat = 52,
    kGfxR5G6B5UNorm = 53,
    kGfxRGB5A1UNorm = 54,
    kGfxRGBA4UNorm = 55,
    kGfxRGB10A2UNorm = 56,
    kGfxRGB10A2UInt = 57,
    kGfxRGB10A2SInt = 58,
    kGfxRGB9E5UFloat = 59,
    kGfxRG11B10UFloat = 60,
    kGfxAlpha8UNorm = 61,
    kGfxAlpha16UNorm = 62,
    kGfxBGR8sRGB = 63,
    kGfxBGRA8sRGB = 64,
    kGfxBGR8UNorm = 65,
    kGfxBGRA8UNorm = 66,
    kGfxBGR8SNorm = 67,
    kGfxBGRA8SNorm = 68,
    kGfxBGR8UInt = 69,
    kGfxBGRA8UInt = 70,
    kGfxBGR8SInt = 71,
    kGfxBGRA8SInt = 72,
    kGfxB5G6B5UNorm = 73,
    kGfxBGR5A1UNorm = 74,
    kGfxBGRA4UNorm = 75,
    kGfxBGR10A2UNorm = 76,
    kGfxBGR10A2UInt = 77,
    kGfxBGR10A2XRsRGB = 78,
    kGfxBGR10A2XRUNorm = 79,
    kGfxBGR10XRsRGB = 80,
    kGfxBGR10XRUNorm = 81,
    kGfxBGRA10XRsRGB = 82,
    kGfxBGRA10XRUNorm = 83,
    kGfxARGB8sRGB = 84,
    kGfxARGB8UNorm = 85,
    kGfxARGB32SFloat = 86,
    kGfxD16UInt = 87,
    kGfxD24UInt = 88,
    kGfxD24UIntS8UInt = 89,
    kGfxD32SFloat = 90,
    kGfxD32SFloatS8UInt = 91,
    kGfxS8UInt = 92,
    kGfxRGBDXT1sRGB = 93,
    kGfxRGBDXT1UNorm = 94,
    kGfxRGBADXT3sRGB = 95,
    kGfxRGBADXT3UNorm = 96,
    kGfxRGBADXT5sRGB = 97,
    kGfxRGBADXT5UNorm = 98,
    kGfxRBC4UNorm = 99,
    kGfxRBC4SNorm = 100,
    kGfxRGBC5UNorm = 101,
    kGfxRGBC5SNorm = 102,
    kGfxRGBBC6HUFloat = 103,
    kGfxRGBBC6HSFloat = 104,
    kGfxRGBABC7sRGB = 105,
    kGfxRGBABC7UNorm = 106,
    kGfxRGBPVRTC2BPPsRGB = 107,
    kGfxRGBPVRTC2BPPUNorm = 108,
    kGfxRGBPVRTC4BPPsRGB = 109,
    kGfxRGBPVRTC4BPPUNorm = 110,
    kGfxRGBAPVRTC2BPPsRGB = 111,
    kGfxRGBAPVRTC2BPPUNorm = 112,
    kGfxRGBAPVRTC4BPPsRGB = 113,
    kGfxRGBAPVRTC4BPPUNorm = 114,
    kGfxRGBATCUNorm = 115,
    kGfxRGBAATCUNorm = 116,
    kGfxRGBETCUNorm = 117,
    kGfxRGBETC2sRGB = 118,
    kGfxRGBETC2UNorm = 119,
    kGfxRGBAETC2punchthroughsRGB = 120,
    kGfxRGBAETC2punchthroughUNorm = 121,
    kGfxRGBAETC2sRGB = 122,
    kGfxRGBAETC2UNorm = 123,
    kGfxREACUNorm = 124,
    kGfxREACSNorm = 125,
    kGfxRGEACUNorm = 126,
    kGfxRGEACSNorm = 127,
    kGfxRGBAASTC4X4sRGB = 128,
    kGfxRGBAASTC4X4UNorm = 129,
    kGfxRGBAASTC5X5sRGB = 130,
    kGfxRGBAASTC5X5UNorm = 131,
    kGfxRGBAASTC6X6sRGB = 132,
    kGfxRGBAASTC6X6UNorm = 133,
    kGfxRGBAASTC8X8sRGB = 134,
    kGfxRGBAASTC8X8UNorm = 135,
    kGfxRGBAASTC10X10sRGB = 136,
    kGfxRGBAASTC10X10UNorm = 137,
    kGfxRGBAASTC12X12sRGB = 138,
    kGfxRGBAASTC12X12UNorm = 139,
    kGfxYUV = 140,
    kGfxRenderFormatDefault = 141,
    kGfxRenderFormatDefaultHDR = 142,
    kGfxRenderFormatDepth = 143,
    kGfxRenderFormatShadowMap = 144,
    kGfxVideo = 145,
    kGfxFormatCount = 146,
};

// Sources a swizzle entry names.
enum GfxFormatSwizzle : uint32_t
{
    kGfxSwizzleRed = 0,
    kGfxSwizzleGreen = 1,
    kGfxSwizzleBlue = 2,
    kGfxSwizzleAlpha = 3,
    kGfxSwizzleZero = 4,
    kGfxSwizzleOne = 5,
};

enum GfxFormatFlags : uint16_t
{
    kGfxFlagCompressed = 0x01,
    kGfxFlagNamed = 0x02, // the stored name replaces the component letters
    kGfxFlagSRGB = 0x04,
    kGfxFlagNormalized = 0x08,
    kGfxFlagUnsigned = 0x10,
    kGfxFlagSigned = 0x20,
    kGfxFlagInteger = 0x40,
    kGfxFlagFloat = 0x80,
    kGfxFlagDepth = 0x100,
    kGfxFlagStencil = 0x200,
    kGfxFlagBlockMinimum = 0x400, // the smallest level is one whole block
};

// The static description of one graphics format.
struct GfxFormatDesc
{
    uint8_t blockSize; // bytes per block (per pixel for 1 x 1 x 1 blocks)
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockDepth;
    uint32_t swizzleRed; // GfxFormatSwizzle values
    uint32_t swizzleGreen;
    uint32_t swizzleBlue;
    uint32_t swizzleAlpha;
    uint32_t fallbackFormat; // tried next when this one is not supported; 0 ends the chain
    uint32_t alphaFormat;    // a companion format with an alpha channel; no operation reads it
    int32_t textureFormat;   // the texture format of the same memory layout, 0 for none
    uint32_t renderTextureFormat; // 28 for none
    uint8_t colorComponents;
    uint8_t alphaComponents;
    uint8_t reserved0;
    uint8_t reserved1;
    const char* name; // the stored name of named and compressed formats, else empty
    uint16_t flags;   // GfxFormatFlags
    uint32_t reserved2;
};

// The graphics format for texture data of the format: colour space 0 linear, 1 sRGB (the
// linear one where the format has no sRGB form).
GfxFormat GetGfxFormat(int32_t format, int colorSpace);

const GfxFormatDesc& GetGfxFormatDesc(GfxFormat format);
int GetColorComponentCount(GfxFormat format);
int GetAlphaComponentCount(GfxFormat format);
bool IsAlphaOnlyFormat(GfxFormat format);
bool IsCompressedFormat(GfxFormat format);
bool IsDepthFormat(GfxFormat format);
bool IsStencilFormat(GfxFormat format);
bool IsFloatFormat(GfxFormat format);
bool IsSRGBFormat(GfxFormat format);
// Integer formats: the integer flag, or neither normalized nor float.
bool IsIntegerFormat(GfxFormat format);
bool IsFloat16Format(GfxFormat format); // float with 2 bytes per component
bool IsFloat32Format(GfxFormat format); // float with 4 bytes per component
int GetBlockBytes(GfxFormat format);
// 1, or for formats whose smallest level is one block the largest block edge.
int GetBlockMinimum(GfxFormat format);
int32_t GetTextureFormatFromGfxFormat(GfxFormat format);

// Bytes of one level of width x height; 0 when either is below 1.
size_t ComputeGfxFormatLevelSize(int32_t width, int32_t height, GfxFormat format);
size_t ComputeGfxFormatVolumeSize(int32_t width, int32_t height, int32_t depth, GfxFormat format);

// Converts depth slices of width x height from one graphics format into another; compressed
// sources are decoded by the software decompressor. sourceSize is the byte count of the source,
// checked before anything is read. False when nothing could be converted.
bool ConvertGfxFormatImage(GfxFormat sourceFormat, const void* source, size_t sourceSize, GfxFormat destinationFormat,
    void* destination, int32_t destinationRowBytes, int32_t width, int32_t height, int32_t depth);
// As above with the destination row bytes taken from the destination format.
bool ConvertGfxFormatImageDefaultPitch(GfxFormat sourceFormat, const void* source, size_t sourceSize,
    GfxFormat destinationFormat, void* destination, int32_t width, int32_t height, int32_t depth);

// "RGBA8 UNorm", "RGB Compressed DXT1 sRGB", "D24 UInt S8 UInt", ...
core::string DescribeGfxFormat(GfxFormat format);
// Prints the console line telling that the format is decoded on the CPU before upload.
void WarnFormatDecompressed(GfxFormat format);

// The usage bit a multisampled format must have and its sample count.
struct MultisampleUsage
{
    int usageBit;
    int sampleCount;
};
// index 0 to 3: {4, 1}, {5, 2}, {6, 4}, {7, 8}; other indices answer {0, 0}.
MultisampleUsage GetMultisampleUsage(int index);
