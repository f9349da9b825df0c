// One-dimensional managed arrays: a bounds pointer (null) at 16, the length at 24, elements
// at 32. mr::Array<E> is the typed reference; E is the element as stored (int32_t, Ref<T>,
// String, a value struct). Any attached thread may use them.
#pragma once

#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstring>

namespace mr {

class ArrayObject : public Object {
    MR_CLASS(ArrayObject, Object)
public:
    void* m_Bounds;
    uintptr_t m_Length;
    // elements follow at 32

    char* Elements() { return reinterpret_cast<char*>(this) + kArrayElementsOffset; }
    static constexpr uint32_t kArrayElementsOffset = 32;
};
static_assert(sizeof(ArrayObject) == 32);

// A new array of the element class; a negative length throws System.OverflowException.
ArrayObject* NewArray(ManagedClass* elementClass, int64_t length);
// Makes zeroed memory (at least 32 bytes plus the elements) an array of arrayClass.
ArrayObject* ConstructArrayIn(void* memory, ManagedClass* arrayClass, uintptr_t length);
[[noreturn]] void ThrowIndexOutOfRange();
[[noreturn]] void ThrowArrayTypeMismatch();
// Stores an object into a reference array, checking the element class.
void StoreArrayReference(ArrayObject* array, uintptr_t index, Object* value);

template <class E> ManagedClass* StorageClassOf();  // ClassBuilder.h

template <class E> struct ArrayElementTraits {
    static constexpr bool kIsReference = requires(E e) { e.ObjectStart(); };
};

// Assigning through [] into a reference array checks the element class (covariant arrays).
template <class E> class ArrayElementProxy {
public:
    ArrayElementProxy(ArrayObject* array, uintptr_t index) : m_Array(array), m_Index(index) {}
    ArrayElementProxy& operator=(const E& value)
    {
        StoreArrayReference(m_Array, m_Index, value.ObjectStart());
        return *this;
    }
    ArrayElementProxy& operator=(std::nullptr_t)
    {
        StoreArrayReference(m_Array, m_Index, nullptr);
        return *this;
    }
    operator E() const { return E::FromObject(Slot()); }
    E Get() const { return E::FromObject(Slot()); }
    auto operator->() const { return Get().operator->(); }

private:
    Object* Slot() const { return reinterpret_cast<Object**>(m_Array->Elements())[m_Index]; }
    ArrayObject* m_Array;
    uintptr_t m_Index;
};

template <class E> class Array {
public:
    using ArrayElement = E;
    Array() = default;
    Array(std::nullptr_t) {}
    explicit Array(ArrayObject* object) : m_Ptr(object) {}
    static Array FromObject(Object* object) { return Array(static_cast<ArrayObject*>(object)); }
    static Array New(int64_t length) { return Array(NewArray(StorageClassOf<E>(), length)); }

    ArrayObject* get() const { return m_Ptr; }
    Object* ObjectStart() const { return m_Ptr; }
    ArrayObject* operator->() const
    {
        if (!m_Ptr)
            ThrowNullReference();
        return m_Ptr;
    }
    operator Ref<Object>() const { return Ref<Object>::FromObject(m_Ptr); }
    explicit operator bool() const { return m_Ptr != nullptr; }
    friend bool operator==(Array a, std::nullptr_t) { return a.m_Ptr == nullptr; }

    int32_t get_Length() const { return static_cast<int32_t>(operator->()->m_Length); }

    // Bounds-checked element access (IndexOutOfRangeException).
    decltype(auto) operator[](int64_t index) const
    {
        ArrayObject* a = operator->();
        if (index < 0 || static_cast<uint64_t>(index) >= a->m_Length)
            ThrowIndexOutOfRange();
        if constexpr (ArrayElementTraits<E>::kIsReference)
            return ArrayElementProxy<E>(a, static_cast<uintptr_t>(index));
        else
            return reinterpret_cast<E*>(a->Elements())[index];
    }
    E* Data() const { return m_Ptr ? reinterpret_cast<E*>(m_Ptr->Elements()) : nullptr; }

private:
    ArrayObject* m_Ptr = nullptr;
};

// ---- the C++ type mapping ---------------------------------------------------------------
// Storage types (fields, elements, parameters by value) and the class each one stands for.

template <class E> struct StorageTraits {
    static ManagedClass* Class() { return ClassOf<E>(); }
    static constexpr bool kIsHandle = false;
};
// Raw pointers in managed objects are native handles: System.IntPtr to managed code.
template <class T> struct StorageTraits<T*> {
    static ManagedClass* Class() { return ClassOf<IntPtr>(); }
    static constexpr bool kIsHandle = false;
};
// A C array field (a string's first character, a fixed buffer) has its element's type.
template <class T, size_t N> struct StorageTraits<T[N]> {
    static ManagedClass* Class() { return StorageTraits<T>::Class(); }
    static constexpr bool kIsHandle = false;
};
template <class T> struct StorageTraits<Ref<T>> {
    static ManagedClass* Class() { return ClassOf<T>(); }
    static constexpr bool kIsHandle = true;
};
template <> struct StorageTraits<String> {
    static ManagedClass* Class() { return ClassOf<StringObject>(); }
    static constexpr bool kIsHandle = true;
};
template <class E> struct StorageTraits<Array<E>> {
    static ManagedClass* Class() { return ArrayClassOf(StorageClassOf<E>()); }
    static constexpr bool kIsHandle = true;
};

template <class E> ManagedClass* StorageClassOf() { return StorageTraits<E>::Class(); }
template <class E> inline constexpr bool kIsHandle = StorageTraits<E>::kIsHandle;

// The handle type for a managed class type T: String, Array<E> and Ref<T>.
template <class T> struct HandleOf {
    using Type = Ref<T>;
};
template <> struct HandleOf<String> {
    using Type = String;
};
template <> struct HandleOf<StringObject> {
    using Type = String;
};
template <class E> struct HandleOf<Array<E>> {
    using Type = Array<E>;
};
template <class T> using HandleOfT = typename HandleOf<T>::Type;
template <class T> ManagedClass* HandleClassOf()
{
    if constexpr (std::is_same_v<T, String>)
        return ClassOf<StringObject>();
    else if constexpr (requires { typename T::ArrayElement; })
        return StorageClassOf<T>();
    else
        return ClassOf<T>();
}

}  // namespace mr
