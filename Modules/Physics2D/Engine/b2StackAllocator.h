// Stack allocator of the 2D rigid-body engine: the scratch memory of one step, from 100 KiB held
// inline, spilling to the engine allocator when a block does not fit. Blocks are freed in reverse
// order of allocation, at most 32 alive at once. One per world, that world's thread only.
#pragma once

#include "Modules/Physics2D/Engine/b2Settings.h"

namespace physics2d
{
constexpr int32 b2_stackSize = 100 * 1024;
constexpr int32 b2_maxStackEntries = 32;

struct b2StackEntry
{
    char* data;
    int32 size;
    bool usedMalloc;
};

class b2StackAllocator
{
public:
    b2StackAllocator();
    ~b2StackAllocator();
    b2StackAllocator(const b2StackAllocator&) = delete;
    b2StackAllocator& operator=(const b2StackAllocator&) = delete;

    /// Sizes are rounded up to 16 bytes so that every block stays 16-byte aligned.
    void* Allocate(int32 size);
    /// p must be the block allocated last.
    void Free(void* p);

    /// Keeps blocks that spilled to the heap after they are freed and reuses them for later spills
    /// at the same depth, so that stepping a scene of steady size makes no heap allocation per
    /// step. Off by default; turning it off returns the kept blocks.
    void SetKeepSpilledBlocks(bool keep);
    /// Heap allocations made for spilled blocks since construction.
    int32 GetHeapAllocationCount() const { return m_heapAllocationCount; }

    int32 GetMaxAllocation() const { return m_maxAllocation; }
    int32 GetAllocation() const { return m_allocation; }
    int32 GetEntryCount() const { return m_entryCount; }

private:
    alignas(16) char m_data[b2_stackSize];
    int32 m_index;
    int32 m_allocation;
    int32 m_maxAllocation;
    b2StackEntry m_entries[b2_maxStackEntries];
    int32 m_entryCount;
    // Kept spilled blocks by entry depth (data null for none).
    b2StackEntry m_keptBlocks[b2_maxStackEntries];
    bool m_keepSpilledBlocks;
    int32 m_heapAllocationCount;
};
} // namespace physics2d
