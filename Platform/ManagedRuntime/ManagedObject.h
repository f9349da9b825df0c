// The managed object model: System.Object, managed references and allocation.
// Managed objects may be touched only by threads attached to the runtime (see ManagedThreads.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace System {
class Type;
}

namespace mr {

struct ManagedClass;
class Object;
class Interface;
class String;
class StringObject;

// The class record of a C++ managed type; a shell created on first use, described at start-up.
template <class T> ManagedClass* ClassOf();
template <class> struct Describer;          // MR_DESCRIBE specialises this
template <class> struct TemplateDescriber;  // MR_DESCRIBE_TEMPLATE specialises this
template <class> class ClassBuilder;

// System.IntPtr: a distinct type, since intptr_t is int64_t here.
struct IntPtr {
    intptr_t m_Value;
};

[[noreturn]] void ThrowNullReference();

// Managed interfaces derive (virtually) from mr::Interface and never from mr::Object.
class Interface {
public:
    virtual ~Interface() = default;
};

template <class T>
inline constexpr bool kIsInterface = std::is_base_of_v<Interface, T> && !std::is_base_of_v<Object, T>;

// Truth test of a reference: non-null. Engine-object wrappers specialise this so that a
// destroyed object tests false (their `==` against null follows).
template <class T> struct RefTruth {
    static bool Test(const Object* object) { return object != nullptr; }
};

// Interface subobject offsets, per interface and class record: one dynamic_cast per class,
// then a table probe. An entry packs (class record << 16) | offset into one atomic word.
template <class I> struct InterfaceCastCache {
    static constexpr uint32_t kSlots = 16;
    static inline std::atomic<uint64_t> s_Entries[kSlots] = {};
    static I* Cast(Object* o);
};

// A managed reference: one pointer to the object start, trivially copyable. For interface
// types it still holds the object start, so arrays, handles and native code see one form.
template <class T> class Ref {
public:
    using Element = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p)
    {
        if constexpr (kIsInterface<T>)
            m_Ptr = p ? dynamic_cast<Object*>(p) : nullptr;
        else
            m_Ptr = p;
    }
    template <class U>
        requires(!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>)
    Ref(Ref<U> other) : m_Ptr(other.ObjectStart()) {}

    // Wraps an object start without a type check (the runtime has already checked it).
    static Ref FromObject(Object* object) { Ref r; r.m_Ptr = object; return r; }

    T* get() const
    {
        if constexpr (kIsInterface<T>)
            return m_Ptr ? InterfaceCastCache<T>::Cast(m_Ptr) : nullptr;
        else
            return static_cast<T*>(m_Ptr);
    }
    Object* ObjectStart() const { return m_Ptr; }
    T* operator->() const
    {
        if (!m_Ptr)
            ThrowNullReference();
        return get();
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return RefTruth<T>::Test(m_Ptr); }
    friend bool operator==(Ref a, std::nullptr_t) { return !static_cast<bool>(a); }
    template <class U> bool operator==(Ref<U> other) const { return m_Ptr == other.ObjectStart(); }

private:
    Object* m_Ptr = nullptr;
};

// The plain reference test, never the engine-object one.
template <class A, class B> bool ReferenceEquals(Ref<A> a, Ref<B> b) { return a.ObjectStart() == b.ObjectStart(); }
template <class A> bool ReferenceEquals(Ref<A> a, std::nullptr_t) { return a.ObjectStart() == nullptr; }

// System.Object. Word 0 is the C++ dispatch table, word 1 the class record; fields follow at 16.
class Object {
public:
    virtual ~Object() = default;  // never run by the collector
    virtual String ToString();   // default: the full class name
    virtual bool Equals(Ref<Object> other);
    virtual int32_t GetHashCode();  // identity hash: the heap does not move objects
    virtual void Finalize() {}      // run on the finalizer thread for classes that register one
    ManagedClass* GetClass() const { return m_Class; }
    Ref<System::Type> GetType();  // the System.Type of the object's class (Corlib/Reflection/RuntimeType.cpp)
    void ctor() {}  // System.Object::.ctor

    using Base = void;
    using Self = Object;

private:
    friend struct ObjectAccess;
    ManagedClass* m_Class;
};
static_assert(sizeof(Object) == 16, "the managed object header is two words");

template <class I> I* InterfaceCastCache<I>::Cast(Object* o)
{
    uint64_t klass = reinterpret_cast<uintptr_t>(o->GetClass());
    std::atomic<uint64_t>& entry = s_Entries[(klass >> 4) % kSlots];
    uint64_t e = entry.load(std::memory_order_relaxed);
    if (e && (e >> 16) == klass)
        return reinterpret_cast<I*>(reinterpret_cast<char*>(o) + (e & 0xFFFF));
    I* i = dynamic_cast<I*>(o);
    if (i) {
        auto offset = reinterpret_cast<char*>(i) - reinterpret_cast<char*>(o);
        if (offset >= 0 && offset < 0x10000 && klass < (uint64_t(1) << 48))
            entry.store((klass << 16) | static_cast<uint64_t>(offset), std::memory_order_relaxed);
    }
    return i;
}

struct ObjectAccess {
    static void SetClass(Object* o, ManagedClass* k) { o->m_Class = k; }
};

// Zeroed object of the class with its dispatch table installed and no constructor run;
// throws System.OutOfMemoryException when the heap is exhausted.
Object* Allocate(ManagedClass* klass);
// As Allocate, but null for abstract or interface classes and on allocation failure.
Object* AllocateOrNull(ManagedClass* klass);

// Memory for an object whose C++ type is larger than its class's size (closures, sequences that
// keep arguments): zeroed scanned memory, constructed in place by the caller, who then sets the
// class word (ObjectAccess::SetClass). Throws System.OutOfMemoryException when exhausted.
void* AllocateObjectMemory(size_t size);

// new T(args...) of managed code: allocate, then run the managed constructor ctor(args...).
template <class T> T* AllocateInstance();  // ClassRecord.h

template <class T, class... A> Ref<T> New(A&&... args)
{
    T* object = AllocateInstance<T>();
    object->ctor(std::forward<A>(args)...);
    return Ref<T>(object);
}

// Inside a managed class: its base, itself, and access for the description.
#define MR_CLASS(T, ...)                              \
public:                                               \
    using Base = __VA_ARGS__;                         \
    using Self = T;                                   \
    template <class> friend struct ::mr::Describer;   \
    template <class> friend struct ::mr::TemplateDescriber; \
    template <class> friend class ::mr::ClassBuilder;       \
                                                      \
private:

}  // namespace mr
