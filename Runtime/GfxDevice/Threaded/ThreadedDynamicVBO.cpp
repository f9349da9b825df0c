/*
 * Hands out CPU memory for dynamic geometry and turns its release and drawing into stream
 * commands, or forwards each call to the real device's buffer when the client is not serializing.
 * GetChunk allocates the staging memory, the caller fills it, ReleaseChunk sends the used part and
 * frees it, and DrawChunk sends a draw that names the chunk by its handle. One staging chunk is
 * open at a time, and its sizes, strides and validity live in the members between GetChunk and
 * ReleaseChunk.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"

#include <atomic>

#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/Format.h"

ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    FreeStaging();
}

bool ThreadedDynamicVBO::Streaming() const
{
    // Asked anew on each call, so the mode has to stay the same from a chunk's GetChunk to its
    // draw.
    return m_Client.IsSerializing();
}

DynamicVBO* ThreadedDynamicVBO::RealBuffer() const
{
    GfxDevice* real = m_Client.GetRealDevice();
    return real != nullptr ? &real->GetDynamicVBO() : nullptr;
}

void ThreadedDynamicVBO::FreeStaging()
{
    if (m_VertexData != nullptr)
        ONDREL_FREE(kMemTempAlloc, m_VertexData);
    if (m_IndexData != nullptr)
        ONDREL_FREE(kMemTempAlloc, m_IndexData);
    // Cleared pointers make a repeated call harmless; GetChunk, ReleaseChunk and the destructor
    // all call this without checking first.
    m_VertexData = nullptr;
    m_IndexData = nullptr;
    m_VertexBytes = 0;
    m_IndexBytes = 0;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexSize, uint32_t indexCount, int topology,
    DynamicVBOChunkHandle& chunk)
{
    if (!Streaming())
    {
        DynamicVBO* real = RealBuffer();
        if (real == nullptr)
        {
            chunk = DynamicVBOChunkHandle();
            return false;
        }
        return real->GetChunk(vertexStride, vertexCount, indexSize, indexCount, topology, chunk);
    }
    // A chunk that was never released loses its memory here, and its pointers must no longer be
    // used.
    FreeStaging();
    m_VertexStride = vertexStride;
    m_IndexStride = indexSize;
    m_RenderMode = topology;
    // Reset before anything can fail, so that a release after a failed request sends nothing.
    m_ChunkValid = false;
    m_RequestedVertices = 0;
    m_RequestedIndices = 0;
    chunk = DynamicVBOChunkHandle();
    const uint64_t vertexBytes = uint64_t(vertexStride) * vertexCount;
    const uint64_t indexBytes = uint64_t(indexSize) * indexCount;
    // Each size is tested alone before the sum, so the sum cannot wrap. The 64-bit products matter
    // too: 65536 * 65536 would be 0 in 32 bits.
    if (vertexBytes > kMaxChunkBytes || indexBytes > kMaxChunkBytes || vertexBytes + indexBytes > kMaxChunkBytes)
    {
        ErrorString(Format("DynamicVBO::GetChunk: %llu vertex and %llu index bytes are more than one chunk holds (%llu)",
            static_cast<unsigned long long>(vertexBytes), static_cast<unsigned long long>(indexBytes),
            static_cast<unsigned long long>(kMaxChunkBytes)));
        return false;
    }
    // A request for zero bytes allocates nothing and still succeeds, with a null pointer for that
    // part.
    bool obtained = true;
    if (vertexBytes > 0)
    {
        m_VertexData = ONDREL_MALLOC_ALIGNED_NULL(kMemTempAlloc, static_cast<size_t>(vertexBytes), 32);
        m_VertexBytes = m_VertexData != nullptr ? static_cast<size_t>(vertexBytes) : 0;
        obtained = m_VertexData != nullptr;
    }
    if (indexBytes > 0 && obtained)
    {
        m_IndexData = ONDREL_MALLOC_ALIGNED_NULL(kMemTempAlloc, static_cast<size_t>(indexBytes), 32);
        m_IndexBytes = m_IndexData != nullptr ? static_cast<size_t>(indexBytes) : 0;
        obtained = m_IndexData != nullptr;
    }
    if (!obtained)
    {
        // Gives back the vertex memory when only the index allocation failed.
        FreeStaging();
        return false;
    }
    m_RequestedVertices = vertexCount;
    m_RequestedIndices = indexCount;
    chunk = AllocateChunkHandle();
    chunk.vertexPointer = m_VertexData;
    chunk.indexPointer = m_IndexData;
    m_ChunkValid = true;
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t verticesUsed, uint32_t indicesUsed)
{
    if (!Streaming())
    {
        if (DynamicVBO* real = RealBuffer())
            real->ReleaseChunk(chunk, verticesUsed, indicesUsed);
        return;
    }
    if (verticesUsed > m_RequestedVertices || indicesUsed > m_RequestedIndices)
    {
        ErrorString(Format("DynamicVBO::ReleaseChunk: %u vertices and %u indices released of %u and %u requested; clamped", verticesUsed,
            indicesUsed, m_RequestedVertices, m_RequestedIndices));
        verticesUsed = verticesUsed > m_RequestedVertices ? m_RequestedVertices : verticesUsed;
        indicesUsed = indicesUsed > m_RequestedIndices ? m_RequestedIndices : indicesUsed;
    }
    // Read before the flag is cleared, so a second release of the same chunk sends no data.
    const bool valid = m_ChunkValid;
    // DrawChunk uses the id and vertex count to drop a draw of an empty chunk; just the latest
    // release is remembered.
    m_ReleasedChunk = chunk.chunkId;
    m_WrittenVertices = verticesUsed;
    m_WrittenIndices = indicesUsed;
    m_ChunkValid = false;
    // An indexed chunk released without indices draws nothing, like one without vertices.
    if (valid && verticesUsed > 0 && !(indicesUsed == 0 && m_IndexData != nullptr))
    {
        ThreadedStreamBuffer& stream = m_Client.Queue();
        GfxCmdDynamicVBOChunkRecord record = {m_VertexStride, m_IndexStride, verticesUsed, indicesUsed,
            static_cast<uint32_t>(m_RenderMode), 0, chunk};
        // The render thread takes pointers from its own chunk.
        record.chunk.vertexPointer = nullptr;
        record.chunk.indexPointer = nullptr;
        // The reader has to take the parts in this order: command, record, vertices, then indices.
        // The index block is left out when the record's indexCount is 0.
        GfxCommandStream::WriteCommand(stream, kGfxCmd_DynamicVBOReleaseChunk);
        GfxCommandStream::WriteValue(stream, record);
        // The clamp above keeps this size within the staged bytes.
        GfxCommandStream::WriteStreamedBulkData(stream, m_VertexData, verticesUsed * m_VertexStride);
        if (indicesUsed > 0)
            GfxCommandStream::WriteStreamedBulkData(stream, m_IndexData, indicesUsed * m_IndexStride);
        stream.SubmitWrite();
    }
    FreeStaging();
    m_RequestedVertices = 0;
    m_RequestedIndices = 0;
    // The staging memory is gone, so the caller's handle loses its pointers but keeps its id for
    // DrawChunk.
    chunk.vertexPointer = nullptr;
    chunk.indexPointer = nullptr;
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t requestedChannels, uint32_t availableChannels,
    void* vertexDeclaration, const DynamicVBOChunkRange* ranges, int rangeCount)
{
    if (!Streaming())
    {
        DynamicVBO* real = RealBuffer();
        GfxDevice* device = m_Client.GetRealDevice();
        if (real == nullptr || device == nullptr)
            return;
        // The caller holds a client declaration, which the real device does not know, so it is
        // translated here. The streamed record below carries the client one unchanged.
        real->DrawChunk(chunk, requestedChannels, availableChannels, GetRealVertexDeclaration(*device, vertexDeclaration), ranges, rangeCount);
        return;
    }
    m_Client.BeforeDrawCall();
    const bool hasRanges = ranges != nullptr && rangeCount > 0;
    // A chunk released with no vertices sent nothing to draw (a job-filled chunk has no release here).
    if (!hasRanges && chunk.chunkId == m_ReleasedChunk && m_WrittenVertices == 0)
        return;
    if (hasRanges && ranges[0].vertexCount == 0)
        return;
    ThreadedStreamBuffer& stream = m_Client.Queue();
    // A rangeCount of 0 says that no range array follows the record.
    GfxCmdDynamicVBODrawRecord record = {requestedChannels, availableChannels, vertexDeclaration, chunk, hasRanges ? rangeCount : 0};
    // The staging pointers mean nothing to the render thread, so the copied handle goes without
    // them.
    record.chunk.vertexPointer = nullptr;
    record.chunk.indexPointer = nullptr;
    GfxCommandStream::WriteCommand(stream, kGfxCmd_DynamicVBODrawChunk);
    GfxCommandStream::WriteValue(stream, record);
    if (hasRanges)
        GfxCommandStream::WriteArray(stream, ranges, static_cast<uint32_t>(rangeCount));
    stream.SubmitWrite();
}

DynamicVBOChunkHandle ThreadedDynamicVBO::TakeChunkToken() const
{
    // Leaves the staging memory and the open chunk's fields alone, so a token can be taken between
    // GetChunk and ReleaseChunk.
    return AllocateChunkHandle();
}
