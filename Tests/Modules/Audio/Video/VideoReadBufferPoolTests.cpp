// The read buffer pool: size classes, where a release goes, and the trim timer's ticks on the
// manual dispatch clock (ages, the nine-buffer rule, the lone buffer that stops the timer).
#include <gtest/gtest.h>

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
