// The frame driving of the application controller: the display link, one engine frame per tick
// inside a rendering-context bracket, the input pump between frames at full rate, and the
// one-time selection of the rendering interface (installing the shell's side of the Metal device
// when Metal is chosen). Main thread only.
#include <algorithm>
#include <cstring>

#include "Classes/ApplicationShell.h"
#include "Classes/ContextAutoRestore.h"
#include "Classes/OndrelAppController.h"
#include "Classes/Ondrel/MetalHelper.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"

namespace
{
// Process-wide rendering state.
struct ShellRenderingState
{
    int selectedAPI = apiNone;
    NSRef<NSBundle> metalBundle;
    NSRef<MTLDevice> metalDevice;
    NSRef<EAGLContext> mainContext;
    bool fullRate = false;
    bool touchModeComputed = false;
    const char* touchMode = nullptr;
    double touchDeadline = 0.0;
};

ShellRenderingState g_Rendering;

void RenderingAssert(const char* method, const void* object, int line, const char* description)
{
    const char* file = std::strstr(__FILE__, "Classes/");
    NSAssertionHandler::CurrentHandler().HandleFailureInMethod(method, object, file != nullptr ? file : __FILE__, line, description);
}

using CreateSystemDefaultDevice = NSRef<MTLDevice> (*)();
} // namespace

void ResetShellRenderingState()
{
    InstallMetalDisplayShell(false);
    g_Rendering = ShellRenderingState();
}

namespace
{
const char* RenderingAPIName(int api)
{
    switch (api)
    {
        case apiMetal: return "Metal";
        case apiOpenGLES3: return "OpenGL ES 3";
        case apiOpenGLES2: return "OpenGL ES 2";
        default: return "an unknown interface";
    }
}

// One line per list entry that cannot be used, so a run shows why the next one was taken.
void LogUnusableRenderingAPI(int api, const char* reason)
{
    NSLog("Rendering with %s is not possible: %s", RenderingAPIName(api), reason);
}
} // namespace

void OndrelAppController::SelectRenderingAPI()
{
    if (g_Rendering.selectedAPI != apiNone)
        RenderingAssert("-[OndrelAppController selectRenderingAPI]", this, __LINE__, "[OndrelAppController selectRenderingApi] called twice");

    // The preferred list in order: the first interface that can be set up is kept.
    int preferences[3] = {};
    const int count = std::clamp(ShellEngine().GetRenderingAPIPreferences(3, preferences), 0, 3);
    for (int i = 0; i < count; ++i)
    {
        const int api = preferences[i];
        if (api == apiMetal)
        {
            if (!g_SystemVersionFlags.ios80orNewer)
            {
                LogUnusableRenderingAPI(api, "it needs iOS 8 or later");
                continue;
            }
            NSRef<NSBundle> bundle = NSBundle::BundleWithPath(kMetalFrameworkPath);
            if (!bundle)
            {
                LogUnusableRenderingAPI(api, "the Metal framework is not installed");
                continue;
            }
            bundle->Load();
            auto create = reinterpret_cast<CreateSystemDefaultDevice>(bundle->FunctionPointerForName("MTLCreateSystemDefaultDevice"));
            NSRef<MTLDevice> device = create != nullptr ? create() : nullptr;
            if (device)
            {
                g_Rendering.metalBundle = bundle;
                g_Rendering.metalDevice = device;
                g_Rendering.selectedAPI = apiMetal;
                // The engine's Metal device drives the displays through the shell's side.
                InstallMetalDisplayShell(true);
                return;
            }
            bundle->Unload();
            LogUnusableRenderingAPI(api, create != nullptr ? "this machine has no Metal device" : "the Metal framework has no device function");
        }
        else if (api == apiOpenGLES3 || api == apiOpenGLES2)
        {
            NSRef<EAGLContext> context = EAGLContext::InitWithAPI(api == apiOpenGLES3 ? kEAGLRenderingAPIOpenGLES3 : kEAGLRenderingAPIOpenGLES2);
            if (context)
            {
                g_Rendering.mainContext = context;
                g_Rendering.selectedAPI = api;
                // Current from now on, so frames that use it switch nothing.
                EAGLContext::SetCurrentContext(context.Get());
                return;
            }
            LogUnusableRenderingAPI(api, "no context of that version could be made");
        }
    }
}

int OndrelAppController::RenderingAPI() const
{
    if (g_Rendering.selectedAPI == apiNone)
        RenderingAssert("-[OndrelAppController renderingAPI]", this, __LINE__,
            "[OndrelAppController renderingAPI] called before [OndrelAppController selectRenderingApi]");
    return g_Rendering.selectedAPI;
}

void OndrelAppController::CreateDisplayLink()
{
    OndrelAppController* self = this;
    _displayLink = CADisplayLink::DisplayLinkWithTarget([self](CADisplayLink*) { self->RepaintDisplayLink(); });
    CallbackFramerateChange(-1);
    _displayLink->AddToRunLoop(NSRunLoop::Main(), NSRunLoopCommonModes);
}

void OndrelAppController::DestroyDisplayLink()
{
    if (!_displayLink)
        return;
    _displayLink->Invalidate();
    _displayLink.Reset();
}

void OndrelAppController::RepaintDisplayLink()
{
    // After the engine was cleaned up (a quit handler keeps the process alive) ticks do nothing.
    if (isEngineCleanedUp)
        return;
    // The frame may destroy the link (the engine stops): it is looked up again afterwards.
    if (_displayLink)
        _displayLink->SetPaused(true);
    if (!didResignActive)
    {
        Repaint();
        ProcessTouchEvents();
    }
    if (_displayLink)
        _displayLink->SetPaused(false);
}

void OndrelAppController::Repaint()
{
    CheckOrientationRequest();
    RecreateRenderingSurfaceIfNeeded();
    EngineEntryPoints& engine = ShellEngine();
    engine.DeliverDeferredUIRequests();
    if (!engine.IsPlayerPaused())
        RepaintFrame();
}

void RepaintFrame()
{
    NSAutoreleasePool pool;
    ContextAutoRestore context(AppController != nullptr ? AppController->MainDisplaySurfaceContext() : nullptr);
    if (isEngineCleanedUp)
        return;
    EngineEntryPoints& engine = ShellEngine();
    engine.UpdateInputForFrame();
    engine.PlayerLoopStep(false);
}

void OndrelAppController::ProcessTouchEvents()
{
    if (!g_Rendering.fullRate)
        return;
    UIApplication* application = UIApplication::SharedApplication();
    if (application != nullptr && application->IsIgnoringInteractionEvents())
        return;
    NSRunLoop& loop = NSRunLoop::Main();
    if (!g_Rendering.touchModeComputed)
    {
        // Once: the mode, and a deadline that every later call finds in the past, so the pump
        // delivers what is queued and never waits.
        g_Rendering.touchMode = g_SystemVersionFlags.ios90orNewer ? NSDefaultRunLoopMode : NSRunLoopCommonModes;
        g_Rendering.touchDeadline = loop.Now();
        g_Rendering.touchModeComputed = true;
    }
    loop.AcceptInputForMode(g_Rendering.touchMode, g_Rendering.touchDeadline);
}

void OndrelAppController::CallbackGfxInited()
{
    InitializeRenderingSurfaceCode(g_Rendering.selectedAPI);
    gfxInitialized = true;
    ShouldAttachRenderDelegate();
    MainDisplayRenderingReady();
}

void OndrelAppController::CallbackPresent(const void* frameStatistics)
{
    if (repaintWithoutPresent || didResignActive)
        return;
    PresentMainDisplay(frameStatistics);
}

void OndrelAppController::CallbackFramerateChange(int framesPerSecond)
{
    const int64_t maximum = UIScreen::MainScreen()->MaximumFramesPerSecond();
    int64_t rate = framesPerSecond;
    if (rate <= 0)
    {
        // No optional display device runs at its own rate in this system: the target rate.
        const int target = ShellEngine().GetTargetFrameRate();
        rate = target < 1 ? 30 : target;
    }
    g_Rendering.fullRate = rate >= maximum && GetProcessorCountFromSysctl() > 1;
    if (_displayLink)
        _displayLink->SetPreferredFramesPerSecond(std::min(rate, maximum));
}

void NotifyGfxInited()
{
    if (AppController != nullptr)
        AppController->CallbackGfxInited();
}

void NotifyPresent(const void* frameStatistics)
{
    if (AppController != nullptr)
        AppController->CallbackPresent(frameStatistics);
}

void NotifyFramerateChange(int framesPerSecond)
{
    if (AppController != nullptr)
        AppController->CallbackFramerateChange(framesPerSecond);
}

int OndrelSelectedRenderingAPI()
{
    return g_Rendering.selectedAPI;
}

NSBundle* GetMetalBundle()
{
    return g_Rendering.metalBundle.Get();
}

MTLDevice* GetMetalDevice()
{
    return g_Rendering.metalDevice.Get();
}

EAGLContext* GetEAGLContext()
{
    return g_Rendering.mainContext.Get();
}

bool IsFullRateFrameDriving()
{
    return g_Rendering.fullRate;
}
