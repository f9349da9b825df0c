// A scripted drag through the whole way in: the run loop on a virtual clock delivers the
// script's touches to the view under them, the view hands them to the engine's touch input, and
// each frame publishes the touches, drives the emulated mouse and queues the GUI events.
#include <csignal>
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
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"

namespace
{
// What one frame showed the engine.
struct DragFrame
{
    std::vector<Touch> touches;
    bool mouseHeld = false;
    std::vector<GUIInputEvent> events;
};
std::vector<DragFrame> g_DragFrames;

// The engine's root view: its touch callbacks go to the touch input.
class DragTestView : public UIView
{
public:
    using UIView::UIView;
    void TouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) override { SendTouchesBegan(touches, event); }
    void TouchesMoved(const std::vector<UITouch*>& touches, UIEvent* event) override { SendTouchesMoved(touches, event); }
    void TouchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) override { SendTouchesEnded(touches, event); }
    void TouchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) override { SendTouchesCancelled(touches, event); }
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
        m_Link = CADisplayLink::DisplayLinkWithTarget([](CADisplayLink*) {
            UpdateTouchesForFrame();
            InputManager* input = GetInputManager();
            DragFrame frame;
            Touch touch{};
            for (int i = 0; GetTouch(i, touch); ++i)
                frame.touches.push_back(touch);
            frame.mouseHeld = input->GetMouseButton(0);
            GUIInputEvent event;
            while (GetGUIEventManager()->PopFront(event))
                frame.events.push_back(event);
            g_DragFrames.push_back(frame);
            input->ClearFrameState();
        });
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

TEST(TouchEndToEnd, AScriptedDragReachesTheEngineAsTouchesMouseAndGUIEvents)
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
    ParseEventScript("frame 1 drag 0 40 100 80 200 4\n", "drag.events", configuration.events, errors);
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

    SetShellInterface(savedShell);
    SetScreenManager(previousScreen);
    ResetScreenManagerIPhoneState();
    ResetTouchInputState();
    ResetMouseEmulation();
    ClearGameManagerTable();
    DeleteObjectInternal(input);
    GetGUIEventManager()->Clear();
}
