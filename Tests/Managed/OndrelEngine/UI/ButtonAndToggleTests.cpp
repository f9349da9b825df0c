// The push button (clicks, submits and their pressed look over unscaled frames) and the check
// toggle with its radio group: state changes and their events, the group's rules, listeners that
// change the group while it notifies, the check mark's alpha and a state written by an animation.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Tests/Managed/OndrelEngine/UI/ControlsTestSupport.h"

namespace ButtonAndToggleTesting
{
using namespace ControlsTestSupport;
using OndrelEngine::UI::CheckToggle;
using OndrelEngine::UI::CheckToggleGroup;
using OndrelEngine::UI::MarkTransition;
using OndrelEngine::UI::PushButton;
using OndrelEngine::UI::UiEventRecord;

class ButtonCase : public ControlCase
{
protected:
    int clicks = 0;
    std::function<void()> onClick;

    mr::Ref<PushButton> Button(const char* name = "Button")
    {
        GameObject& node = RectNode(name, nullptr, 40, 20);
        mr::Ref<PushButton> button = ControlOn<PushButton>(node, false);
        ControlColors colours = ControlColors::get_DefaultColors();
        colours.normalColor = Color(1, 1, 1, 1);
        colours.highlightedColor = Color(0.8f, 0.8f, 0.8f, 1);
        colours.pressedColor = Color(0.2f, 0.2f, 0.2f, 1);
        colours.disabledColor = Color(0.5f, 0.5f, 0.5f, 0.5f);
        colours.fadeDuration = 0.1f;
        button->colors = colours;
        button->get_onClick()->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([this] {
            ++clicks;
            if (onClick)
                onClick();
        })));
        NativeOf(button)->SetEnabled(true);
        return button;
    }
    static Color Shown(mr::Ref<PushButton> button) { return ColourOf(button->visualTarget); }
};

TEST_F(ButtonCase, OnlyPrimaryClicksOfAnInteractableButtonPress)
{
    Hub();
    mr::Ref<PushButton> button = Button();
    struct Case
    {
        PointerButton pointer;
        bool interactable;
        int clicks;
    };
    const Case cases[] = {
        {PointerButton::Right, true, 0},
        {PointerButton::Middle, true, 0},
        {PointerButton::Left, true, 1},
        {PointerButton::Left, false, 0},
    };
    for (const Case& c : cases)
    {
        clicks = 0;
        button->set_interactionEnabled(c.interactable);
        button->OnPointerClicked(Pointer(c.pointer));
        EXPECT_EQ(clicks, c.clicks) << static_cast<int>(c.pointer) << " " << c.interactable;
    }
    // A non-interactable button ignores a submit too: no event and no pressed look, then or later.
    button->OnSubmitted(mr::New<UiEventRecord>(hub));
    Frame(10);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Shown(button), button->colors.disabledColor);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ButtonCase, ASubmitShowsThePressedLookForTheFadeInWholeUnscaledFrames)
{
    Hub();
    mr::Ref<PushButton> button = Button();
    g_FrameTime = 0.03f;     // the 0.1 s fade takes four frames
    g_ScaledFrameTime = 0.0f; // the game's time scale is 0
    button->OnSubmitted(mr::New<UiEventRecord>(hub));
    EXPECT_EQ(clicks, 1);
    Frame(3);
    EXPECT_EQ(Shown(button), button->colors.pressedColor);
    Frame(); // the fourth frame shows the current state again (a fade towards it begins)
    EXPECT_GT(Shown(button).r, button->colors.pressedColor.r);
    Frame(4);
    EXPECT_EQ(Shown(button), button->colors.normalColor);

    // Two quick submits fire twice; the state after the second fade is the current one.
    button->OnSubmitted(mr::New<UiEventRecord>(hub));
    Frame();
    button->OnSubmitted(mr::New<UiEventRecord>(hub));
    EXPECT_EQ(clicks, 3);
    Frame(4); // the first restore has come; the second submit's pressed look fades in again
    button->OnPointerEntered(Pointer());
    Frame(8);
    EXPECT_EQ(Shown(button), button->colors.highlightedColor);

    // With a fade of 0 the state comes back in the frame of the submit.
    ControlColors instant = button->colors;
    instant.fadeDuration = 0.0f;
    button->set_colors(instant);
    button->OnSubmitted(mr::New<UiEventRecord>(hub));
    EXPECT_EQ(Shown(button), button->colors.highlightedColor);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ButtonCase, AHandlerThatDisablesTheButtonEndsTheSubmit)
{
    Hub();
    mr::Ref<PushButton> button = Button();
    onClick = [&] { NativeOf(button)->SetEnabled(false); };
    button->OnSubmitted(mr::New<UiEventRecord>(hub));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Shown(button), Color(1, 1, 1, 1)); // the disabled control's reset, not pressed
    onClick = nullptr;
    NativeOf(button)->SetEnabled(true);
    Frame(10);
    EXPECT_EQ(Shown(button), button->colors.normalColor);
    EXPECT_EQ(clicks, 1);

    // A throwing handler ends the submit with its exception (the dispatch logs it): no pressed look.
    onClick = [] { mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("refused")); };
    EXPECT_THROW(button->OnSubmitted(mr::New<UiEventRecord>(hub)), mr::MirrakExceptionWrapper);
    EXPECT_EQ(Shown(button), button->colors.normalColor);
}

class ToggleCase : public ControlCase
{
protected:
    EventLog log;

    mr::Ref<CheckToggle> Toggle(const char* name, bool checked, mr::Ref<CheckToggleGroup> group = nullptr, bool enable = true)
    {
        GameObject& node = RectNode(name, nullptr, 20, 20);
        GameObject& mark = RectNode((std::string(name) + "Mark").c_str(), &node, 16, 16);
        mr::Ref<CheckToggle> toggle = ControlOn<CheckToggle>(node, false);
        toggle->markGraphic = GraphicOn<UIFixture::TestGraphic>(mark);
        toggle->isChecked = checked;
        toggle->toggleGroup = group;
        toggle->valueChanged->AddListener(mr::New<System::Action<bool>>(
            mr::FromLambda([this, name](bool on) { log.entries.push_back(std::string(name) + ":" + (on ? "1" : "0")); })));
        if (enable)
            NativeOf(toggle)->SetEnabled(true);
        return toggle;
    }
    mr::Ref<CheckToggleGroup> Group(bool allowAllOff = false)
    {
        mr::Ref<CheckToggleGroup> group = Add<CheckToggleGroup>(Make("Group"));
        group->set_allowAllOff(allowAllOff);
        return group;
    }
    static float MarkAlpha(mr::Ref<CheckToggle> toggle) { return ColourOf(toggle->markGraphic).a; }
    using Strings = std::vector<std::string>;
};

TEST_F(ToggleCase, StatesGroupRulesAndTheirEvents)
{
    Hub();
    mr::Ref<CheckToggle> single = Toggle("S", false);
    single->set_isChecked(false);
    EXPECT_EQ(log.Take(), Strings{});
    single->OnPointerClicked(Pointer(PointerButton::Right));
    single->OnSubmitted(mr::New<UiEventRecord>(hub));
    EXPECT_EQ(log.Take(), Strings{"S:1"});
    single->set_interactionEnabled(false);
    single->OnPointerClicked(Pointer());
    EXPECT_EQ(log.Take(), Strings{});
    EXPECT_TRUE(single->isChecked);

    mr::Ref<CheckToggleGroup> group = Group();
    mr::Ref<CheckToggle> a = Toggle("A", true, group);
    mr::Ref<CheckToggle> b = Toggle("B", false, group);
    struct Step
    {
        const char* name;
        std::function<void()> act;
        Strings events;
        bool aOn, bOn;
    };
    const Step steps[] = {
        {"A off: the only checked member stays on", [&] { a->set_isChecked(false); }, {"A:1"}, true, false},
        {"B on turns A off first", [&] { b->set_isChecked(true); }, {"A:0", "B:1"}, false, true},
        {"a click on B keeps it on", [&] { b->OnPointerClicked(Pointer()); }, {"B:1"}, false, true},
        {"unchecking all", [&] { group->UncheckAll(); }, {"B:0"}, false, false},
        {"a click on A", [&] { a->OnPointerClicked(Pointer()); }, {"A:1"}, true, false},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(log.Take(), step.events) << step.name;
        EXPECT_EQ(a->isChecked, step.aOn) << step.name;
        EXPECT_EQ(b->isChecked, step.bOn) << step.name;
    }
    EXPECT_FALSE(group->get_allowAllOff());
    EXPECT_TRUE(group->AnyChecked());

    // Enabling a checked toggle into the group leaves both on; joining another group as its
    // checked member turns that group's member off.
    mr::Ref<CheckToggle> c = Toggle("C", true, group, false);
    NativeOf(c)->SetEnabled(true);
    EXPECT_TRUE(a->isChecked);
    EXPECT_TRUE(c->isChecked);
    EXPECT_EQ(group->CheckedMembers()->get_Count(), 2);
    mr::Ref<CheckToggleGroup> other = Group();
    mr::Ref<CheckToggle> d = Toggle("D", true, other);
    log.Take();
    c->set_toggleGroup(other);
    EXPECT_EQ(log.Take(), Strings{"D:0"});
    EXPECT_TRUE(c->isChecked);
    EXPECT_EQ(group->members->get_Count(), 2);
    EXPECT_EQ(other->members->get_Count(), 2);
    // Disabling leaves the group; the reference stays.
    NativeOf(d)->SetEnabled(false);
    EXPECT_EQ(other->members->get_Count(), 1);
    EXPECT_TRUE(SameObject(d->get_toggleGroup(), other));

    // A toggle that is not a member: the argument error reaches the caller, its state changed.
    mr::Ref<CheckToggle> stray = Toggle("Stray", false);
    stray->toggleGroup = group;
    EXPECT_THROW(stray->set_isChecked(true), mr::MirrakExceptionWrapper);
    EXPECT_TRUE(stray->isChecked);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ToggleCase, ListenersThatChangeTheGroupDuringANotificationDoNotDisturbIt)
{
    Hub();
    mr::Ref<CheckToggleGroup> group = Group(true); // all may be off: C is turned off, not kept on
    mr::Ref<CheckToggle> a = Toggle("A", false, group);
    mr::Ref<CheckToggle> b = Toggle("B", true, group);
    mr::Ref<CheckToggle> c = Toggle("C", false, group, false);
    c->isChecked = true;
    NativeOf(c)->SetEnabled(true); // B and C both on
    log.Take();
    // B's listener disables B (it leaves the list being walked) and moves A to no group.
    b->valueChanged->AddListener(mr::New<System::Action<bool>>(mr::FromLambda([&](bool) {
        NativeOf(b)->SetEnabled(false);
        a->set_toggleGroup(nullptr);
    })));
    a->set_isChecked(true);
    EXPECT_EQ(log.Take(), (Strings{"B:0", "C:0", "A:1"}));
    EXPECT_FALSE(c->isChecked);
    EXPECT_EQ(group->members->get_Count(), 1);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ToggleCase, TheMarkFollowsTheStateAndAnAnimatedStateIsReconciled)
{
    Hub();
    mr::Ref<CheckToggle> toggle = Toggle("T", false);
    EXPECT_EQ(MarkAlpha(toggle), 0.0f); // set at once on enable
    toggle->markTransition = MarkTransition::Instant;
    toggle->set_isChecked(true);
    EXPECT_EQ(MarkAlpha(toggle), 1.0f);

    toggle->markTransition = MarkTransition::Fade;
    g_FrameTime = 0.05f;
    g_ScaledFrameTime = 0.0f;
    toggle->set_isChecked(false); // over 0.1 s of unscaled time
    EXPECT_NEAR(MarkAlpha(toggle), 0.5f, 1e-5f);
    Frame();
    EXPECT_NEAR(MarkAlpha(toggle), 0.0f, 1e-5f);
    log.Take();

    // An animation wrote isChecked; the mark still shows off: the written state is applied.
    toggle->isChecked = true;
    toggle->OnDidApplyAnimationProperties();
    EXPECT_EQ(log.Take(), Strings{"T:1"});
    EXPECT_TRUE(toggle->isChecked);
    Frame(3);
    EXPECT_NEAR(MarkAlpha(toggle), 1.0f, 1e-5f);
    toggle->OnDidApplyAnimationProperties(); // agrees now: nothing
    EXPECT_EQ(log.Take(), Strings{});
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace ButtonAndToggleTesting
