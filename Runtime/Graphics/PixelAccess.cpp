/*
 * Converts single pixels between texture formats and two colour types, and builds on that to read,
 * sample and write rectangles of raw image data. The rectangle routines check their arguments
 * first, then run a one-pixel codec or a row shortcut over each row. Compressed data takes another
 * path: DecompressBlockRectangle decodes the blocks around the rectangle into a temporary RGBA32
 * buffer, which its caller copies from and then releases with FreeDecodedBlocks. Failed reads
 * return false or white, and failed writes return false. Writing half floats depends on a
 * conversion table that is filled once, on first use.
 */
#include "Runtime/Graphics/PixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace PixelAccessDetail
{
const char* const kUnsupportedRead =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char* const kUnsupportedWrite = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kNotPartiallyDecodable =
    "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";

// The plain formats a rectangle read takes (block formats decode through their own path).
bool IsRectangleReadFormat(int format)
{
    // The list is narrower than what the codecs can unpack: ARGB4444 or RFloat is refused here,
    // yet GetPixelWrapped still reads it one pixel at a time.
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9e5Float: return true;
    default: return false;
    }
}

void EnsureHalfTable()
{
    // Threads that arrive during the first call wait until the table is complete, so none converts
    // with a half-filled one.
    static std::once_flag once;
    std::call_once(once, [] { InitializeFloatToHalfTable(); });
}

inline uint16_t Load16(const uint8_t* p)
{
    // Built from bytes, so p needs no alignment and the low byte comes first on any host: 0x34,
    // 0x12 gives 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void Store16(uint8_t* p, uint32_t v)
{
    // Bits above the low 16 are dropped, so callers must keep their fields within 16 bits.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t Load32(const uint8_t* p)
{
    // The copy avoids an unaligned or wrongly typed access through p; the value takes the host's
    // byte order.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float LoadFloat(const uint8_t* p, int index)
{
    float v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
}
inline void StoreFloat(uint8_t* p, int index, float v)
{
    std::memcpy(p + index * 4, &v, 4);
}
inline float LoadHalf(const uint8_t* p, int index)
{
    return HalfToFloat(Load16(p + index * 2));
}
inline void StoreHalf(uint8_t* p, int index, float v)
{
    Store16(p + index * 2, FloatToHalf(v));
}

// The half and float layouts: as many of r, g, b, a as the format holds.
void StoreWideChannels(uint8_t* p, const float (&v)[4], int format)
{
    switch (format)
    {
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    {
        EnsureHalfTable();
        const int n = format == kTexFormatRHalf ? 1 : format == kTexFormatRGHalf ? 2 : 4;
        for (int i = 0; i < n; ++i)
            StoreHalf(p, i, v[i]);
        return;
    }
    // Whatever is not named below is written as four floats, 16 bytes, so callers must pass half
    // and float formats alone; both packers ensure this by their case labels.
    default:
    {
        const int n = format == kTexFormatRFloat ? 1 : format == kTexFormatRGFloat ? 2 : format == kTexFormatRGBFloat ? 3 : 4;
        for (int i = 0; i < n; ++i)
            StoreFloat(p, i, v[i]);
        return;
    }
    }
}

// Channel quantisation of the float packer: 0 below 0 (and for NaN), else min(x, 1) * n rounded.
inline uint32_t Quantize(float x, int n)
{
    // The negated test also catches NaN, which fails every comparison and whose conversion to an
    // integer would be undefined. For the rest, 0.5 with n = 31 gives 15.5 + 0.5 = 16.
    if (!(x >= 0.0f))
        return 0;
    return static_cast<uint32_t>(std::min(x, 1.0f) * static_cast<float>(n) + 0.5f);
}

inline uint8_t Expand5(uint32_t v)
{
    // Adds the top three bits again at the bottom so that the full range is reached: 31 gives 248
    // + 7 = 255, and 16 gives 128 + 4 = 132.
    return static_cast<uint8_t>(v * 8 + v / 4);
}

inline bool IsPVRTC(int format)
{
    // A range test, here and in IsASTC, so it holds only while the enum keeps these formats next
    // to each other.
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

inline bool IsASTC(int format)
{
    return format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12;
}

// The real block edge: the format table rounds ASTC data sizes per pixel, but its blocks are
// 4 to 12 pixels on a side.
int DecodeBlockEdge(int format)
{
    // The six edges repeat after the first six formats, hence the modulo: the format 7 places
    // after the first has index 1 and an edge of 5.
    static const int kAstcEdges[6] = {4, 5, 6, 8, 10, 12};
    if (IsASTC(format))
        return kAstcEdges[(format - kTexFormatASTC_RGB_4x4) % 6];
    // At least 1, because DecompressBlockRectangle divides by the result.
    return std::max(GetTextureFormatBlockEdge(format), 1);
}

// Clamps or wraps one coordinate that lies outside 0 .. size - 1.
inline int WrapOrClamp(int value, int size, bool clamp)
{
    if (value >= 0 && value < size)
        return value;
    // With size 4, -3 becomes 0 and 9 becomes 3. An empty image gives 0 instead of -1.
    if (clamp)
        return size < 1 || value < 0 ? 0 : std::min(value, size - 1);
    if (size <= 0)
        return 0;
    // The remainder takes the sign of the value: with size 4, -1 leaves -1, and adding the size
    // gives 3.
    const int m = value % size;
    return m < 0 ? m + size : m;
}

inline ColorRGBAf Blend(const ColorRGBAf& a, const ColorRGBAf& b, float t)
{
    // At t = 0 the result is a, at t = 1 it is b; alpha is blended like the colour channels.
    const float s = 1.0f - t;
    return ColorRGBAf(a.r * s + b.r * t, a.g * s + b.g * t, a.b * s + b.b * t, a.a * s + b.a * t);
}

inline ColorRGBAf ToFloat(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The rectangle test of the readers: the last applicable text is the one reported.
bool CheckReadRectangle(int width, int height, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The sums are 64-bit because x + w can pass the int range for large arguments and would then
    // seem to lie inside.
    const int64_t right = static_cast<int64_t>(x) + w;
    const int64_t bottom = static_cast<int64_t>(y) + h;
    if (x >= 0 && y >= 0 && right <= width && bottom <= height)
        return true;
    // At least one of the four tests below holds, since the combined one above failed, so the
    // message is never left empty.
    core::string message;
    if (x < 0)
        message = Format("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        message = Format("Texture rectangle is out of bounds (%d < 0)", y);
    if (right > width)
        message = Format("Texture rectangle is out of bounds (%d + %d > %d)", x, w, width);
    if (bottom > height)
        message = Format("Texture rectangle is out of bounds (%d + %d > %d)", y, h, height);
    ErrorString(message);
    return false;
}

// Copies a decoded block area (RGBA32) into the rectangle's colours.
template<class Color, class Convert>
void CopyDecodedArea(const DecodedBlockArea& area, int x, int y, int w, int h, Color* colors, Convert convert)
{
    // The area starts on a block border, not at the rectangle: with 4-pixel blocks and x = 5 the
    // origin is 4 and ox is 1.
    const int ox = x - area.originX, oy = y - area.originY;
    for (int row = 0; row < h; ++row)
    {
        // rowLength counts pixels of the decoded area, which can be wider than the rectangle, so
        // each row start is computed anew.
        const uint8_t* source = area.pixels + (static_cast<size_t>(oy + row) * area.rowLength + ox) * 4;
        for (int column = 0; column < w; ++column, source += 4)
            *colors++ = convert(ColorRGBA32(source[0], source[1], source[2], source[3]));
    }
}

// Reads the compressed rectangle; false with the message when the format does not allow it.
template<class Color, class Convert>
bool GetCompressedPixels(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h, Color* colors,
    Convert convert)
{
    // PVRTC is accepted only for the entire image; a smaller rectangle is refused with the message
    // below.
    const bool whole = x == 0 && y == 0 && w == width && h == height;
    if (!IsPartiallyDecodableFormat(format) && !(IsPVRTC(format) && whole))
    {
        ErrorString(kNotPartiallyDecodable);
        return false;
    }
    DecodedBlockArea area;
    // A failed decode has already released its buffer, so there is nothing to free on this way
    // out.
    if (!DecompressBlockRectangle(data, width, height, format, x, y, w, h, area))
        return false;
    CopyDecodedArea(area, x, y, w, h, colors, convert);
    FreeDecodedBlocks(area);
    return true;
}

// The rectangle read both colour types share: the checks, the block formats through `convert`,
// then each row of a plain format through `readRow`(first source pixel, first colour of the row).
template<class Color, class Convert, class ReadRow>
bool ReadRectangle(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h, Color* colors, Convert convert,
    ReadRow readRow)
{
    // After this check x, y, w and h are non-negative and within the image, which the conversions
    // to size_t further down rely on.
    if (!CheckReadRectangle(width, height, x, y, w, h))
        return false;
    if (IsCompressedTextureFormat(format))
        return GetCompressedPixels(data, width, height, format, x, y, w, h, colors, convert);
    // Must come after the compressed branch, since block formats are not in the list and would be
    // refused here.
    if (!IsRectangleReadFormat(format))
    {
        ErrorString(kUnsupportedRead);
        return false;
    }
    const size_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const size_t bpp = static_cast<size_t>(GetBytesPerPixel(format));
    // The source moves by whole image rows, while the colours are packed w to a row. For RGBA32, x
    // = 3 starts 12 bytes into the row.
    for (int row = 0; row < h; ++row, colors += w)
        readRow(data + static_cast<size_t>(y + row) * rowBytes + static_cast<size_t>(x) * bpp, colors);
    return true;
}
} // namespace PixelAccessDetail

// True for formats whose blocks can be decoded apart from the rest of the image. PVRTC gets false,
// and GetCompressedPixels admits it separately.
bool IsPartiallyDecodableFormat(int format)
{
    // The crunched ETC formats (64, 65) have no block decoder: their data is a Crunch stream.
    return format == kTexFormatETC_RGB4 || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8) ||
        PixelAccessDetail::IsASTC(format);
}

// ---- codecs ----

bool UnpackPixel32(const uint8_t* p, int format, ColorRGBA32& out)
{
    using namespace PixelAccessDetail;
    // Channels the format does not hold come out as 255, so Alpha8 gives white with the stored
    // alpha.
    switch (format)
    {
    case kTexFormatAlpha8: out = ColorRGBA32(255, 255, 255, p[0]); return true;
    case kTexFormatARGB4444:
    {
        const uint32_t v = Load16(p);
        // Multiplying by 17 repeats the four bits: 15 gives 255 and 8 gives 136, or 0x88.
        out = ColorRGBA32(((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17, ((v >> 12) & 15) * 17);
        return true;
    }
    case kTexFormatRGBA4444:
    {
        const uint32_t v = Load16(p);
        out = ColorRGBA32(((v >> 12) & 15) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
        return true;
    }
    case kTexFormatRGB24: out = ColorRGBA32(p[0], p[1], p[2], 255); return true;
    case kTexFormatBGR24: out = ColorRGBA32(p[2], p[1], p[0], 255); return true;
    case kTexFormatRGBA32: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return true;
    case kTexFormatARGB32: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return true;
    case kTexFormatBGRA32: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return true;
    case kTexFormatCPUColor32: out = ColorRGBA32(p[3], p[2], p[1], p[0]); return true;
    case kTexFormatRGB565:
    {
        const uint32_t v = Load16(p);
        const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // Green has six bits and gets its top two repeated: 63 gives 252 + 3 = 255, and 32 gives
        // 128 + 2 = 130.
        out = ColorRGBA32(Expand5(r), static_cast<uint8_t>(g * 4 + g / 16), Expand5(b), 255);
        return true;
    }
    case kTexFormatCPULuminance8: out = ColorRGBA32(p[0], p[0], p[0], 255); return true;
    case kTexFormatCPUARGB1555:
    {
        const uint32_t v = Load16(p);
        out = ColorRGBA32(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31), (v & 0x8000u) != 0 ? 255 : 0);
        return true;
    }
    // The two unpackers hand formats to each other. Their delegated lists must stay disjoint,
    // because a format delegated in both would recurse without end.
    case kTexFormatARGBFloat:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9e5Float:
    case kTexFormatRGBFloat:
    {
        ColorRGBAf color;
        UnpackPixelFloat(p, format, color);
        out = ColorRGBA32(color);
        return true;
    }
    // On failure out keeps its old value; GetImagePixel depends on the same behaviour in
    // UnpackPixelFloat.
    default: ErrorString(kUnsupportedRead); return false;
    }
}

bool UnpackPixelFloat(const uint8_t* p, int format, ColorRGBAf& out)
{
    using namespace PixelAccessDetail;
    // Reciprocals of 15, 31 and 63, the largest values of 4-, 5- and 6-bit fields, so a full field
    // comes out at about 1.
    const float kNibble = 0.06666667f, k5 = 0.032258064f, k6 = 0.015873017f;
    switch (format)
    {
    // Byte formats share the decoding of UnpackPixel32, which handles each of these itself. The
    // result needs no test for that reason.
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatBGRA32:
    case kTexFormatCPUColor32:
    case kTexFormatCPULuminance8:
    {
        ColorRGBA32 c;
        UnpackPixel32(p, format, c);
        out = ToFloat(c);
        return true;
    }
    case kTexFormatARGB4444:
    {
        const uint32_t v = Load16(p);
        out = ColorRGBAf(((v >> 8) & 15) * kNibble, ((v >> 4) & 15) * kNibble, (v & 15) * kNibble, ((v >> 12) & 15) * kNibble);
        return true;
    }
    case kTexFormatRGBA4444:
    {
        const uint32_t v = Load16(p);
        out = ColorRGBAf(((v >> 12) & 15) * kNibble, ((v >> 8) & 15) * kNibble, ((v >> 4) & 15) * kNibble, (v & 15) * kNibble);
        return true;
    }
    // Alpha is the first float in memory here, so the colour channels start at index 1.
    case kTexFormatARGBFloat: out = ColorRGBAf(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0)); return true;
    case kTexFormatRGB565:
    {
        const uint32_t v = Load16(p);
        out = ColorRGBAf((v >> 11) * k5, ((v >> 5) & 63) * k6, (v & 31) * k5, 1.0f);
        return true;
    }
    // Missing channels are 1, not 0: a one-channel texture reads as (r, 1, 1, 1).
    case kTexFormatRHalf: out = ColorRGBAf(LoadHalf(p, 0), 1.0f, 1.0f, 1.0f); return true;
    case kTexFormatRGHalf: out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), 1.0f, 1.0f); return true;
    case kTexFormatRGBAHalf: out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3)); return true;
    case kTexFormatRFloat: out = ColorRGBAf(LoadFloat(p, 0), 1.0f, 1.0f, 1.0f); return true;
    case kTexFormatRGFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), 1.0f, 1.0f); return true;
    case kTexFormatRGBAFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3)); return true;
    case kTexFormatRGB9e5Float: out = RGB9E5ToFloat(Load32(p)); return true;
    case kTexFormatRGBFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f); return true;
    case kTexFormatCPUARGB1555:
    {
        const uint32_t v = Load16(p);
        out = ColorRGBAf(((v >> 10) & 31) * k5, ((v >> 5) & 31) * k5, (v & 31) * k5, (v & 0x8000u) != 0 ? 1.0f : 0.0f);
        return true;
    }
    default: ErrorString(kUnsupportedRead); return false;
    }
}

bool PackPixel32(uint8_t* p, const ColorRGBA32& c, int format)
{
    using namespace PixelAccessDetail;
    const float kByte = 0.003921569f;
    // Unlike PackPixelFloat, this switch takes neither ARGBFloat nor RGB9e5Float; both end at the
    // error with p unwritten.
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = c.a; return true;
    // Fields are cut, not rounded: a byte of 15 becomes 0 here, while PackPixelFloat turns 15 /
    // 255 into 1.
    case kTexFormatARGB4444: Store16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)); return true;
    case kTexFormatRGBA4444: Store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4)); return true;
    case kTexFormatRGB24: p[0] = c.r, p[1] = c.g, p[2] = c.b; return true;
    case kTexFormatBGR24: p[0] = c.b, p[1] = c.g, p[2] = c.r; return true;
    case kTexFormatRGBA32: p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a; return true;
    case kTexFormatARGB32: p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b; return true;
    case kTexFormatBGRA32: p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a; return true;
    case kTexFormatCPUColor32: p[0] = c.a, p[1] = c.b, p[2] = c.g, p[3] = c.r; return true;
    case kTexFormatRGB565: Store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); return true;
    // The weighted sum is cut to a whole number and alpha is dropped: pure red, 255, gives 76.245
    // and is stored as 76.
    case kTexFormatCPULuminance8: p[0] = static_cast<uint8_t>(0.299f * c.r + 0.587f * c.g + 0.114f * c.b); return true;
    // The top bit of alpha decides: 128 and above sets the flag, 127 and below clears it.
    case kTexFormatCPUARGB1555: Store16(p, ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3) | ((c.a >> 7) << 15)); return true;
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGBFloat:
    {
        const float v[4] = {c.r * kByte, c.g * kByte, c.b * kByte, c.a * kByte};
        StoreWideChannels(p, v, format);
        return true;
    }
    default: ErrorString(kUnsupportedWrite); return false;
    }
}

bool PackPixelFloat(uint8_t* p, const ColorRGBAf& c, int format)
{
    using namespace PixelAccessDetail;
    // Quantize limits each value to its field's maximum, so the shifted fields can be joined
    // without masks: a red of 2.0 in four bits is 15.
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = static_cast<uint8_t>(Quantize(c.a, 255)); return true;
    case kTexFormatARGB4444:
        Store16(p, (Quantize(c.a, 15) << 12) | (Quantize(c.r, 15) << 8) | (Quantize(c.g, 15) << 4) | Quantize(c.b, 15));
        return true;
    case kTexFormatRGBA4444:
        Store16(p, (Quantize(c.r, 15) << 12) | (Quantize(c.g, 15) << 8) | (Quantize(c.b, 15) << 4) | Quantize(c.a, 15));
        return true;
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatBGRA32:
    case kTexFormatCPUColor32:
        // Quantised first and then stored by PackPixel32, so that the byte orders of these formats
        // are written down in one place.
        return PackPixel32(p,
            ColorRGBA32(static_cast<uint8_t>(Quantize(c.r, 255)), static_cast<uint8_t>(Quantize(c.g, 255)),
                static_cast<uint8_t>(Quantize(c.b, 255)), static_cast<uint8_t>(Quantize(c.a, 255))),
            format);
    case kTexFormatARGBFloat:
        StoreFloat(p, 0, c.a), StoreFloat(p, 1, c.r), StoreFloat(p, 2, c.g), StoreFloat(p, 3, c.b);
        return true;
    case kTexFormatRGB565: Store16(p, (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31)); return true;
    // These formats take the channels as they are, without clamping to 0 .. 1, so values above 1
    // and below 0 are passed on.
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGBFloat:
    {
        const float v[4] = {c.r, c.g, c.b, c.a};
        StoreWideChannels(p, v, format);
        return true;
    }
    case kTexFormatRGB9e5Float:
    {
        const uint32_t v = FloatToRGB9E5(c.r, c.g, c.b);
        std::memcpy(p, &v, 4);
        return true;
    }
    // The sum is clamped, not the channels: a red of 4 alone gives 1.196 and is stored as 255.
    case kTexFormatCPULuminance8: p[0] = static_cast<uint8_t>(Quantize(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 255)); return true;
    case kTexFormatCPUARGB1555:
        // With n = 1 the alpha flag is set from 0.5 upwards, since 0.5 + 0.5 reaches 1.
        Store16(p, (Quantize(c.r, 31) << 10) | (Quantize(c.g, 31) << 5) | Quantize(c.b, 31) | (Quantize(c.a, 1) << 15));
        return true;
    default: ErrorString(kUnsupportedWrite); return false;
    }
}

uint32_t FloatToRGB9E5(float r, float g, float b)
{
    // The largest value the format can hold. Capping here also keeps the exponent field within its
    // five bits: 65408 gives e = 15, mantissa 511 and field 31.
    const float kMax = 65408.0f; // 511 * 2^7
    // Negative values and NaN become 0, as the format has no sign.
    auto prepare = [kMax](float x) { return !(x > 0.0f) ? 0.0f : std::min(x, kMax); };
    r = prepare(r);
    g = prepare(g);
    b = prepare(b);
    // The three channels share one exponent, chosen for the largest, so much smaller channels lose
    // precision.
    const float m = std::max(std::max(r, g), b);
    uint32_t bits;
    std::memcpy(&bits, &m, 4);
    // Reads the power of two straight from the float's exponent bits. For 0 this gives -127, which
    // the next test raises to -16, the value stored as field 0.
    int e = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    if (e < -16)
        e = -16;
    // This step size puts the largest channel at 256 .. 512 steps. For 1.0, e is 0, s is 1/256,
    // the mantissa is 256 and the field is 16.
    float s = std::ldexp(1.0f, e - 8);
    int field = e + 16;
    // Rounding can reach 512, one more than nine bits hold. For 1.999 the quotient is 511.744,
    // which rounds to 512; the step doubles to 1/128, the mantissa becomes 256 and the field 17.
    if (std::floor(static_cast<double>(m / s) + 0.5) == 512.0)
    {
        s *= 2.0f;
        field = e + 17;
    }
    auto mantissa = [s](float x) { return static_cast<uint32_t>(std::floor(x / s + 0.5f)) & 0x1FFu; };
    return mantissa(r) | (mantissa(g) << 9) | (mantissa(b) << 18) | ((static_cast<uint32_t>(field) & 31u) << 27);
}

ColorRGBAf RGB9E5ToFloat(uint32_t v)
{
    // Reverses the offsets of FloatToRGB9E5: field 16 gives 2^-8, and a mantissa of 256 then reads
    // as 1.0. Alpha is not stored and reads as 1.
    const float scale = std::ldexp(1.0f, static_cast<int>(v >> 27) - 24);
    return ColorRGBAf((v & 0x1FFu) * scale, ((v >> 9) & 0x1FFu) * scale, ((v >> 18) & 0x1FFu) * scale, 1.0f);
}

// ---- raw data ----

ColorRGBAf GetImagePixel(const ImageRef& view, int x, int y)
{
    // White stands in for a format that UnpackPixelFloat refuses. The coordinates are not checked
    // here: callers bring x and y into the image first.
    ColorRGBAf color = PixelAccessDetail::kWhite;
    const int format = view.GetFormat();
    UnpackPixelFloat(view.GetRowPtr(y) + static_cast<size_t>(x) * GetBytesPerPixel(format), format, color);
    return color;
}

ColorRGBAf GetPixelWrapped(const uint8_t* data, int width, int height, int format, bool clampU, bool clampV, int x, int y)
{
    using namespace PixelAccessDetail;
    // Runs before the size test further down, which works because WrapOrClamp returns 0 for an
    // empty image rather than dividing by its size.
    x = WrapOrClamp(x, width, clampU);
    y = WrapOrClamp(y, height, clampV);
    if (IsCompressedTextureFormat(format))
    {
        if (!IsPartiallyDecodableFormat(format))
        {
            ErrorString(kUnsupportedRead);
            return kWhite;
        }
        DecodedBlockArea area;
        // Even one pixel costs the decoding of its entire block, so reading many this way is slow;
        // GetImagePixels decodes a rectangle at once.
        if (!DecompressBlockRectangle(data, width, height, format, x, y, 1, 1, area))
            return kWhite;
        const uint8_t* p = area.pixels + (static_cast<size_t>(y - area.originY) * area.rowLength + (x - area.originX)) * 4;
        // The colour is copied out before the buffer holding it is released.
        const ColorRGBAf color = ToFloat(ColorRGBA32(p[0], p[1], p[2], p[3]));
        FreeDecodedBlocks(area);
        return color;
    }
    if (width <= 0 || height <= 0)
        return kWhite;
    // ImageRef takes a writable pointer; the view made here is only read through.
    const ImageRef view(width, height, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(width, format)), format, const_cast<uint8_t*>(data));
    return GetImagePixel(view, x, y);
}

ColorRGBAf GetPixelBilinear(const uint8_t* data, int width, int height, int format, bool clampU, bool clampV, float u, float v)
{
    using namespace PixelAccessDetail;
    // There is no half-pixel shift: with width 4, u = 0.5 gives 2.0, which is pixel 2 alone and
    // not a mix of 1 and 2.
    float fx = static_cast<float>(width) * u;
    float fy = static_cast<float>(height) * v;
    // Coordinates from scripts: nothing that is not finite, or too large for an int, is converted.
    if (!std::isfinite(fx) || !std::isfinite(fy) || width <= 0 || height <= 0)
        return kWhite;
    const float kLimit = 1073741824.0f; // 2^30
    // Within the limit ix + 1 cannot overflow. Beyond it, clamping moves the point just outside
    // the edge, where both neighbours clamp to the same pixel, and wrapping keeps the remainder,
    // which names the same pixel.
    auto bring = [kLimit](float f, int size, bool clamp) {
        if (std::fabs(f) <= kLimit)
            return f;
        return clamp ? (f < 0.0f ? -2.0f : static_cast<float>(size) + 2.0f) : std::fmod(f, static_cast<float>(size));
    };
    fx = bring(fx, width, clampU);
    fy = bring(fy, height, clampV);
    // The conversion cuts towards zero, so negative values are lowered first to round down: -0.25
    // becomes about -1.25, then -1, and tx is 0.75.
    const int ix = static_cast<int>(fx >= 0.0f ? fx : fx - 0.99999994f);
    const int iy = static_cast<int>(fy >= 0.0f ? fy : fy - 0.99999994f);
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    ColorRGBAf s[4];
    if (IsCompressedTextureFormat(format))
    {
        if (!IsPartiallyDecodableFormat(format))
        {
            ErrorString(kUnsupportedRead);
            return kWhite;
        }
        // With the four pixels inside the image one decode serves them; at an edge each neighbour
        // is wrapped or clamped on its own and decoded separately.
        if (ix >= 0 && iy >= 0 && ix + 1 < width && iy + 1 < height)
        {
            if (!GetImagePixels(data, width, height, format, ix, iy, 2, 2, s))
                return kWhite;
        }
        else
        {
            // Bit 0 of i picks the column and bit 1 the row, the same order GetImagePixels fills,
            // so the blend below suits both branches.
            for (int i = 0; i < 4; ++i)
                s[i] = GetPixelWrapped(data, width, height, format, clampU, clampV, ix + (i & 1), iy + (i >> 1));
        }
    }
    else
    {
        const ImageRef view(width, height, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(width, format)), format, const_cast<uint8_t*>(data));
        for (int i = 0; i < 4; ++i)
            s[i] = GetImagePixel(view, WrapOrClamp(ix + (i & 1), width, clampU), WrapOrClamp(iy + (i >> 1), height, clampV));
    }
    // Mixes along x within the upper and the lower pair, then along y between the two results.
    return Blend(Blend(s[0], s[1], tx), Blend(s[2], s[3], tx), ty);
}

bool GetImagePixels(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h, ColorRGBAf* colors)
{
    using namespace PixelAccessDetail;
    // Used just by the row reader, which compressed data never reaches.
    const int bpp = GetBytesPerPixel(format);
    return ReadRectangle(data, width, height, format, x, y, w, h, colors, [](const ColorRGBA32& c) { return ToFloat(c); },
        [&](const uint8_t* source, ColorRGBAf* out) {
            // The row copy relies on ColorRGBAf being four floats in r, g, b, a order, exactly as
            // the format stores them.
            if (format == kTexFormatRGBAFloat)
                std::memcpy(out, source, static_cast<size_t>(w) * sizeof(ColorRGBAf));
            else
                for (int column = 0; column < w; ++column, source += bpp)
                    UnpackPixelFloat(source, format, *out++);
        });
}

bool GetImagePixels32(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h, ColorRGBA32* colors)
{
    using namespace PixelAccessDetail;
    const int bpp = GetBytesPerPixel(format);
    return ReadRectangle(data, width, height, format, x, y, w, h, colors, [](const ColorRGBA32& c) { return c; },
        [&](const uint8_t* source, ColorRGBA32* out) {
            // Common formats get their own loops to spare a call and a format switch for each
            // pixel; the colours must match what UnpackPixel32 would give.
            switch (format)
            {
            case kTexFormatRGBA32: std::memcpy(out, source, static_cast<size_t>(w) * 4); break;
            case kTexFormatARGB32:
                for (int column = 0; column < w; ++column, source += 4)
                    *out++ = ColorRGBA32(source[1], source[2], source[3], source[0]);
                break;
            case kTexFormatRGB24:
                for (int column = 0; column < w; ++column, source += 3)
                    *out++ = ColorRGBA32(source[0], source[1], source[2], 255);
                break;
            case kTexFormatRGBAHalf:
            case kTexFormatRGBAFloat:
            case kTexFormatRGB9e5Float:
                for (int column = 0; column < w; ++column, source += bpp)
                {
                    ColorRGBAf color;
                    UnpackPixelFloat(source, format, color);
                    *out++ = ColorRGBA32(color);
                }
                break;
            // Alpha8, RGB565 and BGRA32 arrive here, as ReadRectangle has refused the rest.
            // UnpackPixel32 knows all three, so its result is ignored.
            default:
                for (int column = 0; column < w; ++column, source += bpp)
                    UnpackPixel32(source, format, *out++);
                break;
            }
        });
}

// Makes its checks before the first write, so a refused call leaves the image unchanged. Colours
// are read row by row, packed w to a row.
bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int w, int h, int colorCount, const ColorRGBAf* colors)
{
    using namespace PixelAccessDetail;
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    if (w <= 0 || h <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is 64-bit, since 65536 * 65536 would not fit an int. Surplus colours are
    // ignored.
    if (static_cast<int64_t>(colorCount) < static_cast<int64_t>(w) * h || colors == nullptr)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    const int64_t right = static_cast<int64_t>(x) + w, bottom = static_cast<int64_t>(y) + h;
    if (x < 0 || y < 0 || right < 0 || bottom > height || right > width || bottom < 0)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Differs from the readable list: BGRA32 is missing, while RHalf, RGHalf, RFloat and RGFloat
    // are added. PackPixelFloat must handle each format let through, because its result is not
    // tested below.
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    case kTexFormatRGB9e5Float:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf: break;
    default: ErrorString(kUnsupportedWrite); return false;
    }
    const size_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const int bpp = GetBytesPerPixel(format);
    for (int row = 0; row < h; ++row)
    {
        uint8_t* target = data + static_cast<size_t>(y + row) * rowBytes + static_cast<size_t>(x) * bpp;
        if (format == kTexFormatRGBAFloat)
        {
            std::memcpy(target, colors, static_cast<size_t>(w) * sizeof(ColorRGBAf));
            // The copy bypasses the pixel loop that otherwise advances colors, so it is moved on
            // by hand.
            colors += w;
            continue;
        }
        for (int column = 0; column < w; ++column, target += bpp)
            PackPixelFloat(target, *colors++, format);
    }
    return true;
}

// Decodes the smallest block-aligned area that covers the rectangle. The caller must have placed
// the rectangle inside the image, as x and y are not tested here. On true the caller owns
// area.pixels and must pass the area to FreeDecodedBlocks; on false nothing is left allocated.
bool DecompressBlockRectangle(const uint8_t* data, int width, int height, int format, int x, int y, int rectangleWidth,
    int rectangleHeight, DecodedBlockArea& area)
{
    using namespace PixelAccessDetail;
    // Reset before any return, so a failed call leaves no pointer from earlier use in the area.
    area = DecodedBlockArea();
    if (data == nullptr || width <= 0 || height <= 0 || rectangleWidth <= 0 || rectangleHeight <= 0)
        return false;
    const size_t levelSize = CalculateImageSize(width, height, format);
    if (IsPVRTC(format))
    {
        // PVRTC is decoded as an entire image whatever rectangle was asked for, so one row of the
        // buffer is one image row.
        uint8_t* pixels = static_cast<uint8_t*>(ONDREL_MALLOC(kMemTempAlloc, static_cast<size_t>(width) * height * 4));
        if (!DecompressTextureData(format, kTexFormatRGBA32, width, height, data, levelSize, width, height, pixels))
        {
            ONDREL_FREE(kMemTempAlloc, pixels);
            return false;
        }
        area.pixels = pixels;
        area.blockEdge = width;
        area.rowLength = width;
        return true;
    }
    const int e = DecodeBlockEdge(format);
    // Rounds the start down and the end up to block borders: with e = 4, x = 5 and a width of 6,
    // x0 is 4 and areaWidth is 8, covering pixels 4 to 11.
    const int x0 = x / e * e, y0 = y / e * e;
    const int areaWidth = (x + rectangleWidth - x0 + e - 1) / e * e;
    const int areaHeight = (y + rectangleHeight - y0 + e - 1) / e * e;
    const size_t blockBytes = CalculateImageSize(e, e, format);
    // A partly filled block at the right edge is still stored whole: width 10 with e = 4 takes 3
    // blocks per row.
    const size_t blocksPerRow = static_cast<size_t>((width + e - 1) / e);
    const size_t columnOffset = static_cast<size_t>(x0 / e) * blockBytes;
    uint8_t* pixels = static_cast<uint8_t*>(ONDREL_MALLOC(kMemTempAlloc, static_cast<size_t>(areaWidth) * areaHeight * 4));
    // Goes one row of blocks at a time, because the wanted blocks are adjacent within a row, but
    // the next row starts a full image width of blocks later.
    for (int k = 0; k < areaHeight; k += e)
    {
        const size_t offset = static_cast<size_t>((y0 + k) / e) * blocksPerRow * blockBytes + columnOffset;
        uint8_t* destination = pixels + static_cast<size_t>(k) * areaWidth * 4;
        // The offset is tested first: the sizes are unsigned, so levelSize - offset would wrap to
        // a huge length. If any row fails, the rows already decoded are discarded with the buffer.
        if (offset >= levelSize ||
            !DecompressTextureData(format, kTexFormatRGBA32, areaWidth, e, data + offset, levelSize - offset, areaWidth, e, destination))
        {
            ONDREL_FREE(kMemTempAlloc, pixels);
            return false;
        }
    }
    area.pixels = pixels;
    area.blockEdge = e;
    area.rowLength = areaWidth;
    // Image coordinates of the buffer's first pixel; readers subtract them to find their own
    // pixels.
    area.originX = x0;
    area.originY = y0;
    return true;
}

void FreeDecodedBlocks(DecodedBlockArea& area)
{
    if (area.pixels != nullptr)
        ONDREL_FREE(kMemTempAlloc, area.pixels);
    // Clearing the pointer makes a second call on the same area do nothing.
    area.pixels = nullptr;
}
