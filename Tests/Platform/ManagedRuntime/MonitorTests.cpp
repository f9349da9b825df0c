#include "Platform/ManagedRuntime/Interlocked.h"
#include "Platform/ManagedRuntime/Monitor.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <utility>
#include <vector>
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

namespace {

// Two objects whose monitors share one word of the side table.
std::pair<mr::Ref<FixtureTarget>, mr::Ref<FixtureTarget>> ObjectsSharingAMonitorWord()
{
    mr::Ref<FixtureTarget> first = mr::New<FixtureTarget>();
    for (;;) {
        mr::Ref<FixtureTarget> other = mr::New<FixtureTarget>();
        if (mr::Monitor::ShareSideTableWord(first, other))
            return {first, other};
    }
}

// Runs body on another attached thread while this one waits for `until`.
template <class Body, class Until> void OnOtherThreadUntil(std::thread& t, Body body, Until until)
{
    t = std::thread([body] {
        mirrak_thread_attach(mirrak_domain_get());
        body();
    });
    while (!until())
        std::this_thread::yield();
}

}  // namespace

TEST(Monitors, UncontendedLocksTakeNoRecordAndContentionHandsOver)
{
    mr::Ref<FixtureTarget> obj = mr::New<FixtureTarget>();
    const size_t records = mr::Monitor::RecordCount();
    mr::Monitor::Enter(obj);
    mr::Monitor::Enter(obj);
    EXPECT_TRUE(mr::Monitor::TryEnter(obj, 0));
    EXPECT_EQ(mr::Monitor::RecordCount(), records);  // held three times, without a record
    mr::Monitor::Exit(obj);
    mr::Monitor::Exit(obj);
    EXPECT_FALSE(OtherThreadGetsIn(obj));
    EXPECT_FALSE([&] {  // a timed try gives up and leaves no record behind
        bool got = true;
        std::thread t([&] {
            mirrak_thread_attach(mirrak_domain_get());
            got = mr::Monitor::TryEnter(obj, 20);
        });
        t.join();
        return got;
    }());
    EXPECT_EQ(mr::Monitor::RecordCount(), records);

    // A thread that blocks on the held monitor waits on a record; the exit hands the monitor to it.
    std::atomic<bool> got{false}, release{false};
    std::thread waiter;
    OnOtherThreadUntil(
        waiter,
        [&] {
            mr::Monitor::Enter(obj);
            got = true;
            while (!release)
                std::this_thread::yield();
            mr::Monitor::Exit(obj);
        },
        [&] { return mr::Monitor::RecordCount() == records + 1; });
    EXPECT_FALSE(got);
    mr::Monitor::Exit(obj);
    while (!got)
        std::this_thread::yield();
    EXPECT_FALSE(mr::Monitor::TryEnter(obj, 0));
    EXPECT_TRUE(RuntimeTests::Raises<System::Threading::SynchronizationLockException>([&] { mr::Monitor::Exit(obj); }));
    release = true;
    EXPECT_TRUE(mr::Monitor::TryEnter(obj, -1));
    waiter.join();
    mr::Monitor::Exit(obj);
    EXPECT_EQ(mr::Monitor::RecordCount(), records);
    EXPECT_TRUE(OtherThreadGetsIn(obj));
}

TEST(Monitors, ObjectsSharingAWordAreLockedIndependently)
{
    auto [a, b] = ObjectsSharingAMonitorWord();
    const size_t records = mr::Monitor::RecordCount();
    mr::Monitor::Enter(a);
    std::atomic<int> step{0};
    std::thread other;
    OnOtherThreadUntil(
        other,
        [&, b = b] {
            mr::Monitor::Enter(b);  // not held back by a
            mr::Monitor::Enter(b);
            step = 1;
            while (step != 2)
                std::this_thread::yield();
            mr::Monitor::Exit(b);
            mr::Monitor::Exit(b);
        },
        [&] { return step == 1; });
    EXPECT_EQ(mr::Monitor::RecordCount(), records + 1);  // b took a record
    EXPECT_FALSE(mr::Monitor::TryEnter(b, 0));
    mr::Monitor::Exit(a);
    // a's word is free while b's record is held: a is entered again (also on a third thread),
    // and b still refuses.
    EXPECT_TRUE(OtherThreadGetsIn(a));
    EXPECT_TRUE(mr::Monitor::TryEnter(a, 0));
    mr::Monitor::Exit(a);
    EXPECT_FALSE(OtherThreadGetsIn(b));
    EXPECT_TRUE(RuntimeTests::Raises<System::Threading::SynchronizationLockException>([b = b] { mr::Monitor::Exit(b); }));
    step = 2;
    EXPECT_TRUE(mr::Monitor::TryEnter(b, -1));
    other.join();
    mr::Monitor::Exit(b);
    EXPECT_EQ(mr::Monitor::RecordCount(), records);

    // Many threads on both objects: each count is exact.
    constexpr int kThreads = 6, kRounds = 4000;
    a->value = 0;
    b->value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([a = a, b = b, t] {
            mirrak_thread_attach(mirrak_domain_get());
            for (int i = 0; i < kRounds; ++i) {
                mr::Ref<FixtureTarget> target = (i + t) % 2 ? a : b;
                mr::Lock lock(target);
                int32_t v = target->value;
                if (i % 7 == 0) {
                    mr::Lock again(target);  // recursion under contention
                    target->value = v + 1;
                } else {
                    target->value = v + 1;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(a->value + b->value, kThreads * kRounds);
    EXPECT_EQ(a->value, kThreads * kRounds / 2);
    EXPECT_EQ(mr::Monitor::RecordCount(), records);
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
