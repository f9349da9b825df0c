// Collects deferred job groups and hands them to the queue in one step, when kicked, when a
// maximum of pending jobs is reached, or when it goes out of scope. One thread uses a dispatcher.
#pragma once

#include "Runtime/Jobs/JobTypes.h"

class JobQueue;

class JobBatchDispatcher
{
public:
    // Maximum of pending jobs before an automatic kick: -1 unlimited, -2 the worker count.
    static constexpr int kUnlimited = -1;
    static constexpr int kWorkerCount = -2;

    // On the main queue. Without kJobScheduleNoDefaultDependency the batch uses the queue's default
    // dependency for groups scheduled without one.
    explicit JobBatchDispatcher(int flags = 0, int maximumJobs = kUnlimited);
    JobBatchDispatcher(JobQueue* queue, int flags, int maximumJobs);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependency);
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
        JobFunc* combine, const JobFence& dependency);
    void KickJobs();

    int GetPendingJobCount() const { return m_PendingJobs; }
    int GetMaximumJobs() const { return m_MaximumJobs; }

private:
    void AddGroup(struct JobGroup* group, JobFence& fence);

    JobQueue* m_Queue;
    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobFence m_DefaultDependency;
    int m_MaximumJobs;
    int m_PendingJobs;
};
