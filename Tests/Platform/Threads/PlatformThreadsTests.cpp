/*
 * Checks the thread layer by calling it on real threads: the class recorded at creation,
 * thread-local keys, the clock, the counting semaphore and the stack query. Results from other
 * threads come back through locals of the test, which are read after the join.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <thread>

#include "Platform/Threads/PlatformThreads.h"

namespace
{
    void* Report(void* p)
    {
        *static_cast<platform::QoSClass*>(p) = platform::CurrentThreadQoSClass();
        return nullptr;
    }
}

TEST(PlatformThreads, CreationRecordsTheRequestedClass)
{
    struct Case { size_t stack; platform::QoSClass asked; platform::QoSClass recorded; };
    // A requested stack size changes the outcome: with 0 the class asked for is recorded, with 512
    // KiB it comes back as unspecified.
    const Case cases[] = {{0, platform::kQoSUtility, platform::kQoSUtility}, {512 * 1024, platform::kQoSUtility, platform::kQoSUnspecified}};
    for (const Case& c : cases)
    {
        // Starts as a value that neither row expects, so the later check passes only if Report has
        // stored its answer.
        platform::QoSClass seen = platform::kQoSDefault;
        pthread_t handle;
        ASSERT_EQ(platform::CreateThread(&handle, c.stack, c.asked, &Report, &seen), 0);
        // Asked before the join, since the handle may not be used after it.
        EXPECT_EQ(platform::ThreadQoSClassOf(handle), c.recorded);
        EXPECT_EQ(platform::JoinThread(handle), 0);
        EXPECT_EQ(seen, c.recorded);
    }
    EXPECT_EQ(platform::JoinThread(pthread_self()), EDEADLK);
}

TEST(PlatformThreads, KeysClockAndSemaphore)
{
    platform::TlsKey key;
    ASSERT_TRUE(platform::TlsCreate(&key));
    int value = 3;
    EXPECT_EQ(platform::TlsGet(key), nullptr);
    platform::TlsSet(key, &value);
    EXPECT_EQ(platform::TlsGet(key), &value);
    platform::TlsDestroy(key);

    uint64_t n = 0, d = 0;
    platform::MonotonicTickRatio(&n, &d);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(d, 1u);
    uint64_t t0 = platform::MonotonicTicks();
    // Less or equal, because two reads can fall within the same tick.
    EXPECT_LE(t0, platform::MonotonicTicks());

    EXPECT_LT(platform::SchedulingPriorityMin(), platform::SchedulingPriorityMax());

    platform::CountingSemaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Wait();
    // Two signals and one wait leave a count of one here. The signal after the reset is what the
    // last wait may consume.
    semaphore.Reset();
    semaphore.Signal();
    semaphore.Wait();
}

TEST(PlatformThreads, StackAddressesAreTheCallingThreadsOwn)
{
    static int onData = 0;
    const auto onHeap = std::make_unique<int>(0);
    int onStack = 0;
    EXPECT_TRUE(platform::IsOnCurrentThreadStack(&onStack));
    EXPECT_FALSE(platform::IsOnCurrentThreadStack(&onData));
    EXPECT_FALSE(platform::IsOnCurrentThreadStack(onHeap.get()));
    // Another thread's local is on its stack, not on this one's, and the reverse.
    bool otherSeesItsOwn = false;
    // Both flags start opposite to the expected answers, so the thread has to set them.
    bool otherSeesMine = true;
    std::thread([&] {
        int local = 0;
        otherSeesItsOwn = platform::IsOnCurrentThreadStack(&local);
        otherSeesMine = platform::IsOnCurrentThreadStack(&onStack);
    }).join();
    EXPECT_TRUE(otherSeesItsOwn);
    EXPECT_FALSE(otherSeesMine);
}
