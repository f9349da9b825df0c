// A back buffer for the OpenGL ES device in tests, standing where the display's framebuffer
// stands in the player: an RGBA8 colour and a D24S8 depth-stencil renderbuffer in one framebuffer
// object of the current context, registered with the device as its back buffer, and a present
// hook that copies the presented frame into an image the test reads. One at a time, on the
// thread that drives the device.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <vector>

#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "Runtime/GfxDevice/GLES/RenderbufferBackBufferGLES.h"

class GfxDeviceGLES;

class GLBackBuffer
{
public:
    GLBackBuffer(GfxDeviceGLES& device, int width, int height);
    ~GLBackBuffer();
    GLBackBuffer(const GLBackBuffer&) = delete;
    GLBackBuffer& operator=(const GLBackBuffer&) = delete;

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    GLuint Framebuffer() const { return m_BackBuffer.Framebuffer(); }
    /// The frame of the last present, RGBA8 rows bottom-up (empty before one).
    const std::vector<uint8_t>& LastPresented() const { return m_LastPresented; }
    int PresentCount() const { return m_Presents; }
    /// The whole back buffer read with raw GL, RGBA8 rows bottom-up.
    std::vector<uint8_t> ReadPixels() const;

private:
    static void OnPresent(GfxDevice& device, const PresentFrameStatsGLES& stats);

    GfxDeviceGLES& m_Device;
    int m_Width;
    int m_Height;
    GLuint m_Color = 0;
    RenderbufferBackBufferGLES m_BackBuffer;
    std::vector<uint8_t> m_LastPresented;
    int m_Presents = 0;
    PresentFrameGLESHook m_PreviousHook = nullptr;
};
