// The chunks of a pass's block ranges, handed out one at a time. Each job of the pass owns one
// block: it takes its own block's chunks first, front to back, and then helps with the chunks
// other jobs have not taken yet, so that a thread that runs slowly (a processor far from the
// data, a preempted thread) holds the pass up by at most the chunk it is in, not by a whole
// block. The number of jobs stays what the pass chose; only who walks which part of a block
// changes. Every chunk is taken exactly once; what a chunk produced is recorded by chunk, so the
// pass can put the results together in block and chunk order whoever took them.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Jobs/BlockRange.h"

class BlockChunkClaims
{
public:
    static constexpr int kMaxBlocks = 16;
    static constexpr int kMaxChunksPerBlock = 8;
    // A block is cut into chunks of at least this many indices (fewer chunks for a small block).
    static constexpr int kMinChunkSize = 64;

    BlockChunkClaims() = default;
    BlockChunkClaims(const BlockChunkClaims&) = delete;
    BlockChunkClaims& operator=(const BlockChunkClaims&) = delete;

    // Cuts blockCount (at most kMaxBlocks) ranges into chunks, none taken yet. Not while a pass
    // takes chunks.
    void Reset(const BlockRange* ranges, int blockCount)
    {
        m_BlockCount = blockCount < 0 ? 0 : (blockCount > kMaxBlocks ? kMaxBlocks : blockCount);
        for (int b = 0; b < m_BlockCount; ++b)
        {
            Block& block = m_Blocks[b];
            const int size = ranges[b].rangeSize > 0 ? ranges[b].rangeSize : 0;
            int chunks = (size + kMinChunkSize - 1) / kMinChunkSize;
            if (chunks > kMaxChunksPerBlock)
                chunks = kMaxChunksPerBlock;
            block.start = ranges[b].startIndex;
            block.size = size;
            block.chunkCount = chunks;
            block.chunkSize = chunks > 0 ? (size + chunks - 1) / chunks : 0;
            // Whole chunks of ⌈size ÷ chunks⌉ never leave one empty at the end.
            if (block.chunkSize > 0)
                block.chunkCount = (size + block.chunkSize - 1) / block.chunkSize;
            block.next.store(0, std::memory_order_relaxed);
            for (uint32_t& produced : block.produced)
                produced = 0;
        }
    }

    int GetBlockCount() const { return m_BlockCount; }
    int GetChunkCount(int block) const { return m_Blocks[block].chunkCount; }
    // Chunk `chunk` of block `block` is the indices [ChunkBegin, ChunkEnd).
    int ChunkBegin(int block, int chunk) const { return m_Blocks[block].start + chunk * m_Blocks[block].chunkSize; }
    int ChunkEnd(int block, int chunk) const
    {
        const Block& b = m_Blocks[block];
        const int end = b.start + (chunk + 1) * b.chunkSize;
        return end < b.start + b.size ? end : b.start + b.size;
    }

    // Runs work(block, chunk, begin, end) for every chunk the caller takes: block ownBlock's
    // first, then those left in the blocks after it, wrapping round, until none is left. Any
    // thread; each chunk goes to exactly one caller.
    template <class Work>
    void TakeAll(int ownBlock, Work&& work)
    {
        for (int i = 0; i < m_BlockCount; ++i)
        {
            int b = ownBlock + i;
            if (b >= m_BlockCount)
                b -= m_BlockCount;
            Block& block = m_Blocks[b];
            // A block whose chunks are all taken is not counted up further.
            while (block.next.load(std::memory_order_relaxed) < block.chunkCount)
            {
                const int chunk = block.next.fetch_add(1, std::memory_order_relaxed);
                if (chunk >= block.chunkCount)
                    break;
                work(b, chunk, ChunkBegin(b, chunk), ChunkEnd(b, chunk));
            }
        }
    }

    // What the chunk's work produced (a count of items written at the chunk's own place); read
    // once the pass is over (its completion orders the writes).
    void SetProduced(int block, int chunk, uint32_t count) { m_Blocks[block].produced[chunk] = count; }
    uint32_t GetProduced(int block, int chunk) const { return m_Blocks[block].produced[chunk]; }

private:
    // Each block's counter is taken by its owner once a chunk and by helpers near the end: a
    // cache line per block.
    struct alignas(64) Block
    {
        std::atomic<int> next{0};
        int start = 0;
        int size = 0;
        int chunkCount = 0;
        int chunkSize = 0;
        uint32_t produced[kMaxChunksPerBlock] = {};
    };
    Block m_Blocks[kMaxBlocks];
    int m_BlockCount = 0;
};
