#include "Tests/Support/GLBackBuffer.h"

#include "Runtime/GfxDevice/GLES/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

namespace GLBackBufferLocal
{
GLBackBuffer* g_Current = nullptr;
}

GLBackBuffer::GLBackBuffer(GfxDeviceGLES& device, int width, int height) : m_Device(device), m_Width(width), m_Height(height)
{
    GLEntryPointsGLES& gl = device.GetWrapper().gl;
    gl.glGenRenderbuffers(1, &m_Color);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.glGenRenderbuffers(1, &m_Depth);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Depth);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);

    GLWrapperGLES& wrapper = device.GetWrapper();
    const GLContextObjectGLES previous = wrapper.GetFramebufferBinding(0);
    const GLContextObjectGLES framebuffer = wrapper.GenFramebuffer();
    m_Framebuffer = framebuffer.name;
    wrapper.BindFramebuffer(0, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    wrapper.BindFramebuffer(0, previous);

    m_ColorSurface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(true));
    m_DepthSurface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(false));
    for (RenderSurfaceGLES* surface : {m_ColorSurface, m_DepthSurface})
    {
        surface->width = width;
        surface->height = height;
        surface->samples = 1;
        surface->dimension = 2;
        surface->mipCount = 1;
        surface->backBuffer = 1;
    }
    m_ColorSurface->graphicsFormat = 8;
    m_ColorSurface->buffer = m_Color;
    m_DepthSurface->graphicsFormat = 89;
    m_DepthSurface->buffer = m_Depth;

    FramebufferGLES& framebuffers = device.GetCurrentFramebuffer();
    const RenderTargetSetup setup = InitRenderTargetSetup(m_ColorSurface, m_DepthSurface);
    framebuffers.RegisterFramebuffer(setup, m_Framebuffer, framebuffer.context);
    framebuffers.SetBackBufferSurfaces(m_ColorSurface, m_DepthSurface, framebuffers.GetFramebuffer(setup));

    GLBackBufferLocal::g_Current = this;
    m_PreviousHook = SetPresentFrameGLESHook(&GLBackBuffer::OnPresent);
}

GLBackBuffer::~GLBackBuffer()
{
    SetPresentFrameGLESHook(m_PreviousHook);
    GLBackBufferLocal::g_Current = nullptr;
    GLWrapperGLES& wrapper = m_Device.GetWrapper();
    GLContextObjectGLES framebuffer{m_Framebuffer, wrapper.GetCurrentContext()};
    wrapper.DeleteFramebuffer(framebuffer, GLContextObjectGLES{0, wrapper.GetCurrentContext()});
    wrapper.gl.glDeleteRenderbuffers(1, &m_Color);
    wrapper.gl.glDeleteRenderbuffers(1, &m_Depth);
    m_Device.DeallocRenderSurface(m_ColorSurface);
    m_Device.DeallocRenderSurface(m_DepthSurface);
}

std::vector<uint8_t> GLBackBuffer::ReadPixels() const
{
    GLWrapperGLES& wrapper = m_Device.GetWrapper();
    std::vector<uint8_t> pixels(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) * 4u);
    const GLContextObjectGLES previous = wrapper.GetFramebufferBinding(1);
    wrapper.BindFramebuffer(1, GLContextObjectGLES{m_Framebuffer, wrapper.GetCurrentContext()});
    wrapper.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    wrapper.gl.glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    wrapper.BindFramebuffer(1, previous);
    return pixels;
}

void GLBackBuffer::OnPresent(GfxDevice&, const PresentFrameStatsGLES&)
{
    GLBackBuffer* self = GLBackBufferLocal::g_Current;
    if (self == nullptr)
        return;
    self->m_LastPresented = self->ReadPixels();
    ++self->m_Presents;
}
