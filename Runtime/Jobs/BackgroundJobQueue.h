// The background queue: long tasks on low-priority workers, and callbacks they hand back to the
// main thread. Any thread may schedule; ExecuteMainThreadJobs runs on the main thread once a frame.
#pragma once

#include <atomic>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"

class JobQueue;
struct JobPools;

class BackgroundJobQueue
{
public:
    BackgroundJobQueue(JobPools& pools, int workerCount, size_t tempBlockSize);
    // Lets the workers finish what is queued, then frees the queue and any callback not yet run.
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // Defers one job behind the dependency (an empty fence for none); the job's fence.
    JobFence ScheduleJob(JobFunc* function, void* userData, const JobFence& dependency);
    // Queues function(userData) for the main thread's next ExecuteMainThreadJobs.
    void ScheduleMainThreadJob(JobFunc* function, void* userData);
    // Runs the callbacks queued before the call, in queue order; later ones wait for the next call.
    void ExecuteMainThreadJobs();

    JobQueue& GetQueue() { return *m_Queue; }

private:
    JobQueue* m_Queue;
    AtomicQueue* m_MainThreadJobs;
    AtomicStack m_FreeNodes;
    std::atomic<int> m_MainThreadJobCount;
};
