/*
 * Copies pixels out of the active colour target, into CPU images or into another texture. A CPU
 * read goes through FinishWorkForRead, which marks the targets to be loaded again, ends the open
 * render encoder, submits the command buffer and converts y to the texture's row order. GetBytes
 * may run only after that, since it sees just what the GPU has finished writing. The paths share
 * MetalActiveTargets: clearing m_PassOpen there tells later work to open a new pass. The public
 * entry points then ask for a command buffer again, because the read has submitted the previous
 * one.
 */
#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace MetalReadbackDetail
{
const char kOutOfBounds[] = "Reading pixels out of bounds of the current active render texture";
const char kRestrictedRead[] =
    "Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings.";
const char kRestrictedGrab[] =
    "Metal: Cannot grab pixels into RenderTexture from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings.";
const char kMemorylessGrab[] = "Metal: Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.";

// The next pass keeps what the targets hold.
void KeepContentsOnNextPass()
{
    MetalActiveTargetsRecord& targets = MetalActiveTargets;
    // A read ends the pass early, so the next pass reopens the same targets. With a clear or
    // don't-care load action it would lose what has been drawn so far. The action is stored both
    // on the surface and in the active setup, so both are changed. Only depth and colour slot 0
    // are switched; the other colour slots keep their actions.
    if (targets.setup.depth != nullptr)
        targets.setup.depth->loadAction = kGfxLoadActionLoad;
    if (targets.setup.color[0] != nullptr)
        targets.setup.color[0]->loadAction = kGfxLoadActionLoad;
    targets.setup.depthLoadAction = kGfxLoadActionLoad;
    targets.setup.colorLoadAction[0] = kGfxLoadActionLoad;
}

// Prefers the resolve texture, because Metal cannot read the bytes of a multisampled texture on
// the CPU. A null surface or a depth surface gives null; the colorSurface test must come first, as
// the cast is valid for colour surfaces only.
MTLTexture* ReadSource(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->colorSurface == 0)
        return nullptr;
    const auto* s = static_cast<const RenderColorSurfaceMetal*>(surface);
    return s->resolveTexture ? s->resolveTexture.Get() : s->texture.Get();
}

// Empty and negative rectangles count as outside. The sums are made in 64 bits so that a huge x
// cannot wrap: x = 2147483647 with width 1 gives 2147483648 and is refused. An area may touch the
// edge: x = 60 with width 4 fits a width of 64, x = 61 does not.
bool RectInside(const RectInt& area, int width, int height)
{
    return area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 && int64_t(area.x) + area.width <= width &&
        int64_t(area.y) + area.height <= height;
}
} // namespace MetalReadbackDetail

// Returns the texture to read, or null, and rewrites y in place. The pass is ended and the work
// submitted even when there is no texture, so callers must treat the encoder as gone in either
// case.
MTLTexture* GfxDeviceMetal::FinishWorkForRead(RenderSurfaceBase* surface, int& y, int height)
{
    using namespace MetalReadbackDetail;
    KeepContentsOnNextPass();
    MTLTexture* texture = ReadSource(surface);
    if (m_Context.GetRenderEncoder() != nullptr)
    {
        // Metal requires an encoder to be ended before its command buffer is committed, so this
        // precedes Submit.
        m_Context.EndRenderEncoder();
        MetalActiveTargets.m_PassOpen = false;
    }
    m_Context.Submit(true);
    // Callers count y from the bottom while texture rows start at the top. On a surface 100 high,
    // y = 10 with height 20 becomes 100 - 10 - 20 = 70. With an inverted projection matrix y is
    // used as it stands.
    if (texture != nullptr && !GetInvertProjectionMatrix())
        y = surface->height - y - height;
    return texture;
}

// Rows come back in the texture's order, top row first; turning them over is left to the caller.
// The image has no pixels only when there is no source texture or the size is not positive.
MetalReadImage GfxDeviceMetal::ReadPixelsMetal(RenderSurfaceBase* surface, int x, int y, int width, int height)
{
    using namespace MetalReadbackDetail;
    MetalReadImage image;
    MTLTexture* texture = FinishWorkForRead(surface, y, height);
    if (texture == nullptr || width <= 0 || height <= 0)
        return image;
    image.width = width;
    image.height = height;
    image.format = MetalToReadbackFormat(texture->PixelFormat());
    image.rowBytes = int32_t(GetRowBytesFromWidthAndFormat(width, image.format));
    // Filled with zeros before the checks below, so a refused read returns zero pixels of the
    // requested size, not an empty image.
    image.pixels.assign(size_t(image.rowBytes) * size_t(height), 0);
    if (texture->IsFramebufferOnly())
    {
        ErrorString(kRestrictedRead);
        return image;
    }
    RectInt area;
    area.x = x, area.y = y, area.width = width, area.height = height;
    if (!RectInside(area, int(texture->Width()), int(texture->Height())))
    {
        ErrorString(kOutOfBounds);
        return image;
    }
    const MTLRegion region = MTLRegionMake2D(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height));
    // A cube is read from the face that is bound now, clamped to its slices 0 to 5. For face -1
    // and for other dimensions the plain GetBytes is used.
    const int face = MetalActiveTargets.setup.cubemapFace;
    if (GetSurfaceDimension(surface) == kSurfaceDimensionCube && face != -1)
        texture->GetBytes(image.pixels.data(), size_t(image.rowBytes), size_t(image.rowBytes) * size_t(height), region, 0,
            uint32_t(std::clamp(face, 0, 5)));
    else
        texture->GetBytes(image.pixels.data(), size_t(image.rowBytes), region, 0);
    return image;
}

void GfxDeviceMetal::ReadPixelsIntoImage(ImageRef& destination, RenderSurfaceBase* surface, const RectInt& area)
{
    using namespace MetalReadbackDetail;
    // When the destination holds the read-back format already, each texture row goes straight to
    // its flipped place: one pass over the bytes instead of read, flip and copy.
    MTLTexture* source = ReadSource(surface);
    // The direct path needs equal formats, room for the area, and destination rows at least as
    // long as the packed rows of the area. A framebuffer-only source is left to ReadPixelsMetal,
    // which reports it.
    if (source != nullptr && !source->IsFramebufferOnly() && area.width > 0 && area.height > 0 &&
        MetalToReadbackFormat(source->PixelFormat()) == destination.GetFormat() && destination.GetWidth() >= area.width &&
        destination.GetHeight() >= area.height &&
        int64_t(destination.GetRowBytes()) >= int64_t(GetRowBytesFromWidthAndFormat(area.width, destination.GetFormat())))
    {
        // FinishWorkForRead changes y, so it gets a copy, and the bounds are checked with the
        // converted value against the texture's own size.
        int y = area.y;
        FinishWorkForRead(surface, y, area.height);
        RectInt rows = area;
        rows.y = y;
        if (!RectInside(rows, int(source->Width()), int(source->Height())))
        {
            ErrorString(kOutOfBounds);
            return;
        }
        const int face = MetalActiveTargets.setup.cubemapFace;
        const uint32_t slice = GetSurfaceDimension(surface) == kSurfaceDimensionCube && face != -1 ? uint32_t(std::clamp(face, 0, 5)) : 0u;
        const size_t rowBytes = size_t(destination.GetRowBytes());
        // Texture row y + i lands in destination row height - 1 - i: with height 4, the first row
        // read goes to row 3 and the last to row 0. One row is read per call because GetBytes
        // cannot write rows in reverse order.
        for (int i = 0; i < area.height; ++i)
            source->GetBytes(destination.GetRowPtr(area.height - 1 - i), rowBytes, rowBytes,
                MTLRegionMake2D(uint32_t(area.x), uint32_t(y + i), uint32_t(area.width), 1u), 0, slice);
        return;
    }
    MetalReadImage read = ReadPixelsMetal(surface, area.x, area.y, area.width, area.height);
    if (read.pixels.empty())
        return;
    // Wraps the memory of `read` without a buffer of its own being passed, so `read` has to
    // outlive the flip and the blit.
    ImageRef image(read.width, read.height, read.rowBytes, read.format, read.pixels.data());
    image.FlipImageY();
    destination.BlitImage(image, kBlitCopy);
}

// Makes the back buffer the active target first, since the read takes its cube face and load
// actions from the active setup. That switch remains even when the call then fails. `rgba32` must
// hold width * height * 4 bytes, so 20000 for an area of 100x50.
bool GfxDeviceMetal::CaptureScreenshot(uint8_t* rgba32, const RectInt& area)
{
    RenderColorSurfaceMetal& back = GetBackBufferColorSurfaceMetal();
    RenderTargetSetup setup;
    setup.color[0] = &back;
    setup.colorCount = 1;
    setup.depth = &GetBackBufferDepthSurfaceMetal();
    SetRenderTargets(setup);
    if (rgba32 == nullptr || !MetalReadbackDetail::RectInside(area, back.width, back.height))
    {
        ErrorString(MetalReadbackDetail::kOutOfBounds);
        return false;
    }
    ImageRef destination(area.width, area.height, area.width * 4, kTexFormatRGBA32, rgba32);
    ReadPixelsIntoImage(destination, &back, area);
    m_Context.EnsureCommandBuffer();
    return true;
}

// Reads `area` of the active colour target into `image` at the given position. A memoryless target
// returns false without a message, as it has no stored contents to read.
bool GfxDeviceMetal::ReadbackImage(ImageRef& image, const RectInt& area, int destinationX, int destinationY)
{
    using namespace MetalReadbackDetail;
    RenderSurfaceBase* color = MetalActiveTargets.setup.color[0];
    if (color == nullptr || !RectInside(area, color->width, color->height))
    {
        ErrorString(kOutOfBounds);
        return false;
    }
    if ((color->flags & kSurfaceMemoryless) != 0)
        return false;
    if (destinationX < 0 || destinationY < 0 || int64_t(destinationX) + area.width > image.GetWidth() ||
        int64_t(destinationY) + area.height > image.GetHeight() || !image.IsValid())
    {
        ErrorString(Format("Metal: read-back of %dx%d pixels does not fit the destination image of %dx%d at (%d, %d)", area.width,
            area.height, image.GetWidth(), image.GetHeight(), destinationX, destinationY));
        return false;
    }
    KeepContentsOnNextPass();
    // The bytes of destinationX pixels, hence the offset of the first column within a row.
    const size_t pixelBytes = GetRowBytesFromWidthAndFormat(destinationX, image.GetFormat());
    // A view into the caller's image that keeps the full row stride, so the pixels beside the area
    // stay untouched. For RGBA32 with rows of 400 bytes, position (10, 2) starts at 2 * 400 + 40 =
    // 840.
    ImageRef destination(area.width, area.height, image.GetRowBytes(), image.GetFormat(),
        image.GetImageData() + int64_t(destinationY) * image.GetRowBytes() + int64_t(pixelBytes));
    ReadPixelsIntoImage(destination, color, area);
    m_Context.EnsureCommandBuffer();
    MetalActiveTargets.m_PassOpen = false;
    return true;
}

// Tries the cheapest way first: a blit for equal pixel formats, then CopyTexture when the area
// covers the whole destination, then a read and upload through the CPU. The pixels land at the
// destination's origin.
void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, const RectInt& area)
{
    using namespace MetalReadbackDetail;
    if (!MetalActiveTargets.m_PassOpen)
        EnsureRenderPass();
    if (m_Context.GetRenderEncoder() == nullptr)
        return;
    RenderSurfaceBase* sourceSurface = MetalActiveTargets.setup.color[0];
    if (sourceSurface == nullptr || color == nullptr || color->colorSurface == 0)
        return;
    if ((sourceSurface->flags & kSurfaceMemoryless) != 0)
    {
        ErrorString(kMemorylessGrab);
        return;
    }
    MTLTexture* source = ReadSource(sourceSurface);
    MTLTexture* destination = GetSurfaceTexture(color);
    if (source == nullptr || destination == nullptr)
        return;
    if (source->IsFramebufferOnly())
    {
        ErrorString(kRestrictedGrab);
        return;
    }
    if (!RectInside(area, int(source->Width()), int(source->Height())) || area.width > int(destination->Width()) ||
        area.height > int(destination->Height()))
    {
        ErrorString(Format("Metal: grab of (%d, %d) %dx%d does not fit the %ux%u source or the %ux%u destination", area.x, area.y,
            area.width, area.height, source->Width(), source->Height(), destination->Width(), destination->Height()));
        return;
    }
    KeepContentsOnNextPass();
    if (source->PixelFormat() == destination->PixelFormat())
    {
        // A command buffer can have only one open encoder, so the render encoder ends before the
        // blit encoder is made.
        m_Context.EndRenderEncoder();
        MetalActiveTargets.m_PassOpen = false;
        if (NSRef<MTLBlitCommandEncoder> blit = m_Context.NewBlitEncoder())
        {
            // Blit regions count rows from the top: with a source 100 high, y = 10 and height 20
            // start at row 70.
            const MTLRegion region =
                MTLRegionMake2D(uint32_t(area.x), source->Height() - uint32_t(area.y) - uint32_t(area.height), uint32_t(area.width), uint32_t(area.height));
            blit->CopyFromTexture(source, 0, 0, region, destination, 0, 0, 0, 0, 0);
            blit->EndEncoding();
        }
        return;
    }
    // CopyTexture receives two texture ids and no rectangle, so it is used only for an area at the
    // origin with exactly the destination's size.
    if (area.x == 0 && area.y == 0 && area.width == int(destination->Width()) && area.height == int(destination->Height()) &&
        IsRenderTargetPixelFormat(destination->PixelFormat()))
    {
        CopyTexture(sourceSurface->textureID, color->textureID);
        return;
    }
    // On the CPU: read, convert into rows the destination's pixel format reads, and upload.
    MetalReadImage read = ReadPixelsMetal(sourceSurface, area.x, area.y, area.width, area.height);
    // Zero means that no texture format matches the destination's pixel format; nothing is
    // uploaded then and the error below is printed.
    const int32_t format = MetalToTextureFormat(destination->PixelFormat());
    if (!read.pixels.empty() && format != 0)
    {
        Image converted(area.width, area.height, format);
        ImageRef from(read.width, read.height, read.rowBytes, read.format, read.pixels.data());
        converted.BlitImage(from, kBlitCopy);
        if (converted.IsValid())
            destination->ReplaceRegion(MTLRegionMake2D(0, 0, uint32_t(area.width), uint32_t(area.height)), 0, 0, converted.GetImageData(),
                size_t(converted.GetRowBytes()), size_t(converted.GetRowBytes()) * size_t(area.height));
    }
    else if (format == 0)
        ErrorString(Format("Metal: cannot grab pixels into a texture of pixel format %u", destination->PixelFormat()));
    m_Context.EnsureCommandBuffer();
    MetalActiveTargets.m_PassOpen = false;
}
