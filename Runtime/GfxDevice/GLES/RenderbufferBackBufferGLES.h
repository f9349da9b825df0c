// A back buffer made of renderbuffers where a display's framebuffer would stand: a framebuffer
// object of the current context over a caller's RGBA8 colour renderbuffer and a D24S8
// depth-stencil renderbuffer made here, registered with the OpenGL ES device as its back buffer.
// The headless driver's screen and the tests' back buffer are one of these. Device thread only.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <vector>

class GfxDeviceGLES;
struct RenderSurfaceGLES;

class RenderbufferBackBufferGLES
{
public:
    /// `color` already has its storage of `width` x `height`; false (nothing kept) when the
    /// depth-stencil storage or the framebuffer fails.
    bool Create(GfxDeviceGLES& device, GLuint color, int width, int height);
    /// The device forgets the surfaces and draws to the context's own framebuffer again; the
    /// framebuffer and the depth-stencil renderbuffer are deleted, the colour one is the caller's.
    void Destroy(GfxDeviceGLES& device);
    /// The whole buffer read with raw GL, RGBA8 rows bottom-up (GL's error flag is left to the
    /// caller); empty before Create.
    std::vector<uint8_t> ReadPixels(GfxDeviceGLES& device) const;

    bool IsCreated() const { return m_Framebuffer != 0; }
    GLuint Framebuffer() const { return m_Framebuffer; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    GLuint m_Framebuffer = 0;
    GLuint m_Depth = 0;
    RenderSurfaceGLES* m_ColorSurface = nullptr;
    RenderSurfaceGLES* m_DepthSurface = nullptr;
    int m_Width = 0;
    int m_Height = 0;
};
