#pragma once
// An inline array of exactly N elements with no count in memory; serialized like a counted
// array under "staticvector" (writers store N, readers keep at most N). Plain value.
#include <cstddef>

namespace quorrel
{
template<class T, size_t N>
struct StaticVector
{
    typedef T value_type;
    static constexpr size_t kCapacity = N;

    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    static constexpr size_t size() { return N; }

    T m_Data[N];
};
}
