#include "Platform/EGL/EGLDisplayConnection.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>

namespace
{
std::mutex g_EGLDisplayMutex;
EGLDisplay g_EGLDisplay = EGL_NO_DISPLAY;

EGLDisplay PlatformDisplay(EGLenum platform, void* native)
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(platform, native, nullptr);
}
} // namespace

bool InitializeEGLDisplay(void* x11Display, std::string& error)
{
    std::lock_guard<std::mutex> lock(g_EGLDisplayMutex);
    if (g_EGLDisplay != EGL_NO_DISPLAY)
        return true;
    EGLDisplay display = x11Display != nullptr ? PlatformDisplay(EGL_PLATFORM_X11_KHR, x11Display)
                                               : PlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY)
    {
        error = x11Display != nullptr ? "EGL offers no display on the X connection" : "EGL offers no surfaceless display";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "eglInitialize failed (error 0x%x)", static_cast<unsigned>(eglGetError()));
        error = text;
        return false;
    }
    g_EGLDisplay = display;
    return true;
}

void* GetEGLDisplay()
{
    std::lock_guard<std::mutex> lock(g_EGLDisplayMutex);
    return g_EGLDisplay == EGL_NO_DISPLAY ? nullptr : g_EGLDisplay;
}

void TerminateEGLDisplay()
{
    std::lock_guard<std::mutex> lock(g_EGLDisplayMutex);
    if (g_EGLDisplay == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(g_EGLDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(g_EGLDisplay);
    g_EGLDisplay = EGL_NO_DISPLAY;
}
