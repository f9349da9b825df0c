#pragma once
// A growing arena of chained blocks that frees only everything at once: it owns the memory of
// a loaded constant blob. Used by one thread at a time (the one building its owner's constant).
#include <cstdint>

#include "Runtime/Animation/Quorrel/Memory/Allocator.h"
#include "Runtime/Memory/MemoryManager.h"

namespace quorrel
{
namespace memory
{
class ChainedAllocator final : public Allocator
{
public:
    /// The 24-byte header at the start of each block.
    struct Block
    {
        Block* next;
        uintptr_t dataStart;
        uint64_t capacity;
    };
    static constexpr uint64_t kDefaultBlockSize = 4096;
    static constexpr uint64_t kBlockHeaderSize = 24;

    explicit ChainedAllocator(MemLabelId label, uint64_t blockSize = kDefaultBlockSize) : blockSize(blockSize), label(label) {}
    ~ChainedAllocator() { FreeAll(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(uint64_t size, uint64_t align) override
    {
        // The common case: the request fits the current block.
        if (tail != nullptr && align != 0 && align <= 4096 && (align & (align - 1)) == 0)
        {
            const uintptr_t aligned = AlignAddress(cursor, align);
            const uintptr_t end = tail->dataStart + static_cast<uintptr_t>(tail->capacity);
            if (aligned >= cursor && aligned <= end && size <= end - aligned)
            {
                cursor = aligned + static_cast<uintptr_t>(size);
                return reinterpret_cast<void*>(aligned);
            }
        }
        return AllocateSlow(size, align);
    }
    /// Memory comes back only through FreeAll.
    void Deallocate(void*) override {}
    /// Frees every block in chain order and leaves the allocator empty and reusable.
    void FreeAll();
    /// Appends one block whose capacity is exactly size (nothing for 0); false when it cannot.
    bool Reserve(uint64_t size);

    /// The bytes a block request for (size, align) asks the memory manager for; 0 when too large.
    uint64_t BlockRequestSize(uint64_t size, uint64_t align) const;

    const Block* GetHead() const { return head; }
    const Block* GetTail() const { return tail; }
    uintptr_t GetCursor() const { return cursor; }
    uint64_t GetBlockSize() const { return blockSize; }
    MemLabelId GetLabel() const { return label; }

private:
    void* AllocateSlow(uint64_t size, uint64_t align);
    Block* CreateBlock(uint64_t size, uint64_t align);

    Block* head = nullptr;
    Block* tail = nullptr;
    uintptr_t cursor = 0;
    uint64_t blockSize;
    MemLabelId label;
};
}
}
