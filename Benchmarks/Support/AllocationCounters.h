// Benchmark support: what the memory manager's allocators hold (live allocations and their
// peak size), read before and after a timed loop to show that the loop allocated nothing.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

struct AllocationCounters
{
    int64_t live = 0;
    uint64_t peakBytes = 0;
    bool operator==(const AllocationCounters& other) const { return live == other.live && peakBytes == other.peakBytes; }
};

inline AllocationCounters ReadAllocationCounters()
{
    MemoryManager& memory = GetMemoryManager();
    AllocationCounters counters;
    auto add = [&](const BaseAllocator* allocator) {
        if (allocator == nullptr)
            return;
        counters.live += allocator->GetNumberOfAllocations();
        counters.peakBytes += allocator->GetPeakAllocatedMemorySize();
    };
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        add(memory.GetAllocatorAt(i));
    add(memory.GetFallbackAllocator());
    return counters;
}

// Live allocations over every allocator of the memory manager and its fallback.
inline int64_t EngineAllocations()
{
    return ReadAllocationCounters().live;
}
