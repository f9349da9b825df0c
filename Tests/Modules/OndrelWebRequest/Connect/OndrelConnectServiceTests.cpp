// The player session tracker on the fake clock: the state rules and the 30-minute gap, play
// time, the preference keys across restarts, the session id generator, the cloud user id's
// sources, the advertising identifier request and the epoch clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "Modules/OndrelWebRequest/Connect/AdsIdRequest.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Core/CallbackArray.h"
#include "Tests/Modules/OndrelWebRequest/Connect/ConnectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace ConnectServiceTest
{
using namespace ConnectTesting;

// One state change as a callback reported it. The managed notice and the session-state list are
// recorded side by side so that a test can compare them entry by entry.
struct Notice
{
    int32_t state;
    uint64_t id;
    uint64_t playTime;
    bool newSession;
};
// The callbacks are plain functions with no context argument, so their records are globals; they
// outlive a test and SetUp has to empty them.
std::vector<Notice> g_Notices;
std::vector<Notice> g_ListNotices;

void RecordManaged(int32_t state, uint64_t id, uint64_t playTime, bool newSession)
{
    g_Notices.push_back(Notice{state, id, playTime, newSession});
}

// The list's callback has no flag for a new session, so false is filled in and comparisons between
// the two records must leave that field out.
void RecordList(int state, uint64_t id, uint64_t playTime)
{
    g_ListNotices.push_back(Notice{state, id, playTime, false});
}

class SessionTrackerTest : public ConnectTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so anything recorded while it sets up is cleared before the test
        // begins.
        ConnectTest::SetUp();
        g_Notices.clear();
        g_ListNotices.clear();
        OndrelConnectService::SetManagedNotice(&RecordManaged);
        EngineCallbackLists::Get().sessionStateChanged.Register(&RecordList);
    }
    void TearDown() override
    {
        // Taken off before the base tears down, so that neither the teardown nor later tests add
        // to this record.
        EngineCallbackLists::Get().sessionStateChanged.Unregister(&RecordList);
        ConnectTest::TearDown();
    }
    // Looks up the tracker at each call. A test that calls Restart() must use this and not a
    // reference kept from before, since the old tracker is replaced.
    OndrelConnectService& Tracker() { return *m_Tracker; }
};

TEST_F(SessionTrackerTest, StateRulesAndTheThirtyMinuteGap)
{
    OndrelConnectService& tracker = Tracker();
    tracker.SetState(OndrelConnectService::kSessionResumed); // ignored while stopped
    tracker.SetState(OndrelConnectService::kSessionPaused);
    EXPECT_EQ(tracker.GetState(), OndrelConnectService::kSessionStopped);
    EXPECT_TRUE(g_Notices.empty());

    tracker.SetState(OndrelConnectService::kSessionStarted);
    const uint64_t first = tracker.GetSessionId();
    EXPECT_NE(first, 0u);
    tracker.SetState(OndrelConnectService::kSessionStarted); // the same state again: ignored
    EXPECT_EQ(g_Notices.size(), 1u);

    // The gap is exclusive: 1800000 ms keeps the session, 1800001 ms starts another. The last two
    // rows show that short pauses keep the new session too.
    struct Step
    {
        uint64_t pauseFor;
        bool newSession;
    } steps[] = {{1800000, false}, {1800001, true}, {1, false}, {0, false}};
    uint64_t id = first;
    for (const Step& step : steps)
    {
        tracker.SetState(OndrelConnectService::kSessionPaused);
        m_ConnectClock.AdvanceMilliseconds(step.pauseFor);
        tracker.SetState(OndrelConnectService::kSessionResumed);
        // Here `id` is still the session before this pause; it is brought up to date at the end of
        // the round.
        EXPECT_EQ(tracker.GetSessionId() != id, step.newSession) << step.pauseFor;
        EXPECT_EQ(g_Notices.back().newSession, step.newSession) << step.pauseFor;
        id = tracker.GetSessionId();
    }
    // A start while running (resumed) begins a new session.
    tracker.SetState(OndrelConnectService::kSessionStarted);
    EXPECT_NE(tracker.GetSessionId(), id);
    EXPECT_TRUE(g_Notices.back().newSession);
    // Three sessions: the first start, the pause of 1800001 ms and the start while running.
    EXPECT_EQ(tracker.GetSessionCount(), 3u);
    // Every change reaches the session-state list too, with the same values.
    ASSERT_EQ(g_ListNotices.size(), g_Notices.size());
    for (size_t i = 0; i < g_Notices.size(); ++i)
    {
        EXPECT_EQ(g_ListNotices[i].state, g_Notices[i].state);
        EXPECT_EQ(g_ListNotices[i].id, g_Notices[i].id);
    }
    tracker.SetState(OndrelConnectService::kSessionStopped);
    tracker.SetState(OndrelConnectService::kSessionResumed);
    EXPECT_EQ(tracker.GetState(), OndrelConnectService::kSessionStopped);
}

// Adds up 1000 ms before the pause and 250 ms after it to 1250; the 50000 ms paused and the 999 ms
// stopped do not count.
TEST_F(SessionTrackerTest, PlayTimeCountsOnlyRunningStretches)
{
    OndrelConnectService& tracker = Tracker();
    tracker.SetState(OndrelConnectService::kSessionStarted);
    m_ConnectClock.AdvanceMilliseconds(1000);
    // Read while still running, so the total includes the stretch in progress and not just the
    // finished ones.
    EXPECT_EQ(tracker.GetPlayTime(), 1000u);
    tracker.SetState(OndrelConnectService::kSessionPaused);
    EXPECT_EQ(g_Notices.back().playTime, 1000u);
    m_ConnectClock.AdvanceMilliseconds(50000);
    EXPECT_EQ(tracker.GetPlayTime(), 1000u);
    tracker.SetState(OndrelConnectService::kSessionResumed);
    m_ConnectClock.AdvanceMilliseconds(250);
    EXPECT_EQ(tracker.GetPlayTime(), 1250u);
    tracker.SetState(OndrelConnectService::kSessionStopped);
    m_ConnectClock.AdvanceMilliseconds(999);
    EXPECT_EQ(tracker.GetPlayTime(), 1250u);
    // A new session starts its play time at 0.
    tracker.SetState(OndrelConnectService::kSessionStarted);
    EXPECT_EQ(tracker.GetPlayTime(), 0u);
}

// Count and id are stored as decimal text, which is why the checks compare strings.
TEST_F(SessionTrackerTest, PreferencesSurviveRestarts)
{
    const core::string countKey(OndrelConnectService::kSessionCountKey);
    const core::string idKey(OndrelConnectService::kSessionIdKey);
    EXPECT_FALSE(PlayerPrefs::HasKey(countKey));
    Tracker().SetState(OndrelConnectService::kSessionStarted);
    EXPECT_STREQ(PlayerPrefs::GetString(countKey).c_str(), "1"); // a missing key counts from the tracker's 0
    EXPECT_STREQ(PlayerPrefs::GetString(idKey).c_str(), std::to_string(Tracker().GetSessionId()).c_str());

    Restart(); // a new process reads the stored count
    // Restart() leaves the fake clock alone and session ids are seeded from it, so without this
    // step the second session would get the first one's id.
    m_ConnectClock.AdvanceMilliseconds(10);
    Tracker().SetState(OndrelConnectService::kSessionStarted);
    EXPECT_EQ(Tracker().GetSessionCount(), 2u);
    EXPECT_STREQ(PlayerPrefs::GetString(countKey).c_str(), "2");
    EXPECT_STREQ(PlayerPrefs::GetString(idKey).c_str(), std::to_string(Tracker().GetSessionId()).c_str());

    // A damaged count is reported and counting goes on from the tracker's own.
    LogCapture log;
    PlayerPrefs::SetString(countKey, core::string("lots"));
    Tracker().SetState(OndrelConnectService::kSessionPaused);
    m_ConnectClock.AdvanceMilliseconds(1800001);
    Tracker().SetState(OndrelConnectService::kSessionResumed);
    // The tracker had counted 2 sessions, so the next is 3; starting over from the unreadable text
    // would have given 1.
    EXPECT_EQ(Tracker().GetSessionCount(), 3u);
    EXPECT_EQ(log.CountContaining("is not a count"), 1u);
}

// Pins the generator to a known result, so that a change in its seeding or its step shows up.
TEST_F(SessionTrackerTest, SessionIdsComeFromTheSeededGenerator)
{
    // x = 0x12345678, y, z, w by 1812433253 * previous + 1; one xorshift128 step gives 0x436d7552.
    EXPECT_EQ(OndrelConnectService::NewSessionId(0x12345678u), (uint64_t{0x436d7552u & 0x7fffffffu} << 32) | 0x436d7552u);
    // Just the low 32 bits of the seed count: the two seeds differ in their high halves and give
    // the same id.
    EXPECT_EQ(OndrelConnectService::NewSessionId(0xabc0000012345678ull), OndrelConnectService::NewSessionId(0x12345678u));
    for (uint64_t t : {0ull, 1ull, 0xffffffffull, 123456789ull})
    {
        const uint64_t id = OndrelConnectService::NewSessionId(t);
        // With bit 63 at 0 the id stays positive when it is held as a signed 64-bit number.
        EXPECT_EQ(id >> 63, 0u) << t;
        // Rebuilds the low half from the high half plus the one bit that was cleared there, which
        // also covers ids whose low half has its top bit set.
        EXPECT_EQ(id & 0xffffffffu, (id >> 32) | (id & 0x80000000u)) << t;
    }
    Tracker().SetState(OndrelConnectService::kSessionStarted);
    // The fake clock's nanoseconds start at this value, which ties a real session start to the
    // generator.
    EXPECT_EQ(Tracker().GetSessionId(), OndrelConnectService::NewSessionId(0x12345678u));
}

// Tries the sources in order: the stored preference, the analytics folder, the cloud folder, then
// a fresh id. An id from a file must be exactly 32 hex digits closed by a quote.
TEST_F(SessionTrackerTest, CloudUserIdSources)
{
    const core::string key(OndrelConnectService::kCloudUserIdKey);
    // Upper and lower case are mixed on purpose: both are accepted, and the text must come back
    // unchanged.
    const std::string good = "0123456789abcdef0123456789ABCDEF";
    MakePlayerSettings("proj-1");
    const std::string project = m_Documents / "Ondrel/proj-1";
    struct Case
    {
        const char* name;
        std::string stored;
        std::string analyticsValues; // "" for no file
        std::string cloudValues;
        // The "stored" row shows that a preference is not held to the 32-digit form. In "analytics
        // folder" the leading x means the file is not valid JSON, yet its id is found, and it wins
        // over the one in the cloud folder.
        std::string expected; // "new" for a fresh id
    } cases[] = {
        {"stored", "stored-id", "", "", "stored-id"},
        {"zeros replaced", "00000000000000000000000000000000", "{\"userid\":\"" + good + "\"}", "", good},
        {"analytics folder", "", "x{\"userid\":\"" + good + "\",\"a\":1}", "{\"userid\":\"ffffffffffffffffffffffffffffffff\"}", good},
        {"cloud folder", "", "", "{\"userid\":\"" + good + "\"}", good},
        {"missing quote", "", "{\"userid\":\"" + good, "", "new"},
        {"too long", "", "{\"userid\":\"" + good + "0\"}", "", "new"},
        {"not hex", "", "{\"userid\":\"0123456789abcdef0123456789abcdeg\"}", "", "new"},
        {"header text", "", "{\"userid\":\"ab\r\nX-Evil: 1\"}", "", "new"},
        {"nothing", "", "", "", "new"},
    };
    for (const Case& c : cases)
    {
        // Clears the files of the previous row, which could otherwise supply an id to this one.
        std::filesystem::remove_all(project);
        if (!c.analyticsValues.empty())
            m_Documents.Write("Ondrel/proj-1/Analytics/values", c.analyticsValues);
        if (!c.cloudValues.empty())
            m_Documents.Write("Ondrel/proj-1/Cloud/Analytics/values", c.cloudValues);
        if (c.stored.empty())
            PlayerPrefs::DeleteKey(key);
        else
            PlayerPrefs::SetString(key, core::string(c.stored.c_str()));
        // The preferences are written out before Restart(), which reads them again.
        PlayerPrefs::Sync();
        Restart();
        const std::string id = Tracker().GetCloudUserId().c_str();
        if (c.expected == "new")
        {
            // A fresh id can't be predicted, so its form is checked instead: 32 lower-case hex
            // digits, not all zeros.
            EXPECT_EQ(id.size(), 32u) << c.name;
            EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << c.name;
            EXPECT_NE(id, "00000000000000000000000000000000") << c.name;
        }
        else
            EXPECT_EQ(id, c.expected) << c.name;
        // Whatever the source, the id ends up in the preferences, where the next run finds it
        // first.
        EXPECT_STREQ(PlayerPrefs::GetString(key).c_str(), id.c_str()) << c.name;
        // Compares addresses: both calls return the same object, not two equal ones.
        EXPECT_EQ(&Tracker().GetCloudUserId(), &Tracker().GetCloudUserId()) << "cached";
    }
}

TEST_F(SessionTrackerTest, EpochMillisecondsFollowTheMonotonicClock)
{
    const uint64_t first = Tracker().GetEpochMilliseconds();
    EXPECT_EQ(first, 1700000000000u);
    m_ConnectClock.wall = 1; // the wall clock jumps: time stamps do not
    // Moved directly, because AdvanceMilliseconds would move the wall clock along with it. The
    // expected time is 1700000000000 + 1500 = 1700000001500.
    m_ConnectClock.milliseconds += 1500;
    EXPECT_EQ(Tracker().GetEpochMilliseconds(), first + 1500);
}

// Writes each answer as "name:identifier:on or off:error" into a list shared between listeners, so
// the order across them can be checked.
struct RecordingAdsListener final : public IAdsIdListener
{
    void OnAdsIdReceived(AdsIdRequest& request, bool tracking, const core::string& error) override
    {
        calls.push_back(name + ":" + request.GetIdentifier().c_str() + ":" + (tracking ? "on" : "off") + ":" + error.c_str());
        if (reenter != nullptr)
        {
            AdsIdRequest* again = reenter;
            // Cleared before asking again, so a nested call to this listener can't ask a third
            // time and recurse without end.
            reenter = nullptr;
            again->RequestAdsId(nullptr);
        }
    }
    std::string name;
    std::vector<std::string>& calls;
    AdsIdRequest* reenter = nullptr;
    RecordingAdsListener(const char* n, std::vector<std::string>& c) : name(n), calls(c) {}
};

// The calls are checked right after each request with no waiting, so the answer has to arrive
// within RequestAdsId itself.
TEST(AdsIdRequest, EveryPendingListenerHearsOnceInOrder)
{
    std::vector<std::string> calls;
    RecordingAdsListener first("first", calls);
    RecordingAdsListener second("second", calls);
    AdsIdRequest request([](core::string& identifier, bool& tracking) {
        identifier = "ads-1";
        tracking = true;
    });
    request.RequestAdsId(&first);
    request.RequestAdsId(&second);
    // The second request does not tell "first" again: a listener leaves the pending ones once it
    // has been told. The trailing colon is followed by an empty error.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:ads-1:on:", "second:ads-1:on:"}));
    // A listener that asks again while it is told does not hear twice.
    calls.clear();
    first.reenter = &request;
    request.RequestAdsId(&first);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:ads-1:on:"}));

    // This system's platform offers no identifier and tracking is off.
    AdsIdRequest platform;
    calls.clear();
    platform.RequestAdsId(&second);
    // The missing identifier leaves nothing between the two colons, and it is not reported as an
    // error.
    EXPECT_EQ(calls, (std::vector<std::string>{"second::off:"}));
}
} // namespace ConnectServiceTest
