#pragma once
// Cursor that writes into a CacheWriterBase block by block. Small writes that stay strictly
// inside the locked block are one comparison and one copy. One thread at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CacheReaderBase.h"

class BlockCacheWriter
{
public:
    BlockCacheWriter() {}
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;

    void InitWrite(CacheWriterBase& cacher);

    template<class T>
    void Write(const T& value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        // Strictly inside: a write that ends at the block end moves on to the next block.
        if (sizeof(T) < static_cast<size_t>(m_BlockEnd - m_Current))
        {
            std::memcpy(m_Current, &value, sizeof(T));
            m_Current += sizeof(T);
            return;
        }
        UpdateWriteCache(&value, sizeof(T));
    }

    /// The cursor and the bytes after it in the locked block, for a run of values copied in
    /// place and then passed with Advance. A run must leave at least one byte of the block free,
    /// as the one-value Write does: a value that reaches the block end goes through Write.
    uint8_t* GetBlockCursor(size_t& free) const
    {
        free = static_cast<size_t>(m_BlockEnd - m_Current);
        return m_Current;
    }
    void Advance(size_t size) { m_Current += size; }

    void Write(const void* source, size_t size);
    /// Slow path of a write of at most one block size.
    void UpdateWriteCache(const void* source, size_t size);
    /// Writes zero bytes up to the next multiple of 4 from the block start.
    void Align4();
    void SetPosition(size_t position);
    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Current - m_BlockStart) + static_cast<size_t>(m_Block) * m_BlockSize;
    }
    /// Releases the block and tells the cacher how many bytes are valid.
    bool CompleteWriting();
    CacheWriterBase* GetCacher() const { return m_Cacher; }

private:
    uint8_t* m_Current = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int m_Block = -1;
    // The cacher's block size, taken when the write starts: a stream's blocks keep their size.
    size_t m_BlockSize = 1;
    CacheWriterBase* m_Cacher = nullptr;
};
