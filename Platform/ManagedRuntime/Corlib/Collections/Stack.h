// System.Collections.Generic.Stack`1: last in, first out; ToArray and enumeration give the top
// first. Every mutation advances the version; the next enumeration step after one throws
// InvalidOperationException. Used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/Comparers.h"

namespace System::Collections::Generic {

// Slots 0 to _size - 1 hold the items from bottom to top, so the top is at _size - 1. The array's
// length is the capacity, and slots from _size up are spare.
template <class T> class Stack : public mr::Object, public mr::EnumerableCollection<Stack<T>, T> {
    MR_CLASS(Stack, mr::Object)
public:

    mr::Array<T> _array;
    int32_t _size;
    int32_t _version;

    void ctor()
    {
        mr::Object::ctor();
        _array = mr::EmptyArray<T>();
    }
    // A capacity of 0 takes the empty array like the default constructor, so the first Push has to
    // grow it.
    void ctor(int32_t capacity)
    {
        mr::Object::ctor();
        mr::CheckCapacity(capacity);
        _array = capacity == 0 ? mr::EmptyArray<T>() : mr::Array<T>::New(capacity);
    }

    int32_t get_Count() { return _size; }
    void Push(T item)
    {
        // Full means that _size equals the array's length, which also covers the empty starting
        // array.
        if (static_cast<uintptr_t>(_size) == _array.get()->m_Length) {
            // The needed size is summed in 64 bits, so it cannot overflow even when _size is the
            // largest int32_t.
            mr::Array<T> grown = mr::Array<T>::New(mr::GrownCapacity(_size, int64_t(_size) + 1));
            std::memcpy(static_cast<void*>(grown.Data()), Items(), sizeof(T) * static_cast<size_t>(_size));
            _array = grown;
        }
        // Items() is called again here because growth may have replaced _array.
        Items()[_size++] = item;
        ++_version;
    }
    // InvalidOperationException when empty.
    T Pop()
    {
        CheckNotEmpty();
        T item = Items()[--_size];
        // The vacated slot is overwritten so the array does not keep a popped reference alive.
        Items()[_size] = T{};
        ++_version;
        return item;
    }
    T Peek()
    {
        CheckNotEmpty();
        return Items()[_size - 1];
    }
    void Clear()
    {
        // This has to run before _size is reset, since _size gives the number of bytes to clear.
        if constexpr (!mr::kPlainElement<T>)
            std::memset(static_cast<void*>(Items()), 0, sizeof(T) * static_cast<size_t>(_size));
        _size = 0;
        ++_version;
    }
    bool Contains(T item)
    {
        for (int32_t i = _size - 1; i >= 0; --i)
            if (mr::DefaultEquals(Items()[i], item))
                return true;
        return false;
    }
    // Top first.
    mr::Array<T> ToArray()
    {
        mr::Array<T> result = mr::Array<T>::New(_size);
        for (int32_t i = 0; i < _size; ++i)
            result.Data()[i] = Items()[_size - 1 - i];
        return result;
    }

    int32_t EnumerationVersion() { return _version; }
    // The cursor counts the items already handed out. With three items, cursors 0, 1 and 2 read
    // slots 2, 1 and 0, and cursor 3 ends the walk. No version is compared here;
    // EnumerationVersion supplies the number for that.
    static bool StepEnumeration(Stack* s, int32_t& cursor, T& out)
    {
        if (cursor >= s->_size)
            return false;
        out = s->Items()[s->_size - 1 - cursor++];
        return true;
    }

private:
    T* Items() { return reinterpret_cast<T*>(_array.get()->Elements()); }
    // Pop and Peek call this before they index, because with _size 0 they would reach slot -1.
    void CheckNotEmpty()
    {
        if (_size == 0)
            mr::ThrowInvalidOperation("Stack empty.");
    }
};

}  // namespace System::Collections::Generic

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::Stack<T>, c)
{
    using S = System::Collections::Generic::Stack<T>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "Stack`1").GenericInstance({mr::StorageClassOf<T>()}).Serializable();
    mr::DescribeEnumeration<S, T>(c);
    c.template ImplementsMetadataOnly<System::Collections::ICollection>();
    MR_FIELD(c, _array, mr::Private);
    MR_FIELD(c, _size, mr::Private);
    MR_FIELD(c, _version, mr::Private);
    // The casts pick one ctor overload each, as the bare name is ambiguous.
    c.template Method<static_cast<void (S::*)()>(&S::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (S::*)(int32_t)>(&S::ctor)>(".ctor", mr::Public);
    MR_PROPERTY_GET(c, Count);
    MR_METHOD(c, Push, mr::Public);
    MR_METHOD(c, Pop, mr::Public);
    MR_METHOD(c, Peek, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
    MR_METHOD(c, Contains, mr::Public);
    MR_METHOD(c, ToArray, mr::Public);
}
