#include "Runtime/GfxDevice/DynamicVBO.h"

#include <atomic>

#include "Runtime/Jobs/JobSystem.h"

namespace DynamicVBODetail
{
std::atomic<uint32_t> g_FrameNumber{0};
} // namespace DynamicVBODetail

DynamicVBO::~DynamicVBO()
{
    SyncFence(m_ChunkFence);
}

uint32_t DynamicVBO::NextFrameNumber()
{
    return DynamicVBODetail::g_FrameNumber.fetch_add(1, std::memory_order_relaxed) + 1;
}

void DynamicVBO::SetChunkFence(const DynamicVBOChunkHandle& chunk, const JobFence& fence)
{
    // One chunk at a time is filled by jobs; an older one's jobs finish first.
    SyncFence(m_ChunkFence);
    m_ChunkFence = fence;
    m_FencedChunk = chunk.chunkId;
    m_FencedFrame = chunk.frame;
}

void DynamicVBO::SyncChunkFence(const DynamicVBOChunkHandle& chunk)
{
    if (m_ChunkFence.IsEmpty() || chunk.chunkId != m_FencedChunk || chunk.frame != m_FencedFrame)
        return;
    SyncFence(m_ChunkFence);
    m_FencedChunk = -1;
}

void DynamicVBO::SyncAllChunkFences()
{
    SyncFence(m_ChunkFence);
    m_FencedChunk = -1;
}
