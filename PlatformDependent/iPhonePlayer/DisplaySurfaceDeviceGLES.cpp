/*
 * Carries out the shell's surface operations with OpenGL ES in one of two ways, chosen anew in
 * each call by whether the engine's OpenGL ES device exists. With a device, the work goes through
 * its framebuffer cache and GL wrapper so that their records match what the shell bound; without
 * one, plain GL calls and a small map of framebuffers stand in. A surface is made by NewSurface,
 * given its GL objects by WrapGLES, paired with a framebuffer by SetFramebufferSurfaces, then made
 * active and blitted to. Release detaches the GL objects, and destruction frees the record.
 */
#include "PlatformDependent/iPhonePlayer/DisplaySurfaceDeviceGLES.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <map>
#include <utility>

#include "Platform/EGL/EAGLContext.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "Runtime/GfxDevice/GLES/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace DisplaySurfaceDeviceGLESDetail
{
constexpr int kApiOpenGLES2 = 2;
constexpr int kApiOpenGLES3 = 3;

// A display surface: an OpenGL ES render-surface record (what the device reads), the GL object
// it stands for, and a framebuffer that reads it when it is a blit source.
struct DisplaySurfaceGLES : RenderSurfaceGLES
{
    GLuint texture = 0;
    GLuint renderbuffer = 0;
    GLuint readFramebuffer = 0; // plain path only
    // Set when WrapGLES registered textureID with the device, so that release undoes only a
    // registration that was made.
    bool registeredTexture = false;
};

// The downcast is unchecked: the surface has to come from this device's NewSurface, which
// allocates the derived type.
DisplaySurfaceGLES* AsDisplay(RenderSurfaceBase* surface)
{
    return static_cast<DisplaySurfaceGLES*>(surface);
}

// The graphics format of a GL internal format the display uses (0 for one it does not).
int GraphicsFormatForGL(uint32_t format)
{
    switch (format)
    {
        case 0x8058: return kGfxRGBA8UNorm;      // GL_RGBA8
        case 0x88F0: return kGfxD24UIntS8UInt;   // GL_DEPTH24_STENCIL8
        case 0x81A6: return kGfxD24UInt;         // GL_DEPTH_COMPONENT24
        case 0x81A5: return kGfxD16UInt;         // GL_DEPTH_COMPONENT16
        default: return 0;
    }
}

class DisplaySurfaceDeviceGLES final : public DisplaySurfaceDevice
{
public:
    // Without a device there is no ownership to hold, so the calling thread counts as the owner.
    bool IsThreadOwner() override { return Device() == nullptr || IsRealGfxDeviceThreadOwner(); }
    void AcquireThreadOwnership() override
    {
        if (GfxDeviceGLES* device = Device())
            device->AcquireThreadOwnership();
    }
    void ReleaseThreadOwnership() override
    {
        if (GfxDeviceGLES* device = Device())
            device->ReleaseThreadOwnership();
    }
    void Finish() override
    {
        // The plain branch needs a current context because glFinish acts on it; with neither
        // device nor context there is nothing to wait for.
        if (GfxDeviceGLES* device = Device())
            device->Finish();
        else if (EAGLContext::CurrentContext() != nullptr)
            glFinish();
    }
    RenderSurfaceBase* NewSurface(int api, bool isColor) override
    {
        // Any other api number gets null. An accepted surface starts as a one-sample, one-mip
        // description with no GL object until WrapGLES supplies one.
        if (api != kApiOpenGLES2 && api != kApiOpenGLES3)
            return nullptr;
        auto* surface = new DisplaySurfaceGLES();
        surface->colorSurface = isColor ? 1 : 0;
        surface->samples = 1;
        surface->dimension = 2;
        surface->mipCount = 1;
        return surface;
    }
    // Cuts the record's ties to its GL objects but keeps it allocated, so it can be wrapped again;
    // DestroySurface is what frees it.
    void ReleaseNativeSurface(RenderSurfaceBase* base) override
    {
        DisplaySurfaceGLES* surface = AsDisplay(base);
        if (GfxDeviceGLES* device = Device())
        {
            // The cache and the texture registration are dealt with while the record still holds
            // its names and texture ID, which the assignments below clear.
            device->GetCurrentFramebuffer().ForgetDisplaySurface(*surface);
            if (surface->registeredTexture)
                device->UnregisterNativeTexture(surface->textureID);
        }
        else if (surface->readFramebuffer != 0 && EAGLContext::CurrentContext() != nullptr)
            glDeleteFramebuffers(1, &surface->readFramebuffer);
        surface->readFramebuffer = 0;
        surface->texture = 0;
        surface->renderbuffer = 0;
        surface->buffer = 0;
        surface->graphicsFormat = 0;
        surface->textureID = TextureID();
        surface->registeredTexture = false;
        Forget(surface);
    }
    void DestroySurface(RenderSurfaceBase* surface) override
    {
        // The pointer serves as a map key, so it must leave the map before its memory can be
        // reused for another surface.
        Forget(surface);
        delete AsDisplay(surface);
    }
    void WrapGLES(RenderSurfaceBase* base, bool isColor, uint32_t texture, uint32_t renderbuffer, uint32_t format) override
    {
        DisplaySurfaceGLES* surface = AsDisplay(base);
        surface->colorSurface = isColor ? 1 : 0;
        surface->texture = texture;
        surface->renderbuffer = renderbuffer;
        surface->format = static_cast<int32_t>(format);
        surface->graphicsFormat = GraphicsFormatForGL(format);
        // The texture takes precedence: texture 7 with renderbuffer 5 gives buffer 0, while
        // texture 0 with renderbuffer 5 gives buffer 5.
        surface->buffer = texture == 0 ? renderbuffer : 0;
        // A texture gets an engine ID only when the device is running at this moment; otherwise
        // registeredTexture stays as it was and no registration takes place.
        if (texture != 0)
            if (GfxDeviceGLES* device = Device())
            {
                surface->textureID = device->CreateTextureID();
                device->RegisterNativeTexture(surface->textureID, static_cast<intptr_t>(texture));
                surface->registeredTexture = true;
            }
    }
    void SetFramebufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer) override
    {
        if (GfxDeviceGLES* device = Device())
        {
            // The shell has already built this framebuffer, so the cache is told its name and
            // context under the pair. SetBackBuffer and SetActiveRenderTarget later ask for it
            // with a setup built from the same two surfaces.
            device->GetCurrentFramebuffer().RegisterFramebuffer(InitRenderTargetSetup(color, depth), framebuffer,
                device->GetWrapper().GetCurrentContext());
            return;
        }
        m_Framebuffers[{color, depth}] = framebuffer;
    }
    void SetBackBuffer(int, RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        if (GfxDeviceGLES* device = Device())
        {
            FramebufferGLES& framebuffers = device->GetCurrentFramebuffer();
            const RenderTargetSetup setup = InitRenderTargetSetup(color, depth);
            framebuffers.SetBackBufferSurfaces(color, depth, framebuffers.GetFramebuffer(setup));
        }
    }
    void SetActiveRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        // Remembered on both paths, since BlitGLES takes its destination size from this surface.
        m_ActiveColor = color;
        if (GfxDeviceGLES* device = Device())
        {
            // The pair is bound now: the shell draws into it with its own calls next.
            FramebufferGLES& framebuffers = device->GetCurrentFramebuffer();
            const GLContextObjectGLES framebuffer = framebuffers.GetFramebuffer(InitRenderTargetSetup(color, depth));
            device->GetWrapper().BindFramebuffer(0, framebuffer);
            framebuffers.MarkDirty();
            return;
        }
        // A pair that SetFramebufferSurfaces never recorded leaves the binding unchanged.
        // GL_FRAMEBUFFER sets the draw and read targets together; a later blit replaces only the
        // read one.
        auto it = m_Framebuffers.find({color, depth});
        if (it != m_Framebuffers.end() && EAGLContext::CurrentContext() != nullptr)
            glBindFramebuffer(GL_FRAMEBUFFER, it->second);
    }
    // Scales the source's whole color image over the whole active target with linear filtering, so
    // a 1024x768 source fills a 2048x1536 target at twice its size. On the plain path the draw
    // framebuffer is whichever one is bound on entry.
    void BlitGLES(RenderSurfaceBase* base, float, float) override
    {
        DisplaySurfaceGLES* source = AsDisplay(base);
        if (EAGLContext::CurrentContext() == nullptr || m_ActiveColor == nullptr)
            return;
        if (GfxDeviceGLES* device = Device())
        {
            FramebufferGLES& framebuffers = device->GetCurrentFramebuffer();
            GLWrapperGLES& wrapper = device->GetWrapper();
            // Read before GetFramebuffer and bound again after it, so the blit draws into the
            // framebuffer bound on entry whatever the lookup does to the bindings.
            const GLContextObjectGLES draw = wrapper.GetFramebufferBinding(0);
            wrapper.BindFramebuffer(1, framebuffers.GetFramebuffer(InitRenderTargetSetup(source, nullptr)));
            wrapper.BindFramebuffer(0, draw);
            wrapper.gl.glBlitFramebuffer(0, 0, source->width, source->height, 0, 0, m_ActiveColor->width, m_ActiveColor->height,
                GL_COLOR_BUFFER_BIT, GL_LINEAR);
            // The binds above went straight to the wrapper, so the framebuffer cache must not go
            // on relying on the target it last set.
            framebuffers.MarkDirty();
            return;
        }
        // The attachment is chosen once, on the first blit, and kept. A surface that is to get
        // other GL objects must be released first, which resets this name to 0.
        if (source->readFramebuffer == 0)
        {
            glGenFramebuffers(1, &source->readFramebuffer);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, source->readFramebuffer);
            if (source->texture != 0)
                glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->texture, 0);
            else
                glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, source->renderbuffer);
        }
        else
            glBindFramebuffer(GL_READ_FRAMEBUFFER, source->readFramebuffer);
        glBlitFramebuffer(0, 0, source->width, source->height, 0, 0, m_ActiveColor->width, m_ActiveColor->height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    void DropCameraTargets(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    // A null context is ignored, which leaves the device on the last one it was given. The handle
    // is the context pointer's own value.
    void NotifyCurrentContext(EAGLContext* context) override
    {
        // The device follows the shell to the context it made current.
        if (GfxDeviceGLES* device = Device())
            if (context != nullptr)
                device->SetActiveContext(static_cast<GLContextHandle>(reinterpret_cast<uintptr_t>(context)));
    }
    void BindFramebuffer(int which, uint32_t framebuffer) override
    {
        if (GfxDeviceGLES* device = Device())
        {
            GLWrapperGLES& wrapper = device->GetWrapper();
            // Which 1 is the read target and any other value the draw target. The name travels
            // with the current context because framebuffer objects are not shared between
            // contexts.
            wrapper.BindFramebuffer(which == 1 ? 1 : 0, GLContextObjectGLES{framebuffer, wrapper.GetCurrentContext()});
            device->GetCurrentFramebuffer().MarkDirty();
            return;
        }
        glBindFramebuffer(which == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
    }
    bool HasExtension(const char* name) override
    {
        if (EAGLContext::CurrentContext() == nullptr)
            return false;
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        // GL_NUM_EXTENSIONS is an OpenGL ES 3 query. On ES 2 it raises an error and count stays 0,
        // which leads to the string search below.
        if (glGetError() == GL_NO_ERROR && count > 0)
        {
            for (GLint i = 0; i < count; ++i)
                if (const GLubyte* extension = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))
                    if (std::strcmp(reinterpret_cast<const char*>(extension), name) == 0)
                        return true;
            return false;
        }
        // OpenGL ES 2: one space-separated string.
        const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const size_t length = std::strlen(name);
        // Accepts whole words only: a search for GL_OES_depth24 passes over GL_OES_depth24_x,
        // because an underscore follows the hit, and goes on behind it. The test for the string's
        // start keeps at[-1] from reading before it, and a null string ends the loop at once.
        for (const char* at = all; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += length)
            if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
                return true;
        return false;
    }
    void OnContextInitialised() override {}
    void GetFrameStatistics(ShellFrameStatistics& statistics) override
    {
        // Cleared first, so without a device the caller gets the default statistics and not
        // leftovers from an earlier frame.
        statistics = ShellFrameStatistics();
        if (GfxDeviceGLES* device = Device())
        {
            const GfxDeviceDrawStats& draw = device->GetFrameStats().GetDrawStats();
            statistics.drawCalls = static_cast<int32_t>(draw.calls);
            statistics.batches = static_cast<int32_t>(draw.dynamicBatches);
            statistics.triangles = static_cast<int32_t>(draw.primitives);
            statistics.vertices = static_cast<int32_t>(draw.vertices);
        }
    }
    // Its surfaces are GL ones: the Metal operations have nothing to work on.
    void WrapMetal(RenderSurfaceBase*, bool, const MetalSurfaceTextures&) override {}
    MetalSurfaceTextures GetMetalSurface(RenderSurfaceBase*) override { return MetalSurfaceTextures(); }
    void ClearMetalDisplaySurface(RenderSurfaceBase*) override {}
    void SetMetalBlitTexture(TextureID, MTLTexture*) override {}
    void BlitMetal(TextureID, MTLTexture*, MTLTexture*, float, float, bool) override {}

private:
    // The engine's OpenGL ES device while it runs (the real device, not a client in front of it).
    static GfxDeviceGLES* Device() { return dynamic_cast<GfxDeviceGLES*>(GetUncheckedBackendGfxDevice()); }

    // Drops each pair that has the surface on either side. The iterator returned by erase
    // continues the loop, because the erased one is no longer valid.
    void Forget(RenderSurfaceBase* surface)
    {
        for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
            it = it->first.first == surface || it->first.second == surface ? m_Framebuffers.erase(it) : std::next(it);
        if (m_ActiveColor == surface)
            m_ActiveColor = nullptr;
    }

    // Plain path: the shell's framebuffer of each pair.
    std::map<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>, uint32_t> m_Framebuffers;
    // Destination of BlitGLES; null until SetActiveRenderTarget names one and again once that
    // surface is released or destroyed, which turns further blits into no-ops.
    RenderSurfaceBase* m_ActiveColor = nullptr;
};
} // namespace DisplaySurfaceDeviceGLESDetail

DisplaySurfaceDevice& GetDisplaySurfaceDeviceGLES()
{
    static DisplaySurfaceDevice* device = new DisplaySurfaceDeviceGLESDetail::DisplaySurfaceDeviceGLES();
    return *device;
}
