// The pointer and navigation steps of the input modules on the fake clock, with scripted input:
// a panel (Parent) holding two sibling buttons (A at x 0..100, B at x 100..200, y 0..100), each
// with a recorder of every kind, hit by the fixture's rectangle raycaster.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/UI/Events/DesktopInputModule.h"
#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"

namespace
{
using namespace UiTestSupport;
using OndrelEngine::Vector2;
using UIFixture::EventRecorder;
using UIFixture::PressOnly;
using UIFixture::RectRaycaster;
using UIFixture::ScriptedInput;

// Phase numbers for ScriptedInput::AddTouch, which takes the phase as a plain integer, so the
// values must match what the modules read for a touch phase.
constexpr int32_t kBegan = 0;
constexpr int32_t kMoved = 1;
constexpr int32_t kStationary = 2;
constexpr int32_t kEnded = 3;
constexpr int32_t kCancelled = 4;

// Fixture for pointer tests. Scene fills the fields below; a test that builds its own hub leaves
// parent, a, b and raycaster null and must not use them.
class InputModules : public UiTest
{
protected:
    GameObject* hubObject = nullptr;
    GameObject* parent = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    mr::Ref<UiEventSystem> hub;
    mr::Ref<ScriptedInput> input;
    mr::Ref<RectRaycaster> raycaster;

    // The hub, the scripted input and module M; the recorders go on the objects named in `with`.
    template <class M>
    mr::Ref<M> Scene(bool recorders = true)
    {
        // The module is added last, so the hub, the input and the buttons exist before it, and it
        // gets the scripted input before the first frame runs. Swapping these steps would let that
        // frame read another input source.
        hubObject = &Make("Hub");
        hub = Add<UiEventSystem>(*hubObject);
        input = Add<ScriptedInput>(*hubObject);
        parent = &Make("Parent");
        a = &Make("A", parent);
        b = &Make("B", parent);
        // Passing false lets a test put its own mix of receivers on the three objects, as the drag
        // test does to make A press without dragging.
        if (recorders)
        {
            Add<EventRecorder>(*parent);
            Add<EventRecorder>(*a);
            Add<EventRecorder>(*b);
        }
        raycaster = Add<RectRaycaster>(*hubObject);
        // The two rectangles share the edge x = 100. The tests aim at x = 50 and x = 150, so no
        // result rests on which button owns the edge.
        raycaster->Add(W(*a), 0, 0, 100, 100);
        raycaster->Add(W(*b), 100, 0, 200, 100);
        mr::Ref<M> module = Add<M>(*hubObject);
        module->set_InputOverride(input);
        Frame([](ScriptedInput&) {}); // the activation frame: processed from the next one
        // Drops what the setup and the activation frame recorded, so a test's first Take holds its
        // own events alone.
        harness.TakeEvents();
        return module;
    }
    // One frame of `dt` seconds of unscaled time with the input `script` sets.
    void Frame(const std::function<void(ScriptedInput&)>& script, float dt = 0.05f)
    {
        // The script runs before the step so that the modules see its input in this same frame.
        // NextFrame comes after the step, when that input has been used.
        script(*input.get());
        harness.Step(dt);
        // The clock moves on after the step, so a module reads the time from before dt. With the
        // default dt, a press in one frame and a press two frames later are 0.1 s apart.
        g_UnscaledTime += dt;
        input->NextFrame();
    }
    // A finger is put into the input for one frame. A test that holds a finger down has to call
    // this again for the next frame with a moved or stationary phase.
    void Touch(int32_t finger, float x, float y, int32_t phase, float dt = 0.05f)
    {
        Frame([&](ScriptedInput& in) { in.AddTouch(finger, x, y, phase); }, dt);
    }
    // Takes two frames, one for the press and one for the release, so back-to-back taps press 2 *
    // dt apart: 0.1 s by default, well inside the 0.3 s click window.
    void Tap(float x, float y, float dt = 0.05f)
    {
        Touch(0, x, y, kBegan, dt);
        Touch(0, x, y, kEnded, dt);
    }
    // The recorded events that begin with one of the prefixes.
    std::vector<std::string> Take(std::initializer_list<const char*> prefixes = {})
    {
        // The harness hands over its record and starts a new one, so events that match no prefix
        // are lost here and cannot be asked for in a later call.
        std::vector<std::string> kept;
        for (const std::string& e : harness.TakeEvents())
        {
            // An empty prefix list keeps everything, which is how Take() checks a full sequence or
            // just clears the record.
            bool keep = prefixes.size() == 0;
            // rfind with position 0 is a starts-with test. "OnDrag" therefore matches
            // OnDragStarted, OnDragged and OnDragEnded but not OnDropped, and "OnPointerEntered:B"
            // also narrows the match to one object.
            for (const char* p : prefixes)
                keep = keep || e.rfind(p, 0) == 0;
            if (keep)
                kept.push_back(e);
        }
        return kept;
    }
};

TEST_F(InputModules, ATapAndClickCountingOnUnscaledTime)
{
    Scene<TouchOnlyInputModule>();
    Tap(50, 50);
    // The full list is compared, so an extra event fails too. The enter runs from A up to Parent,
    // while the press, the potential drag, the release and the click stop at A.
    EXPECT_EQ(Take(), (std::vector<std::string>{"OnPointerEntered:A", "OnPointerEntered:Parent", "OnPointerPressed:A",
                          "OnPotentialDrag:A", "OnPointerReleased:A", "OnPointerClicked:A#1", "OnPointerExited:A"}));
    // The lifted finger's exit goes upward from the entered object to its first receiver. The
    // next taps of the same finger count on: the finger's last press outlives its record.
    Tap(50, 50);
    Tap(50, 50);
    EXPECT_EQ(Take({"OnPointerClicked"}), (std::vector<std::string>{"OnPointerClicked:A#2", "OnPointerClicked:A#3"}));
    // This press follows the last one by 0.1 s, inside the window, yet the count restarts at 1
    // because the object under the finger has changed.
    Tap(150, 50);
    EXPECT_EQ(Take({"OnPointerClicked"}), (std::vector<std::string>{"OnPointerClicked:B#1"}));
    // With the two frames of the last tap, the presses are 0.1 + 0.35 = 0.45 s apart, so the same
    // object counts from 1 again.
    g_UnscaledTime += 0.35f; // the next press comes more than 0.3 s after the last
    Tap(150, 50);
    EXPECT_EQ(Take({"OnPointerClicked"}), (std::vector<std::string>{"OnPointerClicked:B#1"}));
}

TEST_F(InputModules, DragThresholdAndThePotentialDragSwitch)
{
    struct Row
    {
        const char* name;
        float moveTo;
        bool clearThreshold;
        bool dragStarts;
    };
    // Presses start at x = 10, so the travel is moveTo minus 10: 4.9, 5.0 and 0.5 pixels. The
    // second row pins the limit as inclusive.
    const Row rows[] = {
        {"4.9 px stays a press", 14.9f, false, false},
        {"exactly 5 px starts the drag", 15.0f, false, true},
        {"no threshold: the first move drags", 10.5f, true, true},
    };
    Scene<TouchOnlyInputModule>();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The hook runs during the press frame, when OnPotentialDrag is sent, so the cleared flag
        // is already in the record when the next frame's move is measured. It is set anew for each
        // row because it refers to that row.
        EventRecorder::g_Hook = [&row](const std::string& operation, EventRecorder*, mr::Ref<UiEventRecord> record) {
            if (operation == "OnPotentialDrag" && row.clearThreshold)
                EventDispatch::CastRecord<PointerEventRecord>(record)->useDragThreshold = false;
        };
        Touch(0, 10, 10, kBegan);
        Touch(0, row.moveTo, 10, kMoved);
        const std::vector<std::string> drag = Take({"OnDragStarted", "OnDragged"});
        // Both events are expected from the single move frame: the frame that starts a drag also
        // delivers its first drag step.
        EXPECT_EQ(drag, row.dragStarts ? (std::vector<std::string>{"OnDragStarted:A", "OnDragged:A"}) : std::vector<std::string>{});
        // Ending the touch and clearing the record lets the next row start from a new press, with
        // no drag left running.
        Touch(0, row.moveTo, 10, kEnded);
        Take();
    }
}

TEST_F(InputModules, DraggingAnotherObjectReleasesThePressDropsThenEnds)
{
    // A presses and clicks but does not drag; Parent drags. Releasing over B drops on B.
    Scene<TouchOnlyInputModule>(false);
    // A takes the press but has no drag receiver, so the search for one goes up to Parent. The
    // pressed and the dragged object then differ, which is the case under test.
    Add<PressOnly>(*a);
    Add<EventRecorder>(*parent);
    Add<EventRecorder>(*b);
    harness.TakeEvents();
    Touch(0, 50, 50, kBegan);
    // 20 pixels of travel exceed the threshold, so the drag of Parent starts here and A loses its
    // press in the same frame.
    Touch(0, 70, 50, kMoved);
    Touch(0, 150, 50, kMoved);
    Touch(0, 150, 50, kEnded);
    // A's release stands between OnDragStarted and the first OnDragged, and no click follows at
    // the end because the press was already given up. The drop on B comes before OnDragEnded, so
    // Parent hears last.
    EXPECT_EQ(Take({"PressOnly", "OnDrag", "OnDrop", "OnPotential", "OnPointerClicked"}),
        (std::vector<std::string>{"PressOnly.OnPointerPressed:A", "OnPotentialDrag:Parent", "OnDragStarted:Parent",
            "PressOnly.OnPointerReleased:A", "OnDragged:Parent", "OnDragged:Parent", "OnDropped:B", "OnDragEnded:Parent"}));
}

TEST_F(InputModules, HoverMovesBetweenSiblingsBelowTheirParent)
{
    Scene<TouchOnlyInputModule>();
    Touch(0, 50, 50, kBegan);
    Take();
    Touch(0, 150, 50, kMoved);
    // Parent appears in neither list: it is the common ancestor of A and B, so the hover is undone
    // and rebuilt below it and Parent stays entered.
    EXPECT_EQ(Take({"OnPointerEntered", "OnPointerExited"}), (std::vector<std::string>{"OnPointerExited:A", "OnPointerEntered:B"}));
}

TEST_F(InputModules, ACancelledTouchGivesNoClick)
{
    Scene<TouchOnlyInputModule>();
    Touch(0, 50, 50, kBegan);
    Take();
    Touch(0, 50, 50, kCancelled);
    // The cancelled finger was still over A, where an ended one would have clicked. The press is
    // released and the hover left, but the click is missing from the full list.
    EXPECT_EQ(Take(), (std::vector<std::string>{"OnPointerReleased:A", "OnPointerExited:A"}));
}

TEST_F(InputModules, ALockedCursorHoversNothing)
{
    mr::Ref<DesktopInputModule> module = Scene<DesktopInputModule>();
    input->mousePresent = true;
    // Set on the input itself rather than in a frame script, as the mouse has to stay there over
    // the following frames.
    input->mousePosition = Vector2(50, 50);
    Frame([](ScriptedInput&) {});
    EXPECT_EQ(Take({"OnPointerEntered"}), (std::vector<std::string>{"OnPointerEntered:A", "OnPointerEntered:Parent"}));
    g_CursorLock = 1;
    Frame([](ScriptedInput&) {});
    mr::Ref<PointerEventRecord> left = module->GetLastPointerRecord(PointerTrackingModule::LeftMousePointerId);
    // An ASSERT, because the lines below read through the record and could not go on without it.
    ASSERT_TRUE(left.ObjectStart());
    // A locked cursor is placed at (-1, -1), outside both rectangles, so the raycast finds nothing
    // to hover.
    EXPECT_EQ(left->position.x, -1.0f);
    EXPECT_EQ(left->position.y, -1.0f);
    // The position jumped from (50, 50) to (-1, -1), yet the delta must be zero, or locking the
    // cursor would look like a mouse movement.
    EXPECT_EQ(left->delta.get_sqrMagnitude(), 0.0f);
    EXPECT_TRUE(IsNull(left->enteredObject));
    // The mouse leaves for no object at all, so the whole chain up to Parent is exited, unlike a
    // lifted finger, whose exit reaches A alone.
    EXPECT_EQ(Take({"OnPointerExited"}), (std::vector<std::string>{"OnPointerExited:A", "OnPointerExited:Parent"}));
    EXPECT_FALSE(module->IsPointerOverUi(PointerTrackingModule::LeftMousePointerId));
}

TEST_F(InputModules, TheMouseReleasedElsewhereClicksNothingAndKeepsHovering)
{
    mr::Ref<DesktopInputModule> module = Scene<DesktopInputModule>();
    input->mousePresent = true;
    input->mousePosition = Vector2(50, 50);
    Frame([](ScriptedInput& in) {
        in.mouseDown = 1;
        in.mouseHeld = 1;
    });
    EXPECT_EQ(Name(module->FocusedObject()), "A");
    // The mouse moves to B in the same frame in which the button goes up, so the release is
    // handled with B under the pointer while A holds the press.
    input->mousePosition = Vector2(150, 50);
    Frame([](ScriptedInput& in) { in.mouseUp = 1; });
    // The button still counted as held during the release frame; it is cleared by hand so that the
    // scroll frame starts with no button down.
    input->mouseHeld = 0;
    // The release goes to the pressed object A, and B gets no click since it was not pressed. Here
    // Parent is exited as well, so the hover is rebuilt from nothing; the prefix
    // "OnPointerEntered:B" leaves any new entry of Parent out of the comparison.
    EXPECT_EQ(Take({"OnPointerReleased", "OnPointerClicked", "OnPointerEntered:B", "OnPointerExited"}),
        (std::vector<std::string>{"OnPointerReleased:A", "OnPointerExited:A", "OnPointerExited:Parent", "OnPointerEntered:B"}));
    // The wheel scrolls the object under the mouse; the mouse keeps its hover (no exit).
    Frame([](ScriptedInput& in) { in.scroll = Vector2(0, 3); });
    EXPECT_EQ(Take({"OnScrolled", "OnPointerExited"}), std::vector<std::string>{"OnScrolled:B"});
}

TEST_F(InputModules, ActivationSelectsTheInitialObject)
{
    // Built by hand because Scene already runs the activation frame, and the initial object has to
    // be set before that frame.
    GameObject& owner = Make("Hub");
    hub = Add<UiEventSystem>(owner);
    GameObject& first = Make("First");
    Add<EventRecorder>(first);
    hub->set_initialSelectedObject(W(first));
    input = Add<ScriptedInput>(owner);
    Add<DesktopInputModule>(owner)->set_InputOverride(input);
    harness.TakeEvents();
    Frame([](ScriptedInput&) {});
    EXPECT_EQ(Take({"OnSelected"}), std::vector<std::string>{"OnSelected:First"});
    EXPECT_EQ(Name(hub->get_selectedObject()), "First");
}

TEST_F(InputModules, DirectionOfTheDeadZone)
{
    struct Row
    {
        float x, y;
        NavigationDirection direction;
    };
    // The dead zone weighs both axes together: (0.3, 0.5) has length 0.58 and gives None, while
    // (0.5, 0.5) has length 0.71 and passes with the same largest axis. That second row is also a
    // tie, which goes to the vertical axis.
    const Row rows[] = {{0.3f, 0.5f, NavigationDirection::None}, {0.5f, 0.5f, NavigationDirection::Up}, {-0.5f, 0.4f, NavigationDirection::Left},
        {0.0f, -0.7f, NavigationDirection::Down}, {0.9f, 0.1f, NavigationDirection::Right}};
    for (const Row& row : rows)
        EXPECT_EQ(UiInputModule::DirectionOf(row.x, row.y), row.direction) << row.x << "," << row.y;
}

// Adds a selected object to the desktop scene, as moves, submit and cancel go to the selection and
// not to what lies under the pointer.
class Navigation : public InputModules
{
protected:
    GameObject* selected = nullptr;
    mr::Ref<DesktopInputModule> module;

    void SetUp() override
    {
        module = Scene<DesktopInputModule>();
        // The object has no rectangle in the raycaster, so pointer handling cannot reach it and
        // its events come from selection and navigation.
        selected = &Make("Selected");
        Add<EventRecorder>(*selected);
        hub->SelectObject(W(*selected));
        harness.TakeEvents();
    }
    // One frame at unscaled time t holding the axes; `fresh` presses the axis buttons this frame.
    void HoldAt(float t, float horizontal, float vertical, bool fresh = false)
    {
        // The time is set outright and the frame adds 0, so t is exactly what the module reads.
        // Times passed by a test should rise, since the repeat checks compare them with the last
        // move.
        g_UnscaledTime = t;
        input->horizontal = horizontal;
        input->vertical = vertical;
        Frame([&](ScriptedInput& in) {
            if (fresh)
            {
                // Both axis buttons are pressed whichever axis is in use; the axis values alone
                // decide the direction.
                in.buttonsDown->Add(mr::String::FromUtf8("Horizontal"));
                in.buttonsDown->Add(mr::String::FromUtf8("Vertical"));
            }
        }, 0.0f);
    }
};

TEST_F(Navigation, AHeldDirectionMovesAtOnceAfterTheDelayThenAtTheRate)
{
    struct Step
    {
        float t;
        bool moves;
    };
    // The first repeat needs more than 0.5 s: 0.5 is too early and 0.51 moves. After that the gap
    // is counted from the last move: 0.6 is 0.09 s after it and waits, 0.62 is 0.11 s after it and
    // moves, and 0.73 follows 0.62 in the same way.
    const Step steps[] = {{0.0f, true}, {0.3f, false}, {0.5f, false}, {0.51f, true}, {0.6f, false}, {0.62f, true}, {0.7f, false}, {0.73f, true}};
    HoldAt(steps[0].t, 1.0f, 0.0f, true);
    EXPECT_EQ(Take({"OnMoved"}), std::vector<std::string>{"OnMoved:Selected#Right"});
    for (size_t i = 1; i < std::size(steps); ++i)
    {
        HoldAt(steps[i].t, 1.0f, 0.0f);
        EXPECT_EQ(Take({"OnMoved"}).size(), steps[i].moves ? 1u : 0u) << "t " << steps[i].t;
    }
    // Released, then pressed again: a move at once.
    HoldAt(0.74f, 0.0f, 0.0f);
    // Only 0.02 s have passed since the move at 0.73, so the repeat timing would refuse this one;
    // the fresh press lets it through.
    HoldAt(0.75f, 1.0f, 0.0f, true);
    EXPECT_EQ(Take({"OnMoved"}).size(), 1u);
}

TEST_F(Navigation, TurningRightToDownWaitsTheRateThenTheDelay)
{
    HoldAt(0.0f, 1.0f, 0.0f, true);
    // At 0.05 the turn is too soon after the move at 0 and waits; at 0.11 the first Down goes out.
    // The direction is then the same, so 0.5 (0.39 s later) is refused by the long delay and 0.62
    // (0.51 s later) gives the second Down.
    HoldAt(0.05f, 0.0f, -1.0f);
    HoldAt(0.11f, 0.0f, -1.0f);
    HoldAt(0.5f, 0.0f, -1.0f);
    HoldAt(0.62f, 0.0f, -1.0f);
    EXPECT_EQ(Take({"OnMoved"}), (std::vector<std::string>{"OnMoved:Selected#Right", "OnMoved:Selected#Down", "OnMoved:Selected#Down"}));
}

TEST_F(Navigation, BadAxisValuesAndRatesSendNothingExtra)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Even with the buttons freshly pressed, an axis that is not a number or is infinite must give
    // no direction.
    HoldAt(0.0f, nan, std::numeric_limits<float>::infinity(), true);
    HoldAt(0.0f, 0.3f, 0.0f, false); // inside the dead zone
    EXPECT_TRUE(Take({"OnMoved"}).empty());
    module->set_repeatRate(0.0f);
    HoldAt(1.0f, 1.0f, 0.0f, true);
    HoldAt(1.6f, 1.0f, 0.0f);  // the delay passed: the second move
    HoldAt(5.0f, 1.0f, 0.0f);  // no rate: no third
    // A negative rate has to act like zero. At 9.0 the direction is still held from 1.0, so a
    // third move here would come from the rate alone.
    module->set_repeatRate(-4.0f);
    HoldAt(9.0f, 1.0f, 0.0f);
    EXPECT_EQ(Take({"OnMoved"}).size(), 2u);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(Navigation, SubmitComesBeforeCancelInOneFrame)
{
    Frame([](ScriptedInput& in) {
        // Cancel is listed first on purpose: the expected order then comes from the module and not
        // from the order of the buttons.
        in.buttonsDown->Add(mr::String::FromUtf8("Cancel"));
        in.buttonsDown->Add(mr::String::FromUtf8("Submit"));
    });
    EXPECT_EQ(Take({"OnSubmitted", "OnCancelled"}), (std::vector<std::string>{"OnSubmitted:Selected", "OnCancelled:Selected"}));
}

TEST_F(InputModules, ATouchFrameIgnoresTheMouseAndIndirectTouchesAreSkipped)
{
    Scene<DesktopInputModule>();
    input->mousePresent = true;
    input->mousePosition = Vector2(150, 50); // over B
    Frame([](ScriptedInput& in) {
        in.AddTouch(3, 50, 50, kBegan);
        // The last argument makes this touch an indirect one. It lies over B, as the mouse does,
        // so if either were handled, B would show up in the list below.
        in.AddTouch(4, 150, 50, kBegan, 1);
    });
    EXPECT_EQ(Take({"OnPointerPressed", "OnPointerEntered:B"}), std::vector<std::string>{"OnPointerPressed:A"});
}

TEST_F(InputModules, TouchOnlyEmulatesOneTouchWithTheLeftButton)
{
    mr::Ref<TouchOnlyInputModule> module = Scene<TouchOnlyInputModule>();
    // Without touch support the module turns the left button into one touch: button down begins it
    // and button up ends it.
    input->touchSupported = false;
    EXPECT_TRUE(module->UsesEmulatedTouch());
    input->mousePresent = true;
    input->mousePosition = Vector2(50, 50);
    Frame([](ScriptedInput& in) {
        in.mouseDown = 1;
        in.mouseHeld = 1;
    });
    Frame([](ScriptedInput& in) {
        in.mouseUp = 1;
        in.mouseHeld = 0;
    });
    // The list equals that of a real tap, down to the single exit at the end: the emulated pointer
    // is dropped like a lifted finger and does not go on hovering like a mouse.
    EXPECT_EQ(Take(), (std::vector<std::string>{"OnPointerEntered:A", "OnPointerEntered:Parent", "OnPointerPressed:A",
                          "OnPotentialDrag:A", "OnPointerReleased:A", "OnPointerClicked:A#1", "OnPointerExited:A"}));
}

TEST_F(InputModules, TheInputSourceIsAddedOnceAndOnlyForTheExactClass)
{
    GameObject& owner = Make("Hub");
    Add<UiEventSystem>(owner);
    Add<ScriptedInput>(owner); // a subclass does not count
    mr::Ref<TouchOnlyInputModule> module = Add<TouchOnlyInputModule>(owner);
    // No input override is set here, so the module has to find or add a source of its own on the
    // object.
    mr::Ref<UiInputSource> source = module->get_InputSource();
    EXPECT_EQ(source->GetClass(), mr::ClassOf<UiInputSource>());
    EXPECT_TRUE(mr::ReferenceEquals(module->get_InputSource(), source));
    mr::Ref<TouchOnlyInputModule> other = Add<TouchOnlyInputModule>(owner);
    EXPECT_TRUE(mr::ReferenceEquals(other->get_InputSource(), source));
    int exact = 0;
    // Counts the scripts whose class is exactly UiInputSource. The cast passes over components
    // that are not scripts, and ScriptedInput fails the comparison because its class differs, so 1
    // means that both modules share one source.
    for (int32_t i = 0; i < owner.GetComponentCount(); ++i)
        if (MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(owner.GetComponentPtrAtIndex(i)))
            exact += static_cast<mr::Object*>(script->GetInstance())->GetClass() == mr::ClassOf<UiInputSource>() ? 1 : 0;
    EXPECT_EQ(exact, 1);
}

TEST_F(InputModules, BadTouchesGetADefinedResult)
{
    mr::Ref<TouchOnlyInputModule> module = Scene<TouchOnlyInputModule>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Negative, huge and reused finger ids, twenty at once, positions that are not numbers.
    Frame([&](ScriptedInput& in) {
        // The ids are -7, the largest int32 and 2 to 19, at x = 0 to 190, so the touches spread
        // over both buttons.
        for (int32_t i = 0; i < 20; ++i)
            in.AddTouch(i == 0 ? -7 : (i == 1 ? std::numeric_limits<int32_t>::max() : i), 10.0f * i, 50, kBegan);
    });
    Frame([&](ScriptedInput& in) {
        in.AddTouch(-7, nan, inf, kMoved);
        in.AddTouch(std::numeric_limits<int32_t>::max(), -inf, nan, kStationary);
        for (int32_t i = 2; i < 20; ++i)
            in.AddTouch(i, 10.0f * i, 50, kEnded);
    });
    // Of twenty fingers eighteen ended, so two records stay: the ones whose positions were not
    // finite. A bad position must not drop a finger that is still down.
    EXPECT_EQ(module->pointerRecords->get_Count(), 2);
    Frame([&](ScriptedInput& in) {
        in.AddTouch(-7, nan, nan, kEnded);
        in.AddTouch(std::numeric_limits<int32_t>::max(), 0, 0, kCancelled);
        in.AddTouch(5, 50, 50, kBegan); // an id used again after its end
    });
    // Both odd fingers are gone, one ended and one cancelled, which leaves the new record of
    // finger 5.
    EXPECT_EQ(module->pointerRecords->get_Count(), 1);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(InputModules, ReceiversThatDisableTheHubOrDestroyTheirObject)
{
    Scene<TouchOnlyInputModule>();
    mr::Ref<UiEventSystem> theHub = hub;
    // The hub is switched off from inside its own dispatch, in the middle of the press. The
    // finger's end then comes in a frame with the hub disabled.
    EventRecorder::g_Hook = [theHub](const std::string& operation, EventRecorder*, mr::Ref<UiEventRecord>) {
        if (operation == "OnPointerPressed")
            theHub->set_enabled(false);
    };
    Touch(0, 50, 50, kBegan);
    Touch(0, 50, 50, kEnded);
    EXPECT_FALSE(theHub->get_enabled());
    NativeOf(hub)->SetEnabled(true);
    EventRecorder::g_Hook = [](const std::string& operation, EventRecorder* self, mr::Ref<UiEventRecord>) {
        if (operation == "OnPointerEntered" && self->get_gameObject()->get_name().ToUtf8() == "B")
            OndrelEngine::Object::Destroy(mr::Ref<OndrelEngine::Object>(self->get_gameObject()));
    };
    // The managed reference is taken while B is alive; it outlives the native object, so the check
    // at the end can ask it whether B is gone.
    mr::Ref<ManagedGameObject> bObject = W(*b);
    Frame([](ScriptedInput&) {}); // the module is taken again
    Touch(1, 150, 50, kBegan); // B is destroyed at the end of this frame
    // The raycaster still holds B's rectangle, so the finger goes on moving and lifting over an
    // object that no longer exists.
    Touch(1, 150, 50, kMoved);
    Touch(1, 150, 50, kEnded);
    // Nothing failed (the harness itself notes how it deletes the destroyed object).
    for (const auto& entry : harness.Log().Entries())
        EXPECT_NE(entry.type, LogType_Exception) << entry.message;
    EXPECT_EQ(Logged("Exception"), 0u);
    EXPECT_TRUE(IsNull(bObject));
}
} // namespace
