/*
 * Steps a TimeManager through frames whose clock readings come from a global the tests set, so
 * each advance can be checked against a known number. The fixture installs the fake clock, makes
 * managers with reset values and deletes them afterwards. A frame sets the clock, calls Update,
 * then calls StepFixedTime until it returns false, because that last call hands the current time
 * back from the fixed clock to the dynamic one. The remaining tests cover the stored fields and
 * their repair on load, the limits of the time scale, and the delayed-call and wind callers that
 * read the time.
 */
#include "Runtime/Input/TimeManager.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
// Shared by the whole test program, so SetUp puts it back to 0 before it makes a manager.
double g_FakeNow = 0.0;
// Installed by address and called without arguments, so the reading has to live in a global.
double ReadFakeClock()
{
    return g_FakeNow;
}

// Gives ObjectTransferVia the type name under which a TimeManager is stored; StoredSettings
// returns the same name from GetTypeString, so both write the same kind of data.
struct TimeManagerTypeName
{
    static constexpr const char* kTypeName = "TimeManager";
};
using StoredTimeManager = ObjectTransferVia<TimeManagerTypeName>;

// Stored data of the four fields, any of which may be left out.
struct StoredSettings
{
    // These are the values a manager has after Reset, so a test only has to change the ones it is
    // about.
    float values[4] = {0.02f, 0.33333334f, 1.0f, 0.03f};
    // A false entry keeps that field out of the stored data altogether, which is not the same as
    // storing a zero.
    bool present[4] = {true, true, true, true};
    static const char* GetTypeString() { return "TimeManager"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Index i ties together the value, its presence flag and its name. The names must stay
        // those TimeManager transfers, or the stored fields would not reach it.
        static const char* const kNames[4] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum Particle Timestep"};
        for (int i = 0; i < 4; ++i)
            if (present[i])
                transfer.Transfer(values[i], kNames[i]);
    }
};

// Owns every manager a test gets from Make. m_Classes is a member so that the class registration
// outlives TearDown, where the managers are deleted; GoogleTest destroys the fixture only after
// that.
class TimeManagerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // class table and m_Time without checking them again.
        ASSERT_TRUE(m_Classes.IsIndexed());
        m_PreviousClock = SetTimeManagerClock(&ReadFakeClock);
        g_FakeNow = 0.0;
        m_Time = Make();
        ASSERT_NE(m_Time, nullptr);
    }
    void TearDown() override
    {
        // Emptied before the managers are deleted, so the table never holds a pointer to a deleted
        // one; the wind test registers m_Time there.
        ClearGameManagerTable();
        for (TimeManager* manager : m_Made)
            DeleteObjectInternal(manager);
        // The clock is global too; without this, later tests in the program would go on reading
        // g_FakeNow.
        SetTimeManagerClock(m_PreviousClock);
    }
    // Returns a manager with reset values, or null if it could not be produced. The fixture keeps
    // ownership through m_Made, so a test must not delete the result.
    TimeManager* Make()
    {
        TimeManager* manager = RegisteredClassesScope::Produce<TimeManager>(ClassType::TimeManager);
        if (manager == nullptr)
            return nullptr;
        manager->Reset();
        m_Made.push_back(manager);
        return manager;
    }
    // One frame at clock t: the time update, then every due fixed step (their count returned).
    int Frame(double t, std::vector<double>* fixedTimes = nullptr)
    {
        g_FakeNow = t;
        m_Time->Update();
        int steps = 0;
        // Each true result has moved the fixed clock on by one step and made it the current one;
        // the false result that ends the loop makes the dynamic clock current again.
        while (m_Time->StepFixedTime())
        {
            ++steps;
            // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
            // that returns void.
            EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
            EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFixedCurTime());
            if (fixedTimes != nullptr)
                fixedTimes->push_back(m_Time->GetFixedCurTime());
            // Stops a loop that would otherwise never end. Leaving here skips the call that
            // returns false, so the fixed clock is still current and the check after the loop
            // reports it.
            if (steps > 100000)
                break;
        }
        EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
        EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetDynamicCurTime());
        return steps;
    }
    // Reset at clock 0, then the two frames that follow every reset: no advance, then 0.02 x scale.
    void StartClock()
    {
        g_FakeNow = 0.0;
        m_Time->ResetTime(true);
        // Also runs the fixed step that is due at time 0, so later tests count only the steps
        // after it.
        Frame(0.0);
        // The clock moves 0.1 s but game time only 0.02 s at scale 1. The fixed step at 0.02 runs
        // here as well, which leaves both clocks level.
        Frame(0.1);
    }

    RegisteredClassesScope m_Classes;
    TimeManagerClock m_PreviousClock = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<TimeManager*> m_Made;
};
} // namespace

TEST_F(TimeManagerTest, FactoryResetAndFourFieldsInEveryTransferKind)
{
    // Goes through the general factory with a label of its own, to show that the object keeps the
    // label it was created with. It is not in m_Made, so the test deletes it itself.
    Object* produced = Object::Produce(&ClassType::TimeManager, &ClassType::TimeManager, 0, kMemRenderer, kCreateObjectDefault);
    ASSERT_NE(produced, nullptr);
    EXPECT_EQ(produced->GetMemoryLabel().identifier, kMemRenderer.identifier);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(produced) % 16, 0u);
    EXPECT_STREQ(produced->GetType()->className, "TimeManager");
    EXPECT_EQ(produced->GetType()->persistentTypeID, 5);
    EXPECT_STREQ(produced->GetType()->module, "Core");
    DeleteObjectInternal(produced);

    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetMaximumTimestep(), 0.33333334f);
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
    EXPECT_EQ(m_Time->GetMaximumParticleTimestep(), 0.03f);

    StoredTimeManager out{m_Time};
    StoredObject stored = Store(out);
    const char* const kNames[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum Particle Timestep"};
    // Walks the children in stored order, so a renamed, moved or added field fails here.
    TypeTreeCursor field = stored.tree.Root().Children();
    for (const char* name : kNames)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        EXPECT_STREQ(field.Type(), "float");
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
    // Four floats of 4 bytes each, with no padding and nothing else stored.
    EXPECT_EQ(stored.bytes.size(), 16u);

    // The binary and the checked reader bring the values back; remapping touches nothing.
    m_Time->SetTimeScale(2.5f);
    // 2.5 differs from the reset scale of 1, so a fresh manager that shows it can only have got it
    // from the stored bytes.
    StoredTimeManager changed{m_Time};
    const std::vector<uint8_t> bytes = WriteBytes(changed);
    TimeManager* binary = Make();
    StoredTimeManager binaryIn{binary};
    ReadBytes<BinaryReadTransfer>(bytes, binaryIn);
    EXPECT_EQ(binary->GetTimeScale(), 2.5f);
    StoredObject storedChanged = Store(changed);
    TimeManager* checked = Make();
    StoredTimeManager checkedIn{checked};
    CheckedRead(storedChanged.tree, storedChanged.bytes, checkedIn);
    EXPECT_EQ(checked->GetTimeScale(), 2.5f);
    ReferenceRemapTransfer remap(0, true);
    checked->TransferRemapPPtr(remap);
    EXPECT_EQ(checked->GetTimeScale(), 2.5f);
}

TEST_F(TimeManagerTest, StoredValuesAreRepairedAfterLoading)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        float stored[4]; // fixed, maximum allowed, scale, maximum particle
        float expected[4];
    };
    // The fixed step is held to 0.0001 to 10 and the scale to 0 to 100, while NaN falls back to
    // the reset value. Both maximums are then raised to at least the repaired step: an infinite
    // step becomes 10, which lifts maximums of 1 and 0.03 to 10. Comparing them with the
    // unrepaired step would leave them infinite.
    const Case cases[] = {
        {"fixed step 0", {0.0f, 0.33333334f, 1.0f, 0.03f}, {0.0001f, 0.33333334f, 1.0f, 0.03f}},
        {"maximum below the fixed step", {0.02f, 0.01f, 1.0f, 0.005f}, {0.02f, 0.02f, 1.0f, 0.02f}},
        {"NaN everywhere", {kNaN, kNaN, kNaN, kNaN}, {0.02f, 0.33333334f, 1.0f, 0.03f}},
        {"infinite fixed step", {kInf, 1.0f, 1.0f, 0.03f}, {10.0f, 10.0f, 1.0f, 10.0f}},
        {"negative values", {-kInf, -1.0f, -2.0f, -0.5f}, {0.0001f, 0.0001f, 0.0f, 0.0001f}},
        {"scale too large", {0.02f, 0.33333334f, 250.0f, 0.03f}, {0.02f, 0.33333334f, 100.0f, 0.03f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredSettings settings;
        for (int i = 0; i < 4; ++i)
            settings.values[i] = c.stored[i];
        StoredObject stored = Store(settings);
        TimeManager* loaded = Make();
        StoredTimeManager in{loaded};
        CheckedRead(stored.tree, stored.bytes, in);
        // Same order as a real load: the fields are read first, then AfterLoad and
        // CheckConsistency work on what was read.
        loaded->AfterLoad(0);
        loaded->CheckConsistency();
        EXPECT_EQ(loaded->GetFixedDeltaTime(), c.expected[0]);
        EXPECT_EQ(loaded->GetMaximumTimestep(), c.expected[1]);
        EXPECT_EQ(loaded->GetTimeScale(), c.expected[2]);
        EXPECT_EQ(loaded->GetMaximumParticleTimestep(), c.expected[3]);
        // The fixed clock's derived values follow the repaired step.
        loaded->ResetTime(true);
        EXPECT_FLOAT_EQ(loaded->GetFixedUnscaledDeltaTime(), c.expected[0]);
    }

    // Fields missing from the stored data keep their reset values.
    StoredSettings partial;
    // Above the particle maximum's reset value of 0.03, so the field that is left out still has to
    // be raised after loading.
    partial.values[0] = 0.05f;
    partial.present[2] = false;
    partial.present[3] = false;
    StoredObject stored = Store(partial);
    TimeManager* loaded = Make();
    StoredTimeManager in{loaded};
    CheckedRead(stored.tree, stored.bytes, in);
    loaded->CheckConsistency();
    EXPECT_EQ(loaded->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(loaded->GetTimeScale(), 1.0f);
    EXPECT_EQ(loaded->GetMaximumParticleTimestep(), 0.05f); // raised to the fixed step
}

TEST_F(TimeManagerTest, AfterResetOneFixedStepIsDueAtTimeZero)
{
    // A start other than 0 shows that times count from the reset and not from the clock's own
    // zero.
    g_FakeNow = 7.0;
    m_Time->ResetTime(true);
    EXPECT_TRUE(m_Time->IsFixedStepDue());
    // ResetTime(true) leaves the delta at one fixed step, whose inverse is 1 / 0.02 = 50.
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    // The step at time 0 uses up the only one due, so the next call has nothing left to do.
    EXPECT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->GetFixedCurTime(), 0.0);
    EXPECT_FALSE(m_Time->IsFixedStepDue());
    EXPECT_FALSE(m_Time->StepFixedTime());

    // The first frame after a reset only counts.
    g_FakeNow = 9.0;
    // The clock went from 7 to 9: the unscaled delta and the real time show 2 s, while game time
    // stays at 0.
    m_Time->Update();
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
    EXPECT_EQ(m_Time->GetRenderFrameCount(), 1);
    EXPECT_EQ(m_Time->GetDynamicCurTime(), 0.0);
    EXPECT_FLOAT_EQ(m_Time->GetDynamicUnscaledDeltaTime(), 2.0f);
    EXPECT_DOUBLE_EQ(m_Time->GetRealtimeSinceStartup(), 2.0);

    // With false, the delta and its inverse are both 0 instead of one fixed step.
    m_Time->ResetTime(false);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 0.0f);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
}

TEST_F(TimeManagerTest, LongFrameIsCappedAndTheFixedLoopCatchesUpInWholeSteps)
{
    StartClock();
    EXPECT_NEAR(m_Time->GetDynamicCurTime(), 0.02, 1e-9);
    EXPECT_EQ(m_Time->GetSmoothDeltaTime(), m_Time->GetDeltaTime()); // smoothing restarts after the pause

    std::vector<double> fixedTimes;
    // Game time goes from 0.02 to about 0.3533, because the 2 s are capped at 0.33333334. The
    // fixed clock stands at 0.02, so the steps at 0.04, 0.06 and so on up to 0.34 are due, which
    // makes 16.
    const int steps = Frame(2.1, &fixedTimes); // 2 s of real time
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.33333334f);
    EXPECT_EQ(steps, 16);
    for (size_t i = 1; i < fixedTimes.size(); ++i)
        EXPECT_NEAR(fixedTimes[i] - fixedTimes[i - 1], 0.02, 1e-6);
    EXPECT_LE(fixedTimes.back(), m_Time->GetDynamicCurTime());
    EXPECT_GT(fixedTimes.back() + 0.02, m_Time->GetDynamicCurTime());
    EXPECT_FLOAT_EQ(m_Time->GetFixedUnscaledDeltaTime(), 0.02f);

    // The remainder carries over: 0.01 s later the next step is due.
    EXPECT_EQ(Frame(2.11), 1);
    EXPECT_EQ(Frame(2.111), 0);
}

TEST_F(TimeManagerTest, ZeroScaleFreezesGameTimeWhileRealTimeRuns)
{
    StartClock();
    m_Time->SetTimeScale(0.0f);
    const double frozen = m_Time->GetDynamicCurTime();
    // The last reading is only 0.0000001 s after the one before, to show that the unscaled delta
    // reports the real gap however small it is.
    for (double t : {0.2, 0.3, 0.3000001})
    {
        EXPECT_EQ(Frame(t), 0);
        EXPECT_EQ(m_Time->GetDynamicCurTime(), frozen);
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
        // With a delta of 0 the inverse is 1 here and not infinite; right after ResetTime(false)
        // it is 0.
        EXPECT_EQ(m_Time->GetInvDeltaTime(), 1.0f);
        EXPECT_NEAR(m_Time->GetUnscaledTime(), t, 1e-9);
        EXPECT_FALSE(m_Time->IsFixedStepDue());
    }
    EXPECT_NEAR(m_Time->GetDynamicUnscaledDeltaTime(), 0.0000001, 1e-9);
}

TEST_F(TimeManagerTest, FramesCloserThanTheMinimumStillAdvanceItTimesTheScale)
{
    StartClock();
    m_Time->SetTimeScale(2.0f);
    const double before = m_Time->GetDynamicCurTime();
    // The clock moves 0.000001 s, less than the minimum of 0.00001 s, so the minimum is used:
    // 0.00001 x 2 = 0.00002.
    Frame(0.1 + 0.000001);
    EXPECT_NEAR(m_Time->GetDynamicCurTime() - before, 0.00002, 1e-12);
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 1.0f / m_Time->GetDeltaTime());
    Frame(0.1 + 0.000001); // the clock did not move at all
    EXPECT_NEAR(m_Time->GetDynamicCurTime() - before, 0.00004, 1e-12);
}

TEST_F(TimeManagerTest, ScalesNearOneFollowTheClockExactlyOthersScaleTheFloatElapsed)
{
    struct Case
    {
        float scale;
        double expectedAdvance; // for 0.125 s of real time
        double tolerance;
    };
    // Scaling 0.125 by 1.0000005 would add about 0.00000006, far more than the tolerance of 1e-12,
    // so the first case fails if the scale is applied at all. The others allow for the rounding of
    // the elapsed time to float.
    const Case cases[] = {
        {1.0000005f, 0.125, 1e-12},    // the exact path: no scaling at all
        {1.5f, 0.1875, 2e-8},         // old + float(elapsed) x 1.5
        {0.5f, 0.0625, 2e-8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        StartClock();
        m_Time->SetTimeScale(c.scale);
        // Measured from here, because the frames in StartClock may have run at the scale of the
        // case before.
        const double before = m_Time->GetDynamicCurTime();
        Frame(0.225);
        EXPECT_NEAR(m_Time->GetDynamicCurTime() - before, c.expectedAdvance, c.tolerance);
        EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 0.125, 1e-6);
    }
}

TEST_F(TimeManagerTest, TimeScaleOutsideZeroToHundredIsRefusedAndReported)
{
    const char* const kMessage = "Time.timeScale is out of range. Needs to be between 0 and 100.";
    struct Case
    {
        float scale;
        bool accepted;
    };
    // Both ends of the range are accepted. NaN is neither below 0 nor above 100, so a check
    // written as two rejecting comparisons would let it through.
    const Case cases[] = {{0.0f, true}, {100.0f, true}, {3.0f, true}, {100.01f, false}, {-0.5f, false},
        {std::numeric_limits<float>::quiet_NaN(), false}, {std::numeric_limits<float>::infinity(), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        // A known accepted scale, so a refused value shows up as 7 left in place. It is set before
        // the capture starts, which then sees only the call under test.
        m_Time->SetTimeScale(7.0f);
        ConsoleCapture capture;
        m_Time->SetTimeScale(c.scale);
        EXPECT_EQ(m_Time->GetTimeScale(), c.accepted ? c.scale : 7.0f);
        EXPECT_EQ(capture.console.find(kMessage) != std::string::npos, !c.accepted);
    }
}

TEST_F(TimeManagerTest, AfterALevelLoadOneFrameStandsStillThenOneAdvancesTheShortStep)
{
    StartClock();
    m_Time->SetTimeScale(1.5f);
    double t = 0.1;
    // Runs game time well away from 0, so the time since the load cannot be mistaken for the total
    // time.
    while (m_Time->GetDynamicCurTime() < 12.5)
        Frame(t += 0.25);
    const double loadedAt = m_Time->GetDynamicCurTime();
    m_Time->DidLoadLevel();
    const int32_t frames = m_Time->GetFrameCount();

    // The frame is counted although game time stays where it was when the level loaded.
    Frame(t += 0.25);
    EXPECT_EQ(m_Time->GetFrameCount(), frames + 1);
    EXPECT_EQ(m_Time->GetDynamicCurTime(), loadedAt);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.0, 1e-12);
    Frame(t += 0.25);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.02 * 1.5, 1e-9);

    // A pause change likewise makes the next advancing frame a short one.
    m_Time->DidChangePause(true);
    const double before = m_Time->GetDynamicCurTime();
    // 5 s pass on the clock, but the frame advances 0.02 x 1.5 = 0.03.
    Frame(t += 5.0);
    EXPECT_NEAR(m_Time->GetDynamicCurTime() - before, 0.03, 1e-9);
}

TEST_F(TimeManagerTest, ServesTheDelayedCallClockAndTheTreeWindTimeSource)
{
    // With no manager registered the lookup gives null and the wind time is 0, so callers need no
    // manager to ask for it.
    EXPECT_EQ(GetTimeManagerIfExists(), nullptr);
    EXPECT_EQ(GetTimeManagerCurTimeForWind(), 0.0f);
    SetGameManager(kTimeManagerIndex, m_Time);
    ASSERT_EQ(GetTimeManager(), m_Time);

    StartClock();
    Frame(0.2);
    IDelayedCallClock& clock = *m_Time;
    EXPECT_EQ(clock.GetFrameTime(), m_Time->GetDynamicCurTime());
    EXPECT_EQ(clock.GetCurTime(), m_Time->GetDynamicCurTime());
    EXPECT_EQ(clock.GetFixedTime(), m_Time->GetFixedCurTime());
    // Two frames from StartClock and the one at 0.2.
    EXPECT_EQ(clock.GetFrameCount(), 3);
    EXPECT_EQ(GetTimeManagerCurTimeForWind(), static_cast<float>(m_Time->GetDynamicCurTime()));

    // During a fixed step the active clock is the fixed one.
    g_FakeNow = 0.5;
    // Update and StepFixedTime are called directly, because Frame would run all due steps before
    // the clocks could be compared. Game time goes from 0.12 to 0.42, so the first step lies well
    // short of it.
    m_Time->Update();
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(clock.GetCurTime(), clock.GetFixedTime());
    EXPECT_LT(clock.GetCurTime(), clock.GetFrameTime());
    while (m_Time->StepFixedTime())
    {
    }
    EXPECT_EQ(clock.GetCurTime(), clock.GetFrameTime());
}
