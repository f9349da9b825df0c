#include "Tools/OndrelHeadlessRun/HeadlessTouches.h"

#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/HardwareKeyboard.h"
#include "Platform/UIKit/SystemKeyboard.h"
#include "Platform/UIKit/TouchSources.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
// The engine's root view in the driver: its touch and key callbacks go to the touch input.
class HeadlessTouchView : public UIView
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

struct HeadlessTouchState
{
    std::vector<ScriptEvent> events;
    size_t next = 0; // the first event not delivered yet
    NSRef<UIWindow> window;
    NSRef<UIView> view;
};

HeadlessTouchState& State()
{
    static HeadlessTouchState state;
    return state;
}

bool IsDue(const ScriptEvent& event, long frame, double seconds)
{
    return event.trigger == ScriptEvent::Trigger::kFrame ? event.frame <= static_cast<uint64_t>(frame) : event.seconds <= seconds;
}
} // namespace

bool HeadlessTouches::Load(const std::string& path, std::vector<std::string>& errors)
{
    TouchSources::RegisterScriptVerbs();
    // "type", "paste" and "key": the on-screen keyboard's typing and keys, and the back key.
    RegisterSystemKeyboardScriptVerbs();
    // The application going to the background and coming back, as the shell reports them.
    RegisterEventScriptVerb("pause", 0, 0, [](const std::vector<std::string>&) { SetPlayerState(2); });
    RegisterEventScriptVerb("resume", 0, 0, [](const std::vector<std::string>&) { SetPlayerState(0); });
    HeadlessTouchState& state = State();
    state.events.clear();
    state.next = 0;
    return LoadEventScript(path.c_str(), state.events, errors);
}

void HeadlessTouches::OpenWindow(int widthPixels, int heightPixels)
{
    HeadlessTouchState& state = State();
    const double scale = UIScreen::MainScreen()->Scale();
    const CGRect bounds{CGPoint{0.0, 0.0}, CGSize{widthPixels / scale, heightPixels / scale}};
    state.window = MakeNSRef<UIWindow>(bounds);
    state.view = MakeNSRef<HeadlessTouchView>(bounds);
    state.window->AddSubview(state.view.Get());
    state.window->MakeKeyAndVisible();
    AfterFrame(0, 0.0);
}

void HeadlessTouches::AfterFrame(long frame, double seconds)
{
    HeadlessTouchState& state = State();
    if (!state.window)
        return;
    TouchSources::AfterTick();
    HardwareKeyboard::AfterTick();
    // Events are delivered in script order: a later line waits for the earlier ones to be due.
    while (state.next < state.events.size() && IsDue(state.events[state.next], frame, seconds))
    {
        const ScriptEvent& event = state.events[state.next++];
        if (const EventScriptHandler* handler = FindEventScriptVerb(event.verb))
            (*handler)(event.args);
    }
}

void HeadlessTouches::CloseWindow()
{
    HeadlessTouchState& state = State();
    TouchSources::Reset();
    HardwareKeyboard::Reset();
    state.view.Reset();
    state.window.Reset();
    state.events.clear();
    state.next = 0;
}
