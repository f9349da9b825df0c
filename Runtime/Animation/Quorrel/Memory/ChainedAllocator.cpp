#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"

#include "Runtime/Logging/LogAssert.h"

namespace quorrel
{
namespace memory
{
namespace
{
// Larger requests cannot be real and would overflow the block arithmetic.
constexpr uint64_t kChainedAllocatorMaxRequest = uint64_t(1) << 48;

bool IsChainedAlignmentValid(uint64_t align)
{
    return align != 0 && (align & (align - 1)) == 0 && align <= 4096;
}
}

uint64_t ChainedAllocator::BlockRequestSize(uint64_t size, uint64_t align) const
{
    const uint64_t c = size > blockSize ? size : blockSize;
    if (c > kChainedAllocatorMaxRequest)
        return 0;
    const uint64_t m = (align > 16 ? align : 16) - 1;
    return c + (m & (0 - uint64_t(24))) + (m & (0 - c)) + kBlockHeaderSize;
}

ChainedAllocator::Block* ChainedAllocator::CreateBlock(uint64_t size, uint64_t align)
{
    const uint64_t request = BlockRequestSize(size, align);
    if (request == 0)
        return nullptr;
    void* memory = GetMemoryManager().Allocate(static_cast<size_t>(request), 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->capacity = size > blockSize ? size : blockSize;
    block->dataStart = AlignAddress(reinterpret_cast<uintptr_t>(memory) + kBlockHeaderSize, align);
    return block;
}

void* ChainedAllocator::AllocateSlow(uint64_t size, uint64_t align)
{
    if (!IsChainedAlignmentValid(align))
    {
        ErrorString("ChainedAllocator: alignment must be a power of two no larger than 4096");
        return nullptr;
    }
    if (head == nullptr)
    {
        Block* first = CreateBlock(size, align);
        if (first == nullptr)
            return nullptr;
        head = tail = first;
        cursor = first->dataStart;
    }
    uintptr_t aligned = AlignAddress(cursor, align);
    const uintptr_t end = tail->dataStart + static_cast<uintptr_t>(tail->capacity);
    if (aligned < cursor || aligned > end || size > end - aligned)
    {
        Block* block = CreateBlock(size, align);
        if (block == nullptr)
            return nullptr;
        tail->next = block;
        tail = block;
        cursor = block->dataStart;
        aligned = cursor;
    }
    cursor = aligned + static_cast<uintptr_t>(size);
    return reinterpret_cast<void*>(aligned);
}

bool ChainedAllocator::Reserve(uint64_t size)
{
    if (size == 0)
        return true;
    if (size > kChainedAllocatorMaxRequest)
        return false;
    // 64-bit arithmetic throughout: a stored size near 2^32 must not wrap to a small block.
    const uint64_t request = ((size + 15) & ~uint64_t(15)) + 32;
    void* memory = GetMemoryManager().Allocate(static_cast<size_t>(request), 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->capacity = size;
    block->dataStart = AlignAddress(reinterpret_cast<uintptr_t>(memory) + kBlockHeaderSize, 16);
    if (head == nullptr)
        head = block;
    else
        tail->next = block;
    tail = block;
    cursor = block->dataStart;
    return true;
}

void ChainedAllocator::FreeAll()
{
    Block* block = head;
    while (block != nullptr)
    {
        Block* next = block->next;
        GetMemoryManager().Deallocate(block, label);
        block = next;
    }
    head = nullptr;
    tail = nullptr;
    cursor = 0;
}
}
}
