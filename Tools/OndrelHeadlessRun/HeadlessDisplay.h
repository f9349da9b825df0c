// The headless driver's screen: an off-screen back buffer (a colour renderbuffer with a layer's
// storage and a depth-stencil renderbuffer on the OpenGL ES device's context, which needs no
// surface) that becomes the device's back buffer, is presented through the layer (so frame dumps
// see it) and is read once at the end for the frame hash. Main thread, while the device lives.
#pragma once

#include <cstdint>

#include "Platform/EGL/EAGLContext.h"
#include "Platform/QuartzCore/EAGLLayer.h"
#include "Runtime/GfxDevice/GLES/RenderbufferBackBufferGLES.h"

class HeadlessDisplay
{
public:
    /// Makes the back buffer of `width` x `height` pixels on the current context and hands it to
    /// the device; false (nothing made) without a current context or when GL refuses the storage.
    bool Create(int width, int height);
    /// Presents the back buffer (the device's present of a frame).
    void Present();
    /// A 64-bit hash of the last presented frame's pixels (RGBA8, rows bottom-up); false when no
    /// frame was presented.
    bool HashLastFrame(uint64_t& hash) const;
    /// Releases the surfaces and GL objects (before the device goes).
    void Destroy();
    bool IsCreated() const { return m_BackBuffer.IsCreated(); }

private:
    NSRef<EAGLContext> m_Context;
    NSRef<CAEAGLLayer> m_Layer;
    uint32_t m_Color = 0;
    RenderbufferBackBufferGLES m_BackBuffer;
    uint64_t m_Presented = 0;
};
