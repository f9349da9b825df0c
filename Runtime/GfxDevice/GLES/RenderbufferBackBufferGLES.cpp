/*
 * Wraps a colour renderbuffer supplied by the caller in a framebuffer that takes the place of the
 * device's back buffer. Create adds a depth-stencil renderbuffer, builds and checks the
 * framebuffer, then registers both surfaces with the framebuffer code; ReadPixels copies the
 * picture out, and Destroy undoes the registration before freeing. The colour renderbuffer stays
 * the caller's: it is neither made nor deleted here.
 */
#include "Runtime/GfxDevice/GLES/RenderbufferBackBufferGLES.h"

#include "Runtime/GfxDevice/GLES/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
RenderSurfaceGLES* MakeSurface(GfxDeviceGLES& device, bool color, GLuint renderbuffer, int width, int height)
{
    auto* surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(color));
    surface->width = width;
    surface->height = height;
    surface->samples = 1;
    surface->dimension = 2;
    surface->mipCount = 1;
    surface->backBuffer = 1;
    // The depth format matches the GL_DEPTH24_STENCIL8 storage that Create allocates.
    surface->graphicsFormat = color ? kGfxRGBA8UNorm : kGfxD24UIntS8UInt;
    surface->buffer = renderbuffer;
    return surface;
}
} // namespace

bool RenderbufferBackBufferGLES::Create(GfxDeviceGLES& device, GLuint color, int width, int height)
{
    // A second Create is refused until Destroy has run, so the handles of the first are not
    // overwritten.
    if (IsCreated() || color == 0 || width <= 0 || height <= 0)
        return false;
    GLWrapperGLES& wrapper = device.GetWrapper();
    GLEntryPointsGLES& gl = wrapper.gl;
    gl.glGenRenderbuffers(1, &m_Depth);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Depth);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);

    const GLContextObjectGLES previous = wrapper.GetFramebufferBinding(0);
    GLContextObjectGLES framebuffer = wrapper.GenFramebuffer();
    wrapper.BindFramebuffer(0, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    // The same renderbuffer serves depth and stencil, as its packed format holds both.
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    wrapper.BindFramebuffer(0, previous);
    if (!complete || gl.glGetError() != GL_NO_ERROR)
    {
        // The previous binding is already back, so the failed framebuffer is not bound when it is
        // deleted.
        wrapper.DeleteFramebuffer(framebuffer, previous);
        gl.glDeleteRenderbuffers(1, &m_Depth);
        m_Depth = 0;
        return false;
    }
    m_Framebuffer = framebuffer.name;
    m_Width = width;
    m_Height = height;

    m_ColorSurface = MakeSurface(device, true, color, width, height);
    m_DepthSurface = MakeSurface(device, false, m_Depth, width, height);
    FramebufferGLES& framebuffers = device.GetCurrentFramebuffer();
    const RenderTargetSetup setup = InitRenderTargetSetup(m_ColorSurface, m_DepthSurface);
    // Registered before the lookup on the next line, so that GetFramebuffer can find this
    // framebuffer for the setup.
    framebuffers.RegisterFramebuffer(setup, m_Framebuffer, framebuffer.context);
    framebuffers.SetBackBufferSurfaces(m_ColorSurface, m_DepthSurface, framebuffers.GetFramebuffer(setup));
    return true;
}

void RenderbufferBackBufferGLES::Destroy(GfxDeviceGLES& device)
{
    if (!IsCreated())
        return;
    FramebufferGLES& framebuffers = device.GetCurrentFramebuffer();
    // The framebuffer code must drop both surfaces while they still exist, since they are
    // deallocated further down.
    framebuffers.ForgetDisplaySurface(*m_ColorSurface);
    framebuffers.ForgetDisplaySurface(*m_DepthSurface);
    GLWrapperGLES& wrapper = device.GetWrapper();
    const GLContextObjectGLES own{0, wrapper.GetCurrentContext()};
    framebuffers.SetBackBufferSurfaces(nullptr, nullptr, own);
    GLContextObjectGLES framebuffer{m_Framebuffer, wrapper.GetCurrentContext()};
    wrapper.DeleteFramebuffer(framebuffer, own);
    wrapper.gl.glDeleteRenderbuffers(1, &m_Depth);
    device.DeallocRenderSurface(m_ColorSurface);
    device.DeallocRenderSurface(m_DepthSurface);
    *this = RenderbufferBackBufferGLES();
}

std::vector<uint8_t> RenderbufferBackBufferGLES::ReadPixels(GfxDeviceGLES& device) const
{
    if (!IsCreated())
        return {};
    GLWrapperGLES& wrapper = device.GetWrapper();
    // Four bytes per pixel, bottom row first: a 4 x 2 buffer takes 32 bytes, and bytes 0 to 15 are
    // the lower row.
    std::vector<uint8_t> pixels(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) * 4u);
    const GLContextObjectGLES previous = wrapper.GetFramebufferBinding(1);
    wrapper.BindFramebuffer(1, GLContextObjectGLES{m_Framebuffer, wrapper.GetCurrentContext()});
    wrapper.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    wrapper.gl.glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    wrapper.BindFramebuffer(1, previous);
    return pixels;
}
