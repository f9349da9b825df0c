// The device-independent dynamic vertex buffer: chunks are written into ordinary device buffers
// (GfxDevice::BeginBufferWrite / EndBufferWrite) kept in a vertex and an index pool.
//  - Mode 1: every chunk takes the next pool entry at offset 0, sized exactly to the chunk (an
//    entry of another size is recreated), so each chunk has a buffer of its own.
//  - Mode 2: a frame's chunks are packed one after another into large shared buffers (at least
//    the minimum sizes, grown by powers of two); each chunk starts on a whole vertex of its own
//    stride, and a chunk that would reach a buffer's end moves to the next entry.
// The pools are walked again from the start after NewFrame. The chunk records of every instance
// live in three process-wide lists (the two parities of the main-thread frame and the render
// thread), indexed by chunk id. Follows its device's thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

class GenericDynamicVBO final : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int mode, uint32_t minimumVertexBytes, uint32_t minimumIndexBytes);
    ~GenericDynamicVBO() override;

    void NewFrame(uint32_t frame) override;
    DynamicVBOChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) override;

    int GetMode() const { return m_Mode; }
    size_t GetVertexPoolSize() const { return m_VertexPool.size(); }
    size_t GetIndexPoolSize() const { return m_IndexPool.size(); }
    GfxBuffer* GetVertexPoolEntry(size_t index) const { return m_VertexPool[index]; }
    GfxBuffer* GetIndexPoolEntry(size_t index) const { return m_IndexPool[index]; }
    uint32_t GetVertexWriteOffset() const { return m_VertexWriteOffset; }
    uint32_t GetIndexWriteOffset() const { return m_IndexWriteOffset; }

protected:
    void* AllocateVertexMemory(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void* AllocateIndexMemory(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void DrawChunkRanges(const DynamicVBOChunkHandle& handle, uint32_t requestedChannels, uint32_t availableChannels, void* vertexDeclaration,
        DrawBuffersRange* drawRecords, int count, uint32_t stride, uint32_t indexSize) override;
    void CommitChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;

private:
    struct Pool
    {
        dynamic_array<GfxBuffer*>& buffers;
        uint32_t& writeOffset;
        int64_t& current;
        uint32_t minimumBytes;
        bool indices;
    };

    Pool VertexPool() { return {m_VertexPool, m_VertexWriteOffset, m_CurrentVertexBuffer, m_MinimumVertexBytes, false}; }
    Pool IndexPool() { return {m_IndexPool, m_IndexWriteOffset, m_CurrentIndexBuffer, m_MinimumIndexBytes, true}; }
    // Picks the pool entry and offset for `bytes` of a chunk of vertex stride `stride` (and index
    // size `indexSize` on the index side), makes sure the entry is large enough and maps the
    // room; null on failure.
    void* Allocate(Pool pool, uint32_t bytes, uint32_t stride, uint32_t indexSize, GfxBuffer*& recordBuffer);
    // The entry exists with at least `bytes` (recreated as the mode asks); false when it could not be made.
    bool EnsureBuffer(Pool pool, size_t entry, uint32_t bytes);

    GfxDevice& m_Device;
    int m_Mode;
    dynamic_array<GfxBuffer*> m_VertexPool;
    dynamic_array<GfxBuffer*> m_IndexPool;
    uint32_t m_VertexWriteOffset = 0;
    uint32_t m_IndexWriteOffset = 0;
    int64_t m_CurrentVertexBuffer = -1;
    int64_t m_CurrentIndexBuffer = -1;
    uint32_t m_MinimumVertexBytes;
    uint32_t m_MinimumIndexBytes;
};
