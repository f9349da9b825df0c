/*
 * Ties a managed object to an entry in the global GC handle table: the constructor makes the
 * entry, Target reads or replaces what it refers to, and the finalizer gives it back.
 */
#include "Platform/ManagedRuntime/Corlib/WeakReference.h"

#include <atomic>

MR_DESCRIBE(System::WeakReference, c)
{
    c.Name(mr::kCorlibImageName, "System", "WeakReference").Serializable().HasFinalizer();
    MR_FIELD(c, handle, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Target);
    MR_PROPERTY_GET(c, IsAlive);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
}

namespace System {

void WeakReference::ctor(mr::Ref<mr::Object> target)
{
    Base::ctor();
    handle = static_cast<int32_t>(mr::GcHandleTable::Global().NewWeak(target.ObjectStart(), false));
}

mr::Ref<mr::Object> WeakReference::get_Target()
{
    uint32_t h = static_cast<uint32_t>(std::atomic_ref<int32_t>(handle).load());
    // Without a handle, as after Finalize, the target reads as null.
    return mr::Ref<mr::Object>::FromObject(h ? mr::GcHandleTable::Global().GetTarget(h) : nullptr);
}

void WeakReference::set_Target(mr::Ref<mr::Object> target)
{
    uint32_t h = static_cast<uint32_t>(std::atomic_ref<int32_t>(handle).load());
    if (h)
        mr::GcHandleTable::Global().SetTarget(h, target.ObjectStart());
}

void WeakReference::Finalize()
{
    // Swapping in 0 hands the number to one caller, so a second run frees nothing and later target
    // calls no longer touch the entry.
    uint32_t h = static_cast<uint32_t>(std::atomic_ref<int32_t>(handle).exchange(0));
    if (h)
        mr::GcHandleTable::Global().Free(h);
}

}  // namespace System
