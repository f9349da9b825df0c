// The dynamic vertex buffer the device client hands out. While the client writes commands to a
// stream, a chunk is plain CPU memory on the client's thread: its release sends the written
// vertices and indices through the stream (always in 4096-byte pieces, so that a chunk larger
// than the ring still passes while the render thread copies), its draw sends a draw command,
// and the render thread fills and draws a chunk of the real device's own buffer with them.
// Otherwise every call goes straight to the real device's buffer. Client thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

// The record of the chunk release (10125) and draw (10126) commands.
struct GfxCmdDynamicVBOChunkRecord
{
    uint32_t vertexStride;
    uint32_t indexStride;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t renderMode;
    uint32_t unused;
    DynamicVBOChunkHandle chunk;
};
static_assert(sizeof(GfxCmdDynamicVBOChunkRecord) == 48, "the chunk release record is 48 bytes");

struct GfxCmdDynamicVBODrawRecord
{
    uint32_t requestedChannels;
    uint32_t availableChannels;
    void* vertexDeclaration;
    DynamicVBOChunkHandle chunk;
    int32_t rangeCount;
};
static_assert(sizeof(GfxCmdDynamicVBODrawRecord) == 48, "the chunk draw record is 48 bytes");

class ThreadedDynamicVBO final : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}
    ~ThreadedDynamicVBO() override;

    // A request whose bytes exceed what one chunk holds (DynamicVBO::kMaxChunkBytes, the
    // product taken in 64 bits) fails with an error: an empty handle and false.
    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexSize, uint32_t indexCount, int topology,
        DynamicVBOChunkHandle& chunk) override;
    // Counts above the request are clamped to it with an error.
    void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t verticesUsed, uint32_t indicesUsed) override;
    void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t requestedChannels, uint32_t availableChannels, void* vertexDeclaration,
        const DynamicVBOChunkRange* ranges, int rangeCount) override;

    // A chunk that jobs scheduled on the render thread fill (ScheduleDynamicVBOGeometryJobs): a
    // number and the frame, no memory on this side; drawing it draws the render thread's chunk.
    DynamicVBOChunkHandle TakeChunkToken() const;

    // Bytes handed out for the open chunk (0 once released).
    size_t GetStagingBytes() const { return m_VertexBytes + m_IndexBytes; }

protected:
    // The chunk operations above do all the work; the memory hooks are not reached.
    void* AllocateVertexMemory(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void* AllocateIndexMemory(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkRanges(const DynamicVBOChunkHandle&, uint32_t, uint32_t, void*, DrawBuffersRange*, int, uint32_t, uint32_t) override {}
    void CommitChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    bool Streaming() const;
    DynamicVBO* RealBuffer() const;
    void FreeStaging();

    GfxDeviceClient& m_Client;
    void* m_VertexData = nullptr;
    void* m_IndexData = nullptr;
    size_t m_VertexBytes = 0;
    size_t m_IndexBytes = 0;
    uint32_t m_RequestedVertices = 0;
    uint32_t m_RequestedIndices = 0;
    uint32_t m_WrittenVertices = 0;
    uint32_t m_WrittenIndices = 0;
    uint32_t m_VertexStride = 0;
    uint32_t m_IndexStride = 0;
    int32_t m_RenderMode = 0;
    int32_t m_ReleasedChunk = -1;
    bool m_ChunkValid = false;
};
