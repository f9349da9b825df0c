// The device-independent dynamic vertex buffer: chunks are written into ordinary device buffers
// (GfxDevice::BeginBufferWrite / EndBufferWrite) kept in a vertex and an index pool. In mode 1
// every chunk gets a pool entry of its own, sized to the chunk, and the pools are walked again
// from the start each frame (the device swaps a buffer the GPU may still read for another).
// Quads are drawn as indexed triangles. Follows its device's thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

class GenericDynamicVBO final : public DynamicVBO
{
public:
    struct ChunkRecord
    {
        bool hasIndices = false;
        uint32_t vertexStride = 0;
        uint32_t indexSize = 0;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        int32_t renderMode = -1;
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        uint32_t vertexByteOffset = 0;
        uint32_t indexByteOffset = 0;
    };

    /// Mode 1 (a buffer per chunk) is the one built here; the minimum sizes are those of mode 2.
    GenericDynamicVBO(GfxDevice& device, int mode, uint32_t minimumVertexBytes, uint32_t minimumIndexBytes);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexSize, uint32_t indexCount, int topology,
        DynamicVBOChunkHandle& chunk) override;
    void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t verticesUsed, uint32_t indicesUsed) override;
    void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, uint32_t drawValue, void* vertexDeclaration,
        const DrawBuffersRange* ranges, int rangeCount) override;
    void AdvanceFrame(uint32_t frameNumber) override;

    /// The chunk's record (null for a handle of another frame).
    const ChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& chunk) const;
    size_t GetVertexPoolSize() const { return m_VertexPool.size(); }

private:
    ChunkRecord* Record(const DynamicVBOChunkHandle& chunk);
    // Room of `bytes` in the next entry of a pool, mapped for writing (null on failure).
    void* Allocate(bool indices, uint32_t bytes, ChunkRecord& record);
    void Commit(ChunkRecord& record);

    GfxDevice& m_Device;
    int m_Mode;
    dynamic_array<GfxBuffer*> m_VertexPool;
    dynamic_array<GfxBuffer*> m_IndexPool;
    int64_t m_CurrentVertex = -1;
    int64_t m_CurrentIndex = -1;
    uint32_t m_MinimumVertexBytes;
    uint32_t m_MinimumIndexBytes;
    dynamic_array<ChunkRecord> m_Records;
    dynamic_array<uint16_t> m_QuadScratch;
    int32_t m_NextChunk = 0;
};
