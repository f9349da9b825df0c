/*
 * Gives the tool a picture to draw into without a window: a colour renderbuffer whose storage
 * comes from a layer, wrapped in a back buffer for the running GLES device. Create builds it,
 * Present shows it through the layer, HashLastFrame reads it back and Destroy takes it apart. They
 * share the renderbuffer name, the context kept by Create and a count of successful presents.
 * Present and HashLastFrame do nothing unless that same context is current.
 */
#include "Tools/OndrelHeadlessRun/HeadlessDisplay.h"

#include <GLES3/gl3.h>
#include <xxhash.h>

#include <vector>

#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
GfxDeviceGLES* RunningDevice()
{
    // Null when the running device is not a GLES one, so callers test the result before using it.
    return dynamic_cast<GfxDeviceGLES*>(GetUncheckedBackendGfxDevice());
}
} // namespace

bool HeadlessDisplay::Create(int width, int height)
{
    GfxDeviceGLES* device = RunningDevice();
    EAGLContext* context = EAGLContext::CurrentContext();
    // A second Create without a Destroy is refused, so the first renderbuffer's name is not
    // overwritten and lost.
    if (device == nullptr || context == nullptr || width <= 0 || height <= 0 || IsCreated())
        return false;
    m_Context = NSRef<EAGLContext>(context);
    m_Layer = MakeNSRef<CAEAGLLayer>();
    m_Layer->SetBounds(CGRect{{0.0, 0.0}, {static_cast<double>(width), static_cast<double>(height)}});
    // With a scale of 1 the bounds, given in points, equal the drawable's size in pixels.
    m_Layer->SetContentsScale(1.0);
    m_Layer->SetOpaque(true);

    GLEntryPointsGLES& gl = device->GetWrapper().gl;
    gl.glGenRenderbuffers(1, &m_Color);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    // Allocates storage for whichever renderbuffer is bound, so the bind must come first.
    const bool stored = context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, m_Layer.Get());
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!stored || gl.glGetError() != GL_NO_ERROR || !m_BackBuffer.Create(*device, m_Color, width, height))
    {
        gl.glDeleteRenderbuffers(1, &m_Color);
        m_Color = 0;
        m_Layer.Reset();
        m_Context.Reset();
        return false;
    }
    return true;
}

void HeadlessDisplay::Present()
{
    if (!IsCreated() || EAGLContext::CurrentContext() != m_Context.Get())
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    // Only successful presents count; HashLastFrame refuses to hash while the count is zero.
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
    std::vector<uint8_t> pixels = m_BackBuffer.ReadPixels(*device);
    if (device->GetWrapper().gl.glGetError() != GL_NO_ERROR)
        return false;
    // The screen shows no alpha: the hash is of what it shows.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    // The fixed seed makes equal pixels give equal hashes from run to run.
    hash = XXH64(pixels.data(), pixels.size(), 0);
    return true;
}

void HeadlessDisplay::Destroy()
{
    GfxDeviceGLES* device = RunningDevice();
    if (!IsCreated() || device == nullptr)
        return;
    m_BackBuffer.Destroy(*device);
    GLEntryPointsGLES& gl = device->GetWrapper().gl;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    // A null drawable detaches the layer's storage while the renderbuffer is still bound and the
    // context still held, which is why both references are dropped last.
    m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &m_Color);
    m_Color = 0;
    m_Presented = 0;
    m_Layer.Reset();
    m_Context.Reset();
}
