// The Metal backend's records behind engine textures and render surfaces: the texture record the
// texture-id map holds for each id (cells of one process-wide block pool), the engine-to-Metal
// format tables, texture uploads, the textures behind colour and depth render surfaces, display
// surfaces, and the texture pairs copies work on. Thread that drives the device (lookups: any
// thread, as the texture-id map allows).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Metal/MTLResources.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MTLDevice;
class GfxDevice;

// Bits of a Metal surface's flags word.
enum : uint32_t
{
    kSurfaceRenderSingleSample = 1u << 2, // a multisampled surface renders into its single-sample textures
};

// Bits of RenderSurfaceBase::flags the Metal backend reads.
enum : uint32_t
{
    kSurfaceHasMips = 1u << 1,
    kSurfaceSRGB = 1u << 2,
    kSurfaceRandomWrite = 1u << 4,
    kSurfaceNoBackingTexture = 1u << 6, // a proxy: no Metal textures are made
    kSurfaceAutoGenerateMips = 1u << 7,
    kSurfaceMemoryless = 1u << 13,
    kSurfaceNeverResolved = 1u << 14, // no resolve or single-sample textures are made
};

// Texture kinds of a surface record and of uploads.
enum : int32_t
{
    kSurfaceDimension2D = 2,
    kSurfaceDimension3D = 3,
    kSurfaceDimensionCube = 4,
    kSurfaceDimension2DArray = 5,
    kSurfaceDimensionCubeArray = 6,
};

struct TextureRecordMetal
{
    NSRef<MTLTexture> texture;
    NSRef<MTLTexture> resolvedTexture; // what a multisampled surface of this id resolves into
    // Sampler key: 4 reserved bytes, filter, wrap U, V, W, anisotropy, flags (bit 0 comparison), 2 reserved.
    uint8_t samplerKey[12] = {};
};
static_assert(sizeof(TextureRecordMetal) <= 32, "texture records are 32-byte pool cells");

/// The pool texture records come from: blocks of 8,176 bytes holding 255 cells of 32 bytes, a
/// link to the next block, the first free cell and the free-cell count. Blocks are released only
/// when the pool is destroyed.
class TextureRecordPool
{
public:
    static constexpr int kCellsPerBlock = 255;
    static constexpr size_t kCellSize = 32;
    struct Block
    {
        alignas(16) uint8_t cells[kCellsPerBlock][kCellSize];
        Block* next;
        uint8_t firstFree;
        uint8_t freeCount;
    };
    static_assert(sizeof(Block) == 8176, "a pool block is 8,176 bytes");

    TextureRecordPool() = default;
    ~TextureRecordPool();
    TextureRecordPool(const TextureRecordPool&) = delete;
    TextureRecordPool& operator=(const TextureRecordPool&) = delete;

    /// A free cell (null when no block could be had).
    void* Allocate();
    /// Returns a cell to its block (cells not of this pool are ignored).
    void Free(void* cell);
    int GetBlockCount() const;
    int GetUsedCellCount() const;

private:
    Block* NewBlock();
    Block* m_First = nullptr;
    Block* m_Current = nullptr;  // where the last allocation was made
    Block* m_LastFreed = nullptr; // tried first when freeing
};

/// The process-wide pool (created by the runtime initialisation, or on first use).
TextureRecordPool& GetTextureRecordPool();

struct RenderColorSurfaceMetal : RenderSurfaceBase
{
    int32_t dimension = kSurfaceDimension2D;
    NSRef<MTLTexture> texture;        // multisampled with 2 or more samples
    uint32_t metalFlags = 0;
    NSRef<MTLTexture> resolveTexture; // the single-sample texture of a multisampled surface
    void* pendingDisplaySurface = nullptr; // back buffer: the display whose drawable is still to be acquired
};

struct RenderDepthSurfaceMetal : RenderSurfaceBase
{
    int32_t dimension = kSurfaceDimension2D;
    NSRef<MTLTexture> texture;        // depth
    uint32_t metalFlags = 0;
    NSRef<MTLTexture> stencilTexture;
    int32_t depthFormat = 0;          // 0 none, 1 depth, 2 depth and stencil
    NSRef<MTLTexture> singleSampleDepthTexture;
    NSRef<MTLTexture> singleSampleStencilTexture;
};

// ---- texture records ----
/// Gives the id a record holding the texture (replacing the texture, and forgetting the resolved
/// one, of a record it has; its sampler settings stay).
void RegisterMetalTexture(TextureID id, MTLTexture* texture);
void SetResolvedTexture(TextureID id, MTLTexture* texture);
/// Releases both textures, returns the record to the pool and removes the id.
void UnregisterMetalTexture(TextureID id);
TextureRecordMetal* FindTextureRecordMetal(TextureID id);
MTLTexture* GetMetalTexture(TextureID id);
/// Records still registered.
int GetTextureRecordMetalCount();
/// A new id from the main-thread device for a texture without one; registers it under a given one.
TextureID EnsureTextureIdForNativeTexture(TextureID id, MTLTexture* texture);

// ---- format tables ----
struct MetalTextureFormat
{
    uint32_t pixelFormat = MTLPixelFormatInvalid;
    int32_t uploadFormat = 0; // the engine format the data is converted to before upload
};
MetalTextureFormat TextureFormatToMetal(int32_t format, bool sRGB);
/// Render-texture formats 0..27 (Invalid outside).
uint32_t RenderTextureFormatToMetal(int format, bool sRGB);
uint32_t DepthFormatToMetal(int depthFormat);
uint32_t StencilFormatToMetal(int depthFormat);
/// The engine format CPU read-backs of the pixel format produce (4, 17, 20, else 14).
int32_t MetalToReadbackFormat(uint32_t pixelFormat);
/// Block edge in pixels of compressed pixel formats (PVRTC: 16 at 2 bits per pixel, 8 at 4), else 1.
uint32_t GetPixelFormatBlockSize(uint32_t pixelFormat);
bool IsRenderTargetPixelFormat(uint32_t pixelFormat);
bool IsBlendablePixelFormat(uint32_t pixelFormat);
bool IsPVRTCPixelFormat(uint32_t pixelFormat);
/// The engine texture format of a Metal pixel format (0 when it has none).
int MetalToTextureFormat(uint32_t pixelFormat);

// ---- uploads ----
/// Creates the texture of the id with every mip and slice the data holds (dimension 2, 3, 4
/// cube, 5 2D array, 6 cube array; depth is the slice or cube count of arrays). Formats the device
/// cannot sample are decompressed to RGBA8 first. Returns the levels uploaded (0 on failure).
int UploadTextureMetal(MTLDevice* device, TextureID id, int dimension, int32_t format, const uint8_t* data, size_t dataSize,
    size_t faceStride, int width, int height, int depth, int mipCount, int colorSpace);
/// Writes a rectangle of one level without conversion; false when refused.
bool UploadSubRectMetal(TextureID id, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height,
    int32_t format);

// ---- render surfaces ----
/// The settings of a texture descriptor, as a copyable value.
struct MetalTextureDesc
{
    uint32_t textureType = MTLTextureType2D;
    uint32_t pixelFormat = MTLPixelFormatInvalid;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
    uint32_t usage = MTLTextureUsageShaderRead;
    uint32_t storageMode = MTLStorageModeShared;
};
NSRef<MTLTexture> NewMetalTexture(MTLDevice* device, const MetalTextureDesc& desc);
/// The descriptor of a surface's main texture; creates and registers the texture when the surface has none.
MetalTextureDesc MakeSurfaceTextureDescriptor(MTLDevice* device, RenderSurfaceBase* surface, uint32_t pixelFormat);
void CreateColorSurfaceTextures(MTLDevice* device, RenderColorSurfaceMetal* surface, int renderTextureFormat);
void CreateDepthSurfaceTextures(MTLDevice* device, RenderDepthSurfaceMetal* surface, int depthFormat);
void CreateSingleSampleDepthTextures(MTLDevice* device, RenderDepthSurfaceMetal* surface, int depthFormat);
/// Deletes the surface's texture id through the device, then releases its textures.
void DestroySurfaceTextures(GfxDevice* device, RenderSurfaceBase* surface);
void ReleaseSurfaceTextures(RenderSurfaceBase* surface);
uint32_t GetSurfacePixelFormat(const RenderSurfaceBase* surface);
uint32_t GetSurfaceStencilPixelFormat(const RenderSurfaceBase* surface);
uint32_t GetSurfaceFlagsWord(const RenderSurfaceBase* surface);
void SetSurfaceFlagsWord(RenderSurfaceBase* surface, uint32_t value);
/// The texture rendered into (a colour surface's or a depth surface's).
MTLTexture* GetSurfaceTexture(const RenderSurfaceBase* surface);
int32_t GetSurfaceDimension(const RenderSurfaceBase* surface);

/// The sizes the shell describes a display surface with.
struct MetalDisplaySurfaceDesc
{
    int32_t width = 0, height = 0, depth = 1, samples = 1;
    int32_t backBuffer = 0;
};
/// Fills (or allocates through the main-thread device) the records of a display surface; flag
/// bit 6 makes it a proxy.
RenderSurfaceBase* CreateDisplaySurface(RenderSurfaceBase* surface, bool isColor, int dimension, TextureID id, uint32_t pixelFormat,
    uint32_t flags, const MetalDisplaySurfaceDesc& desc);
RenderSurfaceBase* CreateProxyDisplaySurface(RenderSurfaceBase* surface, bool isColor, const MetalDisplaySurfaceDesc& desc);

/// The backend's two back-buffer records (static for the process; their textures are released
/// by ResetBackBufferSurfacesMetal).
RenderColorSurfaceMetal& GetBackBufferColorSurfaceMetal();
RenderDepthSurfaceMetal& GetBackBufferDepthSurfaceMetal();
void ResetBackBufferSurfacesMetal();

// ---- copies ----
struct TextureViewPair
{
    NSRef<MTLTexture> source;
    NSRef<MTLTexture> destination; // or a view of it in the source's pixel format
    uint32_t sourceSlices = 0;
    uint32_t mipCount = 0;
    uint32_t blockSize = 1;
    bool copyValid = false;
    bool ready = false;
};
TextureViewPair PrepareTextureViewPair(TextureID source, TextureID destination, bool allowFormatChange);
