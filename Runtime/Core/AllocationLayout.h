// Places several arrays in one allocation: each Add reserves an aligned region and remembers
// where its address must be stored; Allocate makes the block and fills in every address.
// Belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"

class AllocationLayout
{
public:
    static constexpr int kMaxEntries = 32;

    struct Entry
    {
        void* destination;     // an address, or an offset inside another entry's region
        int32_t relativeIndex; // -1 for an absolute destination
        size_t offset;         // of this entry's region in the block
        size_t copySize;       // bytes copied from the pointer stored at the destination (0 for none)
    };

    AllocationLayout() : m_TotalSize(0), m_EntryCount(0), m_Alignment(4) {}

    /// Reserves count × elementSize bytes at `align`; the region's address goes to `destination`
    /// (for a relative entry: that many bytes into entry `relativeIndex`'s region). Returns the
    /// entry index, or -1 when the layout is full or the size overflows.
    int Add(void* destination, int relativeIndex, size_t count, size_t elementSize, size_t align, size_t copySize = 0);
    template<typename T>
    int Add(T** destination, size_t count, size_t align = alignof(T))
    {
        return Add(static_cast<void*>(destination), -1, count, sizeof(T), align);
    }
    /// Rounds the total up to 64 bytes and raises the alignment to at least 64.
    void AlignTo64();
    /// One allocation of the total; returns the block (null when it failed, nothing stored then).
    void* Allocate(MemLabelId label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetAlignment() const { return m_Alignment; }
    int GetEntryCount() const { return m_EntryCount; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }

private:
    size_t m_TotalSize;
    int m_EntryCount;
    size_t m_Alignment;
    Entry m_Entries[kMaxEntries];
};
