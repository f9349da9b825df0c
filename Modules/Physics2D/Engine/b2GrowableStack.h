// A stack of N values held inline that doubles into the engine allocator beyond that: the walk
// stack of the box tree's queries. One owner, one thread.
#pragma once

#include <cstring>

#include "Modules/Physics2D/Engine/b2Settings.h"

namespace physics2d
{
template <typename T, int32 N>
class b2GrowableStack
{
public:
    b2GrowableStack() : m_stack(m_array), m_count(0), m_capacity(N) {}
    ~b2GrowableStack()
    {
        if (m_stack != m_array)
            b2Free(m_stack);
    }
    b2GrowableStack(const b2GrowableStack&) = delete;
    b2GrowableStack& operator=(const b2GrowableStack&) = delete;

    /// False (and nothing pushed) when the stack cannot grow further.
    bool Push(const T& element)
    {
        if (m_count == m_capacity)
        {
            if (m_capacity > INT32_MAX / 2)
                return false;
            T* old = m_stack;
            m_capacity *= 2;
            m_stack = static_cast<T*>(b2Alloc(static_cast<size_t>(m_capacity) * sizeof(T)));
            std::memcpy(m_stack, old, static_cast<size_t>(m_count) * sizeof(T));
            if (old != m_array)
                b2Free(old);
        }
        m_stack[m_count++] = element;
        return true;
    }
    T Pop() { return m_stack[--m_count]; }
    int32 GetCount() const { return m_count; }
    int32 GetCapacity() const { return m_capacity; }

private:
    T* m_stack;
    T m_array[N];
    int32 m_count;
    int32 m_capacity;
};
} // namespace physics2d
