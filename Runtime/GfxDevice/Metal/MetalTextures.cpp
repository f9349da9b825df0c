#include "Runtime/GfxDevice/Metal/MetalTextures.h"

#include <atomic>

#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"

namespace MetalTexturesDetail
{
std::atomic<int> g_RecordCount{0};

RenderColorSurfaceMetal g_BackBufferColor;
RenderDepthSurfaceMetal g_BackBufferDepth;

NSRef<MTLTexture> NewSurfaceTexture(MTLDevice* device, uint32_t type, uint32_t format, const RenderSurfaceBase& s, uint32_t samples,
    uint32_t levels)
{
    MTLTextureDescriptor d;
    d.textureType = samples > 1 ? uint32_t(MTLTextureType2DMultisample) : type;
    d.pixelFormat = format;
    d.width = uint32_t(s.width > 0 ? s.width : 1);
    d.height = uint32_t(s.height > 0 ? s.height : 1);
    d.depth = type == MTLTextureType3D ? uint32_t(s.volumeDepth > 0 ? s.volumeDepth : 1) : 1;
    d.arrayLength = type == MTLTextureType2DArray ? uint32_t(s.volumeDepth > 0 ? s.volumeDepth : 1) : 1;
    d.sampleCount = samples;
    d.mipmapLevelCount = samples > 1 ? 1 : levels;
    d.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView;
    return device->NewTextureWithDescriptor(&d);
}

uint32_t TextureTypeOf(int32_t dimension)
{
    switch (dimension)
    {
        case kSurfaceDimension3D: return MTLTextureType3D;
        case kSurfaceDimensionCube: return MTLTextureTypeCube;
        case kSurfaceDimension2DArray: return MTLTextureType2DArray;
        default: return MTLTextureType2D;
    }
}

uint32_t FullMipCount(const RenderSurfaceBase& s)
{
    uint32_t side = uint32_t(s.width > s.height ? s.width : s.height), levels = 1;
    while (side > 1)
        side >>= 1, ++levels;
    return levels;
}
} // namespace MetalTexturesDetail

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
        record->texture = NSRef<MTLTexture>(texture);
        record->resolvedTexture.Reset();
        return;
    }
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || !id.IsValid())
        return;
    TextureRecordMetal* record = ONDREL_NEW(TextureRecordMetal, kMemGfxDevice)();
    record->texture = NSRef<MTLTexture>(texture);
    if (map->Update(id, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record))) == nullptr)
    {
        ONDREL_DELETE(record, kMemGfxDevice);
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
    GetTextureIdMap()->Erase(id);
    ONDREL_DELETE(record, kMemGfxDevice);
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
    MetalTexturesDetail::g_BackBufferColor = RenderColorSurfaceMetal();
    MetalTexturesDetail::g_BackBufferDepth = RenderDepthSurfaceMetal();
    MetalTexturesDetail::g_BackBufferColor.colorSurface = 1;
    MetalTexturesDetail::g_BackBufferColor.backBuffer = 1;
    MetalTexturesDetail::g_BackBufferDepth.backBuffer = 1;
}

void CopySurfaceRecordMetal(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    if (destination->colorSurface != source->colorSurface)
        return;
    if (source->colorSurface != 0)
        *static_cast<RenderColorSurfaceMetal*>(destination) = *static_cast<const RenderColorSurfaceMetal*>(source);
    else
        *static_cast<RenderDepthSurfaceMetal*>(destination) = *static_cast<const RenderDepthSurfaceMetal*>(source);
}

uint32_t RenderTextureFormatToMetal(int format, bool sRGB)
{
    switch (format)
    {
        case 2: return MTLPixelFormatRGBA16Float;
        case 11: return MTLPixelFormatRGBA32Float;
        case 14: return MTLPixelFormatR32Float;
        case 15: return MTLPixelFormatR16Float;
        case 16: return MTLPixelFormatR8Unorm;
        case 27: return sRGB ? MTLPixelFormatBGR10_XR_sRGB : MTLPixelFormatBGR10_XR;
        default: return sRGB ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm;
    }
}

int MetalToTextureFormat(uint32_t pixelFormat)
{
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

bool CreateSurfaceTexturesMetal(MTLDevice* device, RenderSurfaceBase* surface)
{
    using namespace MetalTexturesDetail;
    if (device == nullptr || surface == nullptr)
        return false;
    const uint32_t samples = uint32_t(surface->samples > 1 ? surface->samples : 1);
    if (surface->colorSurface != 0)
    {
        auto* s = static_cast<RenderColorSurfaceMetal*>(surface);
        const uint32_t format = RenderTextureFormatToMetal(s->format, (s->flags & 4u) != 0);
        const uint32_t levels = (s->flags & kSurfaceHasMips) != 0 ? FullMipCount(*s) : 1;
        s->texture = NewSurfaceTexture(device, TextureTypeOf(s->dimension), format, *s, samples, levels);
        if (samples > 1)
            s->resolveTexture = NewSurfaceTexture(device, MTLTextureType2D, format, *s, 1, 1);
        if (!s->texture)
            return false;
        RegisterMetalTexture(s->textureID, samples > 1 && s->resolveTexture ? s->resolveTexture.Get() : s->texture.Get());
        return true;
    }
    auto* s = static_cast<RenderDepthSurfaceMetal*>(surface);
    if (s->depthFormat == 0)
        s->depthFormat = s->format != 0 ? s->format : 2;
    s->texture = NewSurfaceTexture(device, MTLTextureType2D, MTLPixelFormatDepth32Float, *s, samples, 1);
    if (s->depthFormat == 2)
        s->stencilTexture = NewSurfaceTexture(device, MTLTextureType2D, MTLPixelFormatStencil8, *s, samples, 1);
    if (s->texture && s->textureID.IsValid())
        RegisterMetalTexture(s->textureID, s->texture.Get());
    return bool(s->texture);
}

bool CreateSingleSampleDepthTexturesMetal(MTLDevice* device, RenderDepthSurfaceMetal* s, int depthFormat)
{
    if (device == nullptr || s == nullptr)
        return false;
    s->singleSampleDepthTexture = MetalTexturesDetail::NewSurfaceTexture(device, MTLTextureType2D, MTLPixelFormatDepth32Float, *s, 1, 1);
    if (depthFormat == 2)
        s->singleSampleStencilTexture = MetalTexturesDetail::NewSurfaceTexture(device, MTLTextureType2D, MTLPixelFormatStencil8, *s, 1, 1);
    return bool(s->singleSampleDepthTexture);
}

void ReleaseSurfaceTexturesMetal(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    UnregisterMetalTexture(surface->textureID);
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
