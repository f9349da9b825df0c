/*
 * Builds, stores, loads and uploads volume textures, with the handling shared by sliced textures
 * first. Pixels enter either through InitTexture, which installs a filled block for the caller to
 * write, or through Transfer, which reads a stored record; both lead to UploadTexture, or loading
 * goes through an asynchronous request instead. The CPU block (m_Data with m_DataSize) and the
 * device texture (m_Uploaded) have separate lifetimes: a non-readable texture loses its block once
 * uploaded, while new pixels delete the old device texture. Code that edits pixels must therefore
 * finish, mipmaps included, before it uploads.
 */
#include "Runtime/Graphics/Texture3D.h"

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

namespace Texture3DDetail
{
// The initializer runs during static initialisation and registers Produce and the object size for
// the class; the bool only gives that call a place to run.
const bool kTexture3DAttached = AttachClassImplementation(
    ClassType::Texture3D, ClassImplementation{&Texture3D::Produce, static_cast<int32_t>(sizeof(Texture3D)), nullptr, nullptr, nullptr});

// A power of two shares no bit with its predecessor: 64 & 63 is 0, but 96 & 95 is 64. The test for
// a positive value comes first, which rules out zero and keeps value - 1 from overflowing.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace Texture3DDetail

// Each level halves all three edges, none below 1. At 4 bytes per pixel, a 4x4x2 volume with 3
// levels takes 128 + 16 + 4 = 148 bytes.
uint64_t CalculateVolumeMipChainSize(int levelCount, int width, int height, int depth, int format)
{
    uint64_t size = 0;
    // A negative pixel size is raised to 0 before the cast, which would otherwise turn it into a
    // huge unsigned number.
    const uint64_t bytesPerPixel = static_cast<uint64_t>(std::max(GetBytesPerPixel(format), 0));
    // The bound of 32 keeps the shifts below the width of an int, whatever level count a caller or
    // a stored record supplies.
    for (int i = 0; i < levelCount && i < 32; ++i)
        size += bytesPerPixel * static_cast<uint64_t>(std::max(1, width >> i)) * static_cast<uint64_t>(std::max(1, height >> i)) *
            static_cast<uint64_t>(std::max(1, depth >> i));
    return size;
}

uint8_t* AllocateVolumeData(uint64_t size, int format, bool fill)
{
    const uint64_t spare = static_cast<uint64_t>(std::max(GetBytesPerPixel(format), 0));
    // The sum is limited before it is narrowed to size_t, so a 64-bit size cannot be cut short
    // where size_t has 32 bits.
    if (size + spare > static_cast<uint64_t>(SIZE_MAX / 2))
        return nullptr;
    uint8_t* data = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(kMemTexture, static_cast<size_t>(size + spare), 32));
    if (data == nullptr)
        return nullptr;
    if (fill)
        std::memset(data, 0xCD, static_cast<size_t>(size));
    // The spare pixel lies past the size callers record and is zeroed even when no fill is asked
    // for; m_DataSize does not include it.
    std::memset(data + size, 0, static_cast<size_t>(spare));
    return data;
}

// The range test stands before the capability lookup because the format is used as an array index
// there.
bool TextureFormatNeedsDecompression(int format)
{
    return IsCompressedTextureFormat(format) && format >= 0 && format < kTexFormatTotalCount &&
        !GetGraphicsCaps().supportsTextureFormat[format];
}

// ---- SlicedTexture ----

SlicedTexture::SlicedTexture(MemLabelId label) : Texture(label), m_Format(kTexFormatARGB32)
{
}

SlicedTexture::~SlicedTexture()
{
    // Virtual calls in a destructor stay at this class, so an override of FreeImageData in a
    // derived class does not run here.
    FreeImageData();
    DeleteGPUTexture();
}

// Clearing the pointer and size together makes a second call harmless and lets other methods treat
// a null m_Data as having no CPU copy.
void SlicedTexture::FreeImageData()
{
    if (m_Data != nullptr)
        ONDREL_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

// Takes ownership of the block, which must come from the kMemTexture label because FreeImageData
// releases it there. It must not be the block already installed, since that one is freed first.
// The caller sets dimensions, format and mip count itself.
void SlicedTexture::InstallImageData(uint8_t* data, uint64_t size)
{
    FreeImageData();
    DeleteGPUTexture();
    m_Data = data;
    m_DataSize = size;
}

void SlicedTexture::DeleteGPUTexture()
{
    if (!m_Uploaded)
        return;
    // The device may already be gone, for instance at shutdown; the flag is cleared all the same,
    // so later calls return at once.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void SlicedTexture::CleanupOnMainThread()
{
    // The device texture goes before the base class cleans up; the destructor then finds
    // m_Uploaded false and leaves the device alone.
    DeleteGPUTexture();
    Super::CleanupOnMainThread();
}

void SlicedTexture::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Made from code (mode 4 alone) without pixels: the creator initialises and uploads.
    if ((mode & ~4) == 0 && m_Data == nullptr)
        return;
    // An asynchronous upload started on the loading thread is completed here; the direct upload is
    // the fallback when that reports false.
    if (!FinishAsyncUpload())
        UploadTexture();
}

void SlicedTexture::AfterLoadOnLoadingThread()
{
    Super::AfterLoadOnLoadingThread();
    // The request covers the whole chain, from level 0 for GetMipCount() levels; AfterLoad later
    // picks up the result.
    CreateAsyncUploadRequest(0, GetMipCount());
}

bool SlicedTexture::IsReloadable() const
{
    // Pixels can come back either from the CPU block or from disk; a non-readable texture made
    // from code has neither after its upload.
    return m_Data != nullptr || IsStoredOnDisk();
}

void SlicedTexture::UnloadFromGfxDevice(bool force)
{
    if (m_Keep && !force)
        return;
    DeleteGPUTexture();
}

void SlicedTexture::UploadToGfxDevice()
{
    if (m_Keep)
        return;
    if (!ReloadFromDiskKeepingSettings(m_Data != nullptr))
        UploadTexture();
}

bool SlicedTexture::ExtractImage(ImageRef& destination, int blitMode, bool, int)
{
    // Checking the size for one full image keeps the blit inside the block when the stored data is
    // short or empty.
    if (m_Data == nullptr || m_DataSize < CalculateImageSize(m_Width, m_Height, m_Format) || IsCompressedTextureFormat(m_Format))
        return false;
    // Level 0 starts at the beginning of the block and its slices follow one another, so a plain
    // 2D view of m_Data is exactly the first slice. The last two parameters are ignored.
    const ImageRef source(m_Width, m_Height, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(m_Width, m_Format)), m_Format, m_Data);
    destination.BlitImage(source, blitMode);
    return true;
}

void SlicedTexture::Apply(bool updateMipMaps)
{
    // Mipmaps must be rebuilt before the upload, because UploadTexture frees the block of a
    // non-readable texture.
    if (updateMipMaps)
        RebuildMipMap();
    UploadTexture();
}

// Only the CPU block is dropped here; the caller has to bring the dimensions and mip count back to
// a consistent state.
void SlicedTexture::ReportInvalidStoredData(const core::string& problem)
{
    ErrorStringObject(Format("Texture '%s' has invalid stored data (%s)", GetName(), problem.c_str()), GetInstanceID());
    FreeImageData();
}

// ---- Texture3D ----

Texture3D::Texture3D(MemLabelId label) : SlicedTexture(label)
{
}

const TypeRecord* Texture3D::GetType() const
{
    return &ClassType::Texture3D;
}

Object* Texture3D::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Texture3D, label)(label);
}

// With awakeMode 0 or 4, AfterLoad returns without uploading because there are no pixels yet. The
// caller then runs InitTexture, writes the pixels and uploads.
Texture3D* Texture3D::CreateFromCode(int awakeMode, MemLabelId label)
{
    Texture3D* texture = ONDREL_NEW(Texture3D, label)(label);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AfterLoad(awakeMode);
    return texture;
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

size_t Texture3D::GetSliceSize() const
{
    return CalculateImageSize(m_Width, m_Height, m_Format);
}

// Every refusal comes before the first member is changed, so a failed call leaves the previous
// size, pixels and device texture in place.
bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipChain)
{
    using Texture3DDetail::IsPowerOfTwo;
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        const int npot = GetGraphicsCaps().npotSupport;
        // Support level 2 accepts any size; another positive level accepts odd sizes only without
        // mipmaps. At level 1, 100x64x64 passes with mipChain false and is refused with true.
        if (!(npot == 2 || (!mipChain && npot > 0)))
        {
            ErrorStringObject(Format("NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth), GetInstanceID());
            return false;
        }
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%d) for Texture3D", format), GetInstanceID());
        return false;
    }
    // Sizes here are computed per pixel, which does not fit block-compressed data.
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject(Format("Texture3D does not support compressed formats (format %d)", format), GetInstanceID());
        return false;
    }
    // The unsigned cast lets one comparison catch negative edges too: -1 becomes 4294967295, far
    // above kMaxSize.
    if (static_cast<uint32_t>(width) > kMaxSize || static_cast<uint32_t>(height) > kMaxSize || static_cast<uint32_t>(depth) > kMaxSize)
    {
        ErrorStringObject(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, kMaxSize),
            GetInstanceID());
        return false;
    }
    const int mipCount = mipChain ? CalculateMipMapCount3D(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                        static_cast<uint32_t>(depth))
                                  : 1;
    const uint64_t size = CalculateVolumeMipChainSize(mipCount, width, height, depth, format);
    // Exactly 2 GB is already refused: 2048x2048x128 at 4 bytes per pixel is 0x80000000 bytes
    // without mipmaps. The limit also lets the size fit the 32-bit argument of UploadTexture3D.
    if (size >= 0x80000000ull)
    {
        ErrorStringObject(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth), GetInstanceID());
        return false;
    }
    uint8_t* data = AllocateVolumeData(size, format, true);
    if (data == nullptr)
        return false;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(mipCount);
    // Also deletes a device texture made with the old dimensions, so the new volume is not on the
    // device until UploadTexture runs.
    InstallImageData(data, size);
    SetTexelSize(Vector2f(width > 0 ? 1.0f / static_cast<float>(width) : 1.0f, height > 0 ? 1.0f / static_cast<float>(height) : 1.0f));
    return true;
}

void Texture3D::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().has3DTextures)
        return;
    // Without a CPU copy (freed after an earlier upload, or never loaded) there is nothing to send.
    if (m_Data == nullptr || m_DataSize == 0)
        return;
    const TextureID id = EnsureTextureID();
    // The block goes over whole, with all its levels; the device gets the dimensions and mip count
    // to find each level.
    device->UploadTexture3D(id, m_Data, static_cast<uint32_t>(m_DataSize), m_Width, m_Height, m_Depth, m_Format, GetMipCount(), 0);
    RegisterTextureID(id, this);
    ApplySettings();
    device->SetTextureName(id, GetName());
    m_Uploaded = true;
    // From here on ExtractImage fails and RebuildMipMap does nothing, since both need the CPU
    // block.
    if (!m_IsReadable)
        FreeImageData();
}

void Texture3D::RebuildMipMap()
{
    if (GetMipCount() == 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // CreateMipMap is given the dimensions but no level count, so the block must hold the full
    // chain; a shorter one is left as it is.
    if (m_DataSize < CalculateVolumeMipChainSize(CalculateMipMapCount3D(static_cast<uint32_t>(m_Width), static_cast<uint32_t>(m_Height),
                                                     static_cast<uint32_t>(m_Depth)),
                         m_Width, m_Height, m_Depth, m_Format))
        return;
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    request.format = m_Format;
    // Without a file system the stored path is passed on unresolved.
    if (FileSystem* files = GetFileSystemPtr())
        request.filePath = files->ToAbsolute(m_StreamData.path.c_str());
    else
        request.filePath = m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    request.depth = GetImageCount();
    // Crunched data has a size that cannot be worked out from the dimensions, so the stored size
    // is used; otherwise the size follows from the levels requested.
    request.dataSize = IsCrunchedTextureFormat(m_Format)
        ? m_StreamData.size
        : CalculateVolumeMipChainSize(request.GetMipCount(), m_Width, m_Height, m_Depth, m_Format);
    // Flags are cleared first and the mipmap flag is set again only for a texture that has
    // mipmaps, so earlier values in the request do not survive.
    request.flags &= static_cast<uint8_t>(~(kAsyncUploadPrepareImages | kAsyncUploadSecondTexture | kAsyncUploadHasMipMaps));
    if (HasMipMap())
        request.flags |= kAsyncUploadHasMipMaps;
    // Set when the request is filled rather than when it completes, so that DeleteGPUTexture
    // releases the texture later.
    m_Uploaded = true;
}

// One body serves reading and writing, so the order of the transfers is the stored layout. A
// change to it needs a new kStoredVersion and a branch for the older one.
template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Super::Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        int32_t mipCount = GetMipCount();
        // Without its CPU copy (a streamed or uploaded texture) the record still states the size.
        uint32_t dataSize = static_cast<uint32_t>(
            m_DataSize != 0 ? m_DataSize : CalculateVolumeMipChainSize(mipCount, m_Width, m_Height, m_Depth, m_Format));
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Depth, "m_Depth");
        transfer.Transfer(m_Format, "m_Format");
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The older layout stored only whether the volume had a chain.
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            // Negative stored edges become 0 before the unsigned casts; they are judged later, by
            // CheckVolume.
            mipCount = mipMap ? CalculateMipMapCount3D(static_cast<uint32_t>(std::max(m_Width, 0)), static_cast<uint32_t>(std::max(m_Height, 0)),
                                    static_cast<uint32_t>(std::max(m_Depth, 0)))
                              : 1;
        }
        else
            transfer.Transfer(mipCount, "m_MipCount");
        transfer.Align();
        transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        // When writing without a CPU copy, count is 0 while dataSize still gives the full size.
        // When reading, the next call replaces count with the stored number.
        unsigned count = static_cast<unsigned>(m_Data != nullptr ? m_DataSize : 0);
        transfer.TransferTypeless(&count, "image data", kMetaInternalField);
        if constexpr (TransferFunction::IsReading())
        {
            // The old block must go before the new one is assigned directly to m_Data below, or it
            // would leak.
            FreeImageData();
            DeleteGPUTexture();
            // The record is checked before any memory is allocated for the count it claims.
            const core::string problem =
                SlicedTextureTransfer::CheckVolume(m_Width, m_Height, m_Depth, m_Format, mipCount, dataSize, count);
            if (!problem.empty())
            {
                // The remaining fields are still transferred in their usual order, so a rejected
                // record follows the same layout as an accepted one.
                transfer.TransferTypelessData(count, nullptr);
                transfer.TransferStreamingInfo(m_StreamData);
                ReportInvalidStoredData(problem);
                // Zero edges and a single level leave an empty texture that agrees with the
                // dropped pixels.
                m_Width = m_Height = m_Depth = 0;
                SetMipCount(1);
                return;
            }
            SetMipCount(mipCount);
            // Empty stored data gets a block (of its spare pixel) unless the texture is readable.
            uint8_t* data = nullptr;
            if (count != 0 || !m_IsReadable)
                data = AllocateVolumeData(count, m_Format, false);
            transfer.TransferTypelessData(count, data);
            if (data != nullptr)
            {
                // When allocation fails, m_Data stays null and m_DataSize 0, which UploadTexture
                // treats as nothing to send.
                m_Data = data;
                m_DataSize = count;
            }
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

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
