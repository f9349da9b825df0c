/*
 * Gives render surfaces their GL storage and frees it when the last user is gone. CreateStorage
 * does the work common to colour and depth: it clamps the sample count, then allocates a texture
 * when the surface can be rendered to through its texture id, or renderbuffers otherwise; the
 * depth entry point adds shadow comparison. Surfaces that share storage share one atomic counter,
 * so an alias must be matched by a release. Texture records are registered under each surface's
 * own texture id.
 */
#include "Runtime/GfxDevice/GLES/RenderSurfaceStorageGLES.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/GLES/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/FullMemoryFence.h"

namespace RenderSurfaceStorageGLESLocal
{
constexpr uint32_t kFlagShadowMap = 0x8;
constexpr int kStencilGraphicsFormat = 92;

GLenum SurfaceTarget(const RenderSurfaceGLES& surface)
{
    if (surface.dimension == 2 && (surface.flags & kSurfaceFlagMultisampledTexture) != 0)
        return GL_TEXTURE_2D_MULTISAMPLE;
    return GetPrimaryTextureTargetGLES(surface.dimension);
}

// Counts the levels down to 1 x 1 x 1 by halving the longest side: 256 x 64 gives 9, and 5 x 3
// gives 3 (5, 2, 1). The 1 in the list covers empty sizes.
int FullChain(int width, int height, int depth)
{
    int count = 1;
    for (int side = std::max({width, height, depth, 1}); side > 1; side >>= 1)
        ++count;
    return count;
}

// Steps shared by colour and depth storage; the texture record when the surface got a texture.
TextureGLES* CreateStorage(GfxDeviceGLES& device, RenderSurfaceGLES& surface, int graphicsFormat)
{
    GLWrapperGLES& wrapper = device.GetWrapper();
    const GraphicsCaps& caps = GetGraphicsCaps();
    surface.graphicsFormat = graphicsFormat;
    if (surface.dimension == 0)
        surface.dimension = 2;
    surface.storageReferences = ONDREL_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    // Clamped before the choice of texture or renderbuffer, which depends on it. With a limit of
    // 4, a request for 8 becomes 4; with no limit reported the request stands, and 0 becomes 1.
    if (caps.gles.maxSamples > 0)
        surface.samples = std::min(surface.samples, caps.gles.maxSamples);
    surface.samples = std::max(surface.samples, 1);
    const bool multisampledTexture = (surface.flags & kSurfaceFlagMultisampledTexture) != 0;
    // A multisampled surface without a multisampled texture renders into a renderbuffer and is
    // resolved into its texture.
    const bool textured = surface.textureID.IsValid() && surface.buffer == 0 && (surface.samples <= 1 || multisampledTexture);
    if (textured)
    {
        // Registered even for placeholder and empty surfaces, which leave below before any storage
        // is allocated.
        TextureGLES* record = FindOrCreateTextureGLES(surface.textureID);
        if (record != nullptr && record->name == 0)
        {
            record->name = wrapper.GenTexture();
            record->target = SurfaceTarget(surface);
        }
        if (record != nullptr)
            record->format = graphicsFormat;
    }
    if (IsPlaceholderSurface(&surface) || surface.width <= 0 || surface.height <= 0)
        return nullptr;
    TextureGLES* record = textured ? FindTextureGLES(surface.textureID) : nullptr;
    if (record != nullptr && record->name != 0)
    {
        GfxTextureParam binding;
        binding.textureID = surface.textureID;
        binding.bindPoint = 0;
        device.SetTextures(2, 1, &binding);
        const int depth = surface.dimension == 3 || surface.dimension == 5 || surface.dimension == 6 ? std::max(surface.volumeDepth, 1) : 1;
        // Only dimension 3 lets the depth lengthen the chain: a 64 x 64 surface with depth 128
        // gets 8 levels there, but 7 in dimension 5.
        const int mips = (surface.flags & kSurfaceFlagMipmapped) != 0
            ? FullChain(surface.width, surface.height, surface.dimension == 3 ? depth : 1)
            : 1;
        const int levels = wrapper.AllocateTextureStorage(record->name, record->target, graphicsFormat, mips, surface.samples, surface.width,
            surface.height, depth);
        // Takes the level count the allocation returned, not the one asked for;
        // GenerateTextureMips loops by the record's copy of it.
        surface.mipCount = std::max(levels, 1);
        record->width = surface.width;
        record->height = surface.height;
        record->depth = surface.dimension == 4 ? 6 : depth;
        record->mipCount = surface.mipCount;
        record->internalFormat = wrapper.GetTranslationTables().GetFormat(graphicsFormat).internalFormat;
        if (surface.dimension == 2)
        {
            GfxTextureSamplingParamsGLES sampler;
            sampler.filter = 1;
            sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
            sampler.anisotropy = 1;
            sampler.compareMode = 2; // left as it is
            wrapper.ApplySamplerToTexture(record->target, sampler, 1);
        }
        return record;
    }
    if (surface.buffer == 0)
        surface.buffer = wrapper.CreateRenderbuffer(surface.samples, graphicsFormat, surface.width, surface.height);
    // A separate stencil renderbuffer is made only where depth and stencil cannot be packed into
    // one and the format asks for stencil.
    if (surface.stencilBuffer == 0 && !caps.gles.hasBuggyDepthCubemap && !caps.gles.hasPackedDepthStencil &&
        GraphicsFormatHasStencilGLES(graphicsFormat))
        surface.stencilBuffer = wrapper.CreateRenderbuffer(surface.samples, kStencilGraphicsFormat, surface.width, surface.height);
    return nullptr;
}
} // namespace RenderSurfaceStorageGLESLocal

bool CreateColorSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES& surface, int graphicsFormat)
{
    const TextureGLES* record = RenderSurfaceStorageGLESLocal::CreateStorage(device, surface, graphicsFormat);
    // A null record is no failure by itself: a renderbuffer counts as storage, and placeholder or
    // empty surfaces need none.
    return record != nullptr || surface.buffer != 0 || IsPlaceholderSurface(&surface) || surface.width <= 0 || surface.height <= 0;
}

bool CreateDepthSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES& surface, int graphicsFormat)
{
    const TextureGLES* record = RenderSurfaceStorageGLESLocal::CreateStorage(device, surface, graphicsFormat);
    // Multisampled textures accept no sampler parameters, so comparison is set only below 2
    // samples. glTexParameteri acts on the bound texture, so this relies on CreateStorage having
    // just bound it. GL_LEQUAL passes when the reference is not greater than the stored depth: 0.4
    // against 0.5 passes.
    if (record != nullptr && (surface.flags & RenderSurfaceStorageGLESLocal::kFlagShadowMap) != 0 && surface.samples < 2)
    {
        GLEntryPointsGLES& gl = device.GetWrapper().gl;
        gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.glTexParameteri(record->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return record != nullptr || surface.buffer != 0 || IsPlaceholderSurface(&surface) || surface.width <= 0 || surface.height <= 0;
}

void AliasSurfaceStorage(RenderSurfaceGLES& surface, TextureID texture)
{
    if (surface.storageReferences != nullptr)
        surface.storageReferences->fetch_add(1);
    else
        surface.storageReferences = ONDREL_NEW(std::atomic<int32_t>, kMemGfxDevice)(2);
    if (!texture.IsValid() || !surface.textureID.IsValid() || texture == surface.textureID)
        return;
    const TextureGLES* source = FindTextureGLES(texture);
    if (source == nullptr)
        return;
    // Copied by value before the insertion below, so the source record is not read again if the
    // registry moves its entries.
    const TextureGLES copy = *source;
    TextureGLES* own = FindOrCreateTextureGLES(surface.textureID);
    if (own != nullptr)
        *own = copy;
}

void ReleaseSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES& surface)
{
    // A surface without a counter (made before storage was counted) is its storage's only user.
    const int32_t left = surface.storageReferences != nullptr ? surface.storageReferences->fetch_sub(1, std::memory_order_acq_rel) - 1 : 0;
    // fetch_sub returns the count before the decrement: a count of 2 leaves 1, so another user
    // remains and the GL objects are kept. This surface forgets the counter, its entry and the
    // renderbuffers without deleting them.
    if (left > 0)
    {
        surface.storageReferences = nullptr;
        if (surface.textureID.IsValid())
            RemoveTextureGLES(surface.textureID);
        surface.buffer = surface.stencilBuffer = 0;
        return;
    }
    FullMemoryFence();
    if (surface.storageReferences != nullptr)
        ONDREL_DELETE(surface.storageReferences, kMemGfxDevice);
    surface.storageReferences = nullptr;
    if (surface.textureID.IsValid())
        device.DeleteTexture(surface.textureID);
    device.GetWrapper().DeleteRenderbuffer(surface.buffer);
    device.GetWrapper().DeleteRenderbuffer(surface.stencilBuffer);
    surface.buffer = surface.stencilBuffer = 0;
}

int GetSurfaceStorageReferences(const RenderSurfaceGLES& surface)
{
    return surface.storageReferences != nullptr ? surface.storageReferences->load() : 0;
}
