#include "Classes/OndrelAppController.h"

#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/Ondrel/FullScreenVideoPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Classes/AbsentEngine.h"
#include "Classes/Ondrel/DisplayManager.h"
#include "Classes/Ondrel/FullScreenVideoPlayer.h"
#include "Classes/Ondrel/WWWConnection.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OndrelRenderingView.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/QuartzCore/Transaction.h"
#include "Platform/UIKit/InterfaceRotation.h"
#include "Platform/UIKit/SystemKeyboard.h"
#include "Classes/UI/OndrelViewControllerBase+iOS.h"
#include "Classes/iPhone_Sensors.h"
#include "Platform/EGL/MasterContext.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"

// Set by Init and not owning. The free functions below test it for null, so they can be called
// before a controller exists.
OndrelAppController* AppController = nullptr;
// Decides whether an activation resumes the player or schedules the first start; StartOndrel
// refuses to run once it is set.
bool isEngineStarted = false;
bool didResignActive = false;
// Whether the player was already paused when the application resigned. The next activation reads
// it to tell the shell's own pause from an earlier one.
bool wasPausedAtResign = false;
bool startScheduled = false;
// A mask with one bit, 1 << orientation, for the latest status bar change; 0 until the first
// change.
int64_t statusBarOrientationMask = 0;
bool isEngineCleanedUp = false;
bool gfxInitialized = false;
bool repaintWithoutPresent = false;

namespace
{
// Stands in while g_ShellEngine is null, so callers of ShellEngine() need no null test.
AbsentEngineEntryPoints g_AbsentEngine;
EngineEntryPoints* g_ShellEngine = nullptr;

// The shell's source file from "Classes/" on, as assertion reports name it.
const char* ShellSourceName(const char* file)
{
    // The result points into the argument and owns nothing. For example,
    // "/src/Classes/UI/Keyboard.cpp" gives "Classes/UI/Keyboard.cpp"; a path without "Classes/"
    // comes back whole.
    const char* classes = std::strstr(file, "Classes/");
    return classes != nullptr ? classes : file;
}

// The file name is fixed to this source file while the line comes from the caller, so only code in
// this file should call it.
void OndrelControllerAssert(const char* method, const void* object, int line, const char* description)
{
    NSAssertionHandler::CurrentHandler().HandleFailureInMethod(method, object, ShellSourceName(__FILE__), line, description);
}

// Registers the delegate class under the name main hands to UIApplicationMain.
const bool g_OndrelAppControllerRegistered = [] {
    // Runs during static initialization, before main, so the name is already registered when
    // UIApplicationMain looks it up. The bool exists only to give the lambda something to
    // initialize.
    RegisterApplicationDelegateClass("OndrelAppController", &OndrelAppController::Create<OndrelAppController>);
    return true;
}();
} // namespace

void SetShellEngine(EngineEntryPoints* engine)
{
    g_ShellEngine = engine;
}

EngineEntryPoints& ShellEngine()
{
    return g_ShellEngine != nullptr ? *g_ShellEngine : g_AbsentEngine;
}

// The engine given to SetShellEngine stays in place; only the flags and the state of the shell's
// modules start over.
void ResetShellState()
{
    AppController = nullptr;
    isEngineStarted = false;
    didResignActive = false;
    wasPausedAtResign = false;
    startScheduled = false;
    statusBarOrientationMask = 0;
    isEngineCleanedUp = false;
    gfxInitialized = false;
    repaintWithoutPresent = false;
    DisplayManager::ResetInstance();
    HideActivityIndicator();
    ResetSplashScreen();
    ResetKeyboardDelegate();
    ResetViewControllerState();
    OndrelRenderingView::ResetLayerClass();
    ResetInterfaceRotation();
    CATransaction::Reset();
    ResetSystemKeyboard();
    UIView::SetAnimationsEnabled(true);
    // The first responder is process-wide too, and would otherwise still hold the keyboard focus
    // after the reset.
    if (UIView* responder = UIView::CurrentFirstResponder())
        responder->ResignFirstResponder();
}

void OndrelAppController::Init()
{
    // The newest controller wins: a second Init replaces the pointer without telling the first
    // controller.
    AppController = this;
    (void)g_OndrelAppControllerRegistered;
    // Overrides of methods that are never called any more: say so instead of ignoring them.
    if (RespondsToSelector("createOndrelViewImpl"))
        OndrelControllerAssert("-[OndrelAppController init]", this, __LINE__,
            "createOndrelViewImpl is deprecated and will not be called. Override createOndrelView");
    if (RespondsToSelector("createViewHierarchyImpl"))
        OndrelControllerAssert("-[OndrelAppController init]", this, __LINE__,
            "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController");
    if (RespondsToSelector("createViewHierarchy"))
        OndrelControllerAssert("-[OndrelAppController init]", this, __LINE__,
            "createViewHierarchy is deprecated and will not be implemented. Use createUI");
}

bool OndrelAppController::ApplicationWillFinishLaunching(UIApplication*, const PropertyListValue&)
{
    return true;
}

bool OndrelAppController::ApplicationDidFinishLaunching(UIApplication*, const PropertyListValue& options)
{
    std::puts("-> applicationDidFinishLaunching()");
    // A launch caused by a local notification carries it in the options; it joins the same list
    // that ApplicationDidReceiveLocalNotification fills.
    if (const PropertyListValue* notification = options.Find(UIApplicationLaunchOptionsLocalNotificationKey))
        AddReceivedLocalNotification(dynamic_cast<UILocalNotification*>(notification->GetObject()));
    UIDevice* device = UIDevice::CurrentDevice();
    // UIKit expects each begin call to be matched by an end call, so generation is started only
    // when nobody has done so yet.
    if (!device->IsGeneratingDeviceOrientationNotifications())
        device->BeginGeneratingDeviceOrientationNotifications();
    ShellEngine().InitEngineNoGraphics(NSBundle::MainBundle()->BundlePath().c_str());
    // The order matters from here on. The selected interface decides the rendering views' layer
    // class, and a view takes its layer class when it is created, so both steps precede
    // CreateOndrelView. The display manager then needs the window and the root view.
    SelectRenderingAPI();
    InitializeRenderingViewForAPI(RenderingAPI());
    _window = MakeNSRef<UIWindow>(UIScreen::MainScreen()->Bounds());
    _ondrelView = CreateOndrelView();
    InitializeDisplayManager();
    CreateUI();
    PreStartOndrel();
    InitializeKeyboardDelegate();
    // With the delay on, UIKit holds back the start of a touch until the recognizer has failed,
    // and the game would see touches late.
    for (const NSRef<UIGestureRecognizer>& recognizer : _window->GestureRecognizers())
        recognizer->delaysTouchesBegan = false;
    return true;
}

void OndrelAppController::ApplicationDidBecomeActive(UIApplication* application)
{
    std::puts("-> applicationDidBecomeActive()");
    // Only queues the removal, so the snapshot may still be in place while the rest of this method
    // runs.
    RemoveSnapshotView();
    EngineEntryPoints& engine = ShellEngine();
    if (isEngineStarted)
    {
        if (!isEngineCleanedUp)
        {
            // Resume only a player that the resign paused; one paused before stays paused.
            if (engine.IsPlayerPaused() && !wasPausedAtResign)
            {
                engine.WillResume();
                engine.OndrelPause(0);
            }
            // The flag also gates the movie: it is resumed only if the player was already paused
            // at the resign.
            if (wasPausedAtResign && IsFullScreenVideoPlaying())
                TryResumeFullScreenVideo();
            engine.SetPlayerFocus(true);
        }
    }
    else if (!startScheduled)
    {
        // Set before queuing, so a second activation that arrives before the run loop turns does
        // not queue StartOndrel again.
        startScheduled = true;
        // The references keep the controller and the application alive until the delayed call has
        // run.
        NSRef<OndrelAppController> self(this);
        NSRef<UIApplication> app(application);
        NSRunLoop::Main().PerformAfterDelay(0.0, [self, app] { self->StartOndrel(app.Get()); });
    }
    didResignActive = false;
}

void OndrelAppController::StartOndrel(UIApplication*)
{
    if (isEngineStarted)
    {
        OndrelControllerAssert("-[OndrelAppController startOndrel:]", this, __LINE__,
            "[OndrelAppController startOndrel:] called after Ondrel has been initialized");
        return; // graphics must never start twice
    }
    EngineEntryPoints& engine = ShellEngine();
    // Graphics come first, since the display list and the first scene build on them. The display
    // link comes after the scene and the game view, so no tick asks for a frame before there is
    // something to draw.
    engine.InitEngineGraphics();
    UpdateDisplayListInOndrel();
    engine.LoadFirstScene();
    ShowGameUI();
    CreateDisplayLink();
    engine.SetPlayerFocus(true);
}

void OndrelAppController::ApplicationWillResignActive(UIApplication*)
{
    std::puts("-> applicationWillResignActive()");
    EngineEntryPoints& engine = ShellEngine();
    if (isEngineStarted && !isEngineCleanedUp)
    {
        engine.SetPlayerFocus(false);
        // Read after the focus call, so a pause the engine makes in response to losing focus
        // counts as an earlier one and is not undone at activation.
        wasPausedAtResign = engine.IsPlayerPaused();
        const int behaviour = engine.GetAppInBackgroundBehavior();
        // With any other behaviour value the player keeps running, and no snapshot is made.
        // Example for value 0 and a running player: wasPausedAtResign is false and OndrelPause(1)
        // follows; at activation the player is paused and the flag is false, so OndrelPause(0)
        // resumes it.
        if (!engine.IsPlayerPaused() && (behaviour == 0 || behaviour == 1))
        {
            engine.WillPause();
            Repaint(); // one more frame before the pause
            // Must follow Repaint, which draws nothing while the player is paused.
            engine.OndrelPause(1);
            NSRef<OndrelAppController> self(this);
            NSRunLoop::Main().PerformBlock([self] {
                // The application may have become active again before this runs.
                if (!didResignActive)
                    return;
                self->_snapshotView = self->CreateSnapshotView();
                if (self->_snapshotView && self->_rootView)
                    self->_rootView->AddSubview(self->_snapshotView.Get());
            });
        }
    }
    // Set last, so the final Repaint above still runs with the flag clear. The snapshot block runs
    // on a later turn and sees it set, unless an activation has cleared it again.
    didResignActive = true;
}

void OndrelAppController::ApplicationDidEnterBackground(UIApplication*)
{
    std::puts("-> applicationDidEnterBackground()");
}

void OndrelAppController::ApplicationWillEnterForeground(UIApplication*)
{
    std::puts("-> applicationWillEnterForeground()");
    // Graphics start only in StartOndrel, so before that there is no engine surface to rebuild.
    if (isEngineStarted)
        RecreateRenderingSurfaceIfNeeded();
}

void OndrelAppController::ApplicationDidReceiveMemoryWarning(UIApplication*)
{
    std::puts("WARNING -> applicationDidReceiveMemoryWarning()");
    if (!isEngineCleanedUp)
        ShellEngine().HandleLowMemory();
}

void OndrelAppController::ApplicationWillTerminate(UIApplication*)
{
    std::puts("-> applicationWillTerminate()");
    EngineEntryPoints& engine = ShellEngine();
    // A quit during a frame may have cleaned the engine up already: never twice.
    if (!isEngineCleanedUp)
    {
        // Set before the call, so code that runs during the cleanup already sees the engine as
        // cleaned up.
        isEngineCleanedUp = true;
        engine.CleanupEngine();
    }
    engine.StopMotionSensors();
    Sensors::StopMotionSensors();
}

void OndrelAppController::ApplicationDidReceiveLocalNotification(UIApplication*, UILocalNotification* notification)
{
    // Observers hear of the notification before it is added to the received list.
    PostAppControllerNotification(kOndrelDidReceiveLocalNotification, PropertyListValue::Object(NSRef<NSObject>(notification)));
    AddReceivedLocalNotification(notification);
}

bool OndrelAppController::ApplicationOpenURL(UIApplication*, const PropertyListValue& url, const PropertyListValue& sourceApplication,
    const PropertyListValue& annotation)
{
    // Null values are left out, so an observer must check for a key before using it. A URL opened
    // without an annotation gives only "url" and "sourceApplication".
    PropertyListValue::Dictionary info;
    if (!url.IsNull())
        info["url"] = url;
    if (!sourceApplication.IsNull())
        info["sourceApplication"] = sourceApplication;
    if (!annotation.IsNull())
        info["annotation"] = annotation;
    PostAppControllerNotification(kOndrelOnOpenURL, PropertyListValue::MakeDictionary(std::move(info)));
    return true;
}

uint64_t OndrelAppController::ApplicationSupportedInterfaceOrientationsForWindow(UIApplication*, UIWindow* window)
{
    // Adding the status bar's bit keeps the orientation it last changed to allowed, even if the
    // root controller does not list it. A controller mask of 2 with status bar orientation 3 gives
    // 2 | 8 = 10.
    if (window != nullptr && window->RootViewController() != nullptr)
        return window->RootViewController()->SupportedInterfaceOrientations() | static_cast<uint64_t>(statusBarOrientationMask);
    // 30 is 2 + 4 + 8 + 16, the bits of orientations 1 to 4, so every interface orientation is
    // allowed while there is no root controller to ask.
    return 30;
}

void OndrelAppController::ApplicationWillChangeStatusBarOrientation(UIApplication*, int64_t orientation, double)
{
    // Replaces the previous bit rather than adding to it. The & 31 keeps the shift count within 0
    // to 31; orientation 3 gives 8.
    statusBarOrientationMask = int64_t(1) << (orientation & 31);
}

void OndrelAppController::RemoveSnapshotView()
{
    NSRef<OndrelAppController> self(this);
    NSRunLoop::Main().PerformBlock([self] {
        // Tested inside the block, because a snapshot queued by an earlier resign may appear only
        // after RemoveSnapshotView was called.
        if (!self->_snapshotView)
            return;
        self->_snapshotView->RemoveFromSuperview();
        self->_snapshotView.Reset();
    });
}

bool OndrelAppController::Paused() const
{
    return ShellEngine().IsPlayerPaused();
}

void OndrelAppController::SetPaused(bool paused)
{
    // Leaves wasPausedAtResign alone. A pause made here while active is found by the next resign,
    // which records it, and so it survives the following activation.
    ShellEngine().OndrelPause(paused ? 1 : 0);
}

IRenderPluginDelegate* RespondingRenderDelegate(const char* selector)
{
    NSObject* delegate = AppController != nullptr ? AppController->RenderDelegate() : nullptr;
    // A delegate may implement only some of the methods, so each call site asks for its own
    // selector. The result does not own the delegate; the controller's reference keeps it alive.
    return RenderDelegateResponds(delegate, selector) ? AsRenderPluginDelegate(delegate) : nullptr;
}

void NotifyRenderDelegateFrameResolved()
{
    if (IRenderPluginDelegate* delegate = RespondingRenderDelegate("onFrameResolved"))
        delegate->OnFrameResolved();
}

void PostAppControllerNotification(const std::string& name, const PropertyListValue& userInfo)
{
    NSNotificationCenter::DefaultCenter().PostNotification(name, AppController, userInfo);
}

void PostRootViewControllerNotification(const std::string& name)
{
    NSNotificationCenter::DefaultCenter().PostNotification(name, GetRootViewController());
}

UIViewController* GetRootViewController()
{
    // Also null while the controller exists but has not yet been given a root controller.
    return AppController != nullptr ? AppController->RootViewController() : nullptr;
}

UIView* GetOndrelView()
{
    return AppController != nullptr ? AppController->OndrelView() : nullptr;
}

void QuitApplication()
{
    // The engine calls this after cleaning itself up.
    isEngineCleanedUp = true;
    // Marks the application as resigned, so the rest of a running display-link tick skips its
    // work.
    didResignActive = true;
    if (AppController != nullptr && AppController->QuitHandler())
    {
        // A handler takes the place of the process exit, so QuitApplication can return to its
        // caller.
        AppController->QuitHandler()();
        return;
    }
    std::exit(0);
}

void DestroyAppDisplayLink()
{
    // The engine calls this after cleaning itself up; the application stays alive without frames.
    isEngineCleanedUp = true;
    if (AppController != nullptr)
        AppController->DestroyDisplayLink();
}

void InstallShellInterface()
{
    ShellInterface shell;
    shell.NotifyPresent = &NotifyPresent;
    shell.NotifyGfxInited = &NotifyGfxInited;
    shell.NotifyFramerateChange = &NotifyFramerateChange;
    shell.OndrelSelectedRenderingAPI = &OndrelSelectedRenderingAPI;
    shell.GetEAGLContext = &GetEAGLContext;
    shell.GetMetalDevice = &GetMetalDevice;
    shell.GetMetalBundle = &GetMetalBundle;
    shell.QuitApplication = &QuitApplication;
    shell.DestroyAppDisplayLink = &DestroyAppDisplayLink;
    shell.GetOndrelView = &GetOndrelView;
    shell.GetAppRootViewController = &GetRootViewController;
    shell.GetContentOrientation = &GetContentOrientation;
    shell.RefreshAutorotationOrientations = &RefreshAutorotationOrientations;
    shell.NotifyHideHomeButtonChange = &NotifyHideHomeButtonChange;
    shell.NotifyDeferSystemGesturesChange = &NotifyDeferSystemGesturesChange;
    // The keyboard, sensor and connection modules fill in their own entries, so these calls must
    // come before SetShellInterface.
    InstallKeyboardShellEntries(shell);
    shell.GetDisplaySystemSize = &GetDisplaySystemSize;
    shell.GetDisplayRenderingSize = &GetDisplayRenderingSize;
    shell.GetMainDisplayGLESContext = &GetMainDisplayGLESContext;
    shell.GetEngineGLESContext = &GetEngineGLESContext;
    shell.InitMainDisplayRendering = &InitMainDisplayRendering;
    Sensors::InstallSensorEntries(shell);
    InstallWWWConnectionShellEntries(shell);
    SetShellInterface(shell);
    SetMasterContextProvider(&ShellMasterContext);
}

bool OndrelAppController::IsFullScreenVideoPlaying()
{
    // The leading :: selects the free function; without it the method would call itself.
    // Activation goes through the virtual method, so a subclass can supply its own player.
    return ::IsFullScreenVideoPlaying();
}

void OndrelAppController::TryResumeFullScreenVideo()
{
    ::TryResumeFullScreenVideo();
}
