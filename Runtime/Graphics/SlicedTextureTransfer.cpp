/*
 * Checks a sliced texture's stored fields in two stages. CheckShape validates sizes, format and
 * mip count and works out the byte size of the whole chain; CheckSizes then compares that with the
 * stored counts. CheckVolume and CheckSlices differ only in whether depth shrinks with each mip
 * level, and the first problem found is the one reported.
 */
#include "Runtime/Graphics/SlicedTextureTransfer.h"

#include <algorithm>

#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/Format.h"

namespace SlicedTextureTransfer
{
namespace
{
// The sizes, format and chain length; the size of one element's chain in `chain`.
core::string CheckShape(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount, bool volume, uint64_t& chain)
{
    chain = 0;
    constexpr int32_t kLimit = 16384;
    // Negative sizes have to be refused before the unsigned casts below, where they would turn
    // into huge values.
    if (width < 0 || height < 0 || depth < 0 || width > kLimit || height > kLimit || depth > kLimit)
        return Format("size %d x %d x %d", width, height, depth);
    // An empty texture passes whatever its format, with its chain left at 0.
    if (width == 0 && height == 0 && depth == 0)
        return mipCount == 1 || mipCount == 0 ? core::string() : Format("mip count %d", mipCount);
    if (!IsValidTextureFormat(format))
        return Format("format %d", format);
    // Slices do not shrink, so an array's slice count must not lengthen the permitted chain; a
    // volume's depth may.
    const int fullChain = CalculateMipMapCount3D(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
        volume ? static_cast<uint32_t>(depth) : 1u);
    if (mipCount < 1 || mipCount > std::max(fullChain, 1))
        return Format("mip count %d", mipCount);
    // Crunched data has no size that follows from the dimensions, so the chain stays 0 and
    // CheckSizes skips the comparison.
    if (IsCrunchedTextureFormat(format))
        return core::string();
    if (volume)
    {
        if (IsCompressedTextureFormat(format))
        {
            // Depth halves along with width and height but stops at 1: a depth of 4 over four
            // levels contributes 4, 2, 1 and 1 slices.
            for (int level = 0; level < mipCount; ++level)
                chain += static_cast<uint64_t>(CalculateImageSize(std::max(1, width >> level), std::max(1, height >> level), format)) *
                    static_cast<uint64_t>(std::max(1, depth >> level));
        }
        else
            chain = CalculateVolumeMipChainSize(mipCount, width, height, depth, format);
    }
    else
        chain = static_cast<uint64_t>(CalculateMipMapChainSize(width, height, format, mipCount)) * static_cast<uint64_t>(depth);
    return core::string();
}

core::string CheckSizes(uint64_t chain, int32_t format, uint32_t dataSize, uint32_t byteCount)
{
    // A byte count of 0 is accepted beside a non-zero data size, which is then still compared with
    // the chain.
    if (byteCount != 0 && byteCount != dataSize)
        return Format("%u bytes of image data, a data size of %u", byteCount, dataSize);
    // Nothing stored (a texture written without its CPU copy) holds together at any size.
    if (dataSize == 0 || IsCrunchedTextureFormat(format))
        return core::string();
    if (dataSize != chain)
        return Format("a data size of %u, %llu expected", dataSize, static_cast<unsigned long long>(chain));
    return core::string();
}
} // namespace

core::string CheckVolume(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t dataSize,
    uint32_t byteCount)
{
    uint64_t chain = 0;
    core::string problem = CheckShape(width, height, depth, format, mipCount, true, chain);
    return problem.empty() ? CheckSizes(chain, format, dataSize, byteCount) : problem;
}

core::string CheckSlices(int32_t width, int32_t height, int32_t slices, int32_t format, int32_t mipCount, uint32_t dataSize,
    uint32_t byteCount)
{
    uint64_t chain = 0;
    core::string problem = CheckShape(width, height, slices, format, mipCount, false, chain);
    return problem.empty() ? CheckSizes(chain, format, dataSize, byteCount) : problem;
}
} // namespace SlicedTextureTransfer
