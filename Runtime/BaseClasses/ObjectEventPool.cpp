/*
 * Serves event entries from a free list threaded through whole bubbles, adding a bubble when the
 * list is empty and returning memory only on destruction.
 */
#include "Runtime/BaseClasses/ObjectEventPool.h"

static_assert(sizeof(EventEntry) <= ObjectEventPool::kBlockSize);

ObjectEventPool::ObjectEventPool() : m_Bubbles(kMemManager), m_FreeList(nullptr), m_LiveCount(0)
{
}

ObjectEventPool::~ObjectEventPool()
{
    // Entries still handed out dangle after this.
    for (void* bubble : m_Bubbles)
        ONDREL_FREE(kMemManager, bubble);
}

EventEntry* ObjectEventPool::Allocate()
{
    if (!m_FreeList)
    {
        char* bubble = static_cast<char*>(ONDREL_MALLOC_ALIGNED(kMemManager, kBubbleSize, kAlignment));
        if (!bubble)
            return nullptr;
        m_Bubbles.push_back(bubble);
        // Thread the new blocks so that the lowest address is handed out first.
        for (size_t offset = kBubbleSize; offset >= kBlockSize; offset -= kBlockSize)
        {
            // Offsets 4096 down to 32 push 128 blocks, from byte 4064 to byte 0, which ends as the
            // head.
            FreeBlock* block = reinterpret_cast<FreeBlock*>(bubble + offset - kBlockSize);
            block->next = m_FreeList;
            m_FreeList = block;
        }
    }
    FreeBlock* block = m_FreeList;
    m_FreeList = block->next;
    ++m_LiveCount;
    return reinterpret_cast<EventEntry*>(block);
}

void ObjectEventPool::Deallocate(EventEntry* entry)
{
    if (!entry)
        return;
    FreeBlock* block = reinterpret_cast<FreeBlock*>(entry);
    // The link reuses the entry's own memory, so a list walk must read the entry's next before
    // this call.
    block->next = m_FreeList;
    m_FreeList = block;
    --m_LiveCount;
}
