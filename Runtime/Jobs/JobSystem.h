// The job system's front door: the process-wide main queue, background queue and batch
// dispatcher, and the scheduling and waiting entry points that go to the main queue.
// Create and destroy on the main thread; schedule and wait from any thread.
#pragma once

#include <cstddef>

#include "Runtime/Jobs/JobTypes.h"

class JobQueue;
class BackgroundJobQueue;
class JobBatchDispatcher;
struct JobPools;

// One job system: its pools, the main queue, the background queue and a batch dispatcher.
// The process-wide one is made by CreateJobSystem; tests may make their own.
class JobSystem
{
public:
    static constexpr int kMaxWorkerCount = 128;
    static constexpr size_t kWorkerTempBlockSize = 256 * 1024;
    static constexpr int kBackgroundWorkerCount = 16;
    static constexpr size_t kBackgroundWorkerTempBlockSize = 32 * 1024;

    // The main queue's worker count for a processor count: processors - 1, within 1…128.
    static int WorkerCountForProcessors(int processorCount);
    // The background queue's worker count for a processor count: the processors, within 2…16
    // (two, so that one long task never holds up every other).
    static int BackgroundWorkerCountForProcessors(int processorCount);

    JobSystem(int workerCount, int backgroundWorkerCount);
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    // Only the first call acts: the main queue stops at once, the background queue drains.
    void Shutdown();

    JobQueue& GetMainQueue() { return *m_MainQueue; }
    BackgroundJobQueue& GetBackgroundQueue() { return *m_BackgroundQueue; }
    JobBatchDispatcher& GetBatchDispatcher() { return *m_BatchDispatcher; }
    // The processors the process could use when this system was made (GetUsableProcessorCount,
    // whatever worker count it was given).
    int GetUsableProcessors() const { return m_UsableProcessors; }

private:
    JobPools* m_Pools;
    JobQueue* m_MainQueue;
    BackgroundJobQueue* m_BackgroundQueue;
    JobBatchDispatcher* m_BatchDispatcher;
    int m_UsableProcessors;
    bool m_ShutdownCalled;
};

// The process-wide job system: workers = GetProcessorCount() - 1 within 1…128, background workers
// = GetProcessorCount() within 2…16.
void CreateJobSystem();
void ShutdownJobSystem();
void DestroyJobSystem();
JobSystem* GetJobSystem();

// The process-wide main queue, or null before CreateJobSystem and after DestroyJobSystem; the
// entry points below then run the jobs on the caller at once.
JobQueue* GetJobQueue();
// The main queue's worker count; 0 without a job system.
int GetJobQueueThreadCount();
// Jobs to schedule beside the calling thread for a pass of rangeCount ranges in which every thread
// takes ranges until none is left: min(ranges − 1, workers, usable processors − 1), at least 0. A
// job beyond one per worker would find the ranges taken, and one beyond the processors besides the
// caller's would make its worker share a core with a thread of the pass.
int GetPassHelperJobCount(int rangeCount);
BackgroundJobQueue* GetBackgroundJobQueue();
JobBatchDispatcher* GetJobBatchDispatcher();

// Each entry point first syncs and clears the output fence when it still holds a group.
// flags: see JobScheduleFlags (bit 0 release at once, bit 1 no default dependency).
void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, int flags = kJobScheduleReleaseNow);
void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependency,
    int flags = kJobScheduleReleaseNow);
void ScheduleDifferentJobs(JobFence& fence, const JobFunctionAndData* jobs, int count, int flags = kJobScheduleReleaseNow);
void ScheduleDifferentJobsDepends(JobFence& fence, const JobFunctionAndData* jobs, int count, const JobFence& dependency,
    int flags = kJobScheduleReleaseNow);
// count jobs function(userData, i); combine(userData) runs once after all of them.
void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count, JobFunc* combine = nullptr,
    int flags = kJobScheduleReleaseNow);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
    const JobFence& dependency, JobFunc* combine = nullptr, int flags = kJobScheduleReleaseNow);

// Waits until the fence is complete (helping meanwhile) and clears it.
void SyncFence(JobFence& fence);
// Waits without clearing, for fences that others share.
void SyncFenceNoClear(const JobFence& fence);
void ClearFenceWithoutSync(JobFence& fence);
// True for an empty fence or a complete group.
bool IsFenceDone(const JobFence& fence);
