/*
 * Recycles GL data buffers instead of creating and deleting them for each use. A released buffer
 * goes to a free list for its usage, or waits in a pending list while the GPU may still use it.
 * The per-frame call learns from fences which frames have finished, frees the waiting buffers and,
 * at intervals, deletes those left idle. One pool serves the process and is created on first
 * access.
 */
#include "Runtime/GfxDevice/GLES/BufferPoolGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Memory/MemoryManager.h"

namespace BufferPoolGLESLocal
{
DataBufferPoolGLES* g_Pool = nullptr;

constexpr uint64_t kMinimumBufferSize = 64;
constexpr float kPruneThreshold = 59.0f;
// Turns size into extra idle frames, so large buffers go sooner: 60,000 bytes count as about 10
// frames and are dropped after about 49 idle frames instead of 59. The cap of 50 leaves even the
// largest about 9.
constexpr float kIdleFramesPerByte = 0.00016666666f;
constexpr float kMaxSizeFrames = 50.0f;
} // namespace BufferPoolGLESLocal

DataBufferPoolGLES& DataBufferPoolGLES::Get()
{
    using namespace BufferPoolGLESLocal;
    if (g_Pool == nullptr)
        g_Pool = ONDREL_NEW(DataBufferPoolGLES, kMemGfxDevice)();
    return *g_Pool;
}

void DataBufferPoolGLES::Destroy()
{
    using namespace BufferPoolGLESLocal;
    if (g_Pool == nullptr)
        return;
    ONDREL_DELETE(g_Pool, kMemGfxDevice);
    g_Pool = nullptr;
}

// Lets a caller test for the pool without creating it, as the getter would.
bool DataBufferPoolGLES::Exists()
{
    return BufferPoolGLESLocal::g_Pool != nullptr;
}

// Deletes pending and free buffers; those still held by callers are in neither list.
DataBufferPoolGLES::~DataBufferPoolGLES()
{
    for (DataBufferGLES* buffer : m_Pending)
        ONDREL_DELETE(buffer, kMemGfxDevice);
    for (FreeList& list : m_Free)
        for (auto& [size, buffer] : list)
            ONDREL_DELETE(buffer, kMemGfxDevice);
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    for (Fence& fence : m_Fences)
        if (wrapper != nullptr && wrapper->gl.glDeleteSync != nullptr)
            wrapper->gl.glDeleteSync(fence.sync);
}

DataBufferPoolGLES::FreeList& DataBufferPoolGLES::FreeListOf(int usage)
{
    // Usages outside the known range share the extra last list.
    return m_Free[usage >= 0 && usage < kDataBufferUsageCount ? usage : kDataBufferUsageCount];
}

size_t DataBufferPoolGLES::GetFreeCount(int usage) const
{
    return m_Free[usage >= 0 && usage < kDataBufferUsageCount ? usage : kDataBufferUsageCount].size();
}

DataBufferGLES* DataBufferPoolGLES::Acquire(uint64_t size, int usage, bool allocate)
{
    using namespace BufferPoolGLESLocal;
    FreeList& list = FreeListOf(usage);
    const bool exact = usage == kDataBufferCompute;
    // Finds the smallest free buffer that is large enough.
    auto found = list.lower_bound(size);
    if (found != list.end())
    {
        // Limits wasted space: a request for 100 bytes accepts up to 150, and one for 10 accepts
        // up to 64. Compute buffers must match exactly.
        const uint64_t tolerance = exact ? size : std::max<uint64_t>(size + size / 2, kMinimumBufferSize);
        if (found->first <= tolerance)
        {
            DataBufferGLES* buffer = found->second;
            // The buffer keeps its list node, so returning it later needs no new allocation.
            buffer->PoolNode() = list.extract(found);
            if (allocate)
            {
                // Reused storage still holds old data, so the requested range is zeroed.
                buffer->EnsureStorage(size);
                if (buffer->HasStorage())
                    GetCurrentGLWrapper()->ClearBuffer(buffer->GetName(), GetDataBufferUploadTarget(buffer->GetUsage()), 0,
                        static_cast<GLsizeiptr>(size));
            }
            return buffer;
        }
    }
    const uint64_t newSize = exact ? size : std::max<uint64_t>(size, kMinimumBufferSize);
    return ONDREL_NEW(DataBufferGLES, kMemGfxDevice)(*this, newSize, usage, allocate);
}

void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (IsInFlight(*buffer))
        m_Pending.push_back(buffer);
    else
        AddFree(buffer);
}

void DataBufferPoolGLES::AddFree(DataBufferGLES* buffer)
{
    FreeList& list = FreeListOf(buffer->GetUsage());
    FreeList::node_type node = std::move(buffer->PoolNode());
    if (node.empty())
    {
        list.emplace(buffer->GetSize(), buffer);
        return;
    }
    // The key is refreshed from the buffer's current size, because searches rely on it.
    node.key() = buffer->GetSize();
    node.mapped() = buffer;
    list.insert(std::move(node));
}

void DataBufferPoolGLES::AdvanceFrame()
{
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    if (GetGraphicsCaps().gles.hasSync && wrapper != nullptr && wrapper->gl.glFenceSync != nullptr)
    {
        GLEntryPointsGLES& gl = wrapper->gl;
        // Fences are polled oldest first with a zero timeout, so this never waits. It stops at the
        // first unfinished one, as later ones cannot have finished before it.
        while (!m_Fences.empty())
        {
            Fence& oldest = m_Fences.front();
            if (gl.glClientWaitSync(oldest.sync, 0, 0) != GL_ALREADY_SIGNALED)
                break;
            m_LastCompletedFrame = oldest.frame;
            gl.glDeleteSync(oldest.sync);
            m_Fences.pop_front();
        }
        // Tagged with the frame now ending, before the counter advances. Without fences, the
        // completed frame just moves on by one per call.
        m_Fences.push_back(Fence{gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
        ++m_LastCompletedFrame;
    ++m_CurrentFrame;

    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (IsInFlight(*buffer))
        {
            ++i;
            continue;
        }
        AddFree(buffer);
        // The last entry fills the gap, so the index stays put to examine it next.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
    }

    if (m_CurrentFrame % kPruneInterval == 0)
        Prune();
}

void DataBufferPoolGLES::Prune()
{
    using namespace BufferPoolGLESLocal;
    for (FreeList& list : m_Free)
    {
        for (auto it = list.begin(); it != list.end();)
        {
            DataBufferGLES* buffer = it->second;
            const float idle = static_cast<float>(m_CurrentFrame - buffer->GetLastUseFrame());
            const float sizeFrames = std::min(static_cast<float>(buffer->GetSize()) * kIdleFramesPerByte, kMaxSizeFrames);
            if (idle + sizeFrames >= kPruneThreshold && !buffer->IsInFlight())
            {
                ONDREL_DELETE(buffer, kMemGfxDevice);
                it = list.erase(it);
            }
            else
                ++it;
        }
    }
}

bool DataBufferPoolGLES::IsFree(const DataBufferGLES* buffer) const
{
    for (const FreeList& list : m_Free)
        for (const auto& [size, candidate] : list)
            if (candidate == buffer)
                return true;
    return false;
}

bool DataBufferPoolGLES::IsPending(const DataBufferGLES* buffer) const
{
    return std::find(m_Pending.begin(), m_Pending.end(), buffer) != m_Pending.end();
}
