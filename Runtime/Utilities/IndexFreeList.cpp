/*
 * Hands out versioned handles from one table that doubles as its own free list. A slot in use
 * holds its own handle; a free slot holds the next free index together with its last version. The
 * chain ends at the index equal to the table size, where Allocate appends a slot.
 */
#include "Runtime/Utilities/IndexFreeList.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

IndexFreeList::IndexFreeList(MemLabelId label) : m_Entries(label), m_FreeHead(1)
{
    // Slot 0 is a reserved filler, so the head of 1 equals the table size and the first Allocate
    // appends.
    m_Entries.push_back(kIndexMask);
}

uint32_t IndexFreeList::Allocate()
{
    if (m_FreeHead < 0)
    {
        ErrorString("IndexFreeList::Allocate: the list has been destroyed");
        return 0;
    }
    const uint32_t index = static_cast<uint32_t>(m_FreeHead);
    if (index == m_Entries.size())
    {
        // The head is left unchanged here, so allocation works again once a handle is freed.
        if (index > kMaxIndex)
        {
            ErrorString(Format("IndexFreeList::Allocate: all %u indices are in use", kMaxIndex));
            return 0;
        }
        m_Entries.push_back((index + 1) & kIndexMask);
    }
    const uint32_t entry = m_Entries[index];
    m_FreeHead = static_cast<int32_t>(entry & kIndexMask);
    // The first handle for index 1 is 0x01000001; after a free and reuse it is 0x02000001.
    const uint32_t version = ((entry >> kVersionShift) + 1) & 0xFF;
    const uint32_t handle = index | (version << kVersionShift);
    m_Entries[index] = handle;
    return handle;
}

bool IndexFreeList::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Entries.size() && m_Entries[index] == handle;
}

void IndexFreeList::Free(uint32_t handle)
{
    const uint32_t index = handle & kIndexMask;
    const bool bareIndex = (handle >> kVersionShift) == 0;
    // An entry in use holds its own index; a bare index frees whatever version is current.
    const bool inUse = index != 0 && index < m_Entries.size() && (m_Entries[index] & kIndexMask) == index &&
        (bareIndex || m_Entries[index] == handle);
    if (!inUse || m_FreeHead < 0)
    {
        ErrorString(Format("IndexFreeList::Free: handle 0x%08x is not in use; ignored", handle));
        return;
    }
    // The version stays in the freed slot so that the next Allocate can raise it.
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | static_cast<uint32_t>(m_FreeHead);
    m_FreeHead = static_cast<int32_t>(index);
}

void IndexFreeList::FreeAll()
{
    if (m_FreeHead < 0)
        return;
    for (uint32_t index = 1; index < m_Entries.size(); ++index)
        if ((m_Entries[index] & kIndexMask) == index)
            Free(m_Entries[index]);
}

void IndexFreeList::Destroy()
{
    m_Entries.clear_and_free();
    m_FreeHead = -1;
}
