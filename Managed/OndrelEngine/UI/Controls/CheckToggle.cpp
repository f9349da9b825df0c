/*
 * Keeps a toggle's state, its check mark and its radio group in step, and describes the types to
 * the runtime. Clicks, submits, property writes and animated changes end in
 * CheckToggle::SetChecked, which stores the new state and then asks the group. The group answers
 * by calling SetChecked on its other members, so the two classes call into each other; this
 * settles because SetChecked returns at once when nothing changes. JoinGroup maintains membership
 * for the group setter, OnEnable and OnDisable.
 */
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"

namespace OndrelEngine::UI
{
namespace
{
// EnsureMember builds its message with this for a toggle that may be absent, so null gives the
// word "null" instead of a lookup on a missing object.
std::string ToggleOwnerName(mr::Ref<UiComponent> component)
{
    return IsNull(component) ? std::string("null") : component->get_gameObject()->get_name().ToUtf8();
}
} // namespace

void CheckToggle::set_toggleGroup(mr::Ref<CheckToggleGroup> value)
{
    // When an active toggle that is on enters a different group, this also turns the members
    // already there off.
    JoinGroup(value, true);
    ShowMark(true);
}

void CheckToggle::SetChecked(bool value, bool notify)
{
    if (isChecked == value)
        return;
    // The state is stored before the group is asked. While NotifyChecked turns the others off,
    // each of them calls AnyChecked and must find this toggle on; otherwise the last one would
    // turn itself back on.
    isChecked = value;
    if (!IsNull(toggleGroup) && IsActive())
    {
        // Example: A is the only member on, all-off is forbidden and A is set to false. AnyChecked
        // finds nobody, so A goes back to true and, with notify, listeners get true, although
        // false was asked for. If B were on, A would stay off.
        if (isChecked || (!toggleGroup->AnyChecked() && !toggleGroup->allowAllOff))
        {
            isChecked = true;
            toggleGroup->NotifyChecked(mr::Ref<CheckToggle>(this));
        }
    }
    ShowMark(markTransition == MarkTransition::Instant);
    if (notify)
    {
        UISystemProfilerApi::AddMarker(u"CheckToggle.valueChanged"_ms, mr::Ref<mr::Object>(this));
        // Passes the field, not the argument, because the group may have reversed the request.
        valueChanged->Invoke(isChecked);
    }
}

void CheckToggle::Flip()
{
    if (!IsActive() || !CanInteract())
        return;
    SetChecked(!isChecked, true);
}

void CheckToggle::ShowMark(bool instant)
{
    if (IsNull(markGraphic))
        return;
    // The last argument makes the fade ignore the time scale, so the mark still changes while the
    // game is paused.
    markGraphic->FadeAlpha(isChecked ? 1.0f : 0.0f, instant ? 0.0f : kMarkFade, true);
}

// Moves the membership from the current group to the given one. With store false the toggleGroup
// field is left alone: OnDisable passes null to leave the member list yet remember the group, and
// OnEnable passes the remembered group to enter it again, at the end of the list.
void CheckToggle::JoinGroup(mr::Ref<CheckToggleGroup> group, bool store)
{
    mr::Ref<CheckToggleGroup> old = toggleGroup;
    if (!IsNull(old))
        old->RemoveMember(mr::Ref<CheckToggle>(this));
    if (store)
        toggleGroup = group;
    // Joining comes before NotifyChecked, which throws for a toggle that is not a member.
    if (!IsNull(group) && IsActive())
        group->AddMember(mr::Ref<CheckToggle>(this));
    // On a plain re-enable group and old are the same object, so the other members are not
    // notified.
    if (!IsNull(group) && !SameObject(group, old) && isChecked && IsActive())
        group->NotifyChecked(mr::Ref<CheckToggle>(this));
}

void CheckToggle::OnPointerClicked(mr::Ref<PointerEventRecord> record)
{
    if (record->button == PointerButton::Left)
        Flip();
}

void CheckToggle::OnSubmitted(mr::Ref<UiEventRecord>)
{
    Flip();
}

void CheckToggle::OnEnable()
{
    Base::OnEnable();
    JoinGroup(toggleGroup, false);
    ShowMark(true);
}

void CheckToggle::OnDisable()
{
    // Leaves the member list only; toggleGroup stays set for the next OnEnable.
    JoinGroup(nullptr, false);
    Base::OnDisable();
}

void CheckToggle::OnDidApplyAnimationProperties()
{
    if (!IsNull(markGraphic))
    {
        // A mark in the middle of a fade counts as shown: only an alpha of about 0 reads as off.
        const bool shown = !Mathf::Approximately(markGraphic->get_canvasRenderer()->GetColor().a, 0.0f);
        if (isChecked != shown)
        {
            // SetChecked ignores a value equal to the current state, so the old state has to be
            // put back first. Example: the mark has alpha 1 and the animation wrote false;
            // isChecked becomes true again, and SetChecked(false, true) then runs the group rule,
            // the mark and the event.
            isChecked = shown;
            SetChecked(!shown, true);
        }
    }
    Base::OnDidApplyAnimationProperties();
}

void CheckToggleGroup::AddMember(mr::Ref<CheckToggle> toggle)
{
    // Keeps the list free of duplicates, so one Remove is enough to leave.
    if (!members->Contains(toggle))
        members->Add(toggle);
}

void CheckToggleGroup::RemoveMember(mr::Ref<CheckToggle> toggle)
{
    members->Remove(toggle);
}

void CheckToggleGroup::EnsureMember(mr::Ref<CheckToggle> toggle)
{
    if (IsNull(toggle) || !members->Contains(toggle))
    {
        const std::string text = "Toggle " + ToggleOwnerName(toggle) + " is not part of the toggle group " + ToggleOwnerName(mr::Ref<UiComponent>(this));
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8(text.c_str()));
    }
}

// The toggle passed in must already be on, as it is when SetChecked and JoinGroup call this: the
// members being turned off rely on AnyChecked finding it. Members that are already off return from
// SetChecked without an event.
void CheckToggleGroup::NotifyChecked(mr::Ref<CheckToggle> toggle)
{
    // Checked before a list is borrowed from the pool, so the exception leaves nothing to give
    // back.
    EnsureMember(toggle);
    mr::Ref<ToggleList> snapshot = ListPool<mr::Ref<CheckToggle>>::Get();
    for (int32_t i = 0; i < members->get_Count(); ++i)
        snapshot->Add(members->get_Item(i));
    // The snapshot goes back to the pool also when a listener throws.
    struct Return
    {
        mr::Ref<ToggleList> list;
        ~Return() { ListPool<mr::Ref<CheckToggle>>::Release(list); }
    } giveBack{snapshot};
    for (int32_t i = 0; i < snapshot->get_Count(); ++i)
    {
        mr::Ref<CheckToggle> member = snapshot->get_Item(i);
        if (SameObject(member, toggle))
            continue;
        member->SetChecked(false, true);
    }
}

bool CheckToggleGroup::AnyChecked()
{
    for (int32_t i = 0; i < members->get_Count(); ++i)
    {
        mr::Ref<CheckToggle> member = members->get_Item(i);
        if (member->isChecked)
            return !IsNull(member);
    }
    return false;
}

mr::Ref<CheckToggleGroup::ToggleList> CheckToggleGroup::CheckedMembers()
{
    // A fresh list, not a pooled one, so the caller may keep it.
    mr::Ref<ToggleList> result = mr::New<ToggleList>();
    for (int32_t i = 0; i < members->get_Count(); ++i)
        if (members->get_Item(i)->isChecked)
            result->Add(members->get_Item(i));
    return result;
}

void CheckToggleGroup::UncheckAll()
{
    const bool remembered = allowAllOff;
    // Without this the last member on would find no other one on and turn itself back on in
    // SetChecked.
    allowAllOff = true;
    mr::Ref<ToggleList> snapshot = ListPool<mr::Ref<CheckToggle>>::Get();
    for (int32_t i = 0; i < members->get_Count(); ++i)
        snapshot->Add(members->get_Item(i));
    // Puts the flag back and returns the list on leaving the function, also when a listener throws
    // out of the loop.
    struct Return
    {
        CheckToggleGroup* group;
        mr::Ref<ToggleList> list;
        bool allow;
        ~Return()
        {
            group->allowAllOff = allow;
            ListPool<mr::Ref<CheckToggle>>::Release(list);
        }
    } restore{this, snapshot, remembered};
    for (int32_t i = 0; i < snapshot->get_Count(); ++i)
        snapshot->get_Item(i)->SetChecked(false, true);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::MarkTransition, c)
{
    using M = OndrelEngine::UI::MarkTransition;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "MarkTransition");
    c.Value("Instant", M::Instant).Value("Fade", M::Fade);
}

MR_DESCRIBE(OndrelEngine::UI::ToggleChangedEvent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ToggleChangedEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::CheckToggle, c)
{
    using OndrelEngine::UI::CheckToggle;
    // The first three interfaces are the ones CheckToggle's declaration adds to
    // InteractiveControl.
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CheckToggle")
        .Implements<OndrelEngine::UI::PointerClickReceiver>()
        .Implements<OndrelEngine::UI::SubmitReceiver>()
        .Implements<OndrelEngine::UI::CanvasRebuildElement>()
        .Implements<OndrelEngine::UI::MoveReceiver>()
        .Implements<OndrelEngine::UI::PointerPressReceiver>()
        .Implements<OndrelEngine::UI::PointerReleaseReceiver>()
        .Implements<OndrelEngine::UI::PointerEnterReceiver>()
        .Implements<OndrelEngine::UI::PointerExitReceiver>()
        .Implements<OndrelEngine::UI::SelectReceiver>()
        .Implements<OndrelEngine::UI::DeselectReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_FIELD(c, markTransition, mr::Public);
    MR_FIELD(c, markGraphic, mr::Public);
    MR_FIELD(c, toggleGroup, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, valueChanged, mr::Public);
    MR_FIELD(c, isChecked, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, toggleGroup);
    // Setting the property goes through SetChecked and notifies; writing the field of the same
    // name changes the bare state, which is the case OnDidApplyAnimationProperties handles.
    MR_PROPERTY(c, isChecked);
    // The casts pick one overload each, since the bare name SetChecked would be ambiguous.
    c.Method<static_cast<void (CheckToggle::*)(bool)>(&CheckToggle::SetChecked)>("SetChecked", mr::Public);
    c.Method<static_cast<void (CheckToggle::*)(bool, bool)>(&CheckToggle::SetChecked)>("SetChecked", mr::Private);
    MR_METHOD(c, Flip, mr::Private);
    MR_METHOD(c, ShowMark, mr::Private);
    MR_METHOD(c, JoinGroup, mr::Private);
    MR_METHOD(c, OnPointerClicked, mr::Public).Virtual();
    MR_METHOD(c, OnSubmitted, mr::Public).Virtual();
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, Start, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnDidApplyAnimationProperties, mr::Protected).Virtual();
    MR_METHOD(c, RunRebuildPhase, mr::Public).Virtual();
    MR_METHOD(c, OnLayoutRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, OnGraphicRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, GetTransform, mr::Public).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::CheckToggleGroup, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CheckToggleGroup");
    MR_FIELD(c, allowAllOff, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, members, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, allowAllOff);
    MR_METHOD(c, AddMember, mr::Private);
    MR_METHOD(c, RemoveMember, mr::Private);
    MR_METHOD(c, NotifyChecked, mr::Public);
    MR_METHOD(c, EnsureMember, mr::Private);
    MR_METHOD(c, AnyChecked, mr::Public);
    MR_METHOD(c, CheckedMembers, mr::Public);
    MR_METHOD(c, UncheckAll, mr::Public);
}
