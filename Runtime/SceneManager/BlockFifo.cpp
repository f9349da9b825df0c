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
    m_SeenRead = m_SeenWrite = 0;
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

uint32_t BlockFifo::GetUsedBytes() const
{
    if (Limited())
        return m_Used.load(std::memory_order_acquire);
    uint32_t used = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next.load(std::memory_order_acquire))
        used += block->writeOffset.load(std::memory_order_acquire) - block->readOffset.load(std::memory_order_acquire);
    return used;
}

bool BlockFifo::AppendBlock()
{
    // Each new block is as large as all before it together, so the capacity doubles.
    Block* block = NewBlock(BlockFifoDetail::RoundUpToPowerOfTwo(m_Capacity.load(std::memory_order_relaxed)));
    if (block == nullptr)
        return false;
    m_Tail->next.store(block, std::memory_order_release);
    m_Tail = block;
    m_SeenRead = 0;
    return true;
}

bool BlockFifo::PushBytes(const void* element, uint32_t size)
{
    if (m_Tail == nullptr)
    {
        // After Release: start a new chain (the queue is idle by contract).
        m_Head = m_Tail = NewBlock(m_FirstBlockSize);
        m_SeenRead = m_SeenWrite = 0;
        if (m_Tail == nullptr)
            return false;
    }
    for (;;)
    {
        Block* tail = m_Tail;
        const uint32_t write = tail->writeOffset.load(std::memory_order_relaxed);
        const uint32_t position = write & (tail->size - 1);
        const uint32_t toEnd = tail->size - position;
        uint32_t freeBytes = tail->size - (write - m_SeenRead);
        if (std::min(toEnd, freeBytes) < size)
        {
            m_SeenRead = tail->readOffset.load(std::memory_order_acquire);
            freeBytes = tail->size - (write - m_SeenRead);
        }
        const uint32_t contiguous = std::min(toEnd, freeBytes);
        uint32_t allowed = contiguous;
        if (Limited())
        {
            const uint32_t used = m_Used.load(std::memory_order_acquire);
            allowed = used >= m_Limit ? 0 : std::min(contiguous, m_Limit - used);
        }
        if (allowed == 0)
            return false;
        const uint32_t advance = allowed < size ? allowed : size;
        if (allowed < size)
        {
            // Elements never straddle: the rest of the block is left empty. The byte limit never
            // pads; it only refuses.
            if (allowed != contiguous)
                return false;
        }
        else
            std::memcpy(static_cast<uint8_t*>(tail->data) + position, element, size);
        tail->writeOffset.store(write + advance, std::memory_order_release);
        if (Limited())
            m_Used.fetch_add(advance, std::memory_order_acq_rel);
        if (freeBytes == advance)
        {
            // Full as last seen: look again before growing.
            m_SeenRead = tail->readOffset.load(std::memory_order_acquire);
            if (tail->size == write + advance - m_SeenRead && !AppendBlock() && allowed < size)
                return false;
        }
        if (allowed >= size)
            return true; // a failed growth shows at the next push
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
        const uint32_t position = read & (head->size - 1);
        const uint32_t toEnd = head->size - position;
        uint32_t readable = std::min(toEnd, m_SeenWrite - read);
        if (readable < size)
        {
            m_SeenWrite = head->writeOffset.load(std::memory_order_acquire);
            readable = std::min(toEnd, m_SeenWrite - read);
        }
        if (readable == 0)
        {
            Block* next = head->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return nullptr;
            // The producer left this block for good once it linked a successor; recheck what it
            // wrote before that.
            m_SeenWrite = head->writeOffset.load(std::memory_order_acquire);
            if (m_SeenWrite != read)
                continue;
            m_Capacity.fetch_sub(head->size, std::memory_order_acq_rel);
            m_Head = next;
            m_SeenWrite = 0;
            FreeBlock(head);
            continue;
        }
        if (readable < size)
        {
            head->readOffset.store(read + readable, std::memory_order_release);
            if (Limited())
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
    const uint32_t read = head->readOffset.load(std::memory_order_relaxed) + size;
    head->readOffset.store(read, std::memory_order_release);
    if (Limited())
        m_Used.fetch_sub(size, std::memory_order_acq_rel);
    if (m_SeenWrite != read)
        return;
    Block* next = head->next.load(std::memory_order_acquire);
    if (next != nullptr && head->writeOffset.load(std::memory_order_acquire) == read)
    {
        m_Capacity.fetch_sub(head->size, std::memory_order_acq_rel);
        m_Head = next;
        m_SeenWrite = 0;
        FreeBlock(head);
    }
}
