// The call objects of script events: EventCall (a parameterless delegate), EventCall<T> (a
// delegate taking one T) and CachedArgumentCall<T> (a stored argument passed whatever the event
// passes). A call whose delegate targets a destroyed engine object is skipped silently. The
// delegate field changes by compare-and-swap (safe against concurrent adds); invoking belongs to
// the main thread.
#pragma once

#include <cstring>

#include "Managed/OndrelEngine/CoreModule/Attributes/AttributeHelperEngine.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"
#include "Platform/ManagedRuntime/Event.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

namespace OndrelEngine::Events
{
using MethodInfoRef = mr::Ref<System::Reflection::MethodInfo>;
using ArgumentArray = mr::Array<mr::Ref<mr::Object>>;

class ActionDelegate : public mr::Delegate<void()>
{
    MR_CLASS(ActionDelegate, MulticastDelegate)
};

class EventCallBase : public mr::Object
{
    MR_CLASS(EventCallBase, mr::Object)
public:
    void ctor() { Base::ctor(); }
    // ArgumentNullException naming the first null, the target first.
    void ctor(mr::Ref<mr::Object> target, MethodInfoRef function);

    virtual void Invoke(ArgumentArray) {}
    virtual bool Find(mr::Ref<mr::Object>, MethodInfoRef) { return false; }
    // What a parameterless event runs: the call with the event's (empty) argument array;
    // EventCall runs without arguments.
    virtual void InvokeFromEvent(ArgumentArray emptyArguments) { Invoke(emptyArguments); }

    // A static method or a target that is no engine object: true; an engine object only while alive.
    static bool AllowInvoke(mr::Ref<System::Delegate> d);

protected:
    // AllowInvoke with the target's class test kept for the delegate last seen (the delegate
    // field changes only through add and remove, which make a new delegate). Only a new
    // delegate's class test is made out of line: the rest runs on every invocation.
    bool AllowInvokeCached(mr::Ref<System::Delegate> d)
    {
        if (d.ObjectStart() != m_CheckedDelegate.ObjectStart()) [[unlikely]]
            CheckDelegate(d);
        if (d.ObjectStart() == nullptr)
            return false;
        return m_EngineTarget.ObjectStart() == nullptr || m_EngineTarget->IsAlive();
    }
    // Keeps the delegate and its target when that is an engine object.
    void CheckDelegate(mr::Ref<System::Delegate> d);

    mr::Ref<System::Delegate> m_CheckedDelegate;
    mr::Ref<OndrelEngine::Object> m_EngineTarget; // the checked delegate's target when an engine object

    static bool FindIn(mr::Ref<System::Delegate> d, mr::Ref<mr::Object> targetObj, MethodInfoRef method);
};

template <class... T>
class EventCall;

template <>
class EventCall<> : public EventCallBase
{
    MR_CLASS(EventCall, EventCallBase)
public:
    mr::Event<ActionDelegate> callback;

    // An ActionDelegate made for target and method (InvalidCastException when another type comes back).
    void ctor(mr::Ref<mr::Object> target, MethodInfoRef method);
    void ctor(mr::Ref<ActionDelegate> action)
    {
        Base::ctor();
        add_callback(action);
    }
    void add_callback(mr::Ref<ActionDelegate> value) { callback.Add(value); }
    void remove_callback(mr::Ref<ActionDelegate> value) { callback.Remove(value); }

    void Invoke(ArgumentArray) override { Invoke(); }
    void Invoke()
    {
        mr::Ref<ActionDelegate> d = callback.Get();
        if (AllowInvokeCached(d))
            d->Invoke();
    }
    void InvokeFromEvent(ArgumentArray) override { Invoke(); }
    bool Find(mr::Ref<mr::Object> targetObj, MethodInfoRef method) override { return FindIn(callback.Get(), targetObj, method); }
};

namespace EventCallDetail
{
// The delegate for a reflected method taking a reference type the call's own T only stands for
// (a call closed over another engine class shares the code of the System.Object one).
template <class T>
void InvokeReflected(System::Delegate* self, T value)
{
    void* arguments[1] = {mr::ArgumentPointer<T>(value)};
    mr::InvokeMethodRecord(self->Method(), self->target.ObjectStart(), arguments);
}

// The one argument of an argument array as T: ArgumentException for a wrong count or class.
template <class T>
T ArgumentAs(ArgumentArray args)
{
    if (!args || args.get_Length() != 1)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8("Passed argument 'args' is invalid size. Expected size is 1"));
    mr::Ref<mr::Object> value = args[0];
    if constexpr (mr::kIsHandle<T>)
    {
        if (value && !mr::StorageClassOf<T>()->IsAssignableFrom(value->GetClass()))
            mr::Throw<System::ArgumentException>(mr::String::FromUtf8("Passed argument 'args[0]' is of the wrong type."));
        return T::FromObject(value.ObjectStart());
    }
    else
    {
        if (!value || value->GetClass() != mr::StorageClassOf<T>())
            mr::Throw<System::ArgumentException>(mr::String::FromUtf8("Passed argument 'args[0]' is of the wrong type."));
        T result;
        std::memcpy(static_cast<void*>(&result), static_cast<mr::BoxObject*>(value.ObjectStart())->Value(), sizeof(T));
        return result;
    }
}
} // namespace EventCallDetail

template <class T>
class EventCall<T> : public EventCallBase
{
    MR_CLASS(EventCall, EventCallBase)
public:
    using Callback = System::Action<T>;
    mr::Event<Callback> callback;

    void ctor(mr::Ref<mr::Object> target, MethodInfoRef method)
    {
        Base::ctor(target, method);
        callback.Add(MakeCallback(target, method));
    }
    void ctor(mr::Ref<Callback> action)
    {
        Base::ctor();
        callback.Add(action);
    }
    void add_callback(mr::Ref<Callback> value) { callback.Add(value); }
    void remove_callback(mr::Ref<Callback> value) { callback.Remove(value); }

    void Invoke(ArgumentArray args) override { Invoke(EventCallDetail::ArgumentAs<T>(args)); }
    virtual void Invoke(T value) { InvokeCallback(value); }
    // What Invoke(T) of this very class does, without the virtual hop: for callers that know the
    // call is of exactly this class (no derived class replaces Invoke).
    void InvokeCallback(T value)
    {
        mr::Ref<Callback> d = callback.Get();
        if (AllowInvokeCached(d))
            d->Invoke(value);
    }
    bool Find(mr::Ref<mr::Object> targetObj, MethodInfoRef method) override { return FindIn(callback.Get(), targetObj, method); }

private:
    static mr::Ref<Callback> MakeCallback(mr::Ref<mr::Object> target, MethodInfoRef method)
    {
        const mr::MethodInfo* record = method->GetRecord();
        if constexpr (mr::kIsHandle<T>)
        {
            if (record != nullptr && record->m_Parameters.size() == 1 && record->m_Parameters[0]->m_Class != mr::StorageClassOf<T>())
            {
                auto* d = static_cast<System::Delegate*>(mr::Allocate(mr::ClassOf<Callback>()));
                mr::InitializeDelegate(d, target.ObjectStart(), reinterpret_cast<void*>(&EventCallDetail::InvokeReflected<T>), record, true);
                return mr::Ref<Callback>::FromObject(d);
            }
        }
        return mr::Cast<Callback>(mr::Ref<mr::Object>(ScriptingUtils::CreateDelegate(method, mr::TypeOf<Callback>(), target)));
    }
};

template <class T>
class CachedArgumentCall : public EventCall<T>
{
    MR_CLASS(CachedArgumentCall, EventCall<T>)
public:
    T cachedArgument;

    void ctor(mr::Ref<OndrelEngine::Object> target, MethodInfoRef method, T argument)
    {
        Base::ctor(mr::Ref<mr::Object>(target), method);
        cachedArgument = argument;
    }
    // Both run with the stored argument, whatever was passed.
    void Invoke(ArgumentArray) override { Base::Invoke(cachedArgument); }
    void Invoke(T) override { Base::Invoke(cachedArgument); }
};
} // namespace OndrelEngine::Events

MR_DESCRIBE_TEMPLATE((class... T), OndrelEngine::Events::EventCall<T...>, c)
{
    using Call = OndrelEngine::Events::EventCall<T...>;
    using OndrelEngine::Events::MethodInfoRef;
    if constexpr (sizeof...(T) == 0)
    {
        c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "EventCall");
        c.template Method<static_cast<void (Call::*)(mr::Ref<OndrelEngine::Events::ActionDelegate>)>(&Call::ctor)>(".ctor", mr::Public);
        c.template Method<static_cast<void (Call::*)()>(&Call::Invoke)>("Invoke", mr::Public);
    }
    else
    {
        c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "EventCall`1").GenericInstance({mr::StorageClassOf<T>()...});
        c.template Method<static_cast<void (Call::*)(mr::Ref<typename Call::Callback>)>(&Call::ctor)>(".ctor", mr::Public);
        c.template Method<static_cast<void (Call::*)(T...)>(&Call::Invoke)>("Invoke", mr::Public).Virtual();
        if constexpr ((std::is_same_v<T, mr::Ref<mr::Object>> && ...))
            c.SharedForReferenceTypes();
    }
    c.template Field<decltype(Call::callback)>("callback", &Call::callback, MR_OFFSETOF(c, callback), mr::Private);
    c.template Method<static_cast<void (Call::*)(mr::Ref<mr::Object>, MethodInfoRef)>(&Call::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (Call::*)(OndrelEngine::Events::ArgumentArray)>(&Call::Invoke)>("Invoke", mr::Public).Virtual();
    c.template Method<&Call::Find>("Find", mr::Public).Virtual();
    c.template Method<&Call::add_callback>("add_callback", mr::Private);
    c.template Method<&Call::remove_callback>("remove_callback", mr::Private);
}

MR_DESCRIBE_TEMPLATE((class T), OndrelEngine::Events::CachedArgumentCall<T>, c)
{
    using Call = OndrelEngine::Events::CachedArgumentCall<T>;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "CachedArgumentCall`1").GenericInstance({mr::StorageClassOf<T>()});
    if constexpr (std::is_same_v<T, mr::Ref<mr::Object>>)
        c.SharedForReferenceTypes();
    c.template Field<T>("cachedArgument", &Call::cachedArgument, MR_OFFSETOF(c, cachedArgument), mr::Private);
    c.template Method<&Call::ctor>(".ctor", mr::Public);
}
