/*
 * Computes the byte sizes of images, mip levels and whole mip chains, and fills a chain in place
 * from its first level. The size functions build on one another: a chain sums its levels, and each
 * level is an image with halved dimensions. CreateMipMap expects the buffer to hold the full chain
 * with level 0 already written. It derives each level from the one just before it, shrinking
 * slices with a bilinear blit and, for volumes, averaging pairs of them.
 */
#include "Runtime/Graphics/MipMap.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace MipMapDetail
{
// The highest set bit of a nibble, -1 for 0.
constexpr int8_t kHighestBit[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};

// Halves the search range until v fits a nibble, adding up the shifts in base. For 300 (0x12C) the
// shift by 8 leaves 1, so the result is 8 + 0. Zero gives -1.
int HighestBit(uint32_t v)
{
    int base = 0;
    if (v >> 16)
    {
        v >>= 16;
        base += 16;
    }
    if (v >> 8)
    {
        v >>= 8;
        base += 8;
    }
    if (v >> 4)
    {
        v >>= 4;
        base += 4;
    }
    return base + kHighestBit[v];
}

// Blocks along one axis of a positive size (32-bit division: sizes are below 2^31).
inline uint64_t Blocks(int64_t size, uint32_t edge)
{
    // Rounds up without the overflow that size + edge - 1 could cause: 5 pixels with edge 4 give 4
    // / 4 + 1 = 2. The size must be positive, since 0 would wrap around. The 64-bit result keeps
    // the callers' products from overflowing 32 bits.
    return (static_cast<uint32_t>(size) - 1) / edge + 1;
}
}

// Levels are counted down to 1 x 1 x 1 along the largest axis, each halving rounded down: 300
// gives 8 + 1 = 9 levels (300, 150, 75, 37, 18, 9, 4, 2, 1). If all three sizes are 0 the count is
// 0.
int CalculateMipMapCount3D(uint32_t width, uint32_t height, uint32_t depth)
{
    const uint32_t largest = std::max(width, std::max(height, depth));
    return largest == 0 ? 0 : 1 + MipMapDetail::HighestBit(largest);
}

size_t CalculateImageSize(int32_t width, int32_t height, int32_t format)
{
    using MipMapDetail::Blocks;
    if (width <= 0 || height <= 0)
        return 0;
    // Widened so that the products below are formed in 64 bits.
    const int64_t w = width, h = height;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatBC4:
    case kTexFormatATC_RGB4:
        return Blocks(w, 4) * Blocks(h, 4) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatBC6H:
    case kTexFormatBC7:
    case kTexFormatBC5:
    case kTexFormatATC_RGBA8:
        return Blocks(w, 4) * Blocks(h, 4) * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // Small images are charged as 16 x 8 pixels at 2 bits, which is 32 bytes; the 4-bit
        // variants below reach the same minimum with 8 x 8. Adding 7 rounds up to whole bytes.
        return static_cast<size_t>((static_cast<uint64_t>(std::max<int64_t>(w, 16)) * std::max<int64_t>(h, 8) * 2 + 7) / 8);
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return static_cast<size_t>((static_cast<uint64_t>(std::max<int64_t>(w, 8)) * std::max<int64_t>(h, 8) * 4 + 7) / 8);
    // ETC and EAC data is whole 4 x 4 blocks, partial ones included.
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
    case kTexFormatETC_RGB4_Variant:
        return Blocks(w, 4) * Blocks(h, 4) * 8;
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
    case kTexFormatETC_RGBA8_Variant:
        return Blocks(w, 4) * Blocks(h, 4) * 16;
    case kTexFormatYUV16:
        return static_cast<size_t>(w * h * 2);
    case kTexFormatASTC_RGB_4x4:
    case kTexFormatASTC_RGBA_4x4:
        return Blocks(w, 4) * Blocks(h, 4) * 16;
    case kTexFormatASTC_RGB_5x5:
    case kTexFormatASTC_RGBA_5x5:
        // Each block takes 16 bytes whatever its footprint, so larger footprints mean fewer bytes:
        // 256 x 256 needs 52 x 52 blocks here, 43264 bytes.
        return Blocks(w, 5) * Blocks(h, 5) * 16;
    case kTexFormatASTC_RGB_6x6:
    case kTexFormatASTC_RGBA_6x6:
        return Blocks(w, 6) * Blocks(h, 6) * 16;
    case kTexFormatASTC_RGB_8x8:
    case kTexFormatASTC_RGBA_8x8:
        return Blocks(w, 8) * Blocks(h, 8) * 16;
    case kTexFormatASTC_RGB_10x10:
    case kTexFormatASTC_RGBA_10x10:
        return Blocks(w, 10) * Blocks(h, 10) * 16;
    case kTexFormatASTC_RGB_12x12:
    case kTexFormatASTC_RGBA_12x12:
        return Blocks(w, 12) * Blocks(h, 12) * 16;
    default:
        // Formats without a block layout above are sized as rows times the bytes of one row.
        return static_cast<size_t>(static_cast<uint64_t>(h) * GetRowBytesFromWidthAndFormat(width, format));
    }
}

size_t CalculateMipLevelSize(int32_t width, int32_t height, int32_t format, int level)
{
    // Masked because shifting a 32-bit value by 32 or more is undefined.
    const int shift = level & 31;
    // Each axis stops at 1 on its own: 8 x 2 at level 2 is 2 x 1.
    return CalculateImageSize(std::max(1, width >> shift), std::max(1, height >> shift), format);
}

// Levels are packed without padding, and levelCount is not capped at the 1 x 1 level. A count of 0
// or less gives 0.
size_t CalculateMipMapChainSize(int32_t width, int32_t height, int32_t format, int levelCount)
{
    if (width == 0 || height == 0)
        return 0;
    size_t total = 0;
    for (int k = 0; k < levelCount; ++k)
        total += CalculateMipLevelSize(width, height, format, k);
    return total;
}

size_t CalculateFullMipMapChainSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Depth 1, so this covers two-dimensional images only. An 8 x 8 DXT1 image has four levels of
    // 32, 8, 8 and 8 bytes, 56 in total, because a partial block costs a whole one.
    return CalculateMipMapChainSize(width, height, format,
        CalculateMipMapCount3D(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1));
}

namespace MipMapDetail
{
// Averages slice b into slice a (count pixels of the format), in place.
void AverageSlices(uint8_t* a, const uint8_t* b, size_t count, int32_t format)
{
    const size_t bytes = count * static_cast<size_t>(GetBytesPerPixel(format));
    if (IsHalfFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t x, y;
            std::memcpy(&x, a + i, 2);
            std::memcpy(&y, b + i, 2);
            // Averaged as floats, since the bit patterns of halves cannot be averaged as integers.
            // FloatToHalf needs its table, which CreateMipMap initialises before coming here.
            const uint16_t mean = FloatToHalf((HalfToFloat(x) + HalfToFloat(y)) * 0.5f);
            std::memcpy(a + i, &mean, 2);
        }
        return;
    }
    if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, b + i, 4);
            const float mean = (x + y) * 0.5f;
            std::memcpy(a + i, &mean, 4);
        }
        return;
    }
    const TextureFormatDesc& desc = GetTextureFormatDesc(format);
    // Two-byte pixels made of whole 8-bit channels do not count as packed; the byte loop at the
    // end handles them.
    const bool packed16 = desc.bytesPerPixel == 2 && (desc.red.bits % 8 != 0 || desc.alpha.bits % 8 != 0);
    if (packed16)
    {
        // Packed 16-bit pixels: each field on its own, so no field carries into its neighbour.
        const TextureChannelDesc* channels[4] = {&desc.alpha, &desc.red, &desc.green, &desc.blue};
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t x, y;
            std::memcpy(&x, a + i, 2);
            std::memcpy(&y, b + i, 2);
            uint32_t mean = 0;
            // Fields are shifted down, averaged and shifted back, rounding down: 31 and 30 give 61
            // >> 1 = 30. A zero mask marks a channel the format lacks.
            for (const TextureChannelDesc* channel : channels)
                if (channel->mask != 0)
                    mean |= ((((x & channel->mask) >> channel->shift) + ((y & channel->mask) >> channel->shift)) >> 1)
                        << channel->shift;
            const uint16_t out = static_cast<uint16_t>(mean);
            std::memcpy(a + i, &out, 2);
        }
        return;
    }
    // The sum is formed as int, so 255 + 254 does not wrap; halving rounds down to 254.
    for (size_t i = 0; i < bytes; ++i)
        a[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
}
}

void CreateMipMap(uint8_t* buffer, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    if (width == 0 || height == 0)
    {
        WarningString(Format("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height));
        return;
    }
    // Negative sizes, a null buffer and unsupported formats return without a message, unlike the
    // zero sizes above.
    if (width < 0 || height < 0 || buffer == nullptr || !ImageRef::IsSupportedFormat(format))
        return;
    // Zero or negative depth counts as a single slice.
    depth = std::max(depth, 1);
    const int count = CalculateMipMapCount3D(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
        static_cast<uint32_t>(depth));
    if (count < 2)
        return;
    InitializeFloatToHalfTable();
    const size_t b = static_cast<size_t>(GetBytesPerPixel(format));
    uint8_t* temp = nullptr;
    uint8_t* p = buffer;
    int32_t w = width, h = height, d = depth;
    for (int level = 0; level < count - 1; ++level)
    {
        // Odd sizes round down and an axis that has reached 1 stays there.
        const int32_t w2 = std::max(1, w / 2), h2 = std::max(1, h / 2), d2 = std::max(1, d / 2);
        const size_t slice = static_cast<size_t>(w) * h * b, slice2 = static_cast<size_t>(w2) * h2 * b;
        // The next level starts right after the d slices of this one. For 4 x 4 x 4 pixels of 4
        // bytes, level 1 begins at byte 256 and level 2 at byte 288.
        uint8_t* q = p + slice * d;
        if (d < 2)
        {
            const ImageRef source(w, h, static_cast<int32_t>(w * b), format, p);
            ImageRef destination(w2, h2, static_cast<int32_t>(w2 * b), format, q);
            destination.BlitImage(source, kBlitBilinear);
        }
        else
        {
            // One allocation serves the whole chain: depth only shrinks, so a volume gets here
            // first at level 0, when slice2 is largest. Failure therefore leaves level 0 intact
            // and the rest unwritten.
            if (temp == nullptr)
            {
                temp = static_cast<uint8_t*>(ONDREL_MALLOC_NULL(kMemTempAlloc, slice2 + b));
                if (temp == nullptr)
                {
                    ErrorString(Format("Could not allocate a mip-map slice of %d x %d pixels", w2, h2));
                    return;
                }
            }
            ImageRef scratch(w2, h2, static_cast<int32_t>(w2 * b), format, temp);
            for (int32_t j = 0; j < d2; ++j)
            {
                // Output slice j comes from input slices 2j and 2j + 1. With an odd depth the last
                // slice is unused: 5 slices give 2, made from slices 0 to 3.
                const ImageRef first(w, h, static_cast<int32_t>(w * b), format, p + 2 * j * slice);
                const ImageRef second(w, h, static_cast<int32_t>(w * b), format, p + (2 * j + 1) * slice);
                ImageRef out(w2, h2, static_cast<int32_t>(w2 * b), format, q + j * slice2);
                out.BlitImage(first, kBlitBilinear);
                scratch.BlitImage(second, kBlitBilinear);
                // Both slices are already reduced to w2 x h2 here, one in its final place and one
                // in temp, so the average finishes the third axis.
                MipMapDetail::AverageSlices(q + j * slice2, temp, static_cast<size_t>(w2) * h2, format);
            }
        }
        // The level just written becomes the source of the next, so levels must be made in this
        // order.
        p = q;
        w = w2;
        h = h2;
        d = d2;
    }
    // Stays null when the image has a single slice.
    if (temp)
        FreeMemory(temp, kMemTempAlloc);
}
