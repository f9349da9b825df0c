/*
 * Gives the device a back buffer made from a renderbuffer and copies its pixels at each present.
 * The present hook is a plain static function, so it finds its object through one process-wide
 * pointer.
 */
#include "Tests/Support/GLBackBuffer.h"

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
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_BackBuffer.Create(device, m_Color, width, height);

    // Set before the hook goes in, so a present never meets the hook without its object.
    GLBackBufferLocal::g_Current = this;
    m_PreviousHook = SetPresentFrameGLESHook(&GLBackBuffer::OnPresent);
}

GLBackBuffer::~GLBackBuffer()
{
    // Undone in reverse: the hook goes first, then the pointer, then the GL objects they read.
    SetPresentFrameGLESHook(m_PreviousHook);
    GLBackBufferLocal::g_Current = nullptr;
    m_BackBuffer.Destroy(m_Device);
    m_Device.GetWrapper().gl.glDeleteRenderbuffers(1, &m_Color);
}

std::vector<uint8_t> GLBackBuffer::ReadPixels() const
{
    return m_BackBuffer.ReadPixels(m_Device);
}

void GLBackBuffer::OnPresent(GfxDevice&, const PresentFrameStatsGLES&)
{
    GLBackBuffer* self = GLBackBufferLocal::g_Current;
    if (self == nullptr)
        return;
    self->m_LastPresented = self->ReadPixels();
    ++self->m_Presents;
}
