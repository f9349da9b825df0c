// A drag through the whole way in: the run loop delivers the touches (from the event script on a
// virtual clock, or from the X11 window's pointer on a virtual X server) to the view under them,
// the view hands them to the engine's touch input, and each frame publishes the touches, drives
// the emulated mouse and queues the GUI events.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/SimulateMouseWithTouches.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"

namespace
{
// What one frame showed the engine.
struct DragFrame
{
    std::vector<Touch> touches;
    bool mouseHeld = false;
    std::vector<GUIInputEvent> events;
    // The escape key (the back key): down this frame, held, up this frame.
    bool escapeDown = false;
    bool escapeHeld = false;
    bool escapeUp = false;
};
std::vector<DragFrame> g_DragFrames;

// One frame of the engine's input: the touch update, then what it published, the emulated
// button 0 and the GUI events it queued; the end of the frame clears the edges.
DragFrame RecordDragFrame()
{
    UpdateTouchesForFrame();
    InputManager* input = GetInputManager();
    DragFrame frame;
    Touch touch{};
    for (int i = 0; GetTouch(i, touch); ++i)
        frame.touches.push_back(touch);
    frame.mouseHeld = input->GetMouseButton(0);
    frame.escapeDown = input->GetKeyDown(27);
    frame.escapeHeld = input->GetKey(27);
    frame.escapeUp = input->GetKeyUp(27);
    GUIInputEvent event;
    while (GetGUIEventManager()->PopFront(event))
        frame.events.push_back(event);
    input->ClearFrameState();
    return frame;
}

// The engine's root view: its touch and key callbacks go to the touch input.
class DragTestView : public UIView
{
public:
    using UIView::UIView;
    void TouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) override { SendTouchesBegan(touches, event); }
    void TouchesMoved(const std::vector<UITouch*>& touches, UIEvent* event) override { SendTouchesMoved(touches, event); }
    void TouchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) override { SendTouchesEnded(touches, event); }
    void TouchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) override { SendTouchesCancelled(touches, event); }
    void PressesBegan(const std::vector<UIPress>& presses) override { SendPresses(presses, true); }
    void PressesEnded(const std::vector<UIPress>& presses) override { SendPresses(presses, false); }
};

class DragTestDelegate : public UIApplicationDelegate
{
public:
    bool ApplicationDidFinishLaunching(UIApplication*, const PropertyListValue&) override
    {
        const CGRect bounds = UIScreen::MainScreen()->Bounds();
        m_Window = MakeNSRef<UIWindow>(bounds);
        m_View = MakeNSRef<DragTestView>(bounds);
        m_Window->AddSubview(m_View.Get());
        m_Window->MakeKeyAndVisible();
        m_Link = CADisplayLink::DisplayLinkWithTarget([](CADisplayLink*) { g_DragFrames.push_back(RecordDragFrame()); });
        m_Link->AddToRunLoop(NSRunLoop::Main(), NSDefaultRunLoopMode);
        return true;
    }
    void ApplicationWillTerminate(UIApplication*) override { m_Link->Invalidate(); }

private:
    NSRef<UIWindow> m_Window;
    NSRef<UIView> m_View;
    NSRef<CADisplayLink> m_Link;
};
} // namespace

TEST(TouchEndToEnd, AScriptedDragAndEscapeReachTheEngineAsTouchesMouseGUIEventsAndTheBackKey)
{
    RegisteredClassesScope classes;
    ASSERT_TRUE(classes.IsIndexed());
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    ResetTouchInputState();
    ResetMouseEmulation();
    ResetInput();
    InputManager* input = RegisteredClassesScope::Produce<InputManager>(ClassType::InputManager);
    input->Reset();
    SetGameManager(kInputManagerIndex, input);
    ResetScreenManagerIPhoneState();
    ScreenManagerIPhone screen;
    ScreenManager* previousScreen = SetScreenManager(&screen);
    const ShellInterface savedShell = GetShellInterface();
    ShellInterface shell = savedShell;
    shell.UpdateGameControllers = [] {};
    SetShellInterface(shell);
    const CGRect bounds = UIScreen::MainScreen()->Bounds();
    const double scale = UIScreen::MainScreen()->Scale();
    const int width = static_cast<int>(bounds.size.width * scale), height = static_cast<int>(bounds.size.height * scale);
    SetRenderingSize(width, height);

    RegisterApplicationDelegateClass("DragTestDelegate", [] { return NSRef<UIApplicationDelegate>(MakeNSRef<DragTestDelegate>()); });
    UIApplication::RegisterScriptVerbs();
    UIApplicationLaunchConfiguration configuration;
    configuration.virtualClock = true;
    configuration.frameLimit = 9;
    std::vector<std::string> errors;
    ParseEventScript("frame 1 drag 0 40 100 80 200 4\nframe 2 key escape\n", "drag.events", configuration.events, errors);
    ASSERT_TRUE(errors.empty());
    SetApplicationLaunchConfiguration(configuration);
    g_DragFrames.clear();
    EXPECT_EQ(UIApplicationMain(0, nullptr, nullptr, "DragTestDelegate"), 0);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    // Began after tick 1, four moves, the end: published in the ticks that follow.
    std::vector<int> phases;
    std::vector<int> held;
    std::vector<int> eventTypes;
    for (const DragFrame& frame : g_DragFrames)
    {
        if (!frame.touches.empty())
        {
            phases.push_back(frame.touches[0].phase);
            held.push_back(frame.mouseHeld);
        }
        for (const GUIInputEvent& event : frame.events)
            eventTypes.push_back(event.m_Type);
    }
    EXPECT_EQ(phases, (std::vector<int>{kTouchBegan, kTouchMoved, kTouchMoved, kTouchMoved, kTouchMoved, kTouchEnded}));
    EXPECT_EQ(held, (std::vector<int>{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(eventTypes, (std::vector<int>{2, 0, 3, 3, 3, 3, 1, 1}));

    // Pixel positions from the bottom left.
    ASSERT_GE(g_DragFrames.size(), 8u);
    const Touch& began = g_DragFrames[1].touches.at(0);
    EXPECT_FLOAT_EQ(began.position.x, static_cast<float>(40 * scale));
    EXPECT_FLOAT_EQ(began.position.y, static_cast<float>(height - 100 * scale));
    const Touch& ended = g_DragFrames[6].touches.at(0);
    EXPECT_FLOAT_EQ(ended.position.x, static_cast<float>(80 * scale));
    EXPECT_FLOAT_EQ(ended.position.y, static_cast<float>(height - 200 * scale));
    const GUIInputEvent& leave = g_DragFrames[6].events.back();
    EXPECT_EQ(leave.m_MousePosition.x, 3.4028235e38f);

    // The escape key pressed after tick 2 is down in the next frame only and up in the one after.
    std::vector<int> escape;
    for (const DragFrame& frame : g_DragFrames)
        escape.push_back((frame.escapeDown ? 1 : 0) | (frame.escapeHeld ? 2 : 0) | (frame.escapeUp ? 4 : 0));
    escape.resize(7);
    EXPECT_EQ(escape, (std::vector<int>{0, 0, 3, 4, 0, 0, 0}));

    SetShellInterface(savedShell);
    SetScreenManager(previousScreen);
    ResetScreenManagerIPhoneState();
    ResetTouchInputState();
    ResetMouseEmulation();
    ClearGameManagerTable();
    DeleteObjectInternal(input);
    GetGUIEventManager()->Clear();
}

// ---- the window run: a child shell on a virtual X server, driven with xdotool -------------------

// The touch-trace child's classes, kept for the whole run (never destroyed: the run ends the process).
RegisteredClassesScope* g_TouchTraceChildClasses = nullptr;

void InstallTouchTraceChild(RecordingEngine& engine)
{
    // The process's engine side for the run: classes, the GUI queue, an input and a screen manager.
    g_TouchTraceChildClasses = new RegisteredClassesScope();
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    InputManager* input = RegisteredClassesScope::Produce<InputManager>(ClassType::InputManager);
    input->Reset();
    SetGameManager(kInputManagerIndex, input);
    static ScreenManagerIPhone* screen = new ScreenManagerIPhone();
    SetScreenManager(screen);
    ResetInput();
    g_TestOndrelViewFactory = [] {
        const CGRect bounds = UIScreen::MainScreen()->Bounds();
        const double scale = UIScreen::MainScreen()->Scale();
        SetRenderingSize(static_cast<int>(bounds.size.width * scale), static_cast<int>(bounds.size.height * scale));
        return NSRef<UIView>(MakeNSRef<DragTestView>(bounds));
    };
    engine.onUpdateInputForFrame = [] {
        const DragFrame frame = RecordDragFrame();
        for (const Touch& touch : frame.touches)
            std::printf("touch: %d %g %g\n", touch.phase, touch.position.x, touch.position.y);
        if (frame.mouseHeld)
            std::printf("mouse 0 held\n");
        for (const GUIInputEvent& event : frame.events)
            std::printf("gui: %d\n", event.m_Type);
    };
}

namespace
{
// Runs xdotool on the display; false when it failed.
bool RunXdotool(const std::string& display, const std::string& arguments)
{
    const std::string command = "DISPLAY=" + display + " xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
} // namespace

TEST(TouchEndToEnd, AWindowDragReachesTheEngineUnderAVirtualXServer)
{
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    VirtualXServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb is not installed";

    // Press after the first input update, move once the engine has seen the press, release once
    // it has seen the move, and end fourteen updates after it has seen the release (or, should the
    // pointer never arrive, after 600 frames). Each step waits for the engine rather than for a
    // number of frames, because a loaded machine delivers the X events late.
    ShellRunOptions options;
    options.arguments = {"--window", "--frames", "600"};
    options.profile = "screen-width = 640\nscreen-height = 960\nscale = 2\n";
    options.environment = {"DISPLAY=" + server.Display(), "ONDREL_TEST_TOUCH_TRACE=1"};
    int updates = 0;
    int releaseSeenAt = -1;
    int stage = 0;
    size_t scanned = 0;
    bool driven = true;
    options.watch = [&](int pid, const std::string& output) {
        for (size_t at; (at = output.find("engine: UpdateInputForFrame", scanned)) != std::string::npos;)
        {
            scanned = at + 1;
            ++updates;
            const char* step = nullptr;
            if (stage == 0)
                step = "search --name brelloq mousemove --window %1 100 200 mousedown 1";
            else if (stage == 1 && output.find("touch: 0 ") != std::string::npos)
                step = "search --name brelloq mousemove --window %1 160 320";
            else if (stage == 2 && output.find("touch: 1 ") != std::string::npos)
                step = "search --name brelloq mouseup 1";
            else if (stage == 3 && output.find("touch: 3 ") != std::string::npos)
            {
                releaseSeenAt = updates;
                ++stage;
            }
            if (step != nullptr)
            {
                driven = RunXdotool(server.Display(), step) && driven;
                ++stage;
            }
            if (releaseSeenAt >= 0 && updates == releaseSeenAt + 14)
                kill(pid, SIGTERM);
        }
    };
    const ShellRun run = RunShellChild(options);
    ASSERT_TRUE(driven) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;

    // In window pixels (100, 200): points (50, 100), so screen pixels (100, 960 - 200).
    int began = run.Find("touch: 0 100 760");
    EXPECT_NE(began, -1) << run.output;
    const int moved = run.Find("touch: 1 160 640", began);
    EXPECT_NE(moved, -1) << run.output;
    EXPECT_NE(run.Find("touch: 3 160 640", moved), -1) << run.output;
    EXPECT_NE(run.Find("mouse 0 held", began), -1) << run.output;
    const int down = run.Find("gui: 0", began);
    EXPECT_NE(down, -1) << run.output;
    const int drag = run.Find("gui: 3", down);
    EXPECT_NE(drag, -1) << run.output;
    const int up = run.Find("gui: 1", drag);
    EXPECT_NE(up, -1) << run.output;
    EXPECT_EQ(run.Find("gui: 1", up + 1), up + 1) << "the pointer leaves right after the release";
}
