// System.Collections.Generic.List`1: a growable array. Native code reads and fills lists in
// place (the items array right after the object header, then the size and the version), so the
// fields sit in an interface-free base at fixed offsets: items at 16, size at 24, version at 28.
// Every mutation advances the version; enumerating (GetEnumerator or C++ range-for) throws
// InvalidOperationException at the step after one, while indexing during a loop is allowed.
// A list is used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/Sort.h"
#include "Platform/ManagedRuntime/Enumerator.h"

#include <algorithm>

namespace System::Collections::Generic {

// Keeps the items in the first _size slots of a managed array and moves them to a larger array
// when it is full. Insertions and removals shift the tail with raw memory moves, then adjust _size
// and _version. Searches and bulk operations walk the same slots and may call back into managed
// delegates, which can change the list in mid-loop, so those loops either compare _version or read
// the fields again on each pass.
template <class T> class List;

// The fixed-offset fields of List`1.
template <class T> class ListFields : public mr::Object {
public:
    mr::Array<T> _items;  // never null: an empty list shares the empty array
    // Slots from _size up to the array's length are spare capacity and are not items.
    int32_t _size;
    int32_t _version;
};

template <class T> class List : public ListFields<T>, public mr::EnumerableCollection<List<T>, T> {
    MR_CLASS(List, mr::Object)
public:
    using ListFields<T>::_items;
    using ListFields<T>::_size;
    using ListFields<T>::_version;

    void ctor()
    {
        mr::Object::ctor();
        // The shared array has length zero, so the first Add finds the list full and allocates an
        // array of its own.
        _items = mr::EmptyArray<T>();
    }
    void ctor(int32_t capacity)
    {
        mr::Object::ctor();
        // Checked before allocating, so that a refused capacity never reaches Array::New.
        mr::CheckCapacity(capacity);
        _items = capacity == 0 ? mr::EmptyArray<T>() : mr::Array<T>::New(capacity);
    }
    void ctor(mr::Ref<IEnumerable<T>> collection)
    {
        if (!collection.ObjectStart())
            mr::ThrowArgumentNull("collection");
        // Has to come before AddRange, which reads the length of _items and so needs the empty
        // array in place.
        ctor();
        AddRange(collection);
    }

    int32_t get_Count() const { return _size; }
    int32_t get_Capacity() const { return _items.get()->m_Length; }
    // Below Count: ArgumentOutOfRangeException; above the limit: OutOfMemoryException.
    void set_Capacity(int32_t capacity)
    {
        if (capacity < _size)
            mr::ThrowArgumentOutOfRange("value", "capacity was less than the current size.");
        if (capacity == get_Capacity())
            return;
        // A negative capacity has already been refused, being below _size, so the upper limit is
        // what remains to be checked here.
        mr::CheckCapacity(capacity);
        mr::Array<T> items = capacity == 0 ? mr::EmptyArray<T>() : mr::Array<T>::New(capacity);
        // Copies the items in use, not the whole old array; they fit because capacity is at least
        // _size here. With capacity 0 the copy is zero bytes long.
        std::memcpy(static_cast<void*>(items.Data()), Items(), sizeof(T) * static_cast<size_t>(_size));
        // The items and their order are unchanged, so _version stays as it is and a running
        // enumeration may go on.
        _items = items;
    }

    T get_Item(int32_t index) const
    {
        if (index < 0 || index >= _size) [[unlikely]]
            mr::ThrowIndexArgument("index");
        return Items()[index];
    }
    void set_Item(int32_t index, T value)
    {
        if (index < 0 || index >= _size) [[unlikely]]
            mr::ThrowIndexArgument("index");
        Items()[index] = value;
        // Replacing an item counts as a mutation even though Count stays the same.
        ++_version;
    }
    // Returns the item by value, so changing the result does not change the list; writes go
    // through set_Item.
    T operator[](int32_t index) const { return get_Item(index); }

    void Add(T item)
    {
        // The list is full when _size equals the array length. The sum passed to Grow is 64 bits
        // wide, so adding one cannot overflow before GrownCapacity sees it.
        if (static_cast<uint32_t>(_size) >= _items.get()->m_Length) [[unlikely]]
            Grow(int64_t(_size) + 1);
        Items()[_size++] = item;
        ++_version;
    }
    void AddRange(mr::Ref<IEnumerable<T>> collection) { InsertRange(_size, collection); }
    void AddRange(mr::Array<T> items) { InsertRange(_size, items); }
    void Insert(int32_t index, T item)
    {
        // As unsigned, a negative index becomes a very large number, so one comparison refuses
        // both ends. An index equal to _size is accepted and appends.
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(_size))
            mr::ThrowArgumentOutOfRange("index", "Index must be within the bounds of the List.");
        if (static_cast<uint32_t>(_size) >= _items.get()->m_Length)
            Grow(int64_t(_size) + 1);
        // Taken after Grow, because Grow replaces the array and an earlier pointer would lead into
        // the old one.
        T* items = Items();
        // The ranges overlap, hence memmove. With five items and index 2, the three items in slots
        // 2 to 4 move to slots 3 to 5, which frees slot 2.
        std::memmove(static_cast<void*>(items + index + 1), items + index, sizeof(T) * static_cast<size_t>(_size - index));
        items[index] = item;
        ++_size;
        ++_version;
    }
    void InsertRange(int32_t index, mr::Ref<IEnumerable<T>> collection)
    {
        if (!collection.ObjectStart())
            mr::ThrowArgumentNull("collection");
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(_size))
            mr::ThrowIndexArgument("index");
        // Only an object whose class is exactly this List`1 takes the block copy; other sequences
        // are enumerated below.
        if (mr::Object* o = collection.ObjectStart(); o->GetClass() == mr::ClassOf<List>()) {
            // A copy first: the source may be this list.
            List* source = static_cast<List*>(o);
            InsertItems(index, source->ToArray());
            return;
        }
        int32_t at = index;
        // The length of the sequence is not known ahead, so each item is inserted on its own: the
        // tail shifts and _version advances once per item. If the sequence throws midway, the
        // items already inserted stay.
        for (T item : mr::Foreach(collection))
            Insert(at++, item);
    }
    void InsertRange(int32_t index, mr::Array<T> items)
    {
        if (!items)
            mr::ThrowArgumentNull("collection");
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(_size))
            mr::ThrowIndexArgument("index");
        InsertItems(index, items);
    }

    // The first item equal to item (EqualityComparer<T>.Default); false when there is none.
    bool Remove(T item)
    {
        int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        // Unlike Insert, this refuses an index equal to _size, since there is no item there to
        // remove.
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            mr::ThrowIndexArgument("index");
        RemoveRange(index, 1);
    }
    void RemoveRange(int32_t index, int32_t count)
    {
        mr::CheckRange(index, count, _size);
        // Removing nothing leaves _version alone, so it does not end an enumeration.
        if (count == 0)
            return;
        T* items = Items();
        // With six items, index 1 and count 2, the three items in slots 3 to 5 move down to slots
        // 1 to 3; _size becomes 4 and slots 4 and 5 are cleared.
        std::memmove(static_cast<void*>(items + index), items + index + count, sizeof(T) * static_cast<size_t>(_size - index - count));
        _size -= count;
        ClearItems(_size, count);
        ++_version;
    }
    // Removes every item the predicate accepts, keeping the others' order; the count removed.
    // A predicate that changes the list stops it (InvalidOperationException).
    int32_t RemoveAll(mr::Ref<Predicate<T>> match)
    {
        CheckPredicate(match);
        const int32_t version = _version;
        int32_t kept = 0;
        for (int32_t i = 0; i < _size; ++i) {
            T item = Items()[i];
            bool remove = match->Invoke(item);
            // Tested before the write below, since a predicate that changed the list may have
            // moved the items that i and kept refer to.
            if (version != _version)
                mr::ThrowCollectionModified();
            // Compacts in place: kept never passes i, so no unread item is overwritten. From 5, 6,
            // 7, 8 with the even ones removed, 7 moves to slot 1, kept ends at 2 and two slots are
            // cleared.
            if (!remove)
                Items()[kept++] = item;
        }
        int32_t removed = _size - kept;
        if (removed > 0) {
            ClearItems(kept, removed);
            _size = kept;
            ++_version;
        }
        return removed;
    }
    void Clear()
    {
        // Uses the old _size, so it must come before the reset. The array itself is kept, and so
        // is the capacity.
        ClearItems(0, _size);
        _size = 0;
        ++_version;
    }

    bool Contains(T item) const { return IndexOf(item) >= 0; }
    int32_t IndexOf(T item) const
    {
        const T* items = Items();
        for (int32_t i = 0; i < _size; ++i)
            if (mr::DefaultEquals(items[i], item))
                return i;
        return -1;
    }
    int32_t LastIndexOf(T item) const
    {
        const T* items = Items();
        for (int32_t i = _size - 1; i >= 0; --i)
            if (mr::DefaultEquals(items[i], item))
                return i;
        return -1;
    }
    T Find(mr::Ref<Predicate<T>> match) const
    {
        int32_t i = FindIndex(match);
        // Without a match the result is a zero or null T, which looks the same as a stored item of
        // that value; FindIndex tells the two apart.
        return i >= 0 ? Items()[i] : T{};
    }
    int32_t FindIndex(mr::Ref<Predicate<T>> match) const
    {
        CheckPredicate(match);
        // _size and Items() are read again on each pass, so a predicate that shrinks the list ends
        // the search early. There is no version check here, unlike in RemoveAll and ForEach.
        for (int32_t i = 0; i < _size; ++i)
            if (match->Invoke(Items()[i]))
                return i;
        return -1;
    }
    T FindLast(mr::Ref<Predicate<T>> match) const
    {
        CheckPredicate(match);
        // The predicate may shrink the list while i counts down, so i is compared with the current
        // _size; indexes past the new end are skipped.
        for (int32_t i = _size - 1; i >= 0; --i)
            if (i < _size && match->Invoke(Items()[i]))
                return Items()[i];
        return T{};
    }
    mr::Ref<List> FindAll(mr::Ref<Predicate<T>> match) const
    {
        CheckPredicate(match);
        mr::Ref<List> found = mr::New<List>();
        for (int32_t i = 0; i < _size; ++i) {
            // Copied before the call, so the item added is the one the predicate was shown, even
            // if it changes that slot.
            T item = Items()[i];
            if (match->Invoke(item))
                found->Add(item);
        }
        return found;
    }
    bool Exists(mr::Ref<Predicate<T>> match) const { return FindIndex(match) >= 0; }
    // Stops at the first item the predicate refuses; an empty list gives true.
    bool TrueForAll(mr::Ref<Predicate<T>> match) const
    {
        CheckPredicate(match);
        for (int32_t i = 0; i < _size; ++i)
            if (!match->Invoke(Items()[i]))
                return false;
        return true;
    }
    // Calls action on each item; an action that changes the list stops it (InvalidOperationException).
    void ForEach(mr::Ref<Action<T>> action)
    {
        if (!action.ObjectStart())
            mr::ThrowArgumentNull("action");
        int32_t version = _version;
        for (int32_t i = 0; i < _size; ++i) {
            action->Invoke(Items()[i]);
            // Runs after each call, the last included, so a change made while handling the final
            // item also throws.
            if (version != _version)
                mr::ThrowCollectionModified();
        }
    }

    void Sort()
    {
        mr::Array<T> sorted = _items;  // stays alive even if the comparison replaces it
        mr::StableSort(sorted.Data(), _size, mr::DefaultOrder<T>{});
        // Advances even when the items were already in order.
        ++_version;
    }
    void Sort(mr::Ref<Comparison<T>> comparison)
    {
        mr::Array<T> sorted = _items;  // stays alive even if the comparison replaces it
        // A null delegate throws ArgumentNullException, whereas a null comparer in the next
        // overload means the default order.
        mr::StableSortWith(sorted.Data(), _size, comparison);
        ++_version;
    }
    void Sort(mr::Ref<IComparer<T>> comparer)
    {
        mr::Array<T> sorted = _items;  // stays alive even if the comparison replaces it
        mr::StableSortWith(sorted.Data(), _size, comparer);
        ++_version;
    }
    void Reverse()
    {
        std::reverse(Items(), Items() + _size);
        ++_version;
    }

    mr::Array<T> ToArray() const
    {
        // The array is exactly _size long, without the spare capacity, and is separate from
        // _items, which InsertRange relies on.
        mr::Array<T> result = mr::Array<T>::New(_size);
        std::memcpy(static_cast<void*>(result.Data()), Items(), sizeof(T) * static_cast<size_t>(_size));
        return result;
    }
    mr::Ref<List> GetRange(int32_t index, int32_t count) const
    {
        mr::CheckRange(index, count, _size);
        mr::Ref<List> range = mr::New<List>(count);
        std::memcpy(static_cast<void*>(range->Items()), Items() + index, sizeof(T) * static_cast<size_t>(count));
        // The items were copied in directly rather than through Add, so the size has to be set by
        // hand; the constructor only reserved the room.
        range->_size = count;
        return range;
    }

    int32_t EnumerationVersion() const { return _version; }
    // The cursor is the index of the next item. At the end this returns false and leaves out
    // untouched; it does not look at _version itself.
    static bool StepEnumeration(List* list, int32_t& cursor, T& out)
    {
        if (static_cast<uint32_t>(cursor) >= static_cast<uint32_t>(list->_size))
            return false;
        out = list->Items()[cursor++];
        return true;
    }

private:
    // The pointer leads into the current array and goes stale once _items is replaced, so take it
    // again after Grow or a delegate call.
    T* Items() const { return reinterpret_cast<T*>(_items.get()->Elements()); }
    void Grow(int64_t needed)
    {
        // If the allocation throws, the list is unchanged, because _items is assigned last.
        // Advancing _version is left to the caller.
        mr::Array<T> items = mr::Array<T>::New(mr::GrownCapacity(get_Capacity(), needed));
        std::memcpy(static_cast<void*>(items.Data()), Items(), sizeof(T) * static_cast<size_t>(_size));
        _items = items;
    }
    void ClearItems(int32_t from, int32_t count)
    {
        // Slots of other than plain types are zeroed so that they do not go on holding references
        // to removed items. Plain values may stay behind, as they are past _size.
        if constexpr (!mr::kPlainElement<T>)
            std::memset(static_cast<void*>(Items() + from), 0, sizeof(T) * static_cast<size_t>(count));
    }
    // The callers have already checked the index and refused a null source.
    void InsertItems(int32_t index, mr::Array<T> source)
    {
        int32_t count = source.get_Length();
        if (count == 0)
            return;
        // Grows at most once for the whole block; the 64-bit sum cannot overflow.
        if (int64_t(_size) + count > get_Capacity())
            Grow(int64_t(_size) + count);
        T* items = Items();
        // With four items, index 1 and two new ones, slots 1 to 3 move to slots 3 to 5 and the new
        // items fill slots 1 and 2.
        std::memmove(static_cast<void*>(items + index + count), items + index, sizeof(T) * static_cast<size_t>(_size - index));
        std::memcpy(static_cast<void*>(items + index), source.Data(), sizeof(T) * static_cast<size_t>(count));
        _size += count;
        ++_version;
    }
    static void CheckPredicate(mr::Ref<Predicate<T>> match)
    {
        if (!match.ObjectStart())
            mr::ThrowArgumentNull("match");
    }
};

}  // namespace System::Collections::Generic

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::List<T>, c)
{
    using L = System::Collections::Generic::List<T>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "List`1").GenericInstance({mr::StorageClassOf<T>()}).Serializable();
    mr::DescribeEnumeration<L, T>(c);
    c.template ImplementsMetadataOnly<System::Collections::Generic::ICollection<T>>()
        .template ImplementsMetadataOnly<System::Collections::Generic::IList<T>>()
        .template ImplementsMetadataOnly<System::Collections::ICollection>()
        .template ImplementsMetadataOnly<System::Collections::IList>();
    MR_FIELD(c, _items, mr::Private);
    MR_FIELD(c, _size, mr::Private);
    MR_FIELD(c, _version, mr::Private);
    // ctor, AddRange and Sort are overloaded, so a cast to the exact signature selects the one to
    // record.
    c.template Method<static_cast<void (L::*)()>(&L::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (L::*)(int32_t)>(&L::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (L::*)(mr::Ref<System::Collections::Generic::IEnumerable<T>>)>(&L::ctor)>(".ctor", mr::Public);
    MR_PROPERTY_GET(c, Count);
    MR_PROPERTY(c, Capacity);
    c.Property("Item", MR_METHOD(c, get_Item, mr::Public).Info(), MR_METHOD(c, set_Item, mr::Public).Info());
    MR_METHOD(c, Add, mr::Public);
    c.template Method<static_cast<void (L::*)(mr::Ref<System::Collections::Generic::IEnumerable<T>>)>(&L::AddRange)>("AddRange", mr::Public);
    MR_METHOD(c, Insert, mr::Public);
    MR_METHOD(c, Remove, mr::Public);
    MR_METHOD(c, RemoveAt, mr::Public);
    MR_METHOD(c, RemoveRange, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
    MR_METHOD(c, Contains, mr::Public);
    MR_METHOD(c, IndexOf, mr::Public);
    c.template Method<static_cast<void (L::*)()>(&L::Sort)>("Sort", mr::Public);
    c.template Method<static_cast<void (L::*)(mr::Ref<System::Comparison<T>>)>(&L::Sort)>("Sort", mr::Public);
    MR_METHOD(c, ToArray, mr::Public);
}
