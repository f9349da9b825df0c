// OndrelEngine.UI.EventDispatch: delivers one event kind to the enabled receivers on a game object
// (Execute), or to the nearest object from a root upward that has one (ExecuteUpward). Each
// receiver call is isolated: a managed exception it throws is logged and the next receiver runs.
// Only managed exceptions are caught, so a C++ fault still surfaces as one. Receivers may dispatch
// again; receiver lists come from a pool, so nested calls never share one. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Events/ReceiverInterfaces.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/Delegate.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::UI
{
// Calls the one operation of receiver interface R with a record.
template <class R>
class ReceiverCall : public mr::Delegate<void(mr::Ref<R>, mr::Ref<UiEventRecord>)>
{
    MR_CLASS(ReceiverCall, System::MulticastDelegate)
};

namespace EventDispatchText
{
// {0}: the record's class, {1}: the record class the kind takes.
inline constexpr const char* kWrongRecord = "Invalid type: {0} passed to event expecting {1}";
// {0}: the receiver interface, {1}: the component's class.
inline constexpr const char* kWrongReceiver = "Type {0} expected {1} received.";
inline constexpr const char* kNullResults = "The receiver list must not be null.";
inline constexpr const char* kResultsParameter = "results";
inline constexpr int32_t kAncestorCapacity = 30;
} // namespace EventDispatchText

class EventDispatch : public mr::Object
{
    MR_CLASS(EventDispatch, mr::Object)
public:
    using ReceiverList = System::Collections::Generic::List<mr::Ref<EventReceiver>>;
    using ComponentList = System::Collections::Generic::List<mr::Ref<Component>>;
    using TransformList = System::Collections::Generic::List<mr::Ref<Transform>>;

    struct Statics
    {
#define ONDREL_UI_CALL_FIELD(kind, R, operation, Record, call) mr::Ref<ReceiverCall<R>> call;
        ONDREL_UI_RECEIVER_KINDS(ONDREL_UI_CALL_FIELD)
#undef ONDREL_UI_CALL_FIELD
        mr::Ref<ObjectPool<ReceiverList>> receiverListPool;
        mr::Ref<System::Action<mr::Ref<ReceiverList>>> clearReceiverList;
        mr::Ref<TransformList> ancestorScratch; // shared by every ExecuteUpward
    };
    MR_STATICS(Statics)
public:

    static void cctor();

#define ONDREL_UI_CALL_GETTER(kind, R, operation, Record, call) \
    static mr::Ref<ReceiverCall<R>> get_##call() { return S().call; }
    ONDREL_UI_RECEIVER_KINDS(ONDREL_UI_CALL_GETTER)
#undef ONDREL_UI_CALL_GETTER

    // The record as a T; ArgumentException naming both classes when it is not one.
    template <class T>
    static mr::Ref<T> CastRecord(mr::Ref<UiEventRecord> record)
    {
        if (mr::Is<T>(record))
            return mr::Ref<T>::FromObject(record.ObjectStart());
        ThrowWrongRecord(record, mr::ClassOf<T>());
    }

    // A component implementing R counts; a behaviour only while active and enabled.
    template <class R>
    static bool IsEligibleReceiver(mr::Ref<Component> component)
    {
        if (!mr::Is<R>(component))
            return false;
        if (mr::Ref<Behaviour> behaviour = mr::As<Behaviour>(component); behaviour.ObjectStart())
            return behaviour->get_isActiveAndEnabled();
        return true;
    }

    // Appends the object's eligible receivers of R in component order; nothing for a null,
    // destroyed or inactive object. ArgumentException for a null list.
    template <class R>
    static void CollectReceivers(mr::Ref<GameObject> gameObject, mr::Ref<ReceiverList> results)
    {
        if (!results.ObjectStart())
            ThrowNullResults();
        if (IsNull(gameObject) || !gameObject->get_activeInHierarchy())
            return;
        mr::Ref<ComponentList> components = ListPool<mr::Ref<Component>>::Get();
        gameObject->template GetComponents<Component>(components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            mr::Ref<Component> component = components->get_Item(i);
            if (IsEligibleReceiver<R>(component))
                results->Add(mr::Ref<EventReceiver>::FromObject(component.ObjectStart()));
        }
        ListPool<mr::Ref<Component>>::Release(components);
    }

    // True when the target had at least one eligible receiver, also when every one threw.
    template <class R>
    static bool Execute(mr::Ref<GameObject> target, mr::Ref<UiEventRecord> record, mr::Ref<ReceiverCall<R>> call)
    {
        mr::Ref<ObjectPool<ReceiverList>> pool = S().receiverListPool;
        mr::Ref<ReceiverList> receivers = pool->Get();
        CollectReceivers<R>(target, receivers);
        for (int32_t i = 0; i < receivers->get_Count(); ++i)
        {
            mr::Ref<mr::Object> entry = mr::Ref<mr::Object>::FromObject(receivers->get_Item(i).ObjectStart());
            if (!mr::Is<R>(entry))
            {
                LogWrongReceiver(entry, mr::ClassOf<R>());
                continue;
            }
            try
            {
                call->Invoke(mr::Ref<R>::FromObject(entry.ObjectStart()), record);
            }
            catch (const mr::MirrakExceptionWrapper& e)
            {
                Debug::LogException(mr::Ref<System::Exception>::FromObject(e.Object()));
            }
        }
        const int32_t count = receivers->get_Count();
        pool->Release(receivers);
        return count > 0;
    }

    // Delivers to the first object from root upward with an eligible receiver of R; returns it.
    template <class R>
    static mr::Ref<GameObject> ExecuteUpward(mr::Ref<GameObject> root, mr::Ref<UiEventRecord> record, mr::Ref<ReceiverCall<R>> call)
    {
        mr::Ref<TransformList> chain = S().ancestorScratch;
        CollectAncestors(root, chain);
        for (int32_t i = 0; i < chain->get_Count(); ++i)
        {
            // A receiver may dispatch upward again and refill the shared chain: the candidate is
            // taken first, and the chain is not read again once a receiver ran.
            mr::Ref<GameObject> candidate = chain->get_Item(i)->get_gameObject();
            if (Execute<R>(candidate, record, call))
                return candidate;
        }
        return nullptr;
    }

    template <class R>
    static bool CanReceive(mr::Ref<GameObject> gameObject)
    {
        mr::Ref<ObjectPool<ReceiverList>> pool = S().receiverListPool;
        mr::Ref<ReceiverList> receivers = pool->Get();
        CollectReceivers<R>(gameObject, receivers);
        const int32_t count = receivers->get_Count();
        pool->Release(receivers);
        return count != 0;
    }

    // The first object from root upward with an eligible receiver of R, calling nothing.
    template <class R>
    static mr::Ref<GameObject> FindReceiverObject(mr::Ref<GameObject> root)
    {
        if (IsNull(root))
            return nullptr;
        for (mr::Ref<Transform> t = root->get_transform(); !IsNull(t); t = t->get_parent())
        {
            mr::Ref<GameObject> candidate = t->get_gameObject();
            if (CanReceive<R>(candidate))
                return candidate;
        }
        return nullptr;
    }

    // The root's transform and every ancestor, nearest first; empty for a null root.
    static void CollectAncestors(mr::Ref<GameObject> root, mr::Ref<TransformList> list);

private:
    [[noreturn]] static void ThrowWrongRecord(mr::Ref<UiEventRecord> record, mr::ManagedClass* expected);
    [[noreturn]] static void ThrowNullResults();
    static void LogWrongReceiver(mr::Ref<mr::Object> entry, mr::ManagedClass* expected);
};
} // namespace OndrelEngine::UI

MR_DESCRIBE_TEMPLATE((class R), OndrelEngine::UI::ReceiverCall<R>, c)
{
    mr::DescribeDelegate(c);
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ReceiverCall`1").GenericInstance({mr::ClassOf<R>()});
}
