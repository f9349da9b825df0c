// Pixel views (ImageRef, non-owning) and owned images (Image), the operations defined on them
// (sub-views, clearing, flipping, blitting in four modes) and helpers that work on raw image
// memory (normal-map rebuilding, padding compressed images and borders, texture decode values).
// A view keeps its pixels only when its sizes are positive and its format is plain (pixels
// addressable one by one); otherwise it holds no pixels and every operation on it does nothing.
// Plain values; one thread per image at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

enum BlitMode
{
    kBlitCopy = 0,        // copy or convert the overlapping top-left region; no scaling
    kBlitPoint = 1,       // scale to the destination size by nearest pixel
    kBlitBilinear = 2,    // scale to the destination size with bilinear filtering
    kBlitHighQuality = 3, // filtered resampling through an intermediate format
};

// The formats the high-quality blit resamples directly, in order of preference.
inline constexpr int32_t kHighQualityBlitFormats[] = {1, 3, 8, 4, 14, 5, 23, 6, 20};

class ImageRef
{
public:
    ImageRef() : m_Format(0), m_Width(0), m_Height(0), m_RowBytes(0), m_Image(nullptr) {}
    // Row bytes may be negative: a view that reads bottom-up.
    ImageRef(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data);

    // Formats 1 to 8, 13 to 23, 62, 63, 1000 and 1002.
    static bool IsSupportedFormat(int32_t format);

    int32_t GetFormat() const { return m_Format; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    // The first byte of row y (no range check).
    uint8_t* GetRowPtr(int32_t y) const { return m_Image + static_cast<int64_t>(y) * m_RowBytes; }
    bool IsValid() const { return m_Image != nullptr; }

    // The part of this view from column x, row y, at most width x height pixels (negative x and
    // y start at 0); an empty part has no data.
    ImageRef ClipImage(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // Fills every pixel with the colour; mode bit 0 selects the colour channels, bit 1 alpha.
    void ClearImage(const ColorRGBA32& color, int mode);
    // Reverses the order of the rows in place.
    void FlipImageY();
    // Copies, converts or rescales the source into this view (BlitMode).
    void BlitImage(const ImageRef& source, int mode);
    // Copies the source with its top-left pixel at (x, y) of this view; x and y may be negative.
    void BlitImageAt(int32_t x, int32_t y, const ImageRef& source);
    // Filtered resampling of the whole source into the whole destination (same format; see
    // Runtime/Camera/ImageResize.h). False, with an error, for formats it cannot resample.
    static bool ResizeImage(const ImageRef& source, ImageRef& destination, bool sRGB);

protected:
    int32_t m_Format;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RowBytes;
    uint8_t* m_Image;
};

// An image that owns its pixels: rows of width x bytes per pixel followed by 16 zero bytes,
// aligned to 16 and allocated under the label NewDelete. Sizes whose buffer cannot be had give
// an image without pixels and an error.
class Image : public ImageRef
{
public:
    Image() = default;
    Image(int32_t width, int32_t height, int32_t format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Changes sizes and format, keeping the buffer when it is large enough (exact: when it is
    // exactly as large). Kept buffers are not cleared.
    void SetImageSize(int32_t width, int32_t height, int32_t format, bool exact);
    // Takes the source's sizes and format and copies its pixels.
    void ReformatImage(const ImageRef& source, bool exact);

private:
    void FreeBuffer();
    size_t m_BufferSize = 0; // bytes of the pixels, not counting the padding
};

// The intermediate format of a high-quality blit between the two formats (0 when there is none).
int32_t GetHighQualityBlitFormat(int32_t sourceFormat, int32_t destinationFormat);

// Rebuilds width x height consecutive R, G, B, A pixels of a normal map stored in alpha and green.
void UnpackNormalMapImage(ImageRef& image);

// The decode values bound beside a texture (the "_HDR" vectors) for its usage mode. linear:
// the active colour space is linear and the texture's colour space is not zero.
Vector4f GetTextureDecodeValues(int usageMode, bool linear);
Vector4f GetTextureDecodeValuesScaled(int usageMode, bool linear, int activeColorSpace, float intensity);

// Copies a block-compressed image of sw x sh pixels into a larger block buffer of dw x dh pixels,
// optionally clearing the rest. PVRTC and crunched data cannot be padded: the destination is
// cleared and an error logged.
void PadCompressedImage(int32_t format, const void* source, int32_t sourceWidth, int32_t sourceHeight, void* destination,
    int32_t destinationWidth, int32_t destinationHeight, bool zeroFill);

// Fills the pixels outside validWidth x validHeight by repeating the last valid column and row.
void PadImageBorder(ImageRef& image, int32_t validWidth, int32_t validHeight);
