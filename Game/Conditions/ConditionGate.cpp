/*
 * Combines the listed conditions into one boolean and switches the gate to it, at once or after a
 * delay. Start registers Bind, Bind fills the bound list and subscribes Evaluate to each
 * condition, and Evaluate then runs at every change. It compares the result of Combined with the
 * target of a waiting switch if there is one, otherwise with the current state. Apply stores the
 * new state and raises changed, reached directly or through the PendingSwitch coroutine.
 */
#include "Game/Conditions/ConditionGate.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
// The delayed switch: a wait of delay seconds, then the value captured when it was scheduled.
mr::Enumerator PendingSwitch(mr::Ref<ConditionGate> gate, float delay, bool value)
{
    mr::Ref<OndrelEngine::WaitForSeconds> wait = mr::New<OndrelEngine::WaitForSeconds>(delay);
    co_yield wait;
    gate->Apply(value);
}
} // namespace

void ConditionGate::cctor()
{
    StaticsStorage().doNothing = mr::New<System::Action<>>(mr::FromLambda([] {}));
}

void ConditionGate::ctor()
{
    conditions = mr::New<EntryList>();
    // The shared empty handler gives the event a subscriber before anything follows the gate.
    changed.Add(S().doNothing);
    bound = mr::New<BoundList>();
    Base::ctor();
}

void ConditionGate::Start()
{
    AppFlowManager::LockedSingletonInstance()->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&ConditionGate::Bind>(mr::Ref<ConditionGate>(this))));
}

void ConditionGate::Bind()
{
    // One delegate serves all the conditions: Evaluate need not know which one changed, because
    // Combined reads them again.
    mr::Ref<System::Action<>> evaluate = mr::New<System::Action<>>(mr::Bind<&ConditionGate::Evaluate>(mr::Ref<ConditionGate>(this)));
    const int32_t count = conditions ? conditions->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<Entry> entry = conditions->get_Item(i);
        if (!entry)
            continue;
        // A target that is no condition gives null here and is left out of bound, so it counts
        // neither for nor against the result.
        mr::Ref<IGameCondition> condition = mr::As<IGameCondition>(mr::Ref<mr::Object>(entry->target));
        if (!condition)
            continue;
        condition->add_Changed(evaluate);
        mr::Ref<BoundCondition> pair = mr::New<BoundCondition>();
        pair->condition = condition;
        pair->expected = entry->expected;
        bound->Add(pair);
    }
    // Conditions may already hold when they are bound; this call takes them in without waiting for
    // a first change.
    Evaluate();
}

bool ConditionGate::Combined()
{
    const int32_t count = bound->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<BoundCondition> pair = bound->get_Item(i);
        const bool matches = pair->condition->get_State() == pair->expected;
        if (anyMode && matches)
            return true;
        if (!anyMode && !matches)
            return false;
    }
    // No pair decided the result: in anyMode none matched, otherwise none failed. With two of
    // three pairs matching, anyMode has already returned true at the first match and all-mode
    // false at the mismatch.
    return !anyMode;
}

void ConditionGate::Evaluate()
{
    const bool result = Combined();
    // While a switch waits, state still has the old value, so the target is what counts. With
    // onDelay 2, a true result at 0 s is due at 2 s; another true at 1 s leaves that time alone,
    // while a false at 1 s stops the task and goes on to offDelay.
    if (TaskUtil::IsRunning(pendingTask))
    {
        if (result == pendingState)
            return;
        pendingTask->Stop();
    }
    else if (result == state)
        return;
    const float delay = result ? onDelay : offDelay;
    // Written as a negation so that a NaN delay also switches at once, as zero and negative ones
    // do.
    if (!(delay > 0.0f))
    {
        Apply(result);
        return;
    }
    // Must equal the value given to the coroutine, since later calls compare their result with it.
    pendingState = result;
    pendingTask = mr::New<Task>(Task::RoutineRef(PendingSwitch(mr::Ref<ConditionGate>(this), delay, result)), false, true);
}

void ConditionGate::Apply(bool value)
{
    if (logChanges)
        ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(this), value ? u"ConditionGate: switched on"_ms : u"ConditionGate: switched off"_ms);
    // Stored before the event is raised, so handlers that call get_State read the new value.
    state = value;
    changed.Invoke();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ConditionGate::Entry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Entry").Serializable();
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, expected, mr::Public);
    MR_CTOR(c, ctor);
}

// Not marked Serializable as Entry is: Bind creates these pairs at run time from the entries.
MR_DESCRIBE(Brelloq::ConditionGate::BoundCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "BoundCondition");
    MR_FIELD(c, condition, mr::Public);
    MR_FIELD(c, expected, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::ConditionGate, c)
{
    using G = Brelloq::ConditionGate;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConditionGate").Nested<G::Entry>().Nested<G::BoundCondition>();
    c.Implements<Brelloq::IGameCondition>();
    MR_FIELD(c, onDelay, mr::Public);
    MR_FIELD(c, offDelay, mr::Public);
    MR_FIELD(c, anyMode, mr::Public);
    MR_FIELD(c, conditions, mr::Public);
    MR_FIELD(c, state, mr::Private);
    MR_FIELD(c, changed, mr::Private);
    MR_FIELD(c, bound, mr::Private);
    MR_FIELD(c, pendingTask, mr::Private);
    MR_FIELD(c, pendingState, mr::Private);
    MR_FIELD(c, logChanges, mr::Public);
    MR_STATIC_FIELD(c, doNothing, mr::Private);
    MR_CTOR(c, ctor);
    c.Property("State", MR_METHOD(c, get_State, mr::Public).Virtual().Info(), MR_METHOD(c, set_State, mr::Public).Info());
    MR_METHOD(c, add_Changed, mr::Public).Virtual();
    MR_METHOD(c, remove_Changed, mr::Public).Virtual();
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Bind, mr::Public);
    MR_METHOD(c, Evaluate, mr::Public);
    MR_METHOD(c, Apply, mr::Public);
}
