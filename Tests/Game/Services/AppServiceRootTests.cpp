// The application service root over a scripted resource load: no configuration (the settings all
// the same, two loads), a mistyped one (one warning with the cast message), the debug-gated logs
// over the three switches (and without a configuration), the device identifier's start-up rule
// and the services it starts (the start-up routine's object with its tracker), and the runner
// made again after its object was destroyed.
#include <algorithm>
#include <string>
#include <vector>

#include "Game/Analytics/UsageMilestoneTracker.h"
#include "Game/Behaviours/DeviceIdProvider.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/CallRecord.h"
#include "Tests/Game/Services/ServicesTestSupport.h"

namespace
{
using namespace Brelloq;
using ServicesTestSupport::ServicesTest;
using ScriptingTestHarness::FakeInternalCall;

// The fixture puts fakes behind three engine calls, so each test decides through the static fields
// what a resource load and the platform's device identifier give. The fakes are members and so are
// built before SetUp runs; SetUp then resets the fields, and a test fills them before its first
// call into AppServiceRoot.
class AppServiceRootTest : public ServicesTest
{
protected:
    // Static because the fakes below are turned by the unary plus into plain function pointers,
    // which cannot capture the fixture.
    static inline int s_Loads = 0;
    static inline mr::Ref<OndrelEngine::Object> s_Resource;
    static inline std::string s_PlatformId;
    // Counts a load of any path, but only "AnalyticsConfig" gets the prepared resource; other
    // paths give null.
    FakeInternalCall load{"OndrelEngine.Resources::Load", +[](mr::String path, mr::Ref<System::Type>) -> mr::Ref<OndrelEngine::Object> {
        ++s_Loads;
        return path.ToUtf8() == "AnalyticsConfig" ? s_Resource : nullptr;
    }};
    // Reads the text at the time of the call, so a test can still set it after SetUp.
    FakeInternalCall deviceId{"OndrelEngine.SystemInfo::get_deviceUniqueIdentifier", +[]() { return mr::String::FromUtf8(s_PlatformId.c_str()); }};
    // No data folder: the start-up's offline batches stay out of the home folder.
    FakeInternalCall dataPath{"OndrelEngine.Application::get_persistentDataPath", +[]() { return mr::String::Empty(); }};

    void SetUp() override
    {
        ServicesTest::SetUp();
        // Zeroed after the base set-up, so a load made there does not count towards a test's
        // expected number.
        s_Loads = 0;
        s_Resource = nullptr;
        s_PlatformId = "";
    }
    void TearDown() override
    {
        // A static outlives the fixture, so the reference is dropped here, before the base class
        // tears down.
        s_Resource = nullptr;
        ServicesTest::TearDown();
    }
    mr::Ref<AnalyticsConfig> Config(bool debugLog, bool verboseLog, bool anonymous)
    {
        mr::Ref<AnalyticsConfig> config = OndrelEngine::ScriptableObject::CreateInstance<AnalyticsConfig>();
        config->debugLog = debugLog;
        config->verboseLog = verboseLog;
        config->anonymous = anonymous;
        // The tests find this key again in the sender and at the end of the user event's address,
        // "/v2/user/game".
        config->gameKey = u"game"_ms;
        config->secretKey = u"secret"_ms;
        Keep(config);
        return config;
    }
};

TEST_F(AppServiceRootTest, WithoutAConfigurationTheSettingsStillComeAndEachCallLoadsAgain)
{
    mr::Ref<AnalyticsServices> settings = AppServiceRoot::get_Settings();
    ASSERT_TRUE(settings);
    // The counter runs on through the test: two loads for this call and two more for the next make
    // the 4 below, since a load that found nothing is not remembered. The settings object itself
    // is kept, as the identity check shows.
    EXPECT_EQ(s_Loads, 2);
    EXPECT_TRUE(settings->messages && settings->events && settings->business && settings->identity && settings->logForwarder &&
                settings->offlineStore && settings->sender && settings->userEvents);
    EXPECT_EQ(AppServiceRoot::get_Settings().ObjectStart(), settings.ObjectStart());
    EXPECT_EQ(s_Loads, 4);
    // Debug-gated logs print nothing without a configuration.
    AppServiceRoot::DebugLog(u"quiet"_ms);
    // Passing true leaves the missing configuration as the only reason for silence.
    AppServiceRoot::DebugLogVerbose(u"quiet"_ms, true);
    EXPECT_EQ(CountLog("quiet"), 0);
    // The whole log is checked, so the fruitless loads must not have left a warning either.
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(AppServiceRootTest, AMistypedConfigurationIsOneWarningWithTheCastMessage)
{
    s_Resource = mr::Ref<OndrelEngine::Object>(LoadConfig());
    // The failed cast reaches the caller as a null configuration, not as an exception.
    EXPECT_FALSE(AppServiceRoot::get_Instance());
    ASSERT_EQ(CountLogOfType(LogType_Warning), 1);
    const std::string warning = harness.Log().Entries().front().message;
    // rfind with position 0 is a test for a prefix; the cast message follows it and must name the
    // expected class.
    EXPECT_EQ(warning.rfind("AppServiceRoot: the analytics configuration could not be loaded: ", 0), 0u) << warning;
    EXPECT_NE(warning.find("AnalyticsConfig"), std::string::npos) << warning;
}

TEST_F(AppServiceRootTest, TheDebugLogsFollowTheirSwitches)
{
    // A plain line needs debugLog. A verbose line needs debugLog, or verboseLog together with the
    // call's own flag: {false, true, true} logs only the verbose line, {false, true, false} logs
    // neither.
    const struct
    {
        bool debugLog, verboseLog, verbose;
        int plain, verboseLogged;
    } rows[] = {{false, false, true, 0, 0}, {true, false, false, 1, 1}, {false, true, true, 0, 1}, {false, true, false, 0, 0}, {true, true, true, 1, 1}};
    for (const auto& row : rows)
    {
        // Cleared for each row, since the counts would otherwise add up over the table.
        harness.Log().Clear();
        AppServiceRoot::set_Instance(Config(row.debugLog, row.verboseLog, true));
        AppServiceRoot::DebugLog(u"plain"_ms);
        AppServiceRoot::DebugLogVerbose(u"verbose"_ms, row.verbose);
        EXPECT_EQ(CountLog("plain"), row.plain) << row.debugLog << row.verboseLog << row.verbose;
        EXPECT_EQ(CountLog("verbose"), row.verboseLogged) << row.debugLog << row.verboseLog << row.verbose;
    }
}

TEST_F(AppServiceRootTest, AnEmptyDeviceIdWithoutTheAnonymousSwitchStartsNothing)
{
    // The getter gives an empty text and the setter drops what it is handed, so no identifier can
    // come back from storage; the platform's one is empty from SetUp.
    DeviceIdProvider::S().storedId = mr::New<ValueAccessor<mr::String>>(mr::New<System::Func<mr::String>>(mr::FromLambda([] { return u""_ms; })),
        mr::New<System::Action<mr::String>>(mr::FromLambda([](mr::String) {})));
    s_Resource = mr::Ref<OndrelEngine::Object>(Config(false, false, false));
    // The configuration is still returned; only the start of the services is held back.
    ASSERT_TRUE(AppServiceRoot::get_Instance());
    EXPECT_EQ(CountLog("AppServiceRoot: no device identifier; the analytics services do not start"), 1);
    EXPECT_EQ(AppServiceRoot::get_Settings()->sender->gameKey.ToUtf8(), "game") << "the keys are handed over first";
    EXPECT_FALSE(AppServiceRoot::S().runner);
    EXPECT_FALSE(OndrelEngine::GameObject::Find(u"AnalyticsServices"_ms));
}

TEST_F(AppServiceRootTest, WithADeviceIdTheServicesStartOnceOnTheirOwnObject)
{
    s_PlatformId = "ABCDEF-123";
    // The start-up routine probes the service once: the probe is recorded, never sent.
    std::vector<std::string> probes;
    // With null for a download every request fails, yet its address is noted first. The lambda
    // refers to the local list, so the opener is taken out again before the test ends.
    WebReportSender::SetDownloadOpener(mr::New<WebReportSender::DownloadOpener>(
        mr::FromLambda([&probes](mr::String url, mr::Array<uint8_t>, mr::Ref<WebReportSender::HeaderMap>) -> mr::Ref<IWebDownload> {
            probes.push_back(url.ToUtf8());
            return nullptr;
        })));
    s_Resource = mr::Ref<OndrelEngine::Object>(Config(false, false, false));
    ASSERT_TRUE(AppServiceRoot::get_Instance());
    // The second call must neither load nor start again; the single user event and the load count
    // of 1 below show it.
    ASSERT_TRUE(AppServiceRoot::get_Instance());
    harness.Step(0.02f);
    mr::Ref<OndrelEngine::GameObject> services = OndrelEngine::GameObject::Find(u"AnalyticsServices"_ms);
    ASSERT_TRUE(OndrelEngine::Object::op_Implicit(services));
    EXPECT_TRUE(OndrelEngine::Object::op_Implicit(mr::Cast<SessionTracker>(mr::Ref<mr::Object>(services->GetComponent(mr::TypeOf<SessionTracker>())))));
    EXPECT_EQ(AppServiceRoot::get_Settings()->identity->deviceIdCache->GetId().ToUtf8(), "ABCDEF-123");
    // One start-up routine: one probe, then the start-up User event (without a data folder it is
    // posted, fails without a download, and the failure probes the service again).
    ASSERT_GE(probes.size(), 2u);
    EXPECT_EQ(probes[0], "http://collect.brelloq.invalid/v2/status");
    EXPECT_EQ(std::count(probes.begin(), probes.end(), "http://collect.brelloq.invalid/v2/user/game"), 1);
    // The routine ends with its own object, which carries the usage milestone tracker.
    mr::Ref<OndrelEngine::GameObject> startup = OndrelEngine::GameObject::Find(u"AnalyticsStartup"_ms);
    ASSERT_TRUE(OndrelEngine::Object::op_Implicit(startup));
    EXPECT_TRUE(OndrelEngine::Object::op_Implicit(
        mr::Cast<UsageMilestoneTracker>(mr::Ref<mr::Object>(startup->GetComponent(mr::TypeOf<UsageMilestoneTracker>())))));
    WebReportSender::SetDownloadOpener(nullptr);
    OndrelEngine::Object::DestroyImmediate(startup);
    // These statics outlast the test: the instance would still refer to the destroyed tracker, and
    // the launch would still count as noted for a later test.
    UsageMilestoneTracker::StaticsStorage().instance = nullptr;
    UsageMilestoneTracker::StaticsStorage().launchCounted = false;
    // A configuration that was found is kept, unlike a missing one, which is looked for at each
    // call.
    EXPECT_EQ(s_Loads, 1);
}

TEST_F(AppServiceRootTest, TheRunnerIsMadeAgainAfterItsObjectWasDestroyed)
{
    mr::Ref<SessionTracker> runner = AppServiceRoot::get_Runner();
    ASSERT_TRUE(OndrelEngine::Object::op_Implicit(runner));
    EXPECT_EQ(AppServiceRoot::get_Runner().ObjectStart(), runner.ObjectStart());
    EXPECT_EQ(runner->get_gameObject()->get_name().ToUtf8(), "ServiceRunner");
    // The object is destroyed within this call, so the next request meets a dead runner without a
    // frame in between.
    OndrelEngine::Object::DestroyImmediate(runner->get_gameObject());
    mr::Ref<SessionTracker> again = AppServiceRoot::get_Runner();
    EXPECT_TRUE(OndrelEngine::Object::op_Implicit(again));
    // The old reference is still held here, so its address cannot have been reused and a different
    // one proves a new runner.
    EXPECT_NE(again.ObjectStart(), runner.ObjectStart());
}
} // namespace
