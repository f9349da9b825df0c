#include "Runtime/SceneManager/BlockFifo.h"

#include <algorithm>

namespace BlockFifoDetail
{
uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}
} // namespace BlockFifoDetail

BlockFifo::BlockFifo(MemLabelId label, uint32_t firstBlockSize, uint32_t byteLimit)
    : m_Limit(byteLimit), m_Label(label), m_FirstBlockSize(BlockFifoDetail::RoundUpToPowerOfTwo(std::max(firstBlockSize, 16u)))
{
    m_Head = m_Tail = NewBlock(m_FirstBlockSize);
}

BlockFifo::~BlockFifo()
{
    FreeAll();
}

BlockFifo::Block* BlockFifo::NewBlock(uint32_t size)
{
    void* data = ONDREL_MALLOC_ALIGNED_NULL(m_Label, size, 16);
    if (data == nullptr)
        return nullptr;
    Block* block = ONDREL_NEW(Block, kMemDefault)();
    block->data = data;
    block->ownsData = true;
    block->dataLabel = m_Label;
    block->size = size;
    block->readOffset.store(0, std::memory_order_relaxed);
    block->writeOffset.store(0, std::memory_order_relaxed);
    block->next.store(nullptr, std::memory_order_relaxed);
    m_Capacity.fetch_add(size, std::memory_order_acq_rel);
    return block;
}

void BlockFifo::FreeBlock(Block* block)
{
    if (block->ownsData)
        ONDREL_FREE(block->dataLabel, block->data);
    ONDREL_DELETE(block, kMemDefault);
}

void BlockFifo::FreeAll()
{
    Block* block = m_Head;
    while (block != nullptr)
    {
        Block* next = block->next.load(std::memory_order_relaxed);
        FreeBlock(block);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_Capacity.store(0, std::memory_order_relaxed);
    m_Used.store(0, std::memory_order_relaxed);
}

void BlockFifo::Release()
{
    FreeAll();
}

uint32_t BlockFifo::GetBlockCount() const
{
    uint32_t count = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next.load(std::memory_order_acquire))
        ++count;
    return count;
}

bool BlockFifo::AppendBlock()
{
    // Each new block is as large as all before it together, so the capacity doubles.
    Block* block = NewBlock(BlockFifoDetail::RoundUpToPowerOfTwo(m_Capacity.load(std::memory_order_relaxed)));
    if (block == nullptr)
        return false;
    m_Tail->next.store(block, std::memory_order_release);
    m_Tail = block;
    return true;
}

bool BlockFifo::PushBytes(const void* element, uint32_t size)
{
    if (m_Tail == nullptr)
    {
        // After Release: start a new chain (the queue is idle by contract).
        m_Head = m_Tail = NewBlock(m_FirstBlockSize);
        if (m_Tail == nullptr)
            return false;
    }
    for (;;)
    {
        Block* tail = m_Tail;
        const uint32_t write = tail->writeOffset.load(std::memory_order_relaxed);
        const uint32_t read = tail->readOffset.load(std::memory_order_acquire);
        const uint32_t freeBytes = tail->size - (write - read);
        const uint32_t position = write & (tail->size - 1);
        const uint32_t toEnd = tail->size - position;
        const uint32_t contiguous = std::min(toEnd, freeBytes);
        const uint32_t used = m_Used.load(std::memory_order_relaxed);
        const uint32_t allowed = m_Limit == kUnlimited ? contiguous : (used >= m_Limit ? 0 : std::min(contiguous, m_Limit - used));
        if (allowed == 0)
            return false;
        if (allowed < size)
        {
            // Elements never straddle: the rest of the block is left empty. The byte limit never
            // pads; it only refuses.
            if (allowed != contiguous)
                return false;
            tail->writeOffset.fetch_add(allowed, std::memory_order_acq_rel);
            m_Used.fetch_add(allowed, std::memory_order_acq_rel);
            if (freeBytes == allowed && !AppendBlock())
                return false;
            continue;
        }
        std::memcpy(static_cast<uint8_t*>(tail->data) + position, element, size);
        tail->writeOffset.fetch_add(size, std::memory_order_acq_rel);
        m_Used.fetch_add(size, std::memory_order_acq_rel);
        if (freeBytes == size)
            AppendBlock(); // a failure shows at the next push
        return true;
    }
}

const void* BlockFifo::PeekBytes(uint32_t size)
{
    for (;;)
    {
        Block* head = m_Head;
        if (head == nullptr)
            return nullptr;
        const uint32_t read = head->readOffset.load(std::memory_order_relaxed);
        const uint32_t write = head->writeOffset.load(std::memory_order_acquire);
        const uint32_t position = read & (head->size - 1);
        const uint32_t readable = std::min(head->size - position, write - read);
        if (readable == 0)
        {
            Block* next = head->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return nullptr;
            // The producer left this block for good once it linked a successor; recheck what it
            // wrote before that.
            if (head->writeOffset.load(std::memory_order_acquire) != read)
                continue;
            m_Capacity.fetch_sub(head->size, std::memory_order_acq_rel);
            m_Head = next;
            FreeBlock(head);
            continue;
        }
        if (readable < size)
        {
            head->readOffset.fetch_add(readable, std::memory_order_acq_rel);
            m_Used.fetch_sub(readable, std::memory_order_acq_rel);
            continue;
        }
        return static_cast<const uint8_t*>(head->data) + position;
    }
}

void BlockFifo::PopBytes(uint32_t size)
{
    if (PeekBytes(size) == nullptr)
        return;
    Block* head = m_Head;
    head->readOffset.fetch_add(size, std::memory_order_acq_rel);
    m_Used.fetch_sub(size, std::memory_order_acq_rel);
    const uint32_t read = head->readOffset.load(std::memory_order_relaxed);
    Block* next = head->next.load(std::memory_order_acquire);
    if (next != nullptr && head->writeOffset.load(std::memory_order_acquire) == read)
    {
        m_Capacity.fetch_sub(head->size, std::memory_order_acq_rel);
        m_Head = next;
        FreeBlock(head);
    }
}
