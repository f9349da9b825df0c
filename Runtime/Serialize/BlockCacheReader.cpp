/*
 * Serves reads from one locked block at a time and handles what the inline fast paths in the
 * header cannot. InitRead locks the first block, LockCacheBlockBounded swaps blocks as the
 * position moves, and End releases the last one. The absolute position is not stored but derived
 * from m_Block and the cursor's distance from m_BlockStart, so these have to change together. Once
 * m_OutOfBoundsError is set, the slow reads fill their destination with zeros and the cursor no
 * longer changes blocks.
 */
#include "Runtime/Serialize/BlockCacheReader.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Serialize/SerializeLog.h"

namespace
{
// Stands in for a block when no cacher is bound, so the cursor pointers are never null.
uint8_t s_NoBlock[1];
}

BlockCacheReader::~BlockCacheReader()
{
    // Covers a reader dropped without End; in that case the cacher must still be alive here.
    if (m_Cacher != nullptr && m_Block != -1)
        m_Cacher->UnlockCacheBlock(m_Block);
}

// Replaces the block fields without unlocking the old block, which callers do first. The cursor
// still points into the old block afterwards, so callers must set it too.
void BlockCacheReader::LockBlock(int block)
{
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    m_Cacher->LockCacheBlock(block, &start, &end);
    // An empty placeholder makes the bytes left in the block come out as 0, which sends reads of
    // one or more bytes to the slow path.
    if (start == nullptr || end < start)
        start = end = s_NoBlock;
    m_Block = block;
    m_BlockStart = start;
    m_BlockEnd = end;
}

void BlockCacheReader::InitRead(CacheReaderBase& cacher, size_t position, size_t size)
{
    if (m_Cacher != nullptr && m_Block != -1)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Cacher = &cacher;
    m_BlockSize = std::max<size_t>(cacher.GetCacheSize(), 1);
    // A stream's length does not change while it is read.
    m_FileLength = cacher.GetFileLength();
    m_RangeStart = position;
    // Saturate instead of wrapping, so a range reaching past SIZE_MAX fails the bounds test.
    m_RangeEnd = size > SIZE_MAX - position ? SIZE_MAX : position + size;

    const size_t block = position / m_BlockSize;
    if (block > static_cast<size_t>(INT32_MAX))
    {
        // The cacher takes int block numbers, so a larger one is never locked; -1 marks that there
        // is nothing to unlock.
        m_Block = -1;
        m_BlockStart = m_BlockEnd = m_Current = s_NoBlock;
        OutOfBoundsTest(position, 0);
        return;
    }
    LockBlock(static_cast<int>(block));
    // Pulls the first block's end in to the range end. With 100-byte blocks, position 250 and size
    // 20, block 2 is locked and its end moves to 70 bytes after its start.
    const size_t limit = m_RangeEnd - block * m_BlockSize;
    if (limit < static_cast<size_t>(m_BlockEnd - m_BlockStart))
        m_BlockEnd = m_BlockStart + limit;
    // Gives the cursor a valid place in the new block even if the bounds test in the next call
    // fails and returns early.
    m_Current = m_BlockStart;
    LockCacheBlockBounded(m_RangeStart);
}

void BlockCacheReader::ReportBoundsMessage()
{
    core::string message("The file '");
    message += m_Cacher != nullptr ? m_Cacher->GetPathName() : core::string();
    message += "' is corrupted! Remove it and launch ondrel again!\n[Position out of bounds!]";
    SerializeCorruption(message.c_str());
    m_OutOfBoundsError = true;
}

void BlockCacheReader::ReportOutOfBounds()
{
    if (!m_OutOfBoundsError)
        ReportBoundsMessage();
}

void BlockCacheReader::OutOfBoundsTest(size_t position, size_t size)
{
    if (m_OutOfBoundsError)
        return;
    // Each test runs on its own; comparisons are arranged so that nothing can wrap.
    const size_t fileLength = m_FileLength;
    // With a length of 100, reading 4 bytes at 98 fails because only 2 are left; position 100 with
    // size 0 passes.
    if (position > fileLength || size > fileLength - position)
        ReportBoundsMessage();
    if (position > m_RangeEnd || size > m_RangeEnd - position)
        ReportBoundsMessage();
    if (position < m_RangeStart)
        ReportBoundsMessage();
}

void BlockCacheReader::LockCacheBlockBounded(size_t position)
{
    // Size 0 lets the cursor rest exactly on the range end, where a reader stands after consuming
    // everything.
    OutOfBoundsTest(position, 0);
    if (m_OutOfBoundsError)
        return;
    // Moving on to the next block is the common case; it needs no division.
    const size_t blockPosition = static_cast<size_t>(m_Block) * m_BlockSize;
    size_t block;
    if (m_Block != -1 && position >= blockPosition && position - blockPosition < m_BlockSize)
        block = static_cast<size_t>(m_Block);
    else if (m_Block != -1 && position >= blockPosition && position - blockPosition < 2 * m_BlockSize)
        block = static_cast<size_t>(m_Block) + 1;
    else
        block = position / m_BlockSize;
    // A block of -1 converts to SIZE_MAX and so differs from the wanted block, which forces a
    // lock.
    if (block != static_cast<size_t>(m_Block))
    {
        if (m_Block != -1)
            m_Cacher->UnlockCacheBlock(m_Block);
        LockBlock(static_cast<int>(block));
    }
    m_Current = m_BlockStart + (position - block * m_BlockSize);
}

void BlockCacheReader::UpdateReadCache(void* destination, size_t size)
{
    UpdateReadCacheAt(destination, size, GetPosition());
}

void BlockCacheReader::UpdateReadCacheAt(void* destination, size_t size, size_t position)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Tests the whole span before any copy, so a value that is partly out of bounds reads as all
    // zeros instead of a mix.
    OutOfBoundsTest(position, size);
    if (m_OutOfBoundsError)
    {
        std::memset(out, 0, size);
        return;
    }
    LockCacheBlockBounded(position);
    const size_t available = static_cast<size_t>(m_BlockEnd - m_Current);
    if (size <= available)
    {
        std::memcpy(out, m_Current, size);
        m_Current += size;
        return;
    }
    // The value straddles a boundary: its head comes from this block, its tail from the next.
    std::memcpy(out, m_Current, available);
    const int headBlock = m_Block;
    // Moving to the end of the value locks the next block and leaves the cursor behind the tail.
    // With 100-byte blocks, 4 bytes at 98 take 2 from block 0, move to 102 and take 2 from the
    // start of block 1.
    LockCacheBlockBounded(position + size);
    const size_t tail = size - available;
    if (m_Block == headBlock || static_cast<size_t>(m_Current - m_BlockStart) != tail ||
        tail > static_cast<size_t>(m_BlockEnd - m_BlockStart))
    {
        // The cacher handed out a short block; the missing bytes read as zeros.
        std::memset(out + available, 0, tail);
        return;
    }
    std::memcpy(out + available, m_BlockStart, tail);
}

void BlockCacheReader::ReadSlow(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    OutOfBoundsTest(position, size);
    if (m_OutOfBoundsError)
    {
        std::memset(out, 0, size);
        return;
    }
    LockCacheBlockBounded(position);
    // Reads up to the block boundary first, so that the direct read starts on a whole block. With
    // 100-byte blocks, 300 bytes at 250 split into a head of 50, a direct read of 200 at 300 and a
    // rest of 50 at 500.
    if (position % m_BlockSize != 0)
    {
        const size_t head = std::min(size, static_cast<size_t>(m_BlockEnd - m_Current));
        std::memcpy(out, m_Current, head);
        m_Current += head;
        out += head;
        size -= head;
        position += head;
    }
    const size_t limit = std::min(m_FileLength, position + size);
    const size_t whole = limit > position ? (limit - position) / m_BlockSize * m_BlockSize : 0;
    if (whole > 0)
    {
        m_Cacher->DirectRead(out, position, whole);
        out += whole;
        size -= whole;
        position += whole;
        // DirectRead goes around the cursor, so the cursor has to be moved past the bytes it
        // delivered.
        LockCacheBlockBounded(position);
    }
    while (size > 0)
    {
        // UpdateReadCache can cross only one block boundary, hence pieces of at most one block.
        const size_t piece = std::min(size, m_BlockSize);
        UpdateReadCache(out, piece);
        out += piece;
        size -= piece;
    }
}

void BlockCacheReader::SkipSlow(size_t size)
{
    const size_t offset = static_cast<size_t>(m_Current - m_BlockStart);
    const size_t valid = static_cast<size_t>(m_BlockEnd - m_BlockStart);
    if (offset <= valid && size <= valid - offset)
    {
        m_Current += size;
        return;
    }
    const size_t position = GetPosition();
    // Saturates so that a huge skip fails the bounds test instead of wrapping to a small position.
    LockCacheBlockBounded(size > SIZE_MAX - position ? SIZE_MAX : position + size);
}

size_t BlockCacheReader::End()
{
    const size_t position = GetPosition();
    // Fast reads look only at the block end, so a cursor that ran past the range inside a block is
    // noticed here.
    OutOfBoundsTest(position, 0);
    if (m_Cacher != nullptr && m_Block != -1)
        m_Cacher->UnlockCacheBlock(m_Block);
    // Keeps the destructor and a later InitRead from unlocking the block a second time.
    // GetPosition multiplies by m_Block, so the position is taken before this.
    m_Block = -1;
    return position;
}
