/*
 * Carries out texture copies, surface resolves and mip generation outside a render pass. The three
 * CopyTexture entry points turn texture ids, elements and rectangles into one
 * MetalCopyDescription, and CopyTextureImpl either draws it with the blit or encodes it as
 * block-aligned regions on a blit encoder. Metal allows one open encoder per command buffer, so
 * work that needs the blit encoder first ends the render encoder and clears m_PassOpen, which
 * makes the next draw open a new pass. The colour resolve encodes nothing: it hands the
 * destination surface a texture that already exists.
 */
#include <algorithm>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalBlitClear.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace MetalCopiesDetail
{
// Size or coordinate at a mip level: 256 at level 3 gives 32, and 5 at level 3 gives 0, so callers
// that need a size raise the result to at least a block or 1. Shifting a 32-bit value by 32 or
// more is undefined in C++, hence the explicit 0.
uint32_t Shifted(uint32_t value, uint32_t level)
{
    return level < 32 ? value >> level : 0;
}

// Whether a region starting at (x, y) of width x height, rounded up to whole blocks, lies in the level.
bool RegionFits(const MTLTexture* texture, uint32_t level, uint32_t slice, uint64_t x, uint64_t y, uint64_t z, uint64_t width,
    uint64_t height, uint64_t depth, uint32_t blockSize)
{
    // Level and slice are checked first because the level sizes below are read for that level.
    if (texture == nullptr || level >= texture->MipmapLevelCount() || slice >= texture->SliceCount())
        return false;
    // blockSize must not be 0, as it is the divisor.
    auto roundUp = [blockSize](uint64_t v) { return (v + blockSize - 1) / blockSize * blockSize; };
    // Both sides are rounded, so a partial block at the edge still counts as inside. With 4-pixel
    // blocks a level 10 wide rounds to 12: x 8 with width 4 ends at 12 and fits, x 8 with width 5
    // rounds to 16 and does not. The 64-bit parameters keep x + width from wrapping when both come
    // from 32-bit values.
    return roundUp(x + width) <= roundUp(texture->LevelWidth(level)) && roundUp(y + height) <= roundUp(texture->LevelHeight(level)) &&
        z + depth <= texture->LevelDepth(level);
}
} // namespace MetalCopiesDetail

// Shared end of the three CopyTexture entry points. It expects sizes and offsets given for the
// first copied level and halves them for each further level. The render pass is ended before the
// later checks, so a refused copy ends it too.
void GfxDeviceMetal::CopyTextureImpl(const MetalCopyDescription& copy)
{
    using namespace MetalCopiesDetail;
    MTLTexture* source = copy.source.Get();
    MTLTexture* destination = copy.destination.Get();
    if (destination == nullptr || source == nullptr)
        return;
    m_Context.EndRenderEncoder();
    MetalActiveTargets.m_PassOpen = false;

    // The size is compared with the chosen level, not with level 0: a texture 256 wide copied from
    // level 2 counts as whole from width 64 on.
    const bool sourceWhole = copy.width >= Shifted(source->Width(), copy.sourceLevel) && copy.height >= Shifted(source->Height(), copy.sourceLevel) &&
        copy.sourceX == 0 && copy.sourceY == 0;
    const bool destinationWhole = copy.width >= Shifted(destination->Width(), copy.destinationLevel) &&
        copy.height >= Shifted(destination->Height(), copy.destinationLevel) && copy.destinationX == 0 && copy.destinationY == 0;
    if ((IsPVRTCPixelFormat(source->PixelFormat()) && !sourceWhole) || (IsPVRTCPixelFormat(destination->PixelFormat()) && !destinationWhole))
    {
        ConsoleWrite(0, "Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n");
        return;
    }

    if (!copy.plainCopy)
    {
        // Formats that cannot be copied as they are: each whole level is drawn with the blit.
        MetalFinalBlit& blit = MetalFinalBlit::Get();
        // The destination is prepared once, then each slice and level pair is a separate draw into
        // it.
        blit.Prepare(destination);
        for (uint32_t i = 0; i < copy.sliceCount; ++i)
            for (uint32_t j = 0; j < copy.levelCount; ++j)
                blit.Blit(*this, source, copy.sourceSlice + i, copy.sourceLevel + j, copy.destinationSlice + i, copy.destinationLevel + j, false);
        return;
    }

    // Clamps the level count to what both textures still have after their first level. A request
    // for 8 levels from level 2 of 9 into level 0 of 5 gives min(8, 7, 5) = 5. The range test
    // comes first because the unsigned subtractions would wrap for a first level past the end; 0
    // levels then copies nothing.
    uint32_t levels = copy.levelCount;
    if (copy.sourceLevel >= source->MipmapLevelCount() || copy.destinationLevel >= destination->MipmapLevelCount())
        levels = 0;
    else
        levels = std::min({levels, source->MipmapLevelCount() - copy.sourceLevel, destination->MipmapLevelCount() - copy.destinationLevel});
    const uint32_t block = std::max(copy.blockSize, 1u);
    // Every region is checked before anything is encoded: a copy either happens whole or not at all.
    for (uint32_t i = 0; i < copy.sliceCount; ++i)
        for (uint32_t j = 0; j < levels; ++j)
        {
            // Small levels are raised to one whole block, since a compressed block cannot be
            // split: width 16 at the fourth level shifts to 2 and becomes 4 with 4-pixel blocks.
            // The encoding loop below repeats this arithmetic, so the two must change together or
            // the check no longer covers what is encoded.
            const uint32_t w = std::max(Shifted(copy.width, j), block), h = std::max(Shifted(copy.height, j), block);
            const uint32_t d = std::max(Shifted(copy.depth, j), 1u);
            if (!RegionFits(source, copy.sourceLevel + j, copy.sourceSlice + i, Shifted(copy.sourceX, j), Shifted(copy.sourceY, j),
                    Shifted(copy.sourceZ, j), w, h, d, block) ||
                !RegionFits(destination, copy.destinationLevel + j, copy.destinationSlice + i, Shifted(copy.destinationX, j),
                    Shifted(copy.destinationY, j), Shifted(copy.destinationZ, j), w, h, d, block))
            {
                ErrorString(Format("Metal: CopyTexture region (%u, %u) %ux%u of level %u slice %u does not fit the source or the "
                                   "destination (%u, %u) of level %u slice %u",
                    copy.sourceX, copy.sourceY, copy.width, copy.height, copy.sourceLevel + j, copy.sourceSlice + i, copy.destinationX,
                    copy.destinationY, copy.destinationLevel + j, copy.destinationSlice + i));
                return;
            }
        }
    // Created after the checks, so a refused copy leaves no half-filled encoder behind.
    NSRef<MTLBlitCommandEncoder> encoder = m_Context.NewBlitEncoder();
    if (!encoder)
        return;
    for (uint32_t i = 0; i < copy.sliceCount; ++i)
        for (uint32_t j = 0; j < levels; ++j)
        {
            MTLRegion region;
            region.x = Shifted(copy.sourceX, j), region.y = Shifted(copy.sourceY, j), region.z = Shifted(copy.sourceZ, j);
            region.width = std::max(Shifted(copy.width, j), block);
            region.height = std::max(Shifted(copy.height, j), block);
            region.depth = std::max(Shifted(copy.depth, j), 1u);
            encoder->CopyFromTexture(source, copy.sourceSlice + i, copy.sourceLevel + j, region, destination, copy.destinationSlice + i,
                copy.destinationLevel + j, Shifted(copy.destinationX, j), Shifted(copy.destinationY, j), Shifted(copy.destinationZ, j));
        }
    // Metal requires the encoder to be ended before another one is opened on the command buffer or
    // the buffer is committed.
    encoder->EndEncoding();
}

// Copies every source slice and the pair's mip levels from the origin, with level 0 sizes.
void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    const TextureViewPair pair = PrepareTextureViewPair(source, destination, false);
    if (!pair.ready)
        return;
    MetalCopyDescription copy;
    copy.source = pair.source;
    // The pair's destination is used when it has one; otherwise the texture registered for the id
    // is the target.
    copy.destination = pair.destination ? pair.destination : NSRef<MTLTexture>(GetMetalTexture(destination));
    copy.width = pair.source->Width(), copy.height = pair.source->Height(), copy.depth = pair.source->Depth();
    copy.sliceCount = pair.sourceSlices;
    copy.levelCount = pair.mipCount;
    copy.blockSize = pair.blockSize;
    copy.plainCopy = pair.copyValid;
    CopyTextureImpl(copy);
}

void GfxDeviceMetal::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
    int destinationMip)
{
    const TextureViewPair pair = PrepareTextureViewPair(source, destination, false);
    // Negative values are refused before the casts below, which would turn -1 into 4294967295.
    if (!pair.ready || sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0)
        return;
    MetalCopyDescription copy;
    copy.source = pair.source;
    copy.destination = pair.destination ? pair.destination : NSRef<MTLTexture>(GetMetalTexture(destination));
    copy.sourceSlice = uint32_t(sourceElement), copy.sourceLevel = uint32_t(sourceMip);
    copy.destinationSlice = uint32_t(destinationElement), copy.destinationLevel = uint32_t(destinationMip);
    // A level smaller than a block is copied as one block: a level 2 wide with 4-pixel blocks
    // gives width 4.
    copy.width = std::max(pair.source->LevelWidth(copy.sourceLevel), pair.blockSize);
    copy.height = std::max(pair.source->LevelHeight(copy.sourceLevel), pair.blockSize);
    copy.depth = pair.source->Depth();
    copy.sliceCount = copy.levelCount = 1;
    copy.blockSize = pair.blockSize;
    copy.plainCopy = pair.copyValid;
    CopyTextureImpl(copy);
}

void GfxDeviceMetal::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect, TextureID destination,
    int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    const TextureViewPair pair = PrepareTextureViewPair(source, destination, true);
    if (!pair.ready || sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0 || sourceRect.x < 0 ||
        sourceRect.y < 0 || sourceRect.width <= 0 || sourceRect.height <= 0 || destinationX < 0 || destinationY < 0)
    {
        // The rectangle is reported only when the pair was usable; a pair that is not ready
        // returns without a message here.
        if (pair.ready)
            ErrorString("Metal: CopyTextureRegion with a negative or empty rectangle");
        return;
    }
    MetalCopyDescription copy;
    copy.source = pair.source;
    copy.destination = pair.destination ? pair.destination : NSRef<MTLTexture>(GetMetalTexture(destination));
    copy.sourceSlice = uint32_t(sourceElement), copy.sourceLevel = uint32_t(sourceMip);
    copy.destinationSlice = uint32_t(destinationElement), copy.destinationLevel = uint32_t(destinationMip);
    copy.sourceX = uint32_t(sourceRect.x), copy.sourceY = uint32_t(sourceRect.y);
    copy.destinationX = uint32_t(destinationX), copy.destinationY = uint32_t(destinationY);
    copy.width = uint32_t(sourceRect.width), copy.height = uint32_t(sourceRect.height), copy.depth = 1;
    copy.sliceCount = copy.levelCount = 1;
    copy.blockSize = pair.blockSize;
    copy.plainCopy = pair.copyValid;
    CopyTextureImpl(copy);
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    // A non-zero colorSurface is what the casts below rely on to treat both as colour surfaces.
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
        return;
    auto* from = static_cast<RenderColorSurfaceMetal*>(source);
    auto* to = static_cast<RenderColorSurfaceMetal*>(destination);
    // Metal resolves when the pass stores: the destination shares the resolved texture.
    to->texture = from->resolveTexture ? from->resolveTexture : from->texture;
    // The surface now holds a different texture object, so its id is registered again to stop it
    // from leading to the old one.
    if (to->textureID.IsValid() && to->texture)
        RegisterMetalTexture(to->textureID, to->texture.Get());
}

void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* texture)
{
    // The source is the depth surface of the active targets, not the unnamed first argument.
    RenderDepthSurfaceMetal* depth = MetalActiveTargets.Depth();
    MTLTexture* destination = GetSurfaceTexture(texture);
    if (depth == nullptr || !depth->texture || destination == nullptr)
        return;
    m_Context.EndRenderEncoder();
    // Negative sizes become 0 before the cast, which would otherwise make them huge.
    MTLRegion region = MTLRegionMake2D(0, 0, uint32_t(std::max(depth->width, 0)), uint32_t(std::max(depth->height, 0)));
    if (MetalCopiesDetail::RegionFits(depth->texture.Get(), 0, 0, 0, 0, 0, region.width, region.height, 1, 1) &&
        MetalCopiesDetail::RegionFits(destination, 0, 0, 0, 0, 0, region.width, region.height, 1, 1))
    {
        if (NSRef<MTLBlitCommandEncoder> encoder = m_Context.NewBlitEncoder())
        {
            encoder->CopyFromTexture(depth->texture.Get(), 0, 0, region, destination, 0, 0, 0, 0, 0);
            encoder->EndEncoding();
        }
    }
    else
        ErrorString("Metal: the depth surface does not fit the texture it is resolved into");
    // The render encoder was ended above whether or not the copy was encoded, so the flag is
    // cleared on both paths.
    MetalActiveTargets.m_PassOpen = false;
}

void GfxDeviceMetal::GenerateMips(RenderSurfaceBase* surface)
{
    MTLTexture* texture = GetSurfaceTexture(surface);
    // Leaves before touching the encoder, so a surface without mips does not break up the current
    // pass.
    if (surface == nullptr || (surface->flags & kSurfaceHasMips) == 0 || texture == nullptr)
        return;
    m_Context.EndRenderEncoder();
    if (NSRef<MTLBlitCommandEncoder> encoder = m_Context.NewBlitEncoder())
    {
        encoder->GenerateMipmapsForTexture(texture);
        encoder->EndEncoding();
    }
    MetalActiveTargets.m_PassOpen = false;
}
