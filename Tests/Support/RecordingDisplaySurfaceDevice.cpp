/*
 * Implements the display-surface device as a trace writer: operations turn into lines of text
 * through Record, which names surfaces by the labels Label hands out. Surfaces are heap records
 * held in two lists, one for ownership and one for numbering. Metal textures given to WrapMetal
 * are kept per surface so that GetMetalSurface can return them, while extensions, statistics and
 * thread ownership are answered from public members a test can set. BindFramebuffer is the
 * exception, since it reaches real GL.
 */
#include "Tests/Support/RecordingDisplaySurfaceDevice.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "Platform/EGL/EAGLContext.h"

RecordingDisplaySurfaceDevice::~RecordingDisplaySurfaceDevice()
{
    // Frees only the surfaces that were never destroyed, because DestroySurface takes its surface
    // out of this list before deleting it.
    for (RenderSurfaceBase* surface : live)
        delete surface;
}

bool RecordingDisplaySurfaceDevice::IsThreadOwner()
{
    Record(ownsThread ? "IsThreadOwner yes" : "IsThreadOwner no");
    return ownsThread;
}

void RecordingDisplaySurfaceDevice::AcquireThreadOwnership()
{
    Record("AcquireThreadOwnership");
    ownsThread = true;
}

void RecordingDisplaySurfaceDevice::ReleaseThreadOwnership()
{
    Record("ReleaseThreadOwnership");
    ownsThread = false;
}

RenderSurfaceBase* RecordingDisplaySurfaceDevice::NewSurface(int api, bool isColor)
{
    auto* surface = new RenderSurfaceBase();
    surface->colorSurface = isColor ? 1 : 0;
    live.push_back(surface);
    // This list is not trimmed when a surface dies, so the position of a surface, and with it its
    // label, does not shift. The first surface is "s0", the second "s1".
    made.push_back(surface);
    Record(std::string("NewSurface ") + std::to_string(api) + (isColor ? " color" : " depth"), surface);
    return surface;
}

void RecordingDisplaySurfaceDevice::DestroySurface(RenderSurfaceBase* surface)
{
    Record("DestroySurface", surface);
    // Both the Metal entry and the live entry must go before the delete, or the destructor would
    // delete the surface a second time.
    metalSurfaces.erase(surface);
    live.erase(std::remove(live.begin(), live.end(), surface), live.end());
    delete surface;
}

void RecordingDisplaySurfaceDevice::WrapGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture, uint32_t renderbuffer, uint32_t format)
{
    Record("WrapGLES " + std::to_string(texture) + " " + std::to_string(renderbuffer) + " " + std::to_string(format), surface);
}

void RecordingDisplaySurfaceDevice::SetFramebufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    Record("SetFramebufferSurfaces " + std::to_string(framebuffer), color, depth);
}

void RecordingDisplaySurfaceDevice::BlitGLES(RenderSurfaceBase* source, float texelWidth, float texelHeight)
{
    lastTexelWidth = texelWidth;
    lastTexelHeight = texelHeight;
    Record("BlitGLES", source);
}

void RecordingDisplaySurfaceDevice::NotifyCurrentContext(EAGLContext*)
{
    // Counted but not traced, so context changes do not appear among the lines a test compares.
    ++contextNotifications;
}

bool RecordingDisplaySurfaceDevice::HasExtension(const char* name)
{
    Record(std::string("HasExtension ") + name);
    return std::find(extensions.begin(), extensions.end(), name) != extensions.end();
}

void RecordingDisplaySurfaceDevice::GetFrameStatistics(ShellFrameStatistics& out)
{
    Record("GetFrameStatistics");
    out = statistics;
}

std::string RecordingDisplaySurfaceDevice::Label(const RenderSurfaceBase* surface) const
{
    if (surface == nullptr)
        return "null";
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i] == surface)
            return "s" + std::to_string(i);
    return "?";
}

void RecordingDisplaySurfaceDevice::Record(const std::string& call, const RenderSurfaceBase* a, const RenderSurfaceBase* b)
{
    std::string line = call;
    // A null first surface is written out only when a second one follows, which keeps the two
    // positions apart: (null, s1) gives "SetBackBuffer null s1", (s0, null) gives "SetBackBuffer
    // s0", and two nulls give the bare name.
    if (a != nullptr || b != nullptr)
        line += " " + Label(a);
    if (b != nullptr)
        line += " " + Label(b);
    trace.push_back(line);
}

void RecordingDisplaySurfaceDevice::BindFramebuffer(int which, uint32_t framebuffer)
{
    // GL calls need a current context, so without one the bind is skipped. A which of 1 selects
    // the read framebuffer and other values the draw framebuffer.
    if (EAGLContext::CurrentContext() != nullptr)
        glBindFramebuffer(which == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
}

void RecordingDisplaySurfaceDevice::WrapMetal(RenderSurfaceBase* surface, bool isColor, const MetalSurfaceTextures& textures)
{
    // Wrapping a surface again replaces its whole earlier record.
    metalSurfaces[surface] = textures;
    Record(std::string("WrapMetal ") + (isColor ? "color" : "depth") + (textures.resolveTexture != nullptr ? " resolve" : "") +
            (textures.stencilTexture != nullptr ? " stencil" : "") + (textures.displaySurface != nullptr ? " display" : ""),
        surface);
}

MetalSurfaceTextures RecordingDisplaySurfaceDevice::GetMetalSurface(RenderSurfaceBase* surface)
{
    auto it = metalSurfaces.find(surface);
    return it != metalSurfaces.end() ? it->second : MetalSurfaceTextures();
}

void RecordingDisplaySurfaceDevice::ClearMetalDisplaySurface(RenderSurfaceBase* surface)
{
    Record("ClearMetalDisplaySurface", surface);
    auto it = metalSurfaces.find(surface);
    // Only the display surface pointer is dropped; the textures recorded with it stay available
    // through GetMetalSurface.
    if (it != metalSurfaces.end())
        it->second.displaySurface = nullptr;
}

void RecordingDisplaySurfaceDevice::SetMetalBlitTexture(TextureID, MTLTexture* texture)
{
    Record("SetMetalBlitTexture");
    blitShown = texture;
}

void RecordingDisplaySurfaceDevice::BlitMetal(TextureID, MTLTexture* source, MTLTexture* screen, float texelWidth, float texelHeight, bool)
{
    Record("BlitMetal");
    lastTexelWidth = texelWidth;
    lastTexelHeight = texelHeight;
    lastBlitSource = source;
    lastBlitScreen = screen;
}
