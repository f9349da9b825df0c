#include "Runtime/Graphics/Image.h"

#include <climits>

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

bool ImageRef::IsSupportedFormat(int32_t format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == kTexFormatRG16 ||
        format == kTexFormatR8 || format == kTexFormatABGR32 || format == kTexFormatARGB1555;
}

ImageRef::ImageRef(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    if (width > 0 && height > 0 && format > 0 && IsSupportedFormat(format))
        m_Image = static_cast<uint8_t*>(data);
}

Image::Image(int32_t width, int32_t height, int32_t format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    if (width <= 0 || height <= 0 || !IsSupportedFormat(format))
        return;
    const int64_t rowBytes = static_cast<int64_t>(width) * GetBytesFromTextureFormat(format);
    if (rowBytes > INT32_MAX)
    {
        ErrorString(Format("Image of %d x %d pixels in format %d is too large", width, height, format));
        return;
    }
    m_RowBytes = static_cast<int32_t>(rowBytes);
    const uint64_t size = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height);
    if (size > SIZE_MAX / 2)
        return;
    m_Image = static_cast<uint8_t*>(ONDREL_MALLOC_NULL(kMemNewDelete, static_cast<size_t>(size)));
}

Image::~Image()
{
    if (m_Image)
        FreeMemory(m_Image, kMemNewDelete);
}
