// Control ids, the per-control event filters, focus by name and the native button, on display 0's
// state of a live IMGUI module.
#include "Runtime/IMGUI/GUIUtility.h"

#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"

using IMGUITest::World;

namespace
{
// Display 0's state with its event of `type` and the mouse at (mx, my), inside or outside a
// pushed clip rect (0, 0, 100, 20).
DisplayGUIState& Prepare(int32_t type, float mx, float my)
{
    DisplayGUIState& state = *GetDisplayGUIState(0);
    GUIInputEvent& event = state.Event();
    event = World::Event(type, mx, my);
    // The event is filled in first because both clip calls take it. With the mouse at y 5, an x of
    // 5 or 50 lies inside the 100 by 20 rect and an x of 500 lies outside.
    state.clip.BeginOnGUI(event);
    state.clip.Push(event, Rectf{0.0f, 0.0f, 100.0f, 20.0f}, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    return state;
}

// Undoes Prepare in reverse order, so each Prepare needs one Finish on the same state before the
// next event is set up.
void Finish(DisplayGUIState& state)
{
    state.clip.Pop(state.Event());
    state.clip.EndOnGUI(state.Event());
}

// Runs one OnGUI pass that asks for one id per hint, in order. The caller owns the list and passes
// it again, which is how ids carry over from one pass to the next.
std::vector<int32_t> Ask(DisplayGUIState& state, ScriptGUIState& list, const std::vector<int32_t>& hints, int32_t type = GUIInputEvent::kLayout)
{
    state.Event().m_Type = type;
    BeginScriptOnGUI(state, list);
    std::vector<int32_t> ids;
    for (int32_t hint : hints)
        ids.push_back(GetControlID(state, hint, 0));
    EndScriptOnGUI(state);
    return ids;
}

TEST(GUIUtility, ControlIDs)
{
    World world;
    DisplayGUIState& state = *GetDisplayGUIState(0);
    // Outside OnGUI: the shared counter.
    const int32_t first = GetControlID(state, 5, 0);
    EXPECT_EQ(GetControlID(state, 5, 0), first + 1);

    ScriptGUIState list;
    // The repeated hint 1 still yields two ids. The two calls above used up first and first + 1,
    // so this pass starts at first + 2.
    const std::vector<int32_t> ids = Ask(state, list, {1, 1, 2});
    EXPECT_EQ(ids, (std::vector<int32_t>{first + 2, first + 3, first + 4}));
    EXPECT_EQ(Ask(state, list, {1, 1, 2}, GUIInputEvent::kMouseDown), ids);
    // Appended after: earlier ids stay.
    const std::vector<int32_t> appended = Ask(state, list, {1, 1, 2, 3});
    // Only hint 3 is new, so it alone draws from the counter, which stood at first + 5 after the
    // three earlier ids.
    EXPECT_EQ(appended, (std::vector<int32_t>{ids[0], ids[1], ids[2], first + 5}));
    // Inserted before: it and every control after it renumber for this call only...
    const std::vector<int32_t> inserted = Ask(state, list, {9, 1, 1, 2, 3});
    EXPECT_EQ(inserted, (std::vector<int32_t>{first + 6, first + 7, first + 8, first + 9, first + 10}));
    // ...and keep those ids from then on.
    EXPECT_EQ(Ask(state, list, {9, 1, 1, 2, 3}), inserted);
    // A used event answers -1 and leaves the list alone.
    EXPECT_EQ(Ask(state, list, {4}, GUIInputEvent::kUsed), (std::vector<int32_t>{-1}));
    // Four entries from the appended pass plus the five made by the inserting pass; the repeat and
    // the used event added none.
    EXPECT_EQ(list.ids.size(), 9u);
}

TEST(GUIUtility, FilteredEventTypeTable)
{
    World world;
    struct Case
    {
        int32_t type;
        bool enabled;
        bool inside;
        int32_t hot;      // 0: none; 1: the asking control; 2: another control
        bool keyboard;    // the asking control has keyboard focus
        // 11 is the ignore type, expected where the control must not see the event.
        int32_t expected;
    };
    // A mouse down (0) at x 500 turns into 11, while a drag (3) there passes with no hot control.
    // With another control hot, a key down (4) passes only if the asking control has keyboard
    // focus. The last row shows that disabling wins even over being hot.
    const Case cases[] = {
        {0, true, true, 0, false, 0},   {0, true, false, 0, false, 11}, {1, true, false, 0, false, 11},
        {3, true, false, 0, false, 3},  {4, true, false, 0, false, 4},  {9, true, false, 0, false, 11},
        {16, true, false, 0, false, 11}, {7, false, true, 0, false, 7}, {8, false, true, 0, false, 8},
        {12, false, true, 0, false, 12}, {0, false, true, 0, false, 11}, {4, false, true, 0, false, 11},
        // A hot control keeps its mouse events outside the clip; other controls lose them.
        {0, true, false, 1, false, 0},  {3, true, false, 1, false, 3},  {3, true, false, 2, false, 11},
        {1, true, true, 2, false, 1},   {4, true, false, 2, true, 4},   {4, true, false, 2, false, 11},
        {6, true, false, 1, false, 6},  {7, true, false, 2, false, 7},  {30, false, false, 2, false, 30},
        {3, false, true, 1, false, 11},
    };
    // Any nonzero id works, since 0 means no control; self + 1 plays the other control.
    const int32_t self = 500;
    for (const Case& c : cases)
    {
        DisplayGUIState& state = Prepare(c.type, c.inside ? 5.0f : 500.0f, 5.0f);
        state.enabled = c.enabled ? 1 : 0;
        state.keyboardControl = c.keyboard ? self : 0;
        state.shared->hotControl = c.hot == 0 ? 0 : c.hot == 1 ? self : self + 1;
        // GetFilteredEventType is not told which control asks, so it is compared only where
        // nothing is hot, and there both functions must agree.
        if (c.hot == 0)
        {
            EXPECT_EQ(GetFilteredEventType(state, state.Event()), c.expected) << c.type << c.enabled << c.inside;
        }
        EXPECT_EQ(GetEventTypeForControl(state, state.Event(), self), c.expected) << c.type << c.enabled << c.inside << c.hot;
        state.enabled = 1;
        state.keyboardControl = 0;
        state.shared->hotControl = 0;
        Finish(state);
    }
}

TEST(GUIUtility, FocusByNameAndUnknownNameClearsFocus)
{
    World world;
    DisplayGUIState& state = *GetDisplayGUIState(0);
    ScriptGUIState list;
    state.Event().m_Type = GUIInputEvent::kLayout;
    BeginScriptOnGUI(state, list);
    // The name goes to the next id requested, so the second request below, with the same hint,
    // must not take it over.
    SetNextControlName(state, "field");
    const int32_t named = GetControlID(state, 3, 1);
    GetControlID(state, 3, 1);
    EndScriptOnGUI(state);
    FocusNamedControl(state, "field");
    EXPECT_EQ(state.keyboardControl, named);
    FocusNamedControl(state, "nothing");
    EXPECT_EQ(state.keyboardControl, 0);
}

TEST(GUIUtility, ButtonTable)
{
    World world;
    struct Step
    {
        int32_t type;
        float x;
        uint16_t character;
        bool result;
        int32_t typeAfter;
        bool hotAfter;
        int32_t changed;
    };
    struct Case
    {
        const char* what;
        bool focused;
        std::vector<Step> steps;
    };
    // A press at x 5 takes the mouse and uses the event (12), and the release at x 5 reports the
    // click. A release at x 500 is still used and lets go of the mouse, but gives no click. Space
    // (32) needs focus, not the mouse position.
    const std::vector<Case> cases = {
        {"press and release inside", false, {{0, 5.0f, 0, false, 12, true, 0}, {3, 50.0f, 0, false, 12, true, 0}, {1, 5.0f, 0, true, 12, false, 1}}},
        {"released outside", false, {{0, 5.0f, 0, false, 12, true, 0}, {1, 500.0f, 0, false, 12, false, 0}}},
        {"press outside does nothing", false, {{0, 500.0f, 0, false, 0, false, 0}}},
        {"space on the focused button", true, {{4, 500.0f, 32, true, 12, false, 1}}},
        {"space unfocused", false, {{4, 5.0f, 32, false, 4, false, 0}}},
    };
    GUIStyle style;
    GUIContentRecord content;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptGUIState list;
        for (const Step& step : c.steps)
        {
            DisplayGUIState& state = Prepare(step.type, step.x, 5.0f);
            // Set after Prepare, which overwrites the whole event.
            state.Event().m_Character = step.character;
            BeginScriptOnGUI(state, list);
            // Focus needs the button's id before the button has asked for it. With an empty list
            // that will be the counter's next value; otherwise it is the id already stored first.
            if (c.focused)
                state.keyboardControl = list.ids.empty() ? state.shared->nextControlID : list.ids[0].id;
            const bool result = DoButtonControl(state, Rectf{0.0f, 0.0f, 100.0f, 20.0f}, content, style);
            EXPECT_EQ(result, step.result) << step.type;
            EXPECT_EQ(state.Event().m_Type, step.typeAfter) << step.type;
            EXPECT_EQ(state.shared->hotControl != 0, step.hotAfter) << step.type;
            EXPECT_EQ(state.changed, step.changed) << step.type;
            EndScriptOnGUI(state);
            state.keyboardControl = 0;
            Finish(state);
        }
        SetHotControl(0);
    }
    // Taking and releasing the mouse goes through the managed capture calls.
    size_t takes = 0, removes = 0;
    for (const std::string& call : ModuleCachesFixture::Calls())
    {
        takes += call == "TakeCapture()";
        removes += call == "RemoveCapture()";
    }
    // Only the first two cases press inside the button, so the mouse is taken exactly twice.
    EXPECT_EQ(takes, 2u);
    EXPECT_GE(removes, 2u);
}
} // namespace
