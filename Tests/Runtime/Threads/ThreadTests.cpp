/*
 * Exercises the mutex, the thread wrapper, the time conversions, the capped semaphore and the
 * simple lock. Thread entry functions get their data through the void pointer, and results are
 * read once the thread has been joined or no longer runs. Failures of joining and creation are
 * checked by counting captured log messages. The tick ratio outlives a single call, so the test
 * that changes it sets it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "Platform/Threads/PlatformThreads.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Memory/MemoryLogCapture.h"

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = mutex.TryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    // Lock and the successful TryLock each took one level, so two unlocks are needed before
    // another thread can enter.
    mutex.Unlock();
    mutex.Unlock();
    std::thread again([&] { otherGotIt = mutex.TryLock(); if (otherGotIt) mutex.Unlock(); });
    again.join();
    EXPECT_TRUE(otherGotIt);
}

namespace
{
    // Carries results out of the thread and, through self, lets the entry function poll its own
    // quit flag.
    struct ThreadProbe
    {
        platform::QoSClass qos;
        char name[32];
        std::atomic<bool> quitSeen{false};
        Thread* self;
    };

    // Records the class and name as seen from inside, then stays alive until told to quit, so the
    // test can query a thread that is still running.
    void* ProbeEntry(void* p)
    {
        ThreadProbe* probe = static_cast<ThreadProbe*>(p);
        probe->qos = platform::CurrentThreadQoSClass();
        platform::GetCurrentThreadName(probe->name, sizeof(probe->name));
        while (!probe->self->IsQuitSignaled())
            Thread::YieldProcessor();
        probe->quitSeen = true;
        return nullptr;
    }
}

TEST(Thread, RecordsQoSClassPriorityAndName)
{
    const int minimum = platform::SchedulingPriorityMin();
    const int maximum = platform::SchedulingPriorityMax();
    struct Case { int priority; size_t stackSize; platform::QoSClass qos; };
    // With stack size 0 the priority selects the QoS class; the last case shows that an explicit
    // stack size leaves the class unspecified.
    const Case cases[] = {
        {0, 0, platform::kQoSBackground}, {1, 0, platform::kQoSUtility}, {2, 0, platform::kQoSDefault},
        {3, 0, platform::kQoSDefault},    {4, 0, platform::kQoSUserInitiated}, {5, 0, platform::kQoSUserInteractive},
        {0, 256 * 1024, platform::kQoSUnspecified},
    };
    for (const Case& c : cases)
    {
        ThreadProbe probe{};
        Thread thread;
        probe.self = &thread;
        thread.SetPriority(c.priority);
        thread.SetName("a-rather-long-worker-name");
        thread.Run(&ProbeEntry, &probe, c.stackSize);
        int defaultPriority = thread.GetDefaultSchedulingPriority();
        int expectedPriority = Thread::SchedulingPriorityFor(c.priority, defaultPriority);
        EXPECT_EQ(thread.GetQoSClass(), c.qos) << c.priority;
        EXPECT_EQ(thread.GetSchedulingPriority(), expectedPriority) << c.priority;
        // Passing true signals the quit that ProbeEntry spins on; without that signal the join
        // would never end.
        thread.WaitForExit(true);
        EXPECT_TRUE(probe.quitSeen);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_EQ(probe.qos, c.qos);
        // The name is cut to 15 characters, which with the terminator fill the 16 bytes Linux
        // allows for a thread name.
        EXPECT_STREQ(probe.name, "a-rather-long-w");
    }
    EXPECT_EQ(Thread::SchedulingPriorityFor(0, 50), minimum);
    // Halfway between minimum and default in integer division: a minimum of 1 would give 1 + 50 /
    // 2 = 26.
    EXPECT_EQ(Thread::SchedulingPriorityFor(1, 51), minimum + (51 - minimum) / 2);
    EXPECT_EQ(Thread::SchedulingPriorityFor(2, 50), 50);
    EXPECT_EQ(Thread::SchedulingPriorityFor(3, 50), minimum);
    EXPECT_EQ(Thread::SchedulingPriorityFor(5, 50), maximum);
    EXPECT_EQ(Thread::SchedulingPriorityFor(9, 50), minimum);
}

namespace
{
    void* JoinSelf(void* p)
    {
        static_cast<Thread*>(p)->WaitForExit(false);
        return nullptr;
    }
}

TEST(Thread, SelfJoinIsReportedAndFails)
{
    MemoryLogCapture log;
    Thread thread;
    thread.SetName("selfjoin");
    thread.Run(&JoinSelf, &thread);
    // The test can't join while the thread tries to join itself, so it polls until the entry
    // function has returned.
    while (thread.IsRunning())
        Thread::YieldProcessor();
    EXPECT_EQ(log.Count("***Thread 'selfjoin' tried to join itself!***"), 1);
    EXPECT_EQ(log.Count("Error joining threads: "), 1);
    // The handle was cleared by the failed self-join, so the owner has nothing left to join.
    thread.WaitForExit(false);
    EXPECT_EQ(log.Count("Error joining threads: "), 1);
}

namespace
{
    void* Nothing(void*) { return nullptr; }
}

TEST(Thread, CreationFailureLeavesTheRecordIdle)
{
    MemoryLogCapture log;
    Thread thread;
    thread.SetName("huge");
    // 2^46 bytes is 64 TiB of stack, a request meant to fail. Run then logs the error and leaves
    // the thread not running, so the wait below returns without a join error.
    thread.Run(&Nothing, nullptr, size_t(1) << 46);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(log.Count("Error creating thread 'huge'"), 1);
    thread.WaitForExit(true);
    EXPECT_EQ(log.Count("Error joining threads"), 0);
}

TEST(Thread, SleepDurationIsSplitInDoublePrecision)
{
    struct Case { double seconds; int64_t s; long ns; };
    // The fraction is cut to whole microseconds: 0.0000015 s is 1.5 microseconds and gives 1000
    // ns. Negative times become zero. 16777217 is 2^24 + 1, the first whole number a float can't
    // hold, so that case fails if the value passes through one.
    const Case cases[] = {
        {1.5, 1, 500000000}, {0.0, 0, 0}, {-3.0, 0, 0}, {0.0000015, 0, 1000},
        {16777217.25, 16777217, 250000000}, {2.9999999999, 2, 999999000},
    };
    for (const Case& c : cases)
    {
        SleepDuration d = SleepDurationFor(c.seconds);
        EXPECT_EQ(d.seconds, c.s) << c.seconds;
        EXPECT_EQ(d.nanoseconds, c.ns) << c.seconds;
    }
}

TEST(Thread, TicksToNanosecondsUsesTheRatio)
{
    EXPECT_EQ(TicksToNanoseconds(1234), 1234u);
    SetTicksToNanosecondsRatio(125, 3);
    EXPECT_EQ(TicksToNanoseconds(3000000000000ull), 125000000000000ull);
    // A zero denominator makes the conversion return 0 instead of dividing by it.
    SetTicksToNanosecondsRatio(1, 0);
    EXPECT_EQ(TicksToNanoseconds(1234), 0u);
    SetTicksToNanosecondsRatio(1, 1);
}

TEST(CappedSemaphore, SignalWakesWaitersAndStopsAtTheCap)
{
    CappedSemaphore semaphore(3);
    std::atomic<int> woken{0};
    std::thread a([&] { semaphore.WaitForSignal(); ++woken; });
    std::thread b([&] { semaphore.WaitForSignal(); ++woken; });
    // A negative count is the number of waiters, so -2 means both threads are queued before the
    // signal is sent.
    while (semaphore.GetCount() != -2)
        std::this_thread::yield();
    semaphore.Signal(5);
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    // From -2, a signal of 5 gives 3, which is also the cap; the next signal therefore changes
    // nothing.
    EXPECT_EQ(semaphore.GetCount(), 3);
    semaphore.Signal(1);
    EXPECT_EQ(semaphore.GetCount(), 3);
}

TEST(CappedSemaphore, ReleasedMarkerEndsEveryWait)
{
    CappedSemaphore semaphore(2);
    std::thread waiter([&] { semaphore.WaitForSignal(); });
    while (semaphore.GetCount() != -1)
        std::this_thread::yield();
    semaphore.ReleaseForever();
    waiter.join();
    EXPECT_EQ(semaphore.GetCount(), CappedSemaphore::kReleased);
    semaphore.Signal(3);
    EXPECT_EQ(semaphore.GetCount(), CappedSemaphore::kReleased);
    // Returns at once because the marker stays in place; a wait that consumed it would block here.
    semaphore.WaitForSignal();
}

TEST(SimpleLock, SerialisesThreads)
{
    SimpleLock lock;
    int counter = 0;
    auto work = [&] { for (int i = 0; i < 20000; ++i) { SimpleLock::AutoLock l(lock); ++counter; } };
    std::thread a(work), b(work), c(work);
    a.join(); b.join(); c.join();
    EXPECT_EQ(counter, 60000);
}
