// A 320 x 480 point root view on a 640 x 960 pixel screen (a point is two pixels), installed as
// the shell's view beside the iPhone screen manager, and fingers that reach the touch path as the
// view's touch events would. Test fixtures derive from it and call Install in SetUp and Restore
// in TearDown.
#pragma once

#include <algorithm>
#include <vector>

#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/SimulateMouseWithTouches.h"

namespace TestSupport
{
inline UIView* g_TouchScreenStageRootView = nullptr;

class TouchScreenStage
{
protected:
    // `adjust` may set more of the shell's callbacks before the shell is installed.
    template <typename Adjust>
    void Install(Adjust&& adjust)
    {
        ResetTouchInputState();
        ResetMouseEmulation();
        ResetScreenManagerIPhoneState();
        m_PreviousScreen = SetScreenManager(&m_Screen);
        SetRenderingSize(640, 960);
        m_SavedShell = GetShellInterface();
        ShellInterface shell = m_SavedShell;
        shell.GetOndrelView = [] { return g_TouchScreenStageRootView; };
        shell.UpdateGameControllers = [] {};
        adjust(shell);
        SetShellInterface(shell);
        m_Root = MakeNSRef<UIView>(CGRect{{0, 0}, {320, 480}});
        g_TouchScreenStageRootView = m_Root.Get();
    }
    void Install()
    {
        Install([](ShellInterface&) {});
    }
    void Restore()
    {
        ResetTouchInputState();
        ResetMouseEmulation();
        // The mouse events the fingers were turned into may still wait in the GUI event queue.
        if (GUIEventManager* events = GetGUIEventManager())
            events->Clear();
        g_TouchScreenStageRootView = nullptr;
        SetShellInterface(m_SavedShell);
        SetScreenManager(m_PreviousScreen);
        ResetScreenManagerIPhoneState();
    }

    // `point` in window points (the root view's).
    NSRef<UITouch> Began(CGPoint point, UIView* view = nullptr, double time = 0.0)
    {
        NSRef<UITouch> touch = MakeNSRef<UITouch>();
        touch->SetView(view != nullptr ? view : m_Root.Get());
        touch->PlaceAt(point);
        touch->SetPhase(UITouchPhaseBegan);
        touch->SetTimestamp(time);
        m_Down.push_back(touch.Get());
        HandleTouches({touch.Get()}, m_Down);
        return touch;
    }
    void Change(UITouch* touch, UITouchPhase phase, CGPoint point, double time = 0.0)
    {
        touch->MoveTo(point);
        touch->SetPhase(phase);
        touch->SetTimestamp(time);
        HandleTouches({touch}, m_Down);
        if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled)
            std::erase(m_Down, touch);
    }

    ScreenManagerIPhone m_Screen;
    NSRef<UIView> m_Root;
    std::vector<UITouch*> m_Down; // the event's allTouches

private:
    ScreenManager* m_PreviousScreen = nullptr;
    ShellInterface m_SavedShell;
};
} // namespace TestSupport
