/*
 * Runs a DelayedCallManager against a hand-set clock and checks which callbacks and clean-ups it
 * fires, when and in what order. The callbacks append their tag to one global event log; the
 * fixture's Call schedules them with a shared clean-up, and Pass empties the log, runs one Update
 * with a mask and returns what was logged. Time moves only when a test writes to the clock. Events
 * fired outside Pass, by cancelling or clearing, are read from the log directly, after the test
 * has emptied it.
 */
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"

namespace
{
using Events = std::vector<std::string>;
// The callbacks are plain function pointers with no access to the fixture, so they report through
// this global; SetUp empties it for each test.
Events g_Calls;

class FakeClock : public IDelayedCallClock
{
public:
    double GetFixedTime() override { return fixedTime; }
    double GetFrameTime() override { return frameTime; }
    double GetCurTime() override { return curTime; }
    int32_t GetFrameCount() override { return frame; }
    void SetAll(double t)
    {
        fixedTime = frameTime = curTime = t;
    }

    double fixedTime = 0, frameTime = 0, curTime = 0;
    int32_t frame = 0;
};

int32_t Record(Object*, void* userData)
{
    g_Calls.push_back(static_cast<const char*>(userData));
    return 1;
}
int32_t RecordKeep(Object*, void* userData)
{
    g_Calls.push_back(std::string(static_cast<const char*>(userData)) + "(keep)");
    return 0;
}
void Cleanup(void* userData)
{
    g_Calls.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}

class DelayedCallTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        m_Manager = static_cast<DelayedCallManager*>(
            Object::Produce(&ClassType::DelayedCallManager, &ClassType::DelayedCallManager, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->SetClock(&m_Clock);
        m_Target = MakeTarget();
        g_Calls.clear();
    }
    void TearDown() override
    {
        ClearGameManagerTable();
        for (int32_t id : m_Objects)
        {
            // Tests delete some targets themselves, so the ids are looked up again here; a stored
            // pointer could refer to an object already gone.
            if (Object* o = GetInstanceIDMap()->Find(id))
                DeleteObjectInternal(o);
        }
        DeleteObjectInternal(m_Manager);
        CleanupObjectClass();
    }
    int32_t MakeTarget()
    {
        // Any live object will do as the object a call serves.
        Object* o = Object::Produce(&ClassType::DelayedCallManager, &ClassType::DelayedCallManager, 0, kMemManager, kCreateObjectDefault);
        m_Objects.push_back(o->GetInstanceID());
        return o->GetInstanceID();
    }
    // An id of 0 stands for m_Target. The tag is passed on as a bare pointer, and the tests use
    // string literals, which outlive any scheduled call.
    void Call(const char* tag, int32_t mode, float delay, float repeat = 0.0f, DelayedCallManager::Callback cb = &Record, int32_t id = 0)
    {
        m_Manager->CallDelayed(cb, id != 0 ? id : m_Target, const_cast<char*>(tag), &Cleanup, mode, delay, repeat);
    }
    Events Pass(int32_t mask)
    {
        g_Calls.clear();
        m_Manager->Update(mask);
        return g_Calls;
    }

    FakeClock m_Clock;
    DelayedCallManager* m_Manager = nullptr;
    int32_t m_Target = 0;
    std::vector<int32_t> m_Objects;
};
} // namespace

TEST_F(DelayedCallTest, ClockRuleAndMasks)
{
    // fixed 1, frame 2, current 3; delay 0.5 -> due at base + 0.5
    const struct
    {
        int32_t mode;
        double due;
    } cases[] = {{1, 1.5}, {2, 2.5}, {3, 1.5}, {4, 3.5}, {16, 3.5}, {32, 3.5}};
    // Bit 0 picks the fixed time even beside bit 1 (mode 3: 1 + 0.5 = 1.5), bit 1 without it the
    // frame time (2 + 0.5), and modes 4, 16 and 32 the current time (3 + 0.5).
    for (const auto& c : cases)
    {
        m_Clock.fixedTime = 1;
        m_Clock.frameTime = 2;
        m_Clock.curTime = 3;
        Call("x", c.mode, 0.5f);
        // Only the current time moves here. For mode 1 the fixed time stays at 1, below the due
        // 1.5, yet the call runs, so a pass compares due times with the current time.
        m_Clock.curTime = c.due - 0.01;
        EXPECT_TRUE(Pass(0x7F).empty()) << c.mode;
        m_Clock.curTime = c.due;
        EXPECT_EQ(Pass(c.mode == 3 ? 2 : c.mode), (Events{"x", "cleanup x"})) << c.mode;
    }

    // Mode 32 with delay -1: only the end-of-frame pass runs it, at once.
    Call("eof", 32, -1.0f);
    for (int32_t mask : {1, 2, 4, 16})
        EXPECT_TRUE(Pass(mask).empty()) << mask;
    EXPECT_EQ(Pass(32), (Events{"eof", "cleanup eof"}));

    // A one-shot callback answering 0 keeps its clean-up from running.
    Call("k", 2, 0.0f, 0.0f, &RecordKeep);
    EXPECT_EQ(Pass(2), (Events{"k(keep)"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, CallsMadeDuringAPassOrForTheNextFrameWait)
{
    static DelayedCallTest* s_Test;
    // Only a lambda without captures converts to the callback's function type, so it reaches the
    // fixture through a static.
    s_Test = this;
    m_Clock.SetAll(5);
    m_Clock.frame = 10;
    // A callback that schedules another due call: it waits for the next eligible pass.
    Call("outer", 2, 0.0f, 0.0f, [](Object*, void*) -> int32_t {
        g_Calls.push_back("outer");
        s_Test->Call("inner", 2, 0.0f);
        return 0;
    });
    EXPECT_EQ(Pass(2), (Events{"outer"}));
    EXPECT_EQ(Pass(2), (Events{"inner", "cleanup inner"}));

    // Mode 10, delay 0, made in frame 10: never in frame 10, in the first per-frame pass of 11.
    Call("frame", 10, 0.0f);
    EXPECT_TRUE(Pass(2).empty());
    EXPECT_TRUE(Pass(2).empty());
    m_Clock.frame = 11;
    EXPECT_EQ(Pass(2), (Events{"frame", "cleanup frame"}));
}

TEST_F(DelayedCallTest, RepeatingCallsRunOncePerEligiblePass)
{
    // 0.35 s behind with a 0.1 s rate: one run per pass, the time moving 0.1 each time.
    m_Clock.SetAll(0);
    Call("r", 2, 0.0f, 0.1f);
    m_Clock.SetAll(0.35);
    int runs = 0;
    for (int pass = 0; pass < 8; ++pass)
    {
        // Record answers 1, but a repeating call stays scheduled and gets no clean-up, so a pass
        // logs at most the one "r".
        const Events e = Pass(2);
        ASSERT_LE(e.size(), 1u);
        runs += static_cast<int>(e.size());
        if (e.empty())
            break;
        EXPECT_EQ(e[0], "r");
    }
    EXPECT_EQ(runs, 4); // times 0, 0.1, 0.2, 0.3; 0.4 is later than now
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);

    // With mode bit 3 it also skips the rest of the frame it ran in.
    m_Manager->ClearAll();
    m_Clock.SetAll(0);
    m_Clock.frame = 1;
    Call("f", 10, 0.0f, 0.1f);
    m_Clock.SetAll(0.35);
    m_Clock.frame = 2;
    EXPECT_EQ(Pass(2), (Events{"f"}));
    EXPECT_TRUE(Pass(2).empty());
    m_Clock.frame = 3;
    EXPECT_EQ(Pass(2), (Events{"f"}));

    // Two repeating calls with tiny rates far behind cannot overtake each other within a pass.
    m_Manager->ClearAll();
    m_Clock.SetAll(0);
    Call("a", 2, 0.0f, 0.001f);
    Call("b", 2, 0.0f, 0.001f);
    m_Clock.SetAll(100);
    // At 100 s with a 0.001 s rate about 100,000 runs of each call are overdue; a pass still takes
    // one of each.
    EXPECT_EQ(Pass(2), (Events{"a", "b"}));
    EXPECT_EQ(Pass(2), (Events{"a", "b"}));
}

TEST_F(DelayedCallTest, DeadObjectsNaNDelaysAndCancellation)
{
    m_Clock.SetAll(1);
    const int32_t doomed = MakeTarget();
    Call("dead", 2, 0.0f, 0.0f, &Record, doomed);
    DeleteObjectInternal(GetInstanceIDMap()->Find(doomed));
    // The callback is skipped for a deleted object, but the clean-up still runs so that user data
    // can be released.
    EXPECT_EQ(Pass(2), (Events{"cleanup dead"}));

    Call("never", 2, std::nanf(""));
    m_Clock.SetAll(1e300);
    // A NaN delay makes the due time NaN, and no ordering comparison with NaN is true, so even
    // 1e300 does not reach it. The call stays counted until ClearAll.
    EXPECT_TRUE(Pass(0x7F).empty());
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
    m_Manager->ClearAll();
    m_Clock.SetAll(1);

    Call("one", 2, 5.0f);
    Call("two", 2, 6.0f);
    Call("other", 2, 7.0f, 0.0f, &RecordKeep);
    g_Calls.clear();
    m_Manager->CancelCallDelayed(m_Target, &Record,
        [](void* userData, void*) { return std::string(static_cast<const char*>(userData)) == "two"; }, nullptr);
    EXPECT_EQ(g_Calls, (Events{"cleanup two"}));
    g_Calls.clear();
    // Cancelling removes calls made with either callback without running them, so even the
    // RecordKeep call gets its clean-up.
    m_Manager->CancelCallDelayedEither(m_Target, &Record, &RecordKeep);
    EXPECT_EQ(g_Calls, (Events{"cleanup one", "cleanup other"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, ClearAllRunsKeptCallbacksAndEveryCleanupInTimeOrder)
{
    static DelayedCallTest* s_Test;
    s_Test = this;
    m_Clock.SetAll(0);
    const int32_t doomed = MakeTarget();
    // Bit 6 (64) makes ClearAll run the callback before the clean-up, unless the object is dead.
    // "plain" lacks the bit and gets only its clean-up.
    Call("late", 64, 9.0f);
    Call("plain", 2, 1.0f);
    Call("deadKept", 64, 2.0f, 0.0f, &Record, doomed);
    Call("adds", 64, 3.0f, 0.0f, [](Object*, void* userData) -> int32_t {
        g_Calls.push_back(static_cast<const char*>(userData));
        // Added while ClearAll is running: it gets a clean-up at the very end but its callback
        // does not run, although it has bit 6 and is due at 0.
        s_Test->Call("added", 64, 0.0f);
        // ClearAll ignores this answer: "cleanup adds" is still logged.
        return 0;
    });
    DeleteObjectInternal(GetInstanceIDMap()->Find(doomed));
    g_Calls.clear();
    m_Manager->ClearAll();
    EXPECT_EQ(g_Calls, (Events{"cleanup plain", "cleanup deadKept", "adds", "cleanup adds", "late", "cleanup late", "cleanup added"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, DestroyObjectDelayedUsesTheManagerInSlot8)
{
    SetGameManager(kDelayedCallManagerIndex, m_Manager);
    EXPECT_EQ(GetDelayedCallManager(), m_Manager);
    m_Clock.SetAll(0);
    const int32_t victim = MakeTarget();
    DestroyObjectDelayed(GetInstanceIDMap()->Find(victim), 2.0f);
    // Bit 0 in mode 67 lets a pass with mask 1 run the destruction, due at 0 + 2 = 2: not at 1.9,
    // but at 2.0.
    m_Clock.SetAll(1.9);
    m_Manager->Update(1);
    EXPECT_NE(GetInstanceIDMap()->Find(victim), nullptr);
    m_Clock.SetAll(2.0);
    m_Manager->Update(1);
    EXPECT_EQ(GetInstanceIDMap()->Find(victim), nullptr);

    // Mode 67 includes bit 6: clearing the manager destroys the object too.
    const int32_t second = MakeTarget();
    DestroyObjectDelayed(GetInstanceIDMap()->Find(second), 100.0f);
    m_Manager->ClearAll();
    EXPECT_EQ(GetInstanceIDMap()->Find(second), nullptr);

    // Destroying the manager runs ClearAll and empties its slot.
    Call("bye", 2, 50.0f);
    DelayedCallManager* manager = m_Manager;
    // TearDown deletes m_Manager, so a fresh one takes its place before the old one is deleted
    // here.
    m_Manager = static_cast<DelayedCallManager*>(
        Object::Produce(&ClassType::DelayedCallManager, &ClassType::DelayedCallManager, 0, kMemManager, kCreateObjectDefault));
    g_Calls.clear();
    DeleteObjectInternal(manager);
    EXPECT_EQ(g_Calls, (Events{"cleanup bye"}));
    EXPECT_EQ(GetDelayedCallManager(), nullptr);
}

// Due calls run in time order, and calls due at the same time in the order they were made, whether
// a call goes after every other (the end of the set) or between earlier and later ones.
TEST_F(DelayedCallTest, CallsRunByTimeAndEqualTimesInTheOrderMade)
{
    m_Clock.SetAll(0);
    const struct
    {
        const char* tag;
        float delay;
    } made[] = {{"b1", 2.0f}, {"b2", 2.0f}, {"c1", 3.0f}, {"a1", 1.0f}, {"b3", 2.0f}, {"c2", 3.0f}, {"a2", 1.0f}, {"d1", 4.0f}, {"b4", 2.0f}};
    // "b4" is made last but due at 2, so it must land after "b3" and before "c1", while "d1" goes
    // to the end.
    for (const auto& call : made)
        Call(call.tag, 2, call.delay);
    m_Clock.SetAll(10);
    EXPECT_EQ(Pass(2), (Events{"a1", "cleanup a1", "a2", "cleanup a2", "b1", "cleanup b1", "b2", "cleanup b2", "b3", "cleanup b3", "b4", "cleanup b4",
                           "c1", "cleanup c1", "c2", "cleanup c2", "d1", "cleanup d1"}));
}
