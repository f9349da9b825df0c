/*
 * Serves small allocations from free lists, one per size class, and passes larger ones to b2Alloc.
 * When a list is empty, Allocate cuts a new chunk into equal blocks and links them; Free puts a
 * block back on its list. Blocks carry no header, so Free must be given the size that was used in
 * Allocate. Chunk memory is returned only by the destructor.
 */
#include "Modules/Physics2D/Engine/b2BlockAllocator.h"

#include <climits>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
struct b2Chunk
{
    int32 blockSize;
    b2Block* blocks;
};

// The link lies in the free block's own memory, so a free list needs no extra storage, and freeing
// a block overwrites its first bytes.
struct b2Block
{
    b2Block* next;
};

namespace b2BlockAllocatorDetail
{
constexpr int32 kBlockSizes[b2BlockAllocator::kBlockSizeCount] = {
    16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640,
};

// Request size (0 to 640) to the smallest class that holds it. Built at compile time, so two
// worlds starting on two threads never race to fill it.
struct SizeMap
{
    uint8 values[b2BlockAllocator::kMaxBlockSize + 1];

    constexpr SizeMap() : values()
    {
        int32 j = 0;
        values[0] = 0;
        for (int32 i = 1; i <= b2BlockAllocator::kMaxBlockSize; ++i)
        {
            // One step is enough because i grows by one and the class sizes strictly increase: at
            // i = 17 the index moves from 0 (16) to 1 (32).
            if (i > kBlockSizes[j])
                ++j;
            values[i] = static_cast<uint8>(j);
        }
    }
};

constexpr SizeMap kSizeMap;
static_assert(kSizeMap.values[17] == 1 && kSizeMap.values[640] == 13 && kSizeMap.values[16] == 0,
    "size map classes");
} // namespace b2BlockAllocatorDetail

// Gives the size a request really occupies, for example 128 for 100. Sizes the free lists do not
// serve give 0.
int32 b2BlockAllocator::GetBlockSize(int32 size)
{
    if (size <= 0 || size > kMaxBlockSize)
        return 0;
    return b2BlockAllocatorDetail::kBlockSizes[b2BlockAllocatorDetail::kSizeMap.values[size]];
}

b2BlockAllocator::b2BlockAllocator()
{
    m_chunkSpace = kChunkArrayIncrement;
    m_chunkCount = 0;
    m_chunks = static_cast<b2Chunk*>(b2Alloc(m_chunkSpace * sizeof(b2Chunk)));
    std::memset(m_chunks, 0, m_chunkSpace * sizeof(b2Chunk));
    std::memset(m_freeLists, 0, sizeof(m_freeLists));
}

b2BlockAllocator::~b2BlockAllocator()
{
    // Releases every chunk, including blocks still in use, so no small block may be used
    // afterwards. Larger allocations are not tracked here and need their own Free.
    for (int32 i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    b2Free(m_chunks);
}

void* b2BlockAllocator::Allocate(int32 size)
{
    if (size == 0)
        return nullptr;
    if (size < 0)
    {
        ErrorString("b2BlockAllocator::Allocate: negative size");
        return nullptr;
    }
    if (size > kMaxBlockSize)
        return b2Alloc(static_cast<size_t>(size));

    int32 index = b2BlockAllocatorDetail::kSizeMap.values[size];
    if (b2Block* block = m_freeLists[index])
    {
        m_freeLists[index] = block->next;
        return block;
    }

    if (m_chunkCount == m_chunkSpace)
    {
        if (m_chunkSpace > INT32_MAX - kChunkArrayIncrement)
        {
            ErrorString("b2BlockAllocator::Allocate: the chunk array cannot grow further");
            return nullptr;
        }
        // Only the array of chunk descriptors moves; the blocks stay where they are, so pointers
        // already handed out remain valid.
        b2Chunk* oldChunks = m_chunks;
        m_chunkSpace += kChunkArrayIncrement;
        m_chunks = static_cast<b2Chunk*>(b2Alloc(static_cast<size_t>(m_chunkSpace) * sizeof(b2Chunk)));
        std::memcpy(m_chunks, oldChunks, m_chunkCount * sizeof(b2Chunk));
        std::memset(m_chunks + m_chunkCount, 0, kChunkArrayIncrement * sizeof(b2Chunk));
        b2Free(oldChunks);
    }

    b2Chunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<b2Block*>(b2Alloc(kChunkSize));
    int32 blockSize = b2BlockAllocatorDetail::kBlockSizes[index];
    chunk->blockSize = blockSize;
    int32 blockCount = kChunkSize / blockSize;
    char* base = reinterpret_cast<char*>(chunk->blocks);
    // Links each block to the next one in the chunk; the last is ended separately, as nothing
    // follows it.
    for (int32 i = 0; i < blockCount - 1; ++i)
    {
        b2Block* block = reinterpret_cast<b2Block*>(base + blockSize * i);
        block->next = reinterpret_cast<b2Block*>(base + blockSize * (i + 1));
    }
    reinterpret_cast<b2Block*>(base + blockSize * (blockCount - 1))->next = nullptr;

    // The first block goes to the caller, so the free list starts at the second.
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

void b2BlockAllocator::Free(void* p, int32 size)
{
    if (size == 0 || p == nullptr)
        return;
    if (size < 0)
    {
        ErrorString("b2BlockAllocator::Free: negative size");
        return;
    }
    if (size > kMaxBlockSize)
    {
        b2Free(p);
        return;
    }
    int32 index = b2BlockAllocatorDetail::kSizeMap.values[size];
    b2Block* block = static_cast<b2Block*>(p);
    // The block becomes the head of its list, so the next request of this class gets it first.
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}
} // namespace physics2d
