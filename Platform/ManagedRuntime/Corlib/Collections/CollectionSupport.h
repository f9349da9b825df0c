// What every collection of the class library shares: the length limit and growth rule, the
// exceptions collections raise, and the version-checked enumeration (the managed enumerator
// object and the C++ range-for iterator) over any collection that can step a cursor.
// Collections, like their managed counterparts, are used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/Interfaces.h"

namespace mr {

// The longest collection: the longest managed array of the class library.
inline constexpr int32_t kMaxCollectionLength = 0x7FFFFFC7;

[[noreturn]] void ThrowArgumentOutOfRange(const char* parameterName, const char* message);
[[noreturn]] void ThrowArgumentNull(const char* parameterName);
[[noreturn]] void ThrowArgument(const char* message);
[[noreturn]] void ThrowInvalidOperation(const char* message);
// "Collection was modified; enumeration operation may not execute."
[[noreturn]] void ThrowCollectionModified();
[[noreturn]] void ThrowIndexArgument(const char* parameterName);  // "Index was out of range. ..."
[[noreturn]] void ThrowNegativeCount(const char* parameterName);
[[noreturn]] void ThrowInvalidOffset();  // an (index, count) pair that leaves the collection

// "The given key 'K' was not present in the dictionary." (KeyNotFoundException)
[[noreturn]] void ThrowKeyNotFound(String keyText);
// "An item with the same key has already been added. Key: K" (ArgumentException)
[[noreturn]] void ThrowDuplicateKey(String keyText);
// The target of CopyTo: null, a negative index or too little room for count items are errors.
void CheckCopyTarget(ArrayObject* array, int32_t index, int32_t count);

// A capacity asked for by a caller: negative is ArgumentOutOfRangeException, above the limit
// OutOfMemoryException.
void CheckCapacity(int64_t capacity);
// The capacity after growing one that is full to hold at least `needed` items: doubled, at least
// 4, at most the limit (OutOfMemoryException when even that is too small).
int32_t GrownCapacity(int32_t current, int64_t needed);
// index and count inside [0, size]: index >= 0, count >= 0, index + count <= size.
inline void CheckRange(int32_t index, int32_t count, int32_t size)
{
    if (index < 0)
        ThrowIndexArgument("index");
    if (count < 0)
        ThrowNegativeCount("count");
    if (size - index < count)
        ThrowInvalidOffset();
}

// Array.Empty<T>(): one empty array per element type, kept for the process.
Object* KeepForProcess(Object* object);
template <class T> Array<T> EmptyArray()
{
    static Object* const s_Empty = KeepForProcess(Array<T>::New(0).ObjectStart());
    return Array<T>::FromObject(s_Empty);
}

// Element types that can never hold a managed reference (their storage needs no clearing).
template <class T> inline constexpr bool kPlainElement = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, IntPtr>;

// The managed enumerator of a collection: checks the owner's version at every step, so that
// the step after a mutation throws InvalidOperationException. Owner::StepEnumeration(owner,
// cursor, out) gives the next item, owner->EnumerationVersion() the version. The class is nested
// in the owner's.
template <class Owner, class T> class CollectionEnumerator : public Object, public System::Collections::Generic::IEnumerator<T> {
    MR_CLASS(CollectionEnumerator, Object)
public:
    Ref<Owner> owner;
    int32_t cursor;
    int32_t version;
    int32_t state;  // 0 before the first step, 1 on an item, 2 after the end
    T current;

    static Ref<CollectionEnumerator> Make(Owner* o)
    {
        Ref<CollectionEnumerator> e = New<CollectionEnumerator>();
        e->owner = Ref<Owner>(o);
        e->version = o->EnumerationVersion();
        return e;
    }
    bool MoveNext() override
    {
        Owner* o = owner.operator->();
        if (o->EnumerationVersion() != version)
            ThrowCollectionModified();
        if (state != 2 && Owner::StepEnumeration(o, cursor, current)) {
            state = 1;
            return true;
        }
        state = 2;
        current = T{};
        return false;
    }
    T get_CurrentTyped() override { return current; }
    Ref<Object> get_Current() override
    {
        if (state != 1)
            ThrowInvalidOperation(state == 0 ? "Enumeration has not started. Call MoveNext." : "Enumeration already finished.");
        if constexpr (kIsHandle<T>)
            return Ref<Object>::FromObject(current.ObjectStart());
        else
            return Ref<Object>::FromObject(BoxValue(StorageClassOf<T>(), &current));
    }
    void Reset() override
    {
        if (owner->EnumerationVersion() != version)
            ThrowCollectionModified();
        cursor = 0;
        state = 0;
        current = T{};
    }
    void Dispose() override {}
};

// for (T x : collection): the same steps and version check as the managed enumerator.
template <class Owner, class T> class CollectionRange {
public:
    struct End {};
    class Iterator {
    public:
        explicit Iterator(Owner* o) : m_Owner(o), m_Version(o->EnumerationVersion()) { Step(); }
        const T& operator*() const { return m_Current; }
        Iterator& operator++()
        {
            if (m_Owner->EnumerationVersion() != m_Version) [[unlikely]]
                ThrowCollectionModified();
            Step();
            return *this;
        }
        bool operator!=(End) const { return m_More; }

    private:
        void Step() { m_More = Owner::StepEnumeration(m_Owner, m_Cursor, m_Current); }
        Owner* m_Owner;
        int32_t m_Version;
        int32_t m_Cursor = 0;
        bool m_More = false;
        T m_Current{};
    };
};

// The enumeration members every collection shares: IEnumerable`1 and IEnumerable through the
// version-checked enumerator, and begin()/end() for C++ range-for. Owner derives from it and
// provides StepEnumeration and EnumerationVersion.
template <class Owner, class T> class EnumerableCollection : public System::Collections::Generic::IEnumerable<T> {
public:
    using Enumerator = CollectionEnumerator<Owner, T>;
    using Range = CollectionRange<Owner, T>;

    Ref<System::Collections::Generic::IEnumerator<T>> GetEnumeratorTyped() override { return Enumerator::Make(Self()); }
    Ref<System::Collections::IEnumerator> GetEnumerator() override
    {
        return Ref<System::Collections::IEnumerator>::FromObject(Enumerator::Make(Self()).ObjectStart());
    }
    typename Range::Iterator begin() { return typename Range::Iterator(Self()); }
    typename Range::End end() { return {}; }

private:
    Owner* Self() { return static_cast<Owner*>(this); }
};

// Describes what EnumerableCollection gives a collection class C of items T.
template <class C, class T> void DescribeEnumeration(ClassBuilder<C>& c)
{
    using E = EnumerableCollection<C, T>;
    c.template Implements<System::Collections::Generic::IEnumerable<T>>().template Implements<System::Collections::IEnumerable>();
    c.template Method<&E::GetEnumeratorTyped>("GetEnumerator", Public).Virtual();
    c.template Method<&E::GetEnumerator>("GetEnumerator", Public).Virtual();
}

}  // namespace mr

MR_DESCRIBE_TEMPLATE((class... A), mr::CollectionEnumerator<A...>, c)
{
    using Owner = std::tuple_element_t<0, std::tuple<A...>>;
    using T = std::tuple_element_t<1, std::tuple<A...>>;
    using E = mr::CollectionEnumerator<Owner, T>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "Enumerator").GenericInstance({mr::StorageClassOf<T>()}).Sealed();
    c.template Implements<System::Collections::Generic::IEnumerator<T>>()
        .template Implements<System::Collections::IEnumerator>()
        .template Implements<System::IDisposable>();
    MR_FIELD(c, owner, mr::Private);
    MR_FIELD(c, cursor, mr::Private);
    MR_FIELD(c, version, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_FIELD(c, current, mr::Private);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    if constexpr (!std::is_same_v<T, mr::Ref<mr::Object>>)
        c.template Method<&E::get_CurrentTyped>("get_Current", mr::Public).Virtual();
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    mr::SetDeclaringClass(c.Class(), mr::ClassOf<Owner>());
}
