// Waking and idling of the job queue's workers: idle workers end up blocked on the wake-up
// semaphore, a pass wakes them through the wake chain, and no schedule loses its wake-up while
// workers go to sleep (the tsan preset runs the stress case too).
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "Runtime/Threads/BoundedSpin.h"
#include "Tests/Runtime/Jobs/JobTestFixture.h"

namespace
{
class JobWakeTest : public JobSystemTest
{
protected:
    static void WaitUntilAllWorkersSleep()
    {
        while (GetJobQueue()->GetSleepingWorkerCount() != kWorkers)
            std::this_thread::yield();
    }
};

void CountJob(void* data, unsigned)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1, std::memory_order_relaxed);
}

void CountOne(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1, std::memory_order_relaxed);
}

// Waits without running jobs itself, so only a worker can complete the fence.
void WaitForWorkers(const JobFence& fence)
{
    while (!IsFenceDone(fence))
        std::this_thread::yield();
}

TEST_F(JobWakeTest, IdleWorkersBlockAndEveryPassWakesThemAgain)
{
    WaitUntilAllWorkersSleep();
    EXPECT_EQ(GetJobQueue()->GetPendingJobCount(), 0);
    for (int pass = 0; pass < 3; ++pass)
    {
        std::atomic<int> count{0};
        JobFence fence;
        ScheduleJobForEach(fence, &CountJob, &count, 16);
        WaitForWorkers(fence);
        ClearFenceWithoutSync(fence);
        EXPECT_EQ(count.load(), 16);
        // Deferred groups wake workers the same way.
        JobFence deferred;
        ScheduleJob(deferred, &CountOne, &count, kJobScheduleDeferred);
        WaitForWorkers(deferred);
        ClearFenceWithoutSync(deferred);
        EXPECT_EQ(count.load(), 17);
        WaitUntilAllWorkersSleep();
    }
}

TEST(JobIdleSpin, FollowsShortGapsWithinBoundsAndFallsBackAfterFrameGaps)
{
    using us = std::chrono::microseconds;
    const struct
    {
        us current;
        us gap;
        bool foundWork;
        us next;
    } cases[] = {
        {us(25), us(0), true, us(25)},        // never below the shortest spin
        {us(25), us(100), true, us(200)},     // main-thread work between two passes
        {us(25), us(700), true, us(1000)},    // never past the longest spin
        {us(1000), us(1000), true, us(1000)},
        {us(1000), us(1001), true, us(25)},   // longer than any spin: back to the shortest
        {us(400), us(16667), true, us(25)},   // one pass per frame
        {us(400), us(16667), false, us(25)},
        {us(400), us(30), false, us(200)},    // woken for nothing: shorter, not longer
        {us(30), us(30), false, us(25)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JobQueue::NextIdleSpin(c.current, c.gap, c.foundWork), c.next)
            << c.current.count() << " us, gap " << c.gap.count() << " us, work " << c.foundWork;
}

TEST_F(JobWakeTest, NoWakeUpIsLostWhileWorkersGoToSleep)
{
    // Producers schedule single jobs and wait for workers to run them, pausing now and then
    // past the workers' idle spin so that each schedule may meet workers going to sleep: a long
    // pause (past the longest spin) brings the spin back to its shortest, which the short pause
    // after it outlasts. A lost wake-up leaves a fence that never completes.
    constexpr int kProducers = 4;
    constexpr int kRoundsPerProducer = 25000;
    std::atomic<int> ran{0};
    std::atomic<int> expected{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int round = 0; round < kRoundsPerProducer; ++round)
            {
                JobFence fence;
                const int flags = (round + p) % 3 == 0 ? kJobScheduleDeferred : kJobScheduleReleaseNow;
                if (round % 5 == 0)
                {
                    ScheduleJobForEach(fence, &CountJob, &ran, 1 + round % 4, nullptr, flags);
                    expected.fetch_add(1 + round % 4);
                }
                else
                {
                    ScheduleJob(fence, &CountOne, &ran, flags);
                    expected.fetch_add(1);
                }
                WaitForWorkers(fence);
                ClearFenceWithoutSync(fence);
                if ((round + p) % 7 == 0)
                {
                    const bool longPause = (round / 7) % 2 == 0;
                    BoundedSpin pause(std::chrono::microseconds(longPause ? 1100 + 50 * p : 40 + 10 * p));
                    while (pause.Pause())
                    {
                    }
                }
            }
        });
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(ran.load(), expected.load());
    WaitUntilAllWorkersSleep();
}
}
