// The system memory policy the heap allocators are built on (malloc, realloc, free). Allocators
// take the policy as a template parameter so that tests can plug in one that refuses memory.
// Thread-safe.
#pragma once

#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    // Blocks are at least 16-byte aligned.
    static void* Malloc(size_t size) { return std::malloc(size); }
    static void* Realloc(void* ptr, size_t size, size_t oldSize) { return std::realloc(ptr, size); }
    // Zeroed block of count × size bytes (the caller has checked the product).
    static void* Calloc(size_t count, size_t size) { return std::calloc(count, size); }
    static void Free(void* ptr, size_t oldSize)
    {
        if (ptr)
            std::free(ptr);
    }
};
