/*
 * Exercises the job system through its public calls: thread counts, fence versions, combines,
 * dependencies, batches, fence lists, main-thread callbacks and shutdown. The creation tests set
 * up or do without a system themselves, while the fixture's tests start with two workers. Job
 * functions get a pointer to state in the test's frame and record there what they saw, so the test
 * syncs its fences before reading the results or letting that state go. Where timing would decide
 * the outcome, BlockWorkers occupies the main queue's workers, leaving the test's own thread to
 * run the jobs until OpenGate.
 */
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <thread>
#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobFenceList.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Jobs/JobTestFixture.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
// Shared by jobs that may run on several threads at once, hence the atomics. The -1 in
// runsSeenByCombine tells a combine that never ran from one that ran before any job.
struct Counter
{
    std::atomic<int> runs{0};
    std::atomic<int> combines{0};
    std::atomic<int> runsSeenByCombine{-1};
    std::atomic<int> order{0};
    std::atomic<std::thread::id> lastThread{};
};

void CountJob(void* data)
{
    Counter* counter = static_cast<Counter*>(data);
    counter->runs.fetch_add(1);
    counter->lastThread.store(std::this_thread::get_id());
}

void CountForEach(void* data, unsigned)
{
    CountJob(data);
}

// Snapshots the run count as the combine starts. If it overtook one of five jobs it would record 4
// or less, which the final run count alone would not reveal.
void CountCombine(void* data)
{
    Counter* counter = static_cast<Counter*>(data);
    counter->runsSeenByCombine.store(counter->runs.load());
    counter->combines.fetch_add(1);
}

TEST(JobSystemCreation, WorkerCountsNamesBlocksAndPriorities)
{
    struct Case
    {
        int processors;
        int workers;
        int backgroundWorkers;
    };
    // The rows fit one worker fewer than the processors, held within 1 to 128, and as many
    // background workers as processors, held within 2 to 16. So 5 gives 4 and 5, while 200 meets
    // both upper limits.
    for (const Case c : {Case{1, 1, 2}, Case{2, 1, 2}, Case{5, 4, 5}, Case{200, 128, 16}})
    {
        SetProcessorCountOverride(c.processors);
        CreateJobSystem();
        JobQueue* queue = GetJobQueue();
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(GetJobQueueThreadCount(), c.workers) << c.processors << " processors";
        EXPECT_STREQ(queue->GetName(), "Ondrel Job System");
        for (int i = 0; i < queue->GetWorkerCount(); ++i)
        {
            const Thread* worker = queue->GetWorker(i);
            EXPECT_STREQ(worker->GetName(), "Worker Thread");
            EXPECT_EQ(worker->GetTempBlockSize(), 256u * 1024u);
            EXPECT_EQ(worker->GetPriority(), 2);
        }
        JobQueue& background = GetBackgroundJobQueue()->GetQueue();
        EXPECT_EQ(background.GetWorkerCount(), c.backgroundWorkers) << c.processors << " processors";
        for (int i = 0; i < background.GetWorkerCount(); ++i)
        {
            const Thread* worker = background.GetWorker(i);
            EXPECT_STREQ(worker->GetName(), "BackgroundWorker");
            EXPECT_EQ(worker->GetTempBlockSize(), 32u * 1024u);
            EXPECT_EQ(worker->GetPriority(), 0);
        }
        // Each round takes its system down before the next row's override, so every system is
        // built from its own processor count.
        DestroyJobSystem();
    }
    SetProcessorCountOverride(0);
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(GetJobQueueThreadCount(), 0);
}

// Eight workers asked for on two usable processors: a pass schedules one job beside its caller,
// never more than its ranges, its workers or the processors allow. The calling thread's mask is
// narrowed while the job system is made (its workers inherit it), then restored.
TEST(JobSystemCreation, PassesScheduleNoMoreJobsThanUsableProcessors)
{
    cpu_set_t inherited;
    CPU_ZERO(&inherited);
    ASSERT_EQ(sched_getaffinity(0, sizeof(inherited), &inherited), 0);
    // Skipping here, before the mask or the override has changed, leaves nothing to restore.
    if (CPU_COUNT(&inherited) < 2)
        GTEST_SKIP() << "needs two processors";
    cpu_set_t two;
    CPU_ZERO(&two);
    // Keeps the first two processors this thread may already use, which need not be 0 and 1: an
    // inherited mask of 3, 5 and 6 becomes 3 and 5.
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
        if (CPU_ISSET(cpu, &inherited))
        {
            CPU_SET(cpu, &two);
            ++kept;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
    SetProcessorCountOverride(9);
    CreateJobSystem();
    // Restored before the checks, so a failing one cannot leave the test thread narrowed for later
    // tests.
    ASSERT_EQ(sched_setaffinity(0, sizeof(inherited), &inherited), 0);
    EXPECT_EQ(GetJobQueueThreadCount(), 8);
    struct Case
    {
        int ranges;
        int jobs;
    };
    // The caller takes a share itself, so the count is the smallest of ranges less one, workers
    // and usable processors less one. For 16 ranges that is the smallest of 15, 8 and 1, giving 1;
    // one range leaves nothing to hand out, and zero ranges must not give a negative count.
    for (const Case c : {Case{16, 1}, Case{2, 1}, Case{1, 0}, Case{0, 0}})
        EXPECT_EQ(GetPassHelperJobCount(c.ranges), c.jobs) << c.ranges << " ranges";
    ShutdownJobSystem();
    DestroyJobSystem();
    SetProcessorCountOverride(0);
    EXPECT_EQ(GetPassHelperJobCount(16), 0); // no job system: the caller does it all
}

// Idle workers may spin only on the processors left beside the thread that schedules a pass: on
// one usable processor none spins (a spinner there holds the only core the scheduling thread
// needs), on two one does. The mask is narrowed while the job system is made, then restored.
TEST(JobSystemCreation, IdleWorkersSpinOnlyOnProcessorsBesideTheScheduler)
{
    cpu_set_t inherited;
    CPU_ZERO(&inherited);
    ASSERT_EQ(sched_getaffinity(0, sizeof(inherited), &inherited), 0);
    if (CPU_COUNT(&inherited) < 2)
        GTEST_SKIP() << "needs two processors";
    for (const int processors : {1, 2})
    {
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < processors; ++cpu)
            if (CPU_ISSET(cpu, &inherited))
            {
                CPU_SET(cpu, &narrowed);
                ++kept;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof(narrowed), &narrowed), 0);
        // Both rounds ask for the same number of workers, so the difference in the spin limit, 0
        // against 1, can come only from the mask.
        SetProcessorCountOverride(4);
        CreateJobSystem();
        ASSERT_EQ(sched_setaffinity(0, sizeof(inherited), &inherited), 0);
        ASSERT_NE(GetJobQueue(), nullptr);
        EXPECT_EQ(GetJobQueue()->GetMaxSpinningWorkers(), processors - 1) << processors << " processors";
        // Work still runs with no spinner: a sleeping worker is woken for it.
        Counter counter;
        JobFence fence;
        ScheduleJobForEach(fence, &CountForEach, &counter, 8, &CountCombine);
        SyncFence(fence);
        EXPECT_EQ(counter.runs.load(), 8);
        ShutdownJobSystem();
        DestroyJobSystem();
        SetProcessorCountOverride(0);
    }
}

TEST(JobSystemCreation, WithoutAJobSystemJobsRunOnTheCaller)
{
    // Depends on earlier tests having destroyed their job system, since this one creates none.
    ASSERT_EQ(GetJobQueue(), nullptr);
    Counter counter;
    JobFence fence;
    ScheduleJobForEach(fence, &CountForEach, &counter, 3, &CountCombine);
    // The jobs and their combine finished inside the schedule call, so the fence has no group to
    // stand for.
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(counter.runs.load(), 3);
    EXPECT_EQ(counter.runsSeenByCombine.load(), 3);
    ScheduleJob(fence, &CountJob, &counter);
    EXPECT_EQ(counter.runs.load(), 4);
}

TEST_F(JobSystemTest, GroupVersionsMoveFromHeldToRunningToComplete)
{
    // With every worker busy a deferred group stays held.
    BlockWorkers();
    Counter counter;
    JobFence fence;
    ScheduleJob(fence, &CountJob, &counter, kJobScheduleDeferred);
    ASSERT_FALSE(fence.IsEmpty());
    // The tag goes up by one at each step: even while held, odd while running, then the even
    // number stored in the fence once complete. With a held tag of 4 the fence carries 6, and the
    // tag reads 5 during the run and 6 after it.
    const uint64_t held = GroupTag(fence);
    EXPECT_EQ(held % 2, 0u);
    EXPECT_EQ(fence.version, int32_t(held + 2));
    EXPECT_FALSE(IsFenceDone(fence));

    // Waiting on a held group releases it and runs its job on the waiting thread.
    JobFence copy = fence;
    SyncFence(fence);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(counter.runs.load(), 1);
    EXPECT_EQ(counter.lastThread.load(), std::this_thread::get_id());
    // Read through the copy because SyncFence emptied the original. Nothing has been scheduled
    // since, so the group has not moved on to another use.
    EXPECT_EQ(GroupTag(copy), held + 2);
    EXPECT_TRUE(IsFenceDone(copy));
    OpenGate();
}

namespace
{
// Handshake with a job that must be caught in the middle of its run: the job raises started, then
// stays on its thread until the test sets release.
struct GatedJob
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
};

void RunUntilReleased(void* data)
{
    GatedJob* job = static_cast<GatedJob*>(data);
    job->started.store(true);
    while (!job->release.load())
        std::this_thread::yield();
}
}

TEST_F(JobSystemTest, WaitingOnARunningGroupSleepsUntilItCompletes)
{
    GatedJob gated;
    JobFence fence;
    ScheduleJob(fence, &RunUntilReleased, &gated);
    // Nobody has synced the fence yet, so once started is set the job is on a worker and its group
    // is running. Its tag then cannot change until release, which makes the checks below
    // independent of timing.
    while (!gated.started.load())
        std::this_thread::yield();
    EXPECT_EQ(int32_t(GroupTag(fence)), fence.version - 1);
    EXPECT_FALSE(IsFenceDone(fence));

    // A second thread has to open the gate, because this one will be inside SyncFence, waiting for
    // the very job that needs the release.
    std::thread opener([&] {
        // Opens once the main thread has parked itself on the group.
        while (fence.group->m_Head.LoadPointer() == nullptr)
            std::this_thread::yield();
        gated.release.store(true);
    });
    const JobFence copy = fence;
    SyncFence(fence);
    opener.join();
    EXPECT_TRUE(IsFenceDone(copy));
}

TEST_F(JobSystemTest, ARecycledGroupLeavesOldFencesComplete)
{
    // With the workers busy, the first job runs in SyncFence on this thread and the second group
    // stays held while its fence is checked.
    BlockWorkers();
    Counter counter;
    JobFence first;
    ScheduleJob(first, &CountJob, &counter);
    const JobFence old = first;
    SyncFence(first); // runs it here and returns the group to the pool

    // The pool hands the same group out again, two versions on.
    JobFence second;
    ScheduleJob(second, &CountJob, &counter, kJobScheduleDeferred);
    ASSERT_EQ(second.group, old.group);
    // Each use of a group moves its version on by two. If old carries 6, second carries 8 and the
    // held tag is 6: old's version has been reached, second's has not.
    EXPECT_EQ(second.version, old.version + 2);
    EXPECT_FALSE(IsFenceDone(second));
    EXPECT_TRUE(IsFenceDone(old));
    SyncFenceNoClear(old); // returns at once
    OpenGate();
    SyncFence(second);
    EXPECT_EQ(counter.runs.load(), 2);
}

TEST_F(JobSystemTest, ForEachRunsItsCombineOnceAfterTheLastJob)
{
    // Even rounds defer and odd rounds release at once. Repetition lets the five jobs finish in
    // many different orders across the workers and this thread.
    for (int round = 0; round < 200; ++round)
    {
        Counter counter;
        JobFence fence;
        ScheduleJobForEach(fence, &CountForEach, &counter, 5, &CountCombine, round % 2 ? kJobScheduleReleaseNow : kJobScheduleDeferred);
        SyncFence(fence);
        ASSERT_EQ(counter.combines.load(), 1);
        ASSERT_EQ(counter.runsSeenByCombine.load(), 5);
    }
}

namespace
{
// Plain, non-atomic results: only the fence orders them for the thread that reads them. Under the
// thread sanitizer this is where a fence that does not publish its jobs' writes shows up.
struct PlainResults
{
    int values[8];
    int sum;
};

void WritePlainValue(void* data, unsigned index)
{
    // Adding one makes index 0 leave a nonzero value too, so a write that was lost or not visible
    // shows up as 0. The eight values 1 to 8 add up to 36.
    static_cast<PlainResults*>(data)->values[index] = static_cast<int>(index) + 1;
}

// Runs as the combine, so it reads values that other threads may have written. The total is right
// only if those writes are visible here as well as to the thread that waits.
void SumPlainValues(void* data)
{
    PlainResults* results = static_cast<PlainResults*>(data);
    results->sum = 0;
    for (int value : results->values)
        results->sum += value;
}
}

TEST_F(JobSystemTest, AFenceSeenCompleteShowsEverythingItsJobsWrote)
{
    for (int round = 0; round < 20; ++round)
    {
        PlainResults results = {};
        JobFence fence;
        ScheduleJobForEach(fence, &WritePlainValue, &results, 8, &SumPlainValues,
            round % 2 ? kJobScheduleReleaseNow : kJobScheduleDeferred);
        // Rounds 0 and 1 of every four poll and rounds 2 and 3 sync, while odd rounds release at
        // once. Twenty rounds therefore cover each of the four pairings five times.
        if (round % 4 < 2)
        {
            // Polled without helping: the workers ran everything, the fence alone tells.
            while (!IsFenceDone(fence))
                std::this_thread::yield();
            // A SyncFence here could itself order the writes and hide a poll that does not, so the
            // fence is dropped without one.
            ClearFenceWithoutSync(fence);
        }
        else
        {
            SyncFence(fence);
        }
        ASSERT_EQ(results.sum, 36);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(results.values[i], i + 1);
    }
}

namespace
{
struct IndexRecord
{
    std::atomic<int> hits[8];
    std::atomic<bool> differentRan[3];
};

void MarkIndex(void* data, unsigned index)
{
    static_cast<IndexRecord*>(data)->hits[index].fetch_add(1);
}

// Each N makes a separate function that marks its own slot. All three jobs share one data pointer,
// so a slot left unset means that job's own function was not called.
template <int N>
void MarkDifferent(void* data)
{
    static_cast<IndexRecord*>(data)->differentRan[N].store(true);
}
}

TEST_F(JobSystemTest, ForEachPassesEveryIndexAndDifferentJobsRunTheirOwnFunctions)
{
    // The braces zero the atomics, which have no initialisers of their own.
    IndexRecord record{};
    JobFence forEach;
    ScheduleJobForEach(forEach, &MarkIndex, &record, 8);
    const JobFunctionAndData jobs[] = {{&MarkDifferent<0>, &record}, {&MarkDifferent<1>, &record}, {&MarkDifferent<2>, &record}};
    JobFence different;
    ScheduleDifferentJobs(different, jobs, 3);
    JobFence none;
    // A count of zero makes no group, so the fence stays empty and needs no sync.
    ScheduleDifferentJobs(none, jobs, 0);
    EXPECT_TRUE(none.IsEmpty());
    SyncFence(forEach);
    SyncFence(different);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(record.hits[i].load(), 1) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(record.differentRan[i].load()) << i;
}

namespace
{
struct ManyIndices
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> runs{0};
    std::atomic<int> combines{0};
    std::atomic<int> runsSeenByCombine{-1};

    // Sizes the vector in place with zeroed elements. Atomics can be neither copied nor moved, so
    // the vector cannot grow afterwards.
    explicit ManyIndices(int count) : hits(count) {}
};

void HitIndex(void* data, unsigned index)
{
    ManyIndices* state = static_cast<ManyIndices*>(data);
    // Relaxed is enough for counting. The order the combine and the test rely on has to come from
    // the job system, not from these increments.
    state->hits[index].fetch_add(1, std::memory_order_relaxed);
    state->runs.fetch_add(1, std::memory_order_relaxed);
}

void CombineIndices(void* data)
{
    ManyIndices* state = static_cast<ManyIndices*>(data);
    state->runsSeenByCombine.store(state->runs.load());
    state->combines.fetch_add(1);
}
}

TEST_F(JobSystemTest, ForEachRunsEveryIndexOnceWhateverTheThreadsThatShareIt)
{
    // Fewer, as many and more jobs than threads that can take part (the workers and this one),
    // released and deferred, scheduled directly and through a batch.
    for (const int count : {1, kWorkers, kWorkers + 1, kWorkers + 2, 1000})
    {
        // The -1 is not a schedule flag; it selects the batch path below.
        for (const int flags : {int(kJobScheduleReleaseNow), int(kJobScheduleDeferred), -1})
        {
            ManyIndices state(count);
            JobFence fence;
            if (flags < 0)
            {
                // The batch lives in this inner scope so that its destructor kicks the group
                // before SyncFence waits for it.
                JobBatchDispatcher batch(0, JobBatchDispatcher::kUnlimited);
                batch.ScheduleJobForEachDepends(fence, &HitIndex, &state, count, &CombineIndices, JobFence());
            }
            else
            {
                ScheduleJobForEach(fence, &HitIndex, &state, count, &CombineIndices, flags);
            }
            SyncFence(fence);
            int wrong = 0;
            // Tallies the bad indices so that a failure prints one line instead of up to a
            // thousand.
            for (const std::atomic<int>& hit : state.hits)
                wrong += hit.load() != 1;
            EXPECT_EQ(wrong, 0) << count << " jobs, flags " << flags;
            EXPECT_EQ(state.combines.load(), 1) << count << " jobs, flags " << flags;
            EXPECT_EQ(state.runsSeenByCombine.load(), count) << count << " jobs, flags " << flags;
        }
    }
}

namespace
{
// Each link stores what it saw of the link before it. A -1 left at the end means the link never
// ran, and a number that is too low means it ran too early.
struct ChainState
{
    std::atomic<int> firstDone{0};
    std::atomic<int> secondSawFirst{-1};
    std::atomic<int> secondDone{0};
    std::atomic<int> thirdSawSecond{-1};
};

void ChainFirst(void* data, unsigned)
{
    static_cast<ChainState*>(data)->firstDone.fetch_add(1);
}

void ChainSecond(void* data)
{
    ChainState* state = static_cast<ChainState*>(data);
    state->secondSawFirst.store(state->firstDone.load());
    state->secondDone.store(1);
}

void ChainThird(void* data)
{
    ChainState* state = static_cast<ChainState*>(data);
    state->thirdSawSecond.store(state->secondDone.load());
}
}

TEST_F(JobSystemTest, DependencyChainsAcrossDeferredAndReleasedGroups)
{
    // Flags of the three groups: deferred/released in each combination that matters.
    const int cases[][3] = {
        {kJobScheduleDeferred, kJobScheduleReleaseNow, kJobScheduleDeferred},
        {kJobScheduleDeferred, kJobScheduleDeferred, kJobScheduleReleaseNow},
        {kJobScheduleReleaseNow, kJobScheduleReleaseNow, kJobScheduleReleaseNow},
        {kJobScheduleDeferred, kJobScheduleDeferred, kJobScheduleDeferred},
    };
    for (const auto& flags : cases)
    {
        for (int blocked = 0; blocked < 2; ++blocked)
        {
            // With the workers blocked, only the main thread's wait can release the chain.
            if (blocked)
                BlockWorkers();
            ChainState state;
            JobFence first, second, third;
            ScheduleJobForEach(first, &ChainFirst, &state, 6, nullptr, flags[0]);
            ScheduleJobDepends(second, &ChainSecond, &state, first, flags[1]);
            ScheduleJobDepends(third, &ChainThird, &state, second, flags[2]);
            // Waiting for the last link alone must carry the whole chain, whichever links were
            // deferred. The second then has to see all 6 runs of the first, and the third has to
            // see 1.
            SyncFence(third);
            EXPECT_EQ(state.secondSawFirst.load(), 6);
            EXPECT_EQ(state.thirdSawSecond.load(), 1);
            // The first two groups are complete by now, as the third depended on them; these calls
            // empty their fences.
            SyncFence(first);
            SyncFence(second);
            if (blocked)
                OpenGate();
        }
    }
}

TEST_F(JobSystemTest, SchedulingIntoAnOccupiedFenceSyncsItFirst)
{
    BlockWorkers();
    Counter counter;
    JobFence fence;
    ScheduleJob(fence, &CountJob, &counter, kJobScheduleDeferred);
    ScheduleJob(fence, &CountJob, &counter, kJobScheduleDeferred);
    // The first job ran on this thread when the second schedule synced the fence.
    EXPECT_EQ(counter.runs.load(), 1);
    // The second job is still held behind the blocked workers, so this wait is what runs it.
    SyncFence(fence);
    EXPECT_EQ(counter.runs.load(), 2);
    OpenGate();
}

TEST_F(JobSystemTest, ExecuteOneJobRunsDeferredWorkOnTheCaller)
{
    BlockWorkers();
    JobQueue* queue = GetJobQueue();
    Counter counter;
    JobFence fence;
    ScheduleJobForEach(fence, &CountForEach, &counter, 3, nullptr, kJobScheduleDeferred);
    int steps = 0;
    // ExecuteOneJob returns false when it finds nothing to run. The workers are blocked, so each
    // step counted happened on this thread.
    while (queue->ExecuteOneJob())
        ++steps;
    EXPECT_EQ(counter.runs.load(), 3);
    EXPECT_EQ(steps, 3); // one release (its first entry runs all three jobs), then the two other entries
    EXPECT_TRUE(IsFenceDone(fence));
    EXPECT_FALSE(queue->ExecuteOneJob());
    SyncFence(fence);
    OpenGate();
}

TEST_F(JobSystemTest, BatchDispatcherKicksAtItsMaximum)
{
    {
        JobBatchDispatcher workers(0, JobBatchDispatcher::kWorkerCount);
        EXPECT_EQ(workers.GetMaximumJobs(), kWorkers);
    }
    BlockWorkers();
    Counter counter;
    JobFence a, b, c;
    {
        // With a maximum of 2, the first group leaves one job pending and the second reaches the
        // limit, which kicks both and brings the count back to 0. The third starts again at 1.
        JobBatchDispatcher batch(0, 2);
        batch.ScheduleJobDepends(a, &CountJob, &counter, JobFence());
        EXPECT_EQ(batch.GetPendingJobCount(), 1);
        batch.ScheduleJobDepends(b, &CountJob, &counter, a);
        EXPECT_EQ(batch.GetPendingJobCount(), 0); // kicked after the second group
        batch.ScheduleJobForEachDepends(c, &CountForEach, &counter, 1, &CountCombine, JobFence());
        EXPECT_EQ(batch.GetPendingJobCount(), 1);
        EXPECT_FALSE(IsFenceDone(c));
    } // the destructor kicks the rest
    OpenGate();
    // The second group depends on the first, so its completion proves the first complete without a
    // wait of its own.
    SyncFence(b);
    EXPECT_TRUE(IsFenceDone(a));
    SyncFence(c);
    EXPECT_EQ(counter.runs.load(), 3);
    EXPECT_EQ(counter.combines.load(), 1);
    SyncFence(a);
}

TEST_F(JobSystemTest, FenceListStandsForAllItsGroups)
{
    Counter counter;
    JobFenceList::Handle handle;
    // Room for exactly three groups, which the loop below fills.
    JobFenceList::Begin(handle, 3);
    for (int i = 0; i < 3; ++i)
        JobFenceList::ScheduleForEach(handle, &CountForEach, &counter, 4, JobFence(), &CountCombine, kJobScheduleReleaseNow);
    {
        // A fourth group does not fit: it is reported and waited for, never lost.
        ConsoleCapture log;
        JobFenceList::ScheduleForEach(handle, &CountForEach, &counter, 4, JobFence(), nullptr, kJobScheduleReleaseNow);
        EXPECT_NE(log.console.find("the list is full"), std::string::npos);
    }
    // Only the fourth group is known to be finished here, which gives at least 4 runs. The other
    // three may be at any stage, so the count can lie anywhere from 4 to 16.
    EXPECT_EQ(counter.runs.load() >= 4, true);
    JobFenceList::Finish(handle, kJobScheduleReleaseNow);
    EXPECT_EQ(handle.list, nullptr);
    SyncFence(handle.fence);
    // Four groups of four jobs make 16 runs, but the fourth was given no combine, so there are 3
    // combines.
    EXPECT_EQ(counter.runs.load(), 16);
    EXPECT_EQ(counter.combines.load(), 3);

    // Beginning again on a handle that still holds a fence waits for it first.
    JobFenceList::Begin(handle, 0);
    JobFenceList::Finish(handle, kJobScheduleDeferred);
    JobFenceList::Sync(handle);
    EXPECT_TRUE(handle.fence.IsEmpty());
}

namespace
{
// The order vector needs no lock: the callbacks append to it from ExecuteMainThreadJobs on the
// test's thread, and the background job only queues them.
struct MainThreadCalls
{
    std::vector<int> order;
    BackgroundJobQueue* queue = nullptr;
};

struct MainThreadCall
{
    MainThreadCalls* calls;
    int value;
};

void RecordCall(void* data)
{
    MainThreadCall* call = static_cast<MainThreadCall*>(data);
    call->calls->order.push_back(call->value);
}

// Changes the value before queueing itself again as RecordCall, so the two runs can be told apart:
// 7 is recorded first, then 107 in the next pass.
void RequeueCall(void* data)
{
    MainThreadCall* call = static_cast<MainThreadCall*>(data);
    call->calls->order.push_back(call->value);
    call->value += 100;
    call->calls->queue->ScheduleMainThreadJob(&RecordCall, call);
}

// The data is the whole array of five items. They share one MainThreadCalls, so the first item is
// enough to reach the queue.
void QueueFromBackground(void* data)
{
    MainThreadCall* calls = static_cast<MainThreadCall*>(data);
    for (int i = 0; i < 5; ++i)
        calls[0].calls->queue->ScheduleMainThreadJob(&RecordCall, &calls[i]);
}
}

TEST_F(JobSystemTest, BackgroundMainThreadCallbacksRunInQueueOrder)
{
    BackgroundJobQueue* background = GetBackgroundJobQueue();
    MainThreadCalls calls;
    calls.queue = background;
    MainThreadCall items[5];
    for (int i = 0; i < 5; ++i)
        items[i] = MainThreadCall{&calls, i};
    const JobFence fence = background->ScheduleJob(&QueueFromBackground, items, JobFence());
    JobFence wait = fence;
    // Once this returns, the background job has queued all five callbacks. Without the wait, the
    // pass below could find fewer of them.
    SyncFence(wait);
    background->ExecuteMainThreadJobs();
    EXPECT_EQ(calls.order, (std::vector<int>{0, 1, 2, 3, 4}));

    // A callback that queues another does not run it in the same pass.
    MainThreadCall again{&calls, 7};
    background->ScheduleMainThreadJob(&RequeueCall, &again);
    calls.order.clear();
    background->ExecuteMainThreadJobs();
    EXPECT_EQ(calls.order, (std::vector<int>{7}));
    background->ExecuteMainThreadJobs();
    EXPECT_EQ(calls.order, (std::vector<int>{7, 107}));
}

namespace
{
struct CrossQueue
{
    std::atomic<int> mainRuns{0};
    std::atomic<int> backgroundSawMain{-1};
    std::atomic<int> lastSawBackground{-1};
    std::atomic<int> backgroundDone{0};
};

void CrossMain(void* data, unsigned)
{
    static_cast<CrossQueue*>(data)->mainRuns.fetch_add(1);
}

void CrossBackground(void* data)
{
    CrossQueue* state = static_cast<CrossQueue*>(data);
    state->backgroundSawMain.store(state->mainRuns.load());
    state->backgroundDone.store(1);
}

void CrossLast(void* data)
{
    CrossQueue* state = static_cast<CrossQueue*>(data);
    state->lastSawBackground.store(state->backgroundDone.load());
}
}

TEST_F(JobSystemTest, DependenciesCrossBetweenTheMainAndBackgroundQueues)
{
    for (int round = 0; round < 50; ++round)
    {
        CrossQueue state;
        JobFence main;
        ScheduleJobForEach(main, &CrossMain, &state, 4, nullptr, round % 2 ? kJobScheduleReleaseNow : kJobScheduleDeferred);
        // The middle link sits on the other queue, so the chain crosses over twice: the background
        // job waits for four main-queue jobs, and the last main-queue job waits for it.
        JobFence background = GetBackgroundJobQueue()->ScheduleJob(&CrossBackground, &state, main);
        JobFence last;
        ScheduleJobDepends(last, &CrossLast, &state, background);
        SyncFence(last);
        ASSERT_EQ(state.backgroundSawMain.load(), 4);
        ASSERT_EQ(state.lastSawBackground.load(), 1);
        SyncFence(background);
        SyncFence(main);
    }
}

TEST_F(JobSystemTest, ShutdownDrainsTheBackgroundQueueAndLaterWorkRunsOnTheCaller)
{
    Counter background;
    std::vector<JobFence> fences;
    // None of these fences is waited for before shutdown, so the 40 runs checked afterwards show
    // that shutdown itself finished the queued background work.
    for (int i = 0; i < 40; ++i)
        fences.push_back(GetBackgroundJobQueue()->ScheduleJob(&CountJob, &background, JobFence()));
    Counter main;
    JobFence deferred;
    // The workers are free and may run some, all or none of these jobs before shutdown. The checks
    // after the sync hold in each case.
    ScheduleJobForEach(deferred, &CountForEach, &main, 4, &CountCombine, kJobScheduleDeferred);

    ShutdownJobSystem();
    ShutdownJobSystem(); // only the first call acts
    EXPECT_EQ(background.runs.load(), 40);

    // Work the stopped main queue never ran completes when it is waited for; new work runs inline.
    SyncFence(deferred);
    EXPECT_EQ(main.runs.load(), 4);
    EXPECT_EQ(main.combines.load(), 1);
    JobFence late;
    ScheduleJobForEach(late, &CountForEach, &main, 3, &CountCombine, kJobScheduleDeferred);
    // The deferred flag makes no difference once the system has stopped: the three jobs ran inside
    // the schedule call, taking the total from 4 to 7.
    EXPECT_TRUE(IsFenceDone(late));
    EXPECT_EQ(main.runs.load(), 7);
    EXPECT_EQ(main.lastThread.load(), std::this_thread::get_id());
    SyncFence(late);
    for (JobFence& fence : fences)
        SyncFence(fence);
}
}
