/*
 * Writes a stream through one locked block at a time, moving the lock along as the cursor
 * advances. InitWrite must come first because it locks block 0, and CompleteWriting comes last
 * because it gives up the lock. In between, SetPosition is where blocks are exchanged, for
 * sequential writes and for jumps alike.
 */
#include "Runtime/Serialize/BlockCacheWriter.h"

#include <algorithm>

void BlockCacheWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_BlockSize = std::max<size_t>(cacher.GetCacheSize(), 1);
    m_Block = 0;
    m_Cacher->LockCacheBlock(0, &m_BlockStart, &m_BlockEnd);
    m_Current = m_BlockStart;
}

void BlockCacheWriter::Write(const void* source, size_t size)
{
    if (size == 0)
        return;
    // A write that exactly fills the block takes the slow path, so the cursor moves to the next
    // block instead of resting on the end.
    if (size < static_cast<size_t>(m_BlockEnd - m_Current))
    {
        std::memcpy(m_Current, source, size);
        m_Current += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t blockSize = m_BlockSize;
    while (size > 0)
    {
        // UpdateWriteCache spills into one further block at most, so no piece may exceed the block
        // size.
        const size_t piece = std::min(size, blockSize);
        UpdateWriteCache(in, piece);
        in += piece;
        size -= piece;
    }
}

void BlockCacheWriter::UpdateWriteCache(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t position = GetPosition();
    const size_t head = std::min(size, static_cast<size_t>(m_BlockEnd - m_Current));
    // The head must be copied before SetPosition unlocks this block. With 100-byte blocks, 4 bytes
    // at 98 put 2 here and 2 at the start of the next block.
    std::memcpy(m_Current, in, head);
    SetPosition(position + size);
    if (size > head)
        std::memcpy(m_BlockStart, in + head, size - head);
}

void BlockCacheWriter::Align4()
{
    const uint8_t zero = 0;
    // An offset of 6 gets two zero bytes and ends at 8.
    while ((static_cast<size_t>(m_Current - m_BlockStart) & 3) != 0)
        Write(zero);
}

void BlockCacheWriter::SetPosition(size_t position)
{
    const size_t blockSize = m_BlockSize;
    // Staying in the block or moving on to the next is the common case; it needs no division.
    const size_t blockPosition = static_cast<size_t>(m_Block) * blockSize;
    int block;
    if (m_Block >= 0 && position >= blockPosition && position - blockPosition < blockSize)
        block = m_Block;
    else if (m_Block >= 0 && position >= blockPosition && position - blockPosition < 2 * blockSize)
        block = m_Block + 1;
    else
        block = static_cast<int>(position / blockSize);
    if (block != m_Block)
    {
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = block;
        m_Cacher->LockCacheBlock(m_Block, &m_BlockStart, &m_BlockEnd);
    }
    m_Current = m_BlockStart + (position - static_cast<size_t>(m_Block) * blockSize);
}

bool BlockCacheWriter::CompleteWriting()
{
    // The cursor, not the furthest byte written, sets the size, so after jumping back the caller
    // must return to the end first.
    const size_t position = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    return m_Cacher->CompleteWriting(position);
}
