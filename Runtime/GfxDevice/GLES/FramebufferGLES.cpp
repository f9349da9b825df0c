/*
 * Turns render target setups into GL framebuffer objects and controls when they are bound.
 * SetCurrentSetup finds or builds the framebuffer through a cache keyed by FramebufferKeyGLES but
 * only marks it pending; ApplyPending later binds it, sets viewport and scissor and handles
 * contents that need not be loaded. m_Current is the requested setup, m_Applied the one last bound
 * and m_Bound the GL binding as last known. Destroying a surface removes the framebuffers that use
 * it, and Fallback then moves to a setup that is still valid. GfxContextMapGLES keeps one such
 * object per GL context, because framebuffer names belong to a single context.
 */
#include "Runtime/GfxDevice/GLES/FramebufferGLES.h"

#include <algorithm>
#include <tuple>

#include "Runtime/GfxDevice/GLES/ClearGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace FramebufferGLESLocal
{
// The cast is unchecked, so the surface must really be a RenderSurfaceGLES. A null pointer stays
// null.
const RenderSurfaceGLES* AsGLES(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}

// Both operators compare through this one tuple, so ordering and equality cannot disagree. A field
// left out of it would let two different setups share one framebuffer.
auto KeyTie(const FramebufferKeyGLES& k)
{
    return std::tie(k.colorCount, k.colorTexture, k.colorBuffer, k.hasDepth, k.depthBuffer, k.depthTexture, k.stencilBuffer, k.mipLevel,
        k.slice, k.face);
}

bool SameRect(const RectInt& a, const RectInt& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Attaching renderbuffer 0 removes whatever image is attached at that point, texture or
// renderbuffer alike. The framebuffer must be bound to `target` when this is called.
void DetachAll(GLEntryPointsGLES& gl, GLenum target, const FramebufferKeyGLES& key)
{
    for (int i = 0; i < key.colorCount; ++i)
        gl.glFramebufferRenderbuffer(target, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i), GL_RENDERBUFFER, 0);
    if (key.hasDepth)
    {
        gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
}
} // namespace FramebufferGLESLocal

// The three numbers lie inside the range GraphicsFormatIsDepthGLES accepts, so a format with
// stencil also counts as a depth format.
bool GraphicsFormatHasStencilGLES(int graphicsFormat)
{
    return graphicsFormat == 89 || graphicsFormat == 91 || graphicsFormat == 92;
}

bool GraphicsFormatIsDepthGLES(int graphicsFormat)
{
    return graphicsFormat >= 87 && graphicsFormat <= 92;
}

// Reduces a setup to the GL names and the subresource that determine its attachments. Load and
// store actions stay out, so setups differing only in those share one framebuffer.
FramebufferKeyGLES::FramebufferKeyGLES(const RenderTargetSetup& setup)
{
    using FramebufferGLESLocal::AsGLES;
    colorCount = std::clamp(setup.colorCount, 0, 8);
    // A lone placeholder colour counts as no colour, which makes this the key of a depth-only
    // setup. Among several colours a placeholder keeps its slot.
    if (colorCount == 1 && IsPlaceholderSurface(setup.color[0]))
        colorCount = 0;
    for (int i = 0; i < colorCount; ++i)
    {
        if (setup.color[i] == nullptr)
            continue;
        // Both names are kept because GetFramebuffer attaches a surface either by its texture or
        // by its renderbuffer.
        colorTexture[i] = setup.color[i]->textureID.m_ID;
        colorBuffer[i] = AsGLES(setup.color[i])->buffer;
    }
    hasDepth = !IsPlaceholderSurface(setup.depth);
    if (hasDepth)
    {
        depthTexture = setup.depth->textureID.m_ID;
        depthBuffer = AsGLES(setup.depth)->buffer;
        stencilBuffer = AsGLES(setup.depth)->stencilBuffer;
    }
    // The same texture at another mip level, slice or face needs a framebuffer of its own: drawing
    // to faces 2 and 3 of a cubemap makes two cache entries.
    mipLevel = setup.mipLevel;
    slice = setup.depthSlice;
    face = setup.cubemapFace;
}

bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& other) const
{
    return FramebufferGLESLocal::KeyTie(*this) < FramebufferGLESLocal::KeyTie(other);
}

bool FramebufferKeyGLES::operator==(const FramebufferKeyGLES& other) const
{
    return FramebufferGLESLocal::KeyTie(*this) == FramebufferGLESLocal::KeyTie(other);
}

// Matches by GL name rather than by surface address. A name of 0 means none and is skipped;
// otherwise a surface without a renderbuffer would match each key that has an empty buffer slot.
bool FramebufferKeyGLES::Uses(const RenderSurfaceGLES& surface) const
{
    const uint32_t texture = surface.textureID.m_ID;
    for (int i = 0; i < colorCount; ++i)
        if ((texture != 0 && colorTexture[i] == texture) || (surface.buffer != 0 && colorBuffer[i] == surface.buffer))
            return true;
    if (!hasDepth)
        return false;
    return (texture != 0 && depthTexture == texture) || (surface.buffer != 0 && (depthBuffer == surface.buffer || stencilBuffer == surface.buffer)) ||
        (surface.stencilBuffer != 0 && stencilBuffer == surface.stencilBuffer);
}

// A null colour gives a depth-only setup with colorCount 0. The face of -1 stands for no
// particular face, and AttachTexture clamps it to face 0 if the surface is a cubemap.
RenderTargetSetup InitRenderTargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    setup.depthSlice = 0;
    setup.flags = 0;
    return setup;
}

FramebufferGLES::FramebufferGLES(GfxDeviceGLES& device, GLWrapperGLES& wrapper, GfxContextGLES& owner)
    : m_Device(device), m_Wrapper(wrapper)
{
    m_BackBufferColor.samples = 1;
    m_BackBufferColor.colorSurface = 1;
    m_BackBufferColor.backBuffer = 1;
    m_BackBufferColor.dimension = 2;
    m_BackBufferDepth.samples = 1;
    m_BackBufferDepth.backBuffer = 1;
    m_BackBufferDepth.dimension = 2;
    // The setup points at this object's own two surface members, so the object must stay at one
    // address for as long as the setup is in use.
    m_BackBufferSetup = InitRenderTargetSetup(&m_BackBufferColor, &m_BackBufferDepth);
    m_BackBufferHandle = {0, owner.handle};
    // Name 0 is the context's default framebuffer. With it in the cache, GetFramebuffer finds the
    // back buffer like any other setup and does not build an object for it.
    m_Cache[FramebufferKeyGLES(m_BackBufferSetup)] = m_BackBufferHandle;
    m_Current = m_Applied = m_BackBufferSetup;
    m_CurrentHandle = m_BackBufferHandle;
    m_CurrentValid = true;
}

FramebufferGLES::~FramebufferGLES()
{
    // Only framebuffers of the current context can be deleted; the others go with their context.
    for (auto& entry : m_Cache)
        if (entry.second.name != 0 && entry.second.context == m_Wrapper.GetCurrentContext() && entry.second != m_BackBufferHandle)
            m_Wrapper.DeleteFramebuffer(entry.second, GLContextObjectGLES{0, m_Wrapper.GetCurrentContext()});
}

// Attaches one level of a texture to the framebuffer now bound for drawing. The surface's
// dimension, the requested slice and the available entry points select the GL call. `multiview` is
// only ever raised here, so the caller has to start it at false.
void FramebufferGLES::AttachTexture(GLenum attachment, const RenderSurfaceGLES& surface, const TextureGLES& texture,
    const RenderTargetSetup& setup, bool& multiview)
{
    GLEntryPointsGLES& gl = m_Wrapper.gl;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target = m_Wrapper.GetTranslationTables().GetFramebufferTarget(0);
    int level = setup.mipLevel;
    if (level != 0 && !caps.gles.hasRenderToMipLevels)
    {
        ReportLogMessage("Warning: Rendering to mipmap levels other than zero is not supported on this device", 0, __FILE__, __LINE__,
            kLogModeWarning);
        level = 0;
    }
    // The inner max keeps the upper bound at 0 or more, as std::clamp requires. With 4 mips in the
    // texture and 1 in the surface, a request for level 5 becomes max(4, 1) - 1 = 3.
    level = std::clamp(level, 0, std::max(texture.mipCount, std::max(surface.mipCount, 1)) - 1);
    switch (surface.dimension)
    {
        case 4:
            // A depthSlice of -1 asks for all layers at once. Where glFramebufferTexture is
            // missing, a single face is attached instead.
            if (setup.depthSlice == -1 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(target, attachment, texture.name, level);
            else
            {
                const int face = std::clamp(setup.cubemapFace, 0, 5);
                gl.glFramebufferTexture2D(target, attachment, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), texture.name, level);
            }
            break;
        case 3:
        case 5:
        case 6:
            // Multiview is chosen only for dimension 5 with the whole array requested, and it
            // exposes volumeDepth views from layer 0. Failing that, -1 means a layered attachment,
            // or layer 0 where the entry point for that is missing.
            if (surface.dimension == 5 && setup.depthSlice == -1 && (surface.flags & kSurfaceFlagMultiview) != 0 && caps.gles.hasMultiview &&
                gl.glFramebufferTextureMultiviewOVR != nullptr)
            {
                multiview = true;
                gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, attachment, texture.name, level, 0, surface.volumeDepth);
            }
            else if (setup.depthSlice == -1 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(target, attachment, texture.name, level);
            else
                gl.glFramebufferTextureLayer(target, attachment, texture.name, level, std::max(setup.depthSlice, 0));
            break;
        default:
            // Multisampled textures have no mip chain, so the level is fixed at 0.
            if ((surface.flags & kSurfaceFlagMultisampledTexture) != 0)
                gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D_MULTISAMPLE, texture.name, 0);
            else if (surface.samples > 1 && caps.hasMultiSampleAutoResolve && gl.glFramebufferTexture2DMultisample != nullptr)
                gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture.name, level, surface.samples);
            else
                gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture.name, level);
            break;
    }
}

// Returns the cached framebuffer for the setup or builds one. The GL binding is the same
// afterwards as before, so m_Bound stays right and the caller still has to bind the result.
GLContextObjectGLES FramebufferGLES::GetFramebuffer(const RenderTargetSetup& setup)
{
    using FramebufferGLESLocal::AsGLES;
    const FramebufferKeyGLES key(setup);
    auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;

    GLEntryPointsGLES& gl = m_Wrapper.gl;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target = m_Wrapper.GetTranslationTables().GetFramebufferTarget(0);
    const GLContextObjectGLES framebuffer = m_Wrapper.GenFramebuffer();
    // Attachment calls act on the bound framebuffer, so the new one has to be bound while it is
    // built; the old binding is put back at the end.
    const GLContextObjectGLES previous = m_Wrapper.GetFramebufferBinding(0);
    m_Wrapper.BindFramebuffer(0, framebuffer);

    bool multiview = false;
    GLenum drawBuffers[8] = {};
    for (int i = 0; i < key.colorCount; ++i)
    {
        // Placeholders keep their position as GL_NONE, so shader output i still goes to slot i.
        // Real surfaces in slots 0 and 2 give attachment 0, none, attachment 2.
        drawBuffers[i] = GL_NONE;
        const RenderSurfaceBase* color = setup.color[i];
        if (IsPlaceholderSurface(color))
            continue;
        const RenderSurfaceGLES& surface = *AsGLES(color);
        const GLenum attachment = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
        drawBuffers[i] = attachment;
        const TextureGLES* texture = FindTextureGLES(surface.textureID);
        // A surface with no live texture, or with format 0, is attached through its renderbuffer
        // name.
        if (texture != nullptr && texture->name != 0 && surface.graphicsFormat != 0)
            AttachTexture(attachment, surface, *texture, setup, multiview);
        else
            gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface.buffer);
    }
    if (key.hasDepth)
    {
        const RenderSurfaceGLES& surface = *AsGLES(setup.depth);
        const bool stencil = GraphicsFormatHasStencilGLES(surface.graphicsFormat);
        const TextureGLES* texture = FindTextureGLES(surface.textureID);
        if (texture != nullptr && texture->name != 0)
        {
            AttachTexture(GL_DEPTH_ATTACHMENT, surface, *texture, setup, multiview);
            if (stencil && !caps.gles.hasBuggyDepthCubemap)
            {
                // A separate stencil renderbuffer takes precedence. Without one, the depth texture
                // itself carries the stencil and is attached a second time.
                if (surface.stencilBuffer != 0)
                    gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface.stencilBuffer);
                else
                    AttachTexture(GL_STENCIL_ATTACHMENT, surface, *texture, setup, multiview);
            }
            else
                gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        else
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.buffer);
            // With buffer 7 and no separate stencil buffer, a depth-stencil format attaches 7 at
            // both points. With stencilBuffer 9 the stencil point gets 9, and a format without
            // stencil gets 0.
            const GLuint stencilBuffer = stencil ? (surface.stencilBuffer != 0 ? surface.stencilBuffer : surface.buffer) : 0;
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilBuffer);
        }
    }
    // The draw buffer list is part of the framebuffer object, so setting it once here lasts as
    // long as the object does. For a depth-only setup it has to be turned off explicitly, because
    // a new framebuffer draws to colour attachment 0 by default and nothing is attached there.
    if (key.colorCount > 0 && caps.gles.hasDrawBuffers && gl.glDrawBuffers != nullptr)
        gl.glDrawBuffers(key.colorCount, drawBuffers);
    else if (key.colorCount == 0 && caps.gles.hasDrawBuffersNone && gl.glDrawBuffers != nullptr)
    {
        const GLenum none = GL_NONE;
        gl.glDrawBuffers(1, &none);
    }

    m_Wrapper.BindFramebuffer(0, previous);
    m_Cache[key] = framebuffer;
    return framebuffer;
}

// Records the setup and resolves its framebuffer, but leaves the binding to ApplyPending. Viewport
// and scissor go back to the full size of the first colour, or of the depth surface if there is no
// colour, so a caller wanting other rectangles must set them after this call.
void FramebufferGLES::SetCurrentSetup(const RenderTargetSetup& setup)
{
    // Has to come first: it reads the store actions of the outgoing setup, which the next line
    // overwrites.
    ExecutePendingDiscards();
    m_Current = setup;
    m_CurrentValid = true;
    m_ApplyPending = true;
    const RenderSurfaceBase* first = setup.colorCount > 0 && setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    const int width = first != nullptr ? first->width : 0;
    const int height = first != nullptr ? first->height : 0;
    m_RequestedViewport = RectInt{0, 0, width, height};
    m_RequestedScissor = RectInt{0, 0, width, height};
    m_CurrentHandle = GetFramebuffer(setup);
}

// Issues a GL call only for a rectangle that differs from the one last sent. This is right only
// while the applied copies match GL, which is why ForgetAppliedRectangles exists.
void FramebufferGLES::ApplyViewportAndScissor()
{
    const RectInt& v = m_RequestedViewport;
    if (!FramebufferGLESLocal::SameRect(m_AppliedViewport, v))
    {
        m_Wrapper.gl.glViewport(v.x, v.y, v.width, v.height);
        m_AppliedViewport = v;
    }
    const RectInt& s = m_RequestedScissor;
    if (!FramebufferGLESLocal::SameRect(m_AppliedScissor, s))
    {
        m_Wrapper.gl.glScissor(s.x, s.y, s.width, s.height);
        m_AppliedScissor = s;
    }
}

// Binds either the back buffer or the current setup at once and brings the rectangles up to date.
// It does not clear m_ApplyPending; ApplyPending does that itself.
void FramebufferGLES::Bind(bool backBuffer)
{
    m_Applied = backBuffer ? m_BackBufferSetup : m_Current;
    const GLContextObjectGLES handle = backBuffer ? m_BackBufferHandle : m_CurrentHandle;
    m_Wrapper.BindFramebuffer(0, handle);
    m_Bound = handle;
    m_AppliedValid = true;
    ApplyViewportAndScissor();
}

// Does the work SetCurrentSetup put off. Calling it again with nothing pending costs nothing.
void FramebufferGLES::ApplyPending()
{
    if (!m_ApplyPending)
        return;
    Bind(false);
    m_Device.RegenerateListedMips();

    bool colors[8] = {};
    bool anyColor = false;
    for (int i = 0; i < std::clamp(m_Applied.colorCount, 0, 8); ++i)
    {
        RenderSurfaceBase* surface = m_Applied.color[i];
        if (surface == nullptr)
            continue;
        // The surface or the setup may ask for the old contents to be dropped. Both are switched
        // to load once this is noted, in m_Current as well, since Bind copies from there.
        // Otherwise a rebind of the same setup, for instance after MarkDirty, would throw away
        // what had been drawn in between.
        if (surface->loadAction == kGfxLoadActionDontCare || m_Applied.colorLoadAction[i] == kGfxLoadActionDontCare)
        {
            colors[i] = anyColor = true;
            surface->loadAction = kGfxLoadActionLoad;
            m_Applied.colorLoadAction[i] = m_Current.colorLoadAction[i] = kGfxLoadActionLoad;
        }
        AddPendingMipmapSurface(m_Device, surface);
    }
    bool depth = false;
    if (m_Applied.depth != nullptr &&
        (m_Applied.depth->loadAction == kGfxLoadActionDontCare || m_Applied.depthLoadAction == kGfxLoadActionDontCare))
    {
        depth = true;
        m_Applied.depth->loadAction = kGfxLoadActionLoad;
        m_Applied.depthLoadAction = m_Current.depthLoadAction = kGfxLoadActionLoad;
    }
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // Invalidating and clearing are alternatives, and invalidation wins if both flags are set.
    if (gles.invalidateDontCareAttachments && (anyColor || depth))
        Invalidate(colors, depth);
    else if (gles.clearDontCareAttachments && (colors[0] || depth))
        ClearWithFullWriteMasks(m_Wrapper, GetCurrentDeviceStateGLES(), colors[0] && !IsPlaceholderSurface(m_Applied.color[0]),
            depth && !IsPlaceholderSurface(m_Applied.depth), depth && !IsPlaceholderSurface(m_Applied.depth), ColorRGBAf(0, 0, 0, 1), 0, 1.0f);
    m_ApplyPending = false;
}

// While a setup is pending, the rectangle is only stored, because the previous framebuffer may
// still be bound; Bind sends it later.
void FramebufferGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_ApplyPending)
        ApplyViewportAndScissor();
}

// Follows the same rule as SetViewport.
void FramebufferGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_ApplyPending)
        ApplyViewportAndScissor();
}

// Drops what this object assumes about the GL state: the next ApplyPending binds again, and both
// rectangles are sent anew.
void FramebufferGLES::MarkDirty()
{
    m_ApplyPending = true;
    m_Bound = m_Wrapper.GetFramebufferBinding(0);
    ForgetAppliedRectangles();
}

void FramebufferGLES::ForgetAppliedRectangles()
{
    // GL accepts no negative width or height, so a proper request cannot equal this value and the
    // next comparison is bound to fail.
    m_AppliedViewport = RectInt{-1, -1, -1, -1};
    m_AppliedScissor = RectInt{-1, -1, -1, -1};
}

// Tells the driver that the contents of the chosen attachments of the bound framebuffer are no
// longer needed. It relies on m_Bound and m_Applied describing that framebuffer, and does nothing
// where the capability or entry point is absent.
void FramebufferGLES::Invalidate(const bool colors[8], bool depth)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer || m_Wrapper.gl.glInvalidateFramebuffer == nullptr)
        return;
    const bool defaultFramebuffer = m_Bound.name == 0;
    // Room for eight colours plus depth and stencil.
    GLenum attachments[10];
    int count = 0;
    // GL names the buffers of the default framebuffer differently from the attachments of a
    // framebuffer object, hence the two sets of constants.
    for (int i = 0; i < 8; ++i)
        if (colors[i])
            attachments[count++] = defaultFramebuffer ? GL_COLOR : static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
    // For the default framebuffer, depth and stencil are named only if the applied depth surface
    // has a depth format.
    if (depth && (!defaultFramebuffer || (m_Applied.depth != nullptr && GraphicsFormatIsDepthGLES(FramebufferGLESLocal::AsGLES(m_Applied.depth)->graphicsFormat))))
    {
        attachments[count++] = defaultFramebuffer ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        attachments[count++] = defaultFramebuffer ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (count > 0)
        m_Wrapper.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

// With onlyBackBuffer set, this acts only while the back buffer is bound. Otherwise it drops the
// colours, depth and stencil of the applied setup, whichever framebuffer that is.
void FramebufferGLES::DiscardBackBuffer(bool onlyBackBuffer)
{
    if (!GetGraphicsCaps().gles.hasDiscardFramebuffer)
        return;
    if (onlyBackBuffer)
    {
        if (!(m_Bound == m_BackBufferHandle))
            return;
        // At frame end the colour is still to be presented: only depth and stencil go.
        const bool none[8] = {};
        Invalidate(none, true);
        return;
    }
    bool all[8];
    std::fill(std::begin(all), std::end(all), false);
    for (int i = 0; i < std::clamp(m_Applied.colorCount, 0, 8); ++i)
        all[i] = true;
    Invalidate(all, true);
}

// Carries out "don't care" store actions when a setup is being left. Each such action is reset to
// store as it is read, so one request leads to at most one discard.
void FramebufferGLES::ExecutePendingDiscards()
{
    bool colors[8] = {};
    bool any = false;
    for (int i = 0; i < std::clamp(m_Current.colorCount, 0, 8); ++i)
        if (m_Current.color[i] != nullptr && m_Current.color[i]->storeAction == kGfxStoreActionDontCare)
        {
            colors[i] = any = true;
            m_Current.color[i]->storeAction = kGfxStoreActionStore;
        }
    bool depth = false;
    if (m_Current.depth != nullptr && m_Current.depth->storeAction == kGfxStoreActionDontCare)
    {
        depth = any = true;
        m_Current.depth->storeAction = kGfxStoreActionStore;
    }
    // Invalidate acts on the bound framebuffer. If the current setup was not the one bound, the
    // call would hit the contents of another, so the request is dropped.
    if (any && m_AppliedValid && m_Bound == m_CurrentHandle)
        Invalidate(colors, depth);
}

// Enters an existing GL framebuffer under the setup's key, replacing an earlier entry for that
// key. The handle is also listed as a display framebuffer, which lets ForgetDisplaySurface drop it
// without deleting it.
void FramebufferGLES::RegisterFramebuffer(const RenderTargetSetup& setup, GLuint name, GLContextHandle context)
{
    const GLContextObjectGLES handle{name, context};
    m_Cache[FramebufferKeyGLES(setup)] = handle;
    if (std::find(m_DisplayFramebuffers.begin(), m_DisplayFramebuffers.end(), handle) == m_DisplayFramebuffers.end())
        m_DisplayFramebuffers.push_back(handle);
}

// Clears pointers to the surface out of both setups and marks the affected ones invalid. Nothing
// is rebound here; Fallback acts on the flags later.
void FramebufferGLES::ForgetInSetups(const RenderSurfaceGLES& surface)
{
    for (RenderTargetSetup* setup : {&m_Current, &m_Applied})
    {
        bool used = false;
        for (int i = 0; i < std::clamp(setup->colorCount, 0, 8); ++i)
            if (setup->color[i] == &surface)
                setup->color[i] = nullptr, used = true;
        if (setup->depth == &surface)
            setup->depth = nullptr, used = true;
        if (used && setup == &m_Current)
            m_CurrentValid = false;
        if (used && setup == &m_Applied)
            m_AppliedValid = false;
    }
}

void FramebufferGLES::ForgetDisplaySurface(const RenderSurfaceGLES& surface)
{
    // The display's framebuffers (and the back buffer's) leave the cache without being deleted...
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        const bool display = it->second == m_BackBufferHandle ||
            std::find(m_DisplayFramebuffers.begin(), m_DisplayFramebuffers.end(), it->second) != m_DisplayFramebuffers.end();
        if (display && it->first.Uses(surface))
        {
            // The handle leaves the list before the cache entry is erased, because it->second is
            // gone afterwards.
            m_DisplayFramebuffers.erase(std::remove(m_DisplayFramebuffers.begin(), m_DisplayFramebuffers.end(), it->second), m_DisplayFramebuffers.end());
            it = m_Cache.erase(it);
        }
        else
            ++it;
    }
    // ...those made here for the surface are deleted.
    DeleteFramebuffersWhere([](const FramebufferKeyGLES& key, const void* s) { return key.Uses(*static_cast<const RenderSurfaceGLES*>(s)); },
        &surface, true);
    // The setups must be marked before Fallback runs, since it decides by their valid flags.
    ForgetInSetups(surface);
    m_Bound = m_Wrapper.GetFramebufferBinding(0);
    Fallback();
}

// Replaces the back buffer's description and handle. The surfaces are copied into the members, and
// a null argument leaves the old one in place.
void FramebufferGLES::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth, GLContextObjectGLES handle)
{
    // The old back buffer's key no longer names it.
    m_Cache.erase(FramebufferKeyGLES(m_BackBufferSetup));
    if (color != nullptr)
        m_BackBufferColor = *FramebufferGLESLocal::AsGLES(color);
    if (depth != nullptr)
        m_BackBufferDepth = *FramebufferGLESLocal::AsGLES(depth);
    m_BackBufferColor.backBuffer = 1;
    m_BackBufferColor.colorSurface = 1;
    m_BackBufferDepth.backBuffer = 1;
    m_BackBufferDepth.colorSurface = 0;
    m_BackBufferSetup = InitRenderTargetSetup(&m_BackBufferColor, &m_BackBufferDepth);
    m_Cache[FramebufferKeyGLES(m_BackBufferSetup)] = handle;
    // Must be read before the handle changes. A current setup that was the back buffer is then set
    // again, so that its handle and rectangles follow the new one.
    const bool wasBackBuffer = m_CurrentHandle == m_BackBufferHandle;
    m_BackBufferHandle = handle;
    if (wasBackBuffer)
        SetCurrentSetup(m_BackBufferSetup);
}

// Compares surface addresses, whereas FramebufferKeyGLES::Uses compares GL names. A null surface
// would match an empty slot.
bool FramebufferGLES::SetupUses(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    for (int i = 0; i < std::clamp(setup.colorCount, 0, 8); ++i)
        if (setup.color[i] == surface)
            return true;
    return setup.depth == surface;
}

// Restores a usable state from the two valid flags. If only the applied setup is lost, the current
// one is bound at once. If both are lost, the back buffer becomes current and is bound at once. If
// only the current one is lost, the back buffer becomes current but its bind waits for
// ApplyPending.
void FramebufferGLES::Fallback()
{
    if (!m_AppliedValid)
    {
        if (m_CurrentValid)
            Bind(false);
        else
        {
            m_Current = m_BackBufferSetup;
            m_CurrentHandle = m_BackBufferHandle;
            m_CurrentValid = true;
            m_RequestedViewport = RectInt{0, 0, m_BackBufferColor.width, m_BackBufferColor.height};
            m_RequestedScissor = m_RequestedViewport;
            Bind(true);
        }
    }
    else if (!m_CurrentValid)
        SetCurrentSetup(m_BackBufferSetup);
}

// Deletes each cached framebuffer whose key the callback accepts, passing `context` through to it.
// Name 0 is left alone, and so is the back buffer if skipDefault is set. m_Bound is not updated
// here, so callers read the binding again afterwards.
void FramebufferGLES::DeleteFramebuffersWhere(bool (*match)(const FramebufferKeyGLES&, const void*), const void* context, bool skipDefault)
{
    GLEntryPointsGLES& gl = m_Wrapper.gl;
    const GLenum target = m_Wrapper.GetTranslationTables().GetFramebufferTarget(0);
    const GLContextObjectGLES previous = m_Wrapper.GetFramebufferBinding(0);
    bool previousDeleted = false;
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        // Copied, because the cache entry is erased further down while the handle is still being
        // compared and deleted.
        GLContextObjectGLES handle = it->second;
        if (!match(it->first, context) || handle.name == 0 || (skipDefault && handle == m_BackBufferHandle))
        {
            ++it;
            continue;
        }
        m_Wrapper.BindFramebuffer(0, handle);
        FramebufferGLESLocal::DetachAll(gl, target, it->first);
        previousDeleted = previousDeleted || handle == previous;
        // Keeps the current handle from naming a deleted framebuffer, which a later Bind would
        // otherwise use.
        if (handle == m_CurrentHandle)
            m_CurrentHandle = m_BackBufferHandle;
        m_Wrapper.DeleteFramebuffer(handle, m_BackBufferHandle);
        it = m_Cache.erase(it);
    }
    // The earlier binding can be put back only if it survived the loop; if not, the back buffer
    // takes its place.
    m_Wrapper.BindFramebuffer(0, previousDeleted ? m_BackBufferHandle : previous);
}

// Removes the surface's framebuffers right away and moves off any setup that used it. The setups
// keep their pointers to the surface until Fallback replaces them, so the surface must stay alive
// until this returns.
void FramebufferGLES::DestroySurfaceCurrent(RenderSurfaceGLES& surface)
{
    DeleteFramebuffersWhere([](const FramebufferKeyGLES& key, const void* s) { return key.Uses(*static_cast<const RenderSurfaceGLES*>(s)); },
        &surface, false);
    m_Bound = m_Wrapper.GetFramebufferBinding(0);
    const bool currentUsed = SetupUses(m_Current, &surface);
    const bool appliedUsed = SetupUses(m_Applied, &surface);
    if (currentUsed)
    {
        ReportLogMessage("RenderTexture warning: Destroying active render texture. Switching to main context.", 0, __FILE__, __LINE__,
            kLogModeError);
        m_CurrentValid = false;
    }
    if (appliedUsed)
        m_AppliedValid = false;
    Fallback();
}

// Clears the surface from the setups but leaves the GL work to RunQueuedDeletions. Names are
// queued instead of the pointer, so the surface itself is not needed by then. The valid flags stay
// down until Fallback next runs, as it does in OnContextActivated.
void FramebufferGLES::DestroySurfaceDeferred(RenderSurfaceGLES& surface)
{
    ForgetInSetups(surface);
    if (surface.textureID.IsValid())
        m_QueuedTextures.push_back(surface.textureID.m_ID);
    for (GLuint buffer : {surface.buffer, surface.stencilBuffer})
        if (buffer != 0)
            m_QueuedBuffers.push_back(buffer);
}

// Deletes the framebuffers built on the queued names; the textures and renderbuffers themselves
// are not deleted here. It needs the owning context to be current.
void FramebufferGLES::RunQueuedDeletions()
{
    for (uint32_t texture : m_QueuedTextures)
        DeleteFramebuffersWhere(
            [](const FramebufferKeyGLES& key, const void* t) {
                const uint32_t id = *static_cast<const uint32_t*>(t);
                for (int i = 0; i < key.colorCount; ++i)
                    if (key.colorTexture[i] == id)
                        return true;
                return key.hasDepth && key.depthTexture == id;
            },
            &texture, false);
    for (GLuint buffer : m_QueuedBuffers)
        DeleteFramebuffersWhere(
            [](const FramebufferKeyGLES& key, const void* b) {
                const GLuint name = *static_cast<const GLuint*>(b);
                for (int i = 0; i < key.colorCount; ++i)
                    if (key.colorBuffer[i] == name)
                        return true;
                return key.hasDepth && (key.depthBuffer == name || key.stencilBuffer == name);
            },
            &buffer, true);
    m_QueuedTextures.clear();
    m_QueuedBuffers.clear();
    m_Bound = m_Wrapper.GetFramebufferBinding(0);
}

// Brings the tracked state back in line with GL when the context becomes current, then catches up
// on deletions queued by DestroySurfaceDeferred. The back buffer's actions are reset first, so
// that an old "don't care" cannot discard its contents when it is set again at the end.
void FramebufferGLES::OnContextActivated()
{
    m_BackBufferColor.loadAction = m_BackBufferDepth.loadAction = kGfxLoadActionLoad;
    m_BackBufferColor.storeAction = m_BackBufferDepth.storeAction = kGfxStoreActionStore;
    m_ApplyPending = true;
    m_Bound = m_Wrapper.GetFramebufferBinding(0);
    ForgetAppliedRectangles();
    Fallback();
    RunQueuedDeletions();
    // The context starts on its own back buffer.
    SetCurrentSetup(m_BackBufferSetup);
}

GfxContextMapGLES::~GfxContextMapGLES() = default;

// Makes a context current and returns its record, creating one the first time a handle is seen.
// The first record created becomes the master.
GfxContextGLES& GfxContextMapGLES::MakeCurrent(GLWrapperGLES& wrapper, GLContextHandle handle)
{
    // The marker asks for the master context. Before there is one, it stands for the GL context
    // that is current at the moment, which then becomes the master if it is new.
    if (handle == kMasterContextMarker)
    {
        if (!m_Contexts.empty() && m_Master != nullptr)
        {
            m_CurrentHandle = m_MasterHandle;
            m_Current = m_Master;
            wrapper.SetCurrentContext(m_MasterHandle);
            return *m_Master;
        }
        handle = GetCurrentGLContext();
    }
    // Comes before the record is built, because the framebuffer object and the vertex array must
    // be created in the new context.
    wrapper.SetCurrentContext(handle);
    if (handle != m_CurrentHandle || m_Current == nullptr)
    {
        auto found = m_Contexts.find(handle);
        if (found == m_Contexts.end())
        {
            auto record = std::make_unique<GfxContextGLES>();
            // Set before the FramebufferGLES is constructed, as its constructor reads the handle
            // for the back buffer.
            record->handle = handle;
            record->wrapper = &wrapper;
            record->framebuffer = std::make_unique<FramebufferGLES>(m_Device, wrapper, *record);
            if (GetGraphicsCaps().gles.hasVertexArrayObject && wrapper.gl.glGenVertexArrays != nullptr)
                record->vertexArray = wrapper.GenVertexArray();
            // Records live on the heap, so m_Current and m_Master stay valid when the map moves
            // its entries.
            found = m_Contexts.emplace(handle, std::move(record)).first;
            if (m_Master == nullptr)
            {
                m_Master = found->second.get();
                m_MasterHandle = handle;
            }
        }
        m_CurrentHandle = handle;
        m_Current = found->second.get();
    }
    return *m_Current;
}

// Returns an empty handle if no context has been made current. A vertex array that GL no longer
// recognises is replaced by a new one, while name 0 means none was created for this context and is
// returned as it is.
GLContextObjectGLES GfxContextMapGLES::CurrentVertexArray()
{
    if (m_Current == nullptr)
        return {};
    GLWrapperGLES& wrapper = *m_Current->wrapper;
    if (m_Current->vertexArray.name != 0 && !wrapper.IsVertexArray(m_Current->vertexArray))
        m_Current->vertexArray = wrapper.GenVertexArray();
    return m_Current->vertexArray;
}
