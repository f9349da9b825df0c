/*
 * Plans one block in two phases. Add only does arithmetic: it pads the running total to the
 * entry's alignment, records the offset and grows the total. Allocate then turns each offset into
 * an address and stores it. An entry can name only an earlier one as its parent, so going through
 * them in index order places a parent's region before anything is stored inside it.
 */
#include "Runtime/Core/AllocationLayout.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
size_t RoundUp(size_t value, size_t align)
{
    // Works for powers of two only: 13 at alignment 8 gives 20 & ~7 = 16.
    return (value + align - 1) & ~(align - 1);
}
}

int AllocationLayout::Add(void* destination, int relativeIndex, size_t count, size_t elementSize, size_t align, size_t copySize)
{
    if (m_EntryCount >= kMaxEntries)
    {
        ErrorString("AllocationLayout is full: increase kMaxEntries.");
        return -1;
    }
    if (align == 0 || (align & (align - 1)) != 0 || relativeIndex >= m_EntryCount || relativeIndex < -1)
    {
        ErrorString("AllocationLayout::Add called with an invalid alignment or entry index.");
        return -1;
    }
    const size_t offset = RoundUp(m_TotalSize, align);
    // A rounded offset below the total means the addition wrapped; the division tests the product
    // without overflowing.
    if (offset < m_TotalSize || (elementSize != 0 && count > (SIZE_MAX - offset) / elementSize))
    {
        ErrorString("AllocationLayout::Add size overflow.");
        return -1;
    }
    Entry& entry = m_Entries[m_EntryCount];
    entry.destination = destination;
    entry.relativeIndex = relativeIndex;
    entry.offset = offset;
    entry.copySize = copySize;
    m_TotalSize = offset + count * elementSize;
    // Keeps the larger power of two: 16 and 4 give (15 | 3) + 1 = 16.
    m_Alignment = ((align - 1) | (m_Alignment - 1)) + 1;
    return m_EntryCount++;
}

void AllocationLayout::AlignTo64()
{
    m_TotalSize = RoundUp(m_TotalSize, 64);
    if (m_Alignment < 64)
        m_Alignment = 64;
}

void* AllocationLayout::Allocate(MemLabelId label)
{
    char* block = static_cast<char*>(AllocateMemory(m_TotalSize, m_Alignment, label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    for (int i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        void** destination = entry.relativeIndex < 0
            ? static_cast<void**>(entry.destination)
            : reinterpret_cast<void**>(block + m_Entries[entry.relativeIndex].offset + reinterpret_cast<uintptr_t>(entry.destination));
        char* region = block + entry.offset;
        // The old pointer is read here, before the new address overwrites it.
        if (entry.copySize != 0 && *destination != nullptr)
            std::memcpy(region, *destination, entry.copySize);
        *destination = region;
    }
    return block;
}
