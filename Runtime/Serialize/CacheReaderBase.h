#pragma once
// The two cacher interfaces under every block-cached stream: a stream seen as equally sized
// blocks that are locked (made resident at a stable address) and unlocked again.
// A cacher and the cursors over it are used by one thread at a time.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/String.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    /// Copies size bytes starting at the absolute position into data, bypassing the block cache.
    virtual void DirectRead(void* data, size_t position, size_t size) = 0;
    /// Makes the block resident; start and end bound its valid bytes.
    virtual void LockCacheBlock(int block, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    /// Bytes per block.
    virtual size_t GetCacheSize() const = 0;
    /// The stream's name for messages.
    virtual core::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    /// The stream's bytes when they live in memory; null (and an error) otherwise.
    virtual void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    /// The writer is done and size bytes are valid.
    virtual bool CompleteWriting(size_t size) = 0;
    /// Whether the stream is backed by a file of its own; the memory writer answers false.
    virtual bool IsFileBacked() const { return false; }
    virtual void LockCacheBlock(int block, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual void* GetAddressOfMemory();
    /// Bytes written so far.
    virtual size_t GetFileLength() const = 0;
};

/// Copies [position, position + size) of any cacher into destination block by block through
/// its cache. Blocks past the stream's end contribute nothing.
void ReadThroughCache(CacheReaderBase& cacher, void* destination, size_t position, size_t size);
