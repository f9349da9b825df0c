// OndrelEngine.Events.OndrelEvent: the event type scripts and the UI library expose on components.
// Persistent listeners (serialized target, method name, argument mode and stored argument) run
// first in their stored order, then runtime listeners in the order they were added. A listener's
// exception propagates out of Invoke and the listeners after it do not run. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/InvokableCallList.h"
#include "Managed/OndrelEngine/CoreModule/ISerializationCallbackReceiver.h"

namespace OndrelEngine::Events
{
enum class ListenerMode : int32_t
{
    EventSignature = 0, // the method takes the event's own arguments
    NoArgument = 1,
    ObjectArgument = 2,
    IntArgument = 3,
    FloatArgument = 4,
    StringArgument = 5,
    BoolArgument = 6,
};

// In the player every state but Disabled runs.
enum class ListenerCallState : int32_t
{
    Disabled = 0,
    EditorAndPlayer = 1,
    PlayerOnly = 2,
};

class ListenerArguments : public mr::Object, public ISerializationCallbackReceiver
{
    MR_CLASS(ListenerArguments, mr::Object)
public:
    mr::Ref<OndrelEngine::Object> objectArgument;
    mr::String objectArgumentTypeName; // assembly-qualified
    int32_t intArgument;
    float floatArgument;
    mr::String stringArgument;
    bool boolArgument;

    void ctor() { Base::ctor(); }
    mr::Ref<OndrelEngine::Object> get_objectArgument() { return objectArgument; }
    mr::String get_objectArgumentTypeName() { return objectArgumentTypeName; }
    int32_t get_intArgument() { return intArgument; }
    float get_floatArgument() { return floatArgument; }
    mr::String get_stringArgument() { return stringArgument; }
    bool get_boolArgument() { return boolArgument; }
    // Both tidy the stored type name (TidyAssemblyTypeName).
    void OnBeforeSerialize() override { TidyAssemblyTypeName(); }
    void OnAfterDeserialize() override { TidyAssemblyTypeName(); }
    void TidyAssemblyTypeName();
    // The name without its version, culture and key parts; an engine module's assembly becomes
    // the engine's main assembly.
    static mr::String TidyTypeName(mr::String name);
};

class OndrelEventBase;

class PersistentListener : public mr::Object
{
    MR_CLASS(PersistentListener, mr::Object)
public:
    mr::Ref<OndrelEngine::Object> target;
    mr::String methodName;
    ListenerMode mode;
    mr::Ref<ListenerArguments> arguments;
    ListenerCallState callState;

    // Mode EventSignature, new arguments, state PlayerOnly.
    void ctor();
    mr::Ref<OndrelEngine::Object> get_target() { return target; }
    mr::String get_methodName() { return methodName; }
    ListenerMode get_mode() { return mode; }
    mr::Ref<ListenerArguments> get_arguments() { return arguments; }
    // A live target and a method name.
    bool IsValid();
    // The call for the event, or null (disabled, no method found, unknown mode).
    mr::Ref<EventCallBase> GetRuntimeCall(mr::Ref<OndrelEventBase> theEvent);
};

using PersistentListenerList = System::Collections::Generic::List<mr::Ref<PersistentListener>>;

class PersistentListenerGroup : public mr::Object
{
    MR_CLASS(PersistentListenerGroup, mr::Object)
public:
    mr::Ref<PersistentListenerList> listeners;

    void ctor();
    void Initialize(mr::Ref<InvokableCallList> callList, mr::Ref<OndrelEventBase> theEvent);
};

class OndrelEventBase : public mr::Object, public ISerializationCallbackReceiver
{
    MR_CLASS(OndrelEventBase, mr::Object)
public:
    mr::Ref<InvokableCallList> calls;
    mr::Ref<PersistentListenerGroup> persistentCalls;
    mr::String typeName;
    bool callsDirty;

    void ctor();
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;

    void DirtyPersistentCalls();
    void RebuildPersistentCallsIfNeeded();
    void AddCall(mr::Ref<EventCallBase> call) { calls->AddListener(call); }
    void RemoveListener(mr::Ref<mr::Object> targetObj, MethodInfoRef method) { calls->RemoveListener(targetObj, method); }
    // Runtime listeners only; persistent listeners stay.
    void RemoveAllListeners() { calls->Clear(); }
    mr::Ref<CallList> PrepareInvoke();
    // PrepareInvoke with its two change tests made here: while nothing changed since the last
    // preparation, the prepared list is handed out without a call.
    mr::Ref<CallList> PreparedCalls()
    {
        InvokableCallList* list = calls.get();
        if (!callsDirty && list != nullptr && !list->m_NeedsUpdate)
            return list->m_ExecutingCalls;
        return PrepareInvoke();
    }

    MethodInfoRef FindMethod(mr::Ref<PersistentListener> listener);
    MethodInfoRef FindMethod(mr::String name, mr::Ref<mr::Object> listener, ListenerMode mode, mr::Ref<System::Type> argumentType);
    virtual MethodInfoRef FindMethod_Impl(mr::String, mr::Ref<mr::Object>) { return nullptr; }
    virtual mr::Ref<EventCallBase> GetDelegate(mr::Ref<mr::Object>, MethodInfoRef) { return nullptr; }
    // From the runtime type of obj up to (not including) System.Object: the first method of that
    // name and parameter types (public or not, instance) whose parameters agree with
    // argumentTypes on being primitive.
    static MethodInfoRef GetValidMethodInfo(mr::Ref<mr::Object> obj, mr::String functionName, mr::Array<mr::Ref<System::Type>> argumentTypes);
    static mr::Ref<EventCallBase> GetObjectCall(mr::Ref<OndrelEngine::Object> target, MethodInfoRef method, mr::Ref<ListenerArguments> arguments);
    // The stored type name resolved: with the core module appended when it names no assembly,
    // then as written; else OndrelEngine.Object.
    static mr::Ref<System::Type> ResolveArgumentType(mr::Ref<ListenerArguments> arguments);
    mr::String ToString() override;
};

template <class... T>
class OndrelEvent;

template <>
class OndrelEvent<> : public OndrelEventBase
{
    MR_CLASS(OndrelEvent, OndrelEventBase)
public:
    ArgumentArray invokeArray; // made on first need

    void ctor()
    {
        invokeArray = nullptr;
        Base::ctor();
    }
    void AddListener(mr::Ref<ActionDelegate> call) { AddCall(GetDelegate(call)); }
    void RemoveListener(mr::Ref<ActionDelegate> call) { Base::RemoveListener(call->get_Target(), call->get_Method()); }
    using Base::RemoveListener;
    static mr::Ref<EventCallBase> GetDelegate(mr::Ref<ActionDelegate> action) { return mr::New<EventCall<>>(action); }
    mr::Ref<EventCallBase> GetDelegate(mr::Ref<mr::Object> target, MethodInfoRef theFunction) override
    {
        return mr::New<EventCall<>>(target, theFunction);
    }
    MethodInfoRef FindMethod_Impl(mr::String name, mr::Ref<mr::Object> targetObj) override
    {
        return GetValidMethodInfo(targetObj, name, mr::Array<mr::Ref<System::Type>>::New(0));
    }
    void Invoke();
};

template <class T>
class OndrelEvent<T> : public OndrelEventBase
{
    MR_CLASS(OndrelEvent, OndrelEventBase)
public:
    ArgumentArray invokeArray; // one element, made on first need

    void ctor()
    {
        invokeArray = nullptr;
        Base::ctor();
    }
    void AddListener(mr::Ref<System::Action<T>> call) { AddCall(mr::New<EventCall<T>>(call)); }
    void RemoveListener(mr::Ref<System::Action<T>> call) { Base::RemoveListener(call->get_Target(), call->get_Method()); }
    using Base::RemoveListener;
    mr::Ref<EventCallBase> GetDelegate(mr::Ref<mr::Object> target, MethodInfoRef theFunction) override
    {
        return mr::New<EventCall<T>>(target, theFunction);
    }
    MethodInfoRef FindMethod_Impl(mr::String name, mr::Ref<mr::Object> targetObj) override
    {
        mr::Array<mr::Ref<System::Type>> types = mr::Array<mr::Ref<System::Type>>::New(1);
        types[0] = mr::TypeObjectOf(mr::StorageClassOf<T>());
        return GetValidMethodInfo(targetObj, name, types);
    }
    void Invoke(T arg) { RunCalls(PreparedCalls(), 0, arg); }
    // Runs the calls of the prepared list from index first on. The count is read again each
    // step: a listener that invokes this event again rebuilds the list.
    void RunCalls(mr::Ref<CallList> list, int32_t first, T arg)
    {
        mr::ManagedClass* const typedClass = TypedCallClass();
        for (int32_t i = first; i < list->get_Count(); ++i)
        {
            mr::Ref<EventCallBase> call = list->get_Item(i);
            // A call of exactly the event's own call class (the usual one) needs no test of the
            // class hierarchy, and being of no derived class it is run directly.
            if (call.ObjectStart() != nullptr && call.ObjectStart()->GetClass() == typedClass)
                static_cast<EventCall<T>*>(call.get())->EventCall<T>::Invoke(arg);
            else if (mr::Ref<EventCall<T>> typed = mr::As<EventCall<T>>(call))
                typed->Invoke(arg);
            else if (mr::Ref<EventCall<>> plain = mr::As<EventCall<>>(call))
                plain->Invoke();
            else
            {
                if (!invokeArray)
                    invokeArray = ArgumentArray::New(1);
                invokeArray[0] = mr::Ref<mr::Object>::FromObject(mr::BoxArgument(arg));
                call->Invoke(invokeArray);
            }
        }
    }
    // The class of EventCall<T>, taken once.
    static mr::ManagedClass* TypedCallClass()
    {
        static mr::ManagedClass* const typedClass = mr::ClassOf<EventCall<T>>();
        return typedClass;
    }
};
} // namespace OndrelEngine::Events

MR_DESCRIBE_TEMPLATE((class... T), OndrelEngine::Events::OndrelEvent<T...>, c)
{
    using E = OndrelEngine::Events::OndrelEvent<T...>;
    if constexpr (sizeof...(T) == 0)
    {
        c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "OndrelEvent").Serializable();
        c.template Method<static_cast<void (E::*)(mr::Ref<OndrelEngine::Events::ActionDelegate>)>(&E::AddListener)>("AddListener", mr::Public);
        c.template Method<static_cast<void (E::*)(mr::Ref<OndrelEngine::Events::ActionDelegate>)>(&E::RemoveListener)>("RemoveListener", mr::Public);
        c.template Method<static_cast<void (E::*)()>(&E::Invoke)>("Invoke", mr::Public);
    }
    else
    {
        c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "OndrelEvent`1").GenericInstance({mr::StorageClassOf<T>()...}).Serializable();
        c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
        c.template Method<static_cast<void (E::*)(mr::Ref<System::Action<T...>>)>(&E::AddListener)>("AddListener", mr::Public);
        c.template Method<static_cast<void (E::*)(mr::Ref<System::Action<T...>>)>(&E::RemoveListener)>("RemoveListener", mr::Public);
        c.template Method<static_cast<void (E::*)(T...)>(&E::Invoke)>("Invoke", mr::Public);
    }
    c.template Field<OndrelEngine::Events::ArgumentArray>("invokeArray", &E::invokeArray, MR_OFFSETOF(c, invokeArray), mr::Private).NonSerialized();
    c.template Method<static_cast<void (E::*)()>(&E::ctor)>(".ctor", mr::Public);
}
