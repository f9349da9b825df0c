#include "Runtime/Graphics/TextureFormat.h"

namespace
{
constexpr TextureChannelDesc None{0, 0, 0};
constexpr TextureChannelDesc Channel(int bits, int shift)
{
    return TextureChannelDesc{static_cast<uint8_t>(bits), static_cast<uint8_t>(shift), ((1u << bits) - 1u) << shift};
}
constexpr TextureFormatDesc Integer(int bytes, TextureChannelDesc a, TextureChannelDesc r, TextureChannelDesc g,
    TextureChannelDesc b, TextureChannelDesc l = None)
{
    return TextureFormatDesc{true, false, false, static_cast<uint8_t>(bytes), l, a, r, g, b};
}
// Float and half formats: the channels are whole components, not bit fields of one integer.
constexpr TextureFormatDesc Float(int bytes, bool half)
{
    return TextureFormatDesc{false, !half, half, static_cast<uint8_t>(bytes), None, None, None, None, None};
}

constexpr TextureFormatDesc kRGBA32 = Integer(4, Channel(8, 24), Channel(8, 0), Channel(8, 8), Channel(8, 16));

struct Entry
{
    int32_t format;
    TextureFormatDesc desc;
};

constexpr Entry kEntries[] = {
    {kTexFormatAlpha8, Integer(1, Channel(8, 0), None, None, None)},
    {kTexFormatARGB4444, Integer(2, Channel(4, 12), Channel(4, 8), Channel(4, 4), Channel(4, 0))},
    {kTexFormatRGB24, Integer(3, None, Channel(8, 0), Channel(8, 8), Channel(8, 16))},
    {kTexFormatRGBA32, kRGBA32},
    {kTexFormatARGB32, Integer(4, Channel(8, 0), Channel(8, 8), Channel(8, 16), Channel(8, 24))},
    {kTexFormatARGBFloat, Float(16, false)},
    {kTexFormatRGB565, Integer(2, None, Channel(5, 11), Channel(6, 5), Channel(5, 0))},
    {kTexFormatBGR24, Integer(3, None, Channel(8, 16), Channel(8, 8), Channel(8, 0))},
    {kTexFormatRGBA4444, Integer(2, Channel(4, 0), Channel(4, 12), Channel(4, 8), Channel(4, 4))},
    {kTexFormatBGRA32, Integer(4, Channel(8, 24), Channel(8, 16), Channel(8, 8), Channel(8, 0))},
    {kTexFormatRHalf, Float(2, true)},
    {kTexFormatRGHalf, Float(4, true)},
    {kTexFormatRGBAHalf, Float(8, true)},
    {kTexFormatRFloat, Float(4, false)},
    {kTexFormatRGFloat, Float(8, false)},
    {kTexFormatRGBAFloat, Float(16, false)},
    {kTexFormatYUY2, Integer(2, None, None, None, None)},
    {kTexFormatRGBFloat, Float(12, false)},
    {kTexFormatRG16, Integer(2, None, Channel(8, 0), Channel(8, 8), None)},
    {kTexFormatR8, Integer(1, None, Channel(8, 0), None, None)},
    {kTexFormatABGR32, Integer(4, Channel(8, 0), Channel(8, 24), Channel(8, 16), Channel(8, 8))},
    {kTexFormatARGB1555, Integer(2, Channel(1, 15), Channel(5, 10), Channel(5, 5), Channel(5, 0))},
};
}

const TextureFormatDesc& GetTextureFormatDesc(int32_t format)
{
    for (const Entry& entry : kEntries)
        if (entry.format == format)
            return entry.desc;
    return kRGBA32;
}
