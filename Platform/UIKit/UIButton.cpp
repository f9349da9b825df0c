/*
 * Keeps pairs of event mask and action in the order they were added, and turns touches into
 * control events that run each action whose mask shares a bit with the event.
 */
#include "Platform/UIKit/UIButton.h"

#include "Platform/UIKit/Touch.h"

void UIControl::AddTarget(Action action, uint64_t events)
{
    if (action)
        m_Targets.emplace_back(events, std::move(action));
}

void UIControl::SendActionsForControlEvents(uint64_t events)
{
    NSRef<NSObject> keep(this); // an action may take the control out of its tree
    // The loop walks a copy, so an action may call AddTarget without invalidating the iteration; a
    // target added that way first runs at the next event.
    const std::vector<std::pair<uint64_t, Action>> targets = m_Targets;
    for (const auto& [mask, action] : targets)
        if ((mask & events) != 0)
            action(this);
}

void UIControl::TouchesBegan(const std::vector<UITouch*>&, UIEvent*)
{
    SendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::TouchesEnded(const std::vector<UITouch*>& touches, UIEvent*)
{
    if (touches.empty())
        return;
    const CGPoint point = touches.front()->LocationInView(this);
    const CGRect bounds = Bounds();
    // The right and bottom edges count as outside: with a width of 100, x = 99.5 sends the event
    // and x = 100 does not.
    if (point.x >= 0.0 && point.y >= 0.0 && point.x < bounds.size.width && point.y < bounds.size.height)
        SendActionsForControlEvents(UIControlEventTouchUpInside);
}

NSRef<UIButton> UIButton::ButtonWithType(int64_t type)
{
    NSRef<UIButton> button = MakeNSRef<UIButton>();
    button->m_Type = type;
    return button;
}

std::string UIButton::Title(uint64_t state) const
{
    auto it = m_Titles.find(state);
    return it == m_Titles.end() ? std::string() : it->second;
}
