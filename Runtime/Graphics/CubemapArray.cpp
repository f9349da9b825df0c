/*
 * Builds, loads, uploads and stores an array of cube maps whose pixels sit in one memory block,
 * m_BytesPerFace bytes for each face. Pixels arrive through InitTexture when made from code or
 * through Transfer when loaded, and UploadTexture hands the block to the device; streamed pixels
 * go through a request that FillAsyncUploadRequest describes instead. m_Data and m_DataSize track
 * the CPU copy and m_Uploaded the device copy. The two are released separately, so the methods
 * have to cope with either one missing.
 */
#include "Runtime/Graphics/CubemapArray.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/SlicedTextureTransfer.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace CubemapArrayDetail
{
// The initialiser runs for its side effect: it attaches Produce and the object size to the class's
// type record during static initialisation.
const bool kCubemapArrayAttached = AttachClassImplementation(ClassType::CubemapArray,
    ClassImplementation{&CubemapArray::Produce, static_cast<int32_t>(sizeof(CubemapArray)), nullptr, nullptr, nullptr});
} // namespace CubemapArrayDetail

CubemapArray::CubemapArray(MemLabelId label) : Texture(label), m_Format(kTexFormatARGB32)
{
}

CubemapArray::~CubemapArray()
{
    FreeImageData();
    DeleteGPUTexture();
}

const TypeRecord* CubemapArray::GetType() const
{
    return &ClassType::CubemapArray;
}

Object* CubemapArray::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(CubemapArray, label)(label);
}

// The texture comes back without size or pixels. With mode 4 AfterLoad returns before uploading,
// so the caller has to call InitTexture and then Apply or UploadTexture.
CubemapArray* CubemapArray::CreateFromCode(int awakeMode, MemLabelId label)
{
    CubemapArray* texture = ONDREL_NEW(CubemapArray, label)(label);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AfterLoad(awakeMode);
    return texture;
}

// Clearing both fields makes a second call harmless and lets other methods take a null m_Data as
// "no CPU copy". m_BytesPerFace is left alone because Transfer derives the stored size from it
// once the pixels are gone.
void CubemapArray::FreeImageData()
{
    if (m_Data != nullptr)
        ONDREL_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

// m_Uploaded guards the device call, so repeated calls do nothing. The flag is cleared even when
// the device is already gone, since there is then nothing left to release.
void CubemapArray::DeleteGPUTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void CubemapArray::CleanupOnMainThread()
{
    DeleteGPUTexture();
    Super::CleanupOnMainThread();
}

void CubemapArray::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Made from code (mode 4 alone) without pixels: the creator initialises and uploads.
    if ((mode & ~4) == 0 && m_Data == nullptr)
        return;
    // A finished asynchronous upload already supplies the device texture; otherwise the CPU copy
    // is uploaded, and UploadTexture returns quietly if there is none.
    if (!FinishAsyncUpload())
        UploadTexture();
}

void CubemapArray::AfterLoadOnLoadingThread()
{
    Super::AfterLoadOnLoadingThread();
    CreateAsyncUploadRequest(0, GetMipCount());
}

void CubemapArray::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// The device copy can be made again either from the CPU pixels or by reading the stored object, so
// one of them is enough.
bool CubemapArray::IsReloadable() const
{
    return m_Data != nullptr || IsStoredOnDisk();
}

void CubemapArray::UnloadFromGfxDevice(bool force)
{
    if (m_Keep && !force)
        return;
    DeleteGPUTexture();
}

// A kept texture was not dropped by an unforced UnloadFromGfxDevice, so it is not uploaded again.
// For others the reload from disk is tried first, and the CPU copy is uploaded when that reports
// false.
void CubemapArray::UploadToGfxDevice()
{
    if (m_Keep)
        return;
    if (!ReloadFromDiskKeepingSettings(m_Data != nullptr))
        UploadTexture();
}

bool CubemapArray::ExtractImage(ImageRef& destination, int blitMode, bool, int)
{
    // m_Data begins with the top level of face 0, so the block must hold at least that one level.
    // Compressed data is refused because the blit source is described by rows of pixels.
    if (m_Data == nullptr || m_DataSize < CalculateImageSize(m_Width, m_Width, m_Format) || IsCompressedTextureFormat(m_Format))
        return false;
    const ImageRef source(m_Width, m_Width, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(m_Width, m_Format)), m_Format, m_Data);
    destination.BlitImage(source, blitMode);
    return true;
}

// Every check and the allocation come before the first member is changed, so a refused call leaves
// the previous size, pixels and device texture as they were.
bool CubemapArray::InitTexture(int width, int height, int cubemapCount, int format, bool mipChain)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasCubemapArrayTextures)
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for TextureCubeArray", format), GetInstanceID());
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize),
            GetInstanceID());
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize),
            GetInstanceID());
        return false;
    }
    // The product is taken in 64 bits so that a huge count cannot wrap past the limit. With a
    // limit of 2048 slices, 341 cubes (2046 faces) pass and 342 (2052 faces) are refused.
    if (cubemapCount < 1 || static_cast<int64_t>(cubemapCount) * kFaceCount > caps.maxTextureArraySlices)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                              caps.maxTextureArraySlices / kFaceCount),
            GetInstanceID());
        return false;
    }
    // A full chain halves the edge down to 1, so a width of 256 gives 9 levels.
    const int mipCount = mipChain ? CalculateMipMapCount3D(static_cast<uint32_t>(width), static_cast<uint32_t>(width), 1) : 1;
    const uint64_t bytesPerFace = CalculateMipMapChainSize(width, width, format, mipCount);
    const uint64_t total = bytesPerFace * static_cast<uint64_t>(cubemapCount) * kFaceCount;
    // Sizes are 64-bit up to here and fit the 32-bit members afterwards. For example, a 4096 face
    // of 4 bytes per pixel without mips takes 64 MiB, so 5 cubes (1920 MiB) pass and 6 (2304 MiB)
    // do not.
    if (total >= 0x80000000ull)
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(kMemTexture, static_cast<size_t>(total), 32));
    if (data == nullptr)
        return false;
    std::memset(data, 0xFF, static_cast<size_t>(total));
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    SetMipCount(mipCount);
    // The old block must be freed before m_Data takes the new one, or it would leak. The device
    // texture goes too, since it was made for the earlier size and format.
    FreeImageData();
    DeleteGPUTexture();
    m_Data = data;
    m_DataSize = static_cast<uint32_t>(total);
    m_BytesPerFace = static_cast<uint32_t>(bytesPerFace);
    SetTexelSize(Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(width)));
    return true;
}

void CubemapArray::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().hasCubemapArrayTextures || m_Data == nullptr || m_BytesPerFace == 0)
        return;
    const TextureID id = EnsureTextureID();
    const uint32_t flags = GetActiveTextureColorSpace() != 0 ? static_cast<uint32_t>(kUploadTextureSRGB) : 0u;
    device->UploadTextureCubeArray(id, m_Data, m_DataSize, m_BytesPerFace, m_Width, m_CubemapCount, m_Format, GetMipCount(), flags);
    RegisterTextureID(id, this);
    ApplySettings();
    device->SetTextureName(id, GetName());
    m_Uploaded = true;
    // Without the CPU copy, later calls to RebuildMipMap, ExtractImage and UploadTexture find no
    // data and do nothing useful until pixels are supplied again.
    if (!m_IsReadable)
        FreeImageData();
}

void CubemapArray::Apply(bool updateMipMaps)
{
    // Mip maps are rebuilt before the upload because the device should get the new levels, and
    // because the upload frees the pixels of a texture that is not readable.
    if (updateMipMaps)
        RebuildMipMap();
    UploadTexture();
}

void CubemapArray::RebuildMipMap()
{
    if (GetMipCount() == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed CubemapArray textures is not supported", GetInstanceID());
        return;
    }
    // The generator writes a face's whole chain: only faces that hold one are rebuilt.
    const uint64_t faces = static_cast<uint64_t>(m_CubemapCount) * kFaceCount;
    // The second test keeps the loop inside the block: face i starts at i * m_BytesPerFace, so the
    // last face must end within m_DataSize.
    if (m_BytesPerFace < CalculateFullMipMapChainSize(m_Width, m_Width, m_Format) || m_BytesPerFace * faces > m_DataSize)
        return;
    for (uint64_t face = 0; face < faces; ++face)
        CreateMipMap(m_Data + face * m_BytesPerFace, m_Width, m_Width, 1, m_Format);
}

void CubemapArray::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    request.format = m_Format;
    if (FileSystem* files = GetFileSystemPtr())
        request.filePath = files->ToAbsolute(m_StreamData.path.c_str());
    else
        request.filePath = m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    request.sliceSize = m_BytesPerFace;
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    request.cubemapCount = m_CubemapCount;
    request.depth = GetImageCount();
    // Crunched data has no size that follows from its dimensions, so the stream's own size is
    // used. Otherwise it is one face's chain times the faces: 2 cubes of 4 x 4 at 4 bytes per
    // pixel with 3 levels give (64 + 16 + 4) * 12 = 1008 bytes.
    request.dataSize = IsCrunchedTextureFormat(m_Format)
        ? m_StreamData.size
        : static_cast<uint64_t>(CalculateMipMapChainSize(m_Width, m_Width, m_Format, request.GetMipCount())) *
            static_cast<uint64_t>(GetImageCount());
    request.flags &= static_cast<uint8_t>(~(kAsyncUploadPrepareImages | kAsyncUploadSecondTexture | kAsyncUploadHasMipMaps));
    if (HasMipMap())
        request.flags |= kAsyncUploadHasMipMaps;
    // Set already when the request is filled, so that DeleteGPUTexture releases the texture the
    // uploader makes.
    m_Uploaded = true;
}

template<class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A reference remap visits object references, and the fields below hold none.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        int32_t mipCount = GetMipCount();
        // Without its CPU copy (a streamed or uploaded texture) the record still states the size.
        uint32_t dataSize = m_DataSize != 0 ? m_DataSize
                                            : static_cast<uint32_t>(static_cast<uint64_t>(m_BytesPerFace) * kFaceCount *
                                                  static_cast<uint64_t>(std::max(m_CubemapCount, 0)));
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_CubemapCount, "m_CubemapCount");
        transfer.Transfer(m_Format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount");
        transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        // The pixel count is zero when no CPU copy exists, while dataSize above still gives the
        // full size; readers rely on the two being separate.
        unsigned count = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferTypeless(&count, "image data", kMetaInternalField);
        if constexpr (TransferFunction::IsReading())
        {
            FreeImageData();
            DeleteGPUTexture();
            const int64_t faces = static_cast<int64_t>(m_CubemapCount) * kFaceCount;
            // The count is checked first, so the face count passed on is neither negative nor too
            // large for the narrowing cast.
            core::string problem = m_CubemapCount < 0 || faces > 16384
                ? Format("cubemap count %d", m_CubemapCount)
                : SlicedTextureTransfer::CheckSlices(m_Width, m_Width, static_cast<int32_t>(faces), m_Format, mipCount, dataSize, count);
            if (!problem.empty())
            {
                // The rejected pixels and stream record are still consumed, which keeps the reader
                // in step with the stored layout. The texture then becomes an empty one that
                // UploadTexture ignores.
                transfer.TransferTypelessData(count, nullptr);
                transfer.TransferStreamingInfo(m_StreamData);
                ErrorStringObject(Format("Texture '%s' has invalid stored data (%s)", GetName(), problem.c_str()), GetInstanceID());
                m_Width = m_CubemapCount = 0;
                m_BytesPerFace = 0;
                SetMipCount(1);
                return;
            }
            SetMipCount(mipCount);
            // The face size is recovered from the total, for example 1008 bytes over 12 faces
            // gives 84. The test on faces avoids a division by zero for an empty array.
            m_BytesPerFace = dataSize != 0 && faces != 0 ? static_cast<uint32_t>(dataSize / static_cast<uint64_t>(faces)) : 0;
            // Empty stored data gets a (zero-byte) block unless the texture is readable.
            uint8_t* data = nullptr;
            if (count != 0 || !m_IsReadable)
                data = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(kMemTexture, std::max<size_t>(count, 1), 32));
            transfer.TransferTypelessData(count, data);
            // After a failed allocation m_Data stays null and m_DataSize zero, so the texture
            // simply has no CPU copy.
            if (data != nullptr)
            {
                m_Data = data;
                m_DataSize = count;
            }
            SetTexelSize(Vector2f(m_Width > 0 ? 1.0f / static_cast<float>(m_Width) : 1.0f, m_Width > 0 ? 1.0f / static_cast<float>(m_Width) : 1.0f));
            transfer.TransferStreamingInfo(m_StreamData);
        }
        else
        {
            transfer.TransferTypelessData(count, m_Data);
            transfer.TransferStreamingInfo(m_StreamData);
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(CubemapArray)
