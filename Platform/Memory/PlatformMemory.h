// The OS memory services the engine's allocators are built on: aligned heap blocks with a
// block-size query that knows only its own blocks, page size, anonymous mappings and protection.
// Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{
    // Heap block of `size` bytes aligned to `align` (0, a power of two, or any multiple of 16;
    // anything else is raised to the next multiple of 16). Null on failure.
    void* AlignedAllocate(size_t size, size_t align);
    // Frees a block from AlignedAllocate; null and foreign pointers are ignored (returns false).
    bool AlignedFree(void* ptr);
    // Size asked for a live block from AlignedAllocate, 0 for any other pointer (never reads it).
    size_t AlignedBlockSize(const void* ptr);
    // Live blocks handed out by AlignedAllocate (for leak checks in tests).
    size_t AlignedBlockCount();

    size_t PageSize();

    enum class PageAccess { kNoAccess, kReadOnly, kReadWrite };

    // Anonymous private read-write mapping of `length` bytes; `hint` is only a hint. Null on failure.
    void* MapAnonymous(void* hint, size_t length);
    bool Unmap(void* address, size_t length);
    bool Protect(void* address, size_t length, PageAccess access);
    // Tells the system the contents of these pages are not needed any more.
    bool AdviseNotNeeded(void* address, size_t length);
}
