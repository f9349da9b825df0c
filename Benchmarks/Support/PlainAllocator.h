// Benchmark support: a standard-library allocator on plain malloc/free, so that a baseline's
// containers never run on the engine's allocator (which the global operator new reaches).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

template <typename T>
struct PlainAllocator
{
    using value_type = T;
    PlainAllocator() = default;
    template <typename U>
    PlainAllocator(const PlainAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (void* p = std::malloc(n * sizeof(T)))
            return static_cast<T*>(p);
        std::abort();
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    template <typename U>
    bool operator==(const PlainAllocator<U>&) const noexcept
    {
        return true;
    }
};
