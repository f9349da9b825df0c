/*
 * Holds objects until their GPU fence has passed, then frees them through their own callback. One
 * global queue is created and destroyed explicitly; Process polls and does not wait.
 */
#include "Runtime/GfxDevice/DeferredReleaseQueue.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"

namespace DeferredReleaseQueueDetail
{
DeferredReleaseQueue* g_Queue = nullptr;
} // namespace DeferredReleaseQueueDetail

DeferredReleaseQueue::~DeferredReleaseQueue()
{
    // Fences are not consulted here, so the GPU must have finished with the objects.
    for (Entry& entry : m_Entries)
        if (entry.release != nullptr)
            entry.release(entry.object);
}

void DeferredReleaseQueue::Add(void* object, ReleaseFunc release, GPUFence fence)
{
    m_Entries.push_back(Entry{object, release, fence});
}

void DeferredReleaseQueue::Process()
{
    // Unfinished entries move to the front in their old order: if only B of A, B, C is done, A and
    // C remain and kept is 2.
    size_t kept = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        Entry entry = m_Entries[i];
        if (!IsRealGPUFenceDone(entry.fence))
        {
            m_Entries[kept++] = entry;
            continue;
        }
        if (entry.release != nullptr)
            entry.release(entry.object);
        ReleaseRealGPUFence(entry.fence);
    }
    m_Entries.resize_uninitialized(kept);
}

void CreateDeferredReleaseQueue()
{
    // A repeated call keeps the existing queue and its entries.
    if (DeferredReleaseQueueDetail::g_Queue == nullptr)
        DeferredReleaseQueueDetail::g_Queue = ONDREL_NEW(DeferredReleaseQueue, kMemGfxDevice)();
}

void DestroyDeferredReleaseQueue()
{
    ONDREL_DELETE(DeferredReleaseQueueDetail::g_Queue, kMemGfxDevice);
    DeferredReleaseQueueDetail::g_Queue = nullptr;
}

DeferredReleaseQueue* GetDeferredReleaseQueue()
{
    return DeferredReleaseQueueDetail::g_Queue;
}
