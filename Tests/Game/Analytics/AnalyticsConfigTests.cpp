// The analytics configuration: its stored field layout and defaults through the class record,
// the validation notes, and the start-up routine's timelines (the carrier network, the probe's
// answers, the start-up User event with and without device details, a placeholder or missing
// device id, and a custom user id that holds the first send).
#include "Game/Analytics/UsageMilestoneTracker.h"
#include "Tests/Game/Analytics/AnalyticsTestSupport.h"

namespace
{
using namespace AnalyticsTestSupport;

class AnalyticsConfigTest : public AnalyticsTest
{
protected:
    void SetUp() override
    {
        AnalyticsTest::SetUp();
        harness.UseTimeManager();
    }
    void RunCheck(bool startupEvent) { AppServiceRoot::StartRoutine(config->StartServiceCheck(startupEvent)); }
};

TEST_F(AnalyticsConfigTest, TheFieldLayoutAndItsDefaults)
{
    const struct
    {
        const char* name;
        const char* type;
        uint32_t size;
    } layout[] = {{"deliveredEvents", "Int32", 4}, {"failedEvents", "Int32", 4}, {"deliveredDesign", "Int32", 4}, {"failedDesign", "Int32", 4},
        {"reservedDelivered", "Int32", 4}, {"reservedFailed", "Int32", 4}, {"deliveredMessage", "Int32", 4}, {"failedMessage", "Int32", 4},
        {"deliveredBusiness", "Int32", 4}, {"failedBusiness", "Int32", 4}, {"deliveredUser", "Int32", 4}, {"failedUser", "Int32", 4},
        {"areaOverride", "String", 8}, {"gameKey", "String", 8}, {"secretKey", "String", 8}, {"buildName", "String", 8}, {"anonymous", "Boolean", 1},
        {"reservedText1", "String", 8}, {"reservedText2", "String", 8}, {"reservedText3", "String", 8}, {"reservedText4", "String", 8},
        {"reservedText5", "String", 8}, {"reservedFlag1", "Boolean", 1}, {"reservedText6", "String", 8}, {"reservedText7", "String", 8},
        {"reservedText8", "String", 8}, {"reservedText9", "String", 8}, {"reservedText10", "String", 8}, {"reservedFlag2", "Boolean", 1},
        {"debugLog", "Boolean", 1}, {"verboseLog", "Boolean", 1}, {"sendInEditor", "Boolean", 1}, {"allowMobileData", "Boolean", 1},
        {"storeOffline", "Boolean", 1}, {"newSessionOnResume", "Boolean", 1}, {"reportDeviceInfo", "Boolean", 1}, {"reservedFlag3", "Boolean", 1},
        {"maxOfflineBytes", "Int64", 8}, {"customUserId", "Boolean", 1}, {"sendInterval", "Single", 4}, {"serviceAvailable", "Boolean", 1},
        {"milestoneAtStart", "Boolean", 1}, {"trackPlayTime", "Boolean", 1}, {"trackLaunches", "Boolean", 1}, {"playTimeThreshold", "Int32", 4},
        {"launchThreshold", "Int32", 4}, {"reasonOnMilestone", "Boolean", 1}, {"reasonOnQuit", "Boolean", 1}, {"reservedFlag4", "Boolean", 1},
        {"reservedCopy1", "Boolean", 1}, {"reservedCopy2", "Boolean", 1}, {"reservedVector", "Vector2", 8}, {"reservedNumber", "Single", 4},
        {"reservedFlag5", "Boolean", 1}, {"noteCodes", "List`1", 8}, {"feedbackIcon", "Texture2D", 8}, {"reasonRules", "List`1", 8}};
    const mr::ManagedClass* klass = mr::ClassOf<AnalyticsConfig>();
    std::vector<const mr::FieldInfo*> fields;
    for (const mr::FieldInfo& field : klass->m_Fields)
        if (!field.IsStatic() && field.m_Parent == klass)
            fields.push_back(&field);
    ASSERT_EQ(fields.size(), std::size(layout));
    uint32_t offset = 0;
    for (size_t i = 0; i < std::size(layout); ++i)
    {
        EXPECT_EQ(fields[i]->m_Name, layout[i].name) << i;
        EXPECT_EQ(fields[i]->m_Type->m_Class->m_Name, layout[i].type) << layout[i].name;
        EXPECT_EQ(fields[i]->m_Size, layout[i].size) << layout[i].name;
        EXPECT_GT(fields[i]->m_Offset, offset) << "declaration order: " << layout[i].name;
        offset = fields[i]->m_Offset;
    }
    mr::Ref<AnalyticsConfig> fresh = Keep(OndrelEngine::ScriptableObject::CreateInstance<AnalyticsConfig>());
    EXPECT_EQ(fresh->maxOfflineBytes, 2000);
    EXPECT_EQ(fresh->sendInterval, 10.0f);
    EXPECT_EQ(fresh->playTimeThreshold, 300);
    EXPECT_EQ(fresh->launchThreshold, 1);
    EXPECT_EQ(fresh->buildName.ToUtf8(), "brelloq");
    EXPECT_TRUE(fresh->debugLog && fresh->sendInEditor && fresh->allowMobileData && fresh->storeOffline && fresh->newSessionOnResume &&
                fresh->reportDeviceInfo && fresh->milestoneAtStart && fresh->reasonOnQuit && fresh->anonymous);
    EXPECT_FALSE(fresh->verboseLog || fresh->customUserId || fresh->serviceAvailable || fresh->trackPlayTime || fresh->trackLaunches ||
                 fresh->reasonOnMilestone || fresh->reservedCopy1 || fresh->reservedCopy2);
    EXPECT_TRUE(fresh->reservedFlag1 && fresh->reservedFlag2 && fresh->reservedFlag3 && fresh->reservedFlag4 && fresh->reservedFlag5);
    EXPECT_EQ(fresh->reservedNumber, 10.0f);
    EXPECT_EQ(fresh->reasonRules->get_Count(), 0);
    EXPECT_FALSE(fresh->feedbackIcon);
    EXPECT_EQ(fresh->deliveredEvents + fresh->failedUser, 0);
    EXPECT_EQ(mr::New<ReasonRule>()->eventName.ToUtf8(), "");
}

TEST_F(AnalyticsConfigTest, TheValidationNotes)
{
    const struct
    {
        const char* key;
        const char* build;
        bool custom;
        bool code2;
        std::vector<std::pair<int32_t, int32_t>> notes;
        std::pair<int32_t, int32_t> status;
    } rows[] = {
        {"", "", false, false, {{3, 0}, {3, 0}}, {3, 0}},
        {"", "b", true, false, {{3, 0}, {2, 2}}, {3, 0}},
        {"k", "b", true, false, {{2, 2}}, {2, 2}},
        {"k", "b", true, true, {}, {0, 0}},
        {"k", "b", false, false, {}, {0, 0}},
    };
    for (const auto& row : rows)
    {
        config->gameKey = mr::String::FromUtf8(row.key);
        config->buildName = mr::String::FromUtf8(row.build);
        config->customUserId = row.custom;
        config->noteCodes->Clear();
        if (row.code2)
            config->noteCodes->Add(2);
        std::vector<std::pair<int32_t, int32_t>> notes;
        mr::Ref<AnalyticsConfig::NoteList> list = config->GetValidationNotes();
        for (int32_t i = 0; i < list->get_Count(); ++i)
            notes.emplace_back(list->get_Item(i).severity, list->get_Item(i).topic);
        EXPECT_EQ(notes, row.notes) << row.key << row.build << row.custom;
        const ValidationNote status = config->GetValidationStatus();
        EXPECT_EQ(std::make_pair(status.severity, status.topic), row.status);
        EXPECT_FALSE(mr::String::IsNullOrEmpty(status.text));
    }
}

TEST_F(AnalyticsConfigTest, TheProbeDecidesTheServiceStatus)
{
    // On a carrier network without mobile data: no probe, unavailable.
    config->allowMobileData = false;
    s_Device.reachability = 1;
    RunCheck(false);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(config->serviceAvailable);
    config->allowMobileData = true;
    const struct
    {
        int status;
        bool statusLine;
        const char* error;
        const char* body;
        bool available;
    } rows[] = {
        {200, false, "", "{\"status\":\"ok\"}", true}, {204, true, "", "", true}, {400, false, "400 Bad Request", "", true},
        {500, false, "500 Internal Server Error", "{\"status\":\"ok\"}", false}, {0, false, "Cannot resolve destination host", "", false},
        {200, false, "", "[\"ok\"]", false}, {200, false, "", "{\"status\":\"down\"}", false},
    };
    for (const auto& row : rows)
    {
        opened.clear();
        config->serviceAvailable = !row.available;
        RunCheck(false);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]->url.ToUtf8(), "http://collect.brelloq.invalid/v2/status");
        EXPECT_FALSE(opened[0]->body) << "a GET";
        Answer(opened[0], row.status, row.body, row.error, row.statusLine);
        Steps(1, 0.1f);
        EXPECT_EQ(config->serviceAvailable, row.available) << row.status << row.error << row.body;
    }
    EXPECT_TRUE(Queued().empty()) << "without the start-up flag nothing is queued";
}

TEST_F(AnalyticsConfigTest, TheStartupUserEvent)
{
    const struct
    {
        const char* device;
        bool details;
        const char* keys; // null: not sent
    } rows[] = {
        {"DEVICE-0001", true, "22 24 25 26 27 28"},
        {"DEVICE-0001", false, "22 28"},
        {"00000000-0000-0000-0000-000000000000", false, "28"},
    };
    for (const auto& row : rows)
    {
        EventQueue::Reset();
        s_Device.id = row.device;
        config->reportDeviceInfo = row.details;
        ASSERT_TRUE(config->SendStartupUserEvent());
        const std::vector<QueuedEvent> events = Queued();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, EventKind::User);
        EXPECT_EQ(KeyIndices(events[0].data), row.keys) << row.device << row.details;
        EXPECT_EQ(Value(events[0].data, 28), "brelloq " + AnalyticsConfig::get_sdkVersion().ToUtf8());
        if (row.details)
        {
            EXPECT_EQ(Value(events[0].data, 22), "DEVICE-0001");
            EXPECT_EQ(Value(events[0].data, 24), "ondrel 2.3");
            EXPECT_EQ(Value(events[0].data, 25), "iPhone15,2");
            EXPECT_EQ(Value(events[0].data, 26), "iOS 17.1");
            EXPECT_EQ(Value(events[0].data, 27), "ios");
        }
    }
    // No device id and no stored one: nothing is queued, the routine warns and sends nothing.
    EventQueue::Reset();
    s_Device.id = "";
    DeviceIdProvider::S().storedId = mr::New<ValueAccessor<mr::String>>(mr::New<System::Func<mr::String>>(mr::FromLambda([] { return u""_ms; })),
        mr::New<System::Action<mr::String>>(mr::FromLambda([](mr::String) {})));
    EXPECT_FALSE(config->SendStartupUserEvent());
    RunCheck(true);
    ASSERT_EQ(opened.size(), 1u);
    Answer(opened[0], 200, "{\"status\":\"ok\"}");
    Steps(1, 0.1f);
    EXPECT_EQ(CountLog("AnalyticsConfig: no device id; the start-up event is not sent"), 1);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(AnalyticsConfigTest, ACustomUserIdHoldsTheFirstSendUntilTheGameSetsIt)
{
    config->customUserId = true;
    RunCheck(true);
    ASSERT_EQ(opened.size(), 1u);
    Answer(opened[0], 200, "{\"status\":\"ok\"}");
    Steps(1, 0.1f);
    EXPECT_TRUE(config->serviceAvailable);
    EXPECT_EQ(Queued().size(), 1u) << "the start-up event is queued at once";
    Steps(60, 0.25f); // 15 s: the routine looks every 5 s
    EXPECT_EQ(opened.size(), 1u);
    AnalyticsConfig::SetUserId(u"player-9"_ms);
    Steps(22, 0.25f); // within one 5 s step
    ASSERT_EQ(opened.size(), 2u) << "sent right after the next look";
    EXPECT_EQ(opened[1]->url.ToUtf8(), "http://collect.brelloq.invalid/v2/user/game-key");
    EXPECT_NE(BodyOf(opened[1]).find("\"user_id\":\"player-9\""), std::string::npos);
    Answer(opened[1], 200, "{\"status\":\"ok\"}");
    Steps(1, 0.1f);
    // Then the start-up object, carrying the usage milestone tracker, which takes the one instance.
    mr::Ref<OndrelEngine::GameObject> startup = OndrelEngine::GameObject::Find(u"AnalyticsStartup"_ms);
    ASSERT_TRUE(OndrelEngine::Object::op_Implicit(startup));
    mr::Ref<UsageMilestoneTracker> tracker = mr::Cast<UsageMilestoneTracker>(mr::Ref<mr::Object>(startup->GetComponent(mr::TypeOf<UsageMilestoneTracker>())));
    ASSERT_TRUE(OndrelEngine::Object::op_Implicit(tracker));
    EXPECT_EQ(UsageMilestoneTracker::S().instance.ObjectStart(), tracker.ObjectStart());
    EXPECT_TRUE(EventQueue::S().loopStarted);
}
} // namespace
