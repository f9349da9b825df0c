#pragma once
// In-memory cachers: BlockMemoryCacheWriter grows a list of 256-byte blocks as a stream is
// written; MemoryCacherReadBlocks reads such a list of blocks back. One thread at a time.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Core/DynamicArray.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    /// blocks is not owned; length is the number of valid bytes across them.
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize);

    void DirectRead(void* data, size_t position, size_t size) override;
    void LockCacheBlock(int block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int block) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("none"); }
    size_t GetFileLength() const override { return m_Length; }
    void* GetAddressOfMemory() override;

private:
    uint8_t** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;
    static constexpr size_t kBlockAlignment = 16;
    static constexpr size_t kReservedBlocks = 256;

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(int block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int block) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }
    size_t GetFileLength() const override { return m_Length; }

    /// The block list, for a MemoryCacherReadBlocks over what was written.
    uint8_t** GetCacheBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    // Sets aside blocks beyond count, hands out missing ones.
    void ResizeBlocks(size_t count);
    uint8_t* TakeBlock();

    // Blocks come from chunks of several (as many as the writer holds, 1 to kMaxChunkBlocks), so
    // that a long write does not ask the heap once per 256 bytes; the chunks are freed with the
    // writer, and blocks set aside by a shrink are handed out again first.
    static constexpr size_t kMaxChunkBlocks = 64;

    size_t m_Length = 0;
    int m_LockCount = 0;
    MemLabelId m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    dynamic_array<uint8_t*> m_Chunks;
    dynamic_array<uint8_t*> m_SetAside;
    uint8_t* m_ChunkNext = nullptr;
    size_t m_ChunkLeft = 0;
};
