/*
 * Hands out write room for streamed geometry from pooled device buffers and later draws it. The
 * allocation methods pick a pool entry and map it, CommitChunk fixes the chunk's byte offsets and
 * ends the writes, and DrawChunkRanges shifts the caller's ranges by those offsets. These steps
 * share a chunk record, found by the handle's frame word and chunk id. In a shared buffer the
 * write offset passes a chunk only at commit, so one chunk must be committed before the next is
 * allocated, or both would get the same room.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Memory/MemoryManager.h"

namespace GenericDynamicVBODetail
{
// The chunk records of every instance: the main-thread frame's two parities, then the render
// thread's, each indexed by chunk id. Made on first use; a destroyed instance frees them.
struct RecordLists
{
    dynamic_array<DynamicVBOChunkRecord> lists[3] = {
        dynamic_array<DynamicVBOChunkRecord>(kMemRenderer), dynamic_array<DynamicVBOChunkRecord>(kMemRenderer),
        dynamic_array<DynamicVBOChunkRecord>(kMemRenderer)};

    RecordLists()
    {
        for (dynamic_array<DynamicVBOChunkRecord>& list : lists)
            list.reserve(64);
    }
};

RecordLists* g_RecordLists = nullptr;

// Without create, a missing set of lists gives null instead of being made, so plain lookups and
// NewFrame allocate nothing.
dynamic_array<DynamicVBOChunkRecord>* ListFor(uint32_t frameWord, bool create)
{
    if (g_RecordLists == nullptr)
    {
        if (!create)
            return nullptr;
        g_RecordLists = ONDREL_NEW(RecordLists, kMemRenderer)();
    }
    // The render-thread bit wins over parity: a word with it set goes to list 2, otherwise frame 6
    // uses list 0 and frame 7 uses list 1.
    const size_t list = (frameWord & DynamicVBO::kRenderThreadFrameBit) != 0 ? 2 : (frameWord & 1u);
    return &g_RecordLists->lists[list];
}

void FreeRecordLists()
{
    if (g_RecordLists != nullptr)
        ONDREL_DELETE(g_RecordLists, kMemRenderer);
    g_RecordLists = nullptr;
}

// Works for any multiple, not just powers of two, since vertex strides need not be one: 100 with
// multiple 12 gives 108. A multiple of 0 leaves the value alone and avoids the division.
uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// The 64-bit result holds the answer for any 32-bit request, even above 2 GiB, where the next
// power no longer fits in 32 bits. 0 gives 1, 64 stays 64 and 65 gives 128.
uint64_t NextPowerOfTwo(uint64_t value)
{
    uint64_t size = 1;
    while (size < value)
        size <<= 1;
    return size;
}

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
{
    m_VertexPool.reserve(8);
    m_IndexPool.reserve(8);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    // The chunk fences are waited for first, so that no job still works on a chunk when the
    // buffers go.
    SyncAllChunkFences();
    for (GfxBuffer* buffer : m_VertexPool)
        if (buffer != nullptr)
            m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_IndexPool)
        if (buffer != nullptr)
            m_Device.DeleteBuffer(buffer);
    GenericDynamicVBODetail::FreeRecordLists();
}

// The pointer leads into a growing array. Creating a record with a larger id, NewFrame or the end
// of an instance can invalidate it, so look it up again rather than keep it.
DynamicVBOChunkRecord* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.chunkId < 0)
        return nullptr;
    dynamic_array<DynamicVBOChunkRecord>* list = GenericDynamicVBODetail::ListFor(handle.frame, create);
    if (list == nullptr)
        return nullptr;
    const size_t id = static_cast<size_t>(handle.chunkId);
    if (list->size() <= id)
    {
        if (!create)
            return nullptr;
        list->resize_initialized(id + 1, DynamicVBOChunkRecord());
    }
    return &(*list)[id];
}

void GenericDynamicVBO::NewFrame(uint32_t frame)
{
    DynamicVBO::NewFrame(frame);
    // The old frame's records go; the new frame's parity list was emptied at the previous turn.
    if (dynamic_array<DynamicVBOChunkRecord>* list = GenericDynamicVBODetail::ListFor(frame & 1u, false))
        list->clear();
    if (dynamic_array<DynamicVBOChunkRecord>* list = GenericDynamicVBODetail::ListFor(kRenderThreadFrameBit, false))
        list->clear();
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = 0;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = 0;
    m_VertexWriteOffset = 0;
    m_IndexWriteOffset = 0;
}

// The pool is passed by value, but its buffer list is a reference, so entries changed here change
// in the instance.
bool GenericDynamicVBO::EnsureBuffer(Pool pool, size_t entry, uint32_t bytes)
{
    const uint64_t size = m_Mode == 1 ? bytes : GenericDynamicVBODetail::NextPowerOfTwo(bytes);
    GfxBuffer* existing = entry < pool.buffers.size() ? pool.buffers[entry] : nullptr;
    if (existing != nullptr)
    {
        const uint64_t have = existing->GetDesc().size;
        // Mode 1 needs the exact size, so a larger entry is replaced as well; mode 2 keeps an
        // entry that is large enough. For 3000 bytes mode 1 creates 3000 and mode 2 creates 4096.
        if ((m_Mode == 1 && have != bytes) || have < bytes)
        {
            m_Device.DeleteBuffer(existing);
            pool.buffers[entry] = nullptr;
            existing = nullptr;
        }
    }
    if (existing == nullptr)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = pool.indices ? kGfxBufferTargetIndex : kGfxBufferTargetVertex;
        desc.usage = m_Mode;
        desc.secondHint = 1;
        desc.stride = 0;
        existing = m_Device.CreateBuffer(desc, nullptr, 0);
        // The list is filled with null up to the wanted index. A failed creation leaves null in
        // the entry, so a later call tries again.
        while (pool.buffers.size() <= entry)
            pool.buffers.push_back(nullptr);
        pool.buffers[entry] = existing;
    }
    return existing != nullptr && existing->GetDesc().size >= bytes;
}

void* GenericDynamicVBO::Allocate(Pool pool, uint32_t bytes, uint32_t stride, uint32_t indexSize, GfxBuffer*& recordBuffer)
{
    recordBuffer = nullptr;
    if (m_Mode != 2)
    {
        ++pool.current;
        pool.writeOffset = 0;
    }
    else if (pool.current == -1)
        pool.current = 0;
    else
    {
        // Each chunk starts on a whole vertex of its own stride; indices then also on a whole
        // index (the stride alone could leave 4-byte indices misaligned).
        uint32_t offset = GenericDynamicVBODetail::RoundUp(pool.writeOffset, stride);
        if (pool.indices)
            offset = GenericDynamicVBODetail::RoundUp(offset, indexSize);
        pool.writeOffset = offset;
        const size_t current = static_cast<size_t>(pool.current);
        const GfxBuffer* buffer = current < pool.buffers.size() ? pool.buffers[current] : nullptr;
        // A chunk that would exactly fill the buffer moves on too: at offset 1024, 3072 bytes do
        // not go into 4096. An entry that is kept is thus larger than the chunk and was made with
        // at least the minimum size, so EnsureBuffer below does not replace it under the chunks it
        // already holds.
        if (buffer == nullptr || uint64_t(offset) + bytes >= buffer->GetDesc().size)
        {
            ++pool.current;
            pool.writeOffset = 0;
        }
    }
    const size_t entry = static_cast<size_t>(pool.current);
    if (!EnsureBuffer(pool, entry, std::max(bytes, pool.minimumBytes)))
        return nullptr;
    GfxBuffer* buffer = pool.buffers[entry];
    void* memory = m_Device.BeginBufferWrite(buffer, pool.writeOffset, bytes);
    // Recorded only when the mapping worked, so that CommitChunk does not end a write that never
    // began.
    if (memory != nullptr)
        recordBuffer = buffer;
    return memory;
}

void* GenericDynamicVBO::AllocateVertexMemory(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    // The vertex stride must already be in the record, since it decides where the chunk may start
    // in a shared buffer.
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, true);
    return Allocate(VertexPool(), bytes, record->vertexStride, 0, record->vertexBuffer);
}

void* GenericDynamicVBO::AllocateIndexMemory(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, true);
    return Allocate(IndexPool(), bytes, record->vertexStride, record->indexSize, record->indexBuffer);
}

void GenericDynamicVBO::CommitChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr)
        return;
    const uint32_t vertexBytes = record->vertexStride * vertexCount;
    const uint32_t indexBytes = record->indexSize * indexCount;
    // The offset moves by the bytes used, not those reserved: a chunk that reserved 1200 bytes but
    // filled 50 vertices of 12 leaves 600 to the next chunk.
    record->vertexByteOffset = m_VertexWriteOffset;
    m_VertexWriteOffset += vertexBytes;
    record->indexByteOffset = m_IndexWriteOffset;
    m_IndexWriteOffset += indexBytes;
    if (record->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record->vertexBuffer, vertexBytes);
    if (record->indexBuffer != nullptr)
        m_Device.EndBufferWrite(record->indexBuffer, indexBytes);
}

void GenericDynamicVBO::DrawChunkRanges(const DynamicVBOChunkHandle& handle, uint32_t requestedChannels, uint32_t availableChannels,
    void* vertexDeclaration, DrawBuffersRange* drawRecords, int count, uint32_t stride, uint32_t indexSize)
{
    using GenericDynamicVBODetail::CeilDivide;
    const DynamicVBOChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr || record->vertexBuffer == nullptr)
        return;
    GfxBuffer* indexBuffer = record->hasIndices ? record->indexBuffer : nullptr;
    // Offsets are in bytes, vertex numbers in vertices: the chunk's offset counts as the whole
    // vertices it spans, and the range's own vertex number is added to that.
    const uint32_t vertexBase = CeilDivide(record->vertexByteOffset, stride);
    uint32_t vertexCount = 0;
    for (int i = 0; i < count; ++i)
    {
        // The caller's records are changed in place, so they must not be passed in a second time.
        // For a chunk at byte 108 with 12-byte vertices, 9 is added to baseVertex when there are
        // indices, else to firstVertex.
        DrawBuffersRange& draw = drawRecords[i];
        if (indexBuffer != nullptr)
        {
            draw.firstIndexByte += record->indexByteOffset;
            draw.baseVertex += vertexBase;
        }
        else
            draw.firstVertex += vertexBase;
        // This is the furthest vertex end of all the ranges, counted from the start of the buffer
        // and not of the chunk, because the default stream is read with the same shifted numbers.
        vertexCount = std::max(vertexCount, draw.baseVertex + draw.firstVertex + draw.vertexCount);
    }
    MeshDrawBuffers buffers;
    buffers.indexBuffer = indexBuffer;
    buffers.AppendStream(record->vertexBuffer, stride);
    AddDefaultVertexStream(m_Device, buffers, vertexCount, requestedChannels, availableChannels);
    m_Device.DrawBuffers(indexBuffer, static_cast<int>(indexSize), buffers.vertexStreams, static_cast<int>(buffers.vertexStreamCount), drawRecords,
        count, vertexDeclaration, requestedChannels);
}
