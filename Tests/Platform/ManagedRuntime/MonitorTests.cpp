#include "Platform/ManagedRuntime/Interlocked.h"
#include "Platform/ManagedRuntime/Monitor.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

using namespace FixtureNs;

namespace {

// TryEnter(obj, 0) on another attached thread; leaves again when it got in.
bool OtherThreadGetsIn(mr::Ref<mr::Object> obj)
{
    bool got = false;
    std::thread t([&] {
        mirrak_thread_attach(mirrak_domain_get());
        got = mr::Monitor::TryEnter(obj, 0);
        if (got)
            mr::Monitor::Exit(obj);
    });
    t.join();
    return got;
}

}  // namespace

TEST(Monitors, ReentrantExclusiveAndOwnedByTheEnteringThread)
{
    mr::Ref<mr::Object> obj = mr::New<FixtureTarget>();
    size_t recordsBefore = mr::Monitor::RecordCount();
    mr::Monitor::Enter(obj);
    EXPECT_TRUE(mr::Monitor::TryEnter(obj, 0));  // recursion
    EXPECT_FALSE(OtherThreadGetsIn(obj));
    bool otherExit = false;
    std::thread t([&] {
        mirrak_thread_attach(mirrak_domain_get());
        otherExit = RuntimeTests::Raises<System::Threading::SynchronizationLockException>([&] { mr::Monitor::Exit(obj); });
    });
    t.join();
    EXPECT_TRUE(otherExit);
    mr::Monitor::Exit(obj);
    EXPECT_FALSE(OtherThreadGetsIn(obj));  // still held once
    mr::Monitor::Exit(obj);
    EXPECT_TRUE(OtherThreadGetsIn(obj));
    EXPECT_TRUE(RuntimeTests::Raises<System::Threading::SynchronizationLockException>([&] { mr::Monitor::Exit(obj); }));

    // Bad input.
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([] { mr::Monitor::Enter(nullptr); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([] { mr::Monitor::Exit(nullptr); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([&] { mr::Monitor::TryEnter(obj, -2); }));
    EXPECT_TRUE(mr::Monitor::TryEnter(obj, -1));
    mr::Monitor::Exit(obj);

    // The lock statement leaves while an exception unwinds.
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] {
        mr::Lock lock(obj);
        mr::Throw<System::InvalidOperationException>();
    }));
    EXPECT_TRUE(OtherThreadGetsIn(obj));

    // Records exist only while monitors are held.
    for (int i = 0; i < 1000; ++i) {
        mr::Ref<mr::Object> each = mr::New<FixtureTarget>();
        mr::Lock lock(each);
    }
    EXPECT_EQ(mr::Monitor::RecordCount(), recordsBefore);
}

TEST(Monitors, ContendedLocksExcludeAndTimedTriesGiveUp)
{
    constexpr int kThreads = 8, kRounds = 5000;
    mr::Ref<FixtureTarget> shared = mr::New<FixtureTarget>();
    shared->value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([shared] {
            mirrak_thread_attach(mirrak_domain_get());
            for (int i = 0; i < kRounds; ++i) {
                mr::Lock lock(shared);
                int32_t v = shared->value;  // a torn update would lose counts
                shared->value = v + 1;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared->value, kThreads * kRounds);

    std::atomic<bool> held{false}, release{false};
    std::thread owner([&] {
        mirrak_thread_attach(mirrak_domain_get());
        mr::Monitor::Enter(shared);
        held = true;
        while (!release)
            std::this_thread::yield();
        mr::Monitor::Exit(shared);
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_FALSE(mr::Monitor::TryEnter(shared, 10));
    release = true;
    EXPECT_TRUE(mr::Monitor::TryEnter(shared, -1));  // waits for the owner to leave
    mr::Monitor::Exit(shared);
    owner.join();
}

TEST(Interlocked, OperationsOnIntegersAndReferences)
{
    int32_t i = 5;
    EXPECT_EQ(mr::Interlocked::CompareExchange(i, 9, 4), 5);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(mr::Interlocked::CompareExchange(i, 9, 5), 5);
    EXPECT_EQ(i, 9);
    EXPECT_EQ(mr::Interlocked::Exchange(i, INT32_MAX), 9);
    EXPECT_EQ(mr::Interlocked::Increment(i), INT32_MIN);  // wraps as unchecked arithmetic does
    EXPECT_EQ(mr::Interlocked::Decrement(i), INT32_MAX);
    EXPECT_EQ(mr::Interlocked::Add(i, -10), INT32_MAX - 10);

    int64_t l = int64_t(1) << 40;
    EXPECT_EQ(mr::Interlocked::CompareExchange(l, 7, int64_t(1) << 40), int64_t(1) << 40);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(mr::Interlocked::Add(l, int64_t(1) << 33), 7 + (int64_t(1) << 33));
    EXPECT_EQ(mr::Interlocked::Exchange(l, -1), 7 + (int64_t(1) << 33));
    EXPECT_EQ(mr::Interlocked::Increment(l), 0);

    mr::Ref<FieldFixture> holder = mr::New<FieldFixture>();
    mr::Ref<FixtureTarget> a = mr::New<FixtureTarget>(), b = mr::New<FixtureTarget>();
    holder->target = a;
    EXPECT_EQ(mr::Interlocked::CompareExchange(holder->target, b, b).ObjectStart(), a.ObjectStart());
    EXPECT_EQ(holder->target.ObjectStart(), a.ObjectStart());
    EXPECT_EQ(mr::Interlocked::CompareExchange(holder->target, b, a).ObjectStart(), a.ObjectStart());
    EXPECT_EQ(holder->target.ObjectStart(), b.ObjectStart());
    EXPECT_EQ(mr::Interlocked::Exchange(holder->s, u"x"_ms).get(), nullptr);
    EXPECT_EQ(holder->s.ToUtf8(), "x");

    constexpr int kThreads = 8, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                mr::Interlocked::Increment(holder->i32);
                mr::Interlocked::Add(holder->i64, 3);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(holder->i32, kThreads * kRounds);
    EXPECT_EQ(holder->i64, 3 * kThreads * kRounds);
}
