// One fence standing for many for-each groups: Begin opens a list on a handle, ScheduleForEach
// adds groups, Finish replaces the list by the fence of one job that waits for all of them.
// A handle is used by one thread at a time.
#pragma once

#include <cstdint>

#include "Runtime/Jobs/JobTypes.h"

class JobFenceList
{
public:
    // The list's header; the fences follow it.
    struct Data
    {
        int32_t capacity;
        int32_t count;
        int32_t closed;
        int32_t reserved;
        JobFence* Fences() { return reinterpret_cast<JobFence*>(this + 1); }
    };

    // What a handle holds: an open list while between Begin and Finish, a fence afterwards.
    struct Handle
    {
        JobFence fence;
        Data* list = nullptr;
    };

    // Waits for and clears what the handle holds, then opens a list with room for capacity fences
    // (memory from TempJobAlloc).
    static void Begin(Handle& handle, int capacity);
    // Schedules a for-each group and appends its fence. A full or missing list is reported and
    // the group is waited for at once, so that no work is lost.
    static void ScheduleForEach(Handle& handle, JobForEachFunc* function, void* userData, int count,
        const JobFence& dependency, JobFunc* combine, int flags);
    // Closes the list; the handle then holds the fence of one job that waits for every fence of the
    // list and frees it.
    static void Finish(Handle& handle, int flags);
    // Waits for what the handle holds and clears it.
    static void Sync(Handle& handle);
};
