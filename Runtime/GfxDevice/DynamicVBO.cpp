#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

DynamicVBO::DynamicVBO(MemLabelId label) : m_Label(label), m_Chunks(label)
{
}

DynamicVBO::~DynamicVBO()
{
    AdvanceFrame();
}

bool DynamicVBO::GetChunk(size_t vertexBytes, size_t indexBytes, int primitiveType, DynamicVBOChunkHandle& out)
{
    out = DynamicVBOChunkHandle();
    if (vertexBytes > kMaxChunkBytes || indexBytes > kMaxChunkBytes - vertexBytes)
    {
        ErrorString("DynamicVBO: chunk request too large");
        return false;
    }
    const size_t total = vertexBytes + indexBytes;
    uint8_t* memory = nullptr;
    if (total > 0)
    {
        memory = static_cast<uint8_t*>(AllocateMemory(total, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (memory == nullptr)
            return false;
    }
    m_Chunks.push_back(Chunk{memory, vertexBytes, indexBytes, primitiveType, JobFence()});
    out.vertexPointer = vertexBytes > 0 ? memory : nullptr;
    out.indexPointer = indexBytes > 0 ? memory + vertexBytes : nullptr;
    out.chunkId = static_cast<int32_t>(m_Chunks.size() - 1);
    out.frame = m_Frame & 0x7FFFFFFFu;
    return true;
}

DynamicVBO::Chunk* DynamicVBO::Find(const DynamicVBOChunkHandle& handle)
{
    if (handle.chunkId < 0 || static_cast<size_t>(handle.chunkId) >= m_Chunks.size() || handle.frame != (m_Frame & 0x7FFFFFFFu))
        return nullptr;
    return &m_Chunks[handle.chunkId];
}

const DynamicVBO::Chunk* DynamicVBO::Find(const DynamicVBOChunkHandle& handle) const
{
    return const_cast<DynamicVBO*>(this)->Find(handle);
}

void DynamicVBO::SetChunkFence(const DynamicVBOChunkHandle& handle, const JobFence& fence)
{
    if (Chunk* chunk = Find(handle))
        chunk->fence = fence;
}

const uint8_t* DynamicVBO::GetChunkVertices(const DynamicVBOChunkHandle& handle)
{
    Chunk* chunk = Find(handle);
    if (chunk == nullptr)
        return nullptr;
    SyncFence(chunk->fence);
    return chunk->memory;
}

size_t DynamicVBO::GetChunkVertexBytes(const DynamicVBOChunkHandle& handle) const
{
    const Chunk* chunk = Find(handle);
    return chunk != nullptr ? chunk->vertexBytes : 0;
}

int DynamicVBO::GetChunkPrimitiveType(const DynamicVBOChunkHandle& handle) const
{
    const Chunk* chunk = Find(handle);
    return chunk != nullptr ? chunk->primitiveType : -1;
}

void DynamicVBO::AdvanceFrame()
{
    for (Chunk& chunk : m_Chunks)
    {
        SyncFence(chunk.fence);
        if (chunk.memory != nullptr)
            FreeMemory(chunk.memory, m_Label);
    }
    m_Chunks.clear();
    ++m_Frame;
}
