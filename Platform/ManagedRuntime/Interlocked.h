// System.Threading.Interlocked: atomic operations on managed fields (32- and 64-bit integers,
// references), sequentially consistent. Any thread may use them on fields it may reach.
#pragma once

#include "Platform/ManagedRuntime/ManagedArray.h"

#include <atomic>

namespace mr {

class Interlocked {
public:
    // Stores value when the location holds comparand; returns what it held before.
    static int32_t CompareExchange(int32_t& location, int32_t value, int32_t comparand) { return Cas(location, value, comparand); }
    static int64_t CompareExchange(int64_t& location, int64_t value, int64_t comparand) { return Cas(location, value, comparand); }
    // References (Ref<T>, String, Array<E>) compare by identity.
    template <class H>
        requires kIsHandle<H>
    static H CompareExchange(H& location, H value, H comparand)
    {
        return H::FromObject(Cas(Slot(location), value.ObjectStart(), comparand.ObjectStart()));
    }

    static int32_t Exchange(int32_t& location, int32_t value) { return std::atomic_ref<int32_t>(location).exchange(value); }
    static int64_t Exchange(int64_t& location, int64_t value) { return std::atomic_ref<int64_t>(location).exchange(value); }
    template <class H>
        requires kIsHandle<H>
    static H Exchange(H& location, H value)
    {
        return H::FromObject(std::atomic_ref<Object*>(Slot(location)).exchange(value.ObjectStart()));
    }

    // The new value; wraps around like unchecked managed arithmetic.
    static int32_t Increment(int32_t& location) { return Add(location, 1); }
    static int64_t Increment(int64_t& location) { return Add(location, 1); }
    static int32_t Decrement(int32_t& location) { return Add(location, -1); }
    static int64_t Decrement(int64_t& location) { return Add(location, -1); }
    static int32_t Add(int32_t& location, int32_t value)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(std::atomic_ref<int32_t>(location).fetch_add(value)) + static_cast<uint32_t>(value));
    }
    static int64_t Add(int64_t& location, int64_t value)
    {
        return static_cast<int64_t>(static_cast<uint64_t>(std::atomic_ref<int64_t>(location).fetch_add(value)) + static_cast<uint64_t>(value));
    }

private:
    template <class V> static V Cas(V& location, V value, V comparand)
    {
        std::atomic_ref<V>(location).compare_exchange_strong(comparand, value);
        return comparand;  // holds what was there, on success and failure alike
    }
    // A reference is one pointer to the object start.
    template <class H> static Object*& Slot(H& location)
    {
        static_assert(sizeof(H) == sizeof(Object*) && std::is_standard_layout_v<H>);
        return *reinterpret_cast<Object**>(&location);
    }
};

}  // namespace mr
