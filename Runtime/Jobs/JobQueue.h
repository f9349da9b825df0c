// The job queue: worker threads that run short functions grouped into job groups, with fences
// to wait on, dependencies between groups and a deferred queue for groups released later.
// Everything is lock-free except idle workers and main-thread waiters blocking on semaphores.
// Any thread may schedule and wait.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/AtomicTaggedList.h"
#include "Runtime/Threads/Semaphore.h"

class Thread;

// A job record (label Thread). The link comes first so records live on the lock-free stacks; a
// record with no function is a waiter whose user data is the semaphore to signal.
// A for-each entry (kPassIndex) does not stand for one index: the thread that runs it claims the
// group's indices one at a time until none is left, so a for-each of n jobs needs at most one
// entry per thread that can run it (its index bits number the entry).
struct JobInfo : AtomicNode
{
    static constexpr int32_t kIndexMask = 0x3FFFFFFF;
    static constexpr int32_t kPassIndex = 1 << 30;
    static constexpr int32_t kBatchEntry = int32_t(1u << 31); // for-each and different-jobs entries

    union
    {
        JobFunc* m_Function;
        JobForEachFunc* m_ForEachFunction; // when kPassIndex is set
    };
    void* m_UserData;
    int32_t m_Flags;
    JobGroup* m_Group;
};

// A job group (label Thread, alignment 64). Its head's tag is the group's version: with an even
// tag T the group is held (its jobs still in the head), T + 1 running (the head collects what
// waits for it), T + 2 complete. Groups are recycled with their tag, so old fences read complete.
struct alignas(64) JobGroup
{
    static constexpr uint32_t kDeferredReference = 0x80000000u;
    static constexpr uint32_t kPendingMask = 0x7FFFFFFFu;

    AtomicTaggedList m_Head;
    // Unfinished job records, + 1 while a combine function is set; bit 31 is the deferred queue's
    // reference.
    std::atomic<uint32_t> m_PendingCount;
    JobInfo* m_LastJob;
    JobFunc* m_CombineFunction;
    void* m_CombineUserData;
    // Carries the group through the pool and the deferred queue; payload word 0 points back here.
    AtomicNode* m_Wrapper;
    JobGroup* m_Dependency;
    int32_t m_DependencyVersion;
    int32_t m_ScheduleMode;
    // The queue whose ready stack receives the group's jobs. Atomic because a waiter holding an
    // old fence may read it while the recycled group is set up for another queue.
    std::atomic<class JobQueue*> m_Queue;
    // A for-each's index count (0 for other groups) and the next index to claim. Every thread of
    // the group writes the claim once per job: on a cache line of its own.
    uint32_t m_IndexCount;
    alignas(64) std::atomic<uint32_t> m_NextIndex;
};

// Free group wrappers and free job records, shared by every queue of one job system.
struct JobPools
{
    AtomicStack groups;
    AtomicStack jobs;

    JobPools() = default;
    ~JobPools(); // frees every pooled record
    JobPools(const JobPools&) = delete;
    JobPools& operator=(const JobPools&) = delete;
};

class JobQueue
{
public:
    enum QuitMode : int
    {
        kRunning = 0,
        kStopAtOnce = 1,
        kStopWhenIdle = 2,
    };

    // Starts workerCount workers (at least 1) named workerName, each with a temporary block of
    // tempBlockSize bytes, and sets them to workerPriority once started (2 keeps the default).
    JobQueue(JobPools& pools, int workerCount, size_t tempBlockSize, const char* queueName, const char* workerName,
        int workerPriority);
    // Shuts down at once when that has not happened yet, then frees the queue's records.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Group building: a group of jobCount jobs whose records the caller fills before scheduling.
    // An empty dependency fence means the default dependency.
    JobGroup* CreateGroup(int jobCount, const JobFence& dependency);
    // A group of count jobs function(userData, i), run through as many entries as threads can
    // take part (workers + the waiter), and combine(userData) once after them; count ≥ 1.
    JobGroup* CreateForEachGroup(JobForEachFunc* function, void* userData, int count, JobFunc* combine, const JobFence& dependency);
    static JobInfo* FirstJob(JobGroup* group) { return static_cast<JobInfo*>(group->m_Head.LoadPointer()); }
    // Schedules a built group: mode 1 releases it, others defer it. An empty group gives an empty fence.
    JobFence ScheduleGroup(JobGroup* group, int mode);

    JobFence ScheduleJob(JobFunc* function, void* userData, const JobFence& dependency, int flags);
    JobFence ScheduleDifferentJobs(const JobFunctionAndData* jobs, int count, const JobFence& dependency, int flags);
    JobFence ScheduleJobForEach(JobForEachFunc* function, void* userData, int count, JobFunc* combine,
        const JobFence& dependency, int flags);

    // Waits until the fence's group is complete, running its jobs and other ready work of its
    // queue meanwhile. The main thread sleeps when there is nothing to help with.
    static void WaitForFence(const JobFence& fence);
    static bool IsFenceDone(const JobFence& fence);

    // Runs one ready job or releases one deferred group on the calling thread; true when it did.
    // A for-each entry runs every index it can claim.
    bool ExecuteOneJob();

    // Only the first call acts: stops the workers (at once, or when no work is left) and joins them.
    // Later schedules run their jobs on the caller and waits help instead of sleeping.
    void Shutdown(QuitMode mode);
    bool IsShutDown() const { return m_QuitMode.load(std::memory_order_acquire) == kStopAtOnce || m_Stopped.load(std::memory_order_acquire); }

    int GetWorkerCount() const { return m_WorkerCount; }
    // How many idle workers may spin at once (none on a single processor).
    int GetMaxSpinningWorkers() const { return m_MaxSpinningWorkers; }
    const Thread* GetWorker(int index) const;
    const char* GetName() const { return m_QueueName; }
    JobFence GetDefaultDependency() const { return m_DefaultDependency; }
    int GetPendingJobCount() const { return m_PendingJobs.load(std::memory_order_relaxed); }
    /// Workers blocked (or about to block) on the wake-up semaphore.
    int GetSleepingWorkerCount() const { return m_SleepingWorkers.load(std::memory_order_acquire); }

    // Hands a chain of deferred groups (linked through their wrappers) to the deferred queue.
    void EnqueueDeferredChain(JobGroup* first, JobGroup* last, int jobCount);
    // The dependency a group would record for a fence and flags.
    JobFence ResolveDependencyFence(const JobFence& dependency, int flags) const;
    // The number of job records in a group that has not been released yet.
    static int GroupJobCount(JobGroup* group);

    // Returns an unscheduled group and its job records to the pools.
    void DiscardGroup(JobGroup* group);

    // The idle spin a worker uses after it blocked (spinning current) and was woken gap after its
    // queue drained: longer after short gaps that ended with work (bounded), shorter after a
    // wake-up that found none, the shortest after gaps of a frame's length.
    static std::chrono::nanoseconds NextIdleSpin(std::chrono::nanoseconds current, std::chrono::nanoseconds gap, bool foundWork);

private:
    static void* WorkerEntry(void* self);
    void WorkerLoop();

    JobInfo* AllocateJobInfo();
    void FreeJobInfo(JobInfo* job);
    JobGroup* AllocateGroup();
    void RecycleGroup(JobGroup* group);

    // False for no dependency and for any queue's default dependency (a group that never runs).
    static bool IsRealDependency(const JobGroup* dependency);
    // What one look for work gave.
    enum TakeResult
    {
        kFoundNothing,
        kFoundNoWork, // a for-each entry whose indices other threads had already claimed
        kRanWork,
    };
    TakeResult RunReadyJob();
    TakeResult ReleaseDeferredGroup();
    TakeResult TakeWork();
    // Takes a held group's jobs: pushes them behind its dependency or, without one, pushes all but
    // the first and runs the first here (subtracting extraReference with it).
    // False when the job run found nothing left to do.
    bool ReleaseTakenJobs(JobGroup* group, JobInfo* jobs, uint32_t extraReference);
    void ResolveDependencies(JobInfo* first, JobInfo* last, JobGroup* group);
    // Pushes a chain of one group's jobs onto that group's queue.
    static void PushReady(JobInfo* first, JobInfo* last);
    // False for a for-each entry that found every index taken.
    bool RunJob(JobInfo* job, uint32_t extraReference);
    // Runs the group's unclaimed indices on the calling thread; false when none was left.
    bool ClaimIndices(JobInfo* job);
    void WaitForDependencyOf(JobGroup* group);
    void CompleteGroup(JobGroup* group);
    void DropDeferredReference(JobGroup* group);
    // Wakes one sleeping worker for count new jobs; that worker wakes the next (WakeNextWorker).
    void WakeWorkers(int count);
    // Wakes up to count blocked workers with one signal (a pass all of them join); one or none
    // goes through WakeWorkers.
    void WakeWorkersAtOnce(int count);
    // A worker of this queue that took a job while more wait and workers sleep wakes one of them.
    void WakeNextWorker();
    bool HasWaitingWork() const;
    // Counts the calling worker out of the spinning workers when it was counted in.
    void StopSpinning();
    // After the queue drained: spins up to limit; true when work appeared.
    bool SpinForWork(std::chrono::nanoseconds limit) const;
    JobFence RunInline(JobGroup* group);
    // Waits for a fence without sleeping; reports and returns when no thread could complete it.
    void HelpUntilComplete(JobGroup* group, int32_t version, bool mayBlock);

    AtomicStack* m_ReadyStack;
    AtomicQueue* m_DeferredQueue;
    JobFence m_DefaultDependency;
    int m_WorkerCount;
    Thread* m_Workers;
    CappedSemaphore m_WakeSemaphore;
    std::atomic<int> m_PendingJobs;
    std::atomic<int> m_ActiveWorkers;
    std::atomic<int> m_SleepingWorkers{0};
    // Idle workers still spinning: they take new work without a wake-up.
    std::atomic<int> m_SpinningWorkers{0};
    // At most this many spin at once: the processors the process may use, less one for the thread
    // that schedules a pass. A worker beyond them sleeps at once when idle, so that more workers
    // than processors never take a core from the threads of a pass; on a single processor none
    // spins, since a spinning worker there only keeps the thread that would give it work waiting.
    int m_MaxSpinningWorkers = 1;
    std::atomic<int> m_QuitMode;
    const char* m_QueueName;
    const char* m_WorkerName;
    JobPools& m_Pools;
    std::atomic<bool> m_ShutdownCalled;
    std::atomic<bool> m_Stopped;
};
