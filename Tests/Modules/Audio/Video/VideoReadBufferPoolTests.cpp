// The read buffer pool: size classes, where a release goes, and the trim timer's ticks on the
// manual dispatch clock (ages, the nine-buffer rule, the lone buffer that stops the timer), and
// releases from other threads racing the ticks that stop it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Modules/Audio/Public/video/VideoReadBufferPool.h"
#include "Platform/Foundation/DispatchTimer.h"

namespace
{
class VideoReadBufferPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VideoReadBufferPool::FreeAll();
        InstallManualDispatchClock(true);
    }
    void TearDown() override
    {
        VideoReadBufferPool::FreeAll();
        InstallManualDispatchClock(false);
    }
    static std::vector<uint32_t> Ages(int sizeClass)
    {
        std::vector<uint32_t> ages(64);
        ages.resize(static_cast<size_t>(VideoReadBufferPool::AgesInClass(sizeClass, ages.data(), 64)));
        return ages;
    }
};
} // namespace

TEST_F(VideoReadBufferPoolTest, LengthsChooseTheSmallestClassThatHoldsThem)
{
    struct Case
    {
        uint64_t length;
        int sizeClass;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{100000, 0}, Case{131072, 0}, Case{131073, 1}, Case{262144, 1}, Case{262145, 2},
             Case{8388609, 7}, Case{16777216, 7}, Case{16777217, -1}, Case{UINT64_MAX, -1}})
        EXPECT_EQ(VideoReadBufferPool::ClassOf(c.length), c.sizeClass) << c.length;

    // A buffer comes back into the class of the data it carries, and is reused from there.
    uint8_t* large = VideoReadBufferPool::Acquire(131073);
    ASSERT_NE(large, nullptr);
    large[262143] = 7; // the whole 256 KiB are there
    VideoReadBufferPool::Release(large, 100000);
    EXPECT_EQ(VideoReadBufferPool::PooledCountInClass(0), 1);
    EXPECT_EQ(VideoReadBufferPool::PooledCountInClass(1), 0);
    EXPECT_EQ(VideoReadBufferPool::Acquire(1), large);
    EXPECT_EQ(VideoReadBufferPool::PooledCount(), 0);
    VideoReadBufferPool::Release(large, 0); // a read that delivered nothing
    EXPECT_EQ(VideoReadBufferPool::PooledCountInClass(0), 1);

    // Above 16 MiB: a buffer of its own, freed at once on release.
    uint8_t* huge = VideoReadBufferPool::Acquire(16777217);
    ASSERT_NE(huge, nullptr);
    huge[16777216] = 1;
    VideoReadBufferPool::Release(huge, 16777217);
    EXPECT_EQ(VideoReadBufferPool::PooledCount(), 1);
}

TEST_F(VideoReadBufferPoolTest, NineBuffersShedOnlyTheOldestOnceTheyAreTwoTicksOld)
{
    std::vector<uint8_t*> buffers;
    for (int i = 0; i < 9; ++i)
        buffers.push_back(VideoReadBufferPool::Acquire(131072));
    for (uint8_t* buffer : buffers)
        VideoReadBufferPool::Release(buffer, 131072);
    ASSERT_TRUE(VideoReadBufferPool::IsTrimTimerRunning());
    EXPECT_EQ(AdvanceManualDispatchClock(), 1); // the immediate first tick
    EXPECT_EQ(AdvanceManualDispatchClock(), 1);
    EXPECT_EQ(Ages(0), std::vector<uint32_t>(9, 2));
    AdvanceManualDispatchClock();
    EXPECT_EQ(VideoReadBufferPool::PooledCountInClass(0), 8);
    EXPECT_EQ(Ages(0), std::vector<uint32_t>(8, 3));
    EXPECT_TRUE(VideoReadBufferPool::IsTrimTimerRunning());
}

TEST_F(VideoReadBufferPoolTest, ALoneBufferIsFreedAtTheTickThatSeesAgeTenWhichStopsTheTimer)
{
    EXPECT_FALSE(VideoReadBufferPool::IsTrimTimerRunning());
    VideoReadBufferPool::Release(VideoReadBufferPool::Acquire(4096), 4096);
    ASSERT_TRUE(VideoReadBufferPool::IsTrimTimerRunning());
    for (uint32_t tick = 0; tick < 10; ++tick)
    {
        EXPECT_EQ(Ages(0), std::vector<uint32_t>{tick});
        AdvanceManualDispatchClock();
    }
    EXPECT_EQ(Ages(0), std::vector<uint32_t>{10});
    EXPECT_TRUE(VideoReadBufferPool::IsTrimTimerRunning());
    AdvanceManualDispatchClock();
    EXPECT_EQ(VideoReadBufferPool::PooledCount(), 0);
    EXPECT_FALSE(VideoReadBufferPool::IsTrimTimerRunning());
    EXPECT_EQ(AdvanceManualDispatchClock(), 0);
}

// Releases from other threads race the ticks that empty the pool and stop the timer: whenever
// buffers are pooled once the threads are done, the timer runs (none is left unaged for ever), and
// every buffer handed out is accounted for.
TEST_F(VideoReadBufferPoolTest, ReleasesOnOtherThreadsNeverLeaveBuffersWithoutATimer)
{
    constexpr int kThreads = 3;
    constexpr int kRounds = 400;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &finished] {
            for (int round = 0; round < kRounds; ++round)
            {
                uint8_t* buffer = VideoReadBufferPool::Acquire(VideoReadBufferPool::ClassBytes(t));
                ASSERT_NE(buffer, nullptr);
                buffer[0] = static_cast<uint8_t>(round);
                VideoReadBufferPool::Release(buffer, VideoReadBufferPool::ClassBytes(t));
                std::this_thread::yield();
            }
            finished.fetch_add(1, std::memory_order_release);
        });
    // Ticks as fast as they come: a lone buffer ages out after eleven of them, so the pool keeps
    // emptying and the timer keeps stopping while the threads release.
    while (finished.load(std::memory_order_acquire) < kThreads)
        AdvanceManualDispatchClock();
    for (std::thread& thread : threads)
        thread.join();
    const int pooled = VideoReadBufferPool::PooledCount();
    EXPECT_LE(pooled, kThreads);
    EXPECT_EQ(VideoReadBufferPool::IsTrimTimerRunning(), pooled > 0);
    // The rest ages out and the last tick stops the timer.
    for (int tick = 0; tick < 12; ++tick)
        AdvanceManualDispatchClock();
    EXPECT_EQ(VideoReadBufferPool::PooledCount(), 0);
    EXPECT_FALSE(VideoReadBufferPool::IsTrimTimerRunning());
}
