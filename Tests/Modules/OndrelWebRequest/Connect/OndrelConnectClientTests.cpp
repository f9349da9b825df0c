// The online services client against the loopback collector: its states and transitions with
// the configuration fetched and applied, the header it sends, the events of a session and of an
// installation, what "enabled" false and a disabled service do, and the running reports on the
// fake clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Modules/OndrelWebRequest/Connect/ConnectTestSupport.h"

namespace ConnectClientTest
{
using namespace ConnectTesting;
using Client = BaseOndrelConnectClient;

// Tests drive the session through Session(), which moves the tracker and tells the client, then
// pump with WaitForState or WaitForEvents, because the fetch and the posts need ticks to get on.
// Two clocks matter: m_ConnectClock carries session and play time, while m_Clock belongs to the
// cloud handler and decides when queued events go out. Moving one leaves the other where it was.
class ConnectClientTest : public ConnectTest
{
protected:
    // The header object of a configuration request body.
    JsonDocument Header(const ConfigRequest& request)
    {
        // A body that does not parse is printed with an EXPECT, since gtest's ASSERT macros can't
        // be used in a function that returns a value.
        JsonDocument document;
        EXPECT_FALSE(ParseJsonCopy(document, request.body.c_str()).IsError()) << request.body;
        return document;
    }
    size_t Count(const std::vector<std::string>& types, const std::string& type)
    {
        return static_cast<size_t>(std::count(types.begin(), types.end(), type));
    }
};

// Covers two ways to stay in None: no settings in the slot at all, then settings present while the
// process runs in batch mode.
TEST_F(ConnectClientTest, WithoutSettingsOrInAnAutomatedRunItStaysInNone)
{
    Session(OndrelConnectService::kSessionStarted);
    EXPECT_EQ(m_Client->GetState(), Client::kConnectStateNone);
    OndrelConnectSettings& settings = MakeSettings();
    // MakeSettings turns test mode on, so it is taken back here to let the batch mode rule decide
    // alone.
    settings.m_TestMode = false;
    SetBatchMode(true);
    // The stop is needed before the second start: a start while already started is the same state
    // again, which the tracker ignores, so the client would not be tried a second time.
    Session(OndrelConnectService::kSessionStopped);
    Session(OndrelConnectService::kSessionStarted);
    SetBatchMode(false);
    EXPECT_EQ(m_Client->GetState(), Client::kConnectStateNone);
    // The fixture does have a handler ready, so a null here shows that the client did not get as
    // far as taking one.
    EXPECT_EQ(m_Client->GetServiceHandler(), nullptr);
}

// Follows one installation over two runs. The first run checks the request header, the three
// opening events and what is saved; the second relies on those saved values to leave out the
// installation and device events.
TEST_F(ConnectClientTest, AFirstStartFetchesTheConfigurationAndPostsTheInstallation)
{
    // The "prefs" object is there for the remote settings check further down, which looks up its
    // key "a".
    MakeSettings("{\"connect\":{\"protocol_version\":1},\"prefs\":{\"a\":1}}");
    MakePlayerSettings();
    Session(OndrelConnectService::kSessionStarted);
    EXPECT_EQ(m_Client->GetState(), Client::kConnectStateAwaitingConfig);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(EventTypes(), (std::vector<std::string>{"analytics.appStart.v1", "analytics.appInstall.v1", "analytics.deviceInfo.v1"}));

    const std::vector<ConfigRequest> requests = ConfigRequests(*m_Server);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].valid);
    JsonDocument body = Header(requests[0]);
    ASSERT_TRUE(body.HasMember("common"));
    const JsonValue& common = body["common"];
    // No cloud project id was given to MakePlayerSettings, so the application id is "local."
    // followed by the same text that "localprojectid" carries.
    EXPECT_STREQ(common["appid"].GetString(), "local.76543210fedcba9800000000feebdeef");
    EXPECT_STREQ(common["platform"].GetString(), "iPhonePlayer");
    EXPECT_EQ(common["platformid"].GetInt(), 8);
    EXPECT_STREQ(common["sdk_ver"].GetString(), "u2026.1.0f1");
    EXPECT_STREQ(common["localprojectid"].GetString(), "76543210fedcba9800000000feebdeef");
    EXPECT_EQ(std::string(common["userid"].GetString()).size(), 32u);
    EXPECT_EQ(common["sessionid"].GetUint64(), m_Tracker->GetSessionId());
    EXPECT_EQ(common["session_count"].GetUint64(), 1u);
    // For an enabled service the member is left out, not sent as false; the disabled service test
    // below expects it as true.
    EXPECT_FALSE(common.HasMember("service_disabled"));
    EXPECT_FALSE(common.HasMember("debug_device"));
    // Members in the header's order.
    std::vector<std::string> names;
    // Walks the members as they stand in the body, so a reordered header fails even when every
    // value is right.
    for (auto member = common.MemberBegin(); member != common.MemberEnd(); ++member)
        names.push_back(member->name.GetString());
    std::vector<std::string> expected{"appid", "userid", "sessionid", "platform", "platformid", "sdk_ver", "session_count", "localprojectid"};
    // The device id may be missing on the machine running the test; when present it has to be the
    // last member.
    if (common.HasMember("deviceid"))
        expected.push_back("deviceid");
    EXPECT_EQ(names, expected);

    // The installation is remembered in the service folder's values.
    EXPECT_TRUE(m_Client->GetPersistentValues().app_installed);
    // Reads the file itself and not just the client's copy, because the client made by Restart()
    // has to learn of the installation from stored values.
    core::string values;
    EXPECT_TRUE(m_Handler->ReadFile(core::string("values"), values));
    EXPECT_NE(std::string(values.c_str()).find("\"app_installed\":true"), std::string::npos) << values.c_str();
    RemoteSettingValue pref;
    EXPECT_TRUE(m_Client->GetRemoteSettings().Get(core::string("a"), pref));

    // The next run: a new session, no installation, and nothing changed about the device. The
    // stop's events were archived when the dispatch stopped; the next run sends them.
    Session(OndrelConnectService::kSessionStopped);
    // Must come after the stop: the old client has to produce and archive its closing events
    // before it is replaced.
    Restart();
    Session(OndrelConnectService::kSessionStarted);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    ASSERT_TRUE(WaitForEvents(6)); // appRunning and appStop of the first run, appStart
    // Six events could be reached while a seventh is still on its way, so the request count has to
    // hold steady before the totals below are taken.
    EXPECT_TRUE(StillRequests(CloudTesting::CollectedRequests(*m_Server).size()));
    const std::vector<std::string> types = EventTypes();
    EXPECT_EQ(types.size(), 6u);
    EXPECT_EQ(Count(types, "analytics.appStop.v1"), 1u);
    EXPECT_EQ(Count(types, "analytics.appRunning.v1"), 1u);
    EXPECT_EQ(Count(types, "analytics.appStart.v1"), 2u);
    EXPECT_EQ(Count(types, "analytics.appInstall.v1"), 1u);
    EXPECT_EQ(Count(types, "analytics.deviceInfo.v1"), 1u);
    EXPECT_EQ(Count(types, "analytics.appUpdate.v1"), 0u);
}

// Runs the application three times with the same storage: as installed, with a new application
// version, then with a new engine version as well.
TEST_F(ConnectClientTest, UpdatesOfTheApplicationOrTheEngineAreReportedOnce)
{
    MakeSettings();
    Session(OndrelConnectService::kSessionStarted);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    ASSERT_TRUE(WaitForEvents(3));
    // The rows build on each other. The second keeps "1.1", so compared with the run before it
    // just the engine differs, and its update must not mention the application.
    struct Change
    {
        const char* app;
        const char* engine;
        const char* member; // the one member "appUpdate" carries
    } changes[] = {{"1.1", "2026.1.0f1", "\"app_ver\":\"1.1\""}, {"1.1", "2026.2.0f1", "\"ondrel_ver\":\"2026.2.0f1\""}};
    for (const Change& change : changes)
    {
        Session(OndrelConnectService::kSessionStopped);
        TestFacts().app_ver = change.app;
        TestFacts().engine_ver = change.engine;
        Restart();
        Session(OndrelConnectService::kSessionStarted);
        ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
        std::string update;
        size_t deviceInfos = 0;
        // Looks at the collector at most every 50 ms of real time, and moves the cloud clock by
        // 301 at each look so that waiting events become due.
        auto next = std::chrono::steady_clock::now();
        ASSERT_TRUE(TickUntil([&] {
            if (std::chrono::steady_clock::now() < next)
                return false;
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            m_Clock.Advance(301);
            // The collector keeps the events of all runs and is read from the start at each pass,
            // so the count has to begin at 0 again.
            deviceInfos = 0;
            for (const std::string& event : CollectedEvents(*m_Server))
            {
                // The update of the first round is still in the collector during the second;
                // matching on the member's text picks the one this round is waiting for.
                if (EventType(event) == "analytics.appUpdate.v1" && event.find(change.member) != std::string::npos)
                    update = event;
                deviceInfos += EventType(event) == "analytics.deviceInfo.v1";
            }
            // Index 5 of the engine text is the digit after the first dot: '1' in "2026.1.0f1",
            // '2' in "2026.2.0f1". The installation sent one device event and each change adds
            // one, so the totals are 2 after the first round and 3 after the second.
            return !update.empty() && deviceInfos == (change.engine[5] == '2' ? 3u : 2u);
        })) << change.app << " " << update;
        // Index 0 of the member text is a quote, so index 1 tells "app_ver" from "ondrel_ver"; the
        // version that did not change must be absent.
        EXPECT_EQ(update.find(change.member[1] == 'a' ? "ondrel_ver" : "\"app_ver"), std::string::npos) << update;
    }
    EXPECT_EQ(Count(EventTypes(), "analytics.appUpdate.v1"), 2u);
    EXPECT_EQ(Count(EventTypes(), "analytics.appInstall.v1"), 1u);
}

// Checks that a pause does not lose the fetch in progress, and that the length of a later pause
// decides between carrying on and starting over with a new request.
TEST_F(ConnectClientTest, PauseWhileAwaitingTheConfigurationAndResumeWithoutANewRequest)
{
    MakeSettings();
    Session(OndrelConnectService::kSessionStarted);
    ASSERT_EQ(m_Client->GetState(), Client::kConnectStateAwaitingConfig);
    Session(OndrelConnectService::kSessionPaused);
    EXPECT_EQ(m_Client->GetState(), Client::kConnectStatePaused);
    // The fetch under way finishes while paused.
    ASSERT_TRUE(TickUntil([&] { return ConfigRequests(*m_Server).size() == 1 && m_Handler->GetDownloadCount() == 0; }));
    // No downloads left does not mean that the worker is done with the answer, so it is waited for
    // before checking that the finished fetch did not move the client out of Paused.
    WaitForWorker();
    EXPECT_EQ(m_Client->GetState(), Client::kConnectStatePaused);
    Session(OndrelConnectService::kSessionResumed);
    // Resuming goes back to awaiting first; the client then reaches Running with the request count
    // still at 1, so it used the answer that came in during the pause.
    EXPECT_EQ(m_Client->GetState(), Client::kConnectStateAwaitingConfig);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    EXPECT_EQ(ConfigRequests(*m_Server).size(), 1u);

    // A pause and a resume within 30 minutes: straight back to running, the same session.
    const uint64_t session = m_Tracker->GetSessionId();
    Session(OndrelConnectService::kSessionPaused);
    m_ConnectClock.AdvanceMilliseconds(60000);
    Session(OndrelConnectService::kSessionResumed);
    EXPECT_EQ(m_Client->GetState(), Client::kConnectStateRunning);
    EXPECT_EQ(m_Tracker->GetSessionId(), session);

    // After more than 30 minutes: a new session, a new fetch and "appStart" again.
    ASSERT_TRUE(WaitForEvents(4)); // appStart, appInstall, deviceInfo, appRunning of the pause
    Session(OndrelConnectService::kSessionPaused);
    // One millisecond more than 30 minutes (1800000 ms), the shortest pause that begins a new
    // session.
    m_ConnectClock.AdvanceMilliseconds(1800001);
    Session(OndrelConnectService::kSessionResumed);
    EXPECT_NE(m_Tracker->GetSessionId(), session);
    EXPECT_EQ(m_Client->GetState(), Client::kConnectStateAwaitingConfig);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    EXPECT_EQ(ConfigRequests(*m_Server).size(), 2u);
    ASSERT_TRUE(TickUntil([&] { return Count(EventTypes(), "analytics.appStart.v1") == 2; }));
}

// The configuration itself can switch the client off. Paused is reached here without the tracker
// being paused.
TEST_F(ConnectClientTest, ConfigurationEnabledFalseDropsPendingEventsAndPauses)
{
    MakeSettings("{\"connect\":{\"enabled\":false}}");
    Session(OndrelConnectService::kSessionStarted);
    // An event made before the client runs waits in the pending list.
    m_Client->SendAppRunning();
    EXPECT_EQ(m_Client->GetPendingEventCount(), 1u);
    ASSERT_TRUE(WaitForState(Client::kConnectStatePaused));
    EXPECT_EQ(m_Client->GetPendingEventCount(), 0u);
    EXPECT_FALSE(m_Client->IsEnabled());
    // Once disabled, a new event is refused at once and does not wait in the list as the one above
    // did.
    m_Client->SendAppRunning();
    EXPECT_EQ(m_Client->GetPendingEventCount(), 0u);
    EXPECT_TRUE(StillRequests(0));
}

// Differs from the test above: a service disabled in the settings still lets the client reach
// Running, but with no enabled service there is nothing to queue the opening events for.
TEST_F(ConnectClientTest, ADisabledServiceStillFetchesTheConfigurationButQueuesNothing)
{
    MakeSettings("{\"connect\":{}}", false);
    Session(OndrelConnectService::kSessionStarted);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    ASSERT_EQ(ConfigRequests(*m_Server).size(), 1u);
    JsonDocument body = Header(ConfigRequests(*m_Server)[0]);
    EXPECT_TRUE(body["common"]["service_disabled"].GetBool());
    EXPECT_EQ(m_Client->GetEnabledServiceCount(), 0u);
    EXPECT_EQ(m_Client->GetPendingEventCount(), 0u);
    // The configuration request did take place, as checked above, so this count covers just the
    // event posts.
    EXPECT_TRUE(StillRequests(0));
}

TEST_F(ConnectClientTest, LimitedTrackingSendsTheUnknownDeviceId)
{
    MakeSettings("{\"connect\":{\"limit_user_tracking\":true}}");
    Session(OndrelConnectService::kSessionStarted);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    // The configuration is known from the next initialisation on.
    Session(OndrelConnectService::kSessionStopped);
    // The same client starts again without Restart(). Its first header went out before the answer
    // was known, so the second request, index 1, is the one that shows the limit.
    Session(OndrelConnectService::kSessionStarted);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    ASSERT_EQ(ConfigRequests(*m_Server).size(), 2u);
    EXPECT_STREQ(Header(ConfigRequests(*m_Server)[1])["common"]["deviceid"].GetString(), "unknown");
}

// Steps play time to one millisecond before each due time and then onto it, so a report that is
// early or late fails at its own step.
TEST_F(ConnectClientTest, RunningReportsFollowTheScheduleOfPlayTime)
{
    MakeSettings();
    Session(OndrelConnectService::kSessionStarted);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    ASSERT_TRUE(WaitForEvents(3));
    // Reports at 60, 180, 300, 600, 1200 and 2100 s of play, then every 900 s.
    const uint64_t due[] = {60, 180, 300, 600, 1200, 2100, 3000, 3900};
    uint64_t now = 0;
    size_t reports = 0;
    for (uint64_t at : due)
    {
        // For the first entry this is 60 * 1000 - 1 = 59999 ms, for the second (180 - 60) * 1000 -
        // 1 = 119999 ms; the single millisecond below then lands exactly on the due time.
        m_ConnectClock.AdvanceMilliseconds((at - now) * 1000 - 1);
        m_Client->Tick();
        // Holds just when the pending list is empty: no report is made early, and the previous one
        // has already left the list.
        EXPECT_EQ(m_Client->GetPendingEventCount() + reports, reports) << "not yet at " << at;
        m_ConnectClock.AdvanceMilliseconds(1);
        m_Client->Tick();
        ++reports;
        now = at;
    }
    // The three opening events plus eight reports make 11.
    ASSERT_TRUE(WaitForEvents(3 + reports));
    std::vector<uint32_t> durations;
    for (const std::string& event : CollectedEvents(*m_Server))
        if (EventType(event) == "analytics.appRunning.v1")
        {
            JsonDocument document;
            ASSERT_FALSE(ParseJsonCopy(document, event.c_str()).IsError());
            durations.push_back(document["msg"]["duration"].GetUint());
            EXPECT_TRUE(document["msg"].HasMember("local_time_offset"));
        }
    // Compares values and order together: each report carries the play time in seconds at which it
    // fell due.
    EXPECT_EQ(durations, std::vector<uint32_t>(std::begin(due), std::end(due)));
}
} // namespace ConnectClientTest

namespace ConnectClientTest
{
// Two runs answer with the same identifier and differ in the tracking flag alone. A third run,
// without an identifier request, gives the events left by the earlier stops a chance to go out.
TEST_F(ConnectClientTest, TheAdvertisingIdentifierGoesOutOnlyWhileTrackingIsOn)
{
    MakeSettings().m_OndrelAdsSettings.m_Enabled = true;
    for (bool tracking : {false, true})
    {
        const AdsIdRequest::Source on = [](core::string& id, bool& enabled) {
            id = "ads-1";
            enabled = true;
        };
        const AdsIdRequest::Source off = [](core::string& id, bool& enabled) {
            id = "ads-1";
            enabled = false;
        };
        AdsIdRequest request(tracking ? on : off);
        Restart();
        // Has to follow Restart(), which replaces the client, and come before the start.
        m_Client->SetAdsIdRequest(&request);
        Session(OndrelConnectService::kSessionStarted);
        ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
        Session(OndrelConnectService::kSessionPaused); // the pause sends what waits
        Session(OndrelConnectService::kSessionStopped);
    }
    Restart();
    Session(OndrelConnectService::kSessionStarted);
    ASSERT_TRUE(WaitForState(Client::kConnectStateRunning));
    size_t withId = 0;
    ASSERT_TRUE(TickUntil([&] {
        m_Clock.Advance(301);
        withId = 0;
        for (const std::string& event : CollectedEvents(*m_Server))
            if (event.find("\"adsid\"") != std::string::npos)
            {
                ++withId;
                EXPECT_NE(event.find("\"msg\":{\"ts\":"), std::string::npos) << event;
                // The closing brace is part of the match, so these two are the last members of the
                // message.
                EXPECT_NE(event.find("\"adsid\":\"ads-1\",\"ads_tracking\":true}"), std::string::npos) << event;
                EXPECT_EQ(event.find("os_ver"), std::string::npos) << event;
            }
        // Two stops have arrived once both earlier runs are fully delivered; the third run is
        // still going and adds none.
        return Count(EventTypes(), "analytics.appStop.v1") == 2;
    }));
    // Of the two runs, the one with tracking off must not have sent the identifier.
    EXPECT_EQ(withId, 1u);
}
} // namespace ConnectClientTest
