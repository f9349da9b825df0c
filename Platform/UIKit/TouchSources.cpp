/*
 * Turns script lines and window pointer events into one kind of request and delivers each as a
 * change of a touch, keyed by finger. A began request hit-tests the key window and adds an entry
 * to the live list; later requests find that entry by key, and an ended or cancelled one removes
 * it after delivery. Drags are kept in a second list that is advanced once per tick and feeds the
 * same path. All of this shares one state object, so calls depend on what earlier ones left in it.
 */
#include "Platform/UIKit/TouchSources.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/EventScript.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"

namespace TouchSourcesDetail
{
// The window's pointer is a finger of its own, apart from the script's numbered ones.
constexpr int kWindowPointerKey = -1;

// Holds the reference that keeps a touch alive from began until its ended or cancelled change has
// been delivered.
struct LiveTouch
{
    int key;
    NSRef<UITouch> touch;
};

// The step counts the ticks since the drag began; 1 to frames are moves, and the next one ends it.
struct ScriptedDrag
{
    int id;
    CGPoint from;
    CGPoint to;
    int frames;
    int step;
};

// The lists of changed and of all touches are refilled for each dispatch and hold plain pointers,
// which the live list or the caller's reference keeps valid.
struct TouchSourceState
{
    std::vector<LiveTouch> live;
    std::vector<ScriptedDrag> drags;
    std::vector<UITouch*> changed;
    std::vector<UITouch*> all;
    NSRef<UIEvent> event;
};

TouchSourceState& State()
{
    static TouchSourceState state;
    return state;
}

// The whole text must be a number: "3x" stops at the x and fails. A number below the minimum is
// refused too, but has already been written to value.
bool ParseTouchInteger(const std::string& text, int minimum, int& value)
{
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= minimum;
}

bool ParsePhaseName(const std::string& text, UITouchPhase& phase)
{
    // The position in this table is cast to the phase, so the order must follow UITouchPhase.
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (int i = 0; i < 5; ++i)
        if (text == kNames[i])
        {
            phase = static_cast<UITouchPhase>(i);
            return true;
        }
    return false;
}

struct DragArguments
{
    int id = 0;
    CGPoint from;
    CGPoint to;
    int frames = 0;
};

bool ParseDragArguments(const std::vector<std::string>& args, DragArguments& drag, std::string& reason)
{
    if (args.size() != 6 || !ParseTouchInteger(args[0], 0, drag.id))
    {
        reason = "drag needs a finger number and six arguments";
        return false;
    }
    double values[4];
    // Arguments 1 to 4 are X0, Y0, X1 and Y1, in that order.
    for (int i = 0; i < 4; ++i)
        if (!ParseScriptNumber(args[1 + i], values[i]))
        {
            reason = "\"" + args[1 + i] + "\" is not a finite number";
            return false;
        }
    if (!ParseTouchInteger(args[5], 1, drag.frames))
    {
        reason = "\"" + args[5] + "\" is not a frame count of 1 or more";
        return false;
    }
    drag.from = CGPoint{values[0], values[1]};
    drag.to = CGPoint{values[2], values[3]};
    return true;
}

// The result points into the live list, so adding or removing a touch makes it invalid; do not
// hold it across a delivery.
LiveTouch* FindLive(int key)
{
    for (LiveTouch& live : State().live)
        if (live.key == key)
            return &live;
    return nullptr;
}

void DispatchTouchChange(UITouch* touch)
{
    TouchSourceState& state = State();
    state.changed.assign(1, touch);
    state.all.clear();
    for (LiveTouch& live : state.live)
    {
        // Just one touch changes per event. The others are marked stationary so that a phase left
        // from their own last change is not taken for a new one.
        if (live.touch.Get() != touch)
            live.touch->SetPhase(UITouchPhaseStationary); // unchanged in this event
        state.all.push_back(live.touch.Get());
    }
    // One event object is made on first use and refilled for each change, so its contents are good
    // only until the next dispatch.
    if (!state.event)
        state.event = MakeNSRef<UIEvent>();
    state.event->SetTouches(state.all, touch->Timestamp());
    // A callback may remove the view from its parent; this reference keeps it valid through both
    // the recognizers and the callback. It is not null, since a touch is made only when the hit
    // test finds a view.
    NSRef<UIView> held(touch->View());
    UIView* view = held.Get();
    UIEvent* event = state.event.Get();
    // Recognizers are offered the change before the view's own callback runs.
    view->OfferTouchesToGestureRecognizers(touch->Phase(), state.changed, event);
    switch (touch->Phase())
    {
        case UITouchPhaseBegan: view->TouchesBegan(state.changed, event); break;
        case UITouchPhaseMoved:
        // A scripted stationary change has no callback of its own: it arrives as a move, with the
        // phase still reading stationary.
        case UITouchPhaseStationary: view->TouchesMoved(state.changed, event); break;
        case UITouchPhaseEnded: view->TouchesEnded(state.changed, event); break;
        case UITouchPhaseCancelled: view->TouchesCancelled(state.changed, event); break;
    }
}

// One change of the finger `key`; false when it was dropped.
bool DeliverTouchChange(int key, const ScriptedTouch& request)
{
    TouchSourceState& state = State();
    LiveTouch* live = FindLive(key);
    const double now = NSRunLoop::Main().Now();
    NSRef<UITouch> touch;
    if (request.phase == UITouchPhaseBegan)
    {
        // A second began would put two entries under one key, and later changes would then reach
        // only the first.
        if (live != nullptr)
        {
            NSLog("Touch %d began while it is down; the change is dropped", request.id);
            return false;
        }
        UIWindow* window = UIWindow::KeyWindow();
        UIView* view = window != nullptr ? window->HitTest(request.point) : nullptr;
        if (view == nullptr)
        {
            NSLog("Touch %d at (%g, %g) is under no view; it is dropped", request.id, request.point.x, request.point.y);
            return false;
        }
        touch = MakeNSRef<UITouch>();
        touch->SetView(view);
        touch->PlaceAt(request.point);
        // The type is read only when the touch begins; a type given on a later line has no effect.
        touch->SetType(request.type);
        // Added before the dispatch, so the began event already lists the new touch among all
        // touches.
        state.live.push_back(LiveTouch{key, touch});
    }
    else
    {
        if (live == nullptr)
        {
            NSLog("Touch %d is not down; the change is dropped", request.id);
            return false;
        }
        // The local reference keeps the touch alive even if a callback empties the live list.
        touch = live->touch;
        // Ended and cancelled changes move the touch as well, so their point is the last location
        // the view sees.
        touch->MoveTo(request.point);
    }
    touch->SetPhase(request.phase);
    touch->SetTimestamp(now);
    touch->SetTapCount(request.taps);
    // Without a force in the request the touch keeps the one it had, which is zero for a new
    // touch.
    if (request.hasForce)
        touch->SetForce(request.force, UITouch::kMaximumPossibleForce);
    DispatchTouchChange(touch.Get());
    // Removed only now, so the last event still lists the touch. The entry is searched for again
    // by key because callbacks may have changed the list in the meantime.
    if (request.phase == UITouchPhaseEnded || request.phase == UITouchPhaseCancelled)
    {
        auto& lives = state.live;
        lives.erase(std::remove_if(lives.begin(), lives.end(), [key](const LiveTouch& l) { return l.key == key; }), lives.end());
    }
    return true;
}

ScriptedTouch DragStep(const ScriptedDrag& drag, UITouchPhase phase, CGPoint point)
{
    ScriptedTouch step;
    step.id = drag.id;
    step.phase = phase;
    step.point = point;
    return step;
}
} // namespace TouchSourcesDetail

bool ParseScriptedTouch(const std::vector<std::string>& args, ScriptedTouch& touch, std::string& reason)
{
    using namespace TouchSourcesDetail;
    if (args.size() < 4)
    {
        reason = "touch needs ID PHASE X Y";
        return false;
    }
    if (!ParseTouchInteger(args[0], 0, touch.id))
    {
        reason = "\"" + args[0] + "\" is not a finger number";
        return false;
    }
    if (!ParsePhaseName(args[1], touch.phase))
    {
        reason = "unknown phase \"" + args[1] + "\" (began, moved, stationary, ended or cancelled)";
        return false;
    }
    double x = 0.0, y = 0.0;
    if (!ParseScriptNumber(args[2], x) || !ParseScriptNumber(args[3], y))
    {
        // The first number is parsed again just to find out which of the two to name in the
        // message.
        reason = "\"" + (ParseScriptNumber(args[2], x) ? args[3] : args[2]) + "\" is not a finite number";
        return false;
    }
    touch.point = CGPoint{x, y};
    for (size_t i = 4; i < args.size(); ++i)
    {
        const std::string& option = args[i];
        const size_t equals = option.find('=');
        // "taps=2" splits into "taps" and "2"; without an equals sign the whole option is the
        // name.
        const std::string name = option.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : option.substr(equals + 1);
        // A known name with a bad value is not taken here and falls through to the shared message
        // below. When an option is repeated, the last one wins.
        if (name == "taps" && ParseTouchInteger(value, 0, touch.taps))
            continue;
        if (name == "type" && (value == "direct" || value == "indirect" || value == "stylus"))
        {
            touch.type = value == "direct" ? UITouchTypeDirect : value == "indirect" ? UITouchTypeIndirect : UITouchTypeStylus;
            continue;
        }
        if (name == "force" && ParseScriptNumber(value, touch.force) && touch.force >= 0.0)
        {
            // Marks the force as given, so that an explicit force=0 differs from no force at all.
            touch.hasForce = true;
            continue;
        }
        reason = "\"" + option + "\" is not taps=N, type=direct|indirect|stylus or force=F";
        return false;
    }
    return true;
}

void TouchSources::RegisterScriptVerbs()
{
    using namespace TouchSourcesDetail;
    RegisterEventScriptVerb(
        "touch", 4, 7,
        [](const std::vector<std::string>& args) {
            ScriptedTouch touch;
            std::string reason;
            if (ParseScriptedTouch(args, touch, reason))
                Deliver(touch);
        },
        [](const std::vector<std::string>& args, std::string& reason) {
            // The check runs the same parser as the handler and throws the result away, so both
            // accept exactly the same lines.
            ScriptedTouch touch;
            return ParseScriptedTouch(args, touch, reason);
        });
    RegisterEventScriptVerb(
        "drag", 6, 6,
        [](const std::vector<std::string>& args) {
            DragArguments drag;
            std::string reason;
            if (!ParseDragArguments(args, drag, reason))
                return;
            ScriptedDrag scripted{drag.id, drag.from, drag.to, drag.frames, 0};
            // The touch begins at once, and the drag is queued only if that was accepted; a drag
            // that starts under no view or with a finger already down leaves nothing to advance.
            if (DeliverTouchChange(drag.id, DragStep(scripted, UITouchPhaseBegan, drag.from)))
                State().drags.push_back(scripted);
        },
        [](const std::vector<std::string>& args, std::string& reason) {
            DragArguments drag;
            return ParseDragArguments(args, drag, reason);
        });
}

void TouchSources::Deliver(const ScriptedTouch& touch)
{
    TouchSourcesDetail::DeliverTouchChange(touch.id, touch);
}

void TouchSources::AfterTick()
{
    using namespace TouchSourcesDetail;
    std::vector<ScriptedDrag>& drags = State().drags;
    for (size_t i = 0; i < drags.size();)
    {
        ScriptedDrag& drag = drags[i];
        // Counted up before use, so the first tick already moves. A drag from x 0 to 100 in 4
        // frames gives 25, 50, 75 and 100 on ticks 1 to 4 and ends on tick 5.
        ++drag.step;
        if (drag.step <= drag.frames)
        {
            // On the last frame this is exactly 1, which puts the move at the end point.
            const double t = static_cast<double>(drag.step) / drag.frames;
            const CGPoint point{drag.from.x + (drag.to.x - drag.from.x) * t, drag.from.y + (drag.to.y - drag.from.y) * t};
            const ScriptedDrag copy = drag; // delivery may add drags
            DeliverTouchChange(copy.id, DragStep(copy, UITouchPhaseMoved, point));
            ++i;
        }
        else
        {
            const ScriptedDrag done = drag;
            // Taken out before the ended change is delivered, so callbacks no longer find it
            // queued. The index stays put because the next drag has slid into this slot.
            drags.erase(drags.begin() + static_cast<std::ptrdiff_t>(i));
            DeliverTouchChange(done.id, DragStep(done, UITouchPhaseEnded, done.to));
        }
    }
}

void TouchSources::DeliverWindowPointer(PointerEvent event, double xPixels, double yPixels)
{
    using namespace TouchSourcesDetail;
    const double scale = UIScreen::MainScreen()->Scale();
    ScriptedTouch touch;
    // Used only in log lines. The live list is searched with the pointer's own key, which no
    // script finger can have since their numbers start at 0.
    touch.id = 0;
    // With a screen scale of 2, pixel 300 becomes point 150.
    touch.point = CGPoint{xPixels / scale, yPixels / scale};
    const bool down = FindLive(kWindowPointerKey) != nullptr;
    switch (event)
    {
        case PointerEvent::kPressed: touch.phase = UITouchPhaseBegan; break;
        case PointerEvent::kMoved: touch.phase = UITouchPhaseMoved; break;
        case PointerEvent::kReleased: touch.phase = UITouchPhaseEnded; break;
        case PointerEvent::kGrabLost: touch.phase = UITouchPhaseCancelled; break;
    }
    // Motion without the button, a release or a lost grab after the touch ended: nothing.
    if (touch.phase != UITouchPhaseBegan && !down)
        return;
    DeliverTouchChange(kWindowPointerKey, touch);
}

size_t TouchSources::LiveTouchCount()
{
    return TouchSourcesDetail::State().live.size();
}

void TouchSources::Reset()
{
    TouchSourcesDetail::TouchSourceState& state = TouchSourcesDetail::State();
    // The touches go without an ended or cancelled callback, so views are not told.
    state.live.clear();
    state.drags.clear();
    state.changed.clear();
    state.all.clear();
    state.event.Reset();
}
