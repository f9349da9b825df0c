// The "EventManager" pool that object event entries come from: 32-byte blocks carved from
// 4,096-byte bubbles aligned to 16, label Manager. No lock: event lists are main-thread state.
#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/DynamicArray.h"

class ObjectEventPool
{
public:
    static constexpr size_t kBlockSize = 32;
    static constexpr size_t kBubbleSize = 4096;
    static constexpr size_t kAlignment = 16;

    ObjectEventPool();
    ~ObjectEventPool();
    ObjectEventPool(const ObjectEventPool&) = delete;
    ObjectEventPool& operator=(const ObjectEventPool&) = delete;

    EventEntry* Allocate();
    void Deallocate(EventEntry* entry);
    size_t GetLiveCount() const { return m_LiveCount; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    dynamic_array<void*> m_Bubbles;
    FreeBlock* m_FreeList;
    size_t m_LiveCount;
};
