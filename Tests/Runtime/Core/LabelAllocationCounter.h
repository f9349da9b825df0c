// Test helper: counts the allocations the allocator serving a label holds, relative to when the
// counter was made. Single-threaded tests only: other threads would show up in the counts.
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

class LabelAllocationCounter
{
public:
    explicit LabelAllocationCounter(MemLabelId label)
        : m_Allocator(GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(label) : GetMemoryManager().GetFallbackAllocator())
        , m_Start(m_Allocator->GetNumberOfAllocations())
    {
    }
    // Allocations made and not yet freed since construction.
    int Live() const { return m_Allocator->GetNumberOfAllocations() - m_Start; }

private:
    BaseAllocator* m_Allocator;
    int m_Start;
};
