// Boxing: a boxed value is an object of the value type's class with the value at byte 16.
// Any attached thread may box and unbox.
#pragma once

#include "Platform/ManagedRuntime/ClassRecord.h"

#include <cstring>

namespace mr {

// The C++ form of every boxed value; its class word is the value type's record. Its ToString,
// Equals and GetHashCode are the value type's (Corlib/Primitives.cpp).
class BoxObject : public Object {
public:
    void* Value() { return reinterpret_cast<char*>(this) + kObjectHeaderSize; }
    String ToString() override;
    bool Equals(Ref<Object> other) override;
    int32_t GetHashCode() override;
};

// A box of the value class holding a copy of value (valueClass->m_ValueSize bytes).
Object* BoxValue(ManagedClass* valueClass, const void* value);
// The value inside o after the checks of unboxing: null gives NullReferenceException, another
// class InvalidCastException (an enum and its underlying type unbox as each other).
void* UnboxChecked(Object* o, ManagedClass* valueClass);
// True when target is a box whose class is valueClass.
bool IsBoxOf(const void* target, const ManagedClass* valueClass);

template <class T> Ref<Object> Box(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return Ref<Object>::FromObject(BoxValue(ClassOf<T>(), &value));
}

template <class T> T Unbox(Ref<Object> o)
{
    T value;
    std::memcpy(&value, UnboxChecked(o.ObjectStart(), ClassOf<T>()), sizeof(T));
    return value;
}

}  // namespace mr
