// Fixed-size blocks carved from large chunks ("bubbles"), for objects made and destroyed often.
// Not thread-safe: a pool is used by one thread at a time (its owner locks if it must share).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

class MemoryPool
{
public:
    static constexpr uint32_t kMinBlockSize = 8;     // a free block holds the next free block
    static constexpr uint32_t kBubbleGranularity = 4096;

    // threadSafe and name are accepted for the callers' sake; the pool keeps neither.
    MemoryPool(MemLabelId label, bool threadSafe, const char* name, uint32_t blockSize, uint32_t bubbleSize,
        uint32_t alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // One block; null (reported) when size exceeds the block size or no bubble could be had.
    void* Allocate(size_t size)
    {
        void* block = m_FreeHead;
        if (size > m_BlockSize || block == nullptr)
            return AllocateSlow(size);
        m_FreeHead = NextOf(block);
        return block;
    }
    void* Allocate() { return Allocate(m_BlockSize); }
    // Returns a block to the pool; null is ignored.
    void Deallocate(void* block)
    {
        if (block == nullptr)
            return;
        SetNext(block, m_FreeHead);
        m_FreeHead = block;
    }
    // Frees every bubble; every block handed out becomes invalid.
    void Release();

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    void* AllocateSlow(size_t size);
    bool AddBubble();

    // Links are copied bytewise: a block size that is not a multiple of 8 leaves blocks unaligned.
    static void* NextOf(void* block)
    {
        void* next;
        std::memcpy(&next, block, sizeof(next));
        return next;
    }
    static void SetNext(void* block, void* next) { std::memcpy(block, &next, sizeof(next)); }

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeHead;
    bool m_MayGrow;
    uint32_t m_Alignment;
    MemLabelId m_Label;
};
