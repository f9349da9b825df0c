// Pixel views (ImageRef, non-owning) and owned images (Image). A view keeps its pixels only when
// its sizes are positive and its format is one the pixel operations know; otherwise it holds no
// pixels and every operation on it does nothing. Plain values; one thread per image at a time.
#pragma once

#include <cstdint>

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

protected:
    int32_t m_Format;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RowBytes;
    uint8_t* m_Image;
};

// An image that owns its pixels (rows of width × bytes per pixel), allocated and freed with the
// label NewDelete. Sizes whose buffer cannot be had give an image without pixels.
class Image : public ImageRef
{
public:
    Image(int32_t width, int32_t height, int32_t format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};
