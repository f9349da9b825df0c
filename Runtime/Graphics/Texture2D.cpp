/*
 * Implements the two-dimensional texture: a reference-counted CPU record of its pixels and up to
 * two device textures made from it. InitTexture validates the request and creates the record, and
 * UploadTexture turns it into images the device accepts, uploads them and drops the record when
 * the texture is not readable. When the data size differs from the size the device needs, one
 * image goes under the texture's own identifier and another under the second identifier. Streamed
 * textures take a parallel path through FillAsyncUploadRequest and FinishAsyncUpload, which must
 * make the same size and format decisions.
 */
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureImageExtraction.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace Texture2DDetail
{
const bool kTexture2DAttached = AttachClassImplementation(
    ClassType::Texture2D, ClassImplementation{&Texture2D::Produce, static_cast<int32_t>(sizeof(Texture2D)), nullptr, nullptr, nullptr});

// The pixel uploaded in place of an image the device cannot hold (ARGB32).
const uint8_t kTooLargePixel[4] = {0xFF, 0x80, 0x80, 0xFF};

// 0 counts as a power of two.
bool IsPowerOfTwoOrZero(int value)
{
    return value >= 0 && (value & (value - 1)) == 0;
}

// Subtracting one first lets a power of two map to itself. 100 becomes 99, the shifts copy its top
// bit into every lower one to give 127, and adding one gives 128; 64 goes through 63 back to 64.
// Zero and negative values give 0.
int NextPowerOfTwo(int value)
{
    if (value <= 1)
        return value < 1 ? 0 : 1;
    uint32_t v = static_cast<uint32_t>(value - 1);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

// An empty size gives 1, the default texel size, instead of dividing by zero.
float Reciprocal(int size)
{
    return size > 0 ? 1.0f / static_cast<float>(size) : 1.0f;
}

// Rounds down: 100 gives 6, since 64 is the largest power of two within it. Values of 1 and below
// give 0.
int FloorLog2(int value)
{
    int result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}

// Renderers whose textures need every level present unless storage is allocated immutably:
// OpenGL ES 2, OpenGL ES 3 and OpenGL core.
bool NeedsCompleteChains(const GfxDevice& device)
{
    const int renderer = device.GetRenderer();
    return (renderer == 8 || renderer == 11 || renderer == 17) && !GetGraphicsCaps().gles.hasTextureStorage;
}
} // namespace Texture2DDetail

// ---- free functions ----

size_t ImageSizeInBytes(int width, int height, int format)
{
    return width > 0 && height > 0 ? CalculateImageSize(width, height, format) : 0;
}

// Negative sizes are raised to 0 before the cast, which would otherwise turn them into huge
// unsigned values.
size_t MipChainSizeInBytes(int width, int height, int format)
{
    return CalculateMipMapChainSize(width, height, format,
        CalculateMipMapCount3D(static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0)), 1));
}

bool IsTextureFormatSupportedOnDevice(int format)
{
    // The range test has to come first because format indexes the capability table.
    return format >= 0 && format < kTexFormatTotalCount && GetGraphicsCaps().supportsTextureFormat[format];
}

MemLabelId GetTextureImageDataLabel(MemLabelId objectLabel)
{
    // Pixels keep the texture cache label of their owner; for other labels they are counted under
    // the general texture label.
    return objectLabel == kMemTextureCache ? objectLabel : kMemTexture;
}

// ---- Texture2DImageData ----

Texture2DImageData::Texture2DImageData(MemLabelId memoryLabel, int32_t w, int32_t h, int32_t textureFormat, size_t bytesPerImage,
    int32_t images, int32_t mips, bool allocate, bool fill) :
    SharedTextureData(memoryLabel),
    label(memoryLabel),
    data(memoryLabel),
    width(w),
    height(h),
    format(textureFormat),
    imageSize(bytesPerImage),
    imageCount(images),
    mipCount(mips)
{
    // CreateCopy uses this path: it wants the description alone and fills data itself.
    if (!allocate)
        return;
    const size_t pixels = GetTotalImageBytes();
    const size_t padding = static_cast<size_t>(std::max(GetTextureFormatPadding(textureFormat), 0));
    if (pixels + padding == 0)
        return;
    // The padding follows the last image and is not counted in the pixel total, so the bounds
    // checks in GetImageRef exclude it. It is zeroed even when the caller asked for the pixels to
    // be left unfilled.
    data.resize_uninitialized(pixels + padding);
    if (fill && pixels != 0)
        std::memset(data.data(), Texture2D::kUnfilledPixelByte, pixels);
    if (padding != 0)
        std::memset(data.data() + pixels, 0, padding);
}

Texture2DImageData::~Texture2DImageData() = default;

// Copies the whole buffer, padding included, into a new record with a reference count of its own.
// The caller owns that first reference.
Texture2DImageData* Texture2DImageData::CreateCopy(const Texture2DImageData& source)
{
    Texture2DImageData* copy = ONDREL_NEW(Texture2DImageData, source.label)(source.label, source.width, source.height, source.format,
        source.imageSize, source.imageCount, source.mipCount, false, false);
    copy->data.assign(source.data.begin(), source.data.end());
    return copy;
}

bool Texture2DImageData::GetImageRef(ImageRef& view, int image, int mip)
{
    // Cleared first, so a failed call leaves an empty view and not a stale one.
    view = ImageRef();
    if (data.empty() || IsCompressedTextureFormat(format) || image < 0 || image >= imageCount || mip < 0 || mip >= mipCount)
        return false;
    // Images lie one after another, each with its mip chain from largest to smallest. For an 8 x 8
    // RGBA32 image, level 2 starts after 256 + 64 = 320 bytes and is 2 x 2. The view points into
    // the record's own buffer and is usable only while that buffer lives.
    const size_t offset = static_cast<size_t>(image) * imageSize + CalculateMipMapChainSize(width, height, format, mip);
    // A side stops shrinking at 1: level 2 of an 8 x 2 image is 2 x 1.
    const int32_t w = std::max(width >> mip, 1);
    const int32_t h = std::max(height >> mip, 1);
    if (offset + CalculateImageSize(w, h, format) > GetTotalImageBytes())
        return false;
    view = ImageRef(w, h, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(w, format)), format, data.data() + offset);
    return view.IsValid();
}

// ---- construction and lifetime ----

Texture2D::Texture2D(MemLabelId label) : Texture(label), m_SecondTexID(CreateTextureIDFromDevice())
{
}

// After CleanupOnMainThread the upload flags are already clear, so the unload then finds no device
// texture left to delete.
Texture2D::~Texture2D()
{
    ReleaseTexData();
    UnloadFromDevice();
}

const TypeRecord* Texture2D::GetType() const
{
    return &ClassType::Texture2D;
}

Object* Texture2D::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Texture2D, label)(label);
}

// The instance identifier is assigned before anything that may report an error, since messages
// name the object by it. The new texture has no pixel record yet, so AfterLoad has nothing to
// upload; InitTexture supplies the record.
Texture2D* Texture2D::CreateFromCode(int awakeMode, MemLabelId label)
{
    Texture2D* texture = ONDREL_NEW(Texture2D, label)(label);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AfterLoad(awakeMode);
    return texture;
}

void Texture2D::CleanupOnMainThread()
{
    // Device textures are deleted while both identifiers are still valid. The second identifier is
    // freed here because the base class knows only m_TexID, which it frees last.
    UnloadFromDevice();
    if (m_SecondTexID.m_ID != 0)
    {
        UnregisterTextureID(m_SecondTexID);
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->FreeTextureID(m_SecondTexID);
        m_SecondTexID = TextureID();
    }
    Super::CleanupOnMainThread();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture2D::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    if ((mode & 0x20) != 0)
        return;
    // FinishAsyncUpload answers true for a streamed texture, so the ordinary upload is left to
    // textures whose pixels were loaded with the object.
    if (!FinishAsyncUpload() && m_TexData != nullptr)
        UploadTexture();
}

void Texture2D::AfterLoadOnLoadingThread()
{
    Super::AfterLoadOnLoadingThread();
    // The 0 is the number of top levels to skip: the stream is requested from its first level.
    CreateAsyncUploadRequest(kUploadTextureDataByReference, 0);
}

// Gives up this texture's reference alone; other textures sharing the record, or the device, may
// still hold theirs.
void Texture2D::ReleaseTexData()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

// Copy on write: a sole owner may write in place, while a shared record is copied first so that
// the other owners keep their pixels. Pointers and views taken earlier still refer to the old
// record.
void Texture2D::UnshareImageData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    Texture2DImageData* copy = Texture2DImageData::CreateCopy(*m_TexData);
    ReleaseTexData();
    m_TexData = copy;
}

// Takes a reference to the other texture's record and copies the fields that describe it. Sampler
// settings, usage mode and colour space stay this texture's own, and nothing is uploaded. If the
// other has no record, this texture ends up without one too.
void Texture2D::SharePixelsOf(Texture2D& other)
{
    if (other.m_TexData == m_TexData)
        return;
    if (other.m_TexData != nullptr)
        other.m_TexData->AddRef();
    ReleaseTexData();
    m_TexData = other.m_TexData;
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    m_TextureFormat = other.m_TextureFormat;
    m_CompleteImageSize = other.m_CompleteImageSize;
    m_ImageCount = other.m_ImageCount;
    m_GLWidth = other.m_GLWidth;
    m_GLHeight = other.m_GLHeight;
    m_InitFlags = other.m_InitFlags;
    m_TextureDimension = other.m_TextureDimension;
    SetMipCount(other.GetMipCount());
    // The qualified call reads the stored value. The virtual one could answer from the data size
    // when the other texture uses its second device texture.
    SetTexelSize(other.Texture::GetTexelSize());
    UpdatePowerOfTwo();
}

bool Texture2D::GetImageRef(int image, int mip, ImageRef& view)
{
    view = ImageRef();
    if (m_TexData == nullptr)
        return false;
    // The view is writable, so the record is unshared even if the caller only means to read.
    UnshareImageData();
    return m_TexData->GetImageRef(view, image, mip);
}

// Must run after each change of m_Width or m_Height, because the upload path and ApplySettings
// trust the cached answer.
void Texture2D::UpdatePowerOfTwo()
{
    m_PowerOfTwo = Texture2DDetail::IsPowerOfTwoOrZero(m_Width) && Texture2DDetail::IsPowerOfTwoOrZero(m_Height);
}

// The record's format wins over the stored one while there is a record; a stored -1 means unset
// and reads as ARGB32.
int Texture2D::GetFormatOrDefault() const
{
    if (m_TexData != nullptr)
        return m_TexData->format;
    return m_TextureFormat == -1 ? kTexFormatARGB32 : m_TextureFormat;
}

// ---- Texture's queries ----

Vector2f Texture2D::GetTexelSize() const
{
    // With two device textures the shaders are given the data size; otherwise the stored size of
    // the single texture is used.
    if (m_UsesSecondTexture)
        return Vector2f(Texture2DDetail::Reciprocal(m_Width), Texture2DDetail::Reciprocal(m_Height));
    return Super::GetTexelSize();
}

bool Texture2D::IsNPOTAllowed(bool mipChain)
{
    const int level = GetGraphicsCaps().npotSupport;
    // Level 2 allows such sizes with or without mips, level 1 only without, and level 0 not at
    // all.
    return mipChain ? level == 2 : level >= 1;
}

// Rounds up to whole blocks, then to a power of two where the device requires it. With a block
// edge of 4, a size of 10 becomes 12, and 16 if a power of two is needed. Zero stays zero.
int Texture2D::ComputeGLSize(int size, bool mipChain, int format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int edge = std::max(GetTextureFormatBlockEdge(format), 1);
    int d = size <= 0 ? 0 : (size + edge - 1) / edge * edge;
    // Some devices accept odd sizes for plain formats but not for compressed ones, so this
    // rounding applies even when the mip test below would allow the size.
    if (IsCompressedTextureFormat(format) && caps.npotSupport <= 1 && caps.compressedTexturesNeedPOT)
        d = Texture2DDetail::NextPowerOfTwo(d);
    return IsNPOTAllowed(mipChain) ? d : Texture2DDetail::NextPowerOfTwo(d);
}

bool Texture2D::IsNPOTSupported() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotSupport == 0)
        return false;
    if (caps.npotSupport == 1 && caps.compressedTexturesNeedPOT && IsCompressedTextureFormat(GetFormatOrDefault()))
        return false;
    return IsNPOTAllowed(HasMipMap());
}

bool Texture2D::IsReloadable() const
{
    // Discarded data and externally created device textures have no source to reload from.
    // Otherwise a CPU record or the readable flag is enough, and failing both the file has to hold
    // the object.
    if (m_DataDiscarded || (m_InitFlags & kExternalTextureMask) != 0)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return IsStoredOnDisk();
}

int Texture2D::GetTextureFormat() const
{
    return m_TextureFormat;
}

int Texture2D::CountMipLevelsBetween(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    using Texture2DDetail::FloorLog2;
    // Takes the larger of the two differences, so both sides end up small enough. From 1024 x 512
    // to 256 x 256 gives max(10 - 8, 9 - 8) = 2; enlarging gives 0.
    const int dx = FloorLog2(sourceWidth) - FloorLog2(destinationWidth);
    const int dy = FloorLog2(sourceHeight) - FloorLog2(destinationHeight);
    return std::max(std::max(dx, dy), 0);
}

// ---- initialisation ----

bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount, intptr_t nativeTexture,
    int /*nativeDimension*/)
{
    // The returns that reject a request all come before the first change to the texture, so a
    // failed call leaves the previous pixels and device texture in place.
    if (width < 0 || height < 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    // Half and float formats (other than the two always sampled), YUV and shared-exponent data
    // need the device; every other format is decoded or converted by the device when it must.
    if (format >= kTexFormatRHalf && format <= kTexFormatRGB9e5Float && !IsTextureFormatSupportedOnDevice(format))
    {
        ErrorStringObject(Format("TextureFormat %d is not supported on this platform", format), GetInstanceID());
        return false;
    }
    const bool mipChain = (flags & kMipmapMask) != 0;
    const int glWidth = ComputeGLSize(width, mipChain, format);
    const int glHeight = ComputeGLSize(height, mipChain, format);
    const int fullChain = CalculateMipMapCount3D(static_cast<uint32_t>(glWidth), static_cast<uint32_t>(glHeight), 1);
    // A count of -1 asks for the full chain, or for one level without the mipmap flag. A count out
    // of range falls back to 1 and is not clamped: a 256 x 256 texture has 9 levels, and asking
    // for 12 gives 1.
    int mips = mipCount == -1 ? (mipChain ? fullChain : 1) : mipCount;
    if (mips <= 0 || mips > fullChain)
        mips = 1;
    if (imageCount < 0)
        return false;

    // The record holds every level the texture reports, at the data size.
    const uint64_t imageSize = IsCrunchedTextureFormat(format) ? 0 : CalculateMipMapChainSize(width, height, format, mips);
    // Computed in 64 bits so that overflow can be seen. One image must fit the signed 32-bit
    // m_CompleteImageSize, and the sum with padding must fit 32 unsigned bits: two images of
    // 0x7FFFFFFF bytes total 0xFFFFFFFE, while three are refused. Crunched data has no size
    // computable from its dimensions and counts as 0 here.
    const uint64_t total = imageSize * static_cast<uint64_t>(imageCount);
    if (imageSize > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) || total > 0xFFFFFFFFull ||
        total + static_cast<uint64_t>(std::max(GetTextureFormatPadding(format), 0)) > 0xFFFFFFFFull)
        return false;

    if (nativeTexture != 0)
    {
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->RegisterNativeTexture(EnsureTextureID(), nativeTexture);
        // Marks the pixels as owned elsewhere, so no CPU record is created below and UploadTexture
        // has nothing to send.
        flags |= kExternalTextureMask;
    }

    ReleaseTexData();
    if ((flags & kKeepDeviceTextureMask) == 0)
        UnloadFromDevice();
    // Stored after the unload, which reads the old flags to tell whether the previous device
    // texture was a native one.
    m_InitFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = static_cast<int32_t>(imageSize);
    m_ImageCount = imageCount;
    m_GLWidth = glWidth;
    m_GLHeight = glHeight;
    SetMipCount(mips);
    if ((flags & kExternalTextureMask) == 0)
        m_TexData = ONDREL_NEW(Texture2DImageData, GetTextureImageDataLabel(GetMemoryLabel()))(GetTextureImageDataLabel(GetMemoryLabel()),
            width, height, format, static_cast<size_t>(imageSize), imageCount, mips, true, (flags & kNoFillMask) == 0);
    // Based on the device size: a width of 100 stored as 128 gives 1/128.
    SetTexelSize(Vector2f(Texture2DDetail::Reciprocal(glWidth), Texture2DDetail::Reciprocal(glHeight)));
    UpdatePowerOfTwo();
    return true;
}

// ---- upload ----

bool Texture2D::PrepareUploadImages(Texture2DImageData*& p, Texture2DImageData*& s)
{
    // Produces p, uploaded under the texture's own identifier, and s, the candidate for the second
    // one. On success each carries a reference that the caller must give up, even when both point
    // to the same record; on failure both are null.
    p = s = nullptr;
    if (m_TextureDimension == kTexDimAny)
        m_TextureDimension = kTexDim2D;
    const int format = m_TexData->format;
    const int edge = std::max(GetTextureFormatBlockEdge(format), 1);
    // Whole blocks and an acceptable size mean that the record can be uploaded as it is. It is
    // referenced twice because UploadTexture releases p and s separately.
    if (m_Width % edge == 0 && m_Height % edge == 0 && (m_PowerOfTwo || IsNPOTSupported()))
    {
        m_TexData->AddRef();
        m_TexData->AddRef();
        p = s = m_TexData;
        SetTexelSize(Vector2f(Texture2DDetail::Reciprocal(m_Width), Texture2DDetail::Reciprocal(m_Height)));
        return true;
    }

    // Crunched data is a stream, not blocks: it is decoded before it can be padded or scaled.
    const Texture2DImageData* source = m_TexData;
    Texture2DImageData* decoded = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        if (!DecrunchImageData(decoded, MakeTextureImageSource(*m_TexData)))
        {
            ErrorString(Format("Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", m_Width, m_Height, format,
                m_TexData->mipCount));
            return false;
        }
        source = decoded;
    }
    const int dataFormat = source->format;
    const bool hasMips = HasMipMap();
    // The sizes are computed from the stored format, while the new images use the decoded one,
    // which differs for crunched data.
    const int glWidth = ComputeGLSize(m_Width, hasMips, format);
    const int glHeight = ComputeGLSize(m_Height, hasMips, format);
    const int chain = hasMips ? CalculateMipMapCount3D(static_cast<uint32_t>(glWidth), static_cast<uint32_t>(glHeight), 1) : 1;
    const MemLabelId label = GetTextureImageDataLabel(GetMemoryLabel());
    // The new storage is filled, because the chain of the rounded size can have more levels than
    // the source and the loop below copies only the levels the source has.
    auto newImage = [&](int imageFormat) {
        return ONDREL_NEW(Texture2DImageData, label)(label, glWidth, glHeight, imageFormat,
            CalculateMipMapChainSize(glWidth, glHeight, imageFormat, chain), source->imageCount, chain, true, true);
    };
    const bool usageSix = m_LightmapFormat == 6;
    // A compressed source gives p in RGBA32, while s stays in the source's own format.
    if (!usageSix)
        p = newImage(IsCompressedTextureFormat(dataFormat) ? static_cast<int>(kTexFormatRGBA32) : dataFormat);
    s = newImage(dataFormat);
    for (int image = 0; image < source->imageCount; ++image)
        for (int level = 0; level < source->mipCount; ++level)
        {
            if (!usageSix)
                CopyImageDataLevel(*source, *p, image, level, false, true);
            CopyImageDataLevel(*source, *s, image, level, true, false);
        }
    if (usageSix)
    {
        // In this mode just one image was built, and it becomes the one to upload. The original
        // record takes the place of s, with its own reference, so the caller can release both in
        // the usual way.
        p = s;
        s = m_TexData;
        s->AddRef();
    }
    // The source points into the decoded record, so it may be released only once the copies are
    // finished.
    if (decoded != nullptr)
        decoded->Release();
    return true;
}

// Moves past top levels in two stages, first for the quality setting and then for the device's
// size limit, and advances offset and the size together. Returns false when even the last level is
// too large for the device.
bool Texture2D::SkipMipLevels(int skip, int format, int mipCount, uint64_t& offset, int& width, int& height, int& skipped,
    bool largerThanData)
{
    int wanted = 0;
    // Finds the largest skip that leaves both sides at 8 or more. For 64 x 16 with a skip of 3, c
    // = 3 gives 8 x 2 and c = 2 gives 16 x 4, so c = 1 with 32 x 8 is taken. The cap of 30 keeps
    // the shift within the width of an int.
    for (int c = std::min(skip, 30); c >= 1; --c)
        if ((width >> c) >= 8 && (height >> c) >= 8)
        {
            wanted = c - (largerThanData ? 1 : 0);
            break;
        }
    skipped = 0;
    auto skipOne = [&] {
        // The size of the level being left must be added before the sides are halved: leaving a 64
        // x 16 RGBA32 level adds 4096 bytes.
        offset += CalculateImageSize(width, height, format);
        width = std::max(1, width >> 1);
        height = std::max(1, height >> 1);
        ++skipped;
    };
    // At least one level remains, whatever skip was asked for.
    const int target = std::max(0, std::min(wanted, mipCount - 1));
    while (skipped < target)
        skipOne();
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    if (maxSize <= 0)
        return true;
    // Goes on beyond the requested skip: with a limit of 2048, a 4096-wide texture loses one more
    // level if it has one to spare.
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize))
        skipOne();
    return width <= maxSize && height <= maxSize;
}

bool Texture2D::SkipMipLevels(int skip, int format, int mipCount, const uint8_t*& data, int& width, int& height, int& skipped,
    bool largerThanData)
{
    uint64_t offset = 0;
    const bool fits = SkipMipLevels(skip, format, mipCount, offset, width, height, skipped, largerThanData);
    // The pointer moves by the full offset without a bounds check, so the caller's buffer has to
    // hold the skipped levels.
    data += offset;
    return fits;
}

bool Texture2D::UploadImageData(const UploadParameters& parameters)
{
    if (parameters.device == nullptr)
        return false;
    const uint8_t* data = parameters.data;
    uint64_t size = parameters.dataSize;
    int format = parameters.format;
    uint32_t flags = parameters.uploadFlags;
    int width = parameters.width, height = parameters.height;
    uint8_t* decoded = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        if (data == nullptr || size == 0)
            return false;
        // The decoder receives the size and the format by reference, and both are used afterwards
        // as those of the decoded pixels.
        uint32_t decodedSize = static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
        int32_t decodedFormat = format;
        decoded = DecompressCrunchedTexture(data, decodedSize, decodedFormat, parameters.mipCount, width, height, 1, kMemTempAlloc);
        if (decoded == nullptr)
        {
            ErrorString(Format("Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", width, height, format,
                parameters.mipCount));
            return false;
        }
        // The decoded copy is freed right after the upload: the device copies it.
        data = decoded;
        size = decodedSize;
        format = decodedFormat;
        flags &= ~static_cast<uint32_t>(kUploadTextureDataByReference);
    }
    int skipped = 0;
    uint64_t offset = 0;
    const int skip = std::min(parameters.globalTextureQuality, parameters.mipCount - 1);
    const bool fits = SkipMipLevels(skip, format, parameters.mipCount, offset, width, height, skipped, parameters.largerThanData);
    // The offset is capped at the data size, so the pointer stays within the buffer and the
    // subtraction below cannot wrap. With 1000 bytes and an offset of 1365, nothing remains.
    const uint8_t* position = data != nullptr ? data + std::min(offset, size) : nullptr;
    size_t remaining = static_cast<size_t>(size - std::min(offset, size));
    int mipCount = parameters.mipCount - skipped;
    if (!fits)
    {
        // A texture that cannot fit is replaced by a single pixel and the upload still counts as
        // done, so the identifier gets valid contents.
        position = Texture2DDetail::kTooLargePixel;
        remaining = sizeof(Texture2DDetail::kTooLargePixel);
        width = height = 1;
        format = kTexFormatARGB32;
        mipCount = 1;
    }
    if (parameters.colorSpace != 0)
        flags |= kUploadTextureSRGB;
    parameters.device->UploadTexture2D(parameters.textureID, kTexDim2D, position, remaining, width, height, format, mipCount, flags);
    if (decoded != nullptr)
        ONDREL_FREE(kMemTempAlloc, decoded);
    return true;
}

// Uploads one prepared image under the given identifier, then registers the identifier and applies
// the sampler settings to it. Only image 0 of the record is sent.
bool Texture2D::UploadPrepared(const Texture2DImageData& image, TextureID id, uint32_t uploadFlags, bool larger, int mipCount,
    GfxDevice& device)
{
    UploadParameters parameters;
    parameters.textureID = id;
    parameters.data = image.GetImageData(0);
    parameters.dataSize = image.imageSize;
    parameters.width = image.width;
    parameters.height = image.height;
    parameters.mipCount = mipCount;
    parameters.format = image.format;
    parameters.forcedFallbackFormat = m_ForcedFallbackFormat;
    parameters.uploadFlags = uploadFlags;
    parameters.usageMode = m_LightmapFormat;
    parameters.colorSpace = GetActiveTextureColorSpace();
    parameters.globalTextureQuality = GetGlobalTextureQuality();
    parameters.device = &device;
    parameters.largerThanData = larger;
    parameters.downscaleFallback = m_DownscaleFallback;
    if (!UploadImageData(parameters))
        return false;
    RegisterTextureID(id, this);
    // Judged by the prepared image and not by the texture, since a texture of odd size may have
    // been brought to a power of two.
    const bool nonPowerOfTwo = !Texture2DDetail::IsPowerOfTwoOrZero(image.width) || !Texture2DDetail::IsPowerOfTwoOrZero(image.height);
    m_TextureSettings.Apply(&device, id, GetDimension(), image.mipCount > 1, GetActiveTextureColorSpace(), GetShadowSamplingMode(),
        nonPowerOfTwo);
    return true;
}

void Texture2D::UploadTexture()
{
    if (m_TexData == nullptr)
    {
        // An external texture has no CPU record by design, so this case is a warning; otherwise a
        // missing record is an error.
        if ((m_InitFlags & kExternalTextureMask) != 0)
            WarningStringObject("You are trying to upload data for texture created with external texture pointer", GetInstanceID());
        else
            ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_TexData->width == 0 || m_TexData->height == 0)
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
    {
        // Nothing to upload to (a tool or a test without a device): a texture that is not
        // readable still gives up its CPU copy, as it would after the upload.
        if (!m_IsReadable)
            ReleaseTexData();
        return;
    }
    Texture2DImageData* p = nullptr;
    Texture2DImageData* s = nullptr;
    if (!PrepareUploadImages(p, s))
        return;
    const bool usageSix = m_LightmapFormat == 6;
    // Here the enlarged image is the texture's only device copy, so the device size and texel size
    // follow it and no second texture is made.
    if (usageSix)
    {
        m_GLWidth = p->width;
        m_GLHeight = p->height;
        SetTexelSize(Vector2f(Texture2DDetail::Reciprocal(m_GLWidth), Texture2DDetail::Reciprocal(m_GLHeight)));
    }
    // Normally the levels the texture reports are sent. Renderers that need complete chains get
    // the count for the device size, which can be larger.
    int mipCount = GetMipCount();
    if (Texture2DDetail::NeedsCompleteChains(*device))
        mipCount = HasMipMap() ? CalculateMipMapCount3D(static_cast<uint32_t>(m_GLWidth), static_cast<uint32_t>(m_GLHeight), 1) : 1;
    // A texture constructed before the device existed gets its identifier now.
    EnsureTextureID();

    const uint32_t readableFlags = kUploadTextureDataByReference | (m_IsReadable ? kUploadTextureKeepsCPUData : 0u);
    const bool pLarger = usageSix && (p->width > m_Width || p->height > m_Height);
    if (!UploadPrepared(*p, m_TexID, readableFlags, pLarger, mipCount, *device))
    {
        p->Release();
        s->Release();
        return;
    }
    m_IsUploaded = true;
    // The pixels were passed by reference, so the device may still need them after the call; the
    // reference is therefore given up through the device and not released directly.
    device->ReleaseSharedTextureData(p);

    // Differing sizes mean that p was adapted for the device, so s goes up under the second
    // identifier. Otherwise s was not uploaded and can be released at once.
    if ((m_Width != m_GLWidth || m_Height != m_GLHeight) && !usageSix)
    {
        m_UsesSecondTexture = true;
        const bool sLarger = s->width > m_Width || s->height > m_Height;
        UploadPrepared(*s, m_SecondTexID, kUploadTextureDataByReference, sLarger, mipCount, *device);
        device->ReleaseSharedTextureData(s);
    }
    else
        s->Release();

    device->SetTextureName(m_TexID, GetName());
    // From here on a non-readable texture has no CPU pixels, and a later reload has to go through
    // its file.
    if (!m_IsReadable)
        ReleaseTexData();
}

// Each flag is cleared as its device texture goes, so repeated calls are harmless; the destructor,
// the cleanup and InitTexture all rely on that. The flags are cleared even without a device.
void Texture2D::UnloadFromDevice()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if ((m_InitFlags & kExternalTextureMask) != 0 && m_TexID.m_ID != 0 && device != nullptr)
        device->UnregisterNativeTexture(m_TexID);
    if (m_IsUploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(m_TexID);
        m_IsUploaded = false;
    }
    if (m_UsesSecondTexture)
    {
        if (device != nullptr)
            device->DeleteTexture(m_SecondTexID);
        m_UsesSecondTexture = false;
    }
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // Discarded pixels could not be uploaded again, so the device copy is kept unless the caller
    // forces the unload.
    if (m_DataDiscarded && !force)
        return;
    UnloadFromDevice();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_DataDiscarded)
        return;
    // With a CPU record, or for a readable texture, the reload declines and the ordinary upload
    // runs. Otherwise the file is the source, and uploading here as well would find no record and
    // report an error.
    if (!ReloadFromDiskKeepingSettings(m_TexData != nullptr))
        UploadTexture();
}

void Texture2D::ApplySettings()
{
    // Clamping changes the stored filter mode, so it has to come before the settings are sent. The
    // second texture gets the same settings, or the two copies would be sampled differently.
    m_TextureSettings.ClampFilterForTextureFormat(GetFormatOrDefault());
    ApplySettingsTo(m_TexID, !m_PowerOfTwo);
    if (m_UsesSecondTexture)
        ApplySettingsTo(m_SecondTexID, !m_PowerOfTwo);
}

bool Texture2D::ExtractImage(ImageRef& destination, int blitMode, bool matchLevel, int imageIndex)
{
    // A non-readable texture gives up its record after the upload, so extraction works only while
    // a record is held.
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    return ExtractImageFromImageData(*m_TexData, destination, blitMode, matchLevel, imageIndex);
}

// ---- streamed data ----

void Texture2D::FillAsyncUploadRequest(AsyncUploadRequest& request, int mipSkip)
{
    const int format = GetFormatOrDefault();
    int mipCount = GetMipCount();
    int width = m_Width, height = m_Height;
    // Starts at the stream's own offset, so skipping levels below moves it directly to the file
    // position of the first level wanted.
    uint64_t offset = m_StreamData.offset;
    if (mipSkip != 0 && GetDimension() != kTexDimCUBE)
    {
        int skipped = 0;
        SkipMipLevels(mipSkip, format, mipCount, offset, width, height, skipped, false);
        mipCount -= skipped;
    }
    // The base class packed the full level count into the low 8 bits; this replaces it with the
    // count left after skipping and keeps the other settings.
    request.packedSettings = (request.packedSettings & ~0xFFu) | (static_cast<uint32_t>(mipCount) & 0xFFu);
    request.format = format;
    if (FileSystem* files = GetFileSystemPtr())
        request.filePath = files->ToAbsolute(m_StreamData.path.c_str());
    else
        request.filePath = m_StreamData.path;
    request.fileOffset = offset;
    request.width = width;
    request.height = height;
    request.callerValue = mipSkip;
    const bool hasMips = mipCount > 1;
    // The length of crunched data cannot be computed from its dimensions and comes from the stream
    // description. For other formats the size covers one image's remaining levels.
    request.dataSize = IsCrunchedTextureFormat(format) ? m_StreamData.size
        : hasMips                                     ? CalculateMipMapChainSize(width, height, format, mipCount)
                                                      : CalculateImageSize(width, height, format);
    request.imageCount = std::max(m_ImageCount, 1);
    if (hasMips)
        request.flags |= kAsyncUploadHasMipMaps;

    const int edge = std::max(GetTextureFormatBlockEdge(format), 1);
    // The same test as in PrepareUploadImages; the two must stay in step, or streamed and directly
    // loaded textures would take different forms on the device.
    const bool direct = m_Width % edge == 0 && m_Height % edge == 0 && (m_PowerOfTwo || IsNPOTSupported());
    if (direct)
        SetTexelSize(Vector2f(Texture2DDetail::Reciprocal(m_Width), Texture2DDetail::Reciprocal(m_Height)));
    else
    {
        request.flags |= kAsyncUploadPrepareImages;
        const bool textureHasMips = HasMipMap();
        const int glWidth = ComputeGLSize(m_Width, textureHasMips, format);
        const int glHeight = ComputeGLSize(m_Height, textureHasMips, format);
        const int chain = textureHasMips ? CalculateMipMapCount3D(static_cast<uint32_t>(glWidth), static_cast<uint32_t>(glHeight), 1) : 1;
        auto describe = [&](AsyncUploadPreparedImage& image, int imageFormat) {
            image.width = glWidth;
            image.height = glHeight;
            image.format = imageFormat;
            image.mipCount = chain;
            image.imageCount = request.imageCount;
            image.bytesPerImage = CalculateMipMapChainSize(glWidth, glHeight, imageFormat, chain);
        };
        // The format choice also mirrors PrepareUploadImages: RGBA32 for p when the data is
        // compressed, and the data's own format for s.
        describe(request.preparedP, IsCompressedTextureFormat(format) ? static_cast<int>(kTexFormatRGBA32) : format);
        describe(request.preparedS, format);
        if (m_LightmapFormat == 6)
        {
            m_GLWidth = request.preparedP.width;
            m_GLHeight = request.preparedP.height;
            SetTexelSize(Vector2f(Texture2DDetail::Reciprocal(m_GLWidth), Texture2DDetail::Reciprocal(m_GLHeight)));
        }
    }
    if (m_Width != m_GLWidth || m_Height != m_GLHeight)
    {
        if (m_LightmapFormat != 6)
        {
            // Set when the request is filled, before the pixels arrive, so that texel size,
            // settings and unloading already take both identifiers into account.
            m_UsesSecondTexture = true;
            request.flags |= kAsyncUploadSecondTexture;
            request.secondTextureID = m_SecondTexID;
        }
        else
            request.flags &= static_cast<uint8_t>(~kAsyncUploadSecondTexture);
    }
    // Counts as uploaded from this point, so an unload before completion still deletes the device
    // texture.
    m_IsUploaded = true;
}

bool Texture2D::FinishAsyncUpload()
{
    if (!IsStreamed())
        return false;
    // Registers the identifier that GetTextureID answers in addition to m_TexID, which the base
    // method registers next.
    if ((m_Width != m_GLWidth || m_Height != m_GLHeight) && m_LightmapFormat != 6)
        RegisterTextureID(GetTextureID(), this);
    const bool result = Super::FinishAsyncUpload();
    ReleaseTexData();
    return result;
}

// ---- mip levels and apply ----

void Texture2D::RebuildMipMap()
{
    if ((m_InitFlags & kMipmapMask) == 0 && !HasMipMap())
        return;
    if (m_TexData == nullptr)
        return;
    if (IsCompressedTextureFormat(m_TexData->format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Unshared before any level is written, so textures sharing the record keep their own mips.
    UnshareImageData();
    Texture2DImageData& data = *m_TexData;
    const int fullChain = CalculateMipMapCount3D(static_cast<uint32_t>(data.width), static_cast<uint32_t>(data.height), 1);
    for (int image = 0; image < data.imageCount; ++image)
    {
        int first = 1;
        if (data.mipCount >= fullChain)
        {
            // The record holds the data size's whole chain: the generator fills it in place.
            CreateMipMap(data.GetImageData(image), data.width, data.height, 1, data.format);
            // The generator has filled the levels below fullChain. For 100 x 60 data that is 7
            // levels; if the record has 8 because the device size is 128 x 64, the loop below
            // makes level 7 from level 6. A record of 3 levels skips the generator and builds
            // levels 1 and 2 in the loop.
            first = fullChain;
        }
        // Levels the generator does not reach (a shorter chain, or the extra 1 x 1 levels of a
        // size rounded up): each from the level before.
        for (int level = std::max(first, 1); level < data.mipCount; ++level)
        {
            ImageRef source, destination;
            if (data.GetImageRef(source, image, level - 1) && data.GetImageRef(destination, image, level))
                destination.BlitImage(source, kBlitBilinear);
        }
    }
}

void Texture2D::UpdateMipsAndUpload()
{
    // Must precede the upload, which may release the record the mips are built in.
    RebuildMipMap();
    UploadTexture();
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Comes before the upload, which reads the readable flag to choose its upload flags and to
    // decide whether the CPU record is dropped.
    if (makeNoLongerReadable)
        MarkNonReadable();
    // Mips of compressed data cannot be rebuilt here, so updateMipmaps is ignored for them and the
    // existing levels are uploaded.
    if (IsCompressedTextureFormat(GetFormatOrDefault()))
        UploadTexture();
    else if (updateMipmaps)
        UpdateMipsAndUpload();
    else
        UploadTexture();
}
