/*
 * Gives renderbuffers their storage from layers and presents them. A layer's pixel size becomes
 * the storage size, and the layer is entered in a shared list under the renderbuffer's name.
 * Presenting looks up the bound renderbuffer in that list, counts the frame, and then optionally
 * writes it to a PNG file and copies it to a window surface. The dump and window settings are
 * process-wide, so they apply to every layer. Storage must have been made from a layer before a
 * present can succeed.
 */
#include "Platform/QuartzCore/EAGLLayer.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/EGLDisplayConnection.h"
#include "Platform/Foundation/NSLog.h"

namespace
{
// Layers that currently give a renderbuffer its storage (names are shared by every context of the
// one share group the displays and the engine use).
std::vector<CAEAGLLayer*>& EAGLLayerDrawables()
{
    // Holds plain pointers without references; the layer's destructor takes its own entry out.
    static std::vector<CAEAGLLayer*> layers;
    return layers;
}

struct EAGLFrameDumpState
{
    // 0 turns dumping off; it is also how a failed dump stops the ones after it.
    int everyNth = 0;
    std::string folder;
    bool folderMade = false; // made (or found) at the first dump
};
EAGLFrameDumpState g_EAGLFrameDump;

struct EAGLWindowPresentState
{
    // Null means no window, and PresentRenderbuffer() then skips the copy. The size below is the
    // window's, which may differ from the layer's.
    void* surface = nullptr;
    int width = 0;
    int height = 0;
    EAGLBeforeSwapHook beforeSwap = nullptr;
};
EAGLWindowPresentState g_EAGLWindowPresent;

// Reads the bound renderbuffer's pixels (bottom-up in GL) through a temporary framebuffer.
bool ReadEAGLRenderbuffer(GLuint renderbuffer, int width, int height, std::vector<uint8_t>& pixels)
{
    // Only the read binding is touched and put back, so the caller's draw framebuffer stays bound
    // throughout.
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    // Four bytes a pixel make each row a multiple of 4, so GL's default pack alignment adds no
    // padding and the rows lie back to back.
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
    return ok;
}

bool WriteEAGLFramePng(const std::string& path, int width, int height, const std::vector<uint8_t>& bottomUp)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // On an error libpng jumps back here with a non-zero value and the block is skipped. ok is set
    // only after the last libpng call in the block, so it is still false after such a jump, and
    // the cleanup below runs either way.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // GL rows run bottom-up; the image's run top-down.
        const size_t stride = static_cast<size_t>(width) * 4u;
        for (int row = height - 1; row >= 0; --row)
            png_write_row(png, const_cast<png_bytep>(bottomUp.data() + static_cast<size_t>(row) * stride));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // The file is closed whatever ok says. Buffered data may reach the disk only now, so a full
    // disk can first show up as a failed close.
    return std::fclose(file) == 0 && ok;
}

// Makes the folder and the folders above it; false with the reason.
bool MakeEAGLFrameDumpFolder(const std::string& folder, std::string& reason)
{
    size_t end = 0;
    do
    {
        // The search starts at index 1, so a leading slash is not taken as an empty part: "/a/b"
        // makes "/a", then "/a/b". At the end find gives npos and substr yields the whole path.
        end = folder.find('/', end + 1);
        const std::string part = folder.substr(0, end);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
        {
            reason = std::strerror(errno);
            return false;
        }
    } while (end != std::string::npos);
    struct stat info;
    // mkdir also reports EEXIST when a plain file has the name, so the last part is checked to be
    // a folder.
    if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    reason = "not a folder";
    return false;
}

void StopEAGLFrameDump(const char* what, const std::string& path, const std::string& reason)
{
    NSLog("Frame dump: cannot %s \"%s\" (%s); no further frames are dumped", what, path.c_str(), reason.c_str());
    // PresentRenderbuffer() tests this on each frame, so the failure is logged once and not per
    // frame. SetEAGLFrameDump() can turn dumping on again.
    g_EAGLFrameDump.everyNth = 0;
}

void DumpEAGLFrame(const CAEAGLLayer& layer, GLuint renderbuffer, int width, int height, uint64_t frame)
{
    if (!g_EAGLFrameDump.folderMade)
    {
        std::string reason;
        if (!MakeEAGLFrameDumpFolder(g_EAGLFrameDump.folder, reason))
            return StopEAGLFrameDump("make the folder", g_EAGLFrameDump.folder, reason);
        g_EAGLFrameDump.folderMade = true;
    }
    std::vector<uint8_t> pixels;
    // A failed read skips this frame only, while a failed folder, write or rename ends the
    // dumping.
    if (!ReadEAGLRenderbuffer(renderbuffer, width, height, pixels))
        return;
    // An opaque layer's alpha is not shown: the dump is the screen's picture.
    if (layer.IsOpaque())
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
    char name[64];
    // Frame 42 becomes "/frame-000042.png"; the zeros keep names in frame order when sorted, up to
    // 999999.
    std::snprintf(name, sizeof(name), "/frame-%06llu.png", static_cast<unsigned long long>(frame));
    const std::string path = g_EAGLFrameDump.folder + name;
    // Written beside its name and then renamed, so that a reader watching the folder never opens a
    // frame that is still being written.
    const std::string partial = path + ".part";
    // Cleared so that an error left by some earlier call is not given as the reason. An encoding
    // failure may set no errno, hence the second text below.
    errno = 0;
    if (!WriteEAGLFramePng(partial, width, height, pixels))
    {
        std::remove(partial.c_str());
        return StopEAGLFrameDump("write", path, errno != 0 ? std::strerror(errno) : "the image could not be encoded");
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0)
    {
        // Saved first, because remove() may overwrite errno before the message is made.
        const int error = errno;
        std::remove(partial.c_str());
        StopEAGLFrameDump("write", path, std::strerror(error));
    }
}

void CopyEAGLRenderbufferToWindow(GLuint renderbuffer, int width, int height)
{
    EGLDisplay display = GetEGLDisplay();
    EGLContext context = eglGetCurrentContext();
    if (display == nullptr || context == EGL_NO_CONTEXT)
        return;
    EGLSurface surface = static_cast<EGLSurface>(g_EAGLWindowPresent.surface);
    // Keeps the same context and changes only its surface, so the renderbuffer stays reachable and
    // framebuffer 0 now means the window.
    if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE)
        return;
    eglSwapInterval(display, 0); // the display link paces the frames
    // The engine caches the bindings: they are as it left them when the copy is done.
    GLint previousDraw = 0, previousRead = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint source = 0;
    glGenFramebuffers(1, &source);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Scales the whole frame to the window without keeping its proportions: 750 x 1334 pixels fill
    // a 375 x 667 window at half size. Both sides run bottom-up, so no flip is needed.
    glBlitFramebuffer(0, 0, width, height, 0, 0, g_EAGLWindowPresent.width, g_EAGLWindowPresent.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Binds the window for both reading and drawing, so the hook draws over the copied frame just
    // before it is shown. Only the two framebuffer bindings are restored afterwards; other GL
    // state the hook changes stays changed.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &source);
    if (g_EAGLWindowPresent.beforeSwap != nullptr)
        g_EAGLWindowPresent.beforeSwap(g_EAGLWindowPresent.width, g_EAGLWindowPresent.height);
    eglSwapBuffers(display, surface);
    // Lets go of the window surface but keeps the context current, so DetachEAGLPresentWindow()
    // can destroy the surface between frames without it being in use.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
}
} // namespace

void CAEAGLLayer::SetDrawableProperties(bool retainedBacking, const char* colorFormat)
{
    m_RetainedBacking = retainedBacking;
    m_ColorFormat = colorFormat != nullptr ? colorFormat : kEAGLColorFormatRGBA8;
}

void CAEAGLLayer::PixelSize(int& width, int& height) const
{
    // Partial pixels are cut off: 414 points at scale 2.608 are 1079.7, so 1079. Zero, negative,
    // NaN or sizes from 65536 up become 0, which RenderbufferStorageFromDrawable() refuses; the
    // range test also comes before the cast, which is undefined for values an int cannot hold.
    const CGRect bounds = Bounds();
    const double w = std::floor(bounds.size.width * m_ContentsScale);
    const double h = std::floor(bounds.size.height * m_ContentsScale);
    width = w > 0.0 && w < 65536.0 ? static_cast<int>(w) : 0;
    height = h > 0.0 && h < 65536.0 ? static_cast<int>(h) : 0;
}

CAEAGLLayer::~CAEAGLLayer()
{
    // Without this, the next present or detach would read a destroyed layer through the list.
    auto& layers = EAGLLayerDrawables();
    layers.erase(std::remove(layers.begin(), layers.end(), this), layers.end());
}

bool EAGLContext::RenderbufferStorageFromDrawable(unsigned target, CAEAGLLayer* layer)
{
    // The context must be current, since the GL calls below act on whichever context is current.
    if (CurrentContext() != this || target != GL_RENDERBUFFER)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    auto& layers = EAGLLayerDrawables();
    if (layer == nullptr)
    {
        // Detaches whichever layer backs the bound renderbuffer.
        for (CAEAGLLayer* backing : layers)
            if (backing->m_Renderbuffer == static_cast<uint32_t>(bound))
                backing->m_Renderbuffer = 0;
        // Entries with name 0 back nothing. Removing them after the loop keeps the list from
        // changing while it is being walked.
        layers.erase(std::remove_if(layers.begin(), layers.end(), [](CAEAGLLayer* l) { return l->m_Renderbuffer == 0; }), layers.end());
        return true;
    }
    if (bound == 0)
        return false;
    int width = 0, height = 0;
    layer->PixelSize(width, height);
    if (width <= 0 || height <= 0)
    {
        // Logged once per layer, as a caller may retry with the same empty layer many times.
        if (!layer->m_ReportedEmpty)
            NSLog("CAEAGLLayer %p has no pixels (%g x %g points at scale %g): its renderbuffer gets no storage", static_cast<void*>(layer),
                layer->Bounds().size.width, layer->Bounds().size.height, layer->ContentsScale());
        layer->m_ReportedEmpty = true;
        return false;
    }
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    if (glGetError() != GL_NO_ERROR)
        return false;
    // Recorded only after GL accepted the storage. The size is the one at this moment: if the
    // layer's bounds or scale change, presents keep using the old size until this is called again.
    layer->m_Renderbuffer = static_cast<uint32_t>(bound);
    layer->m_Width = width;
    layer->m_Height = height;
    // A repeated call, such as after a resize, updates the layer's existing entry and does not add
    // a second one.
    if (std::find(layers.begin(), layers.end(), layer) == layers.end())
        layers.push_back(layer);
    return true;
}

bool EAGLContext::PresentRenderbuffer(unsigned target)
{
    if (CurrentContext() != this || target != GL_RENDERBUFFER)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    CAEAGLLayer* layer = nullptr;
    for (CAEAGLLayer* backing : EAGLLayerDrawables())
        if (bound != 0 && backing->m_Renderbuffer == static_cast<uint32_t>(bound))
            layer = backing;
    if (layer == nullptr)
        return false;
    // Counted per layer from 1, so with everyNth 3 the frames 3, 6 and 9 are dumped. A failed dump
    // or window copy does not change the result, which tells only whether a layer backs the
    // renderbuffer.
    const uint64_t frame = ++layer->m_PresentedFrames;
    if (g_EAGLFrameDump.everyNth > 0 && frame % static_cast<uint64_t>(g_EAGLFrameDump.everyNth) == 0)
        DumpEAGLFrame(*layer, static_cast<GLuint>(bound), layer->m_Width, layer->m_Height, frame);
    if (g_EAGLWindowPresent.surface != nullptr)
        CopyEAGLRenderbufferToWindow(static_cast<GLuint>(bound), layer->m_Width, layer->m_Height);
    return true;
}

void SetEAGLFrameDump(int everyNthFrame, const std::string& folder)
{
    g_EAGLFrameDump.everyNth = std::max(everyNthFrame, 0);
    g_EAGLFrameDump.folder = folder;
    // Makes the next dump create or check the new folder; the old answer was for the old one.
    g_EAGLFrameDump.folderMade = false;
}

void SetEAGLPresentWindowSurface(void* eglSurface, int width, int height)
{
    // Replaces the stored surface without destroying the previous one. DetachEAGLPresentWindow()
    // destroys whatever is stored here.
    g_EAGLWindowPresent.surface = eglSurface;
    g_EAGLWindowPresent.width = width;
    g_EAGLWindowPresent.height = height;
}

bool AttachEAGLPresentWindow(unsigned long x11Window, int width, int height)
{
    EGLDisplay display = GetEGLDisplay();
    if (display == nullptr)
        return false;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
        EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    // eglChooseConfig succeeds with a count of 0 when nothing matches, so both results are tested.
    if (eglChooseConfig(display, attributes, &config, 1, &count) == EGL_TRUE && count > 0)
        surface = eglCreateWindowSurface(display, config, static_cast<EGLNativeWindowType>(x11Window), nullptr);
    if (surface == EGL_NO_SURFACE)
    {
        NSLog("The window shows no frames: EGL cannot make a surface for it (error 0x%x)", static_cast<unsigned>(eglGetError()));
        return false;
    }
    // The old surface goes only after the new one exists, so a failure above leaves the earlier
    // window in use.
    DetachEAGLPresentWindow();
    SetEAGLPresentWindowSurface(surface, width, height);
    return true;
}

void DetachEAGLPresentWindow()
{
    // With no display the surface is only forgotten; with no surface the call just clears the
    // size.
    if (g_EAGLWindowPresent.surface != nullptr)
        if (EGLDisplay display = GetEGLDisplay())
            eglDestroySurface(display, static_cast<EGLSurface>(g_EAGLWindowPresent.surface));
    SetEAGLPresentWindowSurface(nullptr, 0, 0);
}

void SetEAGLBeforeSwapHook(EAGLBeforeSwapHook hook)
{
    // One hook at a time, and null removes it. It is kept when windows are attached or detached,
    // and runs only while a window surface is set.
    g_EAGLWindowPresent.beforeSwap = hook;
}
