// The engine's growable array: a labelled buffer that doubles on growth and may borrow memory
// it does not own (top capacity bit). An array belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Memory/MemoryManager.h"

namespace core
{
template<typename TChar, typename TStorage>
class basic_string;

/// Types whose objects may be moved by copying their bytes. Engine strings qualify by design.
template<typename T>
struct IsRelocatable : std::bool_constant<std::is_trivially_copyable_v<T>> {};
template<typename TChar, typename TStorage>
struct IsRelocatable<basic_string<TChar, TStorage>> : std::true_type {};
} // namespace core

template<typename T, size_t Align = alignof(T)>
class dynamic_array
{
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = size_t;
    static constexpr uint64_t kBorrowedBit = uint64_t(1) << 63;

    dynamic_array() : dynamic_array(kMemDynamicArray) {}
    explicit dynamic_array(MemLabelId label) : m_data(nullptr), m_label(label), m_size(0), m_capacity(0) {}
    dynamic_array(size_t count, MemLabelId label) : dynamic_array(label) { resize_initialized(count); }
    dynamic_array(size_t count, const T& value, MemLabelId label) : dynamic_array(label) { resize_initialized(count, value); }
    dynamic_array(std::initializer_list<T> values, MemLabelId label = kMemDynamicArray) : dynamic_array(label)
    {
        assign(values.begin(), values.end());
    }
    /// An array over memory it does not own: never freed, copied on the first growth.
    dynamic_array(T* borrowed, size_t count, MemLabelId label) : dynamic_array(label) { assign_external(borrowed, borrowed + count); }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label) { assign(other.begin(), other.end()); }
    dynamic_array(const dynamic_array& other, MemLabelId label) : dynamic_array(label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    ~dynamic_array() { clear_and_free(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (!(m_label == other.m_label))
            return *this = static_cast<const dynamic_array&>(other);
        clear_and_free();
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
        return *this;
    }

    // Access.
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

    size_t size() const { return static_cast<size_t>(m_size); }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return static_cast<size_t>(m_capacity & ~kBorrowedBit); }
    bool owns_data() const { return (m_capacity & kBorrowedBit) == 0; }
    MemLabelId get_memory_label() const { return m_label; }
    /// Only valid while the array holds no memory of its own.
    void set_memory_label(MemLabelId label) { m_label = label; }

    /// Allocates exactly n elements when the capacity is below n. Returns false when the memory
    /// manager refused (the array is then unchanged).
    bool reserve(size_t n);

    void push_back(const T& value)
    {
        if (m_size + 1 > capacity())
        {
            // The value may be one of our own elements: copy it before the buffer moves.
            T copy(value);
            if (!Grow(m_size + 1))
                return;
            new (m_data + m_size) T(std::move(copy));
        }
        else
            new (m_data + m_size) T(value);
        ++m_size;
    }
    void push_back(T&& value)
    {
        if (m_size + 1 > capacity())
        {
            T moved(std::move(value));
            if (!Grow(m_size + 1))
                return;
            new (m_data + m_size) T(std::move(moved));
        }
        else
            new (m_data + m_size) T(std::move(value));
        ++m_size;
    }
    template<typename... Args>
    void emplace_back(Args&&... args)
    {
        if (m_size + 1 > capacity())
        {
            push_back(T(std::forward<Args>(args)...));
            return;
        }
        new (m_data + m_size) T(std::forward<Args>(args)...);
        ++m_size;
    }
    void pop_back()
    {
        if (m_size == 0)
            return;
        --m_size;
        m_data[m_size].~T();
    }

    /// Sets the size without initialising new plain elements; grows by doubling unless `exact`.
    void resize_uninitialized(size_t n, bool exact = false)
    {
        static_assert(std::is_trivially_destructible_v<T>, "resize_uninitialized is for plain element types");
        if (n > capacity() && !ReserveForResize(n, exact))
            return;
        m_size = n;
    }
    void resize_initialized(size_t n, const T& value = T(), bool exact = false)
    {
        if (n < m_size)
        {
            DestroyRange(n, m_size);
            m_size = n;
            return;
        }
        if (n > capacity())
        {
            T copy(value);
            if (!ReserveForResize(n, exact))
                return;
            FillConstruct(m_data + m_size, n - m_size, copy);
        }
        else
            FillConstruct(m_data + m_size, n - m_size, value);
        m_size = n;
    }
    void resize(size_t n, const T& value) { resize_initialized(n, value); }
    void resize(size_t n) { resize_initialized(n); }

    void clear()
    {
        DestroyRange(0, m_size);
        m_size = 0;
    }
    /// Frees owned memory; data null, size 0, capacity 0.
    void clear_and_free()
    {
        DestroyRange(0, m_size);
        if (m_data != nullptr && owns_data())
            FreeMemory(m_data, m_label);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    void assign(const T* first, const T* last)
    {
        const size_t n = static_cast<size_t>(last - first);
        if (first >= m_data && first < m_data + m_size)
        {
            // Assigning a slice of ourselves.
            dynamic_array copy(CopyTag(), first, n, m_label);
            assign(copy.begin(), copy.end());
            return;
        }
        clear();
        if (!reserve(n))
            return;
        CopyConstruct(m_data, first, n);
        m_size = n;
    }
    /// Refers to [first, last) without owning it; the memory is never freed by the array.
    void assign_external(T* first, T* last)
    {
        clear_and_free();
        m_data = first;
        m_size = static_cast<uint64_t>(last - first);
        m_capacity = m_size | kBorrowedBit;
    }

    T* insert(T* position, const T& value) { return insert(position, &value, &value + 1); }
    T* insert(T* position, const T* first, const T* last)
    {
        const size_t index = static_cast<size_t>(position - m_data);
        const size_t n = static_cast<size_t>(last - first);
        if (n == 0)
            return m_data + index;
        dynamic_array copy(CopyTag(), first, n, m_label); // the source may be inside this array
        if (m_size + n > capacity() && !ReserveForResize(m_size + n, false))
            return m_data + index;
        static_assert(core::IsRelocatable<T>::value || std::is_move_constructible_v<T>);
        MoveTailUp(index, n);
        CopyConstruct(m_data + index, copy.m_data, n);
        m_size += n;
        return m_data + index;
    }
    T* erase(T* position) { return erase(position, position + 1); }
    T* erase(T* first, T* last)
    {
        const size_t from = static_cast<size_t>(first - m_data);
        const size_t to = static_cast<size_t>(last - m_data);
        if (to <= from)
            return first;
        DestroyRange(from, to);
        const size_t tail = m_size - to;
        if constexpr (core::IsRelocatable<T>::value)
            std::memmove(static_cast<void*>(m_data + from), m_data + to, tail * sizeof(T));
        else
            for (size_t i = 0; i < tail; ++i)
            {
                new (m_data + from + i) T(std::move(m_data[to + i]));
                m_data[to + i].~T();
            }
        m_size -= to - from;
        return m_data + from;
    }
    /// Removes an element by moving the last one into its place (order not kept).
    void erase_swap_back(T* position)
    {
        T* lastElement = m_data + m_size - 1;
        if (position != lastElement)
            *position = std::move(*lastElement);
        pop_back();
    }

    void swap(dynamic_array& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    struct CopyTag {};
    dynamic_array(CopyTag, const T* first, size_t n, MemLabelId label) : dynamic_array(label)
    {
        if (!reserve(n))
            return;
        CopyConstruct(m_data, first, n);
        m_size = n;
    }

    // Copy-constructs n copies of the value into uninitialised storage (the value may live in
    // this array's used part, never in the storage); plain bytes as one block fill.
    static void FillConstruct(T* destination, size_t n, const T& value)
    {
        if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) == 1)
        {
            if (n != 0)
            {
                unsigned char byte;
                std::memcpy(&byte, &value, 1);
                std::memset(static_cast<void*>(destination), byte, n);
            }
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
                new (destination + i) T(value);
        }
    }

    // Copy-constructs n elements into uninitialised storage that does not overlap the source;
    // plain elements as one block copy.
    static void CopyConstruct(T* destination, const T* source, size_t n)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (n != 0)
                std::memcpy(static_cast<void*>(destination), source, n * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
                new (destination + i) T(source[i]);
        }
    }

    bool Grow(size_t needed)
    {
        const size_t cap = capacity();
        size_t next = cap == 0 ? 1 : cap * 2;
        if (next < needed || next < cap)
            next = needed;
        // The members go to the out-of-line move by value, not through `this`: an array whose
        // address is never passed to a call keeps its size and data pointer in registers across
        // a loop of push_back, where a call given `this` would make every append store and reload
        // them.
        T* block = MovedToNewBlock(m_data, m_size, m_capacity, m_label, next);
        if (block == nullptr)
            return false;
        m_data = block;
        m_capacity = next;
        return true;
    }
    // Declared not to throw for plain elements, so that a loop of appends need not keep the array
    // in memory for an unwinding destructor at every call.
    static T* MovedToNewBlock(T* data, uint64_t size, uint64_t capacityField, MemLabelId label, size_t n) noexcept(std::is_trivially_copyable_v<T>);
    bool ReserveForResize(size_t n, bool exact)
    {
        const size_t twice = capacity() * 2;
        return reserve(exact || n >= twice ? n : twice);
    }
    void DestroyRange(size_t from, size_t to)
    {
        // Elements of borrowed memory belong to the lender.
        if constexpr (!std::is_trivially_destructible_v<T>)
            if (owns_data())
                for (size_t i = from; i < to; ++i)
                m_data[i].~T();
    }
    void MoveTailUp(size_t index, size_t n)
    {
        if constexpr (core::IsRelocatable<T>::value)
            std::memmove(static_cast<void*>(m_data + index + n), m_data + index, (m_size - index) * sizeof(T));
        else
            for (size_t i = m_size; i-- > index;)
            {
                new (m_data + i + n) T(std::move(m_data[i]));
                m_data[i].~T();
            }
    }

    T* m_data;
    MemLabelId m_label;
    uint64_t m_size;
    uint64_t m_capacity;
};

template<typename T, size_t Align>
bool dynamic_array<T, Align>::reserve(size_t n)
{
    if (capacity() >= n)
        return true;
    T* block = MovedToNewBlock(m_data, m_size, m_capacity, m_label, n);
    if (block == nullptr)
        return false;
    m_data = block;
    m_capacity = n;
    return true;
}

// A block of n elements holding the array's elements: the old block reallocated in place of
// owned relocatable elements, else a fresh block they are copied or moved into (the old one freed
// when owned). Null when the memory manager refused; the old block is then unchanged.
template<typename T, size_t Align>
T* dynamic_array<T, Align>::MovedToNewBlock(T* data, uint64_t size, uint64_t capacityField, MemLabelId label, size_t n) noexcept(std::is_trivially_copyable_v<T>)
{
    const bool owned = (capacityField & kBorrowedBit) == 0;
    // n * sizeof(T) must not wrap; an impossible size makes the memory manager refuse and report.
    const bool overflows = n > (SIZE_MAX / sizeof(T));
    const size_t bytes = overflows ? SIZE_MAX : n * sizeof(T);
    T* block;
    if (!owned || data == nullptr || !core::IsRelocatable<T>::value)
    {
        block = static_cast<T*>(AllocateMemory(bytes, Align, label, 0, __FILE__, __LINE__));
        if (block == nullptr)
            return nullptr;
        if (data != nullptr)
        {
            if constexpr (core::IsRelocatable<T>::value)
            {
                if (owned)
                    std::memcpy(static_cast<void*>(block), data, size * sizeof(T));
                else
                    for (size_t i = 0; i < size; ++i)
                        new (block + i) T(data[i]); // borrowed elements stay the lender's
            }
            else
            {
                for (size_t i = 0; i < size; ++i)
                {
                    if (owned)
                    {
                        new (block + i) T(std::move(data[i]));
                        data[i].~T();
                    }
                    else
                        new (block + i) T(data[i]);
                }
            }
            if (owned)
                FreeMemory(data, label);
        }
    }
    else
    {
        block = static_cast<T*>(ReallocateMemory(data, bytes, Align, label, 0, __FILE__, __LINE__));
        if (block == nullptr)
            return nullptr;
    }
    return block;
}
