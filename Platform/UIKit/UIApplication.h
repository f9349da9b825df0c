// The application object of the UIKit stand-in and `UIApplicationMain`: it makes the delegate
// from a registry of delegate classes, calls it in UIKit's order (will finish launching, did
// finish launching, did become active), runs the main run loop (one autorelease pool per turn),
// delivers scripted events and signals, and ends with resign, background and terminate, once,
// when the script, a frame limit, SIGINT, SIGTERM or closing the window asks.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/EventScript.h"

class NSURL;
class UIApplication;
class UIWindow;
class UILocalNotification;
class X11Window;

enum UIApplicationState : int
{
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};

/// Key of the launch options under which a local notification that launched the application is passed.
extern const char* const UIApplicationLaunchOptionsLocalNotificationKey;

/// Posted by the application after the delegate's matching call, with the application as object.
inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

class UIApplicationDelegate : public NSObject
{
public:
    const char* ClassName() const override { return "UIApplicationDelegate"; }
    virtual bool ApplicationWillFinishLaunching(UIApplication*, const PropertyListValue& /*options*/) { return true; }
    virtual bool ApplicationDidFinishLaunching(UIApplication*, const PropertyListValue& /*options*/) { return true; }
    virtual void ApplicationDidBecomeActive(UIApplication*) {}
    virtual void ApplicationWillResignActive(UIApplication*) {}
    virtual void ApplicationDidEnterBackground(UIApplication*) {}
    virtual void ApplicationWillEnterForeground(UIApplication*) {}
    virtual void ApplicationDidReceiveMemoryWarning(UIApplication*) {}
    virtual void ApplicationWillTerminate(UIApplication*) {}
    virtual void ApplicationDidReceiveLocalNotification(UIApplication*, UILocalNotification*) {}
    /// Null values stand for nil arguments.
    virtual bool ApplicationOpenURL(UIApplication*, const PropertyListValue& /*url*/, const PropertyListValue& /*sourceApplication*/,
        const PropertyListValue& /*annotation*/)
    {
        return false;
    }
    virtual uint64_t ApplicationSupportedInterfaceOrientationsForWindow(UIApplication*, UIWindow*) { return 30; }
    virtual void ApplicationWillChangeStatusBarOrientation(UIApplication*, int64_t /*orientation*/, double /*duration*/) {}
};

using UIApplicationDelegateFactory = NSRef<UIApplicationDelegate> (*)();
/// Adds (or replaces) a delegate class under its name.
void RegisterApplicationDelegateClass(const std::string& name, UIApplicationDelegateFactory factory);
UIApplicationDelegateFactory FindApplicationDelegateClass(const std::string& name);

/// How the next UIApplicationMain runs.
struct UIApplicationLaunchConfiguration
{
    bool virtualClock = false;      // the run loop's virtual clock instead of the monotonic one
    bool window = false;            // show the screen in an X11 window
    int64_t frameLimit = -1;        // end after this many display-link ticks (-1: no limit)
    std::vector<ScriptEvent> events;
    PropertyListValue launchOptions; // handed to the launch methods (a dictionary or null)
};
void SetApplicationLaunchConfiguration(const UIApplicationLaunchConfiguration& configuration);

class UIApplication : public NSObject
{
public:
    const char* ClassName() const override { return "UIApplication"; }
    /// The running application; null outside UIApplicationMain.
    static UIApplication* SharedApplication();

    UIApplicationDelegate* Delegate() const { return m_Delegate.Get(); }
    UIApplicationState ApplicationState() const { return m_State; }
    bool IsIgnoringInteractionEvents() const { return m_IgnoringInteraction > 0; }
    void BeginIgnoringInteractionEvents() { ++m_IgnoringInteraction; }
    void EndIgnoringInteractionEvents()
    {
        if (m_IgnoringInteraction > 0)
            --m_IgnoringInteraction;
    }
    /// The system idle timer, which dims and locks an untouched device: a setting of the process,
    /// so it also answers without a running application. Enabled at process start.
    static bool IsIdleTimerDisabled();
    static void SetIdleTimerDisabled(bool disabled);

    /// Whether the status bar is hidden: a setting of the process, as the idle timer. Shown at start.
    static bool IsStatusBarHidden();
    static void SetStatusBarHidden(bool hidden);
    /// Hands the URL to the system: here it is recorded and logged (without its user part), and
    /// nothing is launched. A null URL is ignored. Answers whether the URL was taken.
    static bool OpenURL(const NSURL* url);
    /// The URLs handed over so far, in order; Reset forgets them (tests).
    static std::vector<std::string> OpenedURLs();
    static void ResetOpenedURLs();

    /// Display-link ticks so far.
    uint64_t FrameCount() const { return m_FrameCount; }
    /// Display-link ticks of every run of this process (also after UIApplicationMain returned).
    static uint64_t TotalFrameCount();

    /// Resign (when active), background (when not already) and terminate, once; then the run
    /// loop ends and UIApplicationMain returns.
    void Terminate();
    bool IsTerminated() const { return m_Terminated; }

    /// Delegate calls as the system makes them, each also moving the application's state.
    void SendWillResignActive();
    void SendDidBecomeActive();
    void SendDidEnterBackground();
    void SendWillEnterForeground();
    void SendMemoryWarning();
    void SendOpenURL(const PropertyListValue& url, const PropertyListValue& sourceApplication, const PropertyListValue& annotation);
    void SendLocalNotification(const std::string& alertBody);

    /// Registers the script verbs of the application events: resign, active, background,
    /// foreground, memory-warning, terminate, open-url URL [SOURCE|-] [ANNOTATION|-] and
    /// local-notification [BODY], audio-route-change, and the touch (TouchSources.h), motion (CMMotionManager.h) and
    /// controller (GCController.h) verbs. Idempotent.
    static void RegisterScriptVerbs();

    /// Called by every new window; the first one gets the X11 window when the run asks for one:
    /// of the size the window size source gives (the device profile's screen until one is set),
    /// scaled down to fit the X screen. Escape closes it as the window manager's close does,
    /// unless the on-screen keyboard takes the key.
    void NoteWindowCreated(UIWindow* window);
    /// The screen's size in pixels as the window should show it (the shell's answers the
    /// orientation the engine asks for); null restores the profile's size.
    using WindowSizeSource = void (*)(int& width, int& height);
    static void SetWindowSizeSource(WindowSizeSource source);
    /// The X11 window's size and its scale from screen pixels; false without a window.
    bool GetWindowSize(int& width, int& height, double& scale) const;

private:
    friend int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);
    UIApplication();
    ~UIApplication() override;
    void AfterTick();
    void DeliverFrameEvents();
    void DeliverEvent(const ScriptEvent& event);

    NSRef<UIApplicationDelegate> m_Delegate;
    UIApplicationState m_State = UIApplicationStateInactive;
    int m_IgnoringInteraction = 0;
    uint64_t m_FrameCount = 0;
    bool m_Terminated = false;
    UIApplicationLaunchConfiguration m_Configuration;
    size_t m_NextFrameEvent = 0;
    std::vector<ScriptEvent> m_FrameEvents;
    std::unique_ptr<X11Window> m_Window;
    double m_WindowScale = 1.0;
};

/// Runs the application; answers 0 after termination, 1 when the delegate class is unknown or
/// the X11 window cannot be shown. The principal class name is ignored (always UIApplication).
/// After the termination SIGINT and SIGTERM are ignored, so the process ends as terminated.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);
