/*
 * Turns one stored mip level of a texture image into pixels in a caller's ImageRef, or copies it
 * into the matching level of a destination chain. Extraction runs from ExtractImageFromSource,
 * which decodes crunched data into a temporary record and re-enters itself with it, through
 * MatchingLevel to ExtractLevel, which does the bounds check, block decoding and blit.
 * CopyImageDataLevel chooses between a block copy, a filtered extraction and an unscaled one.
 * Sources are borrowed views, so the underlying data must outlive each call.
 */
#include "Runtime/Graphics/TextureImageExtraction.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace TextureImageExtractionDetail
{
// Clamps the level to the stored chain: with mipCount 5, level 7 becomes 4. The outer max gives
// level 0 even when mipCount is 0, where the inner min yields -1.
int MatchingLevel(const TextureImageSource& source, int destinationWidth, int destinationHeight, bool matchLevel)
{
    const int level = matchLevel ? Texture2D::CountMipLevelsBetween(source.width, source.height, destinationWidth, destinationHeight) : 0;
    return std::max(0, std::min(level, source.mipCount - 1));
}
} // namespace TextureImageExtractionDetail

// The result holds a raw pointer to image 0 and owns nothing; it is valid only while the record's
// data stays alive and unmoved.
TextureImageSource MakeTextureImageSource(const Texture2DImageData& data)
{
    TextureImageSource source;
    source.data = data.GetImageData(0);
    source.bytesPerImage = data.imageSize;
    source.width = data.width;
    source.height = data.height;
    source.imageCount = data.imageCount;
    source.format = data.format;
    source.mipCount = data.mipCount;
    return source;
}

bool DecrunchImageData(Texture2DImageData*& decoded, const TextureImageSource& source)
{
    decoded = nullptr;
    // The decoder takes a 32-bit size, so larger counts are refused here; otherwise the cast below
    // would turn 0x100000010 into 0x10.
    if (source.data == nullptr || source.bytesPerImage == 0 || source.bytesPerImage > 0xFFFFFFFFu)
        return false;
    // Both locals describe the crunched input going into the call and are read afterwards as the
    // decoded size and format, so the record must be built after it.
    uint32_t size = static_cast<uint32_t>(source.bytesPerImage);
    int32_t format = source.format;
    uint8_t* buffer = DecompressCrunchedTexture(source.data, size, format, source.mipCount, source.width, source.height, source.imageCount,
        kMemTempAlloc);
    if (buffer == nullptr)
        return false;
    // The decoded bytes are split evenly across the images: 4096 bytes with 2 images give 2048
    // each. The test avoids a division by zero.
    const size_t perImage = source.imageCount > 0 ? size / static_cast<uint32_t>(source.imageCount) : 0;
    Texture2DImageData* record = ONDREL_NEW(Texture2DImageData, kMemTexture)(kMemTexture, source.width, source.height, format, perImage,
        source.imageCount, source.mipCount, false, false);
    // The record takes its own copy, so the temporary buffer can be freed at once. From here the
    // caller holds the reference.
    record->data.assign(buffer, buffer + size);
    ONDREL_FREE(kMemTempAlloc, buffer);
    decoded = record;
    return true;
}

namespace TextureImageExtractionDetail
{
// Blits one stored level (already chosen, inside the source's chain) into the destination.
bool ExtractLevel(const TextureImageSource& source, ImageRef& destination, int blitMode, int level, int imageIndex)
{
    // There is no Crunch step in this function; crunched data has to be decoded before it arrives
    // here.
    if (source.data == nullptr || source.width <= 0 || source.height <= 0 || imageIndex < 0 || imageIndex >= source.imageCount ||
        !destination.IsValid())
        return false;
    // A side that shifts down to zero stays at one pixel: 256 x 64 at level 7 is 2 x 1.
    const int w = std::max(1, source.width >> level);
    const int h = std::max(1, source.height >> level);
    const size_t offset = CalculateMipMapChainSize(source.width, source.height, source.format, level);
    const size_t levelSize = CalculateMipLevelSize(source.width, source.height, source.format, level);
    // The level must end inside its own image, or the read would run into the next image or past
    // the data. This relies on bytesPerImage being the true stride.
    if (offset + levelSize > source.bytesPerImage)
        return false;
    const uint8_t* levelData = source.data + static_cast<size_t>(imageIndex) * source.bytesPerImage + offset;

    // Declared outside the branch because view may point into its pixels, which must live until
    // the blit is done. For uncompressed formats view aliases the stored bytes instead and serves
    // only as the blit source.
    Image scratch;
    ImageRef view;
    if (IsCompressedTextureFormat(source.format))
    {
        // Decoding gets a target rounded up to multiples of 4, and the clip below cuts it back to
        // the real level: a 10 x 3 level decodes into 12 x 4 and is viewed as 10 x 3.
        const int scratchWidth = (w + 3) / 4 * 4, scratchHeight = (h + 3) / 4 * 4;
        scratch.SetImageSize(scratchWidth, scratchHeight, kTexFormatRGBA32, true);
        if (!DecompressTextureData(source.format, kTexFormatRGBA32, w, h, levelData, levelSize, scratchWidth, scratchHeight,
                scratch.GetImageData()))
            return false;
        view = scratch.ClipImage(0, 0, w, h);
    }
    else
        view = ImageRef(w, h, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(w, source.format)), source.format,
            const_cast<uint8_t*>(levelData));

    if (blitMode == kBlitCopy)
    {
        destination.BlitImage(view, kBlitCopy);
        // The minimum limits the filled area to the destination. A 5 x 3 level in an 8 x 4
        // destination leaves columns 5 to 7 and row 3 to be filled by repetition; a level at least
        // as large as the destination leaves none.
        PadImageBorder(destination, std::min(w, destination.GetWidth()), std::min(h, destination.GetHeight()));
    }
    else
        destination.BlitImage(view, blitMode);
    return true;
}

// The level the copy of destination level `level` reads: the same level of the data (the
// padded chain mirrors the data's chain level by level), within the data's chain.
int CopiedLevel(const TextureImageSource& source, int level)
{
    return std::max(0, std::min(level, source.mipCount - 1));
}
} // namespace TextureImageExtractionDetail

bool ExtractImageFromSource(const TextureImageSource& source, ImageRef& destination, int blitMode, bool matchLevel, int imageIndex)
{
    if (IsCrunchedTextureFormat(source.format))
    {
        Texture2DImageData* decoded = nullptr;
        if (!DecrunchImageData(decoded, source))
        {
            ErrorString("Decrunching failed.");
            return false;
        }
        // The level is matched inside this nested call, against the decoded record. Release has to
        // wait until it returns, since the blit reads the record's bytes.
        const bool extracted = ExtractImageFromImageData(*decoded, destination, blitMode, matchLevel, imageIndex);
        decoded->Release();
        return extracted;
    }
    const int level = TextureImageExtractionDetail::MatchingLevel(source, destination.GetWidth(), destination.GetHeight(), matchLevel);
    return TextureImageExtractionDetail::ExtractLevel(source, destination, blitMode, level, imageIndex);
}

bool ExtractImageFromImageData(const Texture2DImageData& source, ImageRef& destination, int blitMode, bool matchLevel, int imageIndex)
{
    return ExtractImageFromSource(MakeTextureImageSource(source), destination, blitMode, matchLevel, imageIndex);
}

// Only the destination's format is handed to the padding routine, so the source must already hold
// the same block format.
void CopyCompressedLevelFromImageData(const Texture2DImageData& source, Texture2DImageData& destination, int imageIndex, int level)
{
    uint8_t* image = destination.GetImageData(imageIndex);
    const TextureImageSource view = MakeTextureImageSource(source);
    if (image == nullptr || view.data == nullptr || level < 0 || level >= destination.mipCount || imageIndex >= view.imageCount)
        return;
    // Destination and source sizes are derived separately, each from its own base: 8 x 8 padded
    // from 5 x 5 gives 4 x 4 and 2 x 2 at level 1.
    const int dw = std::max(1, destination.width >> level), dh = std::max(1, destination.height >> level);
    const int sourceLevel = TextureImageExtractionDetail::CopiedLevel(view, level);
    const size_t sourceOffset = CalculateMipMapChainSize(view.width, view.height, view.format, sourceLevel);
    if (sourceOffset + CalculateMipLevelSize(view.width, view.height, view.format, sourceLevel) > view.bytesPerImage)
        return;
    PadCompressedImage(destination.format, view.data + static_cast<size_t>(imageIndex) * view.bytesPerImage + sourceOffset,
        std::max(1, view.width >> sourceLevel), std::max(1, view.height >> sourceLevel),
        image + CalculateMipMapChainSize(destination.width, destination.height, destination.format, level), dw, dh, true);
}

void CopyImageDataLevel(const Texture2DImageData& source, Texture2DImageData& destination, int imageIndex, int level, bool compressedCopy,
    bool filtering)
{
    if (source.width == 0 || source.height == 0)
        return;
    // Both conditions are needed: block rows can be copied whole only into a block format, and
    // every other case goes through a pixel view of the destination level.
    if (compressedCopy && IsCompressedTextureFormat(destination.format))
    {
        CopyCompressedLevelFromImageData(source, destination, imageIndex, level);
        return;
    }
    ImageRef view;
    if (!destination.GetImageRef(view, imageIndex, level))
        return;
    if (filtering)
    {
        ExtractImageFromImageData(source, view, kBlitBilinear, true, imageIndex);
        return;
    }
    // A padded copy keeps each level of the data unscaled at its own place in the chain.
    const TextureImageSource from = MakeTextureImageSource(source);
    TextureImageExtractionDetail::ExtractLevel(from, view, kBlitCopy, TextureImageExtractionDetail::CopiedLevel(from, level), imageIndex);
}
