// OndrelEngine.UI.ListPool<T>: one static pool of growable lists per element type. A borrower takes
// a list with Get, uses it within one operation and gives it back with Release, which empties it
// and keeps its capacity. Main thread only.
#pragma once

#include "Managed/OndrelEngine/UI/Core/ObjectPool.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace OndrelEngine::UI
{
template <class T>
class ListPool : public mr::Object
{
    MR_CLASS(ListPool, mr::Object)
public:
    using ListType = System::Collections::Generic::List<T>;
    using Pool = ObjectPool<ListType>;
    struct Statics
    {
        mr::Ref<Pool> pool;
        mr::Ref<typename Pool::Callback> clearCallback;
    };
    MR_STATICS(Statics)
public:

    static void cctor()
    {
        Statics& s = StaticsStorage();
        s.clearCallback = mr::New<typename Pool::Callback>(mr::Bind<&ListPool::ClearList>());
        s.pool = mr::New<Pool>(nullptr, s.clearCallback);
    }
    // An empty list, reused when one is free.
    static mr::Ref<ListType> Get() { return S().pool->Get(); }
    static void Release(mr::Ref<ListType> list) { S().pool->Release(list); }
    static void ClearList(mr::Ref<ListType> list) { list->Clear(); }
};
} // namespace OndrelEngine::UI

MR_DESCRIBE_TEMPLATE((class T), OndrelEngine::UI::ListPool<T>, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ListPool`1").GenericInstance({mr::StorageClassOf<T>()});
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, pool, mr::Private);
    MR_STATIC_FIELD(c, clearCallback, mr::Private);
    MR_STATIC_METHOD(c, Get, mr::Public);
    MR_STATIC_METHOD(c, Release, mr::Public);
    MR_STATIC_METHOD(c, ClearList, mr::Public);
}
