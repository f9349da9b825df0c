/*
 * Holds scene behaviours that work on their own and meet mainly in the step calls of
 * GameBehaviourBase. Some act once at start, TimedActivator works from the frame clock, and the
 * router and the toggle step act when called, starting other steps through Activate.
 * StepEventRouter depends on a watcher list shared by all routers, which RefreshWatchers must have
 * filled before kinds 1 and 2 can tell the difference. Entries that are null or destroyed are
 * passed over, so arrays from scene data may have gaps.
 */
#include "Game/Behaviours/SmallSceneBehaviours.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
void TimedActivator::Update()
{
    const float now = OndrelEngine::Time::get_time();
    // The comparison is strict: with interval 1 and a last switch at 5.0, nothing happens at 6.0
    // but a frame at 6.01 switches.
    if (!(interval < now - lastSwitch))
        return;
    // Taken from the current time rather than advanced by interval, so a long frame causes one
    // switch and no burst of late ones. It is set before the count is tested, so an empty array
    // also waits a full interval before the next look.
    lastSwitch = now;
    const int32_t count = objects ? objects.get_Length() : 0;
    // With nothing to show nothing switches (the index of an empty array is never read).
    if (count == 0)
        return;
    // Switching everything off first also hides objects that were active in the scene from the
    // beginning, so at most one entry stays on.
    for (int32_t i = 0; i < count; ++i)
        if (mr::Ref<OndrelEngine::GameObject> entry = objects[i].Get(); IsLive(entry))
            entry->SetActive(false);
    // With three objects the order is 0, 1, 2, 0. The random draw may hit the object already
    // shown, which is then switched off and on again.
    if (sequential)
        current = current == count - 1 ? 0 : current + 1;
    else
        current = OndrelEngine::Random::Range(0, count);
    // The array can shrink between switches: with current 4 and a new count of 3 the step above
    // gives 5, which returns to 0 here.
    if (current < 0 || current >= count)
        current = 0;
    if (mr::Ref<OndrelEngine::GameObject> shown = objects[current].Get(); IsLive(shown))
        shown->SetActive(true);
}

void StepEventRouter::ctor()
{
    // Empty arrays rather than null; an empty filter lets every sender through.
    kindOneSteps = Steps::New(0);
    kindTwoSteps = Steps::New(0);
    kindZeroSteps = Steps::New(0);
    kindOneFilter = Senders::New(0);
    kindTwoFilter = Senders::New(0);
    kindZeroFilter = Senders::New(0);
    Base::ctor();
}

// Takes a snapshot: behaviours created later do not count as watchers until this is called again.
// The new list is filled completely before it replaces the shared one.
void StepEventRouter::RefreshWatchers()
{
    mr::Array<mr::Ref<GameBehaviourBase>> found = OndrelEngine::Object::FindObjectsOfType<GameBehaviourBase>();
    mr::Ref<WatcherList> watchers = mr::New<WatcherList>();
    for (int32_t i = 0; i < found.get_Length(); ++i)
        watchers->Add(found[i].Get());
    S().allWatchers = watchers;
}

void StepEventRouter::Route(mr::Ref<mr::Object> argument, int32_t kind, mr::Ref<OndrelEngine::Object> sender)
{
    // The callback hears of every event, including those that the kind or the filter stops further
    // down.
    if (routeCallback)
        routeCallback->Invoke(argument, kind, sender);
    // The search ends at the first live watcher that counts. Without a list the result is false,
    // so kind 1 stops and kind 2 goes on.
    bool watched = false;
    if (mr::Ref<WatcherList> watchers = S().allWatchers)
        for (int32_t i = 0; i < watchers->get_Count() && !watched; ++i)
            watched = IsLive(watchers->get_Item(i)) && IsWatching(watchers->get_Item(i));
    Steps steps;
    Senders filter;
    switch (kind)
    {
    case 0: steps = kindZeroSteps; filter = kindZeroFilter; break;
    case 1: if (!watched) return; steps = kindOneSteps; filter = kindOneFilter; break;
    case 2: if (watched) return; steps = kindTwoSteps; filter = kindTwoFilter; break;
    default: return;
    }
    // A null or empty filter admits any sender; otherwise the sender must itself be an entry, so
    // with A and B listed an event from C ends here.
    if (filter && filter.get_Length() > 0)
    {
        bool listed = false;
        for (int32_t i = 0; i < filter.get_Length() && !listed; ++i)
            listed = filter[i].Get() == sender;
        if (!listed)
            return;
    }
    for (int32_t i = 0; steps && i < steps.get_Length(); ++i)
        if (mr::Ref<GameBehaviourBase> step = steps[i].Get(); IsLive(step))
            step->Activate(argument, 0.0f);
}

bool StateToggleStep::CanActivate()
{
    // The base is asked last, so its check does not run at all when the target is gone or already
    // has the wanted state.
    if (!IsLive(switchTarget) || switchTarget->get_State() == WantedState() || !Base::CanActivate())
        return false;
    // Started before the state is written, so a follow step that looks at the target still sees
    // its old state. It receives this step's own argument.
    if (IsLive(followStep))
        followStep->Activate(stepArgument, 0.0f);
    switchTarget->set_State(WantedState());
    return true;
}

void ParentMessageRelay::Relay(mr::Ref<mr::Object> value)
{
    mr::Ref<OndrelEngine::Transform> parent = get_transform()->get_parent();
    // An object at the root of the scene has no parent, and the call below would have nothing to
    // go to.
    if (!parent)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ParentMessageRelay: the object has no parent to relay to"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    parent->SendMessage(u"OnChildRelay"_ms, value, static_cast<OndrelEngine::SendMessageOptions>(0));
}
void AnimatorSpeedRandomizer::Start()
{
    mr::Ref<OndrelEngine::Animator> animator = GetComponent<OndrelEngine::Animator>();
    if (!IsLive(animator))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"AnimatorSpeedRandomizer: the object has no animator"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // Drawn once, so the animator keeps this speed until something else sets it.
    animator->set_speed(speedRange.RandomValue());
}

void TextClearer::Start()
{
    // A missing text graphic is passed over silently, unlike the missing animator above.
    if (mr::Ref<OndrelEngine::UI::TextGraphic> text = GetComponent<OndrelEngine::UI::TextGraphic>(); IsLive(text))
        text->set_Text(u""_ms);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AnimatorSpeedRandomizer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnimatorSpeedRandomizer");
    MR_FIELD(c, speedRange, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

MR_DESCRIBE(Brelloq::TextClearer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TextClearer");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

MR_DESCRIBE(Brelloq::WeightedList, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WeightedList").Serializable();
    MR_FIELD(c, first, mr::Public);
    MR_FIELD(c, second, mr::Public);
    MR_FIELD(c, third, mr::Public);
    MR_FIELD(c, weight, mr::Public);
    MR_FIELD(c, entries, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::NamedPair, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "NamedPair");
    MR_FIELD(c, first, mr::Public);
    MR_FIELD(c, second, mr::Public);
    // The constructor crosses its arguments: built from (x, y), the pair holds y in first and x in
    // second.
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::ObjectFloatCallback, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ObjectFloatCallback");
}

MR_DESCRIBE(Brelloq::TimedActivator, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TimedActivator");
    MR_FIELD(c, objects, mr::Public);
    MR_FIELD(c, interval, mr::Public);
    MR_FIELD(c, sequential, mr::Public);
    MR_FIELD(c, lastSwitch, mr::Private);
    MR_FIELD(c, current, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}

MR_DESCRIBE(Brelloq::StepEventRouter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StepEventRouter");
    MR_FIELD(c, kindOneSteps, mr::Public);
    MR_FIELD(c, kindTwoSteps, mr::Public);
    MR_FIELD(c, kindZeroSteps, mr::Public);
    MR_FIELD(c, kindOneFilter, mr::Public);
    MR_FIELD(c, kindTwoFilter, mr::Public);
    MR_FIELD(c, kindZeroFilter, mr::Public);
    MR_STATIC_FIELD(c, allWatchers, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, RefreshWatchers, mr::Public);
    // Virtual, so a subclass can decide differently which watchers count without touching Route.
    MR_METHOD(c, IsWatching, mr::Public).Virtual();
    MR_METHOD(c, Route, mr::Public);
}

MR_DESCRIBE(Brelloq::StateToggleStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StateToggleStep");
    MR_FIELD(c, switchTarget, mr::Public);
    MR_FIELD(c, followStep, mr::Public);
    MR_CTOR(c, ctor);
    // A subclass that returns false here turns the step into one that switches its target off.
    MR_METHOD(c, WantedState, mr::Public).Virtual();
    MR_METHOD(c, CanActivate, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::ParentMessageRelay, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ParentMessageRelay");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Relay, mr::Public);
}
