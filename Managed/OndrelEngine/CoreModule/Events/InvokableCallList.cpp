// OndrelEngine.Events.InvokableCallList's members and description; the call classes' shared members.
#include "Managed/OndrelEngine/CoreModule/Events/InvokableCallList.h"

namespace OndrelEngine::Events
{
// Holds the checks shared by the event calls and the list that decides which calls an event runs.
// A call binds a target and method to a delegate, tests before each run that an engine target is
// still alive, and can be found again by that pair. InvokableCallList keeps persistent and runtime
// calls apart; each change only marks the run list stale, and PrepareInvoke rebuilds it when next
// asked.
void EventCallBase::ctor(mr::Ref<mr::Object> target, MethodInfoRef function)
{
    Base::ctor();
    if (!target)
        mr::Throw<System::ArgumentNullException>(mr::String::FromUtf8("target"));
    if (!function)
        mr::Throw<System::ArgumentNullException>(mr::String::FromUtf8("function"));
}

bool EventCallBase::AllowInvoke(mr::Ref<System::Delegate> d)
{
    if (!d)
        return false;
    mr::Ref<mr::Object> target = d->get_Target();
    if (!target)
        return true;
    // An engine object's reference tests true only while it is alive.
    mr::Ref<OndrelEngine::Object> engineObject = mr::As<OndrelEngine::Object>(target);
    // ObjectStart separates "not an engine object" from "destroyed engine object". A plain truth
    // test would be false for both and would let a call on a destroyed target through.
    return engineObject.ObjectStart() == nullptr || engineObject->IsAlive();
}

// Sets both fields together, so m_EngineTarget always belongs to m_CheckedDelegate; a null
// delegate clears both. Only the class test is kept: AllowInvokeCached still asks IsAlive on each
// run, as the target can be destroyed later.
void EventCallBase::CheckDelegate(mr::Ref<System::Delegate> d)
{
    m_CheckedDelegate = d;
    m_EngineTarget = d.ObjectStart() != nullptr ? mr::As<OndrelEngine::Object>(d->get_Target()) : mr::Ref<OndrelEngine::Object>();
}

bool EventCallBase::FindIn(mr::Ref<System::Delegate> d, mr::Ref<mr::Object> targetObj, MethodInfoRef method)
{
    // Compares object identity, not liveness, so a listener whose target was destroyed can still
    // be found and removed. A null targetObj matches a delegate without a target.
    return d && d->get_Target().ObjectStart() == targetObj.ObjectStart() && d->get_Method().ObjectStart() == method.ObjectStart();
}

void EventCall<>::ctor(mr::Ref<mr::Object> target, MethodInfoRef method)
{
    // The base constructor throws on a null target or method, so no delegate is created from
    // either.
    Base::ctor(target, method);
    add_callback(mr::Cast<ActionDelegate>(mr::Ref<mr::Object>(ScriptingUtils::CreateDelegate(method, mr::TypeOf<ActionDelegate>(), target))));
}

void InvokableCallList::ctor()
{
    Base::ctor();
    m_PersistentCalls = mr::New<CallList>();
    m_RuntimeCalls = mr::New<CallList>();
    m_ExecutingCalls = mr::New<CallList>();
    m_NeedsUpdate = true;
}

void InvokableCallList::AddPersistentInvokableCall(mr::Ref<EventCallBase> call)
{
    m_PersistentCalls->Add(call);
    m_NeedsUpdate = true;
}

void InvokableCallList::AddListener(mr::Ref<EventCallBase> call)
{
    m_RuntimeCalls->Add(call);
    m_NeedsUpdate = true;
}

void InvokableCallList::RemoveListener(mr::Ref<mr::Object> targetObj, MethodInfoRef method)
{
    // Matches are gathered first and removed in one pass, so the index loop runs over an unchanged
    // list. With runtime calls a, b, c where a and c match, toRemove holds a and c, and only b
    // stays. Persistent calls are not searched.
    mr::Ref<CallList> toRemove = mr::New<CallList>();
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
    {
        mr::Ref<EventCallBase> call = m_RuntimeCalls->get_Item(i);
        if (call->Find(targetObj, method))
            toRemove->Add(call);
    }
    m_RuntimeCalls->RemoveAll(mr::New<System::Predicate<mr::Ref<EventCallBase>>>(
        mr::FromLambda([toRemove](mr::Ref<EventCallBase> call) { return toRemove->Contains(call); })));
    m_NeedsUpdate = true;
}

void InvokableCallList::Clear()
{
    m_RuntimeCalls->Clear();
    m_NeedsUpdate = true;
}

void InvokableCallList::ClearPersistent()
{
    m_PersistentCalls->Clear();
    m_NeedsUpdate = true;
}

mr::Ref<CallList> InvokableCallList::PrepareInvoke()
{
    if (m_NeedsUpdate)
    {
        // The list is refilled in place, so a caller still holding it from an earlier
        // PrepareInvoke sees the new content. Adding or removing a listener alone does not touch
        // it: the change shows at the next PrepareInvoke.
        m_ExecutingCalls->Clear();
        for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
            m_ExecutingCalls->Add(m_PersistentCalls->get_Item(i));
        for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
            m_ExecutingCalls->Add(m_RuntimeCalls->get_Item(i));
        m_NeedsUpdate = false;
    }
    return m_ExecutingCalls;
}
} // namespace OndrelEngine::Events

MR_DESCRIBE_DELEGATE(OndrelEngine::Events::ActionDelegate, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "ActionDelegate");
}

MR_DESCRIBE(OndrelEngine::Events::EventCallBase, c)
{
    using OndrelEngine::Events::EventCallBase;
    using OndrelEngine::Events::MethodInfoRef;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "EventCallBase");
    // Abstract only in the runtime description: the C++ class has default bodies for Invoke and
    // Find.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    // These two are a cache that CheckDelegate refills from the current delegate, so there is
    // nothing in them to save.
    MR_FIELD(c, m_CheckedDelegate, mr::Private).NonSerialized();
    MR_FIELD(c, m_EngineTarget, mr::Private).NonSerialized();
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::Ref<mr::Object>, MethodInfoRef));
    MR_METHOD(c, Invoke, mr::Public).Virtual();
    MR_METHOD(c, Find, mr::Public).Virtual();
    MR_STATIC_METHOD(c, AllowInvoke, mr::Protected);
}

MR_DESCRIBE(OndrelEngine::Events::InvokableCallList, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "InvokableCallList");
    MR_FIELD(c, m_PersistentCalls, mr::Private);
    MR_FIELD(c, m_RuntimeCalls, mr::Private);
    MR_FIELD(c, m_ExecutingCalls, mr::Private);
    MR_FIELD(c, m_NeedsUpdate, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, AddPersistentInvokableCall, mr::Public);
    MR_METHOD(c, AddListener, mr::Public);
    MR_METHOD(c, RemoveListener, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
    MR_METHOD(c, ClearPersistent, mr::Public);
    MR_METHOD(c, PrepareInvoke, mr::Public);
}
