// The navigation record and the interactive control base: the visual state machine driven by
// scripted event records (shown as the tint of a stand-in renderer), selection, the interactable
// flag and canvas groups, the sprite swap, the animator triggers through fake animator calls,
// and the neighbour search over a grid of controls.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"

namespace InteractiveControlTesting
{
using namespace UiStandIns;
using OndrelEngine::UI::ControlColors;
using OndrelEngine::UI::ControlNavigation;
using OndrelEngine::UI::ControlTransition;
using OndrelEngine::UI::ControlVisualState;
using OndrelEngine::UI::InteractiveControl;
using OndrelEngine::UI::NavigationMode;
using OndrelEngine::UI::PointerButton;
using OndrelEngine::UI::PointerEventRecord;
using UIFixture::TestGraphic;

// What one fake canvas group answers. The owner is the managed game object the group sits on, and
// the defaults let everything through.
struct GroupRecord
{
    mr::Object* owner = nullptr;
    bool interactable = true;
    bool ignoreParentGroups = false;
};
// The fakes are plain functions without captures, so their state has to live in globals. The keys
// are managed objects: canvas renderers for the tints, canvas groups for the records.
std::map<mr::Object*, Color> g_Tints;
std::map<mr::Object*, GroupRecord> g_Groups;
// There is one fake animator at a time, found through the game object stored as its owner. Null
// means that no object has one.
mr::Object* g_Animator = nullptr;
mr::Object* g_AnimatorOwner = nullptr;
bool g_AnimatorEnabled = true;
bool g_Playables = true;
std::vector<std::string> g_TriggerCalls;
// The functions that the replaced calls hand over to when a request does not concern a canvas
// group or the animator.
ComponentSearch g_BaseSearch = nullptr;
using FastPath = void (*)(ScriptingObjectPtr, ScriptingObjectPtr, mr::IntPtr);
FastPath g_RealFastPath = nullptr;
using ActiveCheck = bool (*)(ScriptingObjectPtr);
ActiveCheck g_RealActiveAndEnabled = nullptr;

ScriptingObjectPtr SearchWithGroups(
    ScriptingObjectPtr self, ScriptingObjectPtr type, bool asArray, bool recursive, bool includeInactive, bool reverse, ScriptingObjectPtr results)
{
    if (type == mr::TypeOf<OndrelEngine::CanvasGroup>().ObjectStart() && !recursive && results != nullptr)
    {
        auto list = mr::Ref<System::Collections::Generic::List<mr::Ref<mr::Object>>>::FromObject(AsObject(results));
        // The caller may pass a list it has used before, so it is emptied first. Otherwise groups
        // of one level would be counted again on the next.
        list->Clear();
        for (auto& [group, record] : g_Groups)
            if (record.owner == AsObject(self))
                list->Add(mr::Ref<mr::Object>::FromObject(group));
        // The answer is in the list, so nothing is returned.
        return nullptr;
    }
    return g_BaseSearch(self, type, asArray, recursive, includeInactive, reverse, results);
}

class Controls : public StandInTest
{
protected:
    // A renderer that was never tinted reads as opaque white.
    Fake getColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_GetColor", +[](ScriptingObjectPtr self, Color& out) {
                      auto found = g_Tints.find(AsObject(self));
                      out = found != g_Tints.end() ? found->second : Color(1, 1, 1, 1);
                  }};
    Fake setColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_SetColor", +[](ScriptingObjectPtr self, Color& value) { g_Tints[AsObject(self)] = value; }};
    // An unknown group gets a default record on first lookup, which means interactable and not
    // ignoring its parents.
    Fake interactable{"OndrelEngine.CanvasGroup::get_interactable", +[](ScriptingObjectPtr self) { return g_Groups[AsObject(self)].interactable; }};
    Fake ignoreParents{"OndrelEngine.CanvasGroup::get_ignoreParentGroups", +[](ScriptingObjectPtr self) { return g_Groups[AsObject(self)].ignoreParentGroups; }};
    Fake playables{"OndrelEngine.Animator::get_hasBoundPlayables", +[](ScriptingObjectPtr) { return g_Playables; }};
    // Set and reset calls go into one list, so a test can check the order between them as well as
    // the names.
    Fake setTrigger{"OndrelEngine.Animator::SetTriggerString",
        +[](ScriptingObjectPtr, mr::String name) { g_TriggerCalls.push_back("set " + name.ToUtf8()); }};
    Fake resetTrigger{"OndrelEngine.Animator::ResetTriggerString",
        +[](ScriptingObjectPtr, mr::String name) { g_TriggerCalls.push_back("reset " + name.ToUtf8()); }};
    // Held by pointer because they are created in the constructor body, once the functions they
    // fall back on have been stored.
    std::unique_ptr<Fake> search;
    std::unique_ptr<Fake> fastPath;
    std::unique_ptr<Fake> activeAndEnabled;
    mr::Ref<UiEventSystem> hub;

    Controls()
    {
        // Globals outlive a test, so each fixture starts by putting them back to their defaults.
        g_Tints.clear();
        g_Groups.clear();
        g_Animator = g_AnimatorOwner = nullptr;
        g_AnimatorEnabled = g_Playables = true;
        g_TriggerCalls.clear();
        g_BaseSearch = &SearchWithStandInCanvases;
        search = std::make_unique<Fake>("OndrelEngine.GameObject::GetComponentsInternal", &SearchWithGroups);
        // Fetched before the fake is installed, since the fake passes other component types on to
        // it.
        g_RealFastPath = reinterpret_cast<FastPath>(RealInternalCall("OndrelEngine.Component::GetComponentFastPath"));
        fastPath = std::make_unique<Fake>("OndrelEngine.Component::GetComponentFastPath", +[](ScriptingObjectPtr self, ScriptingObjectPtr type, mr::IntPtr slot) {
            if (type == mr::TypeOf<OndrelEngine::Animator>().ObjectStart())
            {
                auto component = mr::Ref<OndrelEngine::Component>::FromObject(AsObject(self));
                // The animator is found only from a component on the owning game object. Elsewhere
                // the slot is set to null, which is the answer for "no such component".
                const bool here = g_Animator != nullptr && component->get_gameObject().ObjectStart() == g_AnimatorOwner;
                *reinterpret_cast<mr::Ref<mr::Object>*>(slot.m_Value) = here ? mr::Ref<mr::Object>::FromObject(g_Animator) : nullptr;
                // Without this return the real lookup would run as well and could overwrite the
                // slot.
                return;
            }
            g_RealFastPath(self, type, slot);
        });
        g_RealActiveAndEnabled = reinterpret_cast<ActiveCheck>(RealInternalCall("OndrelEngine.Behaviour::get_isActiveAndEnabled"));
        // The animator has no native object to ask, so its state comes from the flag. Other
        // behaviours, such as the controls themselves, get the real answer.
        activeAndEnabled = std::make_unique<Fake>("OndrelEngine.Behaviour::get_isActiveAndEnabled",
            +[](ScriptingObjectPtr self) { return AsObject(self) == g_Animator ? g_AnimatorEnabled : g_RealActiveAndEnabled(self); });
    }
    void TearDown() override
    {
        StandInTest::TearDown();
        // After the base teardown no control may still be registered, so a control that fails to
        // take itself off the shared list shows up here. The Clear that follows keeps such a
        // failure from spreading to the next test.
        EXPECT_EQ(InteractiveControl::GetActiveControls()->get_Count(), 0);
        InteractiveControl::GetActiveControls()->Clear();
    }
    // Call this before Pointer or any check of the selection: the event records are built with the
    // hub.
    void Hub()
    {
        hub = Add<UiEventSystem>(Make("EventHub"));
    }
    // Four different greys, so a tint names its state. The default fade of 0 makes a change show
    // at once, without stepping frames.
    static ControlColors Colours(float fade = 0.0f, float scale = 1.0f)
    {
        ControlColors c = ControlColors::get_DefaultColors();
        c.normalColor = Color(0.1f, 0.1f, 0.1f, 1);
        c.highlightedColor = Color(0.2f, 0.2f, 0.2f, 1);
        c.pressedColor = Color(0.3f, 0.3f, 0.3f, 1);
        c.disabledColor = Color(0.4f, 0.4f, 0.4f, 1);
        c.colorScale = scale;
        c.fadeDuration = fade;
        return c;
    }
    // A 10 x 10 control at (x, y) with a tinted graphic.
    mr::Ref<InteractiveControl> Control(const char* name, float x = 0, float y = 0, GameObject* parent = nullptr, bool enable = true)
    {
        GameObject& node = RectNode(name, parent, 10, 10);
        RectOf(node)->set_anchoredPosition(Vector2(x, y));
        GraphicOn<TestGraphic>(node);
        // Added disabled so that the colours are in place before the control is enabled. Enabling
        // shows the normal colour straight away and would otherwise use the default set.
        mr::Ref<InteractiveControl> control = Add<InteractiveControl>(node, false);
        control->colors = Colours();
        if (enable)
            NativeOf(control)->SetEnabled(true);
        return control;
    }
    static Color Tint(mr::Ref<InteractiveControl> control) { return g_Tints[control->visualTarget->cachedCanvasRenderer.ObjectStart()]; }
    // The pressed object tells a control where the held press began. Leaving it null stands for a
    // pointer that moves without a press.
    mr::Ref<PointerEventRecord> Pointer(PointerButton button = PointerButton::Left, mr::Ref<ManagedGameObject> pressed = nullptr)
    {
        mr::Ref<PointerEventRecord> record = mr::New<PointerEventRecord>(hub);
        record->button = button;
        record->set_pressedObject(pressed);
        return record;
    }
};

TEST_F(Controls, NavigationRecordDefaultAndEquality)
{
    const ControlNavigation defaults = ControlNavigation::get_DefaultNavigation();
    EXPECT_EQ(defaults.mode, NavigationMode::AutoNavigation);
    EXPECT_EQ(defaults.selectOnUp.ObjectStart(), nullptr);
    // A zeroed record differs from the default one: its mode is NoNavigation, not AutoNavigation.
    // Tests below use the zeroed form to switch navigation off.
    EXPECT_EQ(ControlNavigation{}.mode, NavigationMode::NoNavigation);

    mr::Ref<InteractiveControl> a = Control("A");
    ControlNavigation left = defaults;
    left.selectOnLeft = a;
    // Equality has a typed and a boxed form; both have to see the one changed neighbour.
    EXPECT_FALSE(left.Equals(defaults));
    EXPECT_FALSE(left.Equals(mr::Box(defaults)));
    EXPECT_TRUE(left.Equals(mr::Box(left)));
    ControlNavigation up = defaults;
    up.selectOnUp = a;
    harness.DestroyAllObjects(); // a destroyed control equals none
    // The reference in up is still there, but its control is destroyed and compares as null, so
    // the record equals one without a neighbour.
    EXPECT_TRUE(up.Equals(defaults));
    // The objects were destroyed early by this test, so the shared list is emptied for the count
    // in TearDown.
    InteractiveControl::GetActiveControls()->Clear();
}

TEST_F(Controls, StateMachineFollowsScriptedEvents)
{
    Hub();
    mr::Ref<InteractiveControl> control = Control("Button");
    mr::Ref<ManagedGameObject> self = control->get_gameObject();
    // Serves as the place where a press began when it was not on the control.
    mr::Ref<ManagedGameObject> other = W(Make("Other"));
    const ControlColors c = Colours();
    EXPECT_EQ(Tint(control), c.normalColor); // shown at once on enable
    struct Step
    {
        const char* name;
        std::function<void()> event;
        Color shown;
    };
    // Without navigation the press does not select, so focus plays no part here.
    control->set_navigation(ControlNavigation{});
    // The steps build on each other and must stay in order. After the press, leaving shows
    // Highlighted as long as the press began on this control, and coming back shows Pressed again;
    // if it began on another object, leaving gives Normal.
    const std::vector<Step> steps = {
        {"enter", [&] { control->OnPointerEntered(Pointer()); }, c.highlightedColor},
        {"press", [&] { control->OnPointerPressed(Pointer(PointerButton::Left, self)); }, c.pressedColor},
        {"leave held, pressed here", [&] { control->OnPointerExited(Pointer(PointerButton::Left, self)); }, c.highlightedColor},
        {"back inside", [&] { control->OnPointerEntered(Pointer(PointerButton::Left, self)); }, c.pressedColor},
        {"leave held, pressed elsewhere", [&] { control->OnPointerExited(Pointer(PointerButton::Left, other)); }, c.normalColor},
        {"right button release", [&] { control->OnPointerReleased(Pointer(PointerButton::Right)); }, c.normalColor},
        {"release outside", [&] { control->OnPointerReleased(Pointer(PointerButton::Left, self)); }, c.normalColor},
    };
    for (const Step& step : steps)
    {
        step.event();
        EXPECT_EQ(Tint(control), step.shown) << step.name;
    }
    // The left release clears the held flag even though the pointer was outside the control.
    EXPECT_FALSE(control->pointerHeld);
    EXPECT_EQ(hub->get_selectedObject().ObjectStart(), nullptr);

    // With automatic navigation a press selects; a right press changes nothing.
    control->set_navigation(ControlNavigation::get_DefaultNavigation());
    control->OnPointerEntered(Pointer());
    // A right press must neither hold nor select, so the control keeps the highlight from the
    // enter before it.
    control->OnPointerPressed(Pointer(PointerButton::Right, self));
    EXPECT_FALSE(control->pointerHeld);
    EXPECT_EQ(Tint(control), c.highlightedColor);
    control->OnPointerPressed(Pointer(PointerButton::Left, self));
    EXPECT_TRUE(SameObject(hub->get_selectedObject(), self));
    // Ends the held press, so the disabled and re-enabled states below depend on hover and focus
    // alone.
    control->OnPointerReleased(Pointer(PointerButton::Left, self));

    // Without navigation a press shows Pressed but does not select.
    mr::Ref<InteractiveControl> plain = Control("Plain", 20, 0);
    ControlNavigation none{};
    plain->set_navigation(none);
    plain->OnPointerEntered(Pointer());
    plain->OnPointerPressed(Pointer(PointerButton::Left, plain->get_gameObject()));
    EXPECT_EQ(Tint(plain), c.pressedColor);
    // The press on the second control leaves the selection where it was: without navigation it
    // neither takes it nor clears it.
    EXPECT_TRUE(SameObject(hub->get_selectedObject(), self));

    // Not interactable while selected: deselected and Disabled; back on, recomputed.
    control->set_interactionEnabled(false);
    EXPECT_EQ(hub->get_selectedObject().ObjectStart(), nullptr);
    EXPECT_FALSE(control->focused);
    EXPECT_EQ(Tint(control), c.disabledColor);
    control->OnPointerExited(Pointer()); // recorded, not shown
    EXPECT_EQ(Tint(control), c.disabledColor);
    control->set_interactionEnabled(true);
    // Normal and not Highlighted, which shows that the exit was noted while the control was
    // disabled. The focus went with the deselection, so it does not bring back a highlight either.
    EXPECT_EQ(Tint(control), c.normalColor);

    // A state outside 0-3: black times the colour scale. Disabling snaps to white.
    control->colors.colorScale = 2.0f;
    // The scale multiplies alpha too: black (0, 0, 0, 1) times 2 gives (0, 0, 0, 2). The true asks
    // for the change at once.
    control->ApplyVisualState(static_cast<ControlVisualState>(7), true);
    EXPECT_EQ(Tint(control), Color(0, 0, 0, 2));
    NativeOf(control)->SetEnabled(false);
    EXPECT_EQ(Tint(control), Color(1, 1, 1, 1));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(Controls, CanvasGroupsAboveDecideInteractability)
{
    // Outer > Middle > Button; an outer group that refuses, a nearer one that ignores parents.
    GameObject& outer = RectNode("Outer");
    GameObject& middle = RectNode("Middle", &outer);
    mr::Ref<InteractiveControl> control = Control("Button", 0, 0, &middle);
    mr::Ref<OndrelEngine::CanvasGroup> refusing = StandIn<OndrelEngine::CanvasGroup>();
    // The fields are owner, interactable and ignoreParentGroups. This group refuses from two
    // levels up, so the walk has to go past Middle, which has no group yet.
    g_Groups[refusing.ObjectStart()] = {W(outer).ObjectStart(), false, false};
    // Editing the map tells nobody, so the notification is sent by hand after each change; without
    // it the control would keep its last answer.
    control->OnCanvasGroupChanged();
    EXPECT_FALSE(control->CanInteract());
    EXPECT_EQ(Tint(control), Colours().disabledColor);
    mr::Ref<OndrelEngine::CanvasGroup> nearer = StandIn<OndrelEngine::CanvasGroup>();
    // The nearer group allows interaction and ignores its parents, so the walk stops at Middle and
    // the refusal on Outer is not reached.
    g_Groups[nearer.ObjectStart()] = {W(middle).ObjectStart(), true, true};
    control->OnCanvasGroupChanged();
    EXPECT_TRUE(control->CanInteract());
    EXPECT_EQ(Tint(control), Colours().normalColor);
    // A refusing group on the nearer level ends the walk there too.
    g_Groups[nearer.ObjectStart()] = {W(middle).ObjectStart(), false, false};
    control->OnCanvasGroupChanged();
    EXPECT_FALSE(control->CanInteract());
}

TEST_F(Controls, SpriteSwapAndAnimatorTriggers)
{
    mr::Ref<InteractiveControl> control = Control("Button");
    // The sprite swap drives a sprite graphic's swap sprite; a plain graphic is skipped.
    Fake spriteTexture{"OndrelEngine.Sprite::get_texture", +[](ScriptingObjectPtr) -> ScriptingObjectPtr { return nullptr; }};
    mr::Ref<OndrelEngine::Sprite> pressed = StandIn<OndrelEngine::Sprite>();
    mr::Ref<SpriteGraphic> image = GraphicOn<SpriteGraphic>(RectNode("Image"));
    OndrelEngine::UI::ControlSprites sprites{};
    // Only the pressed state has a sprite; the other entries stay empty.
    sprites.pressedSprite = pressed;
    control->spriteState = sprites;
    control->transition = ControlTransition::SwapSprite;
    // The target is still the plain test graphic, which has no swap sprite. The call must do
    // nothing rather than fail on the wrong type.
    control->ApplyVisualState(ControlVisualState::Pressed, true); // a test graphic: nothing
    control->set_spriteTarget(image);
    control->ApplyVisualState(ControlVisualState::Pressed, true);
    EXPECT_EQ(image->swapSprite.ObjectStart(), pressed.ObjectStart());
    // A state outside the known range selects no sprite, which clears the one set by Pressed.
    control->ApplyVisualState(static_cast<ControlVisualState>(-1), true);
    EXPECT_EQ(image->swapSprite.ObjectStart(), nullptr);

    // Triggers: reset in the order normal, pressed, highlighted, disabled, then set.
    control->transition = ControlTransition::PlayTrigger;
    g_Animator = StandIn<OndrelEngine::Animator>().ObjectStart();
    // Puts the animator on the control's own object, the place where the component lookup will
    // find it.
    g_AnimatorOwner = control->get_gameObject().ObjectStart();
    control->ApplyVisualState(ControlVisualState::Highlighted, false);
    EXPECT_EQ(g_TriggerCalls, (std::vector<std::string>{"reset Normal", "reset Pressed", "reset Highlighted", "reset Disabled", "set Highlighted"}));
    struct Row
    {
        const char* name;
        bool enabled, playables;
        ControlVisualState state;
    };
    // Each row blocks the transition for one reason, and the list has to stay empty: not even the
    // resets may run. State 9 has no trigger name, so it stops although the animator is ready.
    for (const Row& row : {Row{"a disabled animator", false, true, ControlVisualState::Pressed}, Row{"no playables", true, false, ControlVisualState::Pressed},
             Row{"a state without a trigger", true, true, static_cast<ControlVisualState>(9)}})
    {
        g_TriggerCalls.clear();
        g_AnimatorEnabled = row.enabled;
        g_Playables = row.playables;
        control->ApplyVisualState(row.state, false);
        EXPECT_TRUE(g_TriggerCalls.empty()) << row.name;
    }
    // The rows left their own flags behind; the animator must be usable again for the trigger that
    // disabling fires.
    g_AnimatorEnabled = g_Playables = true;
    g_TriggerCalls.clear();
    NativeOf(control)->SetEnabled(false); // the reset fires the normal trigger
    // Looks at the last entry alone, as the resets come before it.
    EXPECT_EQ(g_TriggerCalls.back(), "set Normal");
    // Removes the animator, so what the teardown does to the control finds none.
    g_Animator = nullptr;
}

TEST_F(Controls, NeighbourSearchOverAGrid)
{
    Hub();
    // A 3 x 3 grid, 20 units apart: grid[row][column], row 0 at the bottom.
    mr::Ref<InteractiveControl> grid[3][3];
    // The creation order matters below: when two neighbours score the same, the one made earlier
    // wins, and the bottom row is made first.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            grid[row][column] = Control(("Cell" + std::to_string(row) + std::to_string(column)).c_str(), 20.0f * column, 20.0f * row);
    mr::Ref<InteractiveControl> centre = grid[1][1];
    EXPECT_EQ(centre->FindNeighbourLeft().ObjectStart(), grid[1][0].ObjectStart());
    EXPECT_EQ(centre->FindNeighbourRight().ObjectStart(), grid[1][2].ObjectStart());
    EXPECT_EQ(centre->FindNeighbourUp().ObjectStart(), grid[2][1].ObjectStart());
    EXPECT_EQ(centre->FindNeighbourDown().ObjectStart(), grid[0][1].ObjectStart());
    EXPECT_EQ(grid[0][0]->FindNeighbourLeft().ObjectStart(), nullptr); // nothing behind or beside

    // A control that cannot be interacted with, or navigates nowhere, is skipped.
    grid[1][0]->set_interactionEnabled(false);
    // With the direct neighbour out, Cell00 and Cell20 lie at (-20, -20) and (-20, 20) from the
    // centre and score alike. Cell00 was created first.
    EXPECT_EQ(centre->FindNeighbourLeft().ObjectStart(), grid[0][0].ObjectStart()); // the first of two equal scores
    grid[1][0]->set_interactionEnabled(true);
    ControlNavigation none{};
    grid[2][1]->set_navigation(none);
    // The same tie upward: Cell20 and Cell22 are equally far off to the left and right, and Cell20
    // is the earlier one.
    EXPECT_EQ(centre->FindNeighbourUp().ObjectStart(), grid[2][0].ObjectStart());
    grid[2][1]->set_navigation(ControlNavigation::get_DefaultNavigation());

    ControlNavigation horizontal = ControlNavigation::get_DefaultNavigation();
    horizontal.mode = NavigationMode::HorizontalNavigation;
    centre->set_navigation(horizontal);
    // The mode limits the axis of the search: Cell21 is there and usable, but a horizontal control
    // finds nothing above it.
    EXPECT_EQ(centre->FindNeighbourUp().ObjectStart(), nullptr);
    EXPECT_EQ(centre->FindNeighbourRight().ObjectStart(), grid[1][2].ObjectStart());

    // Explicit: only the chosen targets, an empty one moves nowhere; an inactive target is not
    // selected; explicit targets that point at each other just move back and forth.
    ControlNavigation fixed{};
    fixed.mode = NavigationMode::ExplicitNavigation;
    fixed.selectOnRight = grid[1][2];
    fixed.selectOnUp = grid[0][0];
    centre->set_navigation(fixed);
    // A copy, so the right cell also keeps the right and up targets and gains the way back to the
    // centre.
    ControlNavigation back = fixed;
    back.selectOnLeft = centre;
    grid[1][2]->set_navigation(back);
    // Cell10 lies to the left and could be selected, but the explicit mode does not fall back on
    // the search when a target is empty.
    EXPECT_EQ(centre->FindNeighbourLeft().ObjectStart(), nullptr);
    hub->SelectObject(centre->get_gameObject());
    // One record serves the three moves; just its direction is changed before each call.
    mr::Ref<OndrelEngine::UI::AxisEventRecord> move = mr::New<OndrelEngine::UI::AxisEventRecord>(hub);
    move->direction = OndrelEngine::UI::NavigationDirection::Right;
    centre->OnMoved(move);
    EXPECT_TRUE(SameObject(hub->get_selectedObject(), grid[1][2]->get_gameObject()));
    move->direction = OndrelEngine::UI::NavigationDirection::Left;
    grid[1][2]->OnMoved(move);
    EXPECT_TRUE(SameObject(hub->get_selectedObject(), centre->get_gameObject()));
    // Cell00 is the centre's target for Up. Once it is disabled, the move finds it but must leave
    // the selection on the centre.
    NativeOf(grid[0][0])->SetEnabled(false);
    move->direction = OndrelEngine::UI::NavigationDirection::Up;
    centre->OnMoved(move);
    EXPECT_TRUE(SameObject(hub->get_selectedObject(), centre->get_gameObject()));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace InteractiveControlTesting
