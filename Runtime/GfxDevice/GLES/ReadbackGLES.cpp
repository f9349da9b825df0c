// The OpenGL ES device's read-back, grab into render textures, depth resolve, mip generation and
// program names. Multisampled sources are resolved first (GL reads and copies single-sampled
// pixels only); rectangles from scripts are checked or clipped before GL sees them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GLES/BlitterGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace ReadbackGLESLocal
{
// Usage bits of the format usage table.
constexpr uint32_t kUsageSample = 2;
constexpr uint32_t kUsageRender = 16;

// Whether the rectangle [x, x + w) x [y, y + h) lies inside an image of the given size.
bool FitsInside(int x, int y, int width, int height, int imageWidth, int imageHeight)
{
    // The sums are widened to 64 bits first, so a huge origin cannot wrap: x = 2147483647 with
    // width 1 gives 2147483648, which fails the test, where 32-bit addition would overflow. An
    // empty rectangle can pass, so ReadbackImage turns those away itself.
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && static_cast<int64_t>(x) + width <= imageWidth &&
        static_cast<int64_t>(y) + height <= imageHeight;
}

// The blit read-buffer selector of colour attachment 0 (2: the default framebuffer's back buffer).
int ReadBufferOf(GLContextObjectGLES framebuffer)
{
    return framebuffer.name == 0 ? 2 : 3;
}

// The families GL copies and blits convert within: 0 normalized, 1 float, 2 signed integer,
// 3 unsigned integer; -1 for formats no copy reads (none, compressed, depth, stencil).
int CopyClass(int graphicsFormat)
{
    if (graphicsFormat <= 0 || graphicsFormat >= static_cast<int>(kGfxFormatCount))
        return -1;
    const GfxFormat format = static_cast<GfxFormat>(graphicsFormat);
    // Compressed, depth and stencil formats are sorted out first, so they cannot fall through to
    // the normalized family at the end.
    if (IsCompressedFormat(format) || IsDepthFormat(format) || IsStencilFormat(format))
        return -1;
    if (IsFloatFormat(format))
        return 1;
    if (IsIntegerFormat(format))
        return (GetGfxFormatDesc(format).flags & kGfxFlagSigned) != 0 ? 2 : 3;
    return 0;
}

// Expects a format number in range, since unlike CopyClass and IsFloat this makes no check. RGBA
// counts 3 + 1 = 4, RGB 3 + 0 = 3.
int ComponentCount(int graphicsFormat)
{
    const GfxFormat format = static_cast<GfxFormat>(graphicsFormat);
    return GetColorComponentCount(format) + GetAlphaComponentCount(format);
}

// Whether the source has at least the destination's components, each at least as wide.
bool NotSmaller(int source, int destination)
{
    const int sourceComponents = std::max(ComponentCount(source), 1), destinationComponents = std::max(ComponentCount(destination), 1);
    // The width is the block's bits shared evenly among the components, rounded down: RGBA8 gives
    // 4 * 8 / 4 = 8 and RGB565 gives 2 * 8 / 3 = 5. So RGBA8 to RGB565 passes (4 >= 3, 8 >= 5),
    // and the way back does not.
    const int sourceBits = GetBlockBytes(static_cast<GfxFormat>(source)) * 8 / sourceComponents;
    const int destinationBits = GetBlockBytes(static_cast<GfxFormat>(destination)) * 8 / destinationComponents;
    return sourceComponents >= destinationComponents && sourceBits >= destinationBits;
}

bool IsFloat(int graphicsFormat)
{
    return graphicsFormat > 0 && graphicsFormat < static_cast<int>(kGfxFormatCount) && IsFloatFormat(static_cast<GfxFormat>(graphicsFormat));
}

// The graphics format a colour surface holds; the back buffer's is the default render-texture
// format (its sRGB form for an sRGB surface).
int EffectiveFormat(const RenderSurfaceGLES& surface, int defaultRenderTextureFormat)
{
    if (surface.backBuffer == 0 && surface.graphicsFormat != 0)
        return surface.graphicsFormat;
    // Clamped because it indexes the table; a negative default would use row 0.
    const int format = std::clamp(defaultRenderTextureFormat, 0, kGLRenderTextureFormatCount - 1);
    return kRenderTextureFormatToGraphicsFormatGLES[format][(surface.flags & kSurfaceFlagSRGB) != 0 ? 1 : 0];
}
} // namespace ReadbackGLESLocal

// ---- resolving into a temporary surface ----

bool GfxDeviceGLES::IsMultisampledSource(const RenderSurfaceGLES& source)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // With automatic resolve, or without multisampling at all, sources count as single-sampled and
    // callers read them directly.
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
        return false;
    if (source.backBuffer != 0)
    {
        // GL_SAMPLE_BUFFERS is answered for the bound draw framebuffer, so the current one is
        // bound for the query and the earlier binding is put back before returning.
        const GLContextObjectGLES drawBefore = m_Wrapper.GetFramebufferBinding(0);
        m_Wrapper.BindFramebuffer(0, GetCurrentFramebuffer().GetBoundHandle());
        const bool multisampled = m_Wrapper.GetInteger(GL_SAMPLE_BUFFERS) > 0;
        m_Wrapper.BindFramebuffer(0, drawBefore);
        return multisampled;
    }
    return source.samples > 1 && (source.flags & kSurfaceFlagMultisampledTexture) == 0;
}

// The pixels come from the currently bound framebuffer; source supplies only the size and the sRGB
// flag, so it must be the colour surface applied there. The caller owns the result and frees it
// with ReleaseTemporarySurface. Null means that blits are absent, the size is empty or no surface
// could be made.
RenderSurfaceBase* GfxDeviceGLES::ResolveIntoTemporarySurface(const RenderSurfaceGLES& source, int renderTextureFormat)
{
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    if (!GetGraphicsCaps().gles.hasFramebufferBlit || source.width <= 0 || source.height <= 0)
        return nullptr;
    RenderSurfaceBase* temporary = CreateRenderColorSurface(CreateTextureID(), source.width, source.height, 1, 1, renderTextureFormat, 0,
        source.flags & kSurfaceFlagSRGB);
    if (temporary == nullptr)
        return nullptr;
    // A surface can come back non-null and still be unusable, marked by this flag; it is freed
    // here with its texture id.
    if ((temporary->flags & kSurfaceCreateFailed) != 0)
    {
        ReleaseTemporarySurface(temporary);
        return nullptr;
    }
    const GLContextObjectGLES target = framebuffer.GetFramebuffer(InitRenderTargetSetup(temporary, nullptr));
    const GLContextObjectGLES from = framebuffer.GetBoundHandle();
    m_Wrapper.BlitFramebufferSameSize(from, ReadbackGLESLocal::ReadBufferOf(from), target, source.width, source.height, 0);
    return temporary;
}

// Accepts null and clears the caller's pointer, so the read and grab paths call it at their end
// whether or not they resolved.
void GfxDeviceGLES::ReleaseTemporarySurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    const TextureID texture = surface->textureID;
    DestroyRenderSurface(surface);
    FreeTextureID(texture);
    surface = nullptr;
}

// ---- read-back ----

bool GfxDeviceGLES::CaptureScreenshot(uint8_t* rgba32, const RectInt& area)
{
    if (rgba32 == nullptr || area.width <= 0 || area.height <= 0)
        return false;
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    // Pending target changes are applied first, so that the handle bound for reading below belongs
    // to the current render targets.
    framebuffer.ApplyPending();
    const GLContextObjectGLES readBefore = m_Wrapper.GetFramebufferBinding(1);
    m_Wrapper.BindFramebuffer(1, framebuffer.GetBoundHandle());
    // GL writes only the pixels inside the framebuffer; the rest of the caller's buffer stays.
    m_Wrapper.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_Wrapper.gl.glReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    m_Wrapper.BindFramebuffer(1, readBefore);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageRef& image, const RectInt& area, int destinationX, int destinationY)
{
    using namespace ReadbackGLESLocal;
    if (!image.IsValid() || area.width <= 0 || area.height <= 0)
        return false;
    // The destination is checked before GL is touched: the row copies further down write through
    // raw pointers and check nothing.
    if (!FitsInside(destinationX, destinationY, area.width, area.height, image.GetWidth(), image.GetHeight()))
    {
        ErrorString(Format("ReadbackImage: the %dx%d rectangle at (%d, %d) does not fit the %dx%d destination image", area.width, area.height,
            destinationX, destinationY, image.GetWidth(), image.GetHeight()));
        return false;
    }
    // The read goes through 8-bit RGBA: an image of more range or precision would get wrong values.
    if (IsHDRTextureFormat(image.GetFormat()))
    {
        ErrorString(Format("ReadbackImage: reading back into an image of texture format %d is not supported (8-bit formats only)",
            static_cast<int>(image.GetFormat())));
        return false;
    }
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    framebuffer.ApplyPending();
    const RenderTargetSetup& applied = framebuffer.GetAppliedSetup();
    RenderSurfaceGLES* first = applied.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(applied.color[0]) : nullptr;
    if (first == nullptr || IsPlaceholderSurface(first))
        return false;
    // The area must lie wholly inside the target; unlike the grab below, this path does not clip.
    // On a 256-wide target, x = 200 with width 64 ends at 264 and is refused.
    if (!FitsInside(area.x, area.y, area.width, area.height, first->width, first->height))
    {
        ErrorString("Reading pixels out of bounds of the current active render texture");
        return false;
    }
    if (first->graphicsFormat == 0)
        first->graphicsFormat = 8;
    RenderSurfaceBase* temporary = nullptr;
    if (IsMultisampledSource(*first))
    {
        temporary = ResolveIntoTemporarySurface(*first, first->backBuffer != 0 ? GetDefaultRTFormat() : first->format);
        if (temporary == nullptr)
        {
            ErrorString("ReadbackImage: the multisampled render target could not be resolved; nothing is read");
            return false;
        }
    }
    const GLContextObjectGLES readBefore = m_Wrapper.GetFramebufferBinding(1);
    // With a temporary, its framebuffer is read in place of the multisampled one; the area stays
    // valid because both have the same size.
    m_Wrapper.BindFramebuffer(1,
        temporary != nullptr ? framebuffer.GetFramebuffer(InitRenderTargetSetup(temporary, nullptr)) : framebuffer.GetBoundHandle());
    // Alignment 1 packs rows tightly, as the size of the vector assumes: under an alignment of 8,
    // rows of 3 pixels (12 bytes) would be spaced 16 apart.
    m_Wrapper.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read as 8-bit RGBA, rows bottom-up as GL gives them, then convert into the image.
    std::vector<uint8_t> pixels(static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 4u);
    m_Wrapper.gl.glReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The binding moves away from the temporary's framebuffer before the surface behind it is
    // destroyed.
    m_Wrapper.BindFramebuffer(1, readBefore);
    ReleaseTemporarySurface(temporary);
    if (image.GetFormat() == kTexFormatRGBA32)
    {
        // Rows are copied one at a time because the image may be wider than the area. With a
        // 10-pixel-wide area and destinationX 2, row 3 is taken from byte 3 * 10 * 4 = 120 and
        // lands 8 bytes into its image row.
        for (int row = 0; row < area.height; ++row)
            std::memcpy(image.GetRowPtr(destinationY + row) + static_cast<size_t>(destinationX) * 4u,
                pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(area.width) * 4u, static_cast<size_t>(area.width) * 4u);
        return true;
    }
    const ImageRef source(area.width, area.height, area.width * 4, kTexFormatRGBA32, pixels.data());
    image.BlitImageAt(destinationX, destinationY, source);
    return true;
}

// ---- grab ----

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, const RectInt& requested)
{
    using namespace ReadbackGLESLocal;
    if (color == nullptr || color->backBuffer != 0)
        return;
    const TextureGLES* destination = FindTextureGLES(color->textureID);
    if (destination == nullptr || destination->name == 0)
    {
        ErrorString("GrabIntoRenderTexture: the destination render texture has no GL texture; nothing is copied");
        return;
    }
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    framebuffer.ApplyPending();
    const RenderTargetSetup& applied = framebuffer.GetAppliedSetup();
    RenderSurfaceGLES* source = applied.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(applied.color[0]) : nullptr;
    if (source == nullptr || IsPlaceholderSurface(source))
        return;

    // A negative origin shrinks the rectangle; what lies past the source or the destination is cut.
    RectInt area = requested;
    // The width is reduced before the origin is reset, since it needs the old value: x = -10 with
    // width 100 becomes x = 0 with width 90. The part that is kept is written from texel (0, 0) of
    // the destination.
    if (area.x < 0)
        area.width += area.x, area.x = 0;
    if (area.y < 0)
        area.height += area.y, area.y = 0;
    // For x = 1900 and width 100 on a 1920-wide source and a 256-wide destination, this gives
    // min(100, 20, 256) = 20. An origin past the source makes it negative, which the next test
    // catches.
    area.width = std::min({area.width, source->width - area.x, color->width});
    area.height = std::min({area.height, source->height - area.y, color->height});
    if (area.width <= 0 || area.height <= 0)
    {
        ErrorString(Format("GrabIntoRenderTexture: the rectangle (%d, %d, %d x %d) holds no pixel of the %d x %d render target; nothing is copied",
            requested.x, requested.y, requested.width, requested.height, source->width, source->height));
        return;
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    const int sourceFormat = EffectiveFormat(*source, GetDefaultRTFormat());
    const int destinationFormat = static_cast<const RenderSurfaceGLES*>(color)->graphicsFormat;
    const GLContextObjectGLES readBefore = m_Wrapper.GetFramebufferBinding(1);
    GLContextObjectGLES from = framebuffer.GetBoundHandle();
    RenderSurfaceBase* temporary = nullptr;

    // 1. Resolve a multisampled source (and, with blits, one of another float-ness).
    const bool explicitResolve = caps.hasMultiSample && !caps.hasMultiSampleAutoResolve;
    // Devices that resolve by themselves skip this step. Where blits exist, a source whose
    // float-ness differs from the destination's also goes this way, even when it is
    // single-sampled.
    if (explicitResolve && ((caps.gles.hasFramebufferBlit && IsFloat(sourceFormat) != IsFloat(destinationFormat)) || IsMultisampledSource(*source)))
    {
        IssueBarrierIfWritten(destination->lastWrite, kBarrierFramebuffer);
        // A grab that fills the destination from the source's origin can do without a temporary:
        // one blit resolves and copies it.
        const bool whole = area.x == 0 && area.y == 0 && area.width == color->width && area.height == color->height;
        if (whole && caps.gles.hasFramebufferBlit && (sourceFormat == destinationFormat || NotSmaller(sourceFormat, destinationFormat)))
        {
            const GLContextObjectGLES target = framebuffer.GetFramebuffer(InitRenderTargetSetup(color, nullptr));
            const int rect[4] = {0, 0, area.width, area.height};
            m_Wrapper.BlitFramebuffer(from, ReadBufferOf(from), target, GLContextObjectGLES{}, rect, rect, 0);
            return;
        }
        // The temporary is as large as the source, so area keeps its meaning when the copy reads
        // from it.
        temporary = ResolveIntoTemporarySurface(*source, source->backBuffer != 0 ? GetDefaultRTFormat() : source->format);
        if (temporary == nullptr)
        {
            ErrorString("GrabIntoRenderTexture: the multisampled render target could not be resolved; nothing is copied");
            return;
        }
        from = framebuffer.GetFramebuffer(InitRenderTargetSetup(temporary, nullptr));
    }
    const RenderSurfaceGLES& read = temporary != nullptr ? *static_cast<const RenderSurfaceGLES*>(temporary) : *source;
    const int readFormat = temporary != nullptr ? static_cast<const RenderSurfaceGLES*>(temporary)->graphicsFormat : sourceFormat;
    // Null for the back buffer and for renderbuffer storage, which have no texture to sample; the
    // blitter branch is then passed over.
    const TextureGLES* readTexture = read.backBuffer == 0 && read.buffer == 0 ? FindTextureGLES(read.textureID) : nullptr;

    // 2. The destination on unit 0, after the shaders that wrote it.
    m_State.BindTexture(destination->name, GL_TEXTURE_2D, 0, -1);
    IssueBarrierIfWritten(destination->lastWrite, kBarrierTextureUpdate);
    m_Wrapper.BindFramebuffer(1, from);

    const int sourceClass = CopyClass(readFormat), destinationClass = CopyClass(destinationFormat);
    // Two formats outside the families are both -1, which must not count as a match.
    const bool sameClass = sourceClass >= 0 && sourceClass == destinationClass;
    const bool desktop = IsGLContextLevelDesktop(m_Wrapper.GetLevel());
    const int rect[4] = {area.x, area.y, area.width, area.height};
    const int origin[4] = {0, 0, area.width, area.height};
    // Equal formats copy directly. Within a family, desktop GL converts in the copy; on ES the
    // copy is used only for non-float formats where the destination needs no more than the source
    // has: RGBA8 to RGB565 copies, RGB565 to RGBA8 goes on to the blit.
    if (readFormat == destinationFormat ||
        (sameClass && (desktop || (!IsFloat(readFormat) && NotSmaller(readFormat, destinationFormat)))))
    {
        // 3. A copy GL converts itself.
        m_Wrapper.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, area.x, area.y, area.width, area.height);
    }
    else if (sameClass && caps.gles.hasFramebufferBlit)
    {
        const GLContextObjectGLES target = framebuffer.GetFramebuffer(InitRenderTargetSetup(color, nullptr));
        m_Wrapper.BlitFramebuffer(from, ReadBufferOf(from), target, GLContextObjectGLES{}, rect, origin, 0);
    }
    else if (readTexture != nullptr && readTexture->name != 0 && (caps.formatUsage[destinationFormat] & kUsageRender) != 0)
    {
        // 4. Another family: the blitter draws the source texture into the destination.
        if (m_GrabBlitter == nullptr)
            m_GrabBlitter = std::make_unique<BlitterGLES>();
        m_Wrapper.BindFramebuffer(1, readBefore);
        // Kept as a copy, because SetRenderTargets replaces the current setup; the earlier targets
        // return once the region is drawn.
        const RenderTargetSetup previous = framebuffer.GetCurrentSetup();
        if (m_GrabBlitter->Init(*this, 1, false))
        {
            SetRenderTargets(InitRenderTargetSetup(color, nullptr));
            m_GrabBlitter->DrawRegion(*this, read.width, read.height, read.textureID, area.x, area.y, area.width, area.height,
                RectInt{0, 0, area.width, area.height});
            SetRenderTargets(previous);
        }
    }
    else
    {
        // Through memory as 8-bit RGBA.
        IssueBarrierIfWritten(destination->lastWrite, kBarrierPixelBuffer);
        // The last resort, for instance for a back buffer whose format family differs from the
        // destination's. The framebuffer bound for reading is still the one from step 2.
        std::vector<uint8_t> pixels(static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 4u);
        m_Wrapper.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        m_Wrapper.gl.glReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        UploadTextureSubData2D(color->textureID, pixels.data(), pixels.size(), 0, RectInt{0, 0, area.width, area.height}, kTexFormatRGBA32);
    }
    // 5. The temporary surface goes and the read binding returns.
    m_Wrapper.BindFramebuffer(1, readBefore);
    ReleaseTemporarySurface(temporary);
}

// ---- depth resolve ----

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase* depth, RenderSurfaceBase* texture)
{
    if (texture == nullptr || IsPlaceholderSurface(texture) || texture->colorSurface != 0)
        return;
    if (const TextureGLES* record = FindTextureGLES(texture->textureID))
        IssueBarrierIfWritten(record->lastWrite, kBarrierFramebuffer);
    FramebufferGLES& framebuffer = GetCurrentFramebuffer();
    framebuffer.ApplyPending();
    if (!GetGraphicsCaps().gles.hasFramebufferBlit)
    {
        ReportLogMessageOnce("OpenGL ES: this device has no framebuffer blits; depth is not resolved into textures", kLogModeWarning, 0);
        return;
    }
    // The applied framebuffer holds the depth to resolve; a depth surface outside it gets its own.
    const GLContextObjectGLES source = depth == nullptr || framebuffer.GetAppliedSetup().depth == depth
        ? framebuffer.GetBoundHandle()
        : framebuffer.GetFramebuffer(InitRenderTargetSetup(nullptr, depth));
    const GLContextObjectGLES target = framebuffer.GetFramebuffer(InitRenderTargetSetup(nullptr, texture));
    // The texture's size is used for both sides, so the depth source is expected to be as large.
    m_Wrapper.BlitFramebufferSameSize(source, 1, target, texture->width, texture->height, 1);
    // The draw binding returns to the applied framebuffer, so later draws do not land in the
    // resolve target.
    m_Wrapper.BindFramebuffer(0, framebuffer.GetBoundHandle());
}

// ---- mips ----

void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    if (surface != nullptr && !IsPlaceholderSurface(surface))
        GenerateTextureMips(surface->textureID);
}

void GfxDeviceGLES::GenerateTextureMips(TextureID texture)
{
    using namespace ReadbackGLESLocal;
    const TextureGLES* record = FindTextureGLES(texture);
    if (record == nullptr || record->name == 0 || record->mipCount <= 1)
        return;
    IssueBarrierIfWritten(record->lastWrite, kBarrierTextureUpdate);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A format outside the table gets no usage bits and so ends in the error report instead of
    // indexing past the array.
    const uint32_t usage = record->format > 0 && record->format < static_cast<int>(kGfxFormatCount) ? caps.formatUsage[record->format] : 0;
    // glGenerateMipmap filters, so it needs a format the driver can both filter and render.
    if ((usage & kUsageSample) != 0 && (usage & kUsageRender) != 0)
    {
        m_Wrapper.GenerateMipmaps(record->name, record->target);
        return;
    }
    // The blit route renders into each level, so it needs a renderable format, and it attaches
    // levels as GL_TEXTURE_2D, so other targets are refused.
    if ((usage & kUsageRender) == 0 || !caps.gles.hasFramebufferBlit || record->target != GL_TEXTURE_2D)
    {
        ReportLogMessageOnce(Format("GenerateMips: graphics format %d can be neither filtered and rendered nor blitted on this device; "
                                    "the mip levels are left as they are",
                                 record->format),
            kLogModeError, 0);
        return;
    }
    // An unfilterable format: each level is the nearest-sampled half of the one above.
    const GLContextObjectGLES drawBefore = m_Wrapper.GetFramebufferBinding(0);
    const GLContextObjectGLES readBefore = m_Wrapper.GetFramebufferBinding(1);
    // A blit copies from the read to the draw framebuffer, so two are needed: the first holds the
    // level above, the second the level being filled.
    GLContextObjectGLES levels[2] = {m_Wrapper.GenFramebuffer(), m_Wrapper.GenFramebuffer()};
    int width = std::max(record->width, 1), height = std::max(record->height, 1);
    // Levels are made in ascending order, since each reads the one before it. A 5 x 3 texture with
    // three levels gives 2 x 1, then 1 x 1; the lower limit of 1 keeps a side from reaching 0.
    for (int level = 1; level < record->mipCount; ++level)
    {
        const int nextWidth = std::max(width / 2, 1), nextHeight = std::max(height / 2, 1);
        m_Wrapper.BindFramebuffer(1, levels[0]);
        m_Wrapper.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, level - 1);
        m_Wrapper.BindFramebuffer(0, levels[1]);
        m_Wrapper.gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, level);
        // Nearest filtering suits formats that cannot be filtered; GL rejects GL_LINEAR for
        // integer ones.
        m_Wrapper.gl.glBlitFramebuffer(0, 0, width, height, 0, 0, nextWidth, nextHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        width = nextWidth, height = nextHeight;
    }
    // The earlier bindings return before the two framebuffers are deleted, because deleting a
    // bound framebuffer makes GL fall back to framebuffer 0.
    m_Wrapper.BindFramebuffer(1, readBefore);
    m_Wrapper.BindFramebuffer(0, drawBefore);
    m_Wrapper.DeleteFramebuffer(levels[0], drawBefore);
    m_Wrapper.DeleteFramebuffer(levels[1], drawBefore);
}

// ---- program names ----

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // static_cast checks nothing, so the implementation kind is tested first; labels for other
    // kinds, for unsupported programs and null names are dropped.
    if (program != nullptr && name != nullptr && program->GetImplementationKind() == 6 && program->IsSupported())
        static_cast<GlslGpuProgramGLES*>(program)->SetDebugLabel(name);
}
