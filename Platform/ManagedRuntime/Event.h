// Events: one pointer-sized field holding a delegate of class D (or null), with the add and
// remove accessors of managed events. Add and Remove are lock-free (read, combine or remove,
// compare-and-swap, retry) and safe from any attached threads at once; Invoke reads the field once.
// An Event must live in managed memory: a field of a managed object, or in MR_STATICS.
#pragma once

#include "Platform/ManagedRuntime/Delegate.h"

#include <atomic>

namespace mr {

template <class D> class Event {
public:
    using DelegateType = D;

    Ref<D> Get() const { return Ref<D>::FromObject(Slot().load()); }
    // Plain assignment of the field (from inside the declaring class).
    void Set(Ref<D> value) { Slot().store(value.ObjectStart()); }
    explicit operator bool() const { return Slot().load() != nullptr; }

    void Add(Ref<D> handler) { Update(handler, &System::Delegate::Combine); }
    void Remove(Ref<D> handler) { Update(handler, &System::Delegate::Remove); }
    // From a binding (mr::Bind, mr::FromLambda): the delegate is made first.
    template <class B>
        requires kIsDelegateBinding<B>
    void Add(B binding)
    {
        Add(New<D>(binding));
    }
    template <class B>
        requires kIsDelegateBinding<B>
    void Remove(B binding)
    {
        Remove(New<D>(binding));
    }

    // Invokes the handlers; nothing (a zero result) when there are none.
    template <class... Args> typename D::Result Invoke(Args&&... args) const
    {
        Ref<D> handlers = Get();
        if constexpr (std::is_void_v<typename D::Result>) {
            if (handlers.ObjectStart())
                handlers->Invoke(std::forward<Args>(args)...);
        } else {
            if (!handlers.ObjectStart())
                return typename D::Result{};
            return handlers->Invoke(std::forward<Args>(args)...);
        }
    }

private:
    std::atomic_ref<Object*> Slot() const { return std::atomic_ref<Object*>(const_cast<Object*&>(m_Handlers)); }

    void Update(Ref<D> handler, Ref<System::Delegate> (*operation)(Ref<System::Delegate>, Ref<System::Delegate>))
    {
        std::atomic_ref<Object*> slot = Slot();
        Object* seen = slot.load();
        for (;;) {
            Object* next = operation(Ref<System::Delegate>::FromObject(seen), handler).ObjectStart();
            if (next && next->GetClass() != ClassOf<D>() && !ClassOf<D>()->IsAssignableFrom(next->GetClass()))
                ThrowInvalidCast(next->GetClass(), ClassOf<D>());
            if (slot.compare_exchange_weak(seen, next))
                return;
        }
    }

    Object* m_Handlers = nullptr;  // the delegate, or null
};

// An event field's managed type is its delegate class.
template <class D> struct StorageTraits<Event<D>> {
    static ManagedClass* Class() { return ClassOf<D>(); }
    static constexpr bool kIsHandle = false;
};

}  // namespace mr
