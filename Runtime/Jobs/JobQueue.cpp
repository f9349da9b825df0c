#include "Runtime/Jobs/JobQueue.h"

#include <algorithm>
#include <new>

#include <sched.h>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/BoundedSpin.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/FullMemoryFence.h"

namespace
{
// Versions are compared as 32-bit values, like the fences that record them.
inline bool IsComplete(uint64_t tag, int32_t version)
{
    const uint32_t t = static_cast<uint32_t>(tag);
    return t != static_cast<uint32_t>(version - 2) && t != static_cast<uint32_t>(version - 1);
}

inline bool IsHeld(uint64_t tag, int32_t version)
{
    return static_cast<uint32_t>(tag) == static_cast<uint32_t>(version - 2);
}

// How long a worker whose queue drained keeps looking for work before it blocks adapts to the
// gaps it meets (JobQueue::NextIdleSpin): passes spaced by a little main-thread work are caught
// without a sleep and a wake-up, while passes a frame apart cost the short spin only (seven workers
// spinning 25 us at 60 frames a second cost about 1% of one core).
constexpr std::chrono::microseconds kIdleSpinMin{25};
constexpr std::chrono::microseconds kIdleSpinMax{1000};
// How long a waiting thread that may sleep keeps looking before it parks on the group: the last
// jobs of a pass usually end within this, and a thread that sleeps then pays a wake-up, which on a
// busy machine means waiting for a core again.
constexpr std::chrono::microseconds kWaitSpin{50};

// A spinning thread gives up its processor every this many pauses (a few microseconds). When the
// process has fewer processors than busy threads (another program took one, or the threads of a
// pass outnumber the processors left to it), a thread of the pass that was preempted waits on
// the same processor as a spinner; without the yield it waits out the spinner's whole time slice
// (up to the idle spin's millisecond) before it finishes the pass everyone waits for. With no
// other thread ready the yield returns at once and the spin goes on.
constexpr uint32_t kPausesPerYield = 64;

inline void YieldWhileSpinning(uint32_t pauses)
{
    if (pauses % kPausesPerYield == 0)
        sched_yield();
}

// The queue whose worker the calling thread is (null on other threads): only workers pass a
// wake-up on. A thread that schedules wakes one worker itself, and a waiting thread that helps
// is already awake; were the waiting thread to wake workers too, a pass it runs through by itself
// in a microsecond would wake workers that come, find nothing, and cost CPU for it.
thread_local JobQueue* t_WorkerOf __attribute__((tls_model("initial-exec"))) = nullptr;
// Whether the calling worker counts among its queue's spinning workers (JobQueue::WorkerLoop).
thread_local bool t_Spinning __attribute__((tls_model("initial-exec"))) = false;

// The semaphore a blocking waiter sleeps on; one per thread, made on first use.
Semaphore& ThreadWaitSemaphore()
{
    thread_local Semaphore s_Semaphore __attribute__((tls_model("initial-exec")));
    return s_Semaphore;
}

// Counts first…last. The link behind last is not looked at: a failed attach may have left it
// pointing into another group's list.
int ChainLength(AtomicNode* first, AtomicNode* last)
{
    int count = 1;
    for (AtomicNode* node = first; node != last && node != nullptr; node = node->Next())
        ++count;
    return count;
}
}

JobPools::~JobPools()
{
    for (AtomicNode* node = jobs.PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        FreeMemory(node, kMemThread);
        node = next;
    }
    for (AtomicNode* node = groups.PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
        group->~JobGroup();
        FreeMemory(group, kMemThread);
        FreeMemory(node, kMemThread);
        node = next;
    }
}

JobQueue::JobQueue(JobPools& pools, int workerCount, size_t tempBlockSize, const char* queueName, const char* workerName,
    int workerPriority)
    : m_ReadyStack(CreateAtomicStack())
    , m_DeferredQueue(CreateAtomicQueue(kMemThread))
    , m_WorkerCount(workerCount < 1 ? 1 : workerCount)
    , m_Workers(nullptr)
    , m_WakeSemaphore(workerCount < 1 ? 1 : workerCount)
    , m_PendingJobs(0)
    , m_ActiveWorkers(0)
    , m_QuitMode(kRunning)
    , m_QueueName(queueName)
    , m_WorkerName(workerName)
    , m_Pools(pools)
    , m_ShutdownCalled(false)
    , m_Stopped(false)
{
    m_MaxSpinningWorkers = std::max(0, GetUsableProcessorCount() - 1);
    JobGroup* defaultGroup = CreateGroup(0, JobFence());
    m_DefaultDependency = JobFence{defaultGroup, static_cast<int32_t>(defaultGroup->m_Head.LoadTag() + 2)};

    void* memory = AllocateMemory(sizeof(Thread) * m_WorkerCount, 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    m_Workers = static_cast<Thread*>(memory);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        Thread* worker = new (&m_Workers[i]) Thread();
        worker->SetName(m_WorkerName);
        worker->SetTempBlockSize(tempBlockSize);
        worker->Run(&JobQueue::WorkerEntry, this, 0, -1);
        if (workerPriority != Thread::kDefaultPriority)
            worker->SetPriority(workerPriority);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kStopAtOnce);

    // Whatever was never run goes back to the pools, so that nothing is lost to them.
    while (AtomicNode* node = m_DeferredQueue->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
        group->m_Wrapper = node;
        const AtomicTaggedPointer head = group->m_Head.Load();
        if ((head.tag & 1) == 0 && head.pointer != nullptr && group->m_Head.TakeIfUnchanged(static_cast<AtomicNode*>(head.pointer), head.tag))
            m_Pools.jobs.PushAll(static_cast<AtomicNode*>(head.pointer), group->m_LastJob);
        group->m_Head.Store(nullptr, (head.tag | 1) + 1);
        m_Pools.groups.Push(node);
    }
    if (AtomicNode* ready = m_ReadyStack->PopAll())
    {
        AtomicNode* last = ready;
        while (last->Next() != nullptr)
            last = last->Next();
        m_Pools.jobs.PushAll(ready, last);
    }
    m_Pools.groups.Push(m_DefaultDependency.group->m_Wrapper);
    DestroyAtomicQueue(m_DeferredQueue);
    DestroyAtomicStack(m_ReadyStack);
}

const Thread* JobQueue::GetWorker(int index) const
{
    if (m_Workers == nullptr || index < 0 || index >= m_WorkerCount)
        return nullptr;
    return &m_Workers[index];
}

// ---------------------------------------------------------------------------------------------
// Records

JobInfo* JobQueue::AllocateJobInfo()
{
    if (AtomicNode* node = m_Pools.jobs.Pop())
        return static_cast<JobInfo*>(node);
    void* memory = AllocateMemory(sizeof(JobInfo), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) JobInfo();
}

void JobQueue::FreeJobInfo(JobInfo* job)
{
    m_Pools.jobs.Push(job);
}

JobGroup* JobQueue::AllocateGroup()
{
    if (AtomicNode* wrapper = m_Pools.groups.Pop())
    {
        JobGroup* group = static_cast<JobGroup*>(wrapper->GetData(0));
        group->m_Wrapper = wrapper;
        return group;
    }
    void* wrapperMemory = AllocateMemory(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    void* groupMemory = AllocateMemory(sizeof(JobGroup), alignof(JobGroup), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    AtomicNode* wrapper = new (wrapperMemory) AtomicNode();
    JobGroup* group = new (groupMemory) JobGroup();
    group->m_Head.Clear();
    group->m_Wrapper = wrapper;
    wrapper->SetData(0, group);
    return group;
}

void JobQueue::RecycleGroup(JobGroup* group)
{
    // The thread that completes the group may still be writing its final tag.
    while (group->m_Head.LoadTag() & 1)
        Thread::YieldProcessor();
    m_Pools.groups.Push(group->m_Wrapper);
}

JobGroup* JobQueue::CreateGroup(int jobCount, const JobFence& dependency)
{
    JobGroup* group = AllocateGroup();
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    for (int i = 0; i < jobCount; ++i)
    {
        JobInfo* job = AllocateJobInfo();
        job->m_Function = nullptr;
        job->m_UserData = nullptr;
        job->m_Flags = 0;
        job->m_Group = group;
        // Links go through the atomic accessors: a stale popper may still read a recycled record's link.
        job->SetNext(nullptr);
        if (last != nullptr)
            last->SetNext(job);
        else
            first = job;
        last = job;
    }
    group->m_PendingCount.store(static_cast<uint32_t>(jobCount < 0 ? 0 : jobCount), std::memory_order_relaxed);
    group->m_LastJob = last;
    group->m_CombineFunction = nullptr;
    group->m_CombineUserData = nullptr;
    group->m_Dependency = dependency.group;
    group->m_DependencyVersion = dependency.version;
    group->m_ScheduleMode = 0;
    group->m_Queue = this;
    group->m_IndexCount = 0;
    group->m_NextIndex.store(0, std::memory_order_relaxed);
    group->m_Head.Store(first, group->m_Head.LoadTag());
    return group;
}

JobGroup* JobQueue::CreateForEachGroup(JobForEachFunc* function, void* userData, int count, JobFunc* combine, const JobFence& dependency)
{
    // One entry per thread that can take part: more would only be popped to find nothing left.
    const int entries = std::min(count, m_WorkerCount + 1);
    JobGroup* group = CreateGroup(entries, dependency);
    group->m_IndexCount = static_cast<uint32_t>(count);
    int32_t entry = 0;
    for (JobInfo* job = FirstJob(group); job != nullptr; job = static_cast<JobInfo*>(job->m_Next), ++entry)
    {
        job->m_ForEachFunction = function;
        job->m_UserData = userData;
        job->m_Flags = JobInfo::kBatchEntry | JobInfo::kPassIndex | entry;
    }
    if (combine != nullptr)
    {
        group->m_CombineFunction = combine;
        group->m_CombineUserData = userData;
        group->m_PendingCount.fetch_add(1, std::memory_order_relaxed);
    }
    return group;
}

int JobQueue::GroupJobCount(JobGroup* group)
{
    const uint32_t pending = group->m_PendingCount.load(std::memory_order_relaxed) & JobGroup::kPendingMask;
    return static_cast<int>(pending) - (group->m_CombineFunction != nullptr ? 1 : 0);
}

void JobQueue::DiscardGroup(JobGroup* group)
{
    AtomicNode* jobs = group->m_Head.LoadPointer();
    if (jobs != nullptr)
        m_Pools.jobs.PushAll(jobs, group->m_LastJob);
    group->m_Head.Store(nullptr, group->m_Head.LoadTag());
    m_Pools.groups.Push(group->m_Wrapper);
}

bool JobQueue::IsRealDependency(const JobGroup* dependency)
{
    // The default group of whichever queue the dependency came from: a chain may lead from one
    // queue's groups into another's.
    return dependency != nullptr && dependency != dependency->m_Queue.load(std::memory_order_relaxed)->m_DefaultDependency.group;
}

JobFence JobQueue::ResolveDependencyFence(const JobFence& dependency, int flags) const
{
    if (!dependency.IsEmpty())
        return dependency;
    if (flags & kJobScheduleNoDefaultDependency)
        return JobFence();
    return m_DefaultDependency;
}

// ---------------------------------------------------------------------------------------------
// Scheduling

void JobQueue::WakeWorkers(int count)
{
    // One wake-up, not one per job: the scheduling thread returns at once, and the worker that
    // wakes passes the wake-up on while jobs remain.
    // Only while a worker sleeps: with every worker awake (spinning between passes) a signal
    // would leave a token, and the next worker to go idle would take it, wake for nothing and
    // shorten its spin until it slept through the gap before the next pass, whose scheduler
    // then pays a futex wake-up. A worker announces itself as sleeping before it looks for work
    // one last time, and the work is published before this looks at the announcements (each
    // side's fence between its write and its read): either the worker sees the work or this
    // sees the worker, so no wake-up is lost.
    if (count <= 0)
        return;
    FullMemoryFence();
    if (m_SpinningWorkers.load(std::memory_order_relaxed) == 0 && m_SleepingWorkers.load(std::memory_order_relaxed) > 0)
        m_WakeSemaphore.Signal(1);
}

void JobQueue::WakeWorkersAtOnce(int count)
{
    // Workers blocked on the semaphore, less those a spinning worker makes unnecessary: never more
    // than are blocked, so no token is left behind for a worker to wake for nothing later.
    FullMemoryFence();
    const int blocked = -m_WakeSemaphore.GetCount();
    const int wake = std::min(count - m_SpinningWorkers.load(std::memory_order_relaxed), blocked);
    if (wake > 1)
        m_WakeSemaphore.Signal(wake);
    else
        WakeWorkers(count);
}

bool JobQueue::HasWaitingWork() const
{
    return !m_ReadyStack->IsEmpty() || !m_DeferredQueue->IsEmpty();
}

void JobQueue::WakeNextWorker()
{
    // Only for a worker still blocked: one that was signalled but has not run yet counts as
    // sleeping until it does, and signalling again for it would leave tokens behind that wake
    // workers for nothing once the work is gone. (Correctness does not rest on this wake-up: the
    // thread that calls this is awake and takes the rest itself.) Nor while a worker spins: it
    // takes the rest without one.
    if (t_WorkerOf == this && m_WakeSemaphore.GetCount() < 0 && m_SpinningWorkers.load(std::memory_order_seq_cst) == 0 && HasWaitingWork() &&
        m_PendingJobs.load(std::memory_order_relaxed) > m_ActiveWorkers.load(std::memory_order_seq_cst))
        m_WakeSemaphore.Signal(1);
}

std::chrono::nanoseconds JobQueue::NextIdleSpin(std::chrono::nanoseconds current, std::chrono::nanoseconds gap, bool foundWork)
{
    // A gap longer than any spin (between frames) goes back to the shortest spin.
    if (gap > kIdleSpinMax)
        return kIdleSpinMin;
    // A gap the spin could have covered, ended by work: spin twice as long next time (the gap
    // measured up to the wake-up includes the wake-up's own latency, and gaps vary from pass to
    // pass). A wake-up that found nothing (a token left by a race, or work another thread took)
    // says nothing about the next pass: the spin shortens instead.
    if (foundWork)
        return std::clamp<std::chrono::nanoseconds>(2 * gap, kIdleSpinMin, kIdleSpinMax);
    return std::max<std::chrono::nanoseconds>(current / 2, kIdleSpinMin);
}

bool JobQueue::SpinForWork(std::chrono::nanoseconds limit) const
{
    BoundedSpin spin(limit);
    for (uint32_t pauses = 1; spin.Pause(); ++pauses)
    {
        if (m_QuitMode.load(std::memory_order_relaxed) != kRunning || HasWaitingWork())
            return true;
        YieldWhileSpinning(pauses);
    }
    return false;
}

void JobQueue::PushReady(JobInfo* first, JobInfo* last)
{
    JobQueue* owner = first->m_Group->m_Queue;
    const int count = ChainLength(first, last);
    owner->m_ReadyStack->PushAll(first, last);
    owner->WakeWorkers(count);
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, int mode)
{
    const int jobCount = GroupJobCount(group);
    if (jobCount <= 0)
    {
        DiscardGroup(group);
        return JobFence();
    }
    const uint64_t tag = group->m_Head.LoadTag();
    const JobFence fence{group, static_cast<int32_t>(tag + 2)};
    if (IsShutDown())
        return RunInline(group);

    // A released for-each is a pass that every thread joins: its workers are woken together, as a
    // chain of wake-ups would start the last of them several wake-up latencies late. One entry is
    // left to the scheduling thread, which takes part when it waits. Decided before the jobs are
    // published: once they are, the group can complete and be reused by another thread.
    const bool wakeTogether = mode == 1 && group->m_IndexCount > 1 && !IsRealDependency(group->m_Dependency);
    m_PendingJobs.fetch_add(jobCount, std::memory_order_relaxed);
    group->m_ScheduleMode = mode;
    if (mode == 1)
    {
        JobInfo* last = group->m_LastJob;
        JobInfo* jobs = static_cast<JobInfo*>(group->m_Head.ExchangeTag(tag + 1));
        if (IsRealDependency(group->m_Dependency))
            ResolveDependencies(jobs, last, group);
        else
            m_ReadyStack->PushAll(jobs, last);
    }
    else
    {
        group->m_PendingCount.fetch_add(JobGroup::kDeferredReference, std::memory_order_acq_rel);
        m_DeferredQueue->Enqueue(group->m_Wrapper);
    }
    if (wakeTogether)
        WakeWorkersAtOnce(jobCount - 1);
    else
        WakeWorkers(jobCount);
    return fence;
}

JobFence JobQueue::RunInline(JobGroup* group)
{
    // No worker is left: the caller runs the jobs, after whatever the group depends on.
    const uint64_t tag = group->m_Head.LoadTag();
    const JobFence fence{group, static_cast<int32_t>(tag + 2)};
    const int jobCount = GroupJobCount(group);
    m_PendingJobs.fetch_add(jobCount, std::memory_order_relaxed);
    JobInfo* job = static_cast<JobInfo*>(group->m_Head.ExchangeTag(tag + 1));
    if (IsRealDependency(group->m_Dependency))
        HelpUntilComplete(group->m_Dependency, group->m_DependencyVersion, false);
    while (job != nullptr)
    {
        JobInfo* next = static_cast<JobInfo*>(job->Next());
        RunJob(job, 0);
        job = next;
    }
    return fence;
}

void JobQueue::EnqueueDeferredChain(JobGroup* first, JobGroup* last, int jobCount)
{
    if (first == nullptr)
        return;
    if (IsShutDown())
    {
        for (JobGroup* group = first;;)
        {
            JobGroup* next = group == last ? nullptr : static_cast<JobGroup*>(group->m_Wrapper->Next()->GetData(0));
            // The batch added the deferred reference; inline running has no queue to drop it.
            const uint32_t pending = group->m_PendingCount.fetch_sub(JobGroup::kDeferredReference, std::memory_order_acq_rel);
            if (group->m_Head.LoadTag() % 2 == 0 && group->m_Head.LoadPointer() != nullptr)
                RunInline(group);
            else if (pending == JobGroup::kDeferredReference)
                RecycleGroup(group);
            if (next == nullptr)
                break;
            group = next;
        }
        return;
    }
    m_PendingJobs.fetch_add(jobCount, std::memory_order_relaxed);
    m_DeferredQueue->EnqueueAll(first->m_Wrapper, last->m_Wrapper);
    WakeWorkers(jobCount);
}

JobFence JobQueue::ScheduleJob(JobFunc* function, void* userData, const JobFence& dependency, int flags)
{
    JobGroup* group = CreateGroup(1, ResolveDependencyFence(dependency, flags));
    JobInfo* job = FirstJob(group);
    job->m_Function = function;
    job->m_UserData = userData;
    job->m_Flags = 0;
    return ScheduleGroup(group, flags & kJobScheduleReleaseNow);
}

JobFence JobQueue::ScheduleDifferentJobs(const JobFunctionAndData* jobs, int count, const JobFence& dependency, int flags)
{
    if (count <= 0 || jobs == nullptr)
        return JobFence();
    JobGroup* group = CreateGroup(count, ResolveDependencyFence(dependency, flags));
    int i = 0;
    for (JobInfo* job = FirstJob(group); job != nullptr; job = static_cast<JobInfo*>(job->m_Next), ++i)
    {
        job->m_Function = jobs[i].function;
        job->m_UserData = jobs[i].userData;
        job->m_Flags = JobInfo::kBatchEntry;
    }
    return ScheduleGroup(group, flags & kJobScheduleReleaseNow);
}

JobFence JobQueue::ScheduleJobForEach(JobForEachFunc* function, void* userData, int count, JobFunc* combine,
    const JobFence& dependency, int flags)
{
    if (count <= 0)
        return JobFence();
    if (count > JobInfo::kIndexMask)
    {
        ErrorString("ScheduleJobForEach: too many jobs in one group; the group is not scheduled");
        return JobFence();
    }
    JobGroup* group = CreateForEachGroup(function, userData, count, combine, ResolveDependencyFence(dependency, flags));
    return ScheduleGroup(group, flags & kJobScheduleReleaseNow);
}

// ---------------------------------------------------------------------------------------------
// Releasing and resolving

void JobQueue::ResolveDependencies(JobInfo* first, JobInfo* last, JobGroup* group)
{
    JobGroup* current = group;
    for (;;)
    {
        JobGroup* dependency = current->m_Dependency;
        const int32_t version = current->m_DependencyVersion;
        if (!IsRealDependency(dependency))
            break;
        const AtomicTaggedPointer head = dependency->m_Head.Load();
        if (IsComplete(head.tag, version))
            break;
        if (!IsHeld(head.tag, version))
        {
            // Running: the chain is pushed when the dependency completes. A failed add means it
            // just completed; the loop then sees that.
            if (dependency->m_Head.AddIfTag(first, last, head.tag))
                return;
            continue;
        }
        if (head.pointer == nullptr)
            break; // a held group always has jobs; never spin on one that has none
        AtomicNode* taken = dependency->m_Head.TakeIfUnchanged(static_cast<AtomicNode*>(head.pointer), head.tag);
        if (taken == nullptr)
            continue;
        // The dependency is running now and cannot complete while its jobs are in our hands.
        if (!dependency->m_Head.AddIfTag(first, last, head.tag + 1))
            PushReady(first, last);
        first = static_cast<JobInfo*>(taken);
        last = dependency->m_LastJob;
        current = dependency;
    }
    PushReady(first, last);
}

bool JobQueue::ReleaseTakenJobs(JobGroup* group, JobInfo* jobs, uint32_t extraReference)
{
    JobInfo* last = group->m_LastJob;
    if (IsRealDependency(group->m_Dependency) && !IsComplete(group->m_Dependency->m_Head.LoadTag(), group->m_DependencyVersion))
    {
        ResolveDependencies(jobs, last, group);
        if (extraReference != 0)
            DropDeferredReference(group);
        return true;
    }
    JobInfo* rest = static_cast<JobInfo*>(jobs->Next());
    if (rest != nullptr)
        PushReady(rest, last);
    return RunJob(jobs, extraReference);
}

JobQueue::TakeResult JobQueue::ReleaseDeferredGroup()
{
    AtomicNode* node = m_DeferredQueue->Dequeue();
    if (node == nullptr)
        return kFoundNothing;
    StopSpinning();
    // Further groups (a kicked batch) wake the next worker before this one runs anything.
    WakeNextWorker();
    JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
    // The dequeued node is the old dummy carrying the group: it becomes the group's wrapper.
    group->m_Wrapper = node;
    const AtomicTaggedPointer head = group->m_Head.Load();
    if ((head.tag & 1) == 0 && head.pointer != nullptr)
    {
        if (AtomicNode* jobs = group->m_Head.TakeIfUnchanged(static_cast<AtomicNode*>(head.pointer), head.tag))
            return ReleaseTakenJobs(group, static_cast<JobInfo*>(jobs), JobGroup::kDeferredReference) ? kRanWork : kFoundNoWork;
    }
    // A waiter released the group first: it is still joining the pass, which counts as work for
    // the idle spin (the workers stay awake for the pass that follows).
    DropDeferredReference(group);
    return kRanWork;
}

void JobQueue::DropDeferredReference(JobGroup* group)
{
    const uint32_t now = group->m_PendingCount.fetch_add(JobGroup::kDeferredReference, std::memory_order_acq_rel) + JobGroup::kDeferredReference;
    if (now == 0)
        RecycleGroup(group);
}

void JobQueue::StopSpinning()
{
    if (t_Spinning)
    {
        t_Spinning = false;
        m_SpinningWorkers.fetch_sub(1, std::memory_order_seq_cst);
    }
}

JobQueue::TakeResult JobQueue::RunReadyJob()
{
    AtomicNode* node = m_ReadyStack->Pop();
    if (node == nullptr)
        return kFoundNothing;
    // Busy from here on: counted out before the wake-up is passed on, which looks at the count.
    StopSpinning();
    JobInfo* job = static_cast<JobInfo*>(node);
    // A for-each entry passes the wake-up on only once it has claimed an index (ClaimIndices).
    if ((job->m_Flags & JobInfo::kPassIndex) == 0)
        WakeNextWorker();
    return RunJob(job, 0) ? kRanWork : kFoundNoWork;
}

JobQueue::TakeResult JobQueue::TakeWork()
{
    const TakeResult ready = RunReadyJob();
    return ready != kFoundNothing ? ready : ReleaseDeferredGroup();
}

bool JobQueue::ExecuteOneJob()
{
    return TakeWork() != kFoundNothing;
}

// ---------------------------------------------------------------------------------------------
// Running

void JobQueue::WaitForDependencyOf(JobGroup* group)
{
    // Jobs normally reach the ready stack only once their dependency is complete; this covers the
    // rest (a waiter that ran a held group's job, or inline running after shutdown).
    HelpUntilComplete(group->m_Dependency, group->m_DependencyVersion, false);
}

bool JobQueue::RunJob(JobInfo* job, uint32_t extraReference)
{
    JobGroup* group = job->m_Group;
    JobQueue* owner = group->m_Queue;
    if (IsRealDependency(group->m_Dependency) && !IsComplete(group->m_Dependency->m_Head.LoadTag(), group->m_DependencyVersion))
        owner->WaitForDependencyOf(group);

    bool ran = true;
    if (job->m_Flags & JobInfo::kPassIndex)
        ran = owner->ClaimIndices(job);
    else
        job->m_Function(job->m_UserData);
    FreeJobInfo(job);

    // Read before the count drops: once another thread finishes the group it may be recycled.
    JobFunc* const combine = group->m_CombineFunction;
    uint32_t now = group->m_PendingCount.fetch_sub(1 + extraReference, std::memory_order_acq_rel) - 1 - extraReference;
    if (combine != nullptr && (now & JobGroup::kPendingMask) == 1)
    {
        combine(group->m_CombineUserData);
        now = group->m_PendingCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    if ((now & JobGroup::kPendingMask) == 0)
    {
        owner->CompleteGroup(group);
        if (now == 0)
            owner->RecycleGroup(group);
    }
    // Counted down only now, so that a queue with no pending jobs has none running either.
    owner->m_PendingJobs.fetch_sub(1, std::memory_order_release);
    return ran;
}

bool JobQueue::ClaimIndices(JobInfo* job)
{
    // The group cannot complete while this entry is unfinished, so it stays this group throughout.
    // The claims need no ordering: the group's completion publishes what the jobs wrote.
    JobGroup* group = job->m_Group;
    JobForEachFunc* const function = job->m_ForEachFunction;
    void* const userData = job->m_UserData;
    // Unsigned: the claims run past the count by at most one per entry, and cannot wrap.
    const uint32_t count = group->m_IndexCount;
    uint32_t index = group->m_NextIndex.fetch_add(1, std::memory_order_relaxed);
    if (index >= count)
        return false;
    // Work is left for another thread: the wake-up goes on now, not after this job, so that long
    // jobs do not hold up the wake chain.
    if (index + 1 < count)
        WakeNextWorker();
    do
    {
        function(userData, index);
        index = group->m_NextIndex.fetch_add(1, std::memory_order_relaxed);
    } while (index < count);
    return true;
}

void JobQueue::CompleteGroup(JobGroup* group)
{
    const uint64_t runningTag = group->m_Head.LoadTag();
    AtomicNode* waiting = group->m_Head.ExchangeTag(runningTag + 1);
    // From here on the group may be recycled by another thread; only the detached list is used.
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    int dependents = 0;
    for (AtomicNode* node = waiting; node != nullptr;)
    {
        AtomicNode* next = node->Next();
        JobInfo* info = static_cast<JobInfo*>(node);
        if (info->m_Function == nullptr)
        {
            Semaphore* semaphore = static_cast<Semaphore*>(info->m_UserData);
            FreeJobInfo(info);
            semaphore->Signal();
        }
        else if (info->m_Group->m_Queue != this)
        {
            // A dependent of another queue goes to that queue's workers.
            info->SetNext(nullptr);
            PushReady(info, info);
        }
        else
        {
            info->SetNext(nullptr);
            if (last != nullptr)
                last->SetNext(info);
            else
                first = info;
            last = info;
            ++dependents;
        }
        node = next;
    }
    if (first != nullptr)
    {
        m_ReadyStack->PushAll(first, last);
        WakeWorkers(dependents);
    }
}

// ---------------------------------------------------------------------------------------------
// Waiting

bool JobQueue::IsFenceDone(const JobFence& fence)
{
    return fence.group == nullptr || IsComplete(fence.group->m_Head.LoadTag(), fence.version);
}

void JobQueue::WaitForFence(const JobFence& fence)
{
    if (IsFenceDone(fence))
        return;
    fence.group->m_Queue.load()->HelpUntilComplete(fence.group, fence.version, CurrentThreadIsMainThread());
}

void JobQueue::HelpUntilComplete(JobGroup* group, int32_t version, bool mayBlock)
{
    bool spun = false;
    for (;;)
    {
        const AtomicTaggedPointer head = group->m_Head.Load();
        if (IsComplete(head.tag, version))
            return;
        if (IsHeld(head.tag, version) && head.pointer != nullptr)
        {
            // Release it here rather than wait for a worker to dequeue it.
            if (AtomicNode* jobs = group->m_Head.TakeIfUnchanged(static_cast<AtomicNode*>(head.pointer), head.tag))
                ReleaseTakenJobs(group, static_cast<JobInfo*>(jobs), 0);
            continue;
        }
        // A thread that may sleep only helps with ready jobs; one that cannot also releases deferred
        // groups, so that a worker waiting inside a job never spins while work sits in the queue.
        if ((mayBlock ? RunReadyJob() : TakeWork()) != kFoundNothing)
        {
            spun = false;
            continue;
        }
        if (IsShutDown())
        {
            if (ReleaseDeferredGroup() != kFoundNothing)
                continue;
            // No worker will come: help what the group waits for, and report rather than hang when
            // nothing is left that could complete it.
            JobGroup* dependency = group->m_Dependency;
            if (IsRealDependency(dependency) && !IsComplete(dependency->m_Head.LoadTag(), group->m_DependencyVersion))
            {
                dependency->m_Queue.load()->HelpUntilComplete(dependency, group->m_DependencyVersion, false);
                continue;
            }
            if (m_PendingJobs.load(std::memory_order_acquire) <= 0 && !IsComplete(group->m_Head.LoadTag(), version))
            {
                ErrorString("JobQueue: a job group can no longer complete after the queue was shut down");
                return;
            }
            Thread::YieldProcessor();
            continue;
        }
        // Before parking, a short spin: the pass's last jobs usually end within it.
        if (mayBlock && !spun)
        {
            spun = true;
            BoundedSpin spin(kWaitSpin);
            for (uint32_t pauses = 1; spin.Pause(); ++pauses)
            {
                if (IsComplete(group->m_Head.LoadTag(), version) || !m_ReadyStack->IsEmpty())
                    break;
                YieldWhileSpinning(pauses);
            }
            continue;
        }
        if (mayBlock)
        {
            JobInfo* waiter = AllocateJobInfo();
            waiter->m_Function = nullptr;
            waiter->m_UserData = &ThreadWaitSemaphore();
            waiter->m_Flags = 0;
            waiter->m_Group = group;
            if (group->m_Head.AddIfTag(waiter, waiter, head.tag))
                ThreadWaitSemaphore().WaitForSignal();
            else
                FreeJobInfo(waiter);
        }
        else
        {
            Thread::Sleep(0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Workers

void* JobQueue::WorkerEntry(void* self)
{
    static_cast<JobQueue*>(self)->WorkerLoop();
    return nullptr;
}

void JobQueue::WorkerLoop()
{
    t_WorkerOf = this;
    std::chrono::nanoseconds idleSpin = kIdleSpinMin;
    // When this worker last ran out of work, and how long after that it was woken, until the
    // wake-up is known to have brought work or not.
    std::chrono::steady_clock::time_point idleSince;
    std::chrono::nanoseconds wokenAfter{-1};
    // Set while the worker is idle and spinning: work it saw but another thread took first does
    // not restart its spin, so a worker that keeps losing the race (more workers than the passes
    // need) ends its spin and sleeps instead of taking a core from the others.
    t_Spinning = false;
    m_ActiveWorkers.fetch_add(1, std::memory_order_acq_rel);
    while (m_QuitMode.load(std::memory_order_acquire) != kStopAtOnce)
    {
        const TakeResult took = TakeWork();
        // A for-each entry with every index taken: look again before judging what the wake-up
        // brought.
        if (took == kFoundNoWork)
            continue;
        const bool ran = took == kRanWork;
        bool blockAtOnce = false;
        if (wokenAfter.count() >= 0)
        {
            idleSpin = NextIdleSpin(idleSpin, wokenAfter, ran);
            blockAtOnce = !ran && wokenAfter > kIdleSpinMax;
            wokenAfter = std::chrono::nanoseconds(-1);
        }
        if (ran)
            continue;
        if (m_QuitMode.load(std::memory_order_acquire) == kStopWhenIdle)
        {
            StopSpinning();
            break;
        }
        // A worker woken for nothing after a frame-long gap (the work was gone when it came)
        // blocks again at once: the spin is for the moments right after a queue drains, and this
        // one drained long before. One woken for nothing amid passes a short gap apart spins:
        // were it to block at once, it would be asleep at the start of every following pass, its
        // waker would pay a futex wake-up each time and it would come too late to find work
        // again, for as long as the passes go on.
        if (!t_Spinning)
        {
            idleSince = std::chrono::steady_clock::now();
            if (!blockAtOnce)
            {
                // One past the processors' share goes to sleep instead (it counted as spinning
                // only for this moment; the look for work before it sleeps covers a schedule that
                // saw it and did not wake anyone).
                if (m_SpinningWorkers.fetch_add(1, std::memory_order_seq_cst) < m_MaxSpinningWorkers)
                    t_Spinning = true;
                else
                    m_SpinningWorkers.fetch_sub(1, std::memory_order_seq_cst);
            }
        }
        if (t_Spinning)
        {
            const std::chrono::nanoseconds left = idleSpin - (std::chrono::steady_clock::now() - idleSince);
            if (left.count() > 0 && SpinForWork(left))
                continue;
            StopSpinning();
        }
        m_ActiveWorkers.fetch_sub(1, std::memory_order_seq_cst);
        m_SleepingWorkers.fetch_add(1, std::memory_order_seq_cst);
        // Looked at again once this worker no longer counts as active or spinning and counts as
        // sleeping: a thread that took a job while it still counted did not wake anyone for the
        // rest, and a scheduler that saw a spinning worker or no sleeper did not signal
        // (WakeWorkers).
        FullMemoryFence();
        if (HasWaitingWork())
        {
            m_SleepingWorkers.fetch_sub(1, std::memory_order_acq_rel);
            m_ActiveWorkers.fetch_add(1, std::memory_order_acq_rel);
            continue;
        }
        m_WakeSemaphore.WaitForSignal();
        m_SleepingWorkers.fetch_sub(1, std::memory_order_acq_rel);
        m_ActiveWorkers.fetch_add(1, std::memory_order_acq_rel);
        wokenAfter = std::chrono::steady_clock::now() - idleSince;
    }
    m_ActiveWorkers.fetch_sub(1, std::memory_order_acq_rel);
    t_WorkerOf = nullptr;
}

void JobQueue::Shutdown(QuitMode mode)
{
    if (m_ShutdownCalled.exchange(true, std::memory_order_acq_rel))
        return;
    m_QuitMode.store(mode, std::memory_order_release);
    // Released for good: no worker can block on it again.
    m_WakeSemaphore.ReleaseForever();
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].~Thread();
    FreeMemory(m_Workers, kMemThread);
    m_Workers = nullptr;
    m_Stopped.store(true, std::memory_order_release);
}
