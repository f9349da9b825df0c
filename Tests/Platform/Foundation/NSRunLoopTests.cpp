/*
 * Checks the run loop's ordering, waking, modes and signals, and the numeric comparison of version
 * texts. The loop tests queue work as blocks, delayed performs, timers, pipe input or a signal,
 * drive the loop with RunOnce, Run or AcceptInputForMode, and then compare a record of what ran.
 * The virtual clock lets delays pass without real waiting; the test with a second thread uses the
 * default clock.
 */
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NumericCompare.h"

namespace
{
TEST(NSRunLoop, OrderOfBlocksPerformsAndTimersOnTheVirtualClock)
{
    NSRunLoop loop;
    loop.SetClock(NSRunLoop::Clock::kVirtual);
    std::vector<std::string> ran;
    loop.PerformAfterDelay(0.5, [&] { ran.push_back("perform 0.5"); });
    loop.PerformAfterDelay(0.0, [&] {
        ran.push_back("perform 0");
        // Queued while a turn runs: a later turn.
        loop.PerformBlock([&] { ran.push_back("block from perform"); });
        loop.PerformAfterDelay(0.0, [&] { ran.push_back("perform from perform"); });
    });
    // Cancelled below before the loop first runs, so its text must be missing from the expected
    // list although its time, 0.2, is passed.
    const NSRunLoop::Token cancelled = loop.PerformAfterDelay(0.2, [&] { ran.push_back("cancelled"); });
    loop.AddTimer(0.3, true, [&] { ran.push_back("timer " + std::to_string(loop.Now())); });
    loop.PerformBlock([&] { ran.push_back("block"); });
    loop.CancelTimer(cancelled);

    // A delay-0 perform runs on the first turn after the one that added it (here: none).
    while (loop.Now() < 0.95)
        loop.RunOnce(NSDefaultRunLoopMode, 1.0);
    // The two entries queued by "perform 0" run before time moves on. The repeating timer then
    // fires at 0.3, 0.6 and 0.9, with the 0.5 perform between its first two firings.
    const std::vector<std::string> expected = {"block", "perform 0", "block from perform", "perform from perform", "timer 0.300000",
        "perform 0.5", "timer 0.600000", "timer 0.900000"};
    EXPECT_EQ(ran, expected);
    // After 0.9 the timer is next due at 1.2, beyond the limit of 1.0 given to RunOnce, so the
    // clock stops at the limit.
    EXPECT_DOUBLE_EQ(loop.Now(), 1.0) << "the virtual clock jumps to the next due event, or to the deadline when it comes first";
}

TEST(NSRunLoop, BlocksFromOtherThreadsWakeTheLoop)
{
    NSRunLoop loop; // monotonic: the loop sleeps until the block arrives
    bool ran = false;
    // The posted block runs inside Run on the main thread, and its Stop is what lets Run return.
    // The post may come before or after Run starts; both must work.
    std::thread poster([&] { loop.PerformBlock([&] { ran = true; loop.Stop(); }); });
    loop.Run();
    poster.join();
    EXPECT_TRUE(ran);
}

TEST(NSRunLoop, InputSourcesRunInTheirModes)
{
    NSRunLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<std::string> ran;
    // Builds a handler that takes exactly one byte, which leaves the pipe empty again so the
    // source is not ready a second time for the same write.
    auto drain = [&](const char* name) {
        return [&, name] {
            char byte;
            if (read(fds[0], &byte, 1) == 1)
                ran.push_back(name);
        };
    };
    const NSRunLoop::Token common = loop.AddInputSource(fds[0], drain("common"), NSRunLoopCommonModes);
    ASSERT_EQ(write(fds[1], "a", 1), 1);
    // A wait of 0.0 only polls. The byte is already in the pipe, and a source in the common modes
    // is served in the tracking mode too.
    EXPECT_TRUE(loop.AcceptInputForMode(UITrackingRunLoopMode, 0.0));
    loop.RemoveInputSource(common);
    loop.AddInputSource(fds[0], drain("default"), NSDefaultRunLoopMode);
    ASSERT_EQ(write(fds[1], "b", 1), 1);
    // The byte "b" stays unread in the pipe here, which is why the next call, in the default mode,
    // finds it without another write.
    EXPECT_FALSE(loop.AcceptInputForMode(UITrackingRunLoopMode, 0.0)) << "a default-mode source waits in the tracking mode";
    EXPECT_TRUE(loop.AcceptInputForMode(NSDefaultRunLoopMode, 0.0));
    EXPECT_EQ(ran, (std::vector<std::string>{"common", "default"}));
    close(fds[0]);
    close(fds[1]);
}

TEST(NSRunLoop, SignalsArriveOnTheLoopThroughTheSelfPipe)
{
    NSRunLoop loop;
    loop.SetClock(NSRunLoop::Clock::kVirtual);
    std::vector<int> received;
    ASSERT_TRUE(loop.AddSignalHandler(SIGUSR1, [&](int signal) {
        received.push_back(signal);
        loop.Stop();
    }));
    // Raised from within a turn, when the loop is already running; the handler still gets it as an
    // ordinary loop callback and may call Stop.
    loop.PerformBlock([] { raise(SIGUSR1); });
    loop.Run(); // nothing else is due: the loop waits for the signal
    EXPECT_EQ(received, std::vector<int>{SIGUSR1});
    loop.RemoveSignalHandlers();
    struct sigaction action;
    sigaction(SIGUSR1, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << "the previous action is back";
}

TEST(NSRunLoop, NumericComparisonOfVersions)
{
    // Runs of digits compare by value: "8.01" equals "8.1" because 01 is 1, and "8.10" comes after
    // "8.9" because 10 is more than 9. The 20-digit row is larger than a signed 64-bit integer can
    // hold.
    const struct
    {
        const char* a;
        const char* b;
        NSComparisonResult result;
    } rows[] = {
        {"10.3.1", "10.3", NSOrderedDescending}, {"9", "9.1", NSOrderedAscending}, {"10.0", "9.3", NSOrderedDescending},
        {"11.4", "11.4", NSOrderedSame}, {"8.01", "8.1", NSOrderedSame}, {"8.10", "8.9", NSOrderedDescending},
        {"", "1", NSOrderedAscending}, {"12345678901234567890", "9", NSOrderedDescending}, {"a2", "a10", NSOrderedAscending},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(CompareNumeric(row.a, row.b), row.result) << row.a << " " << row.b;
        // Swapping the arguments must negate the result, which works because the ordered values
        // are -1, 0 and 1.
        EXPECT_EQ(CompareNumeric(row.b, row.a), -row.result) << row.b << " " << row.a;
    }
}
} // namespace
