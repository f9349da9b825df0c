/*
 * Holds the fallbacks for cachers without a memory address, which log an error and return null,
 * and a copy routine that works with any reading cacher. The routine locks, copies and unlocks one
 * block before it touches the next, so it holds a single lock at a time.
 */
#include "Runtime/Serialize/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Serialize/SerializeLog.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    SerializeError("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    SerializeError("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void ReadThroughCache(CacheReaderBase& cacher, void* destination, size_t position, size_t size)
{
    if (size == 0)
        return;
    const size_t blockSize = cacher.GetCacheSize();
    const size_t first = position / blockSize;
    // The last byte picks the last block, so a range ending on a boundary does not lock the block
    // after it; size 0 would wrap here.
    const size_t last = (position + size - 1) / blockSize;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t block = first; block <= last; ++block)
    {
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        cacher.LockCacheBlock(static_cast<int>(block), &start, &end);
        const size_t blockPos = block * blockSize;
        // With 100-byte blocks, 100 bytes at 250 copy 50 to 100 of block 2, then 0 to 50 of block
        // 3.
        const size_t from = position > blockPos ? position - blockPos : 0;
        const size_t to = std::min<size_t>(blockSize, position + size - blockPos);
        const size_t valid = static_cast<size_t>(end - start);
        // Bytes the cacher does not hold (past the stream's end) read as zeros.
        const size_t copied = from < valid ? std::min(to, valid) - from : 0;
        if (copied > 0)
            std::memcpy(out + (blockPos + from - position), start + from, copied);
        if (from + copied < to)
            std::memset(out + (blockPos + from + copied - position), 0, to - from - copied);
        cacher.UnlockCacheBlock(static_cast<int>(block));
    }
}
