// System.Collections.Generic.Queue`1: first in, first out, on a ring buffer; enumerates oldest
// first. Every mutation advances the version; the next enumeration step after one throws
// InvalidOperationException. Used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/Comparers.h"

namespace System::Collections::Generic {

// Keeps the items in a ring: they start at _head and wrap from the end of the array to slot 0.
// Enqueue writes at _tail and Dequeue reads at _head, each stepping on through Next. When the ring
// is full, Enqueue first has SetCapacity copy it in order into a larger array.
template <class T> class Queue : public mr::Object, public mr::EnumerableCollection<Queue<T>, T> {
    MR_CLASS(Queue, mr::Object)
public:

    mr::Array<T> _array;
    int32_t _head;  // the oldest item
    int32_t _tail;  // where the next item goes
    // Tells an empty ring from a full one, as _head equals _tail in both.
    int32_t _size;
    int32_t _version;

    void ctor()
    {
        mr::Object::ctor();
        // With capacity zero no remainder by Capacity() is computed: those expressions run only
        // while _size is above zero, and Enqueue grows first.
        _array = mr::EmptyArray<T>();
    }
    void ctor(int32_t capacity)
    {
        mr::Object::ctor();
        mr::CheckCapacity(capacity);
        _array = capacity == 0 ? mr::EmptyArray<T>() : mr::Array<T>::New(capacity);
    }

    int32_t get_Count() { return _size; }
    void Enqueue(T item)
    {
        if (_size == Capacity())
            SetCapacity(mr::GrownCapacity(_size, int64_t(_size) + 1));
        // _tail is read after the growth, which may have moved it.
        Items()[_tail] = item;
        _tail = Next(_tail);
        ++_size;
        ++_version;
    }
    // InvalidOperationException when empty.
    T Dequeue()
    {
        CheckNotEmpty();
        T item = Items()[_head];
        // Overwrites the slot so that the ring no longer holds a reference to the item handed out.
        Items()[_head] = T{};
        _head = Next(_head);
        --_size;
        ++_version;
        return item;
    }
    T Peek()
    {
        CheckNotEmpty();
        return Items()[_head];
    }
    void Clear()
    {
        // Walks the occupied slots only, and must precede the reset because it reads _head and
        // _size.
        if constexpr (!mr::kPlainElement<T>)
            for (int32_t i = 0; i < _size; ++i)
                Items()[(_head + i) % Capacity()] = T{};
        _head = _tail = _size = 0;
        ++_version;
    }
    bool Contains(T item)
    {
        for (int32_t i = 0; i < _size; ++i)
            if (mr::DefaultEquals(Items()[(_head + i) % Capacity()], item))
                return true;
        return false;
    }
    // Oldest first.
    mr::Array<T> ToArray()
    {
        mr::Array<T> result = mr::Array<T>::New(_size);
        CopyOut(result.Data());
        return result;
    }

    int32_t EnumerationVersion() { return _version; }
    static bool StepEnumeration(Queue* q, int32_t& cursor, T& out)
    {
        if (cursor >= q->_size)
            return false;
        // The cursor counts from the oldest item and is not a slot number. With capacity 4, _head
        // 3 and cursor 2, the item is in slot (3 + 2) % 4 = 1.
        out = q->Items()[(q->_head + cursor++) % q->Capacity()];
        return true;
    }

private:
    T* Items() { return reinterpret_cast<T*>(_array.get()->Elements()); }
    int32_t Capacity() { return static_cast<int32_t>(_array.get()->m_Length); }
    int32_t Next(int32_t index) { return index + 1 == Capacity() ? 0 : index + 1; }
    void CheckNotEmpty()
    {
        if (_size == 0)
            mr::ThrowInvalidOperation("Queue empty.");
    }
    void CopyOut(T* to)
    {
        for (int32_t i = 0; i < _size; ++i)
            to[i] = Items()[(_head + i) % Capacity()];
    }
    void SetCapacity(int32_t capacity)
    {
        mr::Array<T> grown = mr::Array<T>::New(capacity);
        // Must run before _array and _head change, since CopyOut reads the old ring through them.
        // It puts the oldest item in slot 0.
        CopyOut(grown.Data());
        _array = grown;
        _head = 0;
        // If the items fill the new array exactly, _size would be an index past its end, so the
        // tail wraps to 0.
        _tail = _size == capacity ? 0 : _size;
    }
};

}  // namespace System::Collections::Generic

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::Queue<T>, c)
{
    using Q = System::Collections::Generic::Queue<T>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "Queue`1").GenericInstance({mr::StorageClassOf<T>()}).Serializable();
    mr::DescribeEnumeration<Q, T>(c);
    c.template ImplementsMetadataOnly<System::Collections::ICollection>();
    MR_FIELD(c, _array, mr::Private);
    MR_FIELD(c, _head, mr::Private);
    MR_FIELD(c, _tail, mr::Private);
    MR_FIELD(c, _size, mr::Private);
    MR_FIELD(c, _version, mr::Private);
    c.template Method<static_cast<void (Q::*)()>(&Q::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (Q::*)(int32_t)>(&Q::ctor)>(".ctor", mr::Public);
    MR_PROPERTY_GET(c, Count);
    MR_METHOD(c, Enqueue, mr::Public);
    MR_METHOD(c, Dequeue, mr::Public);
    MR_METHOD(c, Peek, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
    MR_METHOD(c, Contains, mr::Public);
    MR_METHOD(c, ToArray, mr::Public);
}
