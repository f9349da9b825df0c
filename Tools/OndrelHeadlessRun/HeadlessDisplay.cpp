#include "Tools/OndrelHeadlessRun/HeadlessDisplay.h"

#include <GLES3/gl3.h>
#include <xxhash.h>

#include <vector>

#include "Runtime/GfxDevice/GLES/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
GfxDeviceGLES* RunningDevice()
{
    return dynamic_cast<GfxDeviceGLES*>(GetUncheckedBackendGfxDevice());
}

RenderSurfaceGLES* MakeSurface(GfxDeviceGLES& device, bool color, GLuint renderbuffer, int width, int height)
{
    auto* surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(color));
    surface->width = width;
    surface->height = height;
    surface->samples = 1;
    surface->dimension = 2;
    surface->mipCount = 1;
    surface->backBuffer = 1;
    surface->graphicsFormat = color ? kGfxRGBA8UNorm : kGfxD24UIntS8UInt;
    surface->buffer = renderbuffer;
    return surface;
}
} // namespace

bool HeadlessDisplay::Create(int width, int height)
{
    GfxDeviceGLES* device = RunningDevice();
    EAGLContext* context = EAGLContext::CurrentContext();
    if (device == nullptr || context == nullptr || width <= 0 || height <= 0 || IsCreated())
        return false;
    m_Context = NSRef<EAGLContext>(context);
    m_Layer = MakeNSRef<CAEAGLLayer>();
    m_Layer->SetBounds(CGRect{{0.0, 0.0}, {static_cast<double>(width), static_cast<double>(height)}});
    m_Layer->SetContentsScale(1.0);
    m_Layer->SetOpaque(true);

    GLWrapperGLES& wrapper = device->GetWrapper();
    GLEntryPointsGLES& gl = wrapper.gl;
    gl.glGenRenderbuffers(1, &m_Color);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    const bool stored = context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, m_Layer.Get());
    gl.glGenRenderbuffers(1, &m_Depth);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Depth);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!stored || gl.glGetError() != GL_NO_ERROR)
    {
        gl.glDeleteRenderbuffers(1, &m_Color);
        gl.glDeleteRenderbuffers(1, &m_Depth);
        m_Color = m_Depth = 0;
        m_Layer.Reset();
        m_Context.Reset();
        return false;
    }

    const GLContextObjectGLES previous = wrapper.GetFramebufferBinding(0);
    const GLContextObjectGLES framebuffer = wrapper.GenFramebuffer();
    wrapper.BindFramebuffer(0, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    wrapper.BindFramebuffer(0, previous);
    m_Framebuffer = framebuffer.name;

    m_ColorSurface = MakeSurface(*device, true, m_Color, width, height);
    m_DepthSurface = MakeSurface(*device, false, m_Depth, width, height);
    FramebufferGLES& framebuffers = device->GetCurrentFramebuffer();
    const RenderTargetSetup setup = InitRenderTargetSetup(m_ColorSurface, m_DepthSurface);
    framebuffers.RegisterFramebuffer(setup, m_Framebuffer, framebuffer.context);
    framebuffers.SetBackBufferSurfaces(m_ColorSurface, m_DepthSurface, framebuffers.GetFramebuffer(setup));
    m_Width = width;
    m_Height = height;
    return true;
}

void HeadlessDisplay::Present()
{
    if (!IsCreated() || EAGLContext::CurrentContext() != m_Context.Get())
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    if (m_Context->PresentRenderbuffer(GL_RENDERBUFFER))
        ++m_Presented;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

bool HeadlessDisplay::HashLastFrame(uint64_t& hash) const
{
    GfxDeviceGLES* device = RunningDevice();
    if (!IsCreated() || m_Presented == 0 || device == nullptr || EAGLContext::CurrentContext() != m_Context.Get())
        return false;
    // Nothing draws after the last present, so the back buffer still holds its frame.
    GLWrapperGLES& wrapper = device->GetWrapper();
    std::vector<uint8_t> pixels(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) * 4u);
    const GLContextObjectGLES previous = wrapper.GetFramebufferBinding(1);
    wrapper.BindFramebuffer(1, GLContextObjectGLES{m_Framebuffer, wrapper.GetCurrentContext()});
    wrapper.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    wrapper.gl.glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    wrapper.BindFramebuffer(1, previous);
    if (wrapper.gl.glGetError() != GL_NO_ERROR)
        return false;
    // The screen shows no alpha: the hash is of what it shows.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    hash = XXH64(pixels.data(), pixels.size(), 0);
    return true;
}

void HeadlessDisplay::Destroy()
{
    GfxDeviceGLES* device = RunningDevice();
    if (!IsCreated() || device == nullptr)
        return;
    FramebufferGLES& framebuffers = device->GetCurrentFramebuffer();
    framebuffers.ForgetDisplaySurface(*static_cast<RenderSurfaceGLES*>(m_ColorSurface));
    framebuffers.ForgetDisplaySurface(*static_cast<RenderSurfaceGLES*>(m_DepthSurface));
    GLWrapperGLES& wrapper = device->GetWrapper();
    // The context's own framebuffer is the back buffer again until the device goes.
    framebuffers.SetBackBufferSurfaces(nullptr, nullptr, GLContextObjectGLES{0, wrapper.GetCurrentContext()});
    GLContextObjectGLES framebuffer{m_Framebuffer, wrapper.GetCurrentContext()};
    wrapper.DeleteFramebuffer(framebuffer, GLContextObjectGLES{0, wrapper.GetCurrentContext()});
    wrapper.gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
    wrapper.gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    wrapper.gl.glDeleteRenderbuffers(1, &m_Color);
    wrapper.gl.glDeleteRenderbuffers(1, &m_Depth);
    device->DeallocRenderSurface(m_ColorSurface);
    device->DeallocRenderSurface(m_DepthSurface);
    m_ColorSurface = m_DepthSurface = nullptr;
    m_Color = m_Depth = m_Framebuffer = 0;
    m_Layer.Reset();
    m_Context.Reset();
}
