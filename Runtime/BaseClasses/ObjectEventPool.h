// The "EventManager" pool that object event entries come from: 32-byte blocks, 4,096-byte
// bubbles aligned to 16, label Manager; it counts the entries it has handed out. No lock: event
// lists are main-thread state.
#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/MemoryPool.h"

class ObjectEventPool
{
public:
    static constexpr uint32_t kBlockSize = 32;
    static constexpr uint32_t kBubbleSize = 4096;
    static constexpr uint32_t kAlignment = 16;

    ObjectEventPool() : m_Pool(kMemManager, false, "EventManager", kBlockSize, kBubbleSize, kAlignment), m_LiveCount(0) {}

    EventEntry* Allocate()
    {
        void* block = m_Pool.Allocate();
        if (block)
            ++m_LiveCount;
        return static_cast<EventEntry*>(block);
    }
    void Deallocate(EventEntry* entry)
    {
        if (!entry)
            return;
        m_Pool.Deallocate(entry);
        --m_LiveCount;
    }
    size_t GetLiveCount() const { return m_LiveCount; }
    size_t GetBubbleCount() const { return m_Pool.GetBubbleCount(); }

private:
    MemoryPool m_Pool;
    size_t m_LiveCount;
};
static_assert(sizeof(EventEntry) <= ObjectEventPool::kBlockSize);
