/*
 * Handles what the inline bump path cannot: larger alignments, a full block, frees below the top,
 * resizing and lookups. Each allocation in the block has a header linking it to the one before, so
 * they form a chain ending at m_LastAlloc, with m_Top just past it. A free lower in the chain only
 * sets a flag, and a later pop walks past flagged entries. Pointers outside the block are taken to
 * belong to the fallback label's allocator.
 */
#include "Runtime/Allocator/StackAllocator.h"

#include <cstring>

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
    inline uintptr_t AlignUp(uintptr_t x, size_t align) { return (x + align - 1) / align * align; }
}

StackAllocator::StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name, MemoryManager* manager)
    : BaseAllocator(name)
    , m_Block(static_cast<char*>(LowLevelAllocator::Malloc(blockSize)))
    , m_BlockSize(0)
    , m_ConfiguredBlockSize(blockSize)
    , m_FallbackLabel(fallbackLabel)
    , m_LastAlloc(nullptr)
    , m_Top(m_Block)
    , m_BlockEnd(nullptr)
    , m_Manager(manager ? manager : &GetMemoryManager())
{
    // Without a block m_BlockEnd stays null, so the fast path's limit test fails for every size
    // and requests reach the fallback through AllocateSlow.
    if (m_Block)
    {
        m_BlockSize = blockSize;
        m_BlockEnd = m_Block + blockSize;
    }
    m_Reserved.store(m_BlockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block, m_BlockSize);
}

BaseAllocator* StackAllocator::FallbackAllocator() const
{
    return m_Manager->GetAllocator(m_FallbackLabel);
}

void* StackAllocator::AllocateSlow(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    uintptr_t top = reinterpret_cast<uintptr_t>(m_Top);
    uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    uintptr_t p = AlignUp(top, align);
    // The header step is rounded up so that p + h stays aligned: with align 64 and top 0x1010, p
    // is 0x1040, h is 64 and the user pointer is 0x1080. Testing size against end - p first keeps
    // size + h from wrapping.
    size_t h = AlignUp(kHeaderSize, align);
    // Sizes are kept in 31 bits of the header.
    if (m_Block && size < 0x80000000u && p < end && size <= end - p && end - p >= AlignUp(size + h, align))
        return Push(reinterpret_cast<void*>(p + h), size, reinterpret_cast<char*>(AlignUp(p + h + size, 16)));
    BaseAllocator* fallback = FallbackAllocator();
    return fallback ? fallback->Allocate(size, align) : nullptr;
}

bool StackAllocator::TryDeallocateSlow(void* ptr)
{
    if (!ptr)
        return true;
    if (!m_Block || !InBlock(ptr))
    {
        m_Manager->Deallocate(ptr, m_FallbackLabel);
        return true;
    }
    if (IsFreed(ptr))
        return true; // already freed: its space is pending reclamation
    RemoveStatistics(SizeOf(ptr));
    // Freeing B out of A, B, C leaves only this flag; when C is freed, Pop skips B and makes A the
    // top.
    HeaderOf(ptr)->sizeWord |= 1;
    if (ptr == m_LastAlloc)
        Pop(HeaderOf(ptr)->previous);
    return true;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (!ptr)
        return Allocate(size, align);
    if (align < 16)
        align = 16;
    if (!m_Block || !InBlock(ptr))
    {
        BaseAllocator* fallback = FallbackAllocator();
        return fallback ? fallback->Reallocate(ptr, size, align) : nullptr;
    }
    size_t oldSize = SizeOf(ptr);
    uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    uintptr_t alignedTop = AlignUp(reinterpret_cast<uintptr_t>(m_Top), align);
    size_t tail = alignedTop < end ? end - alignedTop : 0;
    bool meetsAlign = reinterpret_cast<uintptr_t>(ptr) % align == 0;
    // Only the top can grow in place. A lower allocation may shrink, but its bytes stay taken
    // until a pop passes it.
    if (meetsAlign && (ptr == m_LastAlloc || size <= oldSize) && oldSize + tail > size && size < 0x80000000u)
    {
        Header* header = HeaderOf(ptr);
        header->sizeWord = static_cast<uint32_t>(size * 2) | (header->sizeWord & 1);
        AddStatistics(static_cast<int64_t>(size) - static_cast<int64_t>(oldSize), 0);
        if (ptr == m_LastAlloc)
            m_Top = TopAfter(ptr);
        return ptr;
    }
    // Allocating before freeing keeps the old bytes intact for the copy, and a failure leaves the
    // old allocation valid.
    void* p = Allocate(size, align);
    if (!p)
        return nullptr;
    memcpy(p, ptr, oldSize < size ? oldSize : size);
    TryDeallocate(ptr);
    return p;
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (ptr && ptr == m_LastAlloc)
        return true;
    if (m_LastAlloc && m_Block && InBlock(ptr))
        return true;
    BaseAllocator* fallback = FallbackAllocator();
    return fallback && fallback->Contains(ptr);
}

size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (m_Block && InBlock(ptr))
        return SizeOf(ptr);
    BaseAllocator* fallback = FallbackAllocator();
    return fallback ? fallback->GetPtrSize(ptr) : 0;
}

void StackAllocator::FrameMaintenance(bool cleanup)
{
    // Realloc may move the memory, so nothing may be allocated here. The sizes differ after the
    // constructor failed to get a block, which this retries.
    if (m_LastAlloc || m_BlockSize == m_ConfiguredBlockSize)
        return;
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, m_ConfiguredBlockSize, m_BlockSize));
    if (!block)
        return;
    m_Block = block;
    m_BlockSize = m_ConfiguredBlockSize;
    m_Top = m_Block;
    m_BlockEnd = m_Block + m_BlockSize;
    m_Reserved.store(m_BlockSize, std::memory_order_relaxed);
}
