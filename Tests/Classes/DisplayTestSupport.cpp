/*
 * Puts a size-counting shell interface and a script hook under the display code for the length of
 * one test, then takes them out again. Both callbacks are captureless lambdas, so they reach the
 * running fixture through a single file-wide pointer that is set between SetUp and TearDown. A
 * test calls Select first, because MakeMainDisplay builds its view for the interface selected at
 * that moment. ReadPixel and Clear then work on the context held by the surface they are given.
 */
#include "Tests/Classes/DisplayTestSupport.h"

#include "Classes/ContextAutoRestore.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
DisplayFixture* g_DisplayFixture = nullptr;

NSRef<MTLDevice> MakeDisplayTestMetalDevice()
{
    return MakeNSRef<MTLDevice>();
}
} // namespace

void DisplayFixture::SetUp()
{
    ShellFixture::SetUp();
    g_DisplayFixture = this;
    // Taken before InstallShellInterface, so TearDown puts back the table that stood here before
    // the test and not the counting one.
    m_SavedShell = GetShellInterface();
    InstallShellInterface();
    ShellInterface shell = GetShellInterface();
    // Counted: each size query the engine's list makes.
    shell.GetDisplayRenderingSize = [](void* display, int* width, int* height) {
        ++g_DisplayFixture->sizeQueries;
        GetDisplayRenderingSize(display, width, height);
    };
    SetShellInterface(shell);
    DisplayListScriptHooks hooks;
    hooks.sendDisplayListToScripts = [](const DisplayListEntry*, uint32_t count) { g_DisplayFixture->listsSent.push_back(count); };
    SetDisplayListScriptHooks(hooks);
    ResetDisplayList();
    ResetGlesHelperState();
}

void DisplayFixture::TearDown()
{
    DisplayManager::ResetInstance();
    UIScreen::ResetVirtualScreens();
    ResetDisplayList();
    SetDisplayListScriptHooks(DisplayListScriptHooks());
    ResetRenderSurfaceGlueState();
    ResetGlesHelperState();
    SetDisplaySurfaceDevice(nullptr);
    SetMTLDeviceFactory(nullptr);
    SetShellInterface(m_SavedShell);
    // Cleared after the hooks and the shell table are put back, because both callbacks dereference
    // this pointer.
    g_DisplayFixture = nullptr;
    ShellFixture::TearDown();
}

bool DisplayFixture::Select(int api, bool fakeContexts)
{
    if (api == apiMetal)
    {
        SetMTLDeviceFactory(&MakeDisplayTestMetalDevice);
        UseProfile("11.4", 4, true);
    }
    else if (!fakeContexts)
        SetEAGLBackend(nullptr);
    // The list holds one entry, so selection has no second choice named here; any other result
    // means the interface is unavailable and the check below returns false.
    engine.preferences = {api};
    MakeController().SelectRenderingAPI();
    if (OndrelSelectedRenderingAPI() != api)
        return false;
    if (useRecordingDevice)
        SetDisplaySurfaceDevice(&device);
    if (api != apiMetal)
        InitRenderingGLES();
    return true;
}

DisplayConnection* DisplayFixture::MakeMainDisplay(double widthPoints, double heightPoints, double scale)
{
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    const CGRect frame{{0.0, 0.0}, {widthPoints, heightPoints}};
    NSRef<UIWindow> window = MakeNSRef<UIWindow>(frame);
    NSRef<UIView> view = MakeNSRef<OndrelRenderingView>(frame, OndrelSelectedRenderingAPI());
    view->SetContentScaleFactor(scale);
    main->CreateWithWindowAndView(window.Get(), view.Get());
    return main;
}

void DisplayFixture::ReadPixel(OndrelDisplaySurfaceGLES* surface, uint32_t framebuffer, int x, int y, uint8_t rgba[4])
{
    ContextAutoRestore restore(surface->context.Get());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void DisplayFixture::Clear(OndrelDisplaySurfaceGLES* surface, uint32_t framebuffer, float r, float g, float b, float a)
{
    ContextAutoRestore restore(surface->context.Get());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}
