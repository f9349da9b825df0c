// Many threads scheduling for-each groups with combines and dependencies, and waiting on shared
// fences from several threads at once. Run in loops; the tsan preset checks it for races.
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Tests/Runtime/Jobs/JobTestFixture.h"

namespace
{
// Counters for one group. Each callback notes what it could see of the earlier stage, so a stage
// that ran too early leaves its counter at 0.
struct Work
{
    std::atomic<int> jobs{0};
    std::atomic<int> combines{0};
    std::atomic<int> combineSawAll{0};
    std::atomic<int> dependentSawCombine{0};
    // Not atomic: it is set before the group is scheduled and only read from then on.
    int count = 0;
};

void WorkJob(void* data, unsigned)
{
    // Relaxed is enough for counting; the combine relies on the job system to run it after all the
    // jobs.
    static_cast<Work*>(data)->jobs.fetch_add(1, std::memory_order_relaxed);
}

void WorkCombine(void* data)
{
    Work* work = static_cast<Work*>(data);
    // Sees the full count only if every job of the group has finished before the combine starts.
    if (work->jobs.load() == work->count)
        work->combineSawAll.fetch_add(1);
    work->combines.fetch_add(1);
}

void WorkDependent(void* data)
{
    Work* work = static_cast<Work*>(data);
    // Exactly 1 means that the combine ran before this job, and ran once.
    if (work->combines.load() == 1)
        work->dependentSawCombine.fetch_add(1);
}

class JobStressTest : public JobSystemTest
{
};

TEST_F(JobStressTest, ProducersForEachGroupsAndSharedFences)
{
    constexpr int kProducers = 4;
    constexpr int kRounds = 60;
    constexpr int kGroupsPerRound = 4;
    for (int loop = 0; loop < 5; ++loop)
    {
        // Made at full size for each loop, since atomics cannot be moved and the counters must
        // start at 0.
        std::vector<Work> work(kProducers * kRounds * kGroupsPerRound);
        std::atomic<int> failures{0};
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back([&, p] {
                for (int round = 0; round < kRounds; ++round)
                {
                    // Each producer and round gets its own four entries: producer 1 in round 2
                    // starts at (60 + 2) x 4 = 248. The producers therefore share nothing but the
                    // job system.
                    Work* base = &work[(p * kRounds + round) * kGroupsPerRound];
                    JobFence fences[kGroupsPerRound];
                    JobFence dependents[kGroupsPerRound];
                    for (int g = 0; g < kGroupsPerRound; ++g)
                    {
                        Work& w = base[g];
                        // Runs from 1 to 9, so groups of a single job occur too.
                        w.count = 1 + (round + g) % 9;
                        const int flags = (round + g) % 2 ? kJobScheduleReleaseNow : kJobScheduleDeferred;
                        // Each group waits for the one before it in the round, so the four form a
                        // chain; the first gets an empty fence.
                        ScheduleJobForEachDepends(fences[g], &WorkJob, &w, w.count, g > 0 ? fences[g - 1] : JobFence(), &WorkCombine, flags);
                        // The XOR flips the release flag, so a group and its dependent are
                        // scheduled in different ways.
                        ScheduleJobDepends(dependents[g], &WorkDependent, &w, fences[g], flags ^ kJobScheduleReleaseNow);
                    }
                    // Two threads wait on the same last fence: this one and a helper.
                    const JobFence shared = dependents[kGroupsPerRound - 1];
                    // Takes the fence by value, so it does not touch the array entry that this
                    // thread syncs at the same time.
                    std::thread helper([shared] { SyncFenceNoClear(shared); });
                    // Goes backwards: the last dependent finishes only after the whole chain, so
                    // the later waits are on work already done.
                    for (int g = kGroupsPerRound - 1; g >= 0; --g)
                    {
                        SyncFence(dependents[g]);
                        SyncFence(fences[g]);
                    }
                    helper.join();
                    // Failures are counted and checked on the main thread, because a fatal
                    // assertion here would only leave this lambda.
                    for (int g = 0; g < kGroupsPerRound; ++g)
                        if (base[g].combines.load() != 1 || base[g].combineSawAll.load() != 1 || base[g].dependentSawCombine.load() != 1 ||
                            base[g].jobs.load() != base[g].count)
                            failures.fetch_add(1);
                }
            });
        // Meanwhile the main thread batches groups of its own.
        std::vector<Work> batched(64);
        {
            JobBatchDispatcher batch(0, JobBatchDispatcher::kWorkerCount);
            std::vector<JobFence> fences(batched.size());
            for (size_t i = 0; i < batched.size(); ++i)
            {
                batched[i].count = 3;
                batch.ScheduleJobForEachDepends(fences[i], &WorkJob, &batched[i], 3, &WorkCombine, JobFence());
            }
            // Sends off the batched groups before the waits on their fences begin.
            batch.KickJobs();
            for (JobFence& fence : fences)
                SyncFence(fence);
        }
        // The threads use work and failures by reference, so they must end before the check and
        // before both go out of scope.
        for (std::thread& producer : producers)
            producer.join();
        ASSERT_EQ(failures.load(), 0) << "loop " << loop;
        for (const Work& w : batched)
            ASSERT_EQ(w.combineSawAll.load(), 1);
    }
}
}
