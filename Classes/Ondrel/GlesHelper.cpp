/*
 * Builds and tears down the framebuffers a display renders into under OpenGL ES and carries each
 * finished frame to the screen. For one record the system surface has to be made first, since it
 * sets the colour format and clears creationFailed, then the target, then depth, then the engine
 * handles, which read the GL names the earlier steps left behind. In a frame, PreparePresentGLES
 * resolves, copies and discards, and PresentGLES then hands over the system renderbuffer. A GL
 * error in a creation step sets creationFailed, and both present calls skip the record while it is
 * set.
 */
#include "Classes/Ondrel/GlesHelper.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <set>
#include <string>

#include "Classes/ContextAutoRestore.h"
#include "Classes/Ondrel/CVTextureCache.h"
#include "Classes/OndrelAppController.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSLog.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"

namespace GlesHelperDetail
{
GlesSurfaceCaps g_Caps;
// Keys join the step and the error in hex: GL_INVALID_OPERATION (0x0502) in the depth step is
// stored as "depth surface:502" and logged once, while the same error in another step is still
// logged.
std::set<std::string> g_ReportedKinds;

// The APPLE multisample and EXT discard entry points (OpenGL ES 2), looked up once.
using RenderbufferStorageMultisampleFn = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
using ResolveMultisampleFn = void (*)();
using DiscardFramebufferFn = void (*)(GLenum, GLsizei, const GLenum*);

template<class T>
T LookUp(const char* name)
{
    return reinterpret_cast<T>(eglGetProcAddress(name));
}

const GLenum kDepthStencilAttachments[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
const GLenum kAllAttachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};

bool IsES3(const OndrelDisplaySurfaceGLES* surface)
{
    return surface->api == apiOpenGLES3;
}

// Reports the first GL error of a creation step once per step and error; marks the record.
void CheckStep(OndrelDisplaySurfaceGLES* surface, const char* step)
{
    // glGetError gives back one recorded error per call. The first is kept for the log, and the
    // loop below empties the rest so that they are not blamed on the next step.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return;
    while (glGetError() != GL_NO_ERROR)
    {
    }
    surface->creationFailed = 1;
    char kind[96];
    std::snprintf(kind, sizeof(kind), "%s:%x", step, static_cast<unsigned>(error));
    if (g_ReportedKinds.insert(kind).second)
        NSLog("OpenGL ES error 0x%04x while creating the %s of a display; nothing is drawn to it", static_cast<unsigned>(error), step);
}

// Sizes whatever renderbuffer is bound to GL_RENDERBUFFER, so the caller binds first. ES 3 has the
// call in its core; ES 2 goes through the APPLE entry point.
void RenderbufferStorageMultisample(const OndrelDisplaySurfaceGLES* surface, GLsizei samples, GLenum format, GLsizei width, GLsizei height)
{
    if (IsES3(surface))
    {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        return;
    }
    static auto apple = LookUp<RenderbufferStorageMultisampleFn>("glRenderbufferStorageMultisampleAPPLE");
    if (apple != nullptr)
        apple(GL_RENDERBUFFER, samples, format, width, height);
}

// Discards attachments of the bound read (ES 3: invalidate) or draw framebuffer.
void Discard(const OndrelDisplaySurfaceGLES* surface, GLenum target, const GLenum* attachments, GLsizei count)
{
    if (IsES3(surface))
    {
        glInvalidateFramebuffer(target, count, attachments);
        return;
    }
    static auto discard = LookUp<DiscardFramebufferFn>("glDiscardFramebufferEXT");
    if (discard != nullptr)
        discard(target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_APPLE : GL_FRAMEBUFFER, count, attachments);
}

// Zeroes the caller's name as well, since zero means "not made" across the record: later steps
// choose framebuffers by testing for it.
void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        glDeleteFramebuffers(1, &name);
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        glDeleteRenderbuffers(1, &name);
    name = 0;
}

} // namespace GlesHelperDetail

// ---- the context bracket --------------------------------------------------------------------------

ContextAutoRestore::ContextAutoRestore(EAGLContext* context)
{
    // With a null context, or one already current, both members stay empty and the destructor has
    // nothing to undo. Nested brackets on one context, as when a create function calls its destroy
    // function, therefore switch only once.
    EAGLContext* current = EAGLContext::CurrentContext();
    if (context == nullptr || context == current)
        return;
    m_Previous = NSRef<EAGLContext>(current);
    m_Made = NSRef<EAGLContext>(context);
    EAGLContext::SetCurrentContext(context);
    NotifyCurrentContextGLES(context);
}

// A null surface or a Metal one gives an empty bracket. The api test has to come before the cast,
// which is valid only for an OpenGL ES record.
ContextAutoRestore::ContextAutoRestore(const OndrelDisplaySurfaceBase* surface)
    : ContextAutoRestore(surface != nullptr && surface->api != apiMetal ? static_cast<const OndrelDisplaySurfaceGLES*>(surface)->context.Get()
                                                                        : nullptr)
{
}

ContextAutoRestore::~ContextAutoRestore()
{
    if (!m_Made || m_Made == m_Previous)
        return;
    EAGLContext::SetCurrentContext(m_Previous.Get());
    NotifyCurrentContextGLES(m_Previous.Get());
}

// ---- capabilities and contexts --------------------------------------------------------------------

GlesSurfaceCaps& GetGlesSurfaceCaps()
{
    return GlesHelperDetail::g_Caps;
}

void InitRenderingGLES()
{
    const int api = OndrelSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        NSAssertionHandler::CurrentHandler().HandleFailureInFunction("InitRenderingGLES", "Classes/Ondrel/GlesHelper.cpp", __LINE__,
            "api == apiOpenGLES2 || api == apiOpenGLES3");
        return;
    }
    GlesSurfaceCaps& caps = GlesHelperDetail::g_Caps;
    if (api == apiOpenGLES3)
    {
        // All three features are core in ES 3, so no extension is asked for. On ES 2 each flag
        // depends on its own extension, and one can be set without the others.
        caps.discardSupported = caps.multisampleSupported = caps.packedDepthStencilSupported = true;
        return;
    }
    caps.discardSupported = GLESHasExtension("GL_EXT_discard_framebuffer");
    caps.multisampleSupported = GLESHasExtension("GL_APPLE_framebuffer_multisample");
    caps.packedDepthStencilSupported = GLESHasExtension("GL_OES_packed_depth_stencil");
}

// Sharing the group lets textures and renderbuffers made in one context be used in the other.
// Framebuffer objects are not shared, so each context needs its own.
NSRef<EAGLContext> CreateSharedContext(EAGLContext* context)
{
    if (context == nullptr)
        return nullptr;
    return EAGLContext::InitWithAPI(context->API(), context->Sharegroup());
}

// Switches the EAGL context alone; unlike ContextAutoRestore it neither calls
// NotifyCurrentContextGLES nor puts the former context back.
void SetCurrentContext(EAGLContext* context)
{
    EAGLContext::SetCurrentContext(context);
}

EAGLContext* GetCurrentContext()
{
    return EAGLContext::CurrentContext();
}

// Entry points kept in function statics are not looked up again; they last as long as the process.
void ResetGlesHelperState()
{
    GlesHelperDetail::g_Caps = GlesSurfaceCaps();
    GlesHelperDetail::g_ReportedKinds.clear();
}

// ---- surfaces -------------------------------------------------------------------------------------

void CreateSystemSurfaceGLES(OndrelDisplaySurfaceGLES* surface)
{
    using namespace GlesHelperDetail;
    ContextAutoRestore restore(surface->context.Get());
    // Makes the call repeatable. When there is no intermediate framebuffer this also deletes the
    // depth renderbuffer, so CreateDepthSurfaceGLES has to follow.
    DestroySystemSurfaceGLES(surface);
    // Cleared here and not in the target or depth step, so a failure in one of those stays until
    // the system surface is made again.
    surface->creationFailed = 0;
    surface->layer->SetOpaque(true);
    surface->layer->SetDrawableProperties(false, kEAGLColorFormatRGBA8);
    surface->colorFormat = kGlesColorFormatRGBA8;
    glGenRenderbuffers(1, &surface->systemColorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    // The layer supplies the storage and its size, hence no width or height. A refusal comes back
    // as a return value and need not leave a GL error for CheckStep, so it is marked separately.
    if (!surface->context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, surface->layer.Get()))
        surface->creationFailed = 1;
    glGenFramebuffers(1, &surface->systemFramebuffer);
    // The first argument picks the binding: 0 is the draw framebuffer, 1 the read framebuffer. The
    // attachment call below works on the draw binding.
    GLESBindFramebuffer(0, surface->systemFramebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    CheckStep(surface, "system surface");
}

void DestroySystemSurfaceGLES(OndrelDisplaySurfaceGLES* surface)
{
    using namespace GlesHelperDetail;
    ContextAutoRestore restore(surface->context.Get());
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLESBindFramebuffer(0, 0);
    if (surface->systemColorRenderbuffer != 0)
    {
        // A null drawable detaches the layer's storage from the bound renderbuffer, so the buffer
        // must be bound again here and its name deleted only afterwards.
        glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        surface->context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        DeleteRenderbuffer(surface->systemColorRenderbuffer);
    }
    // Without an intermediate framebuffer the depth buffer belongs to the system framebuffer.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
        DeleteRenderbuffer(surface->depthRenderbuffer);
    DeleteFramebuffer(surface->systemFramebuffer);
}

void CreateTargetSurfaceGLES(OndrelDisplaySurfaceGLES* surface)
{
    using namespace GlesHelperDetail;
    ContextAutoRestore restore(surface->context.Get());
    DestroyTargetSurfaceGLES(surface);
    const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
    const GLsizei height = static_cast<GLsizei>(surface->targetHeight);
    // A 1024x768 target on a 2048x1536 screen gets its own texture and framebuffer, to be scaled
    // by the copy at present. With equal sizes and no texture cache the block is skipped,
    // targetFramebuffer stays 0 and no copy is needed.
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight || surface->useTextureCache)
    {
        if (surface->useTextureCache)
        {
            surface->videoTextureCache = CreateCVTextureCache();
            if (surface->videoTextureCache != nullptr)
            {
                surface->videoTexture = CreateCVPixelBufferTexture(surface->videoTextureCache, width, height, &surface->pixelBuffer);
                if (surface->videoTexture != nullptr)
                    surface->targetColorTexture = GetGLTextureFromCVTextureCache(surface->videoTexture);
            }
        }
        // A texture from the cache already has its storage in the pixel buffer; glTexImage2D would
        // give it storage of its own and break that link. If any cache step gave null, the name is
        // still 0 and an ordinary texture is made instead.
        const bool fromCache = surface->targetColorTexture != 0;
        if (!fromCache)
            glGenTextures(1, &surface->targetColorTexture);
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, surface->targetColorTexture);
        // Edge clamping without mipmaps is what ES 2 demands of textures whose sides are not
        // powers of two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (!fromCache)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &surface->targetFramebuffer);
        GLESBindFramebuffer(0, surface->targetFramebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorTexture, 0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        CheckStep(surface, "target surface");
    }
    // Independent of the block above. The multisampled framebuffer becomes the one rendered into,
    // and its resolve goes to the target or, without one, to the system framebuffer.
    if (g_Caps.multisampleSupported && surface->sampleCount > 1)
    {
        glGenRenderbuffers(1, &surface->msaaColorRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        glGenFramebuffers(1, &surface->msaaFramebuffer);
        GLESBindFramebuffer(0, surface->msaaFramebuffer);
        RenderbufferStorageMultisample(surface, surface->sampleCount, surface->colorFormat, width, height);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        CheckStep(surface, "multisampled surface");
    }
}

void DestroyTargetSurfaceGLES(OndrelDisplaySurfaceGLES* surface)
{
    using namespace GlesHelperDetail;
    ContextAutoRestore restore(surface->context.Get());
    // A texture from the cache belongs to its CoreVideo texture.
    if (surface->targetColorTexture != 0 && surface->videoTexture == nullptr)
        glDeleteTextures(1, &surface->targetColorTexture);
    // Zeroed whether or not it was deleted, as a name from the cache ends with its CoreVideo
    // texture. The releases below must stay after the test above, which reads videoTexture to
    // learn who owns the name.
    surface->targetColorTexture = 0;
    GLESBindFramebuffer(0, 0);
    GLESBindFramebuffer(1, 0);
    ReleaseSurfaceCoreVideoObject(surface->videoTexture);
    ReleaseSurfaceCoreVideoObject(surface->pixelBuffer);
    ReleaseSurfaceCoreVideoObject(surface->videoTextureCache);
    DeleteFramebuffer(surface->targetFramebuffer);
    DeleteRenderbuffer(surface->msaaColorRenderbuffer);
    DeleteFramebuffer(surface->msaaFramebuffer);
}

void CreateDepthSurfaceGLES(OndrelDisplaySurfaceGLES* surface)
{
    using namespace GlesHelperDetail;
    ContextAutoRestore restore(surface->context.Get());
    DestroyDepthSurfaceGLES(surface);
    // The old buffer is gone by now, so depthRenderbuffer stays 0 and the handle step uses a
    // dummy.
    if (surface->noDepthStencil)
        return;
    // The packed format keeps depth and stencil in one renderbuffer, attached twice below. Without
    // it there is depth only and the framebuffer has no stencil.
    surface->depthFormat = g_Caps.packedDepthStencilSupported ? kGlesDepthFormatPacked : kGlesDepthFormatDepthOnly;
    glGenRenderbuffers(1, &surface->depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer);
    const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
    const GLsizei height = static_cast<GLsizei>(surface->targetHeight);
    // All attachments of a framebuffer need the same sample count, so this condition has to agree
    // with the one that makes the multisampled colour buffer.
    if (g_Caps.multisampleSupported && surface->sampleCount >= 2)
        RenderbufferStorageMultisample(surface, surface->sampleCount, surface->depthFormat, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, width, height);
    // Depth goes where drawing happens, so the system and target surfaces must exist by now.
    // CreateRenderSurfacesGLES picks in the same order; if the two differed, colour and depth
    // handles would describe different framebuffers.
    const uint32_t framebuffer =
        surface->msaaFramebuffer != 0 ? surface->msaaFramebuffer : (surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer);
    GLESBindFramebuffer(0, framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
    if (g_Caps.packedDepthStencilSupported)
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
    CheckStep(surface, "depth surface");
}

void DestroyDepthSurfaceGLES(OndrelDisplaySurfaceGLES* surface)
{
    ContextAutoRestore restore(surface->context.Get());
    GlesHelperDetail::DeleteRenderbuffer(surface->depthRenderbuffer);
}

void CreateRenderSurfacesGLES(OndrelDisplaySurfaceGLES* surface)
{
    using namespace GlesHelperDetail;
    const ShellSurfaceDesc target = TargetSurfaceDesc(*surface);
    // Starts from rendering directly to the screen and overrides it. The colour handle gets either
    // a texture or a renderbuffer, the other being 0.
    uint32_t framebuffer = surface->systemFramebuffer;
    uint32_t texture = 0;
    uint32_t renderbuffer = surface->systemColorRenderbuffer;
    if (surface->msaaFramebuffer != 0)
    {
        framebuffer = surface->msaaFramebuffer;
        renderbuffer = surface->msaaColorRenderbuffer;
    }
    else if (surface->targetFramebuffer != 0)
    {
        framebuffer = surface->targetFramebuffer;
        texture = surface->targetColorTexture;
        renderbuffer = 0;
    }
    surface->renderColorBuffer = CreateRenderSurfaceGLES(surface->renderColorBuffer, true, texture, renderbuffer, surface->colorFormat, target);
    surface->renderDepthBuffer = surface->depthRenderbuffer != 0
                                     ? CreateRenderSurfaceGLES(surface->renderDepthBuffer, false, 0, surface->depthRenderbuffer, surface->depthFormat, target)
                                     : CreateDummyRenderSurface(surface->renderDepthBuffer, false, target);
    SetFramebufferSurfaces(surface->renderColorBuffer, surface->renderDepthBuffer, framebuffer);
    // The old system and resolve handles are replaced below; they are no longer registered anywhere.
    DestroyRenderSurface(surface->systemColorBuffer);
    DestroyRenderSurface(surface->systemDepthBuffer);
    DestroyRenderSurface(surface->resolvedColorBuffer);
    surface->systemColorBuffer = nullptr;
    surface->systemDepthBuffer = nullptr;
    surface->resolvedColorBuffer = nullptr;
    // Without an intermediate framebuffer the render handles already describe the screen, so the
    // system handles stay null.
    if (surface->msaaFramebuffer != 0 || surface->targetFramebuffer != 0)
    {
        const ShellSurfaceDesc system = SystemSurfaceDesc(*surface);
        surface->systemColorBuffer = CreateRenderSurfaceGLES(nullptr, true, 0, surface->systemColorRenderbuffer, surface->colorFormat, system);
        surface->systemDepthBuffer = CreateDummyRenderSurface(nullptr, false, system);
        SetFramebufferSurfaces(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFramebuffer);
        // With both present, renderColorBuffer wraps the multisampled buffer, and the copy to the
        // screen reads the resolved texture through this handle.
        if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
            surface->resolvedColorBuffer = CreateRenderSurfaceGLES(nullptr, true, surface->targetColorTexture, 0, surface->colorFormat, target);
    }
}

void DestroyRenderSurfacesGLES(OndrelDisplaySurfaceGLES* surface)
{
    for (RenderSurfaceBase** handle : {&surface->renderColorBuffer, &surface->systemColorBuffer, &surface->renderDepthBuffer,
             &surface->systemDepthBuffer, &surface->resolvedColorBuffer})
    {
        DestroyRenderSurface(*handle);
        *handle = nullptr;
    }
}

// ---- per frame ------------------------------------------------------------------------------------

void PreparePresentGLES(OndrelDisplaySurfaceGLES* surface)
{
    using namespace GlesHelperDetail;
    if (surface->creationFailed)
        return;
    {
        // The inner scope ends the bracket before the delegate is notified, which therefore runs
        // with the caller's context current.
        ContextAutoRestore restore(surface->context.Get());
        if (g_Caps.multisampleSupported && surface->sampleCount > 1)
        {
            // The resolve reads from binding 1 and writes to binding 0. With no target it goes
            // directly into the system framebuffer, and the copy further down is skipped.
            GLESBindFramebuffer(1, surface->msaaFramebuffer);
            GLESBindFramebuffer(0, surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer);
            if (g_Caps.discardSupported || IsES3(surface))
                Discard(surface, GL_READ_FRAMEBUFFER, kDepthStencilAttachments, 2);
            const GLint width = static_cast<GLint>(surface->targetWidth);
            const GLint height = static_cast<GLint>(surface->targetHeight);
            // ES 3 requires identical source and destination rectangles when resolving a
            // multisampled framebuffer, so scaling is left to the copy. The APPLE call takes no
            // rectangle and works from the two bindings.
            if (IsES3(surface))
                glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            else if (static auto resolve = LookUp<ResolveMultisampleFn>("glResolveMultisampleFramebufferAPPLE"); resolve != nullptr)
                resolve();
        }
        // No screen-capture interface is registered in this system: nothing to capture.
    }
    NotifyRenderDelegateFrameResolved();
    if (surface->targetColorTexture != 0)
    {
        // A missing screen surface would make the copy draw through null: reported once, skipped.
        if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
        {
            static bool reported = false;
            if (!reported)
                NSAssertionHandler::CurrentHandler().HandleFailureInFunction("PreparePresentGLES", "Classes/Ondrel/GlesHelper.cpp", __LINE__,
                    "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
            reported = true;
        }
        else
        {
            // The copy draws through this record's framebuffers, which live in its own context (for
            // the main display that is the main display's context).
            ContextAutoRestore restore(surface->context.Get());
            // With a target but no multisampling, resolvedColorBuffer is null and
            // renderColorBuffer already wraps the target texture.
            BlitToSystemSurfaces(surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer : surface->renderColorBuffer,
                surface->systemColorBuffer, surface->systemDepthBuffer);
        }
    }
    // Has to follow the copy, which still reads the target's pixels. The system framebuffer loses
    // only depth and stencil, since its colour is the image PresentGLES is about to show.
    if (g_Caps.discardSupported)
    {
        ContextAutoRestore restore(surface->context.Get());
        // The copy may have moved the read binding: the multisampled framebuffer is bound again.
        if (surface->msaaFramebuffer != 0)
        {
            GLESBindFramebuffer(1, surface->msaaFramebuffer);
            Discard(surface, GL_READ_FRAMEBUFFER, kAllAttachments, 3);
        }
        if (surface->targetFramebuffer != 0)
        {
            GLESBindFramebuffer(0, surface->targetFramebuffer);
            Discard(surface, GL_DRAW_FRAMEBUFFER, kAllAttachments, 3);
        }
        GLESBindFramebuffer(0, surface->systemFramebuffer);
        Discard(surface, GL_DRAW_FRAMEBUFFER, kDepthStencilAttachments, 2);
    }
}

void PresentGLES(OndrelDisplaySurfaceGLES* surface)
{
    if (!surface->context || surface->systemColorRenderbuffer == 0 || surface->creationFailed)
        return;
    ContextAutoRestore restore(surface->context.Get());
    // PresentRenderbuffer is given only the target, so what appears is the renderbuffer bound at
    // that moment; another may have been bound since creation.
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    surface->context->PresentRenderbuffer(kGlesRenderbufferTarget);
}

// Empty because the system renderbuffer stays the same object from frame to frame, unlike Metal,
// where StartFrameRenderingMTL chooses a texture each time.
void StartFrameRenderingGLES(OndrelDisplaySurfaceGLES*)
{
}

// Nothing was taken at the start of the frame, so there is nothing to give back.
void EndFrameRenderingGLES(OndrelDisplaySurfaceGLES*)
{
}
