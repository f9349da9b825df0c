/*
 * Implements buffers and textures in ordinary heap memory, with a table of pixel formats from
 * which all texture sizes are computed. A texture allocates one zeroed byte image per slice and
 * mip level; a view allocates nothing and addresses a range of its base's images. Uploads and
 * read-backs share one checked copy routine that works in blocks, so plain and compressed formats
 * take the same path. Since draws leave no pixels behind, the shared storage also remembers
 * whether it was drawn to, and reading it back then is counted and logged.
 */
#include "Platform/Metal/MTLResources.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Platform/Foundation/NSLog.h"

namespace MTLResourcesDetail
{
// After the format come the bytes of one block, then the block's width and height in pixels.
// `ASTC_5x5`, for example, stores 5x5 pixels in 16 bytes, while uncompressed formats mostly have
// 1x1 blocks. The trailing flags mark depth and stencil; rows that omit them take the defaults. A
// format needs a row here before a texture can use it, and the first matching row wins.
const MTLPixelFormatInfo kFormats[] = {
    {MTLPixelFormatA8Unorm, 1, 1, 1, 0},
    {MTLPixelFormatR8Unorm, 1, 1, 1, 0},
    {MTLPixelFormatR16Unorm, 2, 1, 1, 2},
    {MTLPixelFormatR16Float, 2, 1, 1, 2},
    {MTLPixelFormatRG8Unorm, 2, 1, 1, 0},
    {MTLPixelFormatB5G6R5Unorm, 2, 1, 1, 2},
    {MTLPixelFormatABGR4Unorm, 2, 1, 1, 2},
    {MTLPixelFormatR32Float, 4, 1, 1, 1},
    {MTLPixelFormatRG16Float, 4, 1, 1, 2},
    {MTLPixelFormatRGBA8Unorm, 4, 1, 1, 0},
    {MTLPixelFormatRGBA8Unorm_sRGB, 4, 1, 1, 0},
    {MTLPixelFormatBGRA8Unorm, 4, 1, 1, 0},
    {MTLPixelFormatBGRA8Unorm_sRGB, 4, 1, 1, 0},
    {MTLPixelFormatRGB10A2Unorm, 4, 1, 1, 2},
    {MTLPixelFormatRG11B10Float, 4, 1, 1, 2},
    {MTLPixelFormatRGB9E5Float, 4, 1, 1, 2},
    {MTLPixelFormatRG32Float, 8, 1, 1, 1},
    {MTLPixelFormatRGBA16Float, 8, 1, 1, 2},
    {MTLPixelFormatRGBA32Float, 16, 1, 1, 1},
    {MTLPixelFormatR8Unorm_sRGB, 1, 1, 1, 0},
    {MTLPixelFormatRG8Unorm_sRGB, 2, 1, 1, 0},
    {MTLPixelFormatA1BGR5Unorm, 2, 1, 1, 2},
    {MTLPixelFormatR32Sint, 4, 1, 1, 2},
    {MTLPixelFormatRG16Unorm, 4, 1, 1, 2},
    {MTLPixelFormatRG32Sint, 8, 1, 1, 2},
    {MTLPixelFormatRGBA16Unorm, 8, 1, 1, 2},
    {MTLPixelFormatRGBA16Uint, 8, 1, 1, 2},
    {MTLPixelFormatRGBA32Sint, 16, 1, 1, 2},
    {MTLPixelFormatPVRTC_RGB_2BPP, 8, 8, 4, 2},
    {MTLPixelFormatPVRTC_RGB_2BPP_sRGB, 8, 8, 4, 2},
    {MTLPixelFormatPVRTC_RGB_4BPP, 8, 4, 4, 2},
    {MTLPixelFormatPVRTC_RGB_4BPP_sRGB, 8, 4, 4, 2},
    {MTLPixelFormatPVRTC_RGBA_2BPP, 8, 8, 4, 2},
    {MTLPixelFormatPVRTC_RGBA_2BPP_sRGB, 8, 8, 4, 2},
    {MTLPixelFormatPVRTC_RGBA_4BPP, 8, 4, 4, 2},
    {MTLPixelFormatPVRTC_RGBA_4BPP_sRGB, 8, 4, 4, 2},
    {MTLPixelFormatEAC_R11Unorm, 8, 4, 4, 2},
    {MTLPixelFormatEAC_R11Snorm, 8, 4, 4, 2},
    {MTLPixelFormatEAC_RG11Unorm, 16, 4, 4, 2},
    {MTLPixelFormatEAC_RG11Snorm, 16, 4, 4, 2},
    {MTLPixelFormatEAC_RGBA8, 16, 4, 4, 2},
    {MTLPixelFormatEAC_RGBA8_sRGB, 16, 4, 4, 2},
    {MTLPixelFormatETC2_RGB8, 8, 4, 4, 2},
    {MTLPixelFormatETC2_RGB8_sRGB, 8, 4, 4, 2},
    {MTLPixelFormatETC2_RGB8A1, 8, 4, 4, 2},
    {MTLPixelFormatETC2_RGB8A1_sRGB, 8, 4, 4, 2},
    {MTLPixelFormatASTC_4x4_sRGB, 16, 4, 4, 2},
    {MTLPixelFormatASTC_5x5_sRGB, 16, 5, 5, 2},
    {MTLPixelFormatASTC_6x6_sRGB, 16, 6, 6, 2},
    {MTLPixelFormatASTC_8x8_sRGB, 16, 8, 8, 2},
    {MTLPixelFormatASTC_10x10_sRGB, 16, 10, 10, 2},
    {MTLPixelFormatASTC_12x12_sRGB, 16, 12, 12, 2},
    {MTLPixelFormatASTC_4x4_LDR, 16, 4, 4, 2},
    {MTLPixelFormatASTC_5x5_LDR, 16, 5, 5, 2},
    {MTLPixelFormatASTC_6x6_LDR, 16, 6, 6, 2},
    {MTLPixelFormatASTC_8x8_LDR, 16, 8, 8, 2},
    {MTLPixelFormatASTC_10x10_LDR, 16, 10, 10, 2},
    {MTLPixelFormatASTC_12x12_LDR, 16, 12, 12, 2},
    {MTLPixelFormatBGRA10_XR, 8, 1, 1, 2},
    {MTLPixelFormatBGRA10_XR_sRGB, 8, 1, 1, 2},
    {MTLPixelFormatGBGR422, 4, 2, 1, 2},
    {MTLPixelFormatDepth16Unorm, 2, 1, 1, 2, true, false},
    {MTLPixelFormatDepth32Float, 4, 1, 1, 1, true, false},
    {MTLPixelFormatStencil8, 1, 1, 1, 0, false, true},
    {MTLPixelFormatDepth24Unorm_Stencil8, 4, 1, 1, 2, true, true},
    {MTLPixelFormatDepth32Float_Stencil8, 8, 1, 1, 2, true, true},
    {MTLPixelFormatBGR10_XR, 8, 1, 1, 2},
    {MTLPixelFormatBGR10_XR_sRGB, 8, 1, 1, 2},
};

// Counts every read-back that `WarnIfDrawn` sees on a drawn texture, including those whose log
// line is suppressed.
std::atomic<int> g_DrawnReadbacks{0};

// Blocks along one side of a level.
uint32_t Blocks(uint32_t pixels, uint32_t block)
{
    // Rounds up, since a partly covered block is still stored whole: 10 pixels in blocks of 4 give
    // 13 / 4 = 3 blocks, and 2 pixels give 1.
    return (pixels + block - 1) / block;
}
// Process-wide, so adding the accessors affects descriptors that already exist as well.
std::atomic<bool> g_UsageAccessorsAdded{false};
} // namespace MTLResourcesDetail

bool MTLTextureDescriptor::RespondsToSelector(const char* name) const
{
    // Getter and setter are answered together: both exist if the profile has the property or if
    // the accessors were added.
    if (name != nullptr && (std::strcmp(name, "usage") == 0 || std::strcmp(name, "setUsage:") == 0))
        return GetMTLStandInProfile().textureDescriptorHasUsage || MTLResourcesDetail::g_UsageAccessorsAdded.load(std::memory_order_acquire);
    return false;
}

void MTLTextureDescriptor::AddUsageAccessors(bool add)
{
    MTLResourcesDetail::g_UsageAccessorsAdded.store(add, std::memory_order_release);
}

uint32_t MTLTextureDescriptor::EffectiveUsage() const
{
    // Depends on the profile alone. Where the profile lacks the property, added accessors make the
    // selectors respond, yet the texture is still created with unknown usage.
    return GetMTLStandInProfile().textureDescriptorHasUsage ? usage : uint32_t(MTLTextureUsageUnknown);
}

MTLPixelFormatInfo MTLGetPixelFormatInfo(uint32_t format)
{
    for (const MTLPixelFormatInfo& info : MTLResourcesDetail::kFormats)
        if (info.format == format)
            return info;
    // An unlisted format is not an error at this point: the caller gets a record with default
    // fields and the number it asked for. The texture constructor is where a format with 0 bytes
    // per block is refused.
    MTLPixelFormatInfo unknown;
    unknown.format = format;
    return unknown;
}

// `calloc` supplies the zeroed memory. A zero length still allocates one byte, so null contents
// mean that the allocation failed and not that the buffer is empty. After a failure the length is
// set to 0, so it never promises bytes that are not there.
MTLBuffer::MTLBuffer(size_t length) : MTLObject("MTLBuffer"), m_Length(length), m_Contents(std::calloc(length == 0 ? 1 : length, 1))
{
    if (m_Contents == nullptr)
        m_Length = 0;
}

MTLBuffer::~MTLBuffer()
{
    std::free(m_Contents);
}

// The pixels and flags that a texture shares with all views made from it, held by shared pointer
// so that a view keeps them alive after its base is gone. The image list is sized once, in the
// texture constructor, so pointers into it stay valid as long as the storage does.
struct MTLTexture::Storage
{
    // Level count of the texture that allocated the images. It is the stride of the index below,
    // and a view with fewer levels must still use it.
    uint32_t levels = 1;
    std::vector<std::vector<uint8_t>> images; // slice-major: [slice * levels + level]
    mutable std::atomic<bool> drawn{false};
    // Set once the read-back warning has been logged; cleared together with `drawn`.
    mutable std::atomic<bool> warned{false};
};

// Refusal is signalled by leaving `m_Storage` null after reporting. The object still exists and
// answers its properties, but `SliceBytes` returns null, so copies and views of it fail.
MTLTexture::MTLTexture(const MTLTextureDescriptor& d)
    : MTLObject("MTLTexture"), m_Type(d.textureType), m_Format(d.pixelFormat), m_Width(d.width), m_Height(d.height),
      m_Depth(d.depth), m_LevelCount(d.mipmapLevelCount), m_SampleCount(d.sampleCount), m_ArrayLength(d.arrayLength),
      m_Usage(d.EffectiveUsage()), m_StorageMode(d.storageMode)
{
    const MTLPixelFormatInfo info = MTLGetPixelFormatInfo(m_Format);
    // The longest mip chain halves the largest side down to 1: 256x64 takes 8 halvings and allows
    // 9 levels, while 100 goes 50, 25, 12, 6, 3, 1 and allows 7. Depth takes part for 3D textures
    // only.
    uint32_t maxSide = std::max({m_Width, m_Height, m_Type == MTLTextureType3D ? m_Depth : 1u});
    uint32_t maxLevels = 1;
    while (maxSide > 1)
    {
        maxSide >>= 1;
        ++maxLevels;
    }
    // Besides zero sizes and too many levels, this refuses multisampled textures with mipmaps. The
    // upper limits also bound the allocation below.
    if (info.bytesPerBlock == 0 || m_Width == 0 || m_Height == 0 || m_Depth == 0 || m_LevelCount == 0 || m_LevelCount > maxLevels ||
        m_SampleCount == 0 || m_ArrayLength == 0 || m_Width > 16384 || m_Height > 16384 || m_Depth > 2048 || m_ArrayLength > 2048 ||
        (m_SampleCount > 1 && m_LevelCount != 1))
    {
        MTLReportValidationError("newTextureWithDescriptor: invalid descriptor (format %u, %ux%ux%u, %u levels, %u samples)", m_Format,
            m_Width, m_Height, m_Depth, m_LevelCount, m_SampleCount);
        return;
    }
    auto storage = std::make_shared<Storage>();
    storage->levels = m_LevelCount;
    const uint32_t slices = SliceCount();
    // Widened before multiplying. A cube with 3 levels gets 18 images, and its slice 2, level 1 is
    // image 2 * 3 + 1 = 7.
    storage->images.resize(size_t(slices) * m_LevelCount);
    for (uint32_t s = 0; s < slices; ++s)
        for (uint32_t l = 0; l < m_LevelCount; ++l)
            storage->images[size_t(s) * m_LevelCount + l].assign(LevelSliceBytes(l), 0);
    // Assigned last, so a non-null `m_Storage` means that every image has been allocated.
    m_Storage = std::move(storage);
}

// Checks nothing itself; `NewTextureView` validates the ranges first. The view's level 0 is the
// base's `firstLevel`, so its size is taken from there. Offsets add up, since the base may be a
// view too: level 1 of a view that starts at level 2 is level 3 of the storage. A cube array view
// of 12 slices gets array length 2.
MTLTexture::MTLTexture(const MTLTexture& base, uint32_t pixelFormat, uint32_t textureType, uint32_t firstLevel, uint32_t levelCount,
    uint32_t firstSlice, uint32_t sliceCount)
    : MTLObject("MTLTexture"), m_Type(textureType), m_Format(pixelFormat), m_Width(base.LevelWidth(firstLevel)),
      m_Height(base.LevelHeight(firstLevel)), m_Depth(base.LevelDepth(firstLevel)), m_LevelCount(levelCount),
      m_SampleCount(base.m_SampleCount), m_ArrayLength(textureType == MTLTextureTypeCube ? 1 : (textureType == MTLTextureTypeCubeArray ? sliceCount / 6 : sliceCount)),
      m_Usage(base.m_Usage), m_StorageMode(base.m_StorageMode), m_FirstLevel(base.m_FirstLevel + firstLevel),
      m_FirstSlice(base.m_FirstSlice + firstSlice), m_IsView(true), m_Storage(base.m_Storage)
{
}

// Cube faces count as slices, so a cube array of length 2 has 12. A 3D texture has a single slice;
// its depth planes lie inside the level's image.
uint32_t MTLTexture::SliceCount() const
{
    if (m_Type == MTLTextureTypeCube)
        return 6;
    if (m_Type == MTLTextureTypeCubeArray)
        return 6 * m_ArrayLength;
    if (m_Type == MTLTextureType1DArray || m_Type == MTLTextureType2DArray)
        return m_ArrayLength;
    return 1;
}

size_t MTLTexture::LevelRowBytes(uint32_t level) const
{
    const MTLPixelFormatInfo info = MTLGetPixelFormatInfo(m_Format);
    // A level 10 pixels wide in `ETC2_RGB8` has 3 blocks of 8 bytes, so 24 bytes per row of
    // blocks, not per row of pixels.
    return size_t(MTLResourcesDetail::Blocks(LevelWidth(level), info.blockWidth)) * info.bytesPerBlock;
}

size_t MTLTexture::LevelSliceBytes(uint32_t level) const
{
    const MTLPixelFormatInfo info = MTLGetPixelFormatInfo(m_Format);
    // Rows of blocks times depth planes times samples: a 4x4 `RGBA8Unorm` level with 4 samples
    // takes 16 * 4 * 1 * 4 = 256 bytes.
    return LevelRowBytes(level) * MTLResourcesDetail::Blocks(LevelHeight(level), info.blockHeight) * LevelDepth(level) * m_SampleCount;
}

uint8_t* MTLTexture::SliceBytes(uint32_t level, uint32_t slice) const
{
    if (m_Storage == nullptr || level >= m_LevelCount || slice >= SliceCount())
        return nullptr;
    // Maps this texture's own slice and level to the shared images. With 5 stored levels and a
    // view starting at slice 2, level 1, its slice 1, level 2 is image (2 + 1) * 5 + 1 + 2 = 18.
    // The test after it keeps the lookup inside the vector.
    const size_t index = size_t(m_FirstSlice + slice) * m_Storage->levels + m_FirstLevel + level;
    return index < m_Storage->images.size() ? m_Storage->images[index].data() : nullptr;
}

bool MTLTexture::IsDrawn() const
{
    return m_Storage != nullptr && m_Storage->drawn.load(std::memory_order_relaxed);
}

void MTLTexture::SetDrawn(bool drawn) const
{
    if (m_Storage == nullptr)
        return;
    // The flag sits in the shared storage, so marking a view marks its base and the other views
    // too. Clearing it also re-arms the warning for the next draw.
    m_Storage->drawn.store(drawn, std::memory_order_relaxed);
    if (!drawn)
        m_Storage->warned.store(false, std::memory_order_relaxed);
}

void MTLTexture::WarnIfDrawn() const
{
    if (!IsDrawn())
        return;
    MTLResourcesDetail::g_DrawnReadbacks.fetch_add(1, std::memory_order_relaxed);
    // `exchange` returns the previous value, so when several threads read back at once, just one
    // of them logs.
    if (!m_Storage->warned.exchange(true, std::memory_order_relaxed))
        NSLog("Metal stand-in: reading back texture \"%s\", which received draws; draws are not rasterised, so it holds "
              "only what clears, uploads and copies wrote",
            Label().c_str());
}

// Copies between the texture and caller memory, in the direction given by `upload`. A refused
// region is reported under the name in `command` and returns false with no byte copied.
bool MTLTexture::CopyRegion(const MTLRegion& region, uint32_t level, uint32_t slice, uint8_t* external, size_t bytesPerRow,
    size_t bytesPerImage, bool upload, const char* command) const
{
    // Null for a bad level or slice and for a texture without storage. It is tested first below,
    // so the level's dimensions are compared only for a level that exists.
    uint8_t* image = SliceBytes(level, slice);
    const MTLPixelFormatInfo info = MTLGetPixelFormatInfo(m_Format);
    // Block formats: a region may end inside the last block of a level (a 2x2 level of 4x4 blocks).
    const uint64_t endX = MTLResourcesDetail::Blocks(uint32_t(std::min<uint64_t>(uint64_t(region.x) + region.width, 0xFFFFFFFFu)), info.blockWidth);
    const uint64_t endY = MTLResourcesDetail::Blocks(uint32_t(std::min<uint64_t>(uint64_t(region.y) + region.height, 0xFFFFFFFFu)), info.blockHeight);
    // Ends are compared in blocks, but starts must lie on a block boundary. In a level 10 pixels
    // wide with 4-pixel blocks, x 8 with width 2 or width 4 ends at block 3 of 3 and passes, while
    // x 6 is refused. Multisampled textures cannot be copied this way.
    if (image == nullptr || external == nullptr || m_SampleCount != 1 || endX > MTLResourcesDetail::Blocks(LevelWidth(level), info.blockWidth) ||
        endY > MTLResourcesDetail::Blocks(LevelHeight(level), info.blockHeight) || uint64_t(region.z) + region.depth > LevelDepth(level) ||
        region.x % info.blockWidth != 0 || region.y % info.blockHeight != 0)
    {
        MTLReportValidationError("%s: region (%u, %u, %u) %ux%ux%u outside level %u slice %u of texture \"%s\"", command, region.x,
            region.y, region.z, region.width, region.height, region.depth, level, slice, Label().c_str());
        return false;
    }
    const size_t rowBytes = LevelRowBytes(level);
    const size_t planeBytes = rowBytes * MTLResourcesDetail::Blocks(LevelHeight(level), info.blockHeight);
    const size_t copyBytes = size_t(MTLResourcesDetail::Blocks(region.width, info.blockWidth)) * info.bytesPerBlock;
    const uint32_t rows = MTLResourcesDetail::Blocks(region.height, info.blockHeight);
    // Zero strides mean tightly packed caller memory. The row stride has to be settled first,
    // because the image stride is derived from it.
    if (bytesPerRow == 0)
        bytesPerRow = copyBytes;
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * rows;
    for (uint32_t z = 0; z < region.depth; ++z)
        for (uint32_t r = 0; r < rows; ++r)
        {
            // The texture side is offset by the region's origin. With `ETC2_RGB8` at 16 pixels
            // wide, a row is 32 bytes, so x 8, y 4 starts at 1 * 32 + 2 * 8 = 48.
            uint8_t* inside = image + (region.z + z) * planeBytes + (region.y / info.blockHeight + r) * rowBytes +
                (region.x / info.blockWidth) * info.bytesPerBlock;
            // The caller's pointer stands for the region's first block, not the level's, so the
            // origin is not added. Rows are copied one at a time because the two sides may have
            // different strides.
            uint8_t* outside = external + z * bytesPerImage + r * bytesPerRow;
            if (upload)
                std::memcpy(inside, outside, copyBytes);
            else
                std::memcpy(outside, inside, copyBytes);
        }
    return true;
}

void MTLTexture::ReplaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
    size_t bytesPerImage)
{
    // Casting away `const` is harmless here, as an upload only reads the caller's bytes. A
    // successful upload clears the drawn mark of the whole storage, whatever the region's size; a
    // refused one leaves it.
    if (CopyRegion(region, level, slice, static_cast<uint8_t*>(const_cast<void*>(bytes)), bytesPerRow, bytesPerImage, true, "replaceRegion"))
        SetDrawn(false);
}

void MTLTexture::GetBytes(void* out, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region, uint32_t level,
    uint32_t slice) const
{
    // A refused read-back neither counts nor warns, as no bytes were delivered.
    if (CopyRegion(region, level, slice, static_cast<uint8_t*>(out), bytesPerRow, bytesPerImage, false, "getBytes"))
        WarnIfDrawn();
}

NSRef<MTLTexture> MTLTexture::NewTextureView(uint32_t pixelFormat, uint32_t textureType, uint32_t firstLevel, uint32_t levelCount,
    uint32_t firstSlice, uint32_t sliceCount)
{
    const MTLPixelFormatInfo from = MTLGetPixelFormatInfo(m_Format);
    const MTLPixelFormatInfo to = MTLGetPixelFormatInfo(pixelFormat);
    // The sums are 64-bit so that a huge first level or slice cannot wrap around and pass. Block
    // size and shape must match because the view reinterprets the same bytes: `RGBA8Unorm` may be
    // viewed as its sRGB variant or as `R32Float`, but not as `RGBA16Float`. The ranges are
    // relative to this texture, which may itself be a view.
    if (m_Storage == nullptr || levelCount == 0 || sliceCount == 0 || uint64_t(firstLevel) + levelCount > m_LevelCount ||
        uint64_t(firstSlice) + sliceCount > SliceCount() || to.bytesPerBlock != from.bytesPerBlock ||
        to.blockWidth != from.blockWidth || to.blockHeight != from.blockHeight)
    {
        MTLReportValidationError("newTextureView: levels %u+%u, slices %u+%u or format %u do not fit texture \"%s\"", firstLevel,
            levelCount, firstSlice, sliceCount, pixelFormat, Label().c_str());
        return nullptr;
    }
    return NSRef<MTLTexture>::Adopt(new MTLTexture(*this, pixelFormat, textureType, firstLevel, levelCount, firstSlice, sliceCount));
}

int MTLDrawnReadbackCount()
{
    return MTLResourcesDetail::g_DrawnReadbacks.load(std::memory_order_relaxed);
}

void ResetMTLDrawnReadbackCount()
{
    // Resets the tally only. A texture that has already warned is counted again on its next
    // read-back, but not logged again until its drawn mark has been cleared.
    MTLResourcesDetail::g_DrawnReadbacks.store(0, std::memory_order_relaxed);
}
