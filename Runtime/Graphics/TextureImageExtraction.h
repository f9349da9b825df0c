// One level of one image of a texture's stored data as plain pixels in a caller's image: the
// stored level matching the destination's size is picked, decoded when it is crunched or block
// compressed, and blitted in. Also the level copy that fills one level of a prepared upload image
// (whole block rows for block formats, else an extraction). Used by Texture2D's image extraction
// and upload padding; the asynchronous uploader's preparation job builds a TextureImageSource of
// its loaded data and calls the same routines. Touches only its arguments and temporaries: any
// thread, several at once.
#pragma once

#include <cstddef>
#include <cstdint>

class ImageRef;
struct Texture2DImageData;

// Stored texture data: image i starts at i * bytesPerImage; level k of an image follows levels 0
// to k - 1 and is max(1, width >> k) x max(1, height >> k).
struct TextureImageSource
{
    const uint8_t* data = nullptr;
    size_t bytesPerImage = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 0;
    int32_t format = 0;
    int32_t mipCount = 0;
};

TextureImageSource MakeTextureImageSource(const Texture2DImageData& data);

/// With matchLevel the stored level closest to the destination's size (else level 0), as the
/// BlitMode asks (kBlitCopy copies unscaled and repeats the last column and row beyond the level).
/// False for block formats without a software decoder, failed Crunch decoding ("Decrunching
/// failed.") and an image or data out of range.
bool ExtractImageFromSource(const TextureImageSource& source, ImageRef& destination, int blitMode, bool matchLevel, int imageIndex);
bool ExtractImageFromImageData(const Texture2DImageData& source, ImageRef& destination, int blitMode, bool matchLevel, int imageIndex);

/// A new record (reference count 1, release it) holding the decoded block data of crunched
/// data; false (nothing made) when decoding fails.
bool DecrunchImageData(Texture2DImageData*& decoded, const TextureImageSource& source);

/// Fills level `level` of image `imageIndex` of the destination from the source. With filtering:
/// the stored level closest to the destination level's size, scaled bilinearly. Without: the
/// source's own level `level` unscaled (a padded chain mirrors the data's chain level by level),
/// as whole block rows with compressedCopy and a block-format destination (the rest zero), else
/// blitted with its last column and row repeated.
void CopyImageDataLevel(const Texture2DImageData& source, Texture2DImageData& destination, int imageIndex, int level, bool compressedCopy,
    bool filtering);
void CopyCompressedLevelFromImageData(const Texture2DImageData& source, Texture2DImageData& destination, int imageIndex, int level);
