// Dynamic vertex buffer: the device's per-frame streaming buffer. Geometry is written into a
// chunk (by the caller or by geometry jobs), the chunk is released with the counts used and
// drawn. Each device makes its own (GfxDevice::CreateDynamicVBO). Follows its device's thread;
// geometry jobs write into the chunk memory they were given, and a chunk whose memory jobs still
// fill carries their fence, which releases and draws wait for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"

// The caller's handle of one chunk; empty: both pointers null, chunk id -1.
struct DynamicVBOChunkHandle
{
    void* vertexPointer = nullptr;
    void* indexPointer = nullptr;
    int32_t chunkId = -1;
    uint32_t frame = 0;

    bool IsEmpty() const { return chunkId == -1; }
};

class DynamicVBO
{
public:
    // Larger chunks are refused (the handle stays empty).
    static constexpr uint64_t kMaxChunkBytes = 64u * 1024u * 1024u;

    virtual ~DynamicVBO();

    // Room for `vertexCount` vertices of `vertexStride` bytes and `indexCount` indices of
    // `indexSize` bytes; false and an empty handle when it cannot be had.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexSize, uint32_t indexCount, int topology,
        DynamicVBOChunkHandle& chunk) = 0;
    // Ends writing: only the counts given are drawn.
    virtual void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t verticesUsed, uint32_t indicesUsed) = 0;
    // Draws ranges of a released chunk (the whole chunk when `ranges` is null).
    virtual void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, uint32_t drawValue,
        void* vertexDeclaration, const DrawBuffersRange* ranges, int rangeCount) = 0;
    // Starts frame `frameNumber`: chunks of earlier frames are no longer current.
    virtual void AdvanceFrame(uint32_t frameNumber) = 0;

    // The next frame number, advancing the process-wide counter (any thread).
    static uint32_t NextFrameNumber();
    // The chunk belongs to the current frame.
    bool IsChunkCurrent(const DynamicVBOChunkHandle& chunk) const { return !chunk.IsEmpty() && chunk.frame == m_Frame; }
    uint32_t GetFrame() const { return m_Frame; }

    // Later releases and draws of the chunk wait for the fence of the jobs that fill it.
    void SetChunkFence(const DynamicVBOChunkHandle& chunk, const JobFence& fence);
    // Waits for the fence set for the chunk (nothing when none is pending for it).
    void SyncChunkFence(const DynamicVBOChunkHandle& chunk);
    // Waits for whatever jobs still fill a chunk (before memory is freed or reused).
    void SyncAllChunkFences();

protected:
    DynamicVBO() = default;
    void SetFrame(uint32_t frame) { m_Frame = frame; }

private:
    uint32_t m_Frame = 0;
    int32_t m_FencedChunk = -1;
    uint32_t m_FencedFrame = 0;
    JobFence m_ChunkFence;
};
