/*
 * Owns the process-wide job system and forwards the free scheduling and waiting functions to its
 * main queue. CreateJobSystem sizes both queues from the processor count. The scheduling functions
 * first wait on their output fence, then hand the jobs to the queue or, without a system, run them
 * on the caller once the dependency is complete. The global pointer is a plain one without
 * synchronisation, so creating and destroying the system must not overlap with calls from other
 * threads.
 */
#include "Runtime/Jobs/JobSystem.h"

#include <algorithm>
#include <new>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
JobSystem* g_JobSystem = nullptr;

constexpr int kMainWorkerPriority = 2; // the default: the QoS class and scheduling priority are kept
}

int JobSystem::WorkerCountForProcessors(int processorCount)
{
    // 8 processors give 7 workers, 1 gives 0 and is raised to 1, and 200 give 199, cut to 128.
    const int workers = processorCount - 1;
    if (workers < 1)
        return 1;
    if (workers > kMaxWorkerCount)
        return kMaxWorkerCount;
    return workers;
}

int JobSystem::BackgroundWorkerCountForProcessors(int processorCount)
{
    // 1 processor gives 2 workers, 6 give 6 and 32 give 16.
    if (processorCount < 2)
        return 2;
    return processorCount > kBackgroundWorkerCount ? kBackgroundWorkerCount : processorCount;
}

JobSystem::JobSystem(int workerCount, int backgroundWorkerCount)
    : m_UsableProcessors(GetUsableProcessorCount()), m_ShutdownCalled(false)
{
    // Built first because the main queue keeps a reference to the pools for its whole life.
    m_Pools = ONDREL_NEW(JobPools, kMemThread)();
    m_MainQueue = ONDREL_NEW(JobQueue, kMemJobScheduler)(*m_Pools, workerCount, kWorkerTempBlockSize, "Ondrel Job System",
        "Worker Thread", kMainWorkerPriority);
    m_BackgroundQueue = ONDREL_NEW(BackgroundJobQueue, kMemJobScheduler)(*m_Pools, backgroundWorkerCount, kBackgroundWorkerTempBlockSize);
    m_BatchDispatcher = ONDREL_NEW(JobBatchDispatcher, kMemJobScheduler)(m_MainQueue, 0, JobBatchDispatcher::kUnlimited);
}

JobSystem::~JobSystem()
{
    Shutdown();
    // Goes before the main queue, whose pointer it was given.
    ONDREL_DELETE(m_BatchDispatcher, kMemJobScheduler);
    ONDREL_DELETE(m_BackgroundQueue, kMemJobScheduler);
    ONDREL_DELETE(m_MainQueue, kMemJobScheduler);
    // The pools go last: both queues return their records to them while they are destroyed.
    ONDREL_DELETE(m_Pools, kMemThread);
}

void JobSystem::Shutdown()
{
    // Lets the destructor call this again after an explicit ShutdownJobSystem. The flag is not
    // atomic, so two threads must not race to shut down.
    if (m_ShutdownCalled)
        return;
    m_ShutdownCalled = true;
    // Kicked while the main queue still has its workers; once that queue has stopped, newly
    // scheduled jobs run on the caller.
    m_BatchDispatcher->KickJobs();
    m_MainQueue->Shutdown(JobQueue::kStopAtOnce);
    m_BackgroundQueue->GetQueue().Shutdown(JobQueue::kStopWhenIdle);
}

void CreateJobSystem()
{
    if (g_JobSystem != nullptr)
        return;
    const int processors = GetProcessorCount();
    g_JobSystem = ONDREL_NEW(JobSystem, kMemJobScheduler)(JobSystem::WorkerCountForProcessors(processors),
        JobSystem::BackgroundWorkerCountForProcessors(processors));
}

void ShutdownJobSystem()
{
    // The pointer stays set, so later schedules still reach the stopped queue until
    // DestroyJobSystem.
    if (g_JobSystem != nullptr)
        g_JobSystem->Shutdown();
}

void DestroyJobSystem()
{
    JobSystem* system = g_JobSystem;
    // Cleared before the delete, so a job that schedules more work while the destructor drains the
    // background queue sees no system and runs that work inline.
    g_JobSystem = nullptr;
    ONDREL_DELETE(system, kMemJobScheduler);
}

JobSystem* GetJobSystem()
{
    return g_JobSystem;
}

JobQueue* GetJobQueue()
{
    return g_JobSystem != nullptr ? &g_JobSystem->GetMainQueue() : nullptr;
}

int GetJobQueueThreadCount()
{
    return g_JobSystem != nullptr ? g_JobSystem->GetMainQueue().GetWorkerCount() : 0;
}

int GetPassHelperJobCount(int rangeCount)
{
    if (g_JobSystem == nullptr)
        return 0;
    // With 10 ranges, 7 workers and 4 usable processors this goes 9, 7, 3. No ranges give -1,
    // which the last line raises to 0.
    int jobs = rangeCount - 1;
    jobs = std::min(jobs, g_JobSystem->GetMainQueue().GetWorkerCount());
    jobs = std::min(jobs, g_JobSystem->GetUsableProcessors() - 1);
    return jobs > 0 ? jobs : 0;
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return g_JobSystem != nullptr ? &g_JobSystem->GetBackgroundQueue() : nullptr;
}

JobBatchDispatcher* GetJobBatchDispatcher()
{
    return g_JobSystem != nullptr ? &g_JobSystem->GetBatchDispatcher() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Entry points

void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, int flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependency, int flags)
{
    // The old group must finish before its fence is overwritten. If the caller passes the same
    // object as dependency, this wait satisfies it and leaves it empty.
    SyncFence(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        // The inline path keeps the dependency order and leaves the output fence empty, which
        // reads as done.
        SyncFenceNoClear(dependency);
        function(userData);
        return;
    }
    fence = queue->ScheduleJob(function, userData, dependency, flags);
}

void ScheduleDifferentJobs(JobFence& fence, const JobFunctionAndData* jobs, int count, int flags)
{
    ScheduleDifferentJobsDepends(fence, jobs, count, JobFence(), flags);
}

void ScheduleDifferentJobsDepends(JobFence& fence, const JobFunctionAndData* jobs, int count, const JobFence& dependency, int flags)
{
    // Comes before the count check, so a call with no jobs still waits for the old group and
    // clears the fence.
    SyncFence(fence);
    if (count <= 0 || jobs == nullptr)
        return;
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        SyncFenceNoClear(dependency);
        for (int i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    fence = queue->ScheduleDifferentJobs(jobs, count, dependency, flags);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, int count, JobFunc* combine, int flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, JobFence(), combine, flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
    const JobFence& dependency, JobFunc* combine, int flags)
{
    SyncFence(fence);
    // With no indices the combine function is not run either.
    if (count <= 0)
        return;
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        SyncFenceNoClear(dependency);
        for (int i = 0; i < count; ++i)
            function(userData, static_cast<unsigned>(i));
        if (combine != nullptr)
            combine(userData);
        return;
    }
    fence = queue->ScheduleJobForEach(function, userData, count, combine, dependency, flags);
}

void SyncFence(JobFence& fence)
{
    JobQueue::WaitForFence(fence);
    fence = JobFence();
}

void SyncFenceNoClear(const JobFence& fence)
{
    JobQueue::WaitForFence(fence);
}

void ClearFenceWithoutSync(JobFence& fence)
{
    // The group keeps running, but this fence can no longer be used to wait for it.
    fence = JobFence();
}

bool IsFenceDone(const JobFence& fence)
{
    return JobQueue::IsFenceDone(fence);
}
