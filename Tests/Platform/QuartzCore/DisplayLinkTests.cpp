/*
 * Drives display links through a run loop and checks when their callbacks fire, how pausing and
 * invalidating act, and which system version offers the preferred rate. The fixture sets a 60 Hz
 * device profile that the expected periods build on. Tests on the virtual clock compare exact
 * times without waiting, while one test runs on the loop's default clock and checks lower bounds.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/DeviceProfile.h"

namespace
{
class DisplayLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeviceProfile profile = DeviceProfile::Defaults();
        profile.maximumFramesPerSecond = 60;
        SetDeviceProfile(profile);
        // The profile is process-wide state, so the reset comes after it is set and method lookups
        // start afresh under the new profile.
        RuntimeMethodSlotBase::ResetAll();
    }
    void TearDown() override
    {
        ResetDeviceProfile();
        RuntimeMethodSlotBase::ResetAll();
    }
    // Tick times of a link on `loop` until `count` ticks have come.
    static std::vector<double> Ticks(NSRunLoop& loop, CADisplayLink* link, size_t count, std::vector<double>& times)
    {
        // The link's callback must append to `times`, or this loop never ends: with an infinite
        // deadline only a tick can bring the count up.
        while (times.size() < count)
            loop.RunOnce(NSDefaultRunLoopMode, INFINITY);
        link->Invalidate();
        return times;
    }
};

TEST_F(DisplayLinkTest, TicksOnTheRefreshGridAtTheRateAsked)
{
    // Each period is a whole number of 1/60 s refreshes. A preferred 20 gives 60/20 = 3 refreshes,
    // 45 gives 1.33, cut to 1, and 240 cannot go below 1. With no preferred rate the frame
    // interval counts refreshes, so 3 gives 1/20 s.
    const struct
    {
        int64_t preferred;
        int64_t interval;
        double period;
    } rows[] = {{0, 1, 1.0 / 60}, {60, 1, 1.0 / 60}, {30, 1, 1.0 / 30}, {20, 1, 1.0 / 20}, {45, 1, 1.0 / 60}, {240, 1, 1.0 / 60}, {0, 3, 1.0 / 20}};
    for (const auto& row : rows)
    {
        NSRunLoop loop;
        loop.SetClock(NSRunLoop::Clock::kVirtual);
        std::vector<double> times;
        NSRef<CADisplayLink> link = CADisplayLink::DisplayLinkWithTarget([&](CADisplayLink* l) { times.push_back(l->Timestamp()); });
        EXPECT_TRUE(link->SetPreferredFramesPerSecond(row.preferred));
        link->SetFrameInterval(row.interval);
        link->AddToRunLoop(loop, NSRunLoopCommonModes);
        Ticks(loop, link.Get(), 5, times);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_NEAR(times[i] - times[i - 1], row.period, 1e-9) << row.preferred << "/" << row.interval;
        // The virtual clock starts at zero, and the first tick comes one full period after the
        // link is added, not at once.
        EXPECT_NEAR(times[0], row.period, 1e-9);
        EXPECT_EQ(link->TickCount(), 5u);
    }
}

TEST_F(DisplayLinkTest, PacedByTheMonotonicClock)
{
    NSRunLoop loop;
    std::vector<double> times;
    NSRef<CADisplayLink> link = CADisplayLink::DisplayLinkWithTarget([&](CADisplayLink* l) { times.push_back(l->Timestamp()); });
    link->SetPreferredFramesPerSecond(30);
    // Read before the link is added, so the measured span includes the whole wait for the first
    // tick.
    const double start = loop.Now();
    link->AddToRunLoop(loop, NSRunLoopCommonModes);
    Ticks(loop, link.Get(), 4, times);
    // Four ticks of a 30 Hz link cannot come before 4/30 s have passed.
    EXPECT_GE(loop.Now() - start, 4.0 / 30 - 1e-3);
    EXPECT_GE(times.front() - start, 1.0 / 30 - 1e-6);
}

TEST_F(DisplayLinkTest, PausedLinksSkipTicksAndAnInvalidatedOneEndsInItsTick)
{
    NSRunLoop loop;
    loop.SetClock(NSRunLoop::Clock::kVirtual);
    int ticks = 0;
    NSRef<CADisplayLink> link = CADisplayLink::DisplayLinkWithTarget([&](CADisplayLink* l) {
        if (++ticks == 3)
            l->Invalidate(); // from inside its own tick
    });
    link->AddToRunLoop(loop, NSRunLoopCommonModes);
    loop.RunOnce(NSDefaultRunLoopMode, INFINITY); // the clock moves to the first tick, which runs
    EXPECT_EQ(ticks, 1);
    EXPECT_DOUBLE_EQ(loop.Now(), 1.0 / 60);
    link->SetPaused(true);
    loop.RunOnce(NSDefaultRunLoopMode, 10.0); // nothing due but the deadline
    // The clock already stands at the 10.0 deadline, so this run must neither tick nor move it.
    loop.RunOnce(NSDefaultRunLoopMode, 10.0);
    EXPECT_EQ(ticks, 1);
    EXPECT_DOUBLE_EQ(loop.Now(), 10.0);
    link->SetPaused(false);
    // Ten runs are more than the two remaining ticks need, so a tick after the invalidation would
    // push the count past 3.
    for (int i = 0; i < 10; ++i)
        loop.RunOnce(NSDefaultRunLoopMode, 20.0);
    EXPECT_EQ(ticks, 3) << "no burst of missed ticks after the pause, and none after the invalidation";
    EXPECT_FALSE(link->IsValid());
    EXPECT_EQ(link->RetainCount(), 1) << "the loop let go of it";
}

TEST_F(DisplayLinkTest, PreferredFramesPerSecondExistsFromVersion10)
{
    DeviceProfile profile = GetDeviceProfile();
    profile.systemVersion = "9.3";
    SetDeviceProfile(profile);
    RuntimeMethodSlotBase::ResetAll();
    EXPECT_FALSE(CADisplayLink::InstancesRespondToSelector("setPreferredFramesPerSecond:"));
    // A null target will do here because the link is never added to a loop.
    NSRef<CADisplayLink> link = CADisplayLink::DisplayLinkWithTarget(nullptr);
    EXPECT_FALSE(link->SetPreferredFramesPerSecond(30));
    EXPECT_EQ(link->PreferredFramesPerSecond(), 0);
    profile.systemVersion = "10.0";
    SetDeviceProfile(profile);
    RuntimeMethodSlotBase::ResetAll();
    // The link was created under 9.3, yet it answers for 10.0: availability follows the current
    // profile, not the one at creation.
    EXPECT_TRUE(link->RespondsToSelector("setPreferredFramesPerSecond:"));
}
} // namespace
