#include "Runtime/Utilities/MemoryPool.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace
{
uint32_t RoundUpToBubbleGranularity(uint64_t size)
{
    const uint64_t rounded = (size + MemoryPool::kBubbleGranularity - 1) / MemoryPool::kBubbleGranularity * MemoryPool::kBubbleGranularity;
    return rounded > UINT32_MAX ? UINT32_MAX - (UINT32_MAX % MemoryPool::kBubbleGranularity) : static_cast<uint32_t>(rounded);
}
}

MemoryPool::MemoryPool(MemLabelId label, bool, const char*, uint32_t blockSize, uint32_t bubbleSize, uint32_t alignment)
    : m_BlockSize(blockSize < kMinBlockSize ? kMinBlockSize : blockSize)
    , m_BubbleSize(0)
    , m_BlocksPerBubble(0)
    , m_Bubbles(label)
    , m_FreeHead(nullptr)
    , m_MayGrow(true)
    , m_Alignment(alignment == 0 ? 16 : alignment)
    , m_Label(label)
{
    // A bubble always holds at least one block, however small the requested bubble.
    const uint32_t wanted = bubbleSize < m_BlockSize ? m_BlockSize : bubbleSize;
    m_BubbleSize = RoundUpToBubbleGranularity(wanted);
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
    if (m_BlocksPerBubble == 0)
    {
        ErrorString(Format("MemoryPool: a block size of %u bytes does not fit in a bubble; the pool hands out nothing", m_BlockSize));
        m_MayGrow = false;
    }
}

MemoryPool::~MemoryPool()
{
    Release();
    m_Bubbles.clear_and_free();
}

bool MemoryPool::AddBubble()
{
    if (!m_MayGrow)
        return false;
    char* bubble = static_cast<char*>(AllocateMemory(m_BubbleSize, m_Alignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (bubble == nullptr)
        return false;
    m_Bubbles.push_back(bubble);
    // Blocks are linked in address order; the last one continues with the previous free list.
    for (uint32_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        SetNext(bubble + static_cast<size_t>(i) * m_BlockSize, bubble + static_cast<size_t>(i + 1) * m_BlockSize);
    SetNext(bubble + static_cast<size_t>(m_BlocksPerBubble - 1) * m_BlockSize, m_FreeHead);
    m_FreeHead = bubble;
    return true;
}

void* MemoryPool::AllocateSlow(size_t size)
{
    if (size > m_BlockSize)
    {
        ErrorString(Format("requested larger amount than block size! requested: %d, blocksize: %d", static_cast<int>(size), static_cast<int>(m_BlockSize)));
        return nullptr;
    }
    if (m_FreeHead == nullptr)
    {
        AddBubble();
        if (m_FreeHead == nullptr)
            ErrorString("out of memory!");
    }
    void* block = m_FreeHead;
    if (block == nullptr)
        return nullptr;
    m_FreeHead = NextOf(block);
    return block;
}

void MemoryPool::Release()
{
    for (void* bubble : m_Bubbles)
        FreeMemory(bubble, m_Label);
    m_Bubbles.clear();
    m_FreeHead = nullptr;
}
