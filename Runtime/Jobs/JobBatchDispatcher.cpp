/*
 * Links job groups into a private chain through their wrappers and passes the whole chain to the
 * queue in one call, so workers are woken once per batch. Each schedule call first waits on the
 * fence it is about to overwrite, then builds a group and appends it. With no queue, the job runs
 * on the calling thread before the call returns.
 */
#include "Runtime/Jobs/JobBatchDispatcher.h"

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"

JobBatchDispatcher::JobBatchDispatcher(int flags, int maximumJobs) : JobBatchDispatcher(GetJobQueue(), flags, maximumJobs)
{
}

JobBatchDispatcher::JobBatchDispatcher(JobQueue* queue, int flags, int maximumJobs)
    : m_Queue(queue), m_FirstGroup(nullptr), m_LastGroup(nullptr), m_MaximumJobs(maximumJobs), m_PendingJobs(0)
{
    if (m_MaximumJobs == kWorkerCount)
    {
        // Without a queue this gives 0 workers, which is raised to 1.
        const int workers = m_Queue != nullptr ? m_Queue->GetWorkerCount() : 0;
        m_MaximumJobs = workers < 1 ? 1 : workers;
    }
    if (m_Queue != nullptr && !(flags & kJobScheduleNoDefaultDependency))
        m_DefaultDependency = m_Queue->GetDefaultDependency();
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    // Kicks but doesn't wait: user data must outlive the jobs, not just this object.
    KickJobs();
}

void JobBatchDispatcher::AddGroup(JobGroup* group, JobFence& fence)
{
    if (m_FirstGroup == nullptr)
        m_FirstGroup = group;
    else
        m_LastGroup->m_Wrapper->SetNext(group->m_Wrapper);
    m_LastGroup = group;
    // The tag moves by one when the group starts running and by one more when it completes, so a
    // tag of 4 gives version 6. Read before any kick, after which the group may finish and be
    // reused.
    fence = JobFence{group, static_cast<int32_t>(group->m_Head.LoadTag() + 2)};
    m_PendingJobs += JobQueue::GroupJobCount(group);
    // Marked deferred now: the deferred queue will hold a reference once the batch is kicked.
    group->m_PendingCount.fetch_add(JobGroup::kDeferredReference, std::memory_order_acq_rel);
    // Checked after the whole group is added, so a batch can overshoot: with a maximum of 4, two
    // groups of 3 go out together as 6. Zero or a negative maximum leaves kicking to the caller.
    if (m_MaximumJobs > 0 && m_PendingJobs >= m_MaximumJobs)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, const JobFence& dependency)
{
    SyncFence(fence);
    if (m_Queue == nullptr)
    {
        SyncFenceNoClear(dependency);
        function(userData);
        return;
    }
    JobGroup* group = m_Queue->CreateGroup(1, dependency.IsEmpty() ? m_DefaultDependency : dependency);
    JobInfo* job = JobQueue::FirstJob(group);
    job->m_Function = function;
    job->m_UserData = userData;
    job->m_Flags = 0;
    AddGroup(group, fence);
}

void JobBatchDispatcher::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, int count,
    JobFunc* combine, const JobFence& dependency)
{
    SyncFence(fence);
    if (count <= 0)
        return;
    if (m_Queue == nullptr)
    {
        SyncFenceNoClear(dependency);
        for (int i = 0; i < count; ++i)
            function(userData, static_cast<unsigned>(i));
        if (combine != nullptr)
            combine(userData);
        return;
    }
    // Pending jobs grow by entries, not indices: 1000 indices on 7 workers add 8.
    JobGroup* group = m_Queue->CreateForEachGroup(function, userData, count, combine, dependency.IsEmpty() ? m_DefaultDependency : dependency);
    AddGroup(group, fence);
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup == nullptr)
        return;
    m_Queue->EnqueueDeferredChain(m_FirstGroup, m_LastGroup, m_PendingJobs);
    // The queue owns the chain now; clearing it makes a repeated kick or the destructor do
    // nothing.
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_PendingJobs = 0;
}
