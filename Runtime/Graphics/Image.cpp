/*
 * Provides views of pixel memory, images that own such memory, and helpers that decode or pad raw
 * texture data. An ImageRef only points at pixels, while an Image allocates, reuses and frees its
 * buffer through SetImageSize and FreeBuffer. An image may have a size and format but no pixels,
 * after an unsupported format or a failed allocation, so the pixel methods test IsValid first.
 * Copies between formats and sizes go through BlitImage, which uses temporary images when it has
 * to both resize and convert.
 */
#include "Runtime/Graphics/Image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/ImageResize.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

// Decides which formats get pixels at all: for others a view drops its pointer and PixelBytes
// refuses a buffer.
bool ImageRef::IsSupportedFormat(int32_t format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == kTexFormatRG16 ||
        format == kTexFormatR8 || format == kTexFormatCPUColor32 || format == kTexFormatCPUARGB1555;
}

// Size, row bytes and format are kept even when the pointer is dropped, so a view can describe an
// image it cannot access.
ImageRef::ImageRef(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    if (width > 0 && height > 0 && format > 0 && IsSupportedFormat(format))
        m_Image = static_cast<uint8_t*>(data);
}

// The result shares this image's pixels and row bytes, so writes go through to it and it must not
// outlive them.
ImageRef ImageRef::ClipImage(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (!IsValid())
        return ImageRef(0, 0, m_RowBytes, m_Format, nullptr);
    // The 64-bit sums cannot overflow for large sizes. In an image 100 wide, x 90 with width 30
    // gives 10 columns; x 100 or more gives 0, and the constructor then drops the pointer. A
    // negative x starts at 0 with the requested width.
    const int64_t column = x < 0 ? 0 : std::min<int64_t>(x, m_Width);
    const int64_t columns = std::max<int64_t>(std::min<int64_t>(column + width, m_Width) - column, 0);
    const int64_t row = std::clamp<int64_t>(y, 0, m_Height);
    const int64_t rows = std::max<int64_t>(std::min<int64_t>(row + height, m_Height) - row, 0);
    uint8_t* data = m_Image + column * GetBytesPerPixel(m_Format) + row * m_RowBytes;
    return ImageRef(static_cast<int32_t>(columns), static_cast<int32_t>(rows), m_RowBytes, m_Format, data);
}

void ImageRef::ClearImage(const ColorRGBA32& color, int mode)
{
    ::ClearImage(*this, color, mode);
}

void ImageRef::FlipImageY()
{
    FlipImageYRows(*this);
}

void ImageRef::BlitImageAt(int32_t x, int32_t y, const ImageRef& source)
{
    ::BlitImageAt(source, *this, x, y);
}

int32_t GetHighQualityBlitFormat(int32_t sourceFormat, int32_t destinationFormat)
{
    const bool sourceAlpha = TextureFormatHasAlpha(sourceFormat);
    const bool destinationAlpha = TextureFormatHasAlpha(destinationFormat);
    // The first match in list order wins. The destination's format qualifies only if working in it
    // would not lose the source's alpha.
    for (int32_t candidate : kHighQualityBlitFormats)
        if (candidate == sourceFormat || (candidate == destinationFormat && (destinationAlpha || !sourceAlpha)))
            return candidate;
    auto either = [&](int32_t format) { return sourceFormat == format || destinationFormat == format; };
    // If the list gives nothing, packed 16-bit formats widen to 8 bits per channel. The 4444 tests
    // come before RGB565, so a pair such as ARGB4444 and RGB565 works in ARGB32 and keeps alpha
    // until the last step.
    if (either(kTexFormatARGB4444))
        return kTexFormatARGB32;
    if (either(kTexFormatRGBA4444))
        return kTexFormatRGBA32;
    if (either(kTexFormatRGB565))
        return kTexFormatRGB24;
    return kTexFormatNone;
}

// Only the high-quality mode filters; the other modes go straight to the remapping blit. Filtering
// needs source and destination in one working format, so up to two temporary images stand between
// them.
void ImageRef::BlitImage(const ImageRef& source, int mode)
{
    if (!IsValid() || !source.IsValid())
        return;
    if (mode != kBlitHighQuality)
    {
        BlitImageRemap(source, *this, mode);
        return;
    }
    const int32_t working = GetHighQualityBlitFormat(source.GetFormat(), m_Format);
    // Equal sizes need a conversion but no filter, so this comes before the test for a missing
    // working format.
    if (source.GetWidth() == m_Width && source.GetHeight() == m_Height)
    {
        BlitImageRemap(source, *this, kBlitCopy);
        return;
    }
    // With no working format a resize leaves the destination as it was, without a message.
    if (working == kTexFormatNone)
        return;
    const ResizeImageFilteredFunction resize = GetResizeImageFilteredFunction();
    const bool fromSource = working == source.GetFormat(), intoDestination = working == m_Format;
    if (fromSource && intoDestination)
    {
        resize(source, *this, false);
        return;
    }
    if (fromSource)
    {
        // The source is already in the working format, so it is resized first and only the result,
        // at the destination's size, is converted.
        Image resized(m_Width, m_Height, working);
        resize(source, resized, false);
        BlitImageRemap(resized, *this, kBlitCopy);
        return;
    }
    Image converted(source.GetWidth(), source.GetHeight(), working);
    BlitImageRemap(source, converted, kBlitCopy);
    if (intoDestination)
    {
        resize(converted, *this, false);
        return;
    }
    // Neither side is in the working format: convert, resize, then convert again.
    Image resized(m_Width, m_Height, working);
    resize(converted, resized, false);
    BlitImageRemap(resized, *this, kBlitCopy);
}

// ---- Image ----

namespace ImageBuffer
{
// Width x bytes per pixel, also for images that get no buffer.
int32_t RowBytesOf(int32_t width, int32_t format)
{
    // The product is formed in 64 bits and capped, so a huge width cannot wrap to a negative row
    // size.
    return width > 0 ? static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(width) * GetBytesPerPixel(format), INT32_MAX)) : 0;
}

// The pixel bytes of an image of these sizes, or false (with an error) when they do not fit.
bool PixelBytes(int32_t width, int32_t height, int32_t format, int32_t& rowBytes, size_t& bytes)
{
    // Cleared first because SetImageSize still uses the byte count after a false return.
    rowBytes = 0;
    bytes = 0;
    if (width <= 0 || height <= 0 || !ImageRef::IsSupportedFormat(format))
        return false;
    // Computed in 64 bits: 600 million pixels of 4 bytes make a row of 2.4 billion bytes, beyond
    // INT32_MAX, and are refused. The limit on the total leaves room to add the padding in
    // Allocate. Empty sizes and unsupported formats fail earlier, without an error message.
    const int64_t row = static_cast<int64_t>(width) * GetBytesPerPixel(format);
    const uint64_t total = static_cast<uint64_t>(row) * static_cast<uint64_t>(height);
    if (row > INT32_MAX || total > SIZE_MAX / 2)
    {
        ErrorString(Format("Image of %d x %d pixels in format %d is too large", width, height, format));
        return false;
    }
    rowBytes = static_cast<int32_t>(row);
    bytes = static_cast<size_t>(total);
    return true;
}

uint8_t* Allocate(size_t bytes, int32_t width, int32_t height, int32_t format)
{
    const size_t padding = static_cast<size_t>(GetImagePadding());
    uint8_t* data = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(kMemNewDelete, bytes + padding, 16));
    if (data == nullptr)
    {
        ErrorString(Format("Could not allocate an image of %d x %d pixels in format %d", width, height, format));
        return nullptr;
    }
    // Only the padding is cleared; the pixels stay uninitialised until the caller writes them.
    std::memset(data + bytes, 0, padding);
    return data;
}
}

Image::Image(int32_t width, int32_t height, int32_t format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    size_t bytes;
    if (!ImageBuffer::PixelBytes(width, height, format, m_RowBytes, bytes))
    {
        m_RowBytes = ImageBuffer::RowBytesOf(width, format);
        return;
    }
    m_Image = ImageBuffer::Allocate(bytes, width, height, format);
    m_BufferSize = m_Image ? bytes : 0;
}

Image::~Image()
{
    FreeBuffer();
}

void Image::FreeBuffer()
{
    if (m_Image)
        FreeMemory(m_Image, kMemNewDelete);
    // Clearing the pointer makes a second call harmless, so the destructor can follow an earlier
    // FreeBuffer.
    m_Image = nullptr;
    m_BufferSize = 0;
}

// Changes size and format without converting pixels: a kept buffer still holds its old bytes and a
// new one is uninitialised. With exact false, a buffer is also reused for a smaller image.
void Image::SetImageSize(int32_t width, int32_t height, int32_t format, bool exact)
{
    // Sizes compared as height x row bytes + one pixel, the way the buffer is reused.
    const int64_t oldSize = static_cast<int64_t>(m_Height) * m_RowBytes + GetBytesPerPixel(m_Format);
    int32_t rowBytes;
    size_t bytes;
    const bool hasPixels = ImageBuffer::PixelBytes(width, height, format, rowBytes, bytes);
    // The extra pixel can make different sizes look equal, which is why the buffer size is tested
    // too. 4 x 1 pixels of 4 bytes give 16 + 4 = 20, and 19 x 1 pixels of 1 byte give 19 + 1 = 20,
    // but 19 bytes do not fit in a buffer of 16.
    const int64_t newSize = static_cast<int64_t>(bytes) + GetBytesPerPixel(format);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = hasPixels ? rowBytes : ImageBuffer::RowBytesOf(width, format);
    // A buffer is only kept for sizes that have pixels, so a view of a non-plain format never
    // points at memory.
    const bool keep = hasPixels && m_Image != nullptr && bytes <= m_BufferSize &&
        (exact ? oldSize == newSize : oldSize >= newSize);
    if (keep)
        return;
    // The old buffer goes before the new one is requested, so the two never exist together; if the
    // allocation fails, the image keeps its new size but has no pixels.
    FreeBuffer();
    if (!hasPixels)
        return;
    m_Image = ImageBuffer::Allocate(bytes, width, height, format);
    m_BufferSize = m_Image ? bytes : 0;
}

void Image::ReformatImage(const ImageRef& source, bool exact)
{
    if (&source == this)
        return;
    // A source that views this image's own pixels is copied out first: resizing may free them.
    const uint8_t* data = source.GetImageData();
    if (data != nullptr && m_Image != nullptr && data >= m_Image && data < m_Image + m_BufferSize + GetImagePadding())
    {
        Image copy;
        // The fresh copy has no buffer, so this call cannot take the overlap branch again. The
        // next call reads from the copy's own memory, and the recursion ends there.
        copy.ReformatImage(source, true);
        ReformatImage(copy, exact);
        return;
    }
    SetImageSize(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    if (IsValid() && source.IsValid())
        BlitImage(source, kBlitCopy);
}

// ---- helpers on raw image memory ----

void UnpackNormalMapImage(ImageRef& image)
{
    if (!image.IsValid())
        return;
    // The loop steps through the pixels without using the row bytes, so the image must have 4-byte
    // pixels and no gaps between rows.
    const int64_t count = static_cast<int64_t>(image.GetWidth()) * image.GetHeight();
    uint8_t* p = image.GetImageData();
    for (int64_t i = 0; i < count; ++i, p += 4)
    {
        // X comes from byte 3 and y from byte 1, each mapped from 0..255 to -1..1.
        const float x = static_cast<float>(p[3]) / 255.0f * 2.0f - 1.0f;
        const float y = static_cast<float>(p[1]) / 255.0f * 2.0f - 1.0f;
        const float radicand = 1.0f - x * x - y * y;
        uint32_t z = 0;
        // Rounded or filtered inputs can make x and y longer than a unit vector; z then stays 0
        // instead of taking the root of a negative number. Bytes of 128 for both x and y give
        // about 254.996, cut to 254.
        if (radicand > 0.0f)
        {
            const float value = std::sqrt(radicand) * 255.0f;
            z = value >= 255.0f ? 255u : static_cast<uint32_t>(value);
        }
        // Byte 3 is copied to byte 0 before it is overwritten with 255 below.
        p[0] = p[3];
        p[2] = static_cast<uint8_t>(z);
        p[3] = 255;
    }
}

Vector4f GetTextureDecodeValues(int usageMode, bool linear)
{
    switch (usageMode)
    {
    case 2:
    case 5:
    case 9:
        return linear ? Vector4f(34.493244f, 2.2f, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
    case 1:
    case 7:
        return linear ? Vector4f(4.594794f, 1.0f, 0.0f, 0.0f) : Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
    case 4:
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

Vector4f GetTextureDecodeValuesScaled(int usageMode, bool linear, int activeColorSpace, float intensity)
{
    // Two separate inputs choose a conversion: activeColorSpace governs this value, while linear
    // selects the branches in the cases below.
    const float scaled = activeColorSpace == 1 ? GammaToLinearSpace(intensity) : intensity;
    switch (usageMode)
    {
    case 0:
        return Vector4f(scaled, 1.0f, 0.0f, 0.0f);
    case 1:
    case 7:
    {
        // Doubling happens before the conversion, which is not a linear function, so swapping the
        // two would change the result. Without linear, an intensity of 1 gives 2, the same as the
        // unscaled version.
        const float t = 2.0f * intensity;
        return Vector4f(linear ? GammaToLinearSpace(t) : t, 1.0f, 0.0f, 0.0f);
    }
    case 2:
    case 5:
    case 9:
        return linear ? Vector4f(GammaToLinearSpace(intensity) * 34.493244f, 2.2f, 0.0f, 1.0f)
                      : Vector4f(5.0f * scaled, 1.0f, 0.0f, 1.0f);
    // This case and the default ignore the intensity.
    case 4:
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

// Copies whole blocks from the top left of the source into a destination whose size may differ.
// Where the destination is larger, the rest is cleared only with zeroFill and otherwise keeps its
// old bytes.
void PadCompressedImage(int32_t format, const void* source, int32_t sourceWidth, int32_t sourceHeight, void* destination,
    int32_t destinationWidth, int32_t destinationHeight, bool zeroFill)
{
    if (destination == nullptr || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    const GfxFormat gfx = GetGfxFormat(format, 0);
    const size_t destinationSize = ComputeGfxFormatLevelSize(destinationWidth, destinationHeight, gfx);
    const GfxFormatDesc& desc = GetGfxFormatDesc(gfx);
    const bool blocks = IsCompressedFormat(gfx) || format == kTexFormatETC_RGB4_Variant ||
        format == kTexFormatETC_RGBA8_Variant;
    const bool pvrtc = format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
    // Testing for zero block sizes here also protects the divisions below.
    if (!blocks || pvrtc || IsCrunchedTextureFormat(format) || desc.blockWidth == 0 || desc.blockHeight == 0)
    {
        // PVRTC is not laid out in rows of blocks and crunched data is a stream: neither pads.
        std::memset(destination, 0, destinationSize);
        ErrorString(Format("Cannot pad texture data of format %d", format));
        return;
    }
    const size_t blockBytes = desc.blockSize;
    const int64_t edgeX = desc.blockWidth, edgeY = desc.blockHeight;
    // Sizes round up to whole blocks: 5 pixels with blocks 4 wide take (5 + 3) / 4 = 2 columns. A
    // null source counts as 0 rows, so it is never read.
    const int64_t sourceColumns = sourceWidth > 0 ? (sourceWidth + edgeX - 1) / edgeX : 0;
    const int64_t sourceRows = sourceHeight > 0 && source != nullptr ? (sourceHeight + edgeY - 1) / edgeY : 0;
    const int64_t destinationColumns = (destinationWidth + edgeX - 1) / edgeX;
    const int64_t destinationRows = (destinationHeight + edgeY - 1) / edgeY;
    const size_t sourceRowBytes = static_cast<size_t>(sourceColumns) * blockBytes;
    const size_t destinationRowBytes = static_cast<size_t>(destinationColumns) * blockBytes;
    // The smaller row and row count bound the copy on both sides. Padding 4 x 4 pixels to 8 x 8
    // with 4 x 4 blocks of 8 bytes copies 8 bytes; zeroFill then clears the other 8 of that row
    // and the 16 of the second.
    const size_t copyBytes = std::min(sourceRowBytes, destinationRowBytes);
    const int64_t copyRows = std::min(sourceRows, destinationRows);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (int64_t row = 0; row < copyRows; ++row)
    {
        std::memcpy(d + row * destinationRowBytes, s + row * sourceRowBytes, copyBytes);
        if (zeroFill)
            std::memset(d + row * destinationRowBytes + copyBytes, 0, destinationRowBytes - copyBytes);
    }
    if (zeroFill && destinationRows > copyRows)
        std::memset(d + copyRows * destinationRowBytes, 0, static_cast<size_t>(destinationRows - copyRows) * destinationRowBytes);
}

// Repeats the last valid column to the right and then the last valid row downwards, so the border
// continues the edge pixels.
void PadImageBorder(ImageRef& image, int32_t validWidth, int32_t validHeight)
{
    if (!image.IsValid() || validWidth <= 0 || validHeight <= 0)
        return;
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    // A valid area larger than the image is cut to it, which leaves nothing to fill on that axis.
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    const size_t pixel = static_cast<size_t>(GetBytesPerPixel(image.GetFormat()));
    if (validWidth < width)
        for (int32_t y = 0; y < validHeight; ++y)
        {
            uint8_t* row = image.GetRowPtr(y);
            const uint8_t* last = row + (validWidth - 1) * pixel;
            for (int32_t x = validWidth; x < width; ++x)
                std::memcpy(row + x * pixel, last, pixel);
        }
    // This row is already filled to the full width, so copying it also fills the corner. For a 4 x
    // 4 image with 3 x 2 valid pixels, column 3 of rows 0 and 1 repeats column 2, then rows 2 and
    // 3 repeat row 1.
    const uint8_t* lastRow = image.GetRowPtr(validHeight - 1);
    for (int32_t y = validHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, static_cast<size_t>(width) * pixel);
}
