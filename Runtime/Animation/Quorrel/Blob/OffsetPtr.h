#pragma once
// A self-relative reference: a signed 64-bit distance from the pointer's own address to its
// target, 0 for null. A tree of records joined by these stays valid when all of its bytes are
// copied or moved together. Reading is thread-safe; a pointer is written by one thread.
#include <cstddef>
#include <cstdint>

#include "Runtime/Logging/LogAssert.h"

namespace quorrel
{
template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() = default;
    /// A copy refers to the same target from its own address.
    OffsetPtr(const OffsetPtr& other) { Set(other.Get()); }
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Set(other.Get());
        return *this;
    }

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        const uintptr_t target = reinterpret_cast<uintptr_t>(this) + static_cast<uintptr_t>(m_Offset);
#if !defined(__OPTIMIZE__)
        // A blob moved to an address its vectors cannot be loaded from is a caller error.
        AssertMsg((target & (alignof(T) - 1)) == 0, "OffsetPtr target is not aligned for its type");
#endif
        return reinterpret_cast<T*>(target);
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0 : static_cast<int64_t>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(this));
    }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

    int64_t GetOffset() const { return m_Offset; }
    void SetOffset(int64_t offset) { m_Offset = offset; }

    static const char* GetTypeString() { return "OffsetPtr"; }

private:
    int64_t m_Offset = 0;
};

template<class T>
struct IsOffsetPtr
{
    static constexpr bool value = false;
};
template<class T>
struct IsOffsetPtr<OffsetPtr<T>>
{
    static constexpr bool value = true;
};
}
