// OndrelEngine.GameObject: creation, adding components, the component queries, active state,
// layer, lookup by path and script messages; and OndrelEngine.NoAllocHelpers, which hands list
// queries the array behind a managed list. Also the generic component queries of Component that
// go through the game object. Attached threads (the members that reach the engine: the main thread).
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace OndrelEngine
{
class GameObject : public Object
{
    MR_CLASS(GameObject, Object)
public:
    void ctor();
    void ctor(mr::String name);
    // A null array throws NullReferenceException once the game object exists.
    void ctor(mr::String name, mr::Array<mr::Ref<System::Type>> components);

    static void Internal_CreateGameObject(mr::Ref<GameObject> self, mr::String name);
    mr::Ref<Component> AddComponent(mr::Ref<System::Type> componentType) { return Internal_AddComponentWithType(componentType); }
    mr::Ref<Component> Internal_AddComponentWithType(mr::Ref<System::Type> componentType);

    mr::Ref<Component> GetComponent(mr::Ref<System::Type> type);
    void GetComponentFastPath(mr::Ref<System::Type> type, mr::IntPtr resultSlot);
    mr::Ref<Component> GetComponentInChildren(mr::Ref<System::Type> type, bool includeInactive);
    mr::Ref<Component> GetComponentInParent(mr::Ref<System::Type> type);
    // A new array, or null once `resultList` was filled.
    mr::Ref<mr::Object> GetComponentsInternal(mr::Ref<System::Type> type, bool useSearchTypeAsArrayReturnType, bool recursive,
        bool includeInactive, bool reverse, mr::Ref<mr::Object> resultList);
    mr::Array<mr::Ref<Component>> GetComponents(mr::Ref<System::Type> type)
    {
        return mr::Cast<mr::Array<mr::Ref<Component>>>(GetComponentsInternal(type, false, false, true, false, nullptr));
    }

    mr::Ref<Transform> get_transform();
    int32_t get_layer();
    void set_layer(int32_t value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();

    void SendMessage(mr::String methodName, mr::Ref<mr::Object> value, SendMessageOptions options);
    void SendMessage(mr::String methodName, SendMessageOptions options) { SendMessage(methodName, nullptr, options); }

    static mr::Ref<GameObject> Find(mr::String name);

    template <class T>
    mr::Ref<T> GetComponent()
    {
        return GetComponentThroughFastPath<T>(*this);
    }
    template <class T>
    mr::Ref<T> GetComponentInChildren(bool includeInactive)
    {
        return mr::Cast<T>(mr::Ref<mr::Object>(GetComponentInChildren(mr::TypeOf<T>(), includeInactive)));
    }
    template <class T>
    mr::Array<mr::Ref<T>> GetComponents()
    {
        return mr::Cast<mr::Array<mr::Ref<T>>>(GetComponentsInternal(mr::TypeOf<T>(), true, false, true, false, nullptr));
    }
    template <class T>
    mr::Array<mr::Ref<T>> GetComponentsInChildren(bool includeInactive)
    {
        return mr::Cast<mr::Array<mr::Ref<T>>>(GetComponentsInternal(mr::TypeOf<T>(), true, true, includeInactive, false, nullptr));
    }
    template <class T>
    void GetComponents(ListRef<mr::Ref<T>> results)
    {
        GetComponentsInternal(mr::TypeOf<T>(), false, false, true, false, results);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, ListRef<mr::Ref<T>> results)
    {
        GetComponentsInternal(mr::TypeOf<T>(), true, true, includeInactive, false, results);
    }
    template <class T>
    void GetComponentsInParent(bool includeInactive, ListRef<mr::Ref<T>> results)
    {
        GetComponentsInternal(mr::TypeOf<T>(), true, true, includeInactive, true, results);
    }
};

class NoAllocHelpers : public mr::Object
{
    MR_CLASS(NoAllocHelpers, mr::Object)
public:
    // The items array behind a managed List<T>, or null for a null list.
    static mr::Ref<mr::Object> ExtractArrayFromList(mr::Ref<mr::Object> list);
};

template <class T>
mr::Array<mr::Ref<T>> Component::GetComponents()
{
    return get_gameObject()->template GetComponents<T>();
}
template <class T>
mr::Array<mr::Ref<T>> Component::GetComponentsInChildren(bool includeInactive)
{
    return get_gameObject()->template GetComponentsInChildren<T>(includeInactive);
}
template <class T>
void Component::GetComponentsInChildren(bool includeInactive, ListRef<mr::Ref<T>> results)
{
    get_gameObject()->template GetComponentsInChildren<T>(includeInactive, results);
}
template <class T>
void Component::GetComponentsInParent(bool includeInactive, ListRef<mr::Ref<T>> results)
{
    get_gameObject()->template GetComponentsInParent<T>(includeInactive, results);
}
} // namespace OndrelEngine
