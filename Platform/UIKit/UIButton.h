// Controls and buttons of the UIKit stand-in: target actions registered per control event and
// sent when the event happens (SendActionsForControlEvents, or a touch that ends inside the
// button for touch-up-inside); a button keeps its type and titles. Nothing is drawn. Main thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/UIKit/UIView.h"

enum UIControlEvents : uint64_t
{
    UIControlEventTouchDown = 1,
    UIControlEventTouchUpInside = 64,
};

enum UIControlState : uint64_t
{
    UIControlStateNormal = 0,
};

class UIControl : public UIView
{
public:
    using Action = std::function<void(NSObject* sender)>;
    using UIView::UIView;
    const char* ClassName() const override { return "UIControl"; }
    /// The action runs for any of the events (a bit mask).
    void AddTarget(Action action, uint64_t events);
    void SendActionsForControlEvents(uint64_t events);

    void TouchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void TouchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) override;

private:
    std::vector<std::pair<uint64_t, Action>> m_Targets;
};

class UIButton : public UIControl
{
public:
    /// 0 custom, 1 system.
    static NSRef<UIButton> ButtonWithType(int64_t type);
    const char* ClassName() const override { return "UIButton"; }
    int64_t ButtonType() const { return m_Type; }
    void SetTitle(const std::string& title, uint64_t state) { m_Titles[state] = title; }
    /// Empty when none was set for the state.
    std::string Title(uint64_t state) const;

private:
    int64_t m_Type = 0;
    std::map<uint64_t, std::string> m_Titles;
};
