#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace GenericDynamicVBODetail
{
uint32_t CeilDivide(uint32_t bytes, uint32_t stride)
{
    return stride == 0 ? 0 : (bytes + stride - 1) / stride;
}
} // namespace GenericDynamicVBODetail

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int mode, uint32_t minimumVertexBytes, uint32_t minimumIndexBytes)
    : m_Device(device)
    , m_Mode(mode)
    , m_VertexPool(kMemDefault)
    , m_IndexPool(kMemDefault)
    , m_MinimumVertexBytes(minimumVertexBytes)
    , m_MinimumIndexBytes(minimumIndexBytes)
    , m_Records(kMemRenderer)
    , m_QuadScratch(kMemTempAlloc)
{
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    SyncAllChunkFences();
    for (GfxBuffer* buffer : m_VertexPool)
        m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_IndexPool)
        m_Device.DeleteBuffer(buffer);
}

GenericDynamicVBO::ChunkRecord* GenericDynamicVBO::Record(const DynamicVBOChunkHandle& chunk)
{
    if (!IsChunkCurrent(chunk) || chunk.chunkId < 0 || static_cast<size_t>(chunk.chunkId) >= m_Records.size())
        return nullptr;
    return &m_Records[static_cast<size_t>(chunk.chunkId)];
}

const GenericDynamicVBO::ChunkRecord* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& chunk) const
{
    return const_cast<GenericDynamicVBO*>(this)->Record(chunk);
}

void* GenericDynamicVBO::Allocate(bool indices, uint32_t bytes, ChunkRecord& record)
{
    dynamic_array<GfxBuffer*>& pool = indices ? m_IndexPool : m_VertexPool;
    int64_t& current = indices ? m_CurrentIndex : m_CurrentVertex;
    // Every chunk takes the next entry, sized to the chunk (mode 2's packing is not built).
    const uint32_t size = m_Mode == 1 ? bytes : std::max(bytes, indices ? m_MinimumIndexBytes : m_MinimumVertexBytes);
    ++current;
    const size_t entry = static_cast<size_t>(current);
    if (entry < pool.size() && pool[entry] != nullptr && pool[entry]->GetDesc().size != size)
    {
        m_Device.DeleteBuffer(pool[entry]);
        pool[entry] = nullptr;
    }
    if (entry >= pool.size())
        pool.push_back(nullptr);
    if (pool[entry] == nullptr)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = indices ? kGfxBufferTargetIndex : kGfxBufferTargetVertex;
        desc.usage = kGfxBufferUsageDynamic;
        desc.stride = indices ? record.indexSize : 0;
        pool[entry] = m_Device.CreateBuffer(desc, nullptr, 0);
    }
    GfxBuffer* buffer = pool[entry];
    if (buffer == nullptr)
        return nullptr;
    (indices ? record.indexBuffer : record.vertexBuffer) = buffer;
    (indices ? record.indexByteOffset : record.vertexByteOffset) = 0;
    return m_Device.BeginBufferWrite(buffer, 0, bytes);
}

bool GenericDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexSize, uint32_t indexCount, int topology,
    DynamicVBOChunkHandle& chunk)
{
    const uint64_t vertexBytes = uint64_t(vertexStride) * vertexCount;
    const uint64_t indexBytes = uint64_t(indexSize) * indexCount;
    if (!IsChunkCurrent(chunk))
    {
        chunk = DynamicVBOChunkHandle();
        chunk.chunkId = m_NextChunk++;
        chunk.frame = GetFrame();
    }
    chunk.vertexPointer = chunk.indexPointer = nullptr;
    if (static_cast<size_t>(chunk.chunkId) >= m_Records.size())
        m_Records.resize_initialized(static_cast<size_t>(chunk.chunkId) + 1, ChunkRecord());
    ChunkRecord& record = m_Records[static_cast<size_t>(chunk.chunkId)];
    record = ChunkRecord();
    record.hasIndices = indexCount != 0;
    record.vertexStride = vertexStride;
    record.indexSize = indexSize;
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;
    record.renderMode = topology;
    bool ok = vertexBytes <= kMaxChunkBytes && indexBytes <= kMaxChunkBytes;
    const bool quads = topology == kPrimitiveQuads;
    if (ok && quads)
    {
        // The caller's quad indices go to the scratch; triangles are made at release.
        ok = indexCount == 0 || indexSize == 2;
        m_QuadScratch.resize_uninitialized(indexCount);
        chunk.indexPointer = indexCount != 0 ? m_QuadScratch.data() : nullptr;
    }
    if (ok && vertexBytes != 0)
    {
        chunk.vertexPointer = Allocate(false, static_cast<uint32_t>(vertexBytes), record);
        ok = chunk.vertexPointer != nullptr;
        if (ok && !quads && indexBytes != 0)
        {
            chunk.indexPointer = Allocate(true, static_cast<uint32_t>(indexBytes), record);
            ok = chunk.indexPointer != nullptr;
        }
    }
    if (!ok)
    {
        record.vertexCount = record.indexCount = 0;
        Commit(record);
        chunk.vertexPointer = chunk.indexPointer = nullptr;
    }
    return ok;
}

void GenericDynamicVBO::Commit(ChunkRecord& record)
{
    if (record.vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record.vertexBuffer, size_t(record.vertexStride) * record.vertexCount);
    if (record.indexBuffer != nullptr)
        m_Device.EndBufferWrite(record.indexBuffer, size_t(record.indexSize) * record.indexCount);
}

void GenericDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t verticesUsed, uint32_t indicesUsed)
{
    SyncChunkFence(chunk);
    ChunkRecord* record = Record(chunk);
    if (record == nullptr)
        return;
    record->vertexCount = std::min(verticesUsed, record->vertexCount);
    record->indexCount = std::min(indicesUsed, record->indexCount);
    if (record->renderMode == kPrimitiveQuads)
    {
        const uint32_t n = record->hasIndices ? record->indexCount : record->vertexCount;
        const uint32_t quads = n / 4;
        record->indexSize = 2;
        uint16_t* indices = nullptr;
        if (quads > 0)
            indices = static_cast<uint16_t*>(Allocate(true, quads * 6 * 2, *record));
        for (uint32_t k = 0; indices != nullptr && k < quads; ++k)
        {
            uint16_t i[4];
            for (uint32_t j = 0; j < 4; ++j)
                i[j] = record->hasIndices ? m_QuadScratch[k * 4 + j] : static_cast<uint16_t>(k * 4 + j);
            const uint16_t triangles[6] = {i[0], i[1], i[2], i[0], i[2], i[3]};
            std::copy(triangles, triangles + 6, indices + k * 6);
        }
        m_QuadScratch.clear();
        record->indexCount = indices != nullptr ? quads * 6 : 0;
        record->renderMode = kPrimitiveTriangles;
        record->hasIndices = true;
    }
    Commit(*record);
    chunk.vertexPointer = chunk.indexPointer = nullptr;
}

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, uint32_t, void* vertexDeclaration,
    const DrawBuffersRange* ranges, int rangeCount)
{
    using GenericDynamicVBODetail::CeilDivide;
    SyncChunkFence(chunk);
    const ChunkRecord* record = Record(chunk);
    if (record == nullptr || record->vertexBuffer == nullptr || record->vertexCount == 0 || (record->hasIndices && record->indexCount == 0))
        return;
    DrawBuffersRange whole;
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole.topology = record->renderMode;
        whole.indexCount = record->indexCount;
        whole.vertexCount = record->vertexCount;
        ranges = &whole;
        rangeCount = 1;
    }
    dynamic_array<DrawBuffersRange> draws(kMemTempAlloc);
    draws.assign(ranges, ranges + rangeCount);
    // Offsets are in bytes, vertex numbers in vertices: the offset is rounded up to whole vertices.
    const uint32_t vertexBase = CeilDivide(record->vertexByteOffset, record->vertexStride);
    for (DrawBuffersRange& range : draws)
    {
        range.topology = record->renderMode;
        if (record->hasIndices)
        {
            range.firstIndexByte += record->indexByteOffset;
            range.baseVertex += vertexBase;
        }
        else
            range.firstVertex += vertexBase;
    }
    const VertexStreamSource stream{record->vertexBuffer, record->vertexStride};
    m_Device.DrawBuffers(record->hasIndices ? record->indexBuffer : nullptr, static_cast<int>(record->indexSize), &stream, 1, draws.data(),
        static_cast<int>(draws.size()), vertexDeclaration, channelMask);
}

void GenericDynamicVBO::AdvanceFrame(uint32_t frameNumber)
{
    SetFrame(frameNumber);
    m_Records.clear();
    m_NextChunk = 0;
    m_CurrentVertex = -1;
    m_CurrentIndex = -1;
}
