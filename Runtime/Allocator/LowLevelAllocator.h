// The system memory policy the heap allocators are built on (malloc, realloc, free). Allocators
// take the policy as a template parameter so that tests can plug in one that refuses memory.
// Thread-safe.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <malloc.h>

struct LowLevelAllocator
{
    // Blocks are at least 16-byte aligned.
    static void* Malloc(size_t size) { return std::malloc(size); }
    static void* Realloc(void* ptr, size_t size, size_t oldSize) { return std::realloc(ptr, size); }
    // Bytes a live block really holds (at least what was asked); all of them may be used. A
    // policy without this query has its blocks resized by Realloc every time.
    static size_t UsableSize(void* ptr) { return malloc_usable_size(ptr); }
    // Zeroed block of count × size bytes (the caller has checked the product).
    static void* Calloc(size_t count, size_t size) { return std::calloc(count, size); }
    static void Free(void* ptr, size_t oldSize)
    {
        if (ptr)
            std::free(ptr);
    }
};
