// Texture format ids and the descriptor table of their pixel layouts: bytes per pixel, component
// kind and the bits, shift and mask of each channel within a pixel read as a little-endian
// integer. Constant tables; any thread.
#pragma once

#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGBFloat = 23,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    kTexFormatABGR32 = 1000,    // internal
    kTexFormatLuminance8 = 1001, // internal, conversion target only
    kTexFormatARGB1555 = 1002,  // internal
};

struct TextureChannelDesc
{
    uint8_t bits;  // 0 when the format lacks the channel
    uint8_t shift;
    uint32_t mask;
};

struct TextureFormatDesc
{
    bool isInteger;
    bool isFloat;
    bool isHalf;
    uint8_t bytesPerPixel;
    TextureChannelDesc luminance, alpha, red, green, blue;
};

// The format's descriptor; formats without an entry of their own (1001 included) get the one of
// kTexFormatRGBA32.
const TextureFormatDesc& GetTextureFormatDesc(int32_t format);
inline int GetBytesFromTextureFormat(int32_t format) { return GetTextureFormatDesc(format).bytesPerPixel; }
inline bool IsHalfFormat(int32_t format) { return format >= kTexFormatRHalf && format <= kTexFormatRGBAHalf; }
inline bool IsFloatFormat(int32_t format)
{
    return format == kTexFormatRFloat || format == kTexFormatRGFloat || format == kTexFormatRGBAFloat ||
        format == kTexFormatARGBFloat || format == kTexFormatRGBFloat;
}
