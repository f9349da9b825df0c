/*
 * Keeps a byte stream in memory as separate fixed-size blocks. The writer adds blocks as higher
 * ones are locked, and CompleteWriting trims or extends the list to the final size. A reader can
 * then run over the same list, which it only borrows, so the writer has to outlive it.
 */
#include "Runtime/Serialize/MemoryCacher.h"

#include <algorithm>

namespace
{
// What a block past the stream's end locks to: an empty range at a valid address.
uint8_t s_EmptyBlock[1];
}

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize)
    : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize == 0 ? 1 : blockSize)
{
}

void MemoryCacherReadBlocks::DirectRead(void* data, size_t position, size_t size)
{
    ReadThroughCache(*this, data, position, size);
}

void MemoryCacherReadBlocks::LockCacheBlock(int block, uint8_t** start, uint8_t** end)
{
    // The last block may be partial: with length 600 and 256-byte blocks, block 2 starts at 512
    // and its range ends after 88 bytes.
    const size_t blockPosition = static_cast<size_t>(block) * m_BlockSize;
    if (block < 0 || m_Blocks == nullptr || blockPosition >= m_Length)
    {
        *start = *end = s_EmptyBlock;
        return;
    }
    *start = m_Blocks[block];
    *end = *start + std::min(m_BlockSize, m_Length - blockPosition);
}

void* MemoryCacherReadBlocks::GetAddressOfMemory()
{
    return m_Blocks != nullptr ? m_Blocks[0] : nullptr;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label) : m_Label(label), m_Blocks(label), m_Chunks(label), m_SetAside(label)
{
    m_Blocks.reserve(kReservedBlocks);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* chunk : m_Chunks)
        FreeMemory(chunk, m_Label);
}

uint8_t* BlockMemoryCacheWriter::TakeBlock()
{
    if (!m_SetAside.empty())
    {
        uint8_t* block = m_SetAside.back();
        m_SetAside.pop_back();
        return block;
    }
    if (m_ChunkLeft == 0)
    {
        // Chunks grow with the writer: while blocks are only added, they hold 1, 1, 2, 4, 8 and so
        // on up to 64 blocks.
        const size_t blocks = std::min(kMaxChunkBlocks, std::max<size_t>(1, m_Blocks.size()));
        uint8_t* chunk = static_cast<uint8_t*>(AllocateMemory(blocks * kBlockSize, kBlockAlignment, m_Label, 0, __FILE__, __LINE__));
        if (chunk == nullptr)
            return nullptr;
        m_Chunks.push_back(chunk);
        m_ChunkNext = chunk;
        m_ChunkLeft = blocks;
    }
    uint8_t* block = m_ChunkNext;
    m_ChunkNext += kBlockSize;
    --m_ChunkLeft;
    return block;
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        m_SetAside.push_back(m_Blocks.back());
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < count)
        m_Blocks.push_back(TakeBlock());
}

void BlockMemoryCacheWriter::LockCacheBlock(int block, uint8_t** start, uint8_t** end)
{
    // Growing may move the list of pointers but not the blocks themselves, so ranges locked
    // earlier stay valid. Locking block 5 of an empty writer creates blocks 0 to 5.
    if (m_Blocks.size() < static_cast<size_t>(block) + 1)
        ResizeBlocks(static_cast<size_t>(block) + 1);
    *start = m_Blocks[block];
    *end = *start + kBlockSize;
    ++m_LockCount;
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Length = size;
    // Exactly size / 256 + 1 blocks: a size on a block boundary keeps one spare empty block.
    ResizeBlocks(size / kBlockSize + 1);
    return true;
}
