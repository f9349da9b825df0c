/*
 * Counts the uses of GPU resources in small records that are recycled through a locked free list.
 * A record starts with one use, and the drop that takes the count to zero runs the release
 * function and puts the record back on the list. The lock covers only the list, while the counts
 * are atomic.
 */
#include "Runtime/Graphics/GPUResourceUse.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/FullMemoryFence.h"

namespace GPUResourceUseDetail
{
// A function-local static is built on first use, so the lock also works during static
// initialisation.
Mutex& FreeListMutex()
{
    static Mutex mutex;
    return mutex;
}
GPUResourceUse* g_FreeList = nullptr;
size_t g_FreeCount = 0;
} // namespace GPUResourceUseDetail

GPUResourceUse* AcquireGPUResourceUse(void* resource, GPUResourceUse::ReleaseFunc release)
{
    using namespace GPUResourceUseDetail;
    GPUResourceUse* use = nullptr;
    {
        Mutex::AutoLock lock(FreeListMutex());
        if (g_FreeList != nullptr)
        {
            use = g_FreeList;
            g_FreeList = use->nextFree;
            --g_FreeCount;
        }
    }
    if (use == nullptr)
        use = ONDREL_NEW(GPUResourceUse, kMemGfxDevice)();
    use->nextFree = nullptr;
    use->resource = resource;
    use->release = release;
    use->useCount.store(1, std::memory_order_release);
    return use;
}

// The caller must already hold a use: a record whose count reached zero may be on the free list.
void AddGPUResourceUseCount(GPUResourceUse* use)
{
    if (use != nullptr)
        use->useCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseGPUResourceUse(GPUResourceUse* use)
{
    using namespace GPUResourceUseDetail;
    // fetch_sub returns the old count, so 1 marks the last use.
    if (use == nullptr || use->useCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Everything done with the resource is ordered before it goes.
    FullMemoryFence();
    // Called without the list lock, so the function may itself acquire or drop records.
    if (use->release != nullptr)
        use->release(use->resource);
    use->release = nullptr;
    use->resource = nullptr;
    Mutex::AutoLock lock(FreeListMutex());
    use->nextFree = g_FreeList;
    g_FreeList = use;
    ++g_FreeCount;
}

size_t GetFreeGPUResourceUseCount()
{
    Mutex::AutoLock lock(GPUResourceUseDetail::FreeListMutex());
    return GPUResourceUseDetail::g_FreeCount;
}

void PurgeFreeGPUResourceUses()
{
    using namespace GPUResourceUseDetail;
    Mutex::AutoLock lock(FreeListMutex());
    while (g_FreeList != nullptr)
    {
        // The link is read before its record is deleted.
        GPUResourceUse* next = g_FreeList->nextFree;
        ONDREL_DELETE(g_FreeList, kMemGfxDevice);
        g_FreeList = next;
    }
    g_FreeCount = 0;
}
