// The small types every job-system user sees: job functions, fences and scheduling flags.
// A fence is a plain value; any thread may copy, test or wait on it.
#pragma once

#include <cstdint>

struct JobGroup;

typedef void JobFunc(void* userData);
typedef void JobForEachFunc(void* userData, unsigned index);

// A handle on a scheduled group: complete once the group's version has moved past the recorded
// one. Empty (and complete) when the group pointer is null.
struct JobFence
{
    JobGroup* group = nullptr;
    int32_t version = 0;

    bool IsEmpty() const { return group == nullptr; }
};

// One entry of ScheduleDifferentJobs.
struct JobFunctionAndData
{
    JobFunc* function;
    void* userData;
};

// Scheduling flags. Bit 0 is the schedule mode: set releases the jobs at once, clear defers them to
// the deferred queue, from which the next idle worker (or a waiter) releases them.
enum JobScheduleFlags : int
{
    kJobScheduleDeferred = 0,
    kJobScheduleReleaseNow = 1 << 0,
    // The queue's default dependency is not used.
    kJobScheduleNoDefaultDependency = 1 << 1,
};
