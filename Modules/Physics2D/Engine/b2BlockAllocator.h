// Small-block allocator of the 2D rigid-body engine: long-lived records (bodies, fixtures, shapes,
// contacts, joints) are recycled through fourteen per-size free lists cut from 16 KiB chunks.
// One allocator per world, used from that world's thread only; it takes no locks.
#pragma once

#include "Modules/Physics2D/Engine/b2Settings.h"

namespace physics2d
{
struct b2Block;
struct b2Chunk;

class b2BlockAllocator
{
public:
    static constexpr int32 kChunkSize = 16 * 1024;
    static constexpr int32 kMaxBlockSize = 640;
    static constexpr int32 kBlockSizeCount = 14;
    static constexpr int32 kChunkArrayIncrement = 128;

    b2BlockAllocator();
    /// Returns every chunk and the chunk array; blocks need not be freed one by one.
    ~b2BlockAllocator();
    b2BlockAllocator(const b2BlockAllocator&) = delete;
    b2BlockAllocator& operator=(const b2BlockAllocator&) = delete;

    /// 0 gives null; above kMaxBlockSize the engine allocator serves the request.
    void* Allocate(int32 size);
    /// size must be the size the block was allocated with.
    void Free(void* p, int32 size);

    int32 GetChunkCount() const { return m_chunkCount; }
    int32 GetChunkSpace() const { return m_chunkSpace; }
    /// The block size of the class that serves a request of 1 to kMaxBlockSize bytes.
    static int32 GetBlockSize(int32 size);

private:
    b2Chunk* m_chunks;
    int32 m_chunkCount;
    int32 m_chunkSpace;
    b2Block* m_freeLists[kBlockSizeCount];
};
} // namespace physics2d
