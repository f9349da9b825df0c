// OndrelEngine.Component and OndrelEngine.Behaviour: wrappers of engine components. A component
// reaches its game object and transform and forwards the component queries to its game object;
// a behaviour can be switched on and off. The generic queries that go through the game object are
// defined in GameObject.h. Attached threads (the members that reach the engine: the main thread).
#pragma once

#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace OndrelEngine
{
class GameObject;
class Transform;

// Carried to the engine, which does not use it.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

template <class T>
using ListRef = mr::Ref<System::Collections::Generic::List<T>>;

// The generic GetComponent of components and game objects: the fast path writes its result into
// this frame's slot, and the result is returned as T without a further test.
template <class T, class Owner>
mr::Ref<T> GetComponentThroughFastPath(Owner& owner)
{
    mr::Ref<mr::Object> result;
    owner.GetComponentFastPath(mr::TypeOf<T>(), mr::IntPtr{reinterpret_cast<intptr_t>(&result)});
    return mr::Ref<T>::FromObject(result.ObjectStart());
}

class Component : public Object
{
    MR_CLASS(Component, Object)
public:
    void ctor() { Base::ctor(); }

    // The game object's Transform.
    mr::Ref<Transform> get_transform();
    mr::Ref<GameObject> get_gameObject();

    mr::Ref<Component> GetComponent(mr::Ref<System::Type> type);
    mr::Ref<Component> GetComponentInChildren(mr::Ref<System::Type> type, bool includeInactive);
    mr::Ref<Component> GetComponentInParent(mr::Ref<System::Type> type);
    void GetComponents(mr::Ref<System::Type> type, ListRef<mr::Ref<Component>> results) { GetComponentsForListInternal(type, results); }
    void SendMessage(mr::String methodName, mr::Ref<mr::Object> value, SendMessageOptions options);
    void SendMessage(mr::String methodName, mr::Ref<mr::Object> value) { SendMessage(methodName, value, SendMessageOptions::RequireReceiver); }

    // The result is written into the slot at resultSlot.
    void GetComponentFastPath(mr::Ref<System::Type> type, mr::IntPtr resultSlot);
    void GetComponentsForListInternal(mr::Ref<System::Type> searchType, mr::Ref<mr::Object> results);

    template <class T>
    mr::Ref<T> GetComponent()
    {
        return GetComponentThroughFastPath<T>(*this);
    }
    template <class T>
    void GetComponents(ListRef<mr::Ref<T>> results)
    {
        GetComponentsForListInternal(mr::TypeOf<T>(), results);
    }
    template <class T>
    mr::Array<mr::Ref<T>> GetComponents();
    template <class T>
    mr::Array<mr::Ref<T>> GetComponentsInChildren(bool includeInactive);
    template <class T>
    void GetComponentsInChildren(bool includeInactive, ListRef<mr::Ref<T>> results);
    template <class T>
    void GetComponentsInParent(bool includeInactive, ListRef<mr::Ref<T>> results);
};

class Behaviour : public Component
{
    MR_CLASS(Behaviour, Component)
public:
    void ctor() { Base::ctor(); }

    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};
} // namespace OndrelEngine
