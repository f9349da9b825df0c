// OndrelEngine.Time against the time manager on a settable clock: both time holders, the
// narrowing of the 64-bit clocks, the time-scale limits and real time since start-up.
#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using OndrelEngine::Time;

// The tests drive a real TimeManager from a clock they set by hand, and check that the script's
// Time getters agree with it. This variable is the clock's reading in seconds, which
// ReadTimeApiClock hands to the manager. SetUp installs the clock and registers a fresh manager,
// and Frame moves the reading and then updates the manager. Tests that need no frame set the
// reading directly.
double g_TimeApiNow = 0.0;
double ReadTimeApiClock()
{
    return g_TimeApiNow;
}

class TimeApi : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness;
    TimeManager* time = nullptr;
    TimeManagerClock previousClock = nullptr;

    // The clock is installed and zeroed before the manager is reset, so its start time is 0 and
    // not a reading left by an earlier test.
    void SetUp() override
    {
        previousClock = SetTimeManagerClock(&ReadTimeApiClock);
        g_TimeApiNow = 0.0;
        time = static_cast<TimeManager*>(Object::Produce(&ClassType::TimeManager, &ClassType::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(time, nullptr);
        time->Reset();
        SetGameManager(kTimeManagerIndex, time);
        time->ResetTime(true);
    }
    // The manager is unregistered before it is deleted, so the global slot never points at a freed
    // object.
    void TearDown() override
    {
        SetGameManager(kTimeManagerIndex, nullptr);
        DeleteObjectInternal(time);
        SetTimeManagerClock(previousClock);
    }
    void Frame(double now)
    {
        // The reading has to move first, because Update takes the time from the clock.
        g_TimeApiNow = now;
        time->Update();
    }
};

TEST_F(TimeApi, GettersReadTheActiveHolder)
{
    Frame(0.0);
    Frame(0.1);
    Frame(0.15);
    EXPECT_EQ(Time::get_time(), static_cast<float>(time->GetCurTime()));
    EXPECT_EQ(Time::get_deltaTime(), time->GetDeltaTime());
    EXPECT_EQ(Time::get_unscaledTime(), static_cast<float>(time->GetUnscaledTime()));
    EXPECT_EQ(Time::get_unscaledDeltaTime(), time->GetUnscaledDeltaTime());
    EXPECT_GT(Time::get_deltaTime(), 0.0f);

    // During a fixed step the same getters give the fixed holder's values.
    const float frameDelta = Time::get_deltaTime();
    // The jump from 0.15 to 1.0 leaves 0.85 seconds to catch up, so that a fixed step is due.
    Frame(1.0);
    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_EQ(Time::get_deltaTime(), time->GetFixedDeltaTime());
    EXPECT_EQ(Time::get_time(), static_cast<float>(time->GetFixedCurTime()));
    EXPECT_NE(Time::get_time(), static_cast<float>(time->GetDynamicCurTime()));
    // Runs the remaining fixed steps. When StepFixedTime returns false the getters are back on the
    // frame's holder.
    while (time->StepFixedTime())
    {
    }
    EXPECT_EQ(Time::get_time(), static_cast<float>(time->GetDynamicCurTime()));
    EXPECT_NE(Time::get_deltaTime(), frameDelta);

    // Mathf.SmoothDamp's five-argument form steps by Time.deltaTime.
    float v1 = 0.0f, v2 = 0.0f;
    // Comparing bits allows no rounding difference. Each call has its own velocity, because
    // SmoothDamp updates it through the reference.
    EXPECT_EQ(std::bit_cast<uint32_t>(OndrelEngine::Mathf::SmoothDamp(0.0f, 10.0f, v1, 0.3f, 100.0f)),
        std::bit_cast<uint32_t>(OndrelEngine::Mathf::SmoothDamp(0.0f, 10.0f, v2, 0.3f, 100.0f, Time::get_deltaTime())));
}

TEST_F(TimeApi, TimeScaleLimits)
{
    struct Case
    {
        float value;
        bool accepted;
    };
    const Case cases[] = {
        {100.0f, true},
        {0.0f, true},
        {0.5f, true},
        {100.0001f, false},
        {-0.5f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Starting from 2, a value not in the table, makes a refused set visible as an unchanged
        // scale.
        Time::set_timeScale(2.0f);
        // Cleared for each case, so the count below is that case's alone.
        harness.Log().Clear();
        Time::set_timeScale(c.value);
        EXPECT_EQ(Time::get_timeScale(), c.accepted ? c.value : 2.0f);
        // Reported once, by the time manager.
        EXPECT_EQ(harness.Log().Count("Time.timeScale is out of range. Needs to be between 0 and 100."), c.accepted ? 0u : 1u);
    }
}

TEST_F(TimeApi, RealtimeIsMeasuredInDoublesThenNarrowed)
{
    // After ten days the difference of two large clock readings still comes out exact.
    g_TimeApiNow = 864000.0;
    // Makes the present reading the new zero point, so a clock at 864001.25 gives 1.25.
    time->ResetTime(true);
    g_TimeApiNow = 864000.0 + 1.25;
    EXPECT_EQ(Time::get_realtimeSinceStartup(), 1.25f);
    g_TimeApiNow = 864000.0 + 1e6 + 0.1;
    // Floats near a million are 0.0625 apart, so 1000000.1 narrows to 1000000.125. The expected
    // value is rounded the same way.
    EXPECT_EQ(Time::get_realtimeSinceStartup(), static_cast<float>(1e6 + 0.1));
}

TEST_F(TimeApi, WithoutATimeManagerEveryReadingIsZero)
{
    SetGameManager(kTimeManagerIndex, nullptr);
    EXPECT_EQ(Time::get_time(), 0.0f);
    EXPECT_EQ(Time::get_timeScale(), 0.0f);
    Time::set_timeScale(3.0f);
    EXPECT_EQ(Time::get_realtimeSinceStartup(), 0.0f);
    SetGameManager(kTimeManagerIndex, time);
    // The scale is 1 and not 3, so the set made without a manager was dropped and not kept for
    // later.
    EXPECT_EQ(Time::get_timeScale(), 1.0f);
}
} // namespace
