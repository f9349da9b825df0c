/*
 * Sets up one process-wide EGLDisplay, on the calling thread or ahead of time on a worker, and
 * hands it out under a mutex. Both routes end in InitializeEGLDisplayNow, which keeps the first
 * display that initialises and answers later calls from it. InitializeEGLDisplay and
 * TerminateEGLDisplay join the worker before they touch the display; GetEGLDisplay doesn't wait,
 * so it can answer null while a warm-up is still pending.
 */
#include "Platform/EGL/EGLDisplayConnection.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>
#include <thread>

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

// The worker of BeginEGLDisplayInitialization. Joined by the first caller that needs the
// display settled, or at exit when nothing did.
struct EGLDisplayWarmUp
{
    std::mutex mutex;
    std::thread worker;

    void Join()
    {
        std::thread finished;
        {
            // The swap takes the thread out under the lock, so two callers can't join the same
            // std::thread. The join itself runs with the lock released.
            std::lock_guard<std::mutex> lock(mutex);
            finished.swap(worker);
        }
        if (finished.joinable())
            finished.join();
    }
    // Destroying a std::thread that is still joinable ends the process, hence the join at exit.
    ~EGLDisplayWarmUp() { Join(); }
};
EGLDisplayWarmUp g_EGLDisplayWarmUp;

bool InitializeEGLDisplayNow(void* x11Display, std::string& error)
{
    std::lock_guard<std::mutex> lock(g_EGLDisplayMutex);
    // The first display wins: a later call with another x11Display succeeds without looking at it.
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
    // Stored only after eglInitialize succeeded, so a failed attempt leaves EGL_NO_DISPLAY and the
    // next call tries again.
    g_EGLDisplay = display;
    return true;
}
} // namespace

bool InitializeEGLDisplay(void* x11Display, std::string& error)
{
    g_EGLDisplayWarmUp.Join();
    return InitializeEGLDisplayNow(x11Display, error);
}

void BeginEGLDisplayInitialization(void* x11Display)
{
    std::lock_guard<std::mutex> lock(g_EGLDisplayWarmUp.mutex);
    // A worker that has finished stays joinable until joined, so a repeated call starts no second
    // one.
    if (g_EGLDisplayWarmUp.worker.joinable())
        return;
    g_EGLDisplayWarmUp.worker = std::thread([x11Display] {
        std::string ignored; // a failure is found again, and said, by the caller that needs the display
        InitializeEGLDisplayNow(x11Display, ignored);
    });
}

void* GetEGLDisplay()
{
    std::lock_guard<std::mutex> lock(g_EGLDisplayMutex);
    return g_EGLDisplay == EGL_NO_DISPLAY ? nullptr : g_EGLDisplay;
}

void TerminateEGLDisplay()
{
    g_EGLDisplayWarmUp.Join();
    std::lock_guard<std::mutex> lock(g_EGLDisplayMutex);
    if (g_EGLDisplay == EGL_NO_DISPLAY)
        return;
    // A context that is still current outlives eglTerminate, so the calling thread's is released
    // first.
    eglMakeCurrent(g_EGLDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(g_EGLDisplay);
    g_EGLDisplay = EGL_NO_DISPLAY;
}
