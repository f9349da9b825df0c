#pragma once
// Cursor over a CacheReaderBase restricted to one byte range of the stream. Small reads are
// one bounds comparison and one copy inside the locked block; block crossings, bulk reads and
// moves call the cacher. Reads outside the range return zeros and set a sticky error state.
// One thread at a time (the thread that loads the stream).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CacheReaderBase.h"

class ResourceImage;

/// Up to three whole-file images that a serialized file hands to its readers.
struct ResourceImageGroup
{
    ResourceImage* resourceImages[3] = {nullptr, nullptr, nullptr};
};

class BlockCacheReader
{
public:
    BlockCacheReader() {}
    ~BlockCacheReader();
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;

    /// Binds the cacher and the range [position, position + size) and moves to its start.
    void InitRead(CacheReaderBase& cacher, size_t position, size_t size);

    /// Reads one value of 1, 2, 4 or 8 bytes at an absolute position and leaves the reader behind it.
    template<class T>
    void ReadAt(T& value, size_t position)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        const size_t blockPosition = static_cast<size_t>(m_Block) * m_BlockSize;
        const size_t valid = static_cast<size_t>(m_BlockEnd - m_BlockStart);
        const size_t offset = position - blockPosition;
        if (position >= blockPosition && offset <= valid && sizeof(T) <= valid - offset)
        {
            m_Current = m_BlockStart + offset;
            std::memcpy(&value, m_Current, sizeof(T));
            m_Current += sizeof(T);
            return;
        }
        UpdateReadCacheAt(&value, sizeof(T), position);
    }

    /// Reads one value of 1, 2, 4 or 8 bytes at the current position.
    template<class T>
    void Read(T& value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        if (sizeof(T) <= static_cast<size_t>(m_BlockEnd - m_Current))
        {
            std::memcpy(&value, m_Current, sizeof(T));
            m_Current += sizeof(T);
            return;
        }
        UpdateReadCache(&value, sizeof(T));
    }

    /// Bulk read of size bytes at the current position.
    void Read(void* destination, size_t size)
    {
        if (size == 0)
            return;
        if (size <= static_cast<size_t>(m_BlockEnd - m_Current))
        {
            std::memcpy(destination, m_Current, size);
            m_Current += size;
            return;
        }
        ReadSlow(destination, size);
    }

    /// The next `size` bytes where they lie, when they are all in the locked block and in the
    /// range; null otherwise (the caller then reads them with Read). Moves nothing: Skip moves.
    const uint8_t* PeekContiguous(size_t size) const
    {
        if (size <= static_cast<size_t>(m_BlockEnd - m_Current) && size <= GetBytesLeftInRange())
            return m_Current;
        return nullptr;
    }

    /// How many bytes from the current position lie both in the locked block and in the range.
    size_t GetContiguousBytes() const
    {
        const size_t inBlock = static_cast<size_t>(m_BlockEnd - m_Current);
        const size_t inRange = GetBytesLeftInRange();
        return inBlock < inRange ? inBlock : inRange;
    }

    /// The cursor and the bytes after it in the locked block, for a run of values read in place
    /// and then passed with Skip: what the one-value Read would read there (it looks at the
    /// block end only; callers check stored counts against the range first).
    const uint8_t* GetBlockCursor(size_t& inBlock) const
    {
        inBlock = static_cast<size_t>(m_BlockEnd - m_Current);
        return m_Current;
    }

    /// Slow path of a read of at most one block size at the current position.
    void UpdateReadCache(void* destination, size_t size);
    void Skip(size_t size)
    {
        if (size <= static_cast<size_t>(m_BlockEnd - m_Current))
        {
            m_Current += size;
            return;
        }
        SkipSlow(size);
    }
    void Align4()
    {
        const size_t aligned = (static_cast<size_t>(m_Current - m_BlockStart) + 3) & ~static_cast<size_t>(3);
        // The fast paths rely on the cursor never passing the block end.
        if (aligned <= static_cast<size_t>(m_BlockEnd - m_BlockStart))
            m_Current = m_BlockStart + aligned;
        else
            LockCacheBlockBounded(static_cast<size_t>(m_Block) * m_BlockSize + aligned);
    }
    /// Moves to an absolute position (does nothing once the error state is set).
    void LockCacheBlockBounded(size_t position);
    /// Returns the absolute position reached and releases the block.
    size_t End();

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Current - m_BlockStart) + static_cast<size_t>(m_Block) * m_BlockSize;
    }
    /// Bytes between the current position and the range end (0 when past it).
    size_t GetBytesLeftInRange() const
    {
        const size_t position = GetPosition();
        return position < m_RangeEnd ? m_RangeEnd - position : 0;
    }
    bool HasOutOfBoundsError() const { return m_OutOfBoundsError; }
    /// Reports the bounds error (once per reader) for data found inconsistent by a caller.
    void ReportOutOfBounds();
    int GetBlockNumber() const { return m_Block; }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }

    void SetResourceImageGroup(const ResourceImageGroup& group) { m_ResourceImageGroup = group; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImageGroup; }

private:
    void UpdateReadCacheAt(void* destination, size_t size, size_t position);
    void SkipSlow(size_t size);
    void ReadSlow(void* destination, size_t size);
    void OutOfBoundsTest(size_t position, size_t size);
    void LockBlock(int block);
    void ReportBoundsMessage();

    uint8_t* m_Current = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    int m_Block = -1;
    size_t m_BlockSize = 1;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    size_t m_FileLength = 0;
    bool m_OutOfBoundsError = false;
    ResourceImageGroup m_ResourceImageGroup;
};
