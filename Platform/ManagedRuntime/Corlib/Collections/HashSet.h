// System.Collections.Generic.HashSet`1: a set under EqualityComparer<T>.Default or a given
// IEqualityComparer`1, enumerated in insertion order (the table of Dictionary`2). Every mutation
// advances the version; the next enumeration step after one throws InvalidOperationException.
// Used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/HashedTable.h"

namespace System::Collections::Generic {

// Has the field names HashedTable works with, hashCode, next and key, and no value.
template <class T> struct HashSetSlot {
    int32_t hashCode;  // -1: removed
    // Index + 1 of the next slot in the bucket, 0 at the end, so 1 leads to slot 0.
    int32_t next;
    T key;
};

template <class T> class HashSet : public mr::Object, public mr::EnumerableCollection<HashSet<T>, T> {
    MR_CLASS(HashSet, mr::Object)
public:
    using Slot = HashSetSlot<T>;

    // HashedTable reads and writes these six fields by name. Both arrays are null until the first
    // Append builds them.
    mr::Array<int32_t> _buckets;
    mr::Array<Slot> _entries;
    // Slots used, removed ones included; it drops when a rebuild compacts the table or Clear
    // empties it.
    int32_t _count;
    int32_t _removed;
    int32_t _version;
    mr::Ref<IEqualityComparer<T>> _comparer;

    void ctor() { mr::Object::ctor(); }
    void ctor(mr::Ref<IEqualityComparer<T>> comparer)
    {
        mr::Object::ctor();
        // The default comparer is kept as null, which sends lookups down the table's direct path.
        if (comparer.ObjectStart() != EqualityComparer<T>::get_Default().ObjectStart())
            _comparer = comparer;
    }

    int32_t get_Count() { return _count - _removed; }
    // False when an equal item is already there.
    bool Add(T item)
    {
        // Append does not check for an equal item, so this search is what keeps the items unique.
        // A refused item leaves the version alone, and a running enumeration can go on.
        if (mr::HashedTable::Find(this, item) >= 0)
            return false;
        mr::HashedTable::Append(this, item);
        ++_version;
        return true;
    }
    bool Remove(T item)
    {
        // The slot is marked and cleared but still counts in _count, which is why get_Count
        // subtracts _removed.
        if (!mr::HashedTable::Remove(this, item))
            return false;
        ++_version;
        return true;
    }
    // A null item is not rejected here; it goes on to the hash and equality in use.
    bool Contains(T item) { return mr::HashedTable::Find(this, item) >= 0; }
    void Clear()
    {
        // Keeps the arrays for reuse, and the version advances even if the set was already empty.
        mr::HashedTable::Clear(this);
        ++_version;
    }

    int32_t EnumerationVersion() { return _version; }
    // cursor counts slots, removed ones included, and NextLive moves it past the slot it returns.
    static bool StepEnumeration(HashSet* set, int32_t& cursor, T& out)
    {
        int32_t i = mr::HashedTable::NextLive(set, cursor);
        if (i < 0)
            return false;
        out = mr::HashedTable::Entries(set)[i].key;
        return true;
    }
};

}  // namespace System::Collections::Generic

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::HashSetSlot<T>, c)
{
    // Described as a class named Slot nested in the HashSet of the same T.
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "Slot").GenericInstance({mr::StorageClassOf<T>()});
    MR_FIELD(c, hashCode, mr::Public);
    MR_FIELD(c, next, mr::Public);
    MR_FIELD(c, key, mr::Public);
    mr::SetDeclaringClass(c.Class(), mr::ClassOf<System::Collections::Generic::HashSet<T>>());
}

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::HashSet<T>, c)
{
    using H = System::Collections::Generic::HashSet<T>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "HashSet`1").GenericInstance({mr::StorageClassOf<T>()}).Serializable();
    mr::DescribeEnumeration<H, T>(c);
    c.template ImplementsMetadataOnly<System::Collections::Generic::ICollection<T>>();
    MR_FIELD(c, _buckets, mr::Private);
    MR_FIELD(c, _entries, mr::Private);
    MR_FIELD(c, _count, mr::Private);
    MR_FIELD(c, _removed, mr::Private);
    MR_FIELD(c, _version, mr::Private);
    MR_FIELD(c, _comparer, mr::Private);
    // The casts choose between the two ctor overloads.
    c.template Method<static_cast<void (H::*)()>(&H::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (H::*)(mr::Ref<System::Collections::Generic::IEqualityComparer<T>>)>(&H::ctor)>(".ctor", mr::Public);
    MR_PROPERTY_GET(c, Count);
    MR_METHOD(c, Add, mr::Public);
    MR_METHOD(c, Remove, mr::Public);
    MR_METHOD(c, Contains, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
}
