/*
 * Gives the buffer deep copies and a replace operation that reuses its block while the new bytes
 * fit. The label stored as an integer is turned back into a MemLabelId for each allocation and
 * free, so a block is freed under the label it came from.
 */
#include "Runtime/Core/AlignedByteBuffer.h"

#include <cstring>

AlignedByteBuffer::AlignedByteBuffer(const AlignedByteBuffer& other)
    : m_Label(other.m_Label), m_Data(nullptr), m_Capacity(other.m_Capacity), m_Size(other.m_Size < other.m_Capacity ? other.m_Size : other.m_Capacity), m_Extra(other.m_Extra)
{
    if (other.m_Data && m_Capacity)
    {
        m_Data = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED(MemLabelId{m_Label}, m_Capacity, kAlignment));
        if (m_Data)
            std::memcpy(m_Data, other.m_Data, m_Size);
    }
    // Reached for an empty source as well as a failed allocation: no block means zero capacity and
    // size.
    if (!m_Data)
    {
        m_Capacity = 0;
        m_Size = 0;
    }
}

AlignedByteBuffer::~AlignedByteBuffer()
{
    if (m_Data)
        ONDREL_FREE(MemLabelId{m_Label}, m_Data);
}

void AlignedByteBuffer::Assign(const void* bytes, size_t size)
{
    if (size > m_Capacity)
    {
        // Allocated before the old block is freed, so a failure keeps the old contents.
        uint8_t* data = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED(MemLabelId{m_Label}, size, kAlignment));
        if (!data)
            return;
        if (m_Data)
            ONDREL_FREE(MemLabelId{m_Label}, m_Data);
        m_Data = data;
        m_Capacity = size;
    }
    if (size)
        std::memcpy(m_Data, bytes, size);
    m_Size = size;
}
