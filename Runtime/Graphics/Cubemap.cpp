/*
 * Keeps a cubemap as a Texture2D whose image data holds six square faces of equal size, and moves
 * it to the GPU. Pixel data already in memory goes through the direct upload, which decodes
 * crunched data first; streamed data is described in a request for the asynchronous uploader
 * instead. Both paths force clamped wrapping and mark the texture as uploaded. Code that changes
 * or hands out the shared image data unshares it first and then fetches the pointer again.
 */
#include "Runtime/Graphics/Cubemap.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace CubemapDetail
{
// Registers the class as a side effect of static initialisation; the value itself is not read
// here.
const bool kCubemapAttached = AttachClassImplementation(
    ClassType::Cubemap, ClassImplementation{&Cubemap::Produce, static_cast<int32_t>(sizeof(Cubemap)), nullptr, nullptr, nullptr});

bool IsPowerOfTwo(int value)
{
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 6 & 5 is 4. Zero would
    // pass that test, so it is excluded first.
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace CubemapDetail

Cubemap::Cubemap(MemLabelId label) : Texture2D(label), m_SourceTextures(label)
{
    // One empty slot per face, so the array has its six entries before anything is loaded.
    m_SourceTextures.resize_initialized(kFaceCount, PPtr<Texture2D>());
}

Cubemap::~Cubemap()
{
    m_SourceTextures.clear_and_free();
}

const TypeRecord* Cubemap::GetType() const
{
    return &ClassType::Cubemap;
}

Object* Cubemap::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Cubemap, label)(label);
}

Cubemap* Cubemap::CreateFromCode(int awakeMode, MemLabelId label)
{
    Cubemap* texture = ONDREL_NEW(Cubemap, label)(label);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AfterLoad(awakeMode);
    return texture;
}

// The caller's image count is ignored (the unnamed parameter): a cubemap is always created with
// kFaceCount images.
bool Cubemap::InitTexture(int width, int height, int format, int flags, int, int mipCount, intptr_t nativeTexture, int nativeDimension)
{
    using CubemapDetail::IsPowerOfTwo;
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        // A mip count of -1 leaves the choice to the mipmap flag. With a mip chain, other sizes
        // need npotSupport to be exactly 2; without one, any level above 0 will do.
        const bool mipChain = mipCount > 1 || (mipCount == -1 && (flags & kMipmapMask) != 0);
        const int npot = GetGraphicsCaps().npotSupport;
        if (!(mipChain ? npot == 2 : npot > 0))
        {
            ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
            return false;
        }
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Super::InitTexture(width, width, format, flags, kFaceCount, mipCount, nativeTexture, nativeDimension);
}

void Cubemap::UploadTexture()
{
    Texture2DImageData* data = GetPixelData();
    // Unequal GPU sizes alone are logged and the upload goes on; missing data or a wrong face
    // count ends it.
    if (GetGLWidth() != GetGLHeight() || data == nullptr || data->imageCount != kFaceCount)
    {
        ErrorStringObject("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", GetInstanceID());
        if (data == nullptr || data->imageCount != kFaceCount)
            return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || data->width == 0 || data->data.empty())
        return;
    // Unsharing can replace the image data, so the pointer is fetched again. The reference added
    // next keeps the data alive during the upload, and every path after it must give it back
    // through ReleaseSharedTextureData.
    UnshareImageData();
    data = GetPixelData();
    data->AddRef();

    const uint8_t* bytes = data->data.data();
    uint64_t size = data->GetTotalImageBytes();
    uint64_t faceSize = data->imageSize;
    int format = data->format;
    uint32_t uploadFlags = kUploadTextureDataByReference;
    uint8_t* decoded = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        // Goes in as the stream's byte count, clamped to 32 bits, and comes back as the size of
        // the decoded buffer.
        uint32_t decodedSize = static_cast<uint32_t>(std::min<uint64_t>(data->data.size(), 0xFFFFFFFFu));
        int32_t decodedFormat = format;
        decoded = DecompressCrunchedTexture(bytes, decodedSize, decodedFormat, data->mipCount, data->width, data->width, kFaceCount,
            kMemTempAlloc);
        if (decoded == nullptr)
        {
            ErrorStringObject("Decrunching failed.", GetInstanceID());
            device->ReleaseSharedTextureData(data);
            return;
        }
        bytes = decoded;
        size = decodedSize;
        // Exact, since the decoded buffer is six chains of equal length.
        faceSize = decodedSize / kFaceCount;
        format = decodedFormat;
        // The decoded copy goes with this call: the device copies it now.
        uploadFlags = 0;
    }
    if (GetActiveTextureColorSpace() != 0)
        uploadFlags |= kUploadTextureSRGB;
    const TextureID id = EnsureTextureID();
    device->UploadTextureCube(id, bytes, static_cast<size_t>(size), static_cast<size_t>(faceSize), data->width, format, data->mipCount,
        uploadFlags);
    if (decoded != nullptr)
        ONDREL_FREE(kMemTempAlloc, decoded);
    device->ReleaseSharedTextureData(data);

    RegisterTextureID(id, this);
    GLTextureSettings& settings = GetSettings();
    // The clamp is stored in the texture's own settings before ApplySettings, so it replaces
    // whatever wrap mode was loaded or set.
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
    ApplySettings();
    SetUploaded(true);
    device->SetTextureName(id, GetName());
    if (!IsReadable())
        ReleaseTexData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    Texture2DImageData* data = GetPixelData();
    // Without pixel data the texture's own format decides, so a compressed texture gets the
    // compression error rather than the one about faces.
    const int format = data != nullptr ? data->format : GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (data == nullptr || data->imageCount != kFaceCount || data->data.empty())
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    // The levels are written in place, so the data must not be shared with another holder at that
    // point.
    UnshareImageData();
    data = GetPixelData();
    // The generator writes a face's whole chain: only faces that hold one are rebuilt.
    if (data->imageSize < CalculateFullMipMapChainSize(data->width, data->width, format))
        return;
    for (int face = 0; face < kFaceCount; ++face)
        CreateMipMap(data->GetImageData(face), data->width, data->width, 1, format);
}

void Cubemap::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    // A streamed texture may have no pixel data in memory; the format then comes from the texture
    // itself.
    const Texture2DImageData* data = GetPixelData();
    request.format = data != nullptr ? data->format : GetTextureFormat();
    if (FileSystem* files = GetFileSystemPtr())
        request.filePath = files->ToAbsolute(m_StreamData.path.c_str());
    else
        request.filePath = m_StreamData.path;
    request.fileOffset = m_StreamData.offset;
    // A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned count.
    const uint64_t imageSize = static_cast<uint64_t>(std::max(GetCompleteImageSize(), 0));
    // The request covers all six faces as one contiguous range of the file, with `faceSize` as the
    // step from one to the next. Faces of 1000 bytes give a request of 6000.
    request.dataSize = imageSize * static_cast<uint64_t>(kFaceCount);
    request.faceSize = imageSize;
    request.imageCount = 1;
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    GLTextureSettings& settings = GetSettings();
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
    request.packedSettings = AsyncUploadRequest::PackSettings(request.GetMipCount(), settings.m_Aniso, kTexDimCUBE, m_LightmapFormat,
        settings.m_FilterMode, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp);
    // The mipmap bit is cleared and then set again from this texture, so a value already in the
    // request does not survive.
    request.flags &= static_cast<uint8_t>(~(kAsyncUploadPrepareImages | kAsyncUploadSecondTexture | kAsyncUploadHasMipMaps));
    if (HasMipMap())
        request.flags |= kAsyncUploadHasMipMaps;
    // Set as soon as the request is filled, not when the upload completes.
    SetUploaded(true);
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    // The order is the serialized layout: base fields, source textures, then alignment. Changing
    // it breaks reading of existing data.
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)
