/*
 * Keeps freed playable memory in one lock-free stack per size class and hands it out again before
 * asking the memory manager. Allocation reports a size class, which the playable must carry until
 * it is freed, because that value alone decides whether its block is recycled or deleted. The
 * block counts change when memory enters or leaves the pool's ownership, not on reuse.
 */
#include "Runtime/Director/Core/PlayableMemoryPool.h"

#include <atomic>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"

namespace PlayableMemoryPoolState
{
static AtomicStack s_Free[kPlayableMemoryClassCount];
static std::atomic<uint32_t> s_BlockCount[kPlayableMemoryClassCount];

static size_t BlockSize(int sizeClass)
{
    return kPlayableMemoryClassSize * static_cast<size_t>(sizeClass + 1);
}
} // namespace PlayableMemoryPoolState

static_assert(sizeof(AtomicNode) <= kPlayableMemoryClassSize, "a free block holds the stack link");

void* AllocatePlayableMemory(size_t size, uint8_t& sizeClass)
{
    // Rounds up to multiples of 64 bytes: 64 gives class 0, 65 gives class 1 with a 128-byte
    // block, and 1025 gives 16, which is not pooled. Zero is handled apart because size - 1 would
    // wrap around.
    const size_t classIndex = size == 0 ? 0 : (size - 1) / kPlayableMemoryClassSize;
    if (classIndex >= static_cast<size_t>(kPlayableMemoryClassCount))
    {
        sizeClass = kPlayableNotPooled;
        return NewWithLabel(size, kMemDirector, 16, __FILE__, __LINE__);
    }
    const int index = static_cast<int>(classIndex);
    sizeClass = static_cast<uint8_t>(index);
    if (AtomicNode* block = PlayableMemoryPoolState::s_Free[index].Pop())
        return block;
    void* memory = NewWithLabel(PlayableMemoryPoolState::BlockSize(index), kMemDirector, 16, __FILE__, __LINE__);
    if (memory != nullptr)
        PlayableMemoryPoolState::s_BlockCount[index].fetch_add(1, std::memory_order_relaxed);
    return memory;
}

void FreePlayableObject(Playable* playable)
{
    if (playable == nullptr)
        return;
    const uint8_t sizeClass = playable->m_PoolSizeClass;
    if (sizeClass == kPlayableNotPooled || sizeClass >= kPlayableMemoryClassCount)
    {
        ONDREL_DELETE(playable, kMemDirector);
        return;
    }
    // The cast yields the start of the complete object, which is the block's address. It needs a
    // live object, so it must precede the destructor, as must reading the size class.
    void* storage = dynamic_cast<void*>(playable);
    playable->~Playable();
    PlayableMemoryPoolState::s_Free[sizeClass].Push(static_cast<AtomicNode*>(storage));
}

void ClearPlayableMemoryPool()
{
    for (int index = 0; index < kPlayableMemoryClassCount; ++index)
    {
        AtomicNode* block = PlayableMemoryPoolState::s_Free[index].PopAll();
        while (block != nullptr)
        {
            // The link lies inside the block, so it is read before the block is deleted.
            AtomicNode* next = block->Next();
            DeleteWithLabel(block, kMemDirector);
            PlayableMemoryPoolState::s_BlockCount[index].fetch_sub(1, std::memory_order_relaxed);
            block = next;
        }
    }
}

uint32_t GetPlayableMemoryBlockCount(int sizeClass)
{
    if (sizeClass < 0 || sizeClass >= kPlayableMemoryClassCount)
        return 0;
    return PlayableMemoryPoolState::s_BlockCount[sizeClass].load(std::memory_order_relaxed);
}
