/*
 * Runs an application from launch to teardown and carries its life-cycle messages to the delegate
 * and to notification observers. UIApplicationMain builds the application, wires script events,
 * signals and the display link's ticks to it, and then turns the run loop until it is stopped.
 * Each tick leads to AfterTick, which advances the input sources and delivers the script events
 * that are due. Every way out goes through Terminate, which only stops the loop; the teardown
 * follows at the end of UIApplicationMain. The window, when one is wanted, is opened only once a
 * UIWindow is created.
 */
#include "Platform/UIKit/UIApplication.h"

#include <signal.h>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSURL.h"
#include "Platform/CoreMotion/CMMotionManager.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/GameController/GCController.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/QuartzCore/EAGLLayer.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/HardwareKeyboard.h"
#include "Platform/UIKit/TouchSources.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/InterfaceRotation.h"
#include "Platform/UIKit/SystemKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/X11Window.h"

const char* const UIApplicationLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";

namespace
{
// A plain pointer to the application that UIApplicationMain owns; null before launch and again
// after teardown.
UIApplication* g_SharedApplication = nullptr;
// Goes on counting over several launches, while m_FrameCount belongs to one application.
uint64_t g_TotalFrameCount = 0;
bool g_IdleTimerDisabled = false;
// Used up by the next launch, which sets it back to the defaults.
UIApplicationLaunchConfiguration g_NextLaunchConfiguration;

std::map<std::string, UIApplicationDelegateFactory>& DelegateClassRegistry()
{
    // A static inside the function is built on first use, so delegate classes can register from
    // static initializers in any order.
    static std::map<std::string, UIApplicationDelegateFactory> registry;
    return registry;
}

// "-" in a script stands for a nil argument.
PropertyListValue ScriptArgument(const std::vector<std::string>& args, size_t index)
{
    // Arguments left off the end count as nil too: open-url with just an address passes nil for
    // the source and the annotation.
    if (index >= args.size() || args[index] == "-")
        return PropertyListValue();
    return PropertyListValue::String(args[index]);
}

void WithApplication(void (UIApplication::*send)())
{
    // Without a running application the verb does nothing.
    if (UIApplication* application = UIApplication::SharedApplication())
        (application->*send)();
}
} // namespace

void RegisterApplicationDelegateClass(const std::string& name, UIApplicationDelegateFactory factory)
{
    // Registering a name again replaces the earlier factory.
    DelegateClassRegistry()[name] = factory;
}

UIApplicationDelegateFactory FindApplicationDelegateClass(const std::string& name)
{
    auto it = DelegateClassRegistry().find(name);
    return it == DelegateClassRegistry().end() ? nullptr : it->second;
}

void SetApplicationLaunchConfiguration(const UIApplicationLaunchConfiguration& configuration)
{
    g_NextLaunchConfiguration = configuration;
}

UIApplication::UIApplication() = default;
UIApplication::~UIApplication() = default;

UIApplication* UIApplication::SharedApplication()
{
    return g_SharedApplication;
}

void UIApplication::RegisterScriptVerbs()
{
    UIScreen::RegisterScriptVerbs();
    RegisterRotationScriptVerb();
    RegisterSystemKeyboardScriptVerbs();
    RegisterEventScriptVerb("resign", 0, 0, [](const std::vector<std::string>&) { WithApplication(&UIApplication::SendWillResignActive); });
    RegisterEventScriptVerb("active", 0, 0, [](const std::vector<std::string>&) { WithApplication(&UIApplication::SendDidBecomeActive); });
    RegisterEventScriptVerb("background", 0, 0, [](const std::vector<std::string>&) { WithApplication(&UIApplication::SendDidEnterBackground); });
    RegisterEventScriptVerb("foreground", 0, 0, [](const std::vector<std::string>&) { WithApplication(&UIApplication::SendWillEnterForeground); });
    // The audio route changed (headphones in or out): players hear it through the notification.
    RegisterEventScriptVerb("audio-route-change", 0, 0, [](const std::vector<std::string>&) {
        NSNotificationCenter::DefaultCenter().PostNotification("AVAudioSessionRouteChangeNotification", nullptr);
    });
    RegisterEventScriptVerb("memory-warning", 0, 0, [](const std::vector<std::string>&) { WithApplication(&UIApplication::SendMemoryWarning); });
    RegisterEventScriptVerb("terminate", 0, 0, [](const std::vector<std::string>&) { WithApplication(&UIApplication::Terminate); });
    RegisterEventScriptVerb("open-url", 1, 3, [](const std::vector<std::string>& args) {
        if (UIApplication* application = UIApplication::SharedApplication())
            application->SendOpenURL(ScriptArgument(args, 0), ScriptArgument(args, 1), ScriptArgument(args, 2));
    });
    TouchSources::RegisterScriptVerbs();
    CMMotionFeed::RegisterScriptVerbs();
    GCController::RegisterScriptVerbs();
    RegisterEventScriptVerb("local-notification", 0, 1, [](const std::vector<std::string>& args) {
        if (UIApplication* application = UIApplication::SharedApplication())
            application->SendLocalNotification(args.empty() ? std::string() : args[0]);
    });
}

void UIApplication::SendWillResignActive()
{
    // The state changes first, then the delegate hears of it, then the observers; both therefore
    // read the new state. The other three transitions keep the same order.
    m_State = UIApplicationStateInactive;
    m_Delegate->ApplicationWillResignActive(this);
    NSNotificationCenter::DefaultCenter().PostNotification(UIApplicationWillResignActiveNotification, this);
}

void UIApplication::SendDidBecomeActive()
{
    m_State = UIApplicationStateActive;
    m_Delegate->ApplicationDidBecomeActive(this);
    NSNotificationCenter::DefaultCenter().PostNotification(UIApplicationDidBecomeActiveNotification, this);
}

void UIApplication::SendDidEnterBackground()
{
    m_State = UIApplicationStateBackground;
    m_Delegate->ApplicationDidEnterBackground(this);
    NSNotificationCenter::DefaultCenter().PostNotification(UIApplicationDidEnterBackgroundNotification, this);
}

void UIApplication::SendWillEnterForeground()
{
    // Coming to the foreground leads only to inactive; SendDidBecomeActive has to follow to make
    // the application active.
    m_State = UIApplicationStateInactive;
    m_Delegate->ApplicationWillEnterForeground(this);
    NSNotificationCenter::DefaultCenter().PostNotification(UIApplicationWillEnterForegroundNotification, this);
}

void UIApplication::SendMemoryWarning()
{
    m_Delegate->ApplicationDidReceiveMemoryWarning(this);
}

void UIApplication::SendOpenURL(const PropertyListValue& url, const PropertyListValue& sourceApplication, const PropertyListValue& annotation)
{
    m_Delegate->ApplicationOpenURL(this, url, sourceApplication, annotation);
}

void UIApplication::SendLocalNotification(const std::string& alertBody)
{
    // Owned by this call, so a delegate that wants the notification afterwards must keep its own
    // reference.
    NSRef<UILocalNotification> notification = MakeNSRef<UILocalNotification>();
    notification->alertBody = alertBody;
    m_Delegate->ApplicationDidReceiveLocalNotification(this, notification.Get());
}

void UIApplication::Terminate()
{
    if (m_Terminated)
        return;
    // Set before any callback, so a delegate or observer that calls Terminate again returns at
    // once and the messages go out a single time.
    m_Terminated = true;
    // Walks down from the current state: an active application gets resign, background and
    // terminate, an inactive one skips the resign, and one in the background gets terminate alone.
    if (m_State == UIApplicationStateActive)
        SendWillResignActive();
    if (m_State != UIApplicationStateBackground)
        SendDidEnterBackground();
    m_Delegate->ApplicationWillTerminate(this);
    NSNotificationCenter::DefaultCenter().PostNotification(UIApplicationWillTerminateNotification, this);
    // Nothing is destroyed here, since the caller may be a callback of the window or of the
    // delegate. UIApplicationMain cleans up once the loop has returned.
    NSRunLoop::Main().Stop();
}

namespace
{
UIApplication::WindowSizeSource g_WindowSizeSource = nullptr;
}

void UIApplication::SetWindowSizeSource(WindowSizeSource source)
{
    g_WindowSizeSource = source;
}

bool UIApplication::GetWindowSize(int& width, int& height, double& scale) const
{
    // On false the caller's values are left as they were.
    if (!m_Window)
        return false;
    width = m_Window->Width();
    height = m_Window->Height();
    scale = m_WindowScale;
    return true;
}

void UIApplication::NoteWindowCreated(UIWindow*)
{
    // Only the first window opens one on the desktop. If opening fails the pointer is empty again,
    // so a later UIWindow makes another attempt.
    if (!m_Configuration.window || m_Window)
        return;
    const DeviceProfile& profile = GetDeviceProfile();
    int width = profile.screenWidth;
    int height = profile.screenHeight;
    // The source gets the profile's size and may change it in place, before the fit to the X
    // screen is worked out.
    if (g_WindowSizeSource != nullptr)
        g_WindowSizeSource(width, height);
    // A screen larger than the X screen is shown scaled down, keeping its shape.
    m_WindowScale = 1.0;
    int screenWidth = 0, screenHeight = 0;
    if (width > 0 && height > 0 && X11Window::ScreenSize(screenWidth, screenHeight) && (width > screenWidth || height > screenHeight))
    {
        // The tighter side decides: 2048 by 1536 on a 1920 by 1080 screen gives the smaller of
        // 0.9375 and 0.703125, so the window is 1440 by 1080.
        m_WindowScale = std::min(static_cast<double>(screenWidth) / width, static_cast<double>(screenHeight) / height);
        // The cast rounds down; the lower bound of 1 keeps a very thin screen from becoming a
        // window without width.
        width = std::max(1, static_cast<int>(width * m_WindowScale));
        height = std::max(1, static_cast<int>(height * m_WindowScale));
    }
    m_Window = std::make_unique<X11Window>();
    std::string error;
    if (!m_Window->Open(width, height, "brelloq", error))
    {
        NSLog("The window could not be shown: %s", error.c_str());
        m_Window.reset();
        return;
    }
    // Presented frames of the main display are copied into the window.
    AttachEAGLPresentWindow(m_Window->NativeWindow(), width, height);
    // Copied into the handler, which divides by it to get back to screen pixels: at 0.703125,
    // window x 720 is screen x 1024.
    const double scale = m_WindowScale;
    m_Window->SetPointerHandler([scale](X11Window::PointerEvent event, int x, int y) {
        // Indexed with the window's own event value, so the order must follow
        // X11Window::PointerEvent.
        static const TouchSources::PointerEvent kTouchEvents[] = {TouchSources::PointerEvent::kPressed, TouchSources::PointerEvent::kMoved,
            TouchSources::PointerEvent::kReleased, TouchSources::PointerEvent::kGrabLost};
        TouchSources::DeliverWindowPointer(kTouchEvents[static_cast<int>(event)], x / scale, y / scale);
    });
    m_Window->SetKeyHandler([this](const std::string& text, const char* key) {
        // While the on-screen keyboard is up the same key goes on to the text input as cancel and
        // the application keeps running.
        if (key != nullptr && std::string(key) == "cancel" && !IsSystemKeyboardShown())
            Terminate(); // Escape closes the window, as its close button does
        else if (key != nullptr)
            SystemKeyboardKey(key);
        else
            SystemKeyboardType(text, false);
    });
    // Wakes the run loop when the X connection has something to read, so window events are handled
    // even when no frames are drawn.
    NSRunLoop::Main().AddInputSource(X11Window::ConnectionFd(), [this] {
        if (m_Window && m_Window->ProcessEvents())
            Terminate();
    });
}

void UIApplication::DeliverEvent(const ScriptEvent& event)
{
    // Timers already set may still fire after termination; their events are dropped here.
    if (m_Terminated)
        return;
    if (const EventScriptHandler* handler = FindEventScriptVerb(event.verb))
        (*handler)(event.args);
}

void UIApplication::DeliverFrameEvents()
{
    // Relies on the list being sorted by frame. The index moves on before the handler runs, so an
    // event is not delivered twice if its handler leads back here.
    while (m_NextFrameEvent < m_FrameEvents.size() && m_FrameEvents[m_NextFrameEvent].frame <= m_FrameCount)
        DeliverEvent(m_FrameEvents[m_NextFrameEvent++]);
    // A negative limit means none. Checked after the events, so with a limit of 3 the events of
    // frame 3 still run before the application ends.
    if (m_Configuration.frameLimit >= 0 && m_FrameCount >= static_cast<uint64_t>(m_Configuration.frameLimit))
        Terminate();
}

namespace
{
bool g_StatusBarHidden = false;
std::mutex g_OpenedURLMutex;
std::vector<std::string> g_OpenedURLs;
} // namespace

bool UIApplication::IsStatusBarHidden()
{
    return g_StatusBarHidden;
}

void UIApplication::SetStatusBarHidden(bool hidden)
{
    g_StatusBarHidden = hidden;
}

bool UIApplication::OpenURL(const NSURL* url)
{
    if (url == nullptr)
        return false;
    // The record keeps the loggable text, so OpenedURLs returns what the log shows and not
    // necessarily the full address.
    const std::string text = url->LoggableString();
    NSLog("openURL: %s (recorded; nothing is launched)", text.c_str());
    // The lock covers just the shared list; logging is done before it is taken.
    std::lock_guard<std::mutex> lock(g_OpenedURLMutex);
    g_OpenedURLs.push_back(text);
    return true;
}

std::vector<std::string> UIApplication::OpenedURLs()
{
    std::lock_guard<std::mutex> lock(g_OpenedURLMutex);
    // The copy is made under the lock, so the caller can walk it while others add to the list.
    return g_OpenedURLs;
}

void UIApplication::ResetOpenedURLs()
{
    std::lock_guard<std::mutex> lock(g_OpenedURLMutex);
    g_OpenedURLs.clear();
}

bool UIApplication::IsIdleTimerDisabled()
{
    return g_IdleTimerDisabled;
}

void UIApplication::SetIdleTimerDisabled(bool disabled)
{
    g_IdleTimerDisabled = disabled;
}

uint64_t UIApplication::TotalFrameCount()
{
    return g_TotalFrameCount;
}

void UIApplication::AfterTick()
{
    // Counted first, so events set for frame N are delivered after the Nth tick.
    ++m_FrameCount;
    ++g_TotalFrameCount;
    // Runs before the frame events: a drag started by this tick's script line gets its first move
    // on the next tick, not on this one.
    TouchSources::AfterTick();
    HardwareKeyboard::AfterTick();
    // Presenting reads the X connection too: events it queued leave the connection unreadable,
    // so the window looks at its queue after every frame as well.
    if (m_Window && m_Window->ProcessEvents())
        Terminate();
    DeliverFrameEvents();
}

// Returns 1 when the delegate class is not registered or the display cannot be opened, and 0 after
// a run that ended through the loop.
int UIApplicationMain(int, char**, const char*, const char* delegateClassName)
{
    const UIApplicationDelegateFactory factory = delegateClassName ? FindApplicationDelegateClass(delegateClassName) : nullptr;
    if (factory == nullptr)
    {
        NSLog("Unable to instantiate the UIApplication delegate instance. No class named %s is loaded.", delegateClassName ? delegateClassName : "(null)");
        return 1;
    }
    NSRunLoop& loop = NSRunLoop::Main();
    // Clears what an earlier run left in the shared loop before the clock is chosen and new
    // sources are added.
    loop.Reset();
    NSRef<UIApplication> application = NSRef<UIApplication>::Adopt(new UIApplication());
    // The copy lives in the application, so the reference taken below stays good after the global
    // is cleared.
    application->m_Configuration = g_NextLaunchConfiguration;
    g_NextLaunchConfiguration = UIApplicationLaunchConfiguration();
    const UIApplicationLaunchConfiguration& configuration = application->m_Configuration;
    loop.SetClock(configuration.virtualClock ? NSRunLoop::Clock::kVirtual : NSRunLoop::Clock::kMonotonic);
    // Opened before the application is published and the delegate made, so a failure can return
    // without undoing either.
    if (configuration.window)
    {
        std::string error;
        if (!X11Window::OpenSharedDisplay(error))
        {
            NSLog("The window could not be shown: %s", error.c_str());
            return 1;
        }
    }
    // Set before the factory runs, so a delegate can already ask for the shared application in its
    // constructor.
    g_SharedApplication = application.Get();
    int status = 0;
    {
        // Objects autoreleased during launch are let go before the loop starts and do not wait for
        // the end of the run.
        NSAutoreleasePool launchPool;
        application->m_Delegate = factory();
        UIApplicationDelegate* delegate = application->m_Delegate.Get();

        // Scripted events: frame events after each tick, timed ones from timers.
        for (const ScriptEvent& event : configuration.events)
        {
            if (event.trigger == ScriptEvent::Trigger::kFrame)
                application->m_FrameEvents.push_back(event);
        }
        // DeliverFrameEvents stops at the first event that is not yet due, so the list has to be
        // in frame order. A stable sort keeps events of the same frame in script order.
        std::stable_sort(application->m_FrameEvents.begin(), application->m_FrameEvents.end(),
            [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
        UIApplication* app = application.Get();
        // Holds a plain pointer, so the observer must be removed before the application goes; the
        // teardown does that first.
        CADisplayLink::SetTickObserver([app] { app->AfterTick(); });
        // Each timer fires once and carries its own copy of the event. The common modes let it
        // fire in modes other than the default one too.
        for (const ScriptEvent& event : configuration.events)
            if (event.trigger == ScriptEvent::Trigger::kTime)
                loop.AddTimer(event.seconds, false, [app, event] { app->DeliverEvent(event); }, NSRunLoopCommonModes);
        for (int signal : {SIGINT, SIGTERM})
            loop.AddSignalHandler(signal, [app](int) { app->Terminate(); });

        delegate->ApplicationWillFinishLaunching(app, configuration.launchOptions);
        delegate->ApplicationDidFinishLaunching(app, configuration.launchOptions);
        NSNotificationCenter::DefaultCenter().PostNotification(UIApplicationDidFinishLaunchingNotification, app);
        // Sent only after both launch callbacks, so the delegate has finished setting up when it
        // first becomes active.
        app->SendDidBecomeActive();
        // Events that are due before any tick are delivered here; a frame limit of 0 ends the
        // application at this point.
        app->DeliverFrameEvents();
    }
    while (!loop.IsStopped())
    {
        // A fresh pool per turn keeps autoreleased objects from piling up over a long run.
        NSAutoreleasePool pool;
        // With no time limit the turn waits until a timer or source has work, so an idle
        // application does not spin.
        loop.RunOnce(NSDefaultRunLoopMode, std::numeric_limits<double>::infinity());
    }
    {
        NSAutoreleasePool teardownPool;
        CADisplayLink::SetTickObserver(nullptr);
        // The application has terminated: a repeated interrupt must not cut the way out short.
        // The signals are ignored from here on (what is pending is dropped), then the loop's
        // handlers give way, leaving that action in place.
        signal(SIGINT, SIG_IGN);
        signal(SIGTERM, SIG_IGN);
        // Drops the timers and sources whose callbacks point at the application and its window
        // while both still exist.
        loop.Reset();
        TouchSources::Reset();
        HardwareKeyboard::Reset();
        CMMotionFeed::Reset();
        GCController::ResetAll();
        // The order matters: presenting lets go of the window, then the window is destroyed, and
        // only then is the display it was opened on closed.
        DetachEAGLPresentWindow();
        application->m_Window.reset();
        X11Window::CloseSharedDisplay();
        // Released while the shared pointer is still set, so a delegate's destructor can still
        // reach the application.
        application->m_Delegate.Reset();
        g_SharedApplication = nullptr;
    }
    return status;
}
