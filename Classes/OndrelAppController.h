// The application delegate of the shell: it turns the system's application events into the
// engine's start-up in two halves (without graphics at launch, with graphics, the first scene
// and the display link at the first activation), its focus, pause and resume, memory warnings
// and termination, and it drives one engine frame per display-link tick. The engine is reached
// only through the EngineEntryPoints the shell was given. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Platform/EGL/EAGLContext.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSObject.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIView.h"

class EngineEntryPoints;

/// Rendering-interface ids.
enum OndrelRenderingAPI : int
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

class OndrelAppController : public UIApplicationDelegate
{
public:
    const char* ClassName() const override { return "OndrelAppController"; }

    /// A new controller of class T, initialised (the platform's alloc + init).
    template<class T>
    static NSRef<UIApplicationDelegate> Create()
    {
        NSRef<T> controller = MakeNSRef<T>();
        controller->Init();
        return controller;
    }
    /// Becomes the one AppController and refuses the deprecated overrides.
    void Init();

    // The system's application events.
    bool ApplicationWillFinishLaunching(UIApplication* application, const PropertyListValue& options) override;
    bool ApplicationDidFinishLaunching(UIApplication* application, const PropertyListValue& options) override;
    void ApplicationDidBecomeActive(UIApplication* application) override;
    void ApplicationWillResignActive(UIApplication* application) override;
    void ApplicationDidEnterBackground(UIApplication* application) override;
    void ApplicationWillEnterForeground(UIApplication* application) override;
    void ApplicationDidReceiveMemoryWarning(UIApplication* application) override;
    void ApplicationWillTerminate(UIApplication* application) override;
    void ApplicationDidReceiveLocalNotification(UIApplication* application, UILocalNotification* notification) override;
    bool ApplicationOpenURL(UIApplication* application, const PropertyListValue& url, const PropertyListValue& sourceApplication,
        const PropertyListValue& annotation) override;
    uint64_t ApplicationSupportedInterfaceOrientationsForWindow(UIApplication* application, UIWindow* window) override;
    void ApplicationWillChangeStatusBarOrientation(UIApplication* application, int64_t orientation, double duration) override;

    /// The second start-up half, run once on a later run-loop turn after the first activation.
    void StartOndrel(UIApplication* application);
    /// Takes the snapshot view down on the main queue, if there is one.
    void RemoveSnapshotView();
    /// Hooks for subclasses: before the start, and when graphics are ready to attach a render delegate.
    virtual void PreStartOndrel() {}
    virtual void ShouldAttachRenderDelegate() {}

    bool Paused() const;
    void SetPaused(bool paused);

    // Frame driving and the rendering interface.
    void SelectRenderingAPI();
    /// The selected interface; reported when asked before the selection.
    int RenderingAPI() const;
    void CreateDisplayLink();
    void DestroyDisplayLink();
    /// One display-link tick: the link pauses, the frame and the input run (unless resigned), it resumes.
    void RepaintDisplayLink();
    /// One frame, unless the player is paused.
    void Repaint();
    /// Lets the system deliver the input already queued, when the game runs at full rate.
    void ProcessTouchEvents();
    void CallbackGfxInited();
    void CallbackPresent(const void* frameStatistics);
    void CallbackFramerateChange(int framesPerSecond);

    // The views, displays, keyboard and video this controller drives (view handling in
    // Classes/UI/OndrelAppController+ViewHandling.cpp).
    /// The engine's root view, an OndrelView of the main screen.
    virtual NSRef<UIView> CreateOndrelView();
    virtual NSRef<UIViewController> CreateOndrelViewControllerDefault();
    /// The fixed controller of orientation 1 to 4; anything else an assertion failure and null.
    virtual NSRef<UIViewController> CreateOndrelViewControllerForOrientation(int64_t orientation);
    /// The slot's controller, made on first use; 0 an assertion failure.
    UIViewController* CreateRootViewControllerForOrientation(int64_t orientation);
    /// The autorotating controller when autorotation is requested, else the requested orientation's.
    UIViewController* CreateRootViewController();
    /// Swaps the spare autorotating controller into slot 0 and answers it.
    UIViewController* CreateSecondaryAutorotatingViewController();
    /// The innermost controller presented over the window's root.
    UIViewController* TopMostController();
    /// The root view goes into the root controller.
    virtual void WillStartWithViewController(UIViewController* controller);
    /// A hook for subclasses before the root controller changes.
    virtual void WillTransitionToViewController(UIViewController* toController, UIViewController* fromController) {}
    /// The window's content at launch: the root controller, the splash screen and the indicator.
    virtual void CreateUI();
    /// Once, when the engine runs: the splash goes, the game view shows and draws its first frames.
    virtual void ShowGameUI();
    /// A snapshot of the root view laid over it while inactive (8.0 and newer), else none.
    virtual NSRef<UIView> CreateSnapshotView();
    void TransitionToViewController(UIViewController* controller);
    void UpdateAppOrientation(int64_t orientation);
    void InterfaceWillChangeOrientationTo(int64_t orientation);
    void InterfaceDidChangeOrientationFrom(int64_t orientation);
    /// Every controller of the orientation slots (0 to 4), then the spare autorotating one.
    void ExecuteForEveryViewController(const std::function<void(UIViewController*)>& block);
    void NotifyHideHomeButtonChange();
    void NotifyDeferSystemGesturesChange();
    void ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
    /// Carries out the engine's pending orientation request (every tick).
    virtual void CheckOrientationRequest();
    void OrientInterface(int64_t orientation);
    /// The engine's orientation request; values outside 1 to 4 are refused with a logged error.
    void OrientOndrel(int64_t orientation);
    virtual void RecreateRenderingSurfaceIfNeeded();
    /// The rendering views' layer class for the selected interface.
    virtual void InitializeRenderingViewForAPI(int api);
    /// The display manager and the main screen's connection with the window and root view.
    virtual void InitializeDisplayManager();
    virtual void UpdateDisplayListInOndrel();
    virtual void InitializeKeyboardDelegate();
    /// A full-screen movie plays (Classes/Ondrel/FullScreenVideoPlayer); it may be resumed.
    virtual bool IsFullScreenVideoPlaying();
    virtual void TryResumeFullScreenVideo();
    /// Graphics are ready: the surface code of the interface first, then (after the render
    /// delegate is attached) the delegate's main-display call, the view's surface and capture.
    virtual void InitializeRenderingSurfaceCode(int api);
    virtual void MainDisplayRenderingReady();
    virtual void PresentMainDisplay(const void* frameStatistics);
    /// The context the main display's surface renders with: its own once it has a surface, else the
    /// main context under OpenGL ES.
    virtual EAGLContext* MainDisplaySurfaceContext();

    UIView* OndrelView() const { return _ondrelView.Get(); }
    /// The root view as the engine's view class (null when a subclass made another kind).
    class OndrelView* OndrelRootView() const;
    UIViewController* ViewControllerForOrientation(int slot) const { return slot >= 0 && slot < 5 ? _viewControllerForOrientation[slot].Get() : nullptr; }
    UIViewController* SecondaryAutorotatingViewController() const { return _secondaryAutorotatingViewController.Get(); }
    UIWindow* Window() const { return _window.Get(); }
    void SetWindow(UIWindow*) {} // the controller makes its own window during launch
    UIView* RootView() const { return _rootView.Get(); }
    UIViewController* RootViewController() const { return _rootController.Get(); }
    CADisplayLink* OndrelDisplayLink() const { return _displayLink.Get(); }
    UIView* SnapshotView() const { return _snapshotView.Get(); }
    int64_t InterfaceOrientation() const { return _curOrientation; }
    NSObject* RenderDelegate() const { return _renderDelegate.Get(); }
    void SetRenderDelegate(NSObject* delegate) { _renderDelegate = NSRef<NSObject>(delegate); }
    const std::function<void()>& QuitHandler() const { return _quitHandler; }
    void SetQuitHandler(std::function<void()> handler) { _quitHandler = std::move(handler); }

protected:
    NSRef<UIView> _ondrelView;
    NSRef<CADisplayLink> _displayLink;
    NSRef<UIWindow> _window;
    NSRef<UIView> _rootView;
    NSRef<UIViewController> _rootController;
    NSRef<UIView> _snapshotView;
    NSRef<NSObject> _mainDisplay;
    NSRef<UIViewController> _viewControllerForOrientation[5];
    int64_t _curOrientation = 0;
    NSRef<UIViewController> _secondaryAutorotatingViewController;
    NSRef<NSObject> _renderDelegate;
    std::function<void()> _quitHandler;
};

// Process-wide shell state (main thread).
extern OndrelAppController* AppController;
extern bool isEngineStarted;
extern bool didResignActive;
extern bool wasPausedAtResign;
extern bool startScheduled;
extern int64_t statusBarOrientationMask;
/// The engine was cleaned up (by termination or a quit during a frame): nothing reaches it any more.
extern bool isEngineCleanedUp;
extern bool gfxInitialized;
extern bool repaintWithoutPresent;

/// The engine the shell drives; the shell runs without one (an idle stand-in) until it is set.
void SetShellEngine(EngineEntryPoints* engine);
EngineEntryPoints& ShellEngine();
/// Clears the process-wide shell state, as in a new process (tests).
void ResetShellState();

// The shell's functions for the rest of the shell and, through ShellInterface, the engine.
void PostAppControllerNotification(const std::string& name, const PropertyListValue& userInfo);
void PostRootViewControllerNotification(const std::string& name);
UIViewController* GetRootViewController();
UIView* GetOndrelView();
/// The orientation the root view lays its content out in (1 without a root view).
int GetContentOrientation();
void NotifyHideHomeButtonChange();
void NotifyDeferSystemGesturesChange();
void QuitApplication();
void DestroyAppDisplayLink();
void RepaintFrame();
void NotifyGfxInited();
void NotifyPresent(const void* frameStatistics);
void NotifyFramerateChange(int framesPerSecond);
int OndrelSelectedRenderingAPI();
NSBundle* GetMetalBundle();
MTLDevice* GetMetalDevice();
EAGLContext* GetEAGLContext();
/// Gives the main display its rendering surface (the engine asks at graphics start-up).
void InitMainDisplayRendering();
/// The engine's master context under OpenGL ES `api` (2 or 3): the main display's own context,
/// made with the display's surface record; null when the shell selected another interface.
EAGLContext* ShellMasterContext(int api);
/// Fills the engine's ShellInterface table with the functions above.
void InstallShellInterface();
/// The game runs at the screen's full rate on a multi-processor device: the input pump runs.
bool IsFullRateFrameDriving();
/// Forgets the selected interface, its objects and the pump's mode (tests).
void ResetShellRenderingState();

class IRenderPluginDelegate;
/// The controller's render delegate when it has the protocol and responds to `selector`, else null.
IRenderPluginDelegate* RespondingRenderDelegate(const char* selector);
/// The present preparation's call: the delegate hears that the frame was resolved.
void NotifyRenderDelegateFrameResolved();

/// Notifications posted with the controller as sender.
inline constexpr const char* kOndrelDidReceiveLocalNotification = "kOndrelDidReceiveLocalNotification";
inline constexpr const char* kOndrelOnOpenURL = "kOndrelOnOpenURL";
