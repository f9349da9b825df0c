// OndrelEngine.UI.CheckToggle: the on/off control (check box, radio button). A primary click or a
// submit flips it, its check mark fades in or out, and valueChanged tells listeners the new state.
// CheckToggleGroup makes a set of toggles a radio group: when one member turns on the others turn
// off and, unless the group allows it, the last member that is on cannot be turned off. A toggle is
// a member of its group only while it is enabled and active. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"
#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"

namespace OndrelEngine::UI
{
enum class MarkTransition : int32_t
{
    Instant = 0, // the check mark shows or hides at once
    Fade = 1,    // it fades over 0.1 s of unscaled time
};

// Invoked with the toggle's new state.
class ToggleChangedEvent : public Events::OndrelEvent<bool>
{
    MR_CLASS(ToggleChangedEvent, Events::OndrelEvent<bool>)
public:
    void ctor() { Base::ctor(); }
};

class CheckToggleGroup;

class CheckToggle : public InteractiveControl, public PointerClickReceiver, public SubmitReceiver, public CanvasRebuildElement
{
    MR_CLASS(CheckToggle, InteractiveControl)
public:
    static constexpr float kMarkFade = 0.1f;

    MarkTransition markTransition;
    mr::Ref<UiGraphic> markGraphic;
    mr::Ref<CheckToggleGroup> toggleGroup;
    mr::Ref<ToggleChangedEvent> valueChanged;
    bool isChecked;

    void ctor()
    {
        markTransition = MarkTransition::Fade;
        valueChanged = mr::New<ToggleChangedEvent>();
        Base::ctor();
    }

    mr::Ref<CheckToggleGroup> get_toggleGroup() { return toggleGroup; }
    // Leaves the previous group and joins this one; the mark is shown at once.
    void set_toggleGroup(mr::Ref<CheckToggleGroup> value);
    bool get_isChecked() { return isChecked; }
    void set_isChecked(bool value) { SetChecked(value, true); }
    void SetChecked(bool value) { SetChecked(value, true); }
    // Nothing when the state already equals the value. Otherwise stores it, lets the group keep
    // its rule (a group that forbids all-off keeps its only checked member on and turns the others
    // off), shows the mark and, with notify, invokes valueChanged with the final state.
    void SetChecked(bool value, bool notify);
    // The opposite state, when active and interactable.
    void Flip();
    void ShowMark(bool instant);
    void JoinGroup(mr::Ref<CheckToggleGroup> group, bool store);

    void OnPointerClicked(mr::Ref<PointerEventRecord> record) override;
    void OnSubmitted(mr::Ref<UiEventRecord> record) override;

    // Engine messages.
    void OnEnable() override;
    void Start() override { ShowMark(true); }
    void OnDisable() override;
    // An animation may have written isChecked directly: the state the mark shows is taken as the
    // old one and the written one applied through SetChecked.
    void OnDidApplyAnimationProperties() override;

    // Rebuild element: nothing to rebuild.
    void RunRebuildPhase(CanvasRebuildPhase) override {}
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    mr::Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyed() override { return UiComponent::IsDestroyed(); }
};

class CheckToggleGroup : public UiComponent
{
    MR_CLASS(CheckToggleGroup, UiComponent)
public:
    using ToggleList = System::Collections::Generic::List<mr::Ref<CheckToggle>>;

    bool allowAllOff;
    mr::Ref<ToggleList> members; // in the order the toggles joined

    void ctor()
    {
        members = mr::New<ToggleList>();
        Base::ctor();
    }

    bool get_allowAllOff() { return allowAllOff; }
    void set_allowAllOff(bool value) { allowAllOff = value; }
    void AddMember(mr::Ref<CheckToggle> toggle);
    void RemoveMember(mr::Ref<CheckToggle> toggle);
    // Every other member off, in join order. A listener may leave or join the group meanwhile: the
    // walk goes over the members as they were when it began.
    void NotifyChecked(mr::Ref<CheckToggle> toggle);
    // An argument error naming the toggle and the group when the toggle is absent or not a member.
    void EnsureMember(mr::Ref<CheckToggle> toggle);
    bool AnyChecked();
    // The members that are on, in join order, as a new list.
    mr::Ref<ToggleList> CheckedMembers();
    // Every member off, whatever allowAllOff says (it is kept).
    void UncheckAll();
};
} // namespace OndrelEngine::UI
