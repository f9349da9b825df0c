/*
 * Drives the application controller through its delegate entry points and frame methods, then
 * checks what it returned, posted, logged and left in shared shell state. A test first scripts its
 * surroundings through a device profile and the `engine` and `contexts` objects, then makes a
 * controller, then calls it, because the controller reads that state as it goes. `engine.trace` is
 * the common thread for order: engine calls and test callbacks append to one list, so a single
 * comparison proves their sequence. The table-driven tests that select an interface or a pump mode
 * reset the rendering state per row, since those choices are made once and kept.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Classes/UI/SplashScreen.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "Tests/Classes/ShellFixture.h"
#include "Tests/Platform/Foundation/NSLogCapture.h"

namespace
{
// A subclass that still answers the methods of older versions of the controller.
class DeprecatedController : public OndrelAppController
{
public:
    // Names in the list are answered first and the rest goes to the base class, so the controller
    // still answers for its real methods.
    bool RespondsToSelector(const char* name) const override
    {
        for (const std::string& method : methods)
            if (method == name)
                return true;
        return OndrelAppController::RespondsToSelector(name);
    }
    // Static because the query comes while `Create` is still building the object, before a test
    // could fill a member of the instance. Fill it before calling `Create`.
    static inline std::vector<std::string> methods;
};

using OndrelAppControllerTest = ShellFixture;

TEST_F(OndrelAppControllerTest, DeprecatedOverridesAreReportedAtInit)
{
    // The position in this array is what `reported` refers to. It is also the order in which the
    // controller reports: the last row lists its methods the other way round and still expects 0,
    // 1, 2.
    const char* const kTexts[] = {"createOndrelViewImpl is deprecated and will not be called. Override createOndrelView",
        "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController",
        "createViewHierarchy is deprecated and will not be implemented. Use createUI"};
    const struct
    {
        std::vector<std::string> methods;
        // Indices into `kTexts`, in the order their log lines are expected.
        std::vector<int> reported;
    } rows[] = {{{}, {}}, {{"createViewHierarchy"}, {2}}, {{"createOndrelViewImpl"}, {0}},
        {{"createViewHierarchy", "createViewHierarchyImpl", "createOndrelViewImpl"}, {0, 1, 2}}};
    for (const auto& row : rows)
    {
        // Has to precede `Create` below, which is where the list is consulted.
        DeprecatedController::methods = row.methods;
        NSLogCapture log;
        NSAssertionHandler& handler = NSAssertionHandler::CurrentHandler();
        // The handler's count runs on across rows and tests, so the row is judged by the
        // difference.
        const int before = handler.FailureCount();
        NSRef<UIApplicationDelegate> made = OndrelAppController::Create<DeprecatedController>();
        EXPECT_EQ(AppController, made.Get()) << "the new controller is the AppController";
        ASSERT_EQ(handler.FailureCount() - before, static_cast<int>(row.reported.size()));
        std::vector<std::string> descriptions;
        // Log lines form the outer loop, so `descriptions` keeps the order of logging and not that
        // of `kTexts`.
        for (const std::string& line : NSLogCapture::Lines())
            for (const char* text : kTexts)
                if (line == text)
                    descriptions.push_back(line);
        // Stops the test here on a mismatch, because the loop below indexes `descriptions` by the
        // size of `reported`.
        ASSERT_EQ(descriptions.size(), row.reported.size());
        for (size_t i = 0; i < row.reported.size(); ++i)
            EXPECT_EQ(descriptions[i], kTexts[row.reported[i]]);
        // Starts true for a row that reports nothing, which therefore passes without a matching
        // line. In the other rows one single line must hold both the method and the source file.
        bool namesTheFile = row.reported.empty();
        for (const std::string& line : NSLogCapture::Lines())
            namesTheFile = namesTheFile || (line.find("-[OndrelAppController init] (object ") != std::string::npos &&
                                                line.find(", Classes/OndrelAppController.cpp:") != std::string::npos);
        EXPECT_TRUE(namesTheFile);
    }
    // The list outlives the test; left filled, it would make a later `DeprecatedController` report
    // again.
    DeprecatedController::methods.clear();
}

// One observer flattens each notification into a string of its name and contents, so names,
// payloads and order are checked in one comparison at the end.
TEST_F(OndrelAppControllerTest, OpenURLAndLocalNotificationsArePosted)
{
    OndrelAppController& app = MakeController();
    std::vector<std::string> posted;
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    // The block holds references to `posted` and `app`, so it must be removed before this function
    // returns.
    const auto token = center.AddObserver("", nullptr, [&](const NSNotification& notification) {
        EXPECT_EQ(notification.object, &app);
        std::string keys = notification.name + ":";
        // The user info comes in two shapes: a dictionary for an opened URL and the notification
        // object itself for a local notification. Another kind adds nothing after the colon.
        if (notification.userInfo.GetKind() == PropertyListValue::Kind::kDictionary)
            for (const auto& [key, value] : notification.userInfo.GetDictionary())
                keys += " " + key + "=" + value.GetString();
        else if (notification.userInfo.GetKind() == PropertyListValue::Kind::kObject)
            keys += std::string(" ") + notification.userInfo.GetObject()->ClassName();
        posted.push_back(keys);
    });
    const PropertyListValue url = PropertyListValue::String("brelloq://open"), source = PropertyListValue::String("com.example.mail"),
                            note = PropertyListValue::String("note"), nil;
    // The arguments are dropped one after another. A nil argument must be left out of the
    // dictionary, not stored as an empty entry, and the call returns true even when all three are
    // nil.
    EXPECT_TRUE(app.ApplicationOpenURL(nullptr, url, source, note));
    EXPECT_TRUE(app.ApplicationOpenURL(nullptr, url, nil, note));
    EXPECT_TRUE(app.ApplicationOpenURL(nullptr, url, nil, nil));
    EXPECT_TRUE(app.ApplicationOpenURL(nullptr, nil, nil, nil));

    // The counter is shared and not reset here, hence a starting value and a check for plus one.
    const size_t received = GetReceivedLocalNotificationCount();
    NSRef<UILocalNotification> notification = MakeNSRef<UILocalNotification>();
    app.ApplicationDidReceiveLocalNotification(nullptr, notification.Get());
    center.RemoveObserver(token);
    EXPECT_EQ(GetReceivedLocalNotificationCount(), received + 1);

    // Keys come out in the dictionary's order, annotation before sourceApplication before url,
    // which differs from the argument order of the calls.
    const std::vector<std::string> expected = {
        "kOndrelOnOpenURL: annotation=note sourceApplication=com.example.mail url=brelloq://open",
        "kOndrelOnOpenURL: annotation=note url=brelloq://open",
        "kOndrelOnOpenURL: url=brelloq://open",
        "kOndrelOnOpenURL:",
        "kOndrelDidReceiveLocalNotification: UILocalNotification",
    };
    EXPECT_EQ(posted, expected);
}

// The answer is the root controller's mask combined with the status bar's mask. Orientation n is
// bit `1 << n` in both.
TEST_F(OndrelAppControllerTest, WindowOrientationsComeFromTheRootControllerAndTheStatusBar)
{
    OndrelAppController& app = MakeController();
    struct PortraitOnly : UIViewController
    {
        // Bit 1 alone, value 2, stands for orientation 1.
        uint64_t SupportedInterfaceOrientations() const override { return 1u << 1; }
    };
    NSRef<UIWindow> window = MakeNSRef<UIWindow>(CGRect());
    // 30 is 2 + 4 + 8 + 16, the bits of orientations 1 to 4. A window without a root controller
    // and a null window both get it.
    EXPECT_EQ(app.ApplicationSupportedInterfaceOrientationsForWindow(nullptr, window.Get()), 30u) << "no root controller";
    EXPECT_EQ(app.ApplicationSupportedInterfaceOrientationsForWindow(nullptr, nullptr), 30u);
    NSRef<PortraitOnly> root = MakeNSRef<PortraitOnly>();
    window->SetRootViewController(root.Get());
    EXPECT_EQ(app.ApplicationSupportedInterfaceOrientationsForWindow(nullptr, window.Get()), 2u);
    // Orientation 3 gives the mask `1 << 3` = 8. The next query then returns 2 | 8 = 10, although
    // the root controller allows 2 alone.
    app.ApplicationWillChangeStatusBarOrientation(nullptr, 3, 0.3);
    EXPECT_EQ(statusBarOrientationMask, 8);
    EXPECT_EQ(app.ApplicationSupportedInterfaceOrientationsForWindow(nullptr, window.Get()), 10u);
    // 33 & 31 is 1, so the mask becomes `1 << 1` = 2. It replaces the earlier 8 and is not added
    // to it.
    app.ApplicationWillChangeStatusBarOrientation(nullptr, 33, 0.3); // only the low five bits count
    EXPECT_EQ(statusBarOrientationMask, 2);
}

NSRef<MTLDevice> MakeFakeMetalDevice()
{
    return MakeNSRef<MTLDevice>();
}

// Each row gives a preference list and the conditions, then checks the chosen interface together
// with what the choice must leave behind: the bundle, the device, the context and the log.
TEST_F(OndrelAppControllerTest, TheRenderingInterfaceIsTheFirstPreferenceThatWorks)
{
    const struct
    {
        const char* system;
        bool metal;       // the profile turns the Metal stand-in on (a device exists)
        std::vector<int> preferences;
        // Makes the creation of an OpenGL ES 3 context fail, to force the step down to the next
        // entry.
        bool refuseES3;
        // 0 means that no entry in the list worked.
        int selected;
        // Whether the framework is still loaded afterwards; it must not stay loaded when Metal was
        // passed over.
        bool metalBundleLoaded;
        const char* reason; // the line for each entry passed over ("" when none is)
    } rows[] = {
        {"11.4", true, {4, 2}, false, 4, true, ""},
        // No device (this machine's case): the bundle is unloaded again and OpenGL ES is used.
        {"11.4", false, {4, 2}, false, 2, false, "Rendering with Metal is not possible: this machine has no Metal device"},
        {"7.1", true, {4}, false, 0, false, "Rendering with Metal is not possible: it needs iOS 8 or later"},
        {"7.1", true, {4, 3}, false, 3, false, "Rendering with Metal is not possible: it needs iOS 8 or later"},
        {"11.4", false, {3, 2}, true, 2, false, "Rendering with OpenGL ES 3 is not possible: no context of that version could be made"},
        {"11.4", false, {3}, false, 3, false, ""},
        {"11.4", false, {1, 5, 2}, false, 2, false, ""}, // unknown ids are skipped
    };
    // The factory stays installed for the whole table. Whether a row has a device is decided by
    // its profile.
    SetMTLDeviceFactory(&MakeFakeMetalDevice);
    for (const auto& row : rows)
    {
        // A selection holds until it is reset, and a second one is refused, as the end of this
        // test shows. Without the reset the later rows would see the first row's result.
        ResetShellRenderingState();
        UseProfile(row.system, 4, row.metal);
        engine.preferences = row.preferences;
        contexts.refuseES3 = row.refuseES3;
        OndrelAppController& app = MakeController();
        // Opened inside the loop so that the lines counted below belong to this row alone.
        NSLogCapture log;
        app.SelectRenderingAPI();
        EXPECT_EQ(OndrelSelectedRenderingAPI(), row.selected) << row.system;
        EXPECT_EQ(app.RenderingAPI(), row.selected);
        EXPECT_EQ(NSBundle::BundleWithPath(kMetalFrameworkPath)->IsLoaded(), row.metalBundleLoaded);
        // Device and bundle are held exactly when Metal won. A failed attempt must leave neither
        // set.
        EXPECT_EQ(GetMetalDevice() != nullptr, row.selected == apiMetal);
        EXPECT_EQ(GetMetalBundle() != nullptr, row.selected == apiMetal);
        EXPECT_EQ(GetEAGLContext() != nullptr, row.selected == 2 || row.selected == 3);
        if (row.selected == 2 || row.selected == 3)
        {
            // Ids 2 and 3 equal the version number of the context, so the two can be compared
            // directly.
            EXPECT_EQ(GetEAGLContext()->API(), row.selected);
            EXPECT_EQ(EAGLContext::CurrentContext(), GetEAGLContext()) << "the main context stays current";
        }
        // The line comes from the `RenderingAPI()` call a few lines up: with nothing selected,
        // asking is itself reported. This check must therefore follow that call.
        EXPECT_EQ(log.Has("[OndrelAppController renderingAPI] called before [OndrelAppController selectRenderingApi]"), row.selected == 0);
        // Counts the reasons rather than just looking for one, which also proves that the unknown
        // ids 1 and 5 are skipped without a line.
        int passedOver = 0;
        for (const std::string& line : NSLogCapture::Lines())
            passedOver += line.find(" is not possible: ") != std::string::npos ? 1 : 0;
        EXPECT_EQ(passedOver, row.reason[0] != 0 ? 1 : 0) << row.system << " " << row.preferences[0];
        if (row.reason[0] != 0)
        {
            EXPECT_TRUE(log.Has(row.reason)) << row.system << " " << row.preferences[0];
        }
    }
    // Removes the factory so that the fake device does not reach other tests.
    SetMTLDeviceFactory(nullptr);

    // The last row left an interface selected on this controller, so one more call is the second
    // selection.
    NSLogCapture log;
    AppController->SelectRenderingAPI();
    EXPECT_TRUE(log.Has("[OndrelAppController selectRenderingApi] called twice"));
}

// A request below 1 falls back to the engine's target, a target below 1 falls back to 30, and 120
// is cut to 60. Full-rate driving needs a resulting 60 and more than one processor: 45 on four
// processors does not qualify.
TEST_F(OndrelAppControllerTest, FrameRateChanges)
{
    const struct
    {
        int requested;
        int target;
        int processors;
        int64_t preferred;
        bool fullRate;
    } rows[] = {
        {0, 0, 4, 30, false},   // nothing asked and a target below 1: 30
        {-1, -1, 4, 30, false},
        {-1, 60, 4, 60, true},
        {-1, 60, 1, 60, false}, // full rate only with more than one processor
        {120, -1, 4, 60, true},
        {120, -1, 1, 60, false},
        {45, -1, 4, 45, false},
    };
    for (const auto& row : rows)
    {
        UseProfile("11.4", row.processors);
        // Used when the requested rate is below 1, so it is set before the callback runs.
        engine.targetFrameRate = row.target;
        OndrelAppController& app = MakeController();
        // The link comes first because the callback's result is read from it below.
        app.CreateDisplayLink();
        app.CallbackFramerateChange(row.requested);
        ASSERT_NE(app.OndrelDisplayLink(), nullptr);
        EXPECT_EQ(app.OndrelDisplayLink()->PreferredFramesPerSecond(), row.preferred) << row.requested << " " << row.target;
        EXPECT_EQ(IsFullRateFrameDriving(), row.fullRate) << row.requested << " " << row.target << " " << row.processors;
        // Gives the next row a fresh link, and checks that the accessor returns null instead of a
        // dangling pointer.
        app.DestroyDisplayLink();
        EXPECT_EQ(app.OndrelDisplayLink(), nullptr);
    }
}

TEST_F(OndrelAppControllerTest, ATickPausesTheLinkAroundTheFrameAndTheInputPump)
{
    UseProfile("11.4", 4);
    engine.targetFrameRate = 60; // full rate: the input pump runs after the frame
    OndrelAppController& app = MakeController();
    app.CreateDisplayLink();
    // A pipe gives the run loop a real descriptor to watch: one byte written to `fds[1]` makes one
    // input event ready.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    NSRunLoop& loop = NSRunLoop::Main();
    loop.AddInputSource(fds[0], [&] {
        char byte;
        // The byte has to be consumed, or the descriptor stays readable and the source fires
        // again.
        EXPECT_EQ(read(fds[0], &byte, 1), 1);
        engine.Record("input");
    });
    CADisplayLink* link = app.OndrelDisplayLink();
    // Runs in the middle of the frame, the one moment at which the pause can be seen; by the time
    // the tick returns the link runs again.
    engine.onPlayerLoopStep = [&] { engine.Record(link->IsPaused() ? "link paused" : "link running"); };

    app.RepaintDisplayLink();
    EXPECT_EQ(engine.trace, (std::vector<std::string>{"UpdateInputForFrame", "PlayerLoopStep 0", "link paused", "input"}));
    EXPECT_FALSE(link->IsPaused());

    // While resigned: no frame and no input pump, and the link goes on.
    engine.trace.clear();
    // This byte stays unread through the resigned tick. The paused tick further down is the one
    // that consumes it, which is why no third write is needed there.
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    didResignActive = true;
    app.RepaintDisplayLink();
    EXPECT_TRUE(engine.trace.empty());
    EXPECT_FALSE(link->IsPaused());

    // A paused player: the tick runs no frame, but the input pump still runs.
    didResignActive = false;
    // Pausing the player and resigning differ: this one skips the frame but not the pump.
    engine.paused = true;
    app.RepaintDisplayLink();
    EXPECT_EQ(engine.trace, (std::vector<std::string>{"input"}));
    close(fds[0]);
    close(fds[1]);
}

TEST_F(OndrelAppControllerTest, RepaintFrameRestoresThePreviousContextOnEveryWayOut)
{
    OndrelAppController& app = MakeController();
    app.SelectRenderingAPI();
    EAGLContext* main = GetEAGLContext();
    ASSERT_NE(main, nullptr);
    // Made after the main context and not shared with it, to act as a context that other code had
    // made current.
    NSRef<EAGLContext> other = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(other);
    EXPECT_EQ(contexts.lastShare, nullptr) << "a context of its own share group";
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other.Get()));

    EAGLContext* duringFrame = nullptr;
    // Captures the context inside the frame, since after the return only the restored one can be
    // seen.
    engine.onPlayerLoopStep = [&] { duringFrame = EAGLContext::CurrentContext(); };
    RepaintFrame();
    EXPECT_EQ(duringFrame, main);
    EXPECT_EQ(EAGLContext::CurrentContext(), other.Get());

    // After the engine's clean-up the frame returns early, with the context restored all the same.
    isEngineCleanedUp = true;
    // Clears just the native record. The last check can then pass only if the early return really
    // set the context again, not because it was never touched.
    contexts.current = nullptr;
    engine.trace.clear();
    RepaintFrame();
    EXPECT_TRUE(engine.trace.empty());
    EXPECT_EQ(EAGLContext::CurrentContext(), other.Get());
    EXPECT_EQ(contexts.current, other->NativeContext());
}

// The pump chooses its run-loop mode by system version: on 9.0 it serves sources of the default
// mode, on 8.4 it does not. Queued blocks must not run from it in either case.
TEST_F(OndrelAppControllerTest, TheInputPumpDeliversOnlyQueuedInputInItsMode)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    NSRunLoop& loop = NSRunLoop::Main();
    std::vector<std::string> ran;
    loop.AddInputSource(fds[0], [&] {
        char byte;
        EXPECT_EQ(read(fds[0], &byte, 1), 1);
        ran.push_back("default-mode input");
    }, NSDefaultRunLoopMode);
    const struct
    {
        const char* system;
        bool delivered;
    } rows[] = {{"9.0", true}, {"8.4", false}};
    for (const auto& row : rows)
    {
        // The mode is kept after the first call, so each row needs the state reset before it can
        // choose again.
        ResetShellRenderingState();
        UseProfile(row.system, 4);
        engine.targetFrameRate = 60;
        OndrelAppController& app = MakeController();
        // -1 takes the engine's target of 60, which with four processors switches on full-rate
        // driving.
        app.CallbackFramerateChange(-1);
        ASSERT_TRUE(IsFullRateFrameDriving());
        ran.clear();
        ASSERT_EQ(write(fds[1], "x", 1), 1);
        // Queued next to the input; it must be missing from `ran` after the pump, because only
        // input may be delivered there.
        loop.PerformBlock([&] { ran.push_back("block"); });
        app.ProcessTouchEvents();
        EXPECT_EQ(ran, row.delivered ? std::vector<std::string>{"default-mode input"} : std::vector<std::string>{}) << row.system;
        // The mode was chosen on the first call and stays, whatever the flags say later.
        g_SystemVersionFlags.ios90orNewer = !g_SystemVersionFlags.ios90orNewer;
        // The 8.4 row carries the proof: its byte is still waiting and the flag now says 9.0, yet
        // nothing is delivered. In the 9.0 row the byte is already read, so the count stays 1.
        app.ProcessTouchEvents();
        EXPECT_EQ(ran.size(), row.delivered ? 1u : 0u) << row.system;
        // Empties the loop so that nothing left over runs during the next row or after `ran` is
        // gone.
        loop.RunOnce(NSDefaultRunLoopMode, 0.0); // the pending byte and block
    }
    close(fds[0]);
    close(fds[1]);
}
// A controller whose view hierarchy puts a gesture recognizer on the window.
class GestureController : public OndrelAppController
{
public:
    void CreateUI() override
    {
        // The base call comes first because it sets up the hierarchy that the recognizer is added
        // to.
        OndrelAppController::CreateUI();
        recognizer = MakeNSRef<UIGestureRecognizer>();
        _window->AddGestureRecognizer(recognizer.Get());
    }
    NSRef<UIGestureRecognizer> recognizer;
};

TEST_F(OndrelAppControllerTest, LaunchTakesTheOptionsAndPreparesTheWindow)
{
    // Takes the place of the fixture's controller, which makes the cast below valid.
    controller = OndrelAppController::Create<GestureController>();
    GestureController& app = static_cast<GestureController&>(*controller);
    // Switched off first, so that finding it on later can only be the work of the launch.
    UIDevice::CurrentDevice()->EndGeneratingDeviceOrientationNotifications();
    const size_t received = GetReceivedLocalNotificationCount();
    NSRef<UILocalNotification> notification = MakeNSRef<UILocalNotification>();
    // The same options go to both launch methods. The count rising by one, not two, shows that
    // just one of them takes the notification.
    const PropertyListValue options = PropertyListValue::MakeDictionary(
        {{UIApplicationLaunchOptionsLocalNotificationKey, PropertyListValue::Object(NSRef<NSObject>(notification.Get()))}});
    EXPECT_TRUE(app.ApplicationWillFinishLaunching(nullptr, options));
    EXPECT_TRUE(app.ApplicationDidFinishLaunching(nullptr, options));
    EXPECT_EQ(GetReceivedLocalNotificationCount(), received + 1);
    EXPECT_TRUE(UIDevice::CurrentDevice()->IsGeneratingDeviceOrientationNotifications());
    ASSERT_NE(app.Window(), nullptr);
    EXPECT_EQ(app.Window()->Frame().size.width, UIScreen::MainScreen()->Bounds().size.width);
    EXPECT_EQ(app.Window()->RootViewController(), SplashScreenController::Instance()) << "the splash shows until the game view";
    EXPECT_EQ(app.RootViewController()->View(), app.OndrelView());
    // The game view exists after launch but is not in the window yet; the splash controller is
    // still the root.
    EXPECT_EQ(app.OndrelView()->Superview(), nullptr);
    EXPECT_FALSE(app.recognizer->delaysTouchesBegan);
    // Launch brings up the engine without graphics. The graphics part waits for `StartOndrel`.
    EXPECT_EQ(engine.trace, (std::vector<std::string>{"InitEngineNoGraphics"}));
}

TEST_F(OndrelAppControllerTest, ASecondStartIsReportedAndStartsNothing)
{
    OndrelAppController& app = MakeController();
    // Selected before the start, since the start brings up graphics and needs an interface to do
    // it with.
    app.SelectRenderingAPI();
    app.StartOndrel(nullptr);
    EXPECT_TRUE(isEngineStarted);
    ASSERT_NE(app.OndrelDisplayLink(), nullptr);
    CADisplayLink* link = app.OndrelDisplayLink();
    // The start runs two frames before the focus call. The same list is compared again after the
    // second start, so a single extra engine call would show.
    const std::vector<std::string> first = {"InitEngineGraphics", "LoadFirstScene", "UpdateInputForFrame", "PlayerLoopStep 0",
        "UpdateInputForFrame", "PlayerLoopStep 0", "SetPlayerFocus 1"};
    EXPECT_EQ(engine.trace, first);

    NSLogCapture log;
    app.StartOndrel(nullptr);
    EXPECT_TRUE(log.Has("[OndrelAppController startOndrel:] called after Ondrel has been initialized"));
    EXPECT_EQ(engine.trace, first) << "graphics never start twice";
    EXPECT_EQ(app.OndrelDisplayLink(), link) << "and no second display link";
}

} // namespace
