#include "Modules/Physics2D/Engine/b2StackAllocator.h"

#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
b2StackAllocator::b2StackAllocator() : m_index(0), m_allocation(0), m_maxAllocation(0), m_entryCount(0)
{
}

b2StackAllocator::~b2StackAllocator()
{
    // Blocks still alive at destruction are a caller's fault; spilled ones go back all the same.
    if (m_entryCount != 0)
        ErrorString("b2StackAllocator destroyed with live allocations");
    for (int32 i = m_entryCount - 1; i >= 0; --i)
        if (m_entries[i].usedMalloc)
            b2Free(m_entries[i].data);
}

void* b2StackAllocator::Allocate(int32 size)
{
    b2Assert(m_entryCount < b2_maxStackEntries);
    if (size < 0 || size > INT32_MAX - 15)
    {
        ErrorString("b2StackAllocator::Allocate: size out of range");
        size = 0;
    }
    size = (size + 15) & ~15;

    b2StackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    if (size > b2_stackSize - m_index)
    {
        entry->data = static_cast<char*>(b2Alloc(static_cast<size_t>(size)));
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += size;
    }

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
    b2Assert(p == entry->data);
    if (entry->usedMalloc)
        b2Free(p);
    else
        m_index -= entry->size;
    m_allocation -= entry->size;
    --m_entryCount;
}
} // namespace physics2d
