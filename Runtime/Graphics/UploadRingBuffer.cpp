/*
 * Hands out contiguous upload memory by moving a write position forward and takes it back by
 * moving a read position after it. While the wrap flag is 1, live data runs from read to the end
 * mark and from 0 to write; otherwise it lies between read and write. Releases carry only a size,
 * so they must follow the order of the reservations.
 */
#include "Runtime/Graphics/UploadRingBuffer.h"

#include <algorithm>

#include "Runtime/Memory/MemoryManager.h"

bool UploadRingBuffer::Create(uint32_t size, MemLabelId label)
{
    Free();
    // Counted in 64 bits so that doubling cannot overflow: 100 gives 128, and anything above 2^31
    // reaches 2^32 and is refused.
    uint64_t capacity = 1;
    while (capacity < size)
        capacity <<= 1;
    if (capacity > 0x80000000ull)
        return false;
    m_Memory = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(label, static_cast<size_t>(capacity), 16));
    if (m_Memory == nullptr)
        return false;
    m_OwnsMemory = true;
    m_Label = label;
    m_Capacity = static_cast<uint32_t>(capacity);
    m_Read = m_Write = m_Wrap = m_End = 0;
    return true;
}

void UploadRingBuffer::Free()
{
    if (m_Memory != nullptr && m_OwnsMemory)
        ONDREL_FREE(m_Label, m_Memory);
    m_Memory = nullptr;
    m_OwnsMemory = false;
    m_Capacity = 0;
    m_Read = m_Write = m_Wrap = m_End = 0;
}

uint8_t* UploadRingBuffer::Reserve(uint32_t size)
{
    if (m_Memory == nullptr)
        return nullptr;
    const uint32_t read = m_Read.load(), write = m_Write.load();
    uint32_t position = write, space = 0;
    bool wrap = false;
    // Free space is the gap up to read, less one byte: read 100 and write 40 leave 59.
    if (m_Wrap.load() == 1)
        space = write < read ? read - write - 1 : 0;
    else if (write >= read)
    {
        space = m_Capacity - write;
        const uint32_t start = read == write ? m_Capacity : read;
        if (space < size && start >= size)
        {
            wrap = true;
            position = 0;
            space = start;
        }
    }
    if (size > space)
        return nullptr;
    if (wrap && write != 0)
    {
        uint32_t expected = m_End.load();
        m_End.compare_exchange_strong(expected, write);
        expected = write;
        m_Write.compare_exchange_strong(expected, 0);
        m_Wrap.fetch_add(1);
    }
    else if (wrap)
        m_Write.store(0);
    m_Write.fetch_add(size);
    return m_Memory + position;
}

void UploadRingBuffer::Release(uint32_t size)
{
    const uint32_t read = m_Read.load(), write = m_Write.load();
    if (m_Wrap.load() == 1)
    {
        const uint32_t end = m_End.load();
        const uint32_t toEnd = read > end ? 0 : end - read;
        // The tail is used up, so reading restarts at 0: with read and end at 120 and write at 30,
        // releasing 30 ends at read 30.
        if (write != 0 && toEnd == 0)
        {
            m_Read.store(0);
            m_Wrap.store(0);
            m_Read.fetch_add(std::min(size, write));
        }
        else
            m_Read.fetch_add(std::min(size, toEnd));
        return;
    }
    m_Read.fetch_add(std::min(size, write > read ? write - read : 0u));
}
