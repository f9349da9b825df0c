#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace Texture2DDetail
{
const bool kTexture2DAttached = AttachClassImplementation(
    ClassType::Texture2D, ClassImplementation{&Texture2D::Produce, static_cast<int32_t>(sizeof(Texture2D)), nullptr, nullptr, nullptr});

void ReleaseRepresentation(Texture2D::TextureRepresentation* pixels)
{
    if (pixels != nullptr && pixels->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelId label = pixels->label;
        ONDREL_DELETE(pixels, label);
    }
}
} // namespace Texture2DDetail

size_t ImageSizeInBytes(int width, int height, int format)
{
    return width > 0 && height > 0 ? CalculateImageSize(width, height, format) : 0;
}

size_t MipChainSizeInBytes(int width, int height, int format)
{
    return CalculateMipMapChainSize(width, height, format, CalculateMipMapCount3D(static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0)), 1));
}

bool IsTextureFormatSupportedOnDevice(int format)
{
    // The device reports its block formats once it exists; until then none counts as supported.
    return !IsCompressedTextureFormat(format);
}

Texture2D::Texture2D(MemLabelId label) : Texture(label)
{
}

Texture2D::~Texture2D()
{
    ReleasePixels();
    if (GfxDevice* device = GetGfxDevice(); device != nullptr && m_TexID.m_ID != 0)
        device->FreeTextureID(m_TexID);
}

const TypeRecord* Texture2D::GetType() const
{
    return &ClassType::Texture2D;
}

Object* Texture2D::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Texture2D, label)(label);
}

void Texture2D::ReleasePixels()
{
    Texture2DDetail::ReleaseRepresentation(m_Pixels);
    m_Pixels = nullptr;
}

int Texture2D::GetTextureFormat() const
{
    if (m_Pixels != nullptr)
        return m_Pixels->format;
    return m_StoredFormat == -1 ? kTexFormatARGB32 : m_StoredFormat;
}

bool Texture2D::Reallocate(int width, int height, int format, int flags, int imageCount, int mipCount, intptr_t nativeTexture, int deviceValue)
{
    if (width > kMaxTextureSize || height > kMaxTextureSize || width < 0 || height < 0)
    {
        ErrorString("Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorString("TextureFormat is invalid!");
        return false;
    }
    if (IsCompressedTextureFormat(format) && !IsTextureFormatSupportedOnDevice(format))
    {
        ErrorString(Format("TextureFormat %d is not supported on this platform", format));
        return false;
    }
    const int fullChain = CalculateMipMapCount3D(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1);
    int mips = 1;
    if (mipCount == -1)
        mips = (flags & kAllocateMipMaps) != 0 ? std::max(fullChain, 1) : 1;
    else if (mipCount > 0 && mipCount <= fullChain)
        mips = mipCount;
    const int images = std::max(imageCount, 1);
    const uint64_t imageSize = CalculateMipMapChainSize(width, height, format, mips);
    const uint64_t total = imageSize * static_cast<uint64_t>(images) + static_cast<uint64_t>(GetTextureFormatPadding(format));
    if (total > 0xFFFFFFFFull)
        return false;

    TextureRepresentation* pixels = ONDREL_NEW(TextureRepresentation, GetMemoryLabel())(GetMemoryLabel());
    pixels->data.resize_uninitialized(static_cast<size_t>(total));
    if ((flags & kAllocateLeaveUnfilled) == 0 && total != 0)
        std::memset(pixels->data.data(), kUnfilledPixelByte, static_cast<size_t>(total));
    pixels->width = width;
    pixels->height = height;
    pixels->format = format;
    pixels->imageSize = static_cast<size_t>(imageSize);
    pixels->imageCount = images;
    pixels->mipCount = mips;
    ReleasePixels();
    m_Pixels = pixels;
    m_Width = width;
    m_Height = height;
    m_StoredFormat = format;
    m_AllocationFlags = flags;
    SetMipCount(mips);
    if (nativeTexture != 0)
    {
        if (GfxDevice* device = GetGfxDevice())
        {
            if (m_TexID.m_ID == 0)
                m_TexID = device->CreateTextureID();
            (void)deviceValue;
            device->RegisterNativeTexture(m_TexID, nativeTexture);
        }
    }
    return true;
}

void Texture2D::SharePixelsOf(Texture2D& other)
{
    if (other.m_Pixels == m_Pixels)
        return;
    if (other.m_Pixels != nullptr)
        other.m_Pixels->referenceCount.fetch_add(1, std::memory_order_relaxed);
    ReleasePixels();
    m_Pixels = other.m_Pixels;
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    m_StoredFormat = other.m_StoredFormat;
    m_AllocationFlags = other.m_AllocationFlags;
    SetMipCount(other.GetMipCount());
}

void Texture2D::UnshareImageData()
{
    if (m_Pixels == nullptr || m_Pixels->referenceCount.load(std::memory_order_acquire) == 1)
        return;
    TextureRepresentation* copy = ONDREL_NEW(TextureRepresentation, GetMemoryLabel())(GetMemoryLabel());
    copy->data.assign(m_Pixels->data.begin(), m_Pixels->data.end());
    copy->width = m_Pixels->width;
    copy->height = m_Pixels->height;
    copy->format = m_Pixels->format;
    copy->imageSize = m_Pixels->imageSize;
    copy->imageCount = m_Pixels->imageCount;
    copy->mipCount = m_Pixels->mipCount;
    ReleasePixels();
    m_Pixels = copy;
}

bool Texture2D::GetImageRef(int image, int mip, ImageRef& view)
{
    view = ImageRef();
    if (m_Pixels == nullptr)
        return false;
    UnshareImageData();
    const TextureRepresentation& pixels = *m_Pixels;
    if (IsCompressedTextureFormat(pixels.format) || pixels.imageSize == 0 || image < 0 || image >= pixels.imageCount || mip < 0 ||
        mip >= pixels.mipCount)
        return false;
    const size_t offset = static_cast<size_t>(image) * pixels.imageSize + CalculateMipMapChainSize(pixels.width, pixels.height, pixels.format, mip);
    const int32_t width = std::max(pixels.width >> mip, 1);
    const int32_t height = std::max(pixels.height >> mip, 1);
    view = ImageRef(width, height, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(width, pixels.format)), pixels.format, m_Pixels->data.data() + offset);
    return view.IsValid();
}

void Texture2D::RebuildMipMaps()
{
    if (m_Pixels == nullptr || ((m_AllocationFlags & kAllocateMipMaps) == 0 && m_Pixels->mipCount <= 1))
        return;
    if (IsCompressedTextureFormat(m_Pixels->format))
    {
        ErrorString("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    UnshareImageData();
    for (int image = 0; image < m_Pixels->imageCount; ++image)
        CreateMipMap(m_Pixels->data.data() + static_cast<size_t>(image) * m_Pixels->imageSize, m_Pixels->width, m_Pixels->height, 1, m_Pixels->format);
}

void Texture2D::ApplyWithMipMaps()
{
    RebuildMipMaps();
    UploadToDevice();
}

void Texture2D::UploadToDevice()
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && m_Pixels != nullptr)
    {
        if (m_TexID.m_ID == 0)
            m_TexID = device->CreateTextureID();
        device->UploadTexture2D(m_TexID, kTexDim2D, m_Pixels->data.data(), m_Pixels->imageSize, m_Pixels->width, m_Pixels->height,
            m_Pixels->format, m_Pixels->mipCount, 0);
    }
    if (!m_IsReadable)
        ReleasePixels();
}
