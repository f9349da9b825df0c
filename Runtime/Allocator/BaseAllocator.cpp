/*
 * Numbers allocators from a shared atomic counter and builds the default ownership-checked free
 * and resize on the virtual Contains, Deallocate and Reallocate.
 */
#include "Runtime/Allocator/BaseAllocator.h"

namespace
{
    std::atomic<uint32_t> g_NextAllocatorIdentifier{0};
}

// fetch_add returns the old value, so the first allocator gets 1.
BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(g_NextAllocatorIdentifier.fetch_add(1, std::memory_order_relaxed) + 1)
    , m_NumAllocations(0)
    , m_TotalRequestedBytes(0)
    , m_TotalReservedBytes(0)
    , m_PeakRequestedBytes(0)
    , m_BookKeepingMemoryUsage(0)
{
}

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void* BaseAllocator::TryReallocate(void* ptr, size_t size, size_t align, bool& owned)
{
    owned = Contains(ptr);
    // A null with `owned` true came from Reallocate itself.
    return owned ? Reallocate(ptr, size, align) : nullptr;
}
