/*
 * Hands out scratch blocks in strict last-in, first-out order from an inline buffer, and from the
 * heap when the rest of the buffer is too small. Each live block has an entry recording where it
 * came from, which tells Free how to undo it. Spilled blocks can be kept per entry depth, so
 * m_keptBlocks and m_entries may point at the same memory, and the release paths compare the two
 * before freeing.
 */
#include "Modules/Physics2D/Engine/b2StackAllocator.h"

#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
b2StackAllocator::b2StackAllocator()
    : m_index(0), m_allocation(0), m_maxAllocation(0), m_entryCount(0), m_keptBlocks(), m_keepSpilledBlocks(false),
      m_heapAllocationCount(0)
{
}

void b2StackAllocator::SetKeepSpilledBlocks(bool keep)
{
    m_keepSpilledBlocks = keep;
    if (keep)
        return;
    // Blocks of live entries go back when those entries are freed.
    for (int32 i = m_entryCount; i < b2_maxStackEntries; ++i)
    {
        if (m_keptBlocks[i].data != nullptr)
            b2Free(m_keptBlocks[i].data);
        m_keptBlocks[i] = b2StackEntry{nullptr, 0, false};
    }
}

b2StackAllocator::~b2StackAllocator()
{
    // Blocks still alive at destruction are a caller's fault; spilled ones go back all the same.
    if (m_entryCount != 0)
        ErrorString("b2StackAllocator destroyed with live allocations");
    // Skips blocks that are also kept, since the next loop frees those and they would otherwise be
    // freed twice.
    for (int32 i = m_entryCount - 1; i >= 0; --i)
        if (m_entries[i].usedMalloc && m_entries[i].data != m_keptBlocks[i].data)
            b2Free(m_entries[i].data);
    for (b2StackEntry& kept : m_keptBlocks)
        if (kept.data != nullptr)
            b2Free(kept.data);
}

void* b2StackAllocator::Allocate(int32 size)
{
    b2Assert(m_entryCount < b2_maxStackEntries);
    if (size < 0 || size > INT32_MAX - 15)
    {
        ErrorString("b2StackAllocator::Allocate: size out of range");
        // The entry is still pushed with size 0, so the caller's matching Free stays balanced.
        size = 0;
    }
    // Rounds up to a multiple of 16: 20 becomes 32 and 0 stays 0. The range check above keeps the
    // addition from overflowing.
    size = (size + 15) & ~15;

    b2StackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    if (size > b2_stackSize - m_index)
    {
        b2StackEntry& kept = m_keptBlocks[m_entryCount];
        if (m_keepSpilledBlocks && kept.data != nullptr && kept.size >= size)
        {
            entry->data = kept.data;
        }
        else if (m_keepSpilledBlocks)
        {
            // Room to grow a little, so a scene whose contact count creeps up settles quickly.
            int32 keptSize = size > INT32_MAX - size / 4 ? size : size + size / 4;
            if (kept.data != nullptr)
                b2Free(kept.data);
            // Replaces a missing or too small block. A request of 1008 bytes reserves 1260, so
            // later spills at this depth up to that size reuse it.
            kept = b2StackEntry{static_cast<char*>(b2Alloc(static_cast<size_t>(keptSize))), keptSize, true};
            ++m_heapAllocationCount;
            entry->data = kept.data;
        }
        else
        {
            entry->data = static_cast<char*>(b2Alloc(static_cast<size_t>(size)));
            ++m_heapAllocationCount;
        }
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += size;
    }

    // Counts spilled bytes as well, so the peak can exceed the inline buffer; the sum stops at
    // INT32_MAX instead of overflowing.
    m_allocation = size > INT32_MAX - m_allocation ? INT32_MAX : m_allocation + size;
    if (m_allocation > m_maxAllocation)
        m_maxAllocation = m_allocation;
    ++m_entryCount;
    return entry->data;
}

void b2StackAllocator::Free(void* p)
{
    b2Assert(m_entryCount > 0);
    b2StackEntry* entry = m_entries + m_entryCount - 1;
    // Enforces the reverse order, without which m_index would fall back over a block still in use.
    b2Assert(p == entry->data);
    if (entry->usedMalloc)
    {
        // A kept block stays allocated for the next spill at this depth. The count is lowered only
        // afterwards, so this index still names the entry's own slot.
        if (p != m_keptBlocks[m_entryCount - 1].data)
            b2Free(p);
    }
    else
        m_index -= entry->size;
    m_allocation -= entry->size;
    --m_entryCount;
}
} // namespace physics2d
