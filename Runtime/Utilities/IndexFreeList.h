// 32-bit handles made of a 24-bit index and an 8-bit version, so that stale handles can be told
// from live ones. Index 0 is never handed out, so no valid handle is 0. One thread at a time.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

class IndexFreeList
{
public:
    static constexpr uint32_t kIndexMask = 0xFFFFFF;
    static constexpr uint32_t kVersionShift = 24;
    // The largest index: one more would wrap into the reserved index 0.
    static constexpr uint32_t kMaxIndex = 0xFFFFFE;

    explicit IndexFreeList(MemLabelId label);

    // A new handle; 0 (reported) when every index is in use or the list was destroyed.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    bool IsValid(uint32_t handle) const;
    // Frees a handle, or a bare index (version bits 0). Stale, unknown and already freed handles
    // are reported and ignored, so the free list can never loop.
    void Free(uint32_t handle);
    // Frees every index in use.
    void FreeAll();
    void Destroy();

    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    dynamic_array<uint32_t> m_Entries;
    int32_t m_FreeHead;
};
