// Turning the bytes of a JPEG or PNG file held in memory into the CPU pixels of a Texture2D:
// the decoders over libjpeg and libpng, the libjpeg data source over the caller's bytes, and the
// entry points that pick a decoder by the first byte and fall back to a built-in picture. Any
// thread for the decoders on their own; the texture entry points belong to the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/Image.h"

class Texture2D;
struct jpeg_decompress_struct;

/// Where a decoder reads from: read(userData, destination, n) returns the bytes it copied.
struct ImageDecoderInput
{
    void* userData = nullptr;
    size_t (*read)(void* userData, void* destination, size_t n) = nullptr;
};

/// A run of bytes a decoder consumes from the front.
struct MemoryRange
{
    const uint8_t* bytes = nullptr;
    uint64_t remaining = 0;
};

/// Copies min(remaining, n) bytes of a MemoryRange and advances it.
size_t ReadFromMemoryRange(void* range, void* destination, size_t n);

class ImageDecoder
{
public:
    ImageDecoder() = default;
    virtual ~ImageDecoder() {}
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    /// Points the decoder at a memory range (kept by the decoder) and reads the header.
    bool SetInputAndReadHeader(const uint8_t* bytes, uint64_t size);
    /// On success the picture's size; on failure the error flag, 0 x 0 and no library state.
    virtual bool ReadHeader() = 0;
    /// Writes the picture in the texture format, top row first, or with flip into the last row
    /// and upwards. Does nothing once the error flag is set; any library error sets it.
    virtual void Decode(uint8_t* pixels, int32_t rowBytes, bool flip, int32_t format) = 0;

    bool HasError() const { return m_Error; }
    void SetError() { m_Error = true; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }

protected:
    bool m_Error = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    ImageDecoderInput m_Input;
    MemoryRange m_Range;
    void* m_LibraryState[2] = {nullptr, nullptr};
};

class JpegDecoder final : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    bool ReadHeader() override;
    /// Formats 3, 4, 5, 8 and 14.
    void Decode(uint8_t* pixels, int32_t rowBytes, bool flip, int32_t format) override;

private:
    void ReleaseState();
};

class PngDecoder final : public ImageDecoder
{
public:
    ~PngDecoder() override;
    bool ReadHeader() override;
    /// Formats 4, 5 and 14; alpha 255 where the picture has none.
    void Decode(uint8_t* pixels, int32_t rowBytes, bool flip, int32_t format) override;

    /// Clear: checksum errors of the chunks read while decoding (the image data) are tolerated
    /// (libpng's quiet use); the header's chunks are always checked. Nothing sets it.
    bool m_CheckChunkChecksums = false;

private:
    void ReleaseState();
};

/// The libjpeg data source over a decoder input: 65,536-byte fills, with the end-of-image marker
/// appended whenever a fill comes up short.
inline constexpr size_t kJpegMemorySourceBufferSize = 65536;
void SetJpegMemorySource(jpeg_decompress_struct* decompressor, ImageDecoderInput* input);

/// Sizes the texture for a decoded picture and gives the place to write it: the texture's level
/// 0, or with compress the temporary buffer in format 4 with room for the chain.
bool PrepareTextureForDecodedImage(Texture2D& texture, int format, uint32_t width, uint32_t height, bool compress, ImageRef& view,
    dynamic_array<uint8_t>& temporary);
bool DecodeJpegToTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, int format, dynamic_array<uint8_t>& temporary);
bool DecodePngToTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, int format, dynamic_array<uint8_t>& temporary);

/// JPEG (first byte 0xFF), else PNG (0x89), else an 8 x 8 question mark in format 3; true
/// unless the texture cannot be allocated or ends in a block format.
bool DecodeImageToTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, bool markNonReadable);
/// DecodeImageToTexture, then the upload (with mips for uncompressed formats).
bool DecodeImageToTextureAndApply(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, bool markNonReadable);

/// The fallback picture: 8 rows of 8 R, G, B pixels, row 0 first.
extern const uint8_t kQuestionMarkImage[192];
inline constexpr const uint8_t (&kLoadImagePlaceholder)[192] = kQuestionMarkImage;

// The same entry points under the names the texture loading code uses elsewhere.
inline bool PrepareTextureForLoadedImage(Texture2D& texture, int format, uint32_t width, uint32_t height, bool compress, ImageRef& view,
    dynamic_array<uint8_t>& temporary)
{
    return PrepareTextureForDecodedImage(texture, format, width, height, compress, view, temporary);
}
inline bool LoadJpegIntoTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, int format, dynamic_array<uint8_t>& temporary)
{
    return DecodeJpegToTexture(texture, bytes, size, compress, format, temporary);
}
inline bool LoadPngIntoTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, int format, dynamic_array<uint8_t>& temporary)
{
    return DecodePngToTexture(texture, bytes, size, compress, format, temporary);
}
/// Decodes into the texture's CPU pixels (the placeholder for anything it cannot decode).
inline bool LoadImageData(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool markNonReadable, bool compress)
{
    return DecodeImageToTexture(texture, bytes, size, compress, markNonReadable);
}
/// LoadImageData, then the upload with the mip levels rebuilt.
inline bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool markNonReadable, bool compress)
{
    return DecodeImageToTextureAndApply(texture, bytes, size, compress, markNonReadable);
}
