/*
 * Checks the end-of-frame callback queue with callbacks that log their names or count their calls.
 * The flag given to Queue picks one of two buffers: false means the one the next Run drains, true
 * the one after it. A Run drains one buffer and flips to the other, so the tests read timing from
 * how many Runs pass before a name appears. Callbacks are declared before their queue because the
 * queue's destructor still invokes whatever is pending.
 */
#include "Runtime/Player/EndOfFrameCallbacks.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
using Calls = std::vector<std::string>;

class RecordingCallback final : public EndOfFrameCallback
{
public:
    RecordingCallback(const char* name, Calls& calls) : m_Name(name), m_Calls(calls) {}
    void Invoke() override
    {
        m_Calls.push_back(m_Name);
        // Queues itself from inside the Run that is invoking it, into the buffer being drained.
        if (requeueOn != nullptr)
            requeueOn->Queue(this, false);
    }
    EndOfFrameCallbackQueue* requeueOn = nullptr;

private:
    const char* m_Name;
    Calls& m_Calls;
};
} // namespace

TEST(EndOfFrameCallbacks, CurrentBufferRunsThisFrameTheOtherAfterTheFlip)
{
    Calls calls;
    RecordingCallback a("a", calls), b("b", calls), c("c", calls);
    EndOfFrameCallbackQueue queue;
    queue.Queue(&a, false);
    queue.Queue(&b, true);
    queue.Queue(&c, false);
    queue.Run();
    EXPECT_EQ(calls, (Calls{"a", "c"}));
    queue.Run();
    EXPECT_EQ(calls, (Calls{"a", "c", "b"}));
    queue.Run();
    EXPECT_EQ(calls.size(), 3u);
}

TEST(EndOfFrameCallbacks, ACallbackQueuedWhileItsBufferRunsWaitsForThatBuffersNextTurn)
{
    Calls calls;
    calls.reserve(16);
    RecordingCallback again("again", calls);
    EndOfFrameCallbackQueue queue;
    again.requeueOn = &queue;
    queue.Queue(&again, false);
    queue.Run(); // runs once, does not loop on itself
    EXPECT_EQ(calls.size(), 1u);
    queue.Run(); // the other buffer
    EXPECT_EQ(calls.size(), 1u);
    queue.Run();
    EXPECT_EQ(calls.size(), 2u);
    // The third Run left the callback pending again, so the queue's destructor invokes it. With
    // the pointer still set, it would queue itself on a queue that is being destroyed.
    again.requeueOn = nullptr;
}

TEST(EndOfFrameCallbacks, DestructionRunsBothBuffersCurrentFirstAndFreesEveryNode)
{
    Calls calls;
    calls.reserve(64);
    RecordingCallback now("now", calls), later("later", calls), frame("frame", calls);
    LabelAllocationCounter counter(kMemThread);
    {
        EndOfFrameCallbackQueue queue;
        queue.Queue(&frame, false);
        // Flips the queue once, so destruction starts from the buffer that was not current at
        // first.
        queue.Run();
        queue.Queue(&later, true);
        queue.Queue(&now, false);
        // Even i go to the other buffer and odd i to the current one, ten each. With "now" and
        // "later" that makes eleven per buffer, and the earlier "frame" brings the total to 23.
        for (int i = 0; i < 20; ++i)
            queue.Queue(&frame, i % 2 == 0);
    }
    EXPECT_EQ(counter.Live(), 0);
    ASSERT_EQ(calls.size(), 23u);
    EXPECT_EQ(calls[0], "frame");
    EXPECT_EQ(calls[1], "now");
    EXPECT_EQ(calls[12], "later"); // the other buffer's first, after the current buffer's eleven
}

namespace
{
class CountingCallback final : public EndOfFrameCallback
{
public:
    void Invoke() override { ++count; }
    int count = 0; // main thread only
};
} // namespace

TEST(EndOfFrameCallbacks, CallbacksQueuedFromOtherThreadsWhileFramesEndRunExactlyOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    CountingCallback counting;
    std::atomic<int> finished{0};
    {
        EndOfFrameCallbackQueue queue;
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i)
                    queue.Queue(&counting, (i + t) % 3 == 0);
                finished.fetch_add(1);
            });
        // Frames keep ending while the producers queue, so the buffers flip underneath them.
        while (finished.load() < kThreads)
            queue.Run();
        for (std::thread& producer : producers)
            producer.join();
        // Leftovers may sit in either buffer after the join, and two Runs drain both.
        queue.Run();
        queue.Run();
        EXPECT_EQ(counting.count, kThreads * kPerThread);
    }
    // An unchanged count shows that the destructor found nothing left to run.
    EXPECT_EQ(counting.count, kThreads * kPerThread);
}

TEST(EndOfFrameCallbacks, NullIsRefusedWithAnError)
{
    EndOfFrameCallbackQueue queue;
    LogCapture log;
    queue.Queue(nullptr, false);
    EXPECT_EQ(log.Count("QueueEndOfFrameCallback was given no callback object."), 1u);
    queue.Run();
}
