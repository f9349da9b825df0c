// A presented renderbuffer reaches the X11 window's back buffer (checked before the swap), on a
// virtual X server (skipped where Xvfb is not installed). The check runs in a child process: the EGL
// display of a window run is the X11 one, while the other tests use the surfaceless display.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstdlib>

#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/EGLDisplayConnection.h"
#include "Platform/QuartzCore/EAGLLayer.h"
#include "Platform/UIKit/X11Window.h"
#include "Tests/Classes/ShellTestSupport.h"

namespace
{
uint8_t g_WindowBackBufferPixel[4] = {};

// Exit status: 0 the back buffer held the colour, 3 it did not, 4–7 a set-up step failed.
void PresentClearedLayerIntoWindow(const std::string& display)
{
    setenv("DISPLAY", display.c_str(), 1);
    std::string error;
    TerminateEGLDisplay();
    if (!X11Window::OpenSharedDisplay(error) || !InitializeEGLDisplay(X11Window::SharedDisplay(), error))
        std::_Exit(4);
    X11Window window;
    if (!window.Open(64, 48, "brelloq", error) || !AttachEAGLPresentWindow(window.NativeWindow(), 64, 48))
        std::_Exit(5);
    NSRef<EAGLContext> context = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    if (!context || !EAGLContext::SetCurrentContext(context.Get()))
        std::_Exit(6);
    NSRef<CAEAGLLayer> layer = MakeNSRef<CAEAGLLayer>();
    layer->SetBounds(CGRect{{0, 0}, {32, 24}});
    layer->SetContentsScale(2.0);
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (!context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer.Get()))
        std::_Exit(7);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SetEAGLBeforeSwapHook([](int width, int height) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, g_WindowBackBufferPixel);
    });
    context->PresentRenderbuffer(GL_RENDERBUFFER);
    const uint8_t* p = g_WindowBackBufferPixel;
    const bool near = std::abs(p[0] - 64) <= 1 && std::abs(p[1] - 128) <= 1 && std::abs(p[2] - 191) <= 1;
    std::_Exit(near ? 0 : 3);
}
} // namespace

TEST(EAGLWindowPresentDeathTest, WindowBackBufferHoldsTheClearedColourBeforeTheSwap)
{
    VirtualXServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb is not installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PresentClearedLayerIntoWindow(server.Display()), testing::ExitedWithCode(0), "");
}
