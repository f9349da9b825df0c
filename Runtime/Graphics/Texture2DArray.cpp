#include "Runtime/Graphics/Texture2DArray.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/SlicedTextureTransfer.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace Texture2DArrayDetail
{
const bool kTexture2DArrayAttached = AttachClassImplementation(ClassType::Texture2DArray,
    ClassImplementation{&Texture2DArray::Produce, static_cast<int32_t>(sizeof(Texture2DArray)), nullptr, nullptr, nullptr});
} // namespace Texture2DArrayDetail

Texture2DArray::Texture2DArray(MemLabelId label) : SlicedTexture(label)
{
}

const TypeRecord* Texture2DArray::GetType() const
{
    return &ClassType::Texture2DArray;
}

Object* Texture2DArray::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Texture2DArray, label)(label);
}

Texture2DArray* Texture2DArray::CreateFromCode(int awakeMode, MemLabelId label)
{
    Texture2DArray* texture = ONDREL_NEW(Texture2DArray, label)(label);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AfterLoad(awakeMode);
    return texture;
}

void Texture2DArray::Reset()
{
    // The usage mode goes back to 0; the stored colour space is kept.
    m_LightmapFormat = 0;
    NamedObject::Reset();
    m_TextureSettings.Reset();
}

bool Texture2DArray::InitTexture(int width, int height, int depth, int format, bool mipChain)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.has3DAndArrayTextures)
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for Texture2DArray", format), GetInstanceID());
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize), GetInstanceID());
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize),
            GetInstanceID());
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        ErrorStringObject(Format("Texture2DArray has out of range depth (got %i max supported %i)", depth, caps.maxTextureArraySlices),
            GetInstanceID());
        return false;
    }
    const int mipCount = mipChain ? CalculateMipMapCount3D(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1) : 1;
    const uint64_t bytesPerSlice = CalculateMipMapChainSize(width, height, format, mipCount);
    const uint64_t total = bytesPerSlice * static_cast<uint64_t>(depth);
    if (total > 0x7FFFFFFFull)
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(kMemTexture, std::max<size_t>(static_cast<size_t>(total), 1), 32));
    if (data == nullptr)
        return false;
    std::memset(data, 0xFF, static_cast<size_t>(total));
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(mipCount);
    InstallImageData(data, total);
    m_BytesPerSlice = bytesPerSlice;
    SetTexelSize(Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)));
    return true;
}

void Texture2DArray::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().has3DAndArrayTextures || m_Data == nullptr || m_BytesPerSlice == 0)
        return;
    const TextureID id = EnsureTextureID();
    const uint32_t flags = GetActiveTextureColorSpace() != 0 ? static_cast<uint32_t>(kUploadTextureSRGB) : 0u;
    device->UploadTexture2DArray(id, m_Data, static_cast<size_t>(m_DataSize), static_cast<size_t>(m_BytesPerSlice), m_Width, m_Height,
        m_Depth, m_Format, GetMipCount(), flags);
    RegisterTextureID(id, this);
    ApplySettings();
    device->SetTextureName(id, GetName());
    m_Uploaded = true;
    if (!m_IsReadable)
        FreeImageData();
}

void Texture2DArray::RebuildMipMap()
{
    if (GetMipCount() == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed 2DArray textures is not supported", GetInstanceID());
        return;
    }
    // The generator writes a slice's whole chain: only a slice that holds one is rebuilt.
    const uint64_t fullChain = CalculateFullMipMapChainSize(m_Width, m_Height, m_Format);
    if (m_BytesPerSlice < fullChain || m_BytesPerSlice * static_cast<uint64_t>(m_Depth) > m_DataSize)
        return;
    for (int slice = 0; slice < m_Depth; ++slice)
        CreateMipMap(m_Data + static_cast<size_t>(slice) * static_cast<size_t>(m_BytesPerSlice), m_Width, m_Height, 1, m_Format);
}

void Texture2DArray::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    request.format = m_Format;
    if (FileSystem* files = GetFileSystemPtr())
        request.filePath = files->ToAbsolute(m_StreamData.path.c_str());
    else
        request.filePath = m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    request.sliceSize = m_BytesPerSlice;
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    request.depth = GetImageCount();
    request.dataSize = IsCrunchedTextureFormat(m_Format)
        ? m_StreamData.size
        : static_cast<uint64_t>(CalculateMipMapChainSize(m_Width, m_Height, m_Format, request.GetMipCount())) * static_cast<uint64_t>(m_Depth);
    request.flags &= static_cast<uint8_t>(~(kAsyncUploadPrepareImages | kAsyncUploadSecondTexture | kAsyncUploadHasMipMaps));
    if (HasMipMap())
        request.flags |= kAsyncUploadHasMipMaps;
    m_Uploaded = true;
}

template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        int32_t mipCount = GetMipCount();
        // Without its CPU copy (a streamed or uploaded texture) the record still states the size.
        uint32_t dataSize = static_cast<uint32_t>(m_DataSize != 0 ? m_DataSize : m_BytesPerSlice * static_cast<uint64_t>(std::max(m_Depth, 0)));
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Depth, "m_Depth");
        transfer.Transfer(m_Format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount");
        transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        unsigned count = static_cast<unsigned>(m_Data != nullptr ? m_DataSize : 0);
        transfer.TransferTypeless(&count, "image data", kMetaInternalField);
        if constexpr (TransferFunction::IsReading())
        {
            FreeImageData();
            DeleteGPUTexture();
            const core::string problem =
                SlicedTextureTransfer::CheckSlices(m_Width, m_Height, m_Depth, m_Format, mipCount, dataSize, count);
            if (!problem.empty())
            {
                transfer.TransferTypelessData(count, nullptr);
                transfer.TransferStreamingInfo(m_StreamData);
                ReportInvalidStoredData(problem);
                m_BytesPerSlice = 0;
                m_Width = m_Height = m_Depth = 0;
                SetMipCount(1);
                return;
            }
            SetMipCount(mipCount);
            // Empty stored data still gets a (zero-byte) block when the texture is readable or
            // the reader asks for CPU data.
            uint8_t* data = nullptr;
            if (count != 0 || m_IsReadable || (transfer.GetFlags() & kTransferBuiltinResources) != 0)
                data = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(kMemTexture, std::max<size_t>(count, 1), 32));
            transfer.TransferTypelessData(count, data);
            if (data != nullptr)
            {
                m_Data = data;
                m_DataSize = count;
            }
            m_BytesPerSlice = dataSize != 0 && m_Depth != 0 ? dataSize / static_cast<uint32_t>(m_Depth) : 0;
            SetTexelSize(Vector2f(m_Width > 0 ? 1.0f / static_cast<float>(m_Width) : 1.0f, m_Height > 0 ? 1.0f / static_cast<float>(m_Height) : 1.0f));
            transfer.TransferStreamingInfo(m_StreamData);
        }
        else
        {
            transfer.TransferTypelessData(count, m_Data);
            transfer.TransferStreamingInfo(m_StreamData);
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)
