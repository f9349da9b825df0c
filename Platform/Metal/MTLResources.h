// Memory of the Metal-shaped stand-in: buffers whose contents are host memory, textures that hold
// the bytes of every level and slice (sized from the pixel-format table, keyed by the Metal pixel
// format values), uploads, both read-back forms and texture views over the same storage. A
// texture that received draws since its last clear or upload is marked: draws change no memory
// here, so reading it back warns once per texture and is counted. Any thread, one writer at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Metal/MTLObjects.h"

enum MTLPixelFormat : uint32_t
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatRG8Unorm = 30,
    MTLPixelFormatRG8Unorm_sRGB = 31,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatR32Sint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Unorm = 60,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRGB9E5Float = 93,
    MTLPixelFormatRG32Sint = 103,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Unorm = 110,
    MTLPixelFormatRGBA16Uint = 113,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Sint = 123,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatPVRTC_RGB_2BPP = 160,
    MTLPixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    MTLPixelFormatPVRTC_RGB_4BPP = 162,
    MTLPixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    MTLPixelFormatPVRTC_RGBA_2BPP = 164,
    MTLPixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    MTLPixelFormatPVRTC_RGBA_4BPP = 166,
    MTLPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    MTLPixelFormatEAC_R11Unorm = 170,
    MTLPixelFormatEAC_R11Snorm = 172,
    MTLPixelFormatEAC_RG11Unorm = 174,
    MTLPixelFormatEAC_RG11Snorm = 176,
    MTLPixelFormatEAC_RGBA8 = 178,
    MTLPixelFormatEAC_RGBA8_sRGB = 179,
    MTLPixelFormatETC2_RGB8 = 180,
    MTLPixelFormatETC2_RGB8_sRGB = 181,
    MTLPixelFormatETC2_RGB8A1 = 182,
    MTLPixelFormatETC2_RGB8A1_sRGB = 183,
    MTLPixelFormatASTC_4x4_sRGB = 186,
    MTLPixelFormatASTC_5x5_sRGB = 188,
    MTLPixelFormatASTC_6x6_sRGB = 190,
    MTLPixelFormatASTC_8x8_sRGB = 194,
    MTLPixelFormatASTC_10x10_sRGB = 198,
    MTLPixelFormatASTC_12x12_sRGB = 200,
    MTLPixelFormatASTC_4x4_LDR = 204,
    MTLPixelFormatASTC_5x5_LDR = 206,
    MTLPixelFormatASTC_6x6_LDR = 208,
    MTLPixelFormatASTC_8x8_LDR = 212,
    MTLPixelFormatASTC_10x10_LDR = 216,
    MTLPixelFormatASTC_12x12_LDR = 218,
    MTLPixelFormatGBGR422 = 240,
    MTLPixelFormatDepth16Unorm = 250,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
    MTLPixelFormatDepth24Unorm_Stencil8 = 255,
    MTLPixelFormatDepth32Float_Stencil8 = 260,
    MTLPixelFormatBGRA10_XR = 552,
    MTLPixelFormatBGRA10_XR_sRGB = 553,
    MTLPixelFormatBGR10_XR = 554,
    MTLPixelFormatBGR10_XR_sRGB = 555,
};

/// How one pixel format is stored.
struct MTLPixelFormatInfo
{
    uint32_t format = 0;
    uint32_t bytesPerBlock = 0; // 0: unknown format
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    uint8_t componentKind = 0;  // 0 8-bit unorm components, 1 32-bit floats, 2 other (copied, not filtered)
    bool depth = false;
    bool stencil = false;
};
/// The table entry; bytesPerBlock 0 for a format the stand-in does not know.
MTLPixelFormatInfo MTLGetPixelFormatInfo(uint32_t format);

enum MTLTextureType : uint32_t
{
    MTLTextureType1D = 0,
    MTLTextureType1DArray = 1,
    MTLTextureType2D = 2,
    MTLTextureType2DArray = 3,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureTypeCubeArray = 6,
    MTLTextureType3D = 7,
};

enum MTLTextureUsage : uint32_t
{
    MTLTextureUsageUnknown = 0,
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
    MTLTextureUsagePixelFormatView = 0x10,
};

enum MTLStorageMode : uint32_t
{
    MTLStorageModeShared = 0,
    MTLStorageModeManaged = 1,
    MTLStorageModePrivate = 2,
    MTLStorageModeMemoryless = 3,
};

struct MTLRegion
{
    uint32_t x = 0, y = 0, z = 0;
    uint32_t width = 0, height = 0, depth = 1;
};
inline MTLRegion MTLRegionMake2D(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return MTLRegion{x, y, 0, width, height, 1};
}

/// The four bytes a DontCare store leaves behind, repeated over the attachment.
inline constexpr uint8_t kMTLPoisonPattern[4] = {0xDE, 0xAD, 0xBE, 0xEF};

class MTLBuffer : public MTLObject
{
public:
    /// Zero-filled host memory; Contents() is null when it could not be had.
    explicit MTLBuffer(size_t length);
    size_t Length() const { return m_Length; }
    void* Contents() const { return m_Contents; }

protected:
    ~MTLBuffer() override;

private:
    size_t m_Length;
    void* m_Contents;
};

class MTLTextureDescriptor : public MTLObject
{
public:
    MTLTextureDescriptor() : MTLObject("MTLTextureDescriptor") {}
    bool RespondsToSelector(const char* name) const override;
    /// Adds setUsage: (ignored) and usage (0) to a class that lacks the property (process-wide;
    /// false removes them).
    static void AddUsageAccessors(bool add);
    /// The usage a texture is made with: 0 (unknown) when the class only has the added accessors.
    uint32_t EffectiveUsage() const;
    uint32_t textureType = MTLTextureType2D;
    uint32_t pixelFormat = MTLPixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
    uint32_t usage = MTLTextureUsageShaderRead;
    uint32_t storageMode = MTLStorageModeShared;
};

class MTLTexture : public MTLObject
{
public:
    /// Storage for every level and slice (zeroed); Valid() is false for an impossible descriptor.
    explicit MTLTexture(const MTLTextureDescriptor& descriptor);

    bool Valid() const { return m_Storage != nullptr; }
    uint32_t TextureType() const { return m_Type; }
    uint32_t PixelFormat() const { return m_Format; }
    uint32_t Width() const { return m_Width; }
    uint32_t Height() const { return m_Height; }
    uint32_t Depth() const { return m_Depth; }
    uint32_t MipmapLevelCount() const { return m_LevelCount; }
    uint32_t SampleCount() const { return m_SampleCount; }
    uint32_t ArrayLength() const { return m_ArrayLength; }
    uint32_t Usage() const { return m_Usage; }
    uint32_t StorageMode() const { return m_StorageMode; }
    bool IsView() const { return m_IsView; }
    /// A drawable texture of a layer that is framebuffer-only: it can be rendered into and
    /// presented, never read back or copied from.
    bool IsFramebufferOnly() const { return m_FramebufferOnly; }
    void SetFramebufferOnly(bool only) { m_FramebufferOnly = only; }
    /// Slices of one level: 6 per cube, the array length of arrays, 1 otherwise.
    uint32_t SliceCount() const;
    uint32_t LevelWidth(uint32_t level) const { return Mip(m_Width, level); }
    uint32_t LevelHeight(uint32_t level) const { return Mip(m_Height, level); }
    uint32_t LevelDepth(uint32_t level) const { return m_Type == MTLTextureType3D ? Mip(m_Depth, level) : 1; }
    /// Bytes of one row, one plane of the level, all planes (3D) and samples of one slice.
    size_t LevelRowBytes(uint32_t level) const;
    size_t LevelSliceBytes(uint32_t level) const;

    /// Row and image sizes of 0 mean tightly packed (as PVRTC uploads pass them).
    void ReplaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
        size_t bytesPerImage);
    void ReplaceRegion(const MTLRegion& region, uint32_t level, const void* bytes, size_t bytesPerRow)
    {
        ReplaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    void GetBytes(void* out, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region, uint32_t level, uint32_t slice) const;
    void GetBytes(void* out, size_t bytesPerRow, const MTLRegion& region, uint32_t level) const
    {
        GetBytes(out, bytesPerRow, 0, region, level, 0);
    }

    /// A texture sharing this one's memory from a level and slice on (null when out of range
    /// or the block sizes differ).
    NSRef<MTLTexture> NewTextureView(uint32_t pixelFormat, uint32_t textureType, uint32_t firstLevel, uint32_t levelCount,
        uint32_t firstSlice, uint32_t sliceCount);

    // ---- for the stand-in's encoders ----
    /// The bytes of one level of one slice (all samples, all planes), or null when out of range.
    uint8_t* SliceBytes(uint32_t level, uint32_t slice) const;
    bool IsDrawn() const;
    void SetDrawn(bool drawn) const;

private:
    struct Storage;
    MTLTexture(const MTLTexture& base, uint32_t pixelFormat, uint32_t textureType, uint32_t firstLevel, uint32_t levelCount,
        uint32_t firstSlice, uint32_t sliceCount);
    static uint32_t Mip(uint32_t size, uint32_t level) { uint32_t v = size >> level; return v == 0 ? 1 : v; }
    void WarnIfDrawn() const;
    /// Copies a region between the texture and outside memory (reported and false when it does not fit).
    bool CopyRegion(const MTLRegion& region, uint32_t level, uint32_t slice, uint8_t* external, size_t bytesPerRow, size_t bytesPerImage,
        bool upload, const char* command) const;

    uint32_t m_Type, m_Format, m_Width, m_Height, m_Depth, m_LevelCount, m_SampleCount, m_ArrayLength, m_Usage, m_StorageMode;
    uint32_t m_FirstLevel = 0;
    uint32_t m_FirstSlice = 0;
    bool m_IsView = false;
    bool m_FramebufferOnly = false;
    std::shared_ptr<Storage> m_Storage;
};

/// Read-backs of drawn-into textures (each texture warns once; every read counts).
int MTLDrawnReadbackCount();
void ResetMTLDrawnReadbackCount();
