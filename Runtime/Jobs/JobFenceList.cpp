/*
 * Gathers the fences of several for-each groups in one temporary block and then hands that block
 * to a job that waits on each fence and frees it. The handle owns the block until Finish passes it
 * to the job, or until Sync waits and frees it on the calling thread.
 */
#include "Runtime/Jobs/JobFenceList.h"

#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
static_assert(sizeof(JobFenceList::Data) % alignof(JobFence) == 0, "fences follow the header");

void WaitForListAndFree(void* userData)
{
    JobFenceList::Data* list = static_cast<JobFenceList::Data*>(userData);
    JobFence* fences = list->Fences();
    // Stops at count, since slots beyond it were never written.
    for (int i = 0; i < list->count; ++i)
        SyncFence(fences[i]);
    FreeMemory(list, kMemTempJobAlloc);
}
}

void JobFenceList::Sync(Handle& handle)
{
    if (handle.list != nullptr)
    {
        WaitForListAndFree(handle.list);
        handle.list = nullptr;
    }
    SyncFence(handle.fence);
}

void JobFenceList::Begin(Handle& handle, int capacity)
{
    Sync(handle);
    // A capacity of 0 still opens a list, but each group added to it is then waited for at once.
    if (capacity < 0)
        capacity = 0;
    const size_t bytes = sizeof(Data) + sizeof(JobFence) * static_cast<size_t>(capacity);
    Data* list = static_cast<Data*>(AllocateMemory(bytes, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    if (list == nullptr)
        return;
    list->capacity = capacity;
    list->count = 0;
    list->closed = 0;
    handle.list = list;
}

void JobFenceList::ScheduleForEach(Handle& handle, JobForEachFunc* function, void* userData, int count,
    const JobFence& dependency, JobFunc* combine, int flags)
{
    JobFence fence;
    // Scheduled before the list is checked, so the work runs even when its fence can't be stored.
    ScheduleJobForEachDepends(fence, function, userData, count, dependency, combine, flags);
    Data* list = handle.list;
    if (list == nullptr || list->closed || list->count >= list->capacity)
    {
        ErrorString(list == nullptr || list->closed ? "JobFenceList::ScheduleForEach: no open list; the jobs are waited for now"
                                                    : "JobFenceList::ScheduleForEach: the list is full; the jobs are waited for now");
        SyncFence(fence);
        return;
    }
    // An empty fence has nothing to wait for and takes no slot.
    if (fence.IsEmpty())
        return;
    list->Fences()[list->count++] = fence;
}

void JobFenceList::Finish(Handle& handle, int flags)
{
    Data* list = handle.list;
    if (list == nullptr)
        return;
    list->closed = 1;
    // Given up before scheduling: the job may free the list as soon as it is scheduled, so nothing
    // here may touch it afterwards.
    handle.list = nullptr;
    // Depending on the first fence keeps the job from occupying a worker before that group is
    // done; the other fences are waited for inside it.
    const JobFence first = list->count > 0 ? list->Fences()[0] : JobFence();
    ScheduleJobDepends(handle.fence, &WaitForListAndFree, list, first, flags);
}
