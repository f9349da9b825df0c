// Texture2D's stored form: one routine for every transfer kind. Readers check the stored record
// before anything is allocated; a record that does not hold together loads as a texture without
// CPU data (its bytes are stepped over) and is reported once with the texture's name.
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/Format.h"

namespace Texture2DTransferDetail
{
constexpr int kStoredVersion = 2;

// Why a stored record cannot be loaded, or an empty text when it can. A byte count of 0 is
// accepted here: it is checked against the stream description once that is read.
core::string CheckStoredRecord(int32_t width, int32_t height, int32_t format, int32_t completeImageSize, int32_t mipCount,
    int32_t imageCount, uint32_t byteCount)
{
    if (width < 0 || height < 0 || width > Texture2D::kMaxTextureSize || height > Texture2D::kMaxTextureSize)
        return Format("size %d x %d", width, height);
    if (imageCount < 0)
        return Format("image count %d", imageCount);
    // A texture written without CPU data stores zeros: nothing else to check.
    const bool empty = width == 0 && height == 0 && imageCount == 0 && completeImageSize == 0 && byteCount == 0;
    if (empty)
        return mipCount == 1 ? core::string() : Format("mip count %d", mipCount);
    if (!IsValidTextureFormat(format))
        return Format("format %d", format);
    const bool mipChain = mipCount > 1;
    const int glWidth = Texture2D::ComputeGLSize(width, mipChain, format);
    const int glHeight = Texture2D::ComputeGLSize(height, mipChain, format);
    const int fullChain = CalculateMipMapCount3D(static_cast<uint32_t>(glWidth), static_cast<uint32_t>(glHeight), 1);
    if (mipCount < 1 || mipCount > std::max(fullChain, 1))
        return Format("mip count %d", mipCount);
    if (completeImageSize < 0)
        return Format("image size %d", completeImageSize);
    if (!IsCrunchedTextureFormat(format))
    {
        const size_t chain = CalculateMipMapChainSize(width, height, format, mipCount);
        if (static_cast<size_t>(completeImageSize) != chain)
            return Format("image size %d, %zu expected", completeImageSize, chain);
    }
    const uint64_t expected = static_cast<uint64_t>(completeImageSize) * static_cast<uint64_t>(imageCount);
    if (byteCount != 0 && byteCount != expected)
        return Format("%u bytes of image data, %llu expected", byteCount, static_cast<unsigned long long>(expected));
    return core::string();
}

// Data written on a platform of the other byte order: the packed 16-bit formats swap each unit,
// four-float ARGB each float; byte formats are stored the same either way.
void SwapStoredPixels(uint8_t* data, size_t size, int format)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (size_t i = 0; i + 1 < size; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        for (size_t i = 0; i + 3 < size; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}
} // namespace Texture2DTransferDetail

template<class TransferFunction>
void Texture2D::TransferImageData(TransferFunction& transfer, int32_t width, int32_t height, int32_t format, int32_t completeImageSize,
    int32_t mipCount, int32_t imageCount)
{
    using namespace Texture2DTransferDetail;
    if constexpr (TransferFunction::IsWriting())
    {
        unsigned size = 0;
        if (m_TexData != nullptr && !m_TexData->data.empty())
            size = static_cast<unsigned>(m_TexData->GetTotalImageBytes());
        transfer.TransferTypeless(&size, "image data", kMetaInternalField);
        transfer.TransferTypelessData(size, size != 0 ? m_TexData->data.data() : nullptr);
        transfer.TransferStreamingInfo(m_StreamData);
    }
    else if constexpr (!TransferFunction::IsReading())
    {
        // The type-tree builder.
        unsigned size = 0;
        transfer.TransferTypeless(&size, "image data", kMetaInternalField);
        transfer.TransferTypelessData(size, nullptr);
        transfer.TransferStreamingInfo(m_StreamData);
    }
    else
    {
        unsigned size = 0;
        transfer.TransferTypeless(&size, "image data", kMetaInternalField);
        core::string problem = CheckStoredRecord(width, height, format, completeImageSize, mipCount, imageCount, size);
        ReleaseTexData();
        UnloadFromDevice();
        if (!problem.empty())
        {
            transfer.TransferTypelessData(size, nullptr);
            transfer.TransferStreamingInfo(m_StreamData);
        }
        else
        {
            const bool mipChain = mipCount > 1;
            m_Width = width;
            m_Height = height;
            m_TextureFormat = format;
            m_CompleteImageSize = completeImageSize;
            m_ImageCount = imageCount;
            m_GLWidth = ComputeGLSize(width, mipChain, format);
            m_GLHeight = ComputeGLSize(height, mipChain, format);
            SetMipCount(mipCount);
            SetTexelSize(Vector2f(m_GLWidth > 0 ? 1.0f / m_GLWidth : 1.0f, m_GLHeight > 0 ? 1.0f / m_GLHeight : 1.0f));
            UpdatePowerOfTwo();
            const MemLabelId label = GetTextureImageDataLabel(GetMemoryLabel());
            const uint64_t expected = static_cast<uint64_t>(completeImageSize) * static_cast<uint64_t>(imageCount);
            if (size != 0)
            {
                // The reader has checked that the stored bytes are there before this allocates.
                m_TexData = ONDREL_NEW(Texture2DImageData, label)(label, width, height, format, static_cast<size_t>(completeImageSize),
                    imageCount, mipCount, true, false);
                uint8_t* bytes = m_TexData->data.data();
                transfer.TransferTypelessData(size, bytes);
                if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
                {
                    if (transfer.ConvertEndianess())
                        SwapStoredPixels(bytes, size, format);
                }
                transfer.TransferStreamingInfo(m_StreamData);
            }
            else
            {
                // No bytes in the record: the stream must hold them, and it is read before
                // anything is allocated, so that a record cannot ask for more than its stream
                // states.
                transfer.TransferTypelessData(0, nullptr);
                transfer.TransferStreamingInfo(m_StreamData);
                if (expected != 0 && m_StreamData.path.empty())
                    problem = "no image data and no stream";
                else if (expected != 0 && m_StreamData.size != expected)
                    problem = Format("a stream of %u bytes, %llu expected", m_StreamData.size, static_cast<unsigned long long>(expected));
                else
                {
                    // A readable (or built-in) streamed texture keeps a CPU copy for the stream
                    // to fill; until then it holds the unfilled pattern.
                    const bool allocate = m_IsReadable || (transfer.GetFlags() & kTransferBuiltinResources) != 0;
                    m_TexData = ONDREL_NEW(Texture2DImageData, label)(label, width, height, format,
                        static_cast<size_t>(completeImageSize), imageCount, mipCount, allocate, true);
                }
            }
        }
        if (!problem.empty())
        {
            ErrorStringObject(Format("Texture '%s' has invalid stored data (%s)", GetName(), problem.c_str()), GetInstanceID());
            ReleaseTexData();
            m_Width = m_Height = 0;
            m_GLWidth = m_GLHeight = 0;
            m_CompleteImageSize = 0;
            m_ImageCount = 0;
            SetMipCount(1);
            UpdatePowerOfTwo();
        }
    }
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    UnshareImageData();
    transfer.SetVersion(Texture2DTransferDetail::kStoredVersion);
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        // What the CPU data describes when writing; the defaults of a texture without it (and of
        // fields a stored record lacks) otherwise.
        const bool writing = TransferFunction::IsWriting() && m_TexData != nullptr;
        int32_t width = writing ? m_TexData->width : 0;
        int32_t height = writing ? m_TexData->height : 0;
        int32_t completeImageSize = writing ? static_cast<int32_t>(m_TexData->imageSize) : 0;
        int32_t format = writing ? m_TexData->format : 0;
        int32_t mipCount = writing ? m_TexData->mipCount : 1;
        int32_t imageCount = writing ? m_TexData->imageCount : 0;

        transfer.Transfer(width, "m_Width", kMetaTextureField);
        transfer.Transfer(height, "m_Height", kMetaTextureField);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", kMetaTextureField);
        transfer.Transfer(format, "m_TextureFormat", kMetaInternalField);
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The older layout stored only whether the texture had a chain.
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            mipCount = mipMap ? CalculateMipMapCount3D(static_cast<uint32_t>(ComputeGLSize(width, true, format)),
                                    static_cast<uint32_t>(ComputeGLSize(height, true, format)), 1)
                              : 1;
        }
        else
            transfer.Transfer(mipCount, "m_MipCount", kMetaTextureField);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", kMetaTextureField);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", kMetaInternalField);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        TransferImageData(transfer, width, height, format, completeImageSize, mipCount, imageCount);
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

// Cubemap transfers its Texture2D part through these.
template void Texture2D::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void Texture2D::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Texture2D::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Texture2D::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Texture2D::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
