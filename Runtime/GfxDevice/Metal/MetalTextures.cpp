/*
 * Keeps the link from texture ids to Metal textures and creates the textures behind uploads,
 * render surfaces and display surfaces. Each registered id maps to a record in a pool cell, its
 * address stored as a 64-bit value in the texture id map; lookups, uploads and copies all go
 * through that record. Surfaces hold their own texture references beside it, so tearing one down
 * means both unregistering the id and releasing the surface. The colorSurface flag decides which
 * concrete surface type a base pointer is cast to, and it has to be right before the surface
 * helpers are called.
 */
#include "Runtime/GfxDevice/Metal/MetalTextures.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace MetalTexturesDetail
{
// Raised once the id map has accepted a record and lowered when the record is unregistered.
// Relaxed order is enough, as the number guards no other data.
std::atomic<int> g_RecordCount{0};
// Made by the startup callback or by the first GetTextureRecordPool call, whichever comes first;
// the null test in CreateTextureRecordPool lets both happen.
TextureRecordPool* g_Pool = nullptr;

RenderColorSurfaceMetal g_BackBufferColor;
RenderDepthSurfaceMetal g_BackBufferDepth;

void CreateTextureRecordPool(void*)
{
    if (g_Pool == nullptr)
        g_Pool = ONDREL_NEW(TextureRecordPool, kMemGfxDevice)();
}

void DestroyTextureRecordPool(void*)
{
    // Records still in the texture-id map keep their blocks.
    if (g_Pool == nullptr || g_Pool->GetUsedCellCount() != 0)
        return;
    ONDREL_DELETE(g_Pool, kMemGfxDevice);
    g_Pool = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_TextureRecordPoolRegistration(&CreateTextureRecordPool, &DestroyTextureRecordPool, 0);

// ---- format tables ----
struct TextureFormatRow
{
    // An upload format that differs from the source makes UploadTextureMetal convert. Row {3, 70,
    // 71, 4}: format 3 becomes pixel format 70, or 71 for sRGB, and its data is converted to
    // format 4 first.
    int32_t format;
    uint32_t linear, sRGB;
    int32_t upload; // 0: the format itself
};

// Searched from the top and the first match wins, so the rows need no order but a format should
// appear once.
const TextureFormatRow kTextureFormatRows[] = {
    {1, 1, 1, 1}, {2, 42, 42, 13}, {3, 70, 71, 4}, {4, 70, 71, 4}, {5, 70, 71, 4}, {6, 125, 125, 0}, {7, 40, 40, 7},
    {8, 70, 71, 4}, {9, 20, 20, 9}, {13, 42, 42, 13}, {14, 80, 81, 14}, {15, 25, 25, 15}, {16, 65, 65, 16}, {17, 115, 115, 17},
    {18, 55, 55, 18}, {19, 105, 105, 19}, {20, 125, 125, 0}, {21, 240, 240, 21}, {22, 93, 93, 22}, {30, 160, 161, 30},
    {31, 164, 165, 31}, {32, 162, 163, 32}, {33, 166, 167, 33}, {34, 180, 181, 0}, {45, 180, 181, 0}, {41, 170, 170, 41},
    {42, 172, 172, 42}, {43, 174, 174, 43}, {44, 176, 176, 44}, {46, 182, 183, 46}, {47, 178, 179, 47}, {48, 204, 186, 0},
    {54, 204, 186, 0}, {49, 206, 188, 0}, {55, 206, 188, 0}, {50, 208, 190, 0}, {56, 208, 190, 0}, {51, 212, 194, 0},
    {57, 212, 194, 0}, {52, 216, 198, 0}, {58, 216, 198, 0}, {53, 218, 200, 0}, {59, 218, 200, 0}, {62, 30, 31, 62},
    {63, 10, 11, 63},
};

// Render-texture formats 0..27, linear and sRGB.
const uint16_t kRenderTextureLinear[28] = {80, 0, 115, 0, 40, 42, 41, 70, 90, 92, 110, 125, 105, 65, 55, 25, 10, 123, 103, 53,
    80, 0, 92, 60, 113, 30, 552, 554};
// Differs from the linear table at indices 0, 7, 16, 20, 25, 26 and 27; elsewhere an sRGB request
// quietly gets the linear format. A 0 is the invalid format in both tables.
const uint16_t kRenderTextureSRGB[28] = {81, 0, 115, 0, 40, 42, 41, 71, 90, 92, 110, 125, 105, 65, 55, 25, 11, 123, 103, 53,
    81, 0, 92, 60, 113, 31, 553, 555};

const uint16_t kRenderTargetPixelFormats[] = {10, 11, 20, 25, 30, 31, 40, 41, 42, 53, 55, 60, 65, 70, 71, 80, 81, 90, 92, 93, 103,
    105, 110, 115, 123, 125, 552, 554};

bool IsCubeDimension(int dimension)
{
    return dimension == kSurfaceDimensionCube || dimension == kSurfaceDimensionCubeArray;
}

// Picks the decompressor over a plain blit in ConvertUploadImage. Formats in these ranges that
// Metal takes directly never get there, because no conversion is asked for when source and upload
// format are equal.
bool IsDecompressedToRGBA(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59) || format == 64 ||
        format == 65;
}

// Bytes of one row of blocks (one row of pixels for plain formats) of a level in an engine format.
size_t EngineRowBytes(int32_t format, uint32_t pixelFormat, int width)
{
    if (!IsCompressedTextureFormat(format))
        return GetRowBytesFromWidthAndFormat(width, format);
    // The size of an image one block high is the size of one block row: for pixel format 170 the
    // block size is 4, so this measures a strip of width by 4 pixels.
    return CalculateImageSize(width, int32_t(GetPixelFormatBlockSize(pixelFormat)), format);
}

// The source image converted into the upload format (false: no conversion was possible).
bool ConvertUploadImage(int32_t sourceFormat, int32_t uploadFormat, const uint8_t* source, size_t sourceSize, int width, int height,
    uint8_t* destination)
{
    if (IsDecompressedToRGBA(sourceFormat))
        return DecompressTextureData(sourceFormat, uploadFormat, width, height, source, sourceSize, width, height, destination);
    // The const_cast is needed because ImageRef takes a writable pointer; the source is only read
    // by the blit.
    ImageRef from(width, height, int32_t(GetRowBytesFromWidthAndFormat(width, sourceFormat)), sourceFormat, const_cast<uint8_t*>(source));
    ImageRef to(width, height, int32_t(GetRowBytesFromWidthAndFormat(width, uploadFormat)), uploadFormat, destination);
    if (!from.IsValid() || !to.IsValid())
        return false;
    to.BlitImage(from, kBlitCopy);
    return true;
}

// The flag stands in for a type check: a surface whose colorSurface does not match its real type
// would be read through the wrong layout.
NSRef<MTLTexture>& SurfaceTextureRef(RenderSurfaceBase* surface)
{
    return surface->colorSurface != 0 ? static_cast<RenderColorSurfaceMetal*>(surface)->texture
                                      : static_cast<RenderDepthSurfaceMetal*>(surface)->texture;
}

int32_t& SurfaceDimensionRef(RenderSurfaceBase* surface)
{
    return surface->colorSurface != 0 ? static_cast<RenderColorSurfaceMetal*>(surface)->dimension
                                      : static_cast<RenderDepthSurfaceMetal*>(surface)->dimension;
}

bool MemorylessAllowed()
{
    return GetGraphicsCaps().supportsMemoryless;
}

uint32_t SupportedSampleCount(MTLDevice* device, int samples)
{
    // Zero and negative counts become 1 and larger ones stop at 4, so 8 gives 4.
    const uint32_t requested = samples <= 0 ? 1u : uint32_t(std::min(samples, 4));
    // If the device can be asked and refuses the count, 4 is used, which Metal devices support: a
    // request for 3 typically ends here. Without a device the clamped request stands.
    if (device != nullptr && device->RespondsToSelector("supportsTextureSampleCount:") && !device->SupportsTextureSampleCount(int(requested)))
        return 4;
    return requested;
}

NSRef<MTLTexture> MakeResolveTexture(MTLDevice* device, RenderSurfaceBase* surface, const MetalTextureDesc& descriptor)
{
    // The resolve target keeps the size, pixel format and usage of the main texture, but has one
    // sample and a plain 2D type.
    MetalTextureDesc copy = descriptor;
    copy.sampleCount = 1;
    copy.textureType = MTLTextureType2D;
    // Memoryless contents exist only during a render pass, while a resolve result must be readable
    // afterwards, so it needs real storage.
    if (MemorylessAllowed() && copy.storageMode == MTLStorageModeMemoryless)
        copy.storageMode = MTLStorageModePrivate;
    NSRef<MTLTexture> texture = NewMetalTexture(device, copy);
    if (!texture)
        return texture;
    MTLTexture* main = GetSurfaceTexture(surface);
    if (main != nullptr && !main->Label().empty())
        texture->SetLabel(Format("%s resolved", main->Label().c_str()).c_str());
    // This takes effect only if the id already has a record, so the main texture must be
    // registered before this runs.
    if (surface->textureID.IsValid())
        SetResolvedTexture(surface->textureID, texture.Get());
    return texture;
}
} // namespace MetalTexturesDetail

// ---- the record pool -----------------------------------------------------------------------------
TextureRecordPool::~TextureRecordPool()
{
    // Frees the blocks without running record destructors, so textures held by live records would
    // not be released. DestroyTextureRecordPool therefore deletes the pool only when no cell is in
    // use.
    for (Block* block = m_First; block != nullptr;)
    {
        Block* next = block->next;
        ONDREL_FREE(kMemGfxDevice, block);
        block = next;
    }
}

TextureRecordPool::Block* TextureRecordPool::NewBlock()
{
    // Raw memory with no constructor run, so every field of the block has to be set by hand below.
    void* memory = ONDREL_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Block), 16);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    // A free cell's first byte holds the index of the next free cell, so cell 0 points to 1, cell
    // 1 to 2. The last link leads past the block but is never followed, as freeCount is 0 by then.
    // Cell indices must fit in a byte.
    for (int i = 0; i < kCellsPerBlock; ++i)
        block->cells[i][0] = uint8_t(i + 1);
    block->next = nullptr;
    block->firstFree = 0;
    block->freeCount = kCellsPerBlock;
    if (m_First == nullptr)
        m_First = block;
    else
    {
        Block* last = m_First;
        while (last->next != nullptr)
            last = last->next;
        last->next = block;
    }
    return block;
}

// Tries the block used last, then the first block with room, then a new one; null means that no
// memory was left. The cell is raw storage in which the caller constructs the record.
void* TextureRecordPool::Allocate()
{
    Block* block = m_Current != nullptr && m_Current->freeCount > 0 ? m_Current : nullptr;
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
        if (b->freeCount > 0)
            block = b;
    if (block == nullptr && (block = NewBlock()) == nullptr)
        return nullptr;
    m_Current = block;
    uint8_t* cell = block->cells[block->firstFree];
    // The link has to be read before the caller builds a record over it. In a fresh block the
    // first call takes cell 0 and moves firstFree to 1.
    block->firstFree = cell[0];
    --block->freeCount;
    return cell;
}

void TextureRecordPool::Free(void* cell)
{
    if (cell == nullptr)
        return;
    // Addresses compared as integers: the cells are separate arrays, so a pointer to the first
    // one cannot be stepped past it to the end of the block.
    const uintptr_t at = reinterpret_cast<uintptr_t>(cell);
    auto contains = [at](const Block* b) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(&b->cells);
        return at >= first && at < first + sizeof(b->cells);
    };
    // Tries the block of the previous free first, which saves walking the list when many records
    // of one block go in a row.
    Block* block = m_LastFreed != nullptr && contains(m_LastFreed) ? m_LastFreed : nullptr;
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
        if (contains(b))
            block = b;
    // An address outside all blocks is ignored.
    if (block == nullptr)
        return;
    m_LastFreed = block;
    const size_t index = size_t(at - reinterpret_cast<uintptr_t>(&block->cells)) / kCellSize;
    // Overwrites the cell's first byte, so the record's destructor must have run already. The cell
    // goes to the front of the list and is the next one its block hands out.
    block->cells[index][0] = block->firstFree;
    block->firstFree = uint8_t(index);
    ++block->freeCount;
}

int TextureRecordPool::GetBlockCount() const
{
    int count = 0;
    for (const Block* b = m_First; b != nullptr; b = b->next)
        ++count;
    return count;
}

int TextureRecordPool::GetUsedCellCount() const
{
    int count = 0;
    for (const Block* b = m_First; b != nullptr; b = b->next)
        count += kCellsPerBlock - b->freeCount;
    return count;
}

TextureRecordPool& GetTextureRecordPool()
{
    MetalTexturesDetail::CreateTextureRecordPool(nullptr);
    return *MetalTexturesDetail::g_Pool;
}

// ---- texture records -----------------------------------------------------------------------------
TextureRecordMetal* FindTextureRecordMetal(TextureID id)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || !id.IsValid())
        return nullptr;
    const uint64_t* value = map->Find(id, nullptr);
    return value != nullptr ? reinterpret_cast<TextureRecordMetal*>(static_cast<uintptr_t>(*value)) : nullptr;
}

void RegisterMetalTexture(TextureID id, MTLTexture* texture)
{
    if (TextureRecordMetal* record = FindTextureRecordMetal(id))
    {
        // The record is reused, so its sampler key survives a new texture. The resolved texture
        // belonged to the old one and is dropped; SetResolvedTexture has to come after this call.
        record->texture = NSRef<MTLTexture>(texture);
        record->resolvedTexture.Reset();
        return;
    }
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || !id.IsValid())
        return;
    void* cell = GetTextureRecordPool().Allocate();
    if (cell == nullptr)
        return;
    TextureRecordMetal* record = new (cell) TextureRecordMetal();
    record->texture = NSRef<MTLTexture>(texture);
    // A null result means that the map did not take the entry, so the record is destroyed and its
    // cell returned; otherwise nothing would refer to it any more. The caller gets no error and
    // later lookups return null.
    if (map->Update(id, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record))) == nullptr)
    {
        record->~TextureRecordMetal();
        GetTextureRecordPool().Free(cell);
        return;
    }
    MetalTexturesDetail::g_RecordCount.fetch_add(1, std::memory_order_relaxed);
}

void SetResolvedTexture(TextureID id, MTLTexture* texture)
{
    if (TextureRecordMetal* record = FindTextureRecordMetal(id))
        record->resolvedTexture = NSRef<MTLTexture>(texture);
}

void UnregisterMetalTexture(TextureID id)
{
    TextureRecordMetal* record = FindTextureRecordMetal(id);
    if (record == nullptr)
        return;
    // The map entry goes first, so a lookup cannot return a record that is already destroyed. The
    // destructor drops the texture references before the cell is linked back into the free list.
    GetTextureIdMap()->Erase(id);
    record->~TextureRecordMetal();
    GetTextureRecordPool().Free(record);
    MetalTexturesDetail::g_RecordCount.fetch_sub(1, std::memory_order_relaxed);
}

MTLTexture* GetMetalTexture(TextureID id)
{
    TextureRecordMetal* record = FindTextureRecordMetal(id);
    return record != nullptr ? record->texture.Get() : nullptr;
}

int GetTextureRecordMetalCount()
{
    return MetalTexturesDetail::g_RecordCount.load(std::memory_order_relaxed);
}

TextureID EnsureTextureIdForNativeTexture(TextureID id, MTLTexture* texture)
{
    if (texture == nullptr)
        return id;
    if (!id.IsValid())
    {
        GfxDevice* device = GetGfxDevice();
        return device != nullptr ? device->CreateTextureID() : id;
    }
    RegisterMetalTexture(id, texture);
    return id;
}

// ---- format tables -------------------------------------------------------------------------------
MetalTextureFormat TextureFormatToMetal(int32_t format, bool sRGB)
{
    for (const auto& row : MetalTexturesDetail::kTextureFormatRows)
        if (row.format == format)
            return MetalTextureFormat{sRGB ? row.sRGB : row.linear, row.upload != 0 ? row.upload : format};
    // An unknown format keeps its own value as upload format but gets the invalid pixel format,
    // which makes UploadTextureMetal give up and return 0.
    return MetalTextureFormat{MTLPixelFormatInvalid, format};
}

uint32_t RenderTextureFormatToMetal(int format, bool sRGB)
{
    if (format < 0 || format >= 28)
        return MTLPixelFormatInvalid;
    return sRGB ? MetalTexturesDetail::kRenderTextureSRGB[format] : MetalTexturesDetail::kRenderTextureLinear[format];
}

uint32_t DepthFormatToMetal(int depthFormat)
{
    // Every non-zero depth format uses 32-bit float depth. Stencil is a separate texture and
    // exists only for format 2, so 1 gives depth alone and 2 gives both.
    return depthFormat != 0 ? uint32_t(MTLPixelFormatDepth32Float) : uint32_t(MTLPixelFormatInvalid);
}

uint32_t StencilFormatToMetal(int depthFormat)
{
    return depthFormat == 2 ? uint32_t(MTLPixelFormatStencil8) : uint32_t(MTLPixelFormatInvalid);
}

int32_t MetalToReadbackFormat(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB: return kTexFormatRGBA32;
        case MTLPixelFormatRGBA16Float: return kTexFormatRGBAHalf;
        case MTLPixelFormatRGBA32Float: return kTexFormatRGBAFloat;
        // Formats without a case of their own are read back as BGRA32, so the result does not
        // prove that the texture has that layout.
        default: return kTexFormatBGRA32;
    }
}

uint32_t GetPixelFormatBlockSize(uint32_t pixelFormat)
{
    // EngineRowBytes takes the result as block height, and PrepareTextureViewPair passes it on for
    // the source format. Unlisted formats count as blocks of one pixel.
    switch (pixelFormat)
    {
        case 160: case 161: case 164: case 165: return 16;
        case 162: case 163: case 166: case 167: return 8;
        case 170: case 172: case 174: case 176: case 178: case 179: case 180: case 181: case 182: case 183: return 4;
        case 186: case 204: return 4;
        case 188: case 206: return 5;
        case 190: case 208: return 6;
        case 194: case 212: return 8;
        case 198: case 216: return 10;
        case 200: case 218: return 12;
        default: return 1;
    }
}

bool IsRenderTargetPixelFormat(uint32_t pixelFormat)
{
    return std::find(std::begin(MetalTexturesDetail::kRenderTargetPixelFormats), std::end(MetalTexturesDetail::kRenderTargetPixelFormats),
               pixelFormat) != std::end(MetalTexturesDetail::kRenderTargetPixelFormats);
}

bool IsBlendablePixelFormat(uint32_t pixelFormat)
{
    // The formats 53, 103 and 123 can be rendered to but not blended, so they are taken out of the
    // render target list here.
    return IsRenderTargetPixelFormat(pixelFormat) && pixelFormat != 53 && pixelFormat != 103 && pixelFormat != 123;
}

bool IsPVRTCPixelFormat(uint32_t pixelFormat)
{
    return pixelFormat >= 160 && pixelFormat <= 167;
}

int MetalToTextureFormat(uint32_t pixelFormat)
{
    // Linear and sRGB variants give the same engine format, so the colour space is lost on the
    // way; 0 means no match.
    switch (pixelFormat)
    {
        case MTLPixelFormatA8Unorm: return 1;
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB: return 4;
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB: return 14;
        case MTLPixelFormatR16Float: return 15;
        case MTLPixelFormatRG16Float: return 16;
        case MTLPixelFormatRGBA16Float: return 17;
        case MTLPixelFormatR32Float: return 18;
        case MTLPixelFormatRG32Float: return 19;
        case MTLPixelFormatRGBA32Float: return 20;
        default: return 0;
    }
}

// ---- uploads -------------------------------------------------------------------------------------
int UploadTextureMetal(MTLDevice* device, TextureID id, int dimension, int32_t format, const uint8_t* data, size_t dataSize,
    size_t faceStride, int width, int height, int depth, int mipCount, int colorSpace)
{
    using namespace MetalTexturesDetail;
    // Returns the number of usable mip levels, 0 on failure. This early exit leaves an existing
    // record alone, while a failed texture creation further down unregisters the id.
    if (device == nullptr || width <= 0 || height <= 0)
        return 0;
    depth = std::max(depth, 1);
    const GraphicsCaps& caps = GetGraphicsCaps();
    int32_t tableFormat = format;
    // A format the device cannot sample is uploaded as RGBA32 instead. Since format itself keeps
    // the source value, the conversion test below still sees a difference and decodes the data.
    if (format > 0 && format < int32_t(std::size(caps.supportsTextureFormat)) && !caps.supportsTextureFormat[format])
    {
        PrintDecompressionWarning(format);
        tableFormat = kTexFormatRGBA32;
    }
    const MetalTextureFormat metal = TextureFormatToMetal(tableFormat, colorSpace == 1);
    const int32_t uploadFormat = metal.uploadFormat;

    const int blockDimension = IsCubeDimension(dimension) && (uploadFormat == kTexFormatPVRTC_RGB4 || uploadFormat == kTexFormatPVRTC_RGBA4)
        ? 16
        : std::max(GetTextureFormatUploadBlockWidth(uploadFormat), 1);
    // k counts the halvings from the block size down to one pixel, because levels smaller than a
    // block are left out. With 4-pixel blocks k is 2, so a 64x64 texture with 7 mips gets 5 levels
    // and ends at 4x4.
    const int k = CalculateMipMapCount3D(uint32_t(blockDimension), uint32_t(blockDimension), 1) - 1;
    const int allowed = k < mipCount ? mipCount - k : 1;
    const bool isArray = dimension == kSurfaceDimension2DArray || dimension == kSurfaceDimensionCubeArray;
    // For arrays depth is the number of layers and must not lengthen the mip chain; for the other
    // types it takes part in the count. At least one level is made.
    const int levels = std::max(1, std::min(CalculateMipMapCount3D(uint32_t(width), uint32_t(height), isArray ? 1u : uint32_t(depth)), allowed));

    MTLTextureDescriptor descriptor;
    descriptor.width = uint32_t(width);
    descriptor.height = uint32_t(height);
    // The depth argument goes either into the texture depth or into the array length, never both.
    // A cube array counts whole cubes here and six faces for each of them in the loop below.
    descriptor.depth = isArray || dimension != kSurfaceDimension3D ? 1u : uint32_t(depth);
    descriptor.arrayLength = isArray ? uint32_t(depth) : 1u;
    descriptor.pixelFormat = metal.pixelFormat;
    descriptor.mipmapLevelCount = uint32_t(levels);
    // PixelFormatView is needed because PrepareTextureViewPair may open the texture under another
    // pixel format.
    descriptor.usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsagePixelFormatView;
    switch (dimension)
    {
        case kSurfaceDimension2D: descriptor.textureType = MTLTextureType2D; break;
        case kSurfaceDimension3D: descriptor.textureType = MTLTextureType3D; break;
        case kSurfaceDimensionCube: descriptor.textureType = MTLTextureTypeCube; break;
        case kSurfaceDimension2DArray: descriptor.textureType = MTLTextureType2DArray; break;
        case kSurfaceDimensionCubeArray: descriptor.textureType = MTLTextureTypeCubeArray; break;
        default: break;
    }
    // A re-upload lets the old textures go before the new one is made, so the two never need
    // memory at once (the record and its sampler settings stay).
    if (TextureRecordMetal* previous = FindTextureRecordMetal(id))
    {
        previous->texture.Reset();
        previous->resolvedTexture.Reset();
    }
    NSRef<MTLTexture> texture = descriptor.pixelFormat != MTLPixelFormatInvalid ? device->NewTextureWithDescriptor(&descriptor) : nullptr;
    if (!texture)
    {
        UnregisterMetalTexture(id);
        return 0;
    }
    RegisterMetalTexture(id, texture.Get());

    const int faces = dimension == kSurfaceDimensionCube ? 6 : dimension == kSurfaceDimension2DArray ? depth
        : dimension == kSurfaceDimensionCubeArray                                               ? depth * 6
                                                                                                : 1;
    // Without data the texture exists with undefined contents, and the full level count is
    // returned.
    if (data == nullptr)
        return levels;
    const bool convert = uploadFormat != format;
    const bool pvrtc = uploadFormat >= kTexFormatPVRTC_RGB2 && uploadFormat <= kTexFormatPVRTC_RGBA4;
    uint8_t* scratch = nullptr;
    size_t scratchSize = 0;
    int levelsDone = levels;
    bool shortData = false;
    for (int f = 0; f < faces && !shortData; ++f)
    {
        const size_t faceOffset = faceStride * size_t(f);
        // Clamped so the pointer cannot pass the end of the data: with a stride of 100 and 250
        // bytes, face 3 would start at 300 and is held at 250. The size check below then reports
        // it as short.
        const uint8_t* source = data + std::min(faceOffset, dataSize);
        for (int m = 0; m < levels && !shortData; ++m)
        {
            const int w = std::max(width >> m, 1), h = std::max(height >> m, 1);
            const int slices = isArray ? 1 : std::max(depth >> m, 1);
            for (int z = 0; z < slices; ++z)
            {
                const size_t imageBytes = CalculateImageSize(w, h, format);
                const size_t used = size_t(source - data);
                // used never exceeds dataSize, so the subtraction cannot wrap around.
                if (faceOffset > dataSize || imageBytes > dataSize - used)
                {
                    shortData = true;
                    // Running short in the first face at level 3 leaves levels 0 to 2 usable, so 3
                    // is returned. In a later face the first one is complete and the full count
                    // stands.
                    levelsDone = f == 0 ? m : levels;
                    break;
                }
                const uint8_t* upload = source;
                if (convert)
                {
                    const size_t need = CalculateImageSize(w, h, uploadFormat);
                    // The buffer only grows. Level 0 is the largest, so in the usual case one
                    // allocation serves all levels and faces.
                    if (need > scratchSize)
                    {
                        ONDREL_FREE(kMemTempAlloc, scratch);
                        scratch = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED(kMemTempAlloc, need, 16));
                        scratchSize = scratch != nullptr ? need : 0;
                    }
                    if (scratch == nullptr)
                    {
                        shortData = true;
                        break;
                    }
                    // Bytes that the conversion does not write then come out as zero instead of as
                    // leftovers from the previous image.
                    std::memset(scratch, 0, need);
                    ConvertUploadImage(format, uploadFormat, source, imageBytes, w, h, scratch);
                    upload = scratch;
                }
                // Metal expects zero for both sizes with PVRTC data, which is not laid out in
                // rows.
                const size_t rowBytes = pvrtc ? 0 : EngineRowBytes(uploadFormat, metal.pixelFormat, w);
                const size_t sliceBytes = pvrtc ? 0 : CalculateImageSize(w, h, uploadFormat);
                MTLRegion region{0, 0, uint32_t(z), uint32_t(w), uint32_t(h), 1};
                texture->ReplaceRegion(region, uint32_t(m), uint32_t(f), upload, rowBytes, sliceBytes);
                // Advances by the size in the source format, not by the upload size, since the
                // caller's data is packed in the former.
                source += imageBytes;
            }
        }
    }
    ONDREL_FREE(kMemTempAlloc, scratch);
    if (shortData)
    {
        size_t needed = 0;
        for (int m = 0; m < levels; ++m)
            needed += CalculateImageSize(std::max(width >> m, 1), std::max(height >> m, 1), format) *
                size_t(isArray ? 1 : std::max(depth >> m, 1));
        ErrorString(Format("Metal: texture data of %zu bytes is smaller than the %zu bytes its %d mips and %d faces need; %d levels "
                           "uploaded",
            dataSize, needed * size_t(faces), levels, faces, levelsDone));
    }
    return levelsDone;
}

// Writes the bytes as they are: format serves only to work out the row size, so the data must
// already be in the texture's own layout. A rectangle that does not fit is refused as a whole and
// nothing is written.
bool UploadSubRectMetal(TextureID id, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height,
    int32_t format)
{
    TextureRecordMetal* record = FindTextureRecordMetal(id);
    if (record == nullptr || !record->texture || data == nullptr)
        return false;
    MTLTexture* texture = record->texture.Get();
    const size_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // Negative values are ruled out first, so the casts to unsigned that follow keep their
    // meaning. The sums are made in 64 bits, so a large x plus width cannot wrap and pass the
    // test.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || mipLevel < 0 || uint32_t(mipLevel) >= texture->MipmapLevelCount() ||
        uint64_t(x) + uint64_t(width) > texture->LevelWidth(uint32_t(mipLevel)) ||
        uint64_t(y) + uint64_t(height) > texture->LevelHeight(uint32_t(mipLevel)) || rowBytes * size_t(height) > dataSize)
    {
        ErrorString(Format("Metal: sub-rectangle (%d, %d) %dx%d of mip %d with %zu bytes does not fit the texture", x, y, width, height,
            mipLevel, dataSize));
        return false;
    }
    texture->ReplaceRegion(MTLRegionMake2D(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)), uint32_t(mipLevel), data,
        rowBytes);
    return true;
}

// ---- render surfaces -----------------------------------------------------------------------------
MTLTexture* GetSurfaceTexture(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    return surface->colorSurface != 0 ? static_cast<const RenderColorSurfaceMetal*>(surface)->texture.Get()
                                      : static_cast<const RenderDepthSurfaceMetal*>(surface)->texture.Get();
}

int32_t GetSurfaceDimension(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return kSurfaceDimension2D;
    return surface->colorSurface != 0 ? static_cast<const RenderColorSurfaceMetal*>(surface)->dimension
                                      : static_cast<const RenderDepthSurfaceMetal*>(surface)->dimension;
}

uint32_t GetSurfaceFlagsWord(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return 0;
    return surface->colorSurface != 0 ? static_cast<const RenderColorSurfaceMetal*>(surface)->metalFlags
                                      : static_cast<const RenderDepthSurfaceMetal*>(surface)->metalFlags;
}

void SetSurfaceFlagsWord(RenderSurfaceBase* surface, uint32_t value)
{
    if (surface == nullptr)
        return;
    if (surface->colorSurface != 0)
        static_cast<RenderColorSurfaceMetal*>(surface)->metalFlags = value;
    else
        static_cast<RenderDepthSurfaceMetal*>(surface)->metalFlags = value;
}

uint32_t GetSurfacePixelFormat(const RenderSurfaceBase* surface)
{
    // A surface flagged as having no backing reports the invalid format even if a texture is still
    // attached.
    const MTLTexture* texture = surface != nullptr && (surface->flags & kSurfaceNoBackingTexture) == 0 ? GetSurfaceTexture(surface) : nullptr;
    return texture != nullptr ? texture->PixelFormat() : uint32_t(MTLPixelFormatInvalid);
}

uint32_t GetSurfaceStencilPixelFormat(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->colorSurface != 0 || (surface->flags & kSurfaceNoBackingTexture) != 0)
        return MTLPixelFormatInvalid;
    const MTLTexture* stencil = static_cast<const RenderDepthSurfaceMetal*>(surface)->stencilTexture.Get();
    return stencil != nullptr ? stencil->PixelFormat() : uint32_t(MTLPixelFormatInvalid);
}

NSRef<MTLTexture> NewMetalTexture(MTLDevice* device, const MetalTextureDesc& desc)
{
    if (device == nullptr)
        return nullptr;
    MTLTextureDescriptor d;
    d.textureType = desc.textureType;
    d.pixelFormat = desc.pixelFormat;
    d.width = desc.width, d.height = desc.height, d.depth = desc.depth;
    d.mipmapLevelCount = desc.mipmapLevelCount;
    d.sampleCount = desc.sampleCount;
    d.arrayLength = desc.arrayLength;
    d.usage = desc.usage;
    d.storageMode = desc.storageMode;
    return device->NewTextureWithDescriptor(&d);
}

// Besides describing the texture, this creates and registers it when the surface has none. A
// surface that already has one keeps it and only gets the description, so a change of size needs
// ReleaseSurfaceTextures first. The surface must not be null.
MetalTextureDesc MakeSurfaceTextureDescriptor(MTLDevice* device, RenderSurfaceBase* surface, uint32_t pixelFormat)
{
    using namespace MetalTexturesDetail;
    MetalTextureDesc d;
    int32_t& dimension = SurfaceDimensionRef(surface);
    // dimension is a reference into the surface, so turning a 3D depth surface into 2D is
    // permanent.
    if (surface->colorSurface == 0 && dimension == kSurfaceDimension3D)
        dimension = kSurfaceDimension2D;
    // The single-sample flag overrides the surface's own count, which
    // CreateSingleSampleDepthTextures relies on.
    const uint32_t samples = (GetSurfaceFlagsWord(surface) & kSurfaceRenderSingleSample) != 0 ? 1u : SupportedSampleCount(device, surface->samples);
    d.arrayLength = 1;
    d.depth = 1;
    switch (dimension)
    {
        case kSurfaceDimension3D:
            d.textureType = MTLTextureType3D;
            d.depth = uint32_t(std::max(surface->volumeDepth, 1));
            break;
        case kSurfaceDimensionCube: d.textureType = MTLTextureTypeCube; break;
        case kSurfaceDimension2DArray:
            d.textureType = MTLTextureType2DArray;
            d.arrayLength = uint32_t(std::max(surface->volumeDepth, 1));
            break;
        default: d.textureType = samples > 1 ? uint32_t(MTLTextureType2DMultisample) : uint32_t(MTLTextureType2D); break;
    }
    d.width = uint32_t(std::max(surface->width, 1));
    d.height = uint32_t(std::max(surface->height, 1));
    d.pixelFormat = pixelFormat;
    // Only a 3D surface counts its depth here: 256x64 gives 9 levels, from 256 down to 1.
    d.mipmapLevelCount = (surface->flags & kSurfaceHasMips) != 0
        ? uint32_t(CalculateMipMapCount3D(d.width, d.height, dimension == kSurfaceDimension3D ? d.depth : 1))
        : 1u;
    d.sampleCount = samples;
    d.usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | ((surface->flags & kSurfaceRandomWrite) != 0 ? MTLTextureUsageShaderWrite : 0u);
    if (MemorylessAllowed() && (surface->flags & kSurfaceMemoryless) != 0)
        d.storageMode = MTLStorageModeMemoryless;
    NSRef<MTLTexture>& texture = SurfaceTextureRef(surface);
    if (!texture && device != nullptr)
    {
        // Stored in the surface first, then registered, so the id's record and the surface refer
        // to the same texture.
        texture = NewMetalTexture(device, d);
        if (texture && surface->textureID.IsValid())
            RegisterMetalTexture(surface->textureID, texture.Get());
    }
    return d;
}

void CreateColorSurfaceTextures(MTLDevice* device, RenderColorSurfaceMetal* surface, int renderTextureFormat)
{
    if (device == nullptr || surface == nullptr)
        return;
    const uint32_t pixelFormat = RenderTextureFormatToMetal(renderTextureFormat, (surface->flags & kSurfaceSRGB) != 0);
    if ((surface->flags & kSurfaceNoBackingTexture) != 0)
        return;
    // Has to come before the resolve texture: registering clears the record's resolved texture,
    // and the resolve step needs both the record and the main texture's label.
    const MetalTextureDesc d = MakeSurfaceTextureDescriptor(device, surface, pixelFormat);
    surface->resolveTexture.Reset();
    if (surface->samples > 1 && (surface->flags & kSurfaceNeverResolved) == 0)
        surface->resolveTexture = MetalTexturesDetail::MakeResolveTexture(device, surface, d);
}

void CreateDepthSurfaceTextures(MTLDevice* device, RenderDepthSurfaceMetal* surface, int depthFormat)
{
    if (device == nullptr || surface == nullptr)
        return;
    const bool resolvable = surface->samples > 1 && (surface->flags & kSurfaceNeverResolved) == 0;
    // Decides who makes the single-sample copies: with depth resolve they are created below as
    // resolve targets, without it by CreateSingleSampleDepthTextures at the end.
    const bool hasDepthResolve = GetGraphicsCaps().metal.hasDepthResolve != 0;
    if ((surface->flags & kSurfaceNoBackingTexture) == 0)
    {
        const MetalTextureDesc d = MakeSurfaceTextureDescriptor(device, surface, DepthFormatToMetal(depthFormat));
        surface->stencilTexture.Reset();
        surface->singleSampleDepthTexture.Reset();
        surface->singleSampleStencilTexture.Reset();
        if (resolvable && hasDepthResolve)
            surface->singleSampleDepthTexture = MetalTexturesDetail::MakeResolveTexture(device, surface, d);
        if (StencilFormatToMetal(depthFormat) == MTLPixelFormatStencil8)
        {
            // The same description with another pixel format, so depth and stencil match in size
            // and sample count as attachments of one pass. The stencil texture is not registered
            // under the surface's id.
            MetalTextureDesc stencil = d;
            stencil.pixelFormat = MTLPixelFormatStencil8;
            surface->stencilTexture = NewMetalTexture(device, stencil);
            if (resolvable && hasDepthResolve)
                surface->singleSampleStencilTexture = MetalTexturesDetail::MakeResolveTexture(device, surface, stencil);
        }
    }
    surface->depthFormat = depthFormat;
    if ((surface->flags & kSurfaceNeverResolved) == 0 && !hasDepthResolve)
        CreateSingleSampleDepthTextures(device, surface, depthFormat);
}

void CreateSingleSampleDepthTextures(MTLDevice* device, RenderDepthSurfaceMetal* surface, int depthFormat)
{
    if (device == nullptr || surface == nullptr)
        return;
    surface->depthFormat = depthFormat;
    // Acts only on surfaces marked to render with a single sample, so for other surfaces the call
    // just stores the depth format.
    if ((surface->flags & kSurfaceNoBackingTexture) != 0 || (surface->metalFlags & kSurfaceRenderSingleSample) == 0)
        return;
    // The flag tested above makes this description single-sample. If the surface has its main
    // texture already, nothing is created by this line.
    MetalTextureDesc d = MakeSurfaceTextureDescriptor(device, surface, DepthFormatToMetal(depthFormat));
    surface->singleSampleDepthTexture = NewMetalTexture(device, d);
    if (surface->singleSampleDepthTexture && surface->texture)
        surface->singleSampleDepthTexture->SetLabel(surface->texture->Label());
    if (StencilFormatToMetal(depthFormat) == MTLPixelFormatStencil8)
    {
        d.pixelFormat = MTLPixelFormatStencil8;
        surface->singleSampleStencilTexture = NewMetalTexture(device, d);
        if (surface->singleSampleStencilTexture && surface->stencilTexture)
            surface->singleSampleStencilTexture->SetLabel(surface->stencilTexture->Label());
    }
}

void DestroySurfaceTextures(GfxDevice* device, RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (surface->textureID.IsValid())
    {
        // The device gets to delete the texture first. The unregister call after it does nothing
        // if the record has gone by then, and removes it if there is no device or the record is
        // still there.
        if (device != nullptr)
            device->DeleteTexture(surface->textureID);
        UnregisterMetalTexture(surface->textureID);
    }
    ReleaseSurfaceTextures(surface);
}

// Drops the surface's own references only. The record in the id map is untouched, so a registered
// texture stays reachable by its id until UnregisterMetalTexture runs.
void ReleaseSurfaceTextures(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (surface->colorSurface != 0)
    {
        auto* s = static_cast<RenderColorSurfaceMetal*>(surface);
        s->texture.Reset();
        s->resolveTexture.Reset();
        s->pendingDisplaySurface = nullptr;
    }
    else
    {
        auto* s = static_cast<RenderDepthSurfaceMetal*>(surface);
        s->texture.Reset();
        s->stencilTexture.Reset();
        s->singleSampleDepthTexture.Reset();
        s->singleSampleStencilTexture.Reset();
    }
}

// ---- display surfaces ----------------------------------------------------------------------------
namespace MetalTexturesDetail
{
// The main-thread surface and the backend's record behind it (the same record without a client).
void AllocateDisplaySurface(RenderSurfaceBase*& surface, RenderSurfaceBase*& backend, bool isColor)
{
    GfxDevice* device = GetGfxDevice();
    if (surface == nullptr && device != nullptr)
    {
        surface = device->AllocRenderSurface(isColor);
        device->AcquireThreadOwnership();
        device->ReleaseThreadOwnership();
    }
    // Afterwards backend equals surface when there is just one record, which the callers test to
    // avoid filling it twice. Both stay null if no surface was given and no device exists.
    backend = device != nullptr && surface != nullptr ? device->GetRealRenderSurface(surface) : surface;
    if (backend == nullptr)
        backend = surface;
}

void FillProxy(RenderSurfaceBase* s, bool isColor, const MetalDisplaySurfaceDesc& desc)
{
    if (s == nullptr)
        return;
    // Runs before the fields are reset, since it picks the concrete type by the colorSurface value
    // the record came with. The record must really be of the kind that isColor names.
    ReleaseSurfaceTextures(s);
    const uint8_t colorFlag = isColor ? 1 : 0;
    s->textureID = TextureID();
    s->volumeDepth = 0;
    s->format = 0;
    s->loadAction = kGfxLoadActionLoad;
    s->storeAction = kGfxStoreActionStore;
    s->resolveSurface = nullptr;
    s->samples = 1;
    // Replaces all other flags. Without backing, CreateColorSurfaceTextures and
    // CreateDepthSurfaceTextures make no main texture for the surface.
    s->flags = kSurfaceNoBackingTexture;
    s->colorSurface = colorFlag;
    s->width = desc.width;
    s->height = desc.height;
    s->backBuffer = desc.backBuffer != 0 ? 1 : 0;
    // Both helper calls choose the record type by colorSurface, so they must follow its
    // assignment.
    SetSurfaceFlagsWord(s, 0);
    SurfaceDimensionRef(s) = kSurfaceDimension2D;
}
} // namespace MetalTexturesDetail

RenderSurfaceBase* CreateProxyDisplaySurface(RenderSurfaceBase* surface, bool isColor, const MetalDisplaySurfaceDesc& desc)
{
    RenderSurfaceBase* backend = nullptr;
    MetalTexturesDetail::AllocateDisplaySurface(surface, backend, isColor);
    MetalTexturesDetail::FillProxy(surface, isColor, desc);
    if (backend != surface)
        MetalTexturesDetail::FillProxy(backend, isColor, desc);
    return surface;
}

// Fills in the description only; no texture is made here. The unnamed argument is ignored, and a
// request without backing is handed to CreateProxyDisplaySurface.
RenderSurfaceBase* CreateDisplaySurface(RenderSurfaceBase* surface, bool isColor, int dimension, TextureID id, uint32_t,
    uint32_t flags, const MetalDisplaySurfaceDesc& desc)
{
    if ((flags & kSurfaceNoBackingTexture) != 0)
        return CreateProxyDisplaySurface(surface, isColor, desc);
    RenderSurfaceBase* backend = nullptr;
    MetalTexturesDetail::AllocateDisplaySurface(surface, backend, isColor);
    const bool memoryless = (flags & kSurfaceMemoryless) != 0 && MetalTexturesDetail::MemorylessAllowed();
    // The count is settled once, so the main-thread record and the backend record agree: a request
    // for 8 samples is stored as 4 in both.
    const int32_t samples = int32_t(MetalTexturesDetail::SupportedSampleCount(GetMetalBackendDevice(), desc.samples));
    // The second entry is null when both names mean the same record, and the null test skips it.
    for (RenderSurfaceBase* s : {surface, backend != surface ? backend : nullptr})
    {
        if (s == nullptr)
            continue;
        s->textureID = id;
        s->flags = flags;
        MetalTexturesDetail::SurfaceDimensionRef(s) = dimension;
        s->width = desc.width;
        s->height = desc.height;
        s->volumeDepth = desc.depth;
        s->samples = samples;
        s->backBuffer = desc.backBuffer != 0 ? 1 : 0;
        // Memoryless contents cannot be loaded from or stored to memory, so both actions are set
        // to don't care.
        if (memoryless)
            s->loadAction = kGfxLoadActionDontCare, s->storeAction = kGfxStoreActionDontCare;
    }
    return surface;
}

RenderColorSurfaceMetal& GetBackBufferColorSurfaceMetal()
{
    return MetalTexturesDetail::g_BackBufferColor;
}

RenderDepthSurfaceMetal& GetBackBufferDepthSurfaceMetal()
{
    return MetalTexturesDetail::g_BackBufferDepth;
}

void ResetBackBufferSurfacesMetal()
{
    // Assigning fresh records drops the textures the old ones held. The colour record then needs
    // its colorSurface flag set again, or the surface helpers would treat it as a depth surface.
    MetalTexturesDetail::g_BackBufferColor = RenderColorSurfaceMetal();
    MetalTexturesDetail::g_BackBufferDepth = RenderDepthSurfaceMetal();
    MetalTexturesDetail::g_BackBufferColor.colorSurface = 1;
    MetalTexturesDetail::g_BackBufferColor.backBuffer = 1;
    MetalTexturesDetail::g_BackBufferDepth.backBuffer = 1;
}

// ---- copies --------------------------------------------------------------------------------------
TextureViewPair PrepareTextureViewPair(TextureID sourceId, TextureID destinationId, bool allowFormatChange)
{
    TextureViewPair pair;
    MTLTexture* source = GetMetalTexture(sourceId);
    MTLTexture* destination = GetMetalTexture(destinationId);
    // ready is set only at the end, so a pair without both textures goes back as it was
    // constructed.
    if (source == nullptr || destination == nullptr)
        return pair;
    auto slicesOf = [](const MTLTexture* t) -> uint32_t {
        switch (t->TextureType())
        {
            case MTLTextureType1DArray:
            case MTLTextureType2DArray: return t->ArrayLength();
            case MTLTextureTypeCube: return 6;
            default: return 1;
        }
    };
    pair.source = NSRef<MTLTexture>(source);
    pair.destination = NSRef<MTLTexture>(destination);
    const uint32_t sourceSlices = slicesOf(source), destinationSlices = slicesOf(destination);
    pair.sourceSlices = sourceSlices;
    // Only levels that both textures have can be copied: 10 and 7 give 7.
    pair.mipCount = std::min(source->MipmapLevelCount(), destination->MipmapLevelCount());
    pair.copyValid = true;
    if (source->PixelFormat() != destination->PixelFormat())
    {
        // Metal copies need matching pixel formats, so the destination is otherwise opened through
        // a view in the source's format. For a render target destination this happens only if the
        // caller allows it.
        if (IsRenderTargetPixelFormat(destination->PixelFormat()) && !allowFormatChange)
            pair.copyValid = false;
        else if (GetGraphicsCaps().metal.hasTextureViewSliceLevel)
        {
            const bool fewer = destinationSlices < sourceSlices;
            pair.destination = destination->NewTextureView(source->PixelFormat(), fewer ? source->TextureType() : destination->TextureType(),
                0, pair.mipCount, 0, fewer ? sourceSlices : destinationSlices);
        }
        else
            pair.destination = destination->NewTextureView(source->PixelFormat(), destination->TextureType(), 0,
                destination->MipmapLevelCount(), 0, destination->SliceCount());
        // A view that could not be made invalidates the copy, yet the pair is still marked ready,
        // so callers have to test copyValid as well.
        if (!pair.destination)
            pair.copyValid = false;
    }
    pair.blockSize = GetPixelFormatBlockSize(source->PixelFormat());
    pair.ready = true;
    return pair;
}
