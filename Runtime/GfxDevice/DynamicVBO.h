// Dynamic vertex buffer: per-frame chunks of vertex and index memory that geometry is written
// into and drawn from. This device keeps chunks in CPU memory; a chunk whose vertices are
// written by jobs carries their fence, and every later use waits for it. Main thread, except
// that jobs write into the memory of the chunk they were given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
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
    // Larger requests are refused (the handle stays empty).
    static constexpr size_t kMaxChunkBytes = 64u * 1024u * 1024u;

    explicit DynamicVBO(MemLabelId label);
    // Waits for every chunk's jobs and frees the memory.
    ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // One chunk with room for the bytes asked; false and an empty handle when it cannot be had.
    bool GetChunk(size_t vertexBytes, size_t indexBytes, int primitiveType, DynamicVBOChunkHandle& out);
    // Later uses of the chunk wait for the fence first.
    void SetChunkFence(const DynamicVBOChunkHandle& handle, const JobFence& fence);
    // The chunk's vertex memory once its jobs are done; null for an empty or stale handle.
    const uint8_t* GetChunkVertices(const DynamicVBOChunkHandle& handle);
    size_t GetChunkVertexBytes(const DynamicVBOChunkHandle& handle) const;
    int GetChunkPrimitiveType(const DynamicVBOChunkHandle& handle) const;
    // Ends the frame: waits for the chunks' jobs, frees them, invalidates every handle.
    void AdvanceFrame();
    size_t GetChunkCount() const { return m_Chunks.size(); }
    uint32_t GetFrame() const { return m_Frame; }

private:
    struct Chunk
    {
        uint8_t* memory;
        size_t vertexBytes;
        size_t indexBytes;
        int primitiveType;
        JobFence fence;
    };
    Chunk* Find(const DynamicVBOChunkHandle& handle);
    const Chunk* Find(const DynamicVBOChunkHandle& handle) const;

    MemLabelId m_Label;
    dynamic_array<Chunk> m_Chunks;
    uint32_t m_Frame = 0;
};
