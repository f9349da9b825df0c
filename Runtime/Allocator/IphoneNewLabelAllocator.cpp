/*
 * Passes requests to the platform's aligned heap, building a resize from allocate, copy and free.
 */
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include <cstring>

#include "Platform/Memory/PlatformMemory.h"

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t align)
{
    return platform::AlignedAllocate(size, align);
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    // Allocated before the old block is freed, so on failure the caller still holds it intact.
    void* p = platform::AlignedAllocate(size, align);
    if (!p)
        return nullptr;
    if (size_t old = platform::AlignedBlockSize(ptr))
    {
        // Resizing 100 bytes to 40 copies 40, and so does 40 to 100.
        memcpy(p, ptr, old < size ? old : size);
        platform::AlignedFree(ptr);
    }
    return p;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    platform::AlignedFree(ptr);
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    // Zero stands for a block the platform does not know.
    return platform::AlignedBlockSize(ptr) != 0;
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    return platform::AlignedBlockSize(ptr);
}
