// OndrelEngine.UI.IndexedUniqueList<T>: a list paired with a map from item to index, for the sets
// the library walks by index and removes from often (the rebuild queues, the clip registry, the
// per-canvas graphic sets). Membership, index look-up, appending and removal take constant time;
// removal moves the last item into the gap, so only Sort restores an order. There is no C++
// range-for and the managed enumeration refuses: callers walk it by index. Main thread only.
#pragma once

#include "Managed/OndrelEngine/UI/UIAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine::UI
{
namespace IndexedUniqueListText
{
inline constexpr const char* kNoInsert = "An indexed unique list keeps no positional order: Insert is not supported.";
inline constexpr const char* kNoEnumeration = "An indexed unique list is walked by index from 0 to Count - 1, not enumerated.";
} // namespace IndexedUniqueListText

template <class T>
class IndexedUniqueList : public mr::Object,
                          public System::Collections::Generic::IEnumerable<T>
{
    MR_CLASS(IndexedUniqueList, mr::Object)
public:
    using ItemList = System::Collections::Generic::List<T>;
    using IndexMap = System::Collections::Generic::Dictionary<T, int32_t>;
    using Comparer = System::Collections::Generic::IEqualityComparer<T>;

    mr::Ref<ItemList> items;
    mr::Ref<IndexMap> indexOf;

    void ctor()
    {
        Base::ctor();
        items = mr::New<ItemList>();
        indexOf = mr::New<IndexMap>();
    }
    // Items compared by the given equality instead of the items' own (a set keyed by identity).
    void ctor(mr::Ref<Comparer> comparer)
    {
        Base::ctor();
        items = mr::New<ItemList>();
        indexOf = mr::New<IndexMap>(comparer);
    }

    int32_t get_Count() const { return items->get_Count(); }
    bool get_IsReadOnly() const { return false; }

    // Appends without a membership test: the caller knows the item is absent.
    void Add(T item)
    {
        items->Add(item);
        indexOf->Add(item, items->get_Count() - 1);
    }
    bool AddUnique(T item)
    {
        if (indexOf->ContainsKey(item))
            return false;
        Add(item);
        return true;
    }
    bool Remove(T item)
    {
        int32_t index = -1;
        if (!indexOf->TryGetValue(item, index))
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        T removed = items->get_Item(index);
        indexOf->Remove(removed);
        const int32_t last = items->get_Count() - 1;
        if (index != last)
        {
            T moved = items->get_Item(last);
            items->set_Item(index, moved);
            indexOf->set_Item(moved, index);
        }
        items->RemoveAt(last);
    }
    bool Contains(T item) { return indexOf->ContainsKey(item); }
    int32_t IndexOf(T item)
    {
        int32_t index = -1;
        return indexOf->TryGetValue(item, index) ? index : -1;
    }
    T get_Item(int32_t index) const { return items->get_Item(index); }
    // Replaces the item at the index; the value must not be held at another index.
    void set_Item(int32_t index, T value)
    {
        T previous = items->get_Item(index);
        indexOf->Remove(previous);
        items->set_Item(index, value);
        indexOf->set_Item(value, index);
    }
    void Clear()
    {
        items->Clear();
        indexOf->Clear();
    }
    void CopyTo(mr::Array<T> array, int32_t arrayIndex)
    {
        const int32_t count = items->get_Count();
        if (arrayIndex < 0 || int64_t(arrayIndex) + count > int64_t(array.get_Length()))
            mr::Throw<System::ArgumentException>(mr::String::FromUtf8("The array is too small for the list from the start index on."));
        for (int32_t i = 0; i < count; ++i)
            array[arrayIndex + i] = items->get_Item(i);
    }
    [[noreturn]] void Insert(int32_t, T) { mr::Throw<System::NotSupportedException>(mr::String::FromUtf8(IndexedUniqueListText::kNoInsert)); }
    mr::Ref<System::Collections::Generic::IEnumerator<T>> GetEnumeratorTyped() override
    {
        mr::Throw<System::NotImplementedException>(mr::String::FromUtf8(IndexedUniqueListText::kNoEnumeration));
    }
    mr::Ref<System::Collections::IEnumerator> GetEnumerator() override
    {
        mr::Throw<System::NotImplementedException>(mr::String::FromUtf8(IndexedUniqueListText::kNoEnumeration));
    }

    // Removes every item the predicate holds for; the item moved into a gap is tested next.
    void RemoveAll(mr::Ref<System::Predicate<T>> match)
    {
        int32_t i = 0;
        while (i < items->get_Count())
        {
            T item = items->get_Item(i);
            if (match->Invoke(item))
                Remove(item);
            else
                ++i;
        }
    }
    // Sorts the items (the list's own sort, safe with an inconsistent comparison), then maps every
    // item to its new index.
    void Sort(mr::Ref<System::Comparison<T>> comparison)
    {
        items->Sort(comparison);
        const int32_t count = items->get_Count();
        for (int32_t i = 0; i < count; ++i)
            indexOf->set_Item(items->get_Item(i), i);
    }
};
} // namespace OndrelEngine::UI

MR_DESCRIBE_TEMPLATE((class T), OndrelEngine::UI::IndexedUniqueList<T>, c)
{
    using L = OndrelEngine::UI::IndexedUniqueList<T>;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "IndexedUniqueList`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Implements<System::Collections::Generic::IEnumerable<T>>()
        .template Implements<System::Collections::IEnumerable>()
        .template ImplementsMetadataOnly<System::Collections::Generic::ICollection<T>>()
        .template ImplementsMetadataOnly<System::Collections::Generic::IList<T>>();
    MR_FIELD(c, items, mr::Private);
    MR_FIELD(c, indexOf, mr::Private);
    c.template Method<static_cast<void (L::*)()>(&L::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (L::*)(mr::Ref<typename L::Comparer>)>(&L::ctor)>(".ctor", mr::Public);
    MR_PROPERTY_GET(c, Count);
    MR_PROPERTY_GET(c, IsReadOnly);
    c.Property("Item", MR_METHOD(c, get_Item, mr::Public).Info(), MR_METHOD(c, set_Item, mr::Public).Info());
    MR_METHOD(c, Add, mr::Public);
    MR_METHOD(c, AddUnique, mr::Public);
    MR_METHOD(c, Remove, mr::Public);
    MR_METHOD(c, RemoveAt, mr::Public);
    MR_METHOD(c, Contains, mr::Public);
    MR_METHOD(c, IndexOf, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
    MR_METHOD(c, CopyTo, mr::Public);
    MR_METHOD(c, Insert, mr::Public);
    c.template Method<&L::GetEnumeratorTyped>("GetEnumerator", mr::Public).Virtual();
    MR_METHOD(c, GetEnumerator, mr::Public).Virtual();
    MR_METHOD(c, RemoveAll, mr::Public);
    MR_METHOD(c, Sort, mr::Public);
}
