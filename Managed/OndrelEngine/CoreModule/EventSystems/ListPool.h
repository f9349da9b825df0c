// OndrelEngine.EventSystems.ListPool<T>: reusable lists for dispatch, taken with Get and given back
// (emptied) with Release. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Stack.h"

namespace OndrelEngine::EventSystems
{
// Lends out lists from a static stack kept separately for each T, so that repeated dispatches can
// reuse them. Get pops a list or makes one, and Release empties it and pushes it back; the pool
// keeps no record of lists on loan.
template <class T>
class ListPool : public mr::Object
{
    MR_CLASS(ListPool, mr::Object)
public:
    using ListType = System::Collections::Generic::List<T>;
    using Pool = System::Collections::Generic::Stack<mr::Ref<ListType>>;
    struct Statics
    {
        mr::Ref<Pool> s_Pool;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().s_Pool = mr::New<Pool>(); }
    static mr::Ref<ListType> Get()
    {
        mr::Ref<Pool> pool = S().s_Pool;
        // The pool has no size limit: it grows to the number of lists in use at once, so three
        // nested Gets, once released, leave three.
        return pool->get_Count() > 0 ? pool->Pop() : mr::New<ListType>();
    }
    static void Release(mr::Ref<ListType> list)
    {
        if (!list)
            return;
        // Emptying here is what lets Get hand out a list without clearing it. Release a list once
        // and then drop it, since a second push would give two callers the same list.
        list->Clear();
        S().s_Pool->Push(list);
    }
};
} // namespace OndrelEngine::EventSystems

MR_DESCRIBE_TEMPLATE((class T), OndrelEngine::EventSystems::ListPool<T>, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.EventSystems", "ListPool`1").GenericInstance({mr::StorageClassOf<T>()});
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    c.StaticField("s_Pool", &OndrelEngine::EventSystems::ListPool<T>::StaticsStorage().s_Pool, mr::Private);
}
