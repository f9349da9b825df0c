// OndrelEngine.EventSystems.HierarchyEvents: sends an event to the receivers on a game object and
// up its hierarchy, for the UI library and the game's scripts. A receiver's exception (or a
// receiver of the wrong type) is logged and the dispatch goes on. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/EventSystems/ListPool.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace OndrelEngine::EventSystems
{
// The receiver interfaces of the UI library derive from this one.
class IEventReceiver : public virtual mr::Interface
{
};

// What a handler of T does with one receiver and the event data.
template <class T>
class EventFunction : public mr::Delegate<void(mr::Ref<T>, mr::Ref<mr::Object>)>
{
    MR_CLASS(EventFunction, System::MulticastDelegate)
};

namespace HierarchyEventsText
{
inline constexpr const char* kNullResults = "The results list must not be null.";
inline constexpr const char* kResultsParameter = "results";
// {0}: the receiver type asked for, {1}: the receiver's class.
inline constexpr const char* kTypeMismatch = "Type {0} expected {1} received.";
} // namespace HierarchyEventsText

class HierarchyEvents : public mr::Object
{
    MR_CLASS(HierarchyEvents, mr::Object)
public:
    using ReceiverList = System::Collections::Generic::List<mr::Ref<IEventReceiver>>;
    using ComponentList = System::Collections::Generic::List<mr::Ref<Component>>;
    using TransformList = System::Collections::Generic::List<mr::Ref<Transform>>;

    // A T that is a Behaviour counts only while active and enabled.
    template <class T>
    static bool IsReceiver(mr::Ref<Component> component)
    {
        if (!mr::Is<T>(component))
            return false;
        if (mr::Ref<Behaviour> behaviour = mr::As<Behaviour>(component))
            return behaviour->get_isActiveAndEnabled();
        return true;
    }

    // ArgumentException for a null list; nothing for a null, destroyed or inactive game object.
    template <class T>
    static void CollectReceivers(mr::Ref<GameObject> gameObject, mr::Ref<ReceiverList> results)
    {
        if (!results)
            mr::Throw<System::ArgumentException>(mr::String::FromUtf8(HierarchyEventsText::kNullResults),
                mr::String::FromUtf8(HierarchyEventsText::kResultsParameter));
        if (OndrelEngine::Object::op_Equality(mr::Ref<OndrelEngine::Object>(gameObject), nullptr) || !gameObject->get_activeInHierarchy())
            return;
        mr::Ref<ComponentList> components = ListPool<mr::Ref<Component>>::Get();
        gameObject->template GetComponents<Component>(components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            mr::Ref<Component> component = components->get_Item(i);
            if (IsReceiver<T>(component))
                results->Add(mr::As<IEventReceiver>(component));
        }
        ListPool<mr::Ref<Component>>::Release(components);
    }

    // True when at least one receiver was found (also when its handler threw).
    template <class T>
    static bool SendToObject(mr::Ref<GameObject> target, mr::Ref<mr::Object> eventData, mr::Ref<EventFunction<T>> function)
    {
        mr::Ref<ReceiverList> receivers = ListPool<mr::Ref<IEventReceiver>>::Get();
        CollectReceivers<T>(target, receivers);
        for (int32_t i = 0; i < receivers->get_Count(); ++i)
        {
            mr::Ref<IEventReceiver> receiver = receivers->get_Item(i);
            mr::Ref<T> typed;
            try
            {
                typed = mr::Cast<T>(mr::Ref<mr::Object>::FromObject(receiver.ObjectStart()));
            }
            catch (const mr::MirrakExceptionWrapper& e)
            {
                mr::Ref<mr::Object> object = mr::Ref<mr::Object>::FromObject(receiver.ObjectStart());
                mr::String message = mr::String::Format(mr::String::FromUtf8(HierarchyEventsText::kTypeMismatch),
                    mr::TypeOf<T>()->get_Name(), object ? object->GetType()->get_Name() : mr::String::FromUtf8("null"));
                Debug::LogException(mr::New<System::Exception>(message, mr::Ref<System::Exception>::FromObject(e.Object())));
                continue;
            }
            try
            {
                function->Invoke(typed, eventData);
            }
            catch (const mr::MirrakExceptionWrapper& e)
            {
                Debug::LogException(mr::Ref<System::Exception>::FromObject(e.Object()));
            }
        }
        const int32_t count = receivers->get_Count();
        ListPool<mr::Ref<IEventReceiver>>::Release(receivers);
        return count > 0;
    }

    // NullReferenceException for a null chain; root's transform and each parent, upwards.
    static void CollectAncestors(mr::Ref<GameObject> root, mr::Ref<TransformList> chain);

    // The first object from root upwards that had a receiver; null when none. The chain list is
    // taken from the pool on each call, so a receiver that dispatches again cannot rewrite it.
    template <class T>
    static mr::Ref<GameObject> SendUpHierarchy(mr::Ref<GameObject> root, mr::Ref<mr::Object> eventData, mr::Ref<EventFunction<T>> function)
    {
        mr::Ref<TransformList> chain = ListPool<mr::Ref<Transform>>::Get();
        CollectAncestors(root, chain);
        mr::Ref<GameObject> found;
        for (int32_t i = 0; i < chain->get_Count(); ++i)
        {
            mr::Ref<GameObject> candidate = chain->get_Item(i)->get_gameObject();
            if (SendToObject<T>(candidate, eventData, function))
            {
                found = candidate;
                break;
            }
        }
        ListPool<mr::Ref<Transform>>::Release(chain);
        return found;
    }

    template <class T>
    static bool HasReceiver(mr::Ref<GameObject> gameObject)
    {
        mr::Ref<ReceiverList> receivers = ListPool<mr::Ref<IEventReceiver>>::Get();
        CollectReceivers<T>(gameObject, receivers);
        const int32_t count = receivers->get_Count();
        ListPool<mr::Ref<IEventReceiver>>::Release(receivers);
        return count > 0;
    }

    template <class T>
    static mr::Ref<GameObject> FindReceiverInParents(mr::Ref<GameObject> root)
    {
        if (OndrelEngine::Object::op_Equality(mr::Ref<OndrelEngine::Object>(root), nullptr))
            return nullptr;
        for (mr::Ref<Transform> t = root->get_transform(); OndrelEngine::Object::op_Inequality(mr::Ref<OndrelEngine::Object>(t), nullptr); t = t->get_parent())
        {
            mr::Ref<GameObject> candidate = t->get_gameObject();
            if (HasReceiver<T>(candidate))
                return candidate;
        }
        return nullptr;
    }
};
} // namespace OndrelEngine::EventSystems

MR_DESCRIBE_TEMPLATE((class T), OndrelEngine::EventSystems::EventFunction<T>, c)
{
    mr::DescribeDelegate(c);
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.EventSystems", "EventFunction`1").GenericInstance({mr::ClassOf<T>()});
}
