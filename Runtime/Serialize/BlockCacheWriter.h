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

    void Write(const void* source, size_t size);
    /// Slow path of a write of at most one block size.
    void UpdateWriteCache(const void* source, size_t size);
    /// Writes zero bytes up to the next multiple of 4 from the block start.
    void Align4();
    void SetPosition(size_t position);
    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Current - m_BlockStart) + static_cast<size_t>(m_Block) * m_Cacher->GetCacheSize();
    }
    /// Releases the block and tells the cacher how many bytes are valid.
    bool CompleteWriting();
    CacheWriterBase* GetCacher() const { return m_Cacher; }

private:
    uint8_t* m_Current = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int m_Block = -1;
    CacheWriterBase* m_Cacher = nullptr;
};
