// The analytics reporters, the user-event builder and the identity: the keys each event holds,
// the area at the call, the milestone notifications, the builder's attribute table, user and
// session ids, and the start-up messages.
#include <regex>

#include "Game/Analytics/UserEventBuilder.h"
#include "Game/Services/EventTracker.h"
#include "Game/Util/PersistentObjects.h"
#include "Tests/Game/Analytics/AnalyticsTestSupport.h"

namespace
{
using namespace AnalyticsTestSupport;

// Calls the reporters, the user-event builder, the identity and the event tracker, most of them
// through the shared services, and reads back the queued events. An event is checked by the
// indices of its keys in the order they were written, then by single values: 5 holds the id, 6 the
// number, 7 the area, 12 a message's text and 36 its level. The device data, configuration, queue,
// log and recorded calls are shared, so tests reset the queue and log between cases.
class ReportingTest : public AnalyticsTest
{
};

TEST_F(ReportingTest, TheReportersWriteTheirKeysInTheAreaOfTheCall)
{
    mr::Ref<AnalyticsServices> services = AppServiceRoot::get_Settings();
    services->events->ReportEvent(u"opened"_ms);
    // A value of 0 is still a value: this event has key 6, while the report without a number has
    // no such key.
    services->events->ReportEvent(u"scored"_ms, 0.0f);
    s_Device.scene = "Tower"; // a scene load: the next event carries the new name
    services->business->ReportPurchase(u"lamp"_ms, u"EUR"_ms, 199);
    // The override wins over the scene name for the events that follow it.
    config->areaOverride = u"Override"_ms;
    services->messages->Report(MessageLevel::Critical, u"boom"_ms);
    // The queue is read only after both area changes, so the earlier areas, "Hub" and "Tower",
    // prove that each event took its area when it was reported.
    const std::vector<QueuedEvent> events = Queued();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, EventKind::Design);
    EXPECT_EQ(KeyIndices(events[0].data), "5 7");
    EXPECT_EQ(Value(events[0].data, 7), "Hub");
    EXPECT_EQ(KeyIndices(events[1].data), "5 7 6");
    EXPECT_EQ(mr::Unbox<float>(events[1].data->get_Item(EventKeys::Key(6))), 0.0f);
    EXPECT_EQ(events[2].kind, EventKind::Business);
    EXPECT_EQ(KeyIndices(events[2].data), "5 13 14 7");
    EXPECT_EQ(Value(events[2].data, 14), "199");
    EXPECT_EQ(Value(events[2].data, 7), "Tower");
    EXPECT_EQ(events[3].kind, EventKind::Message);
    EXPECT_EQ(KeyIndices(events[3].data), "36 12 7");
    EXPECT_EQ(Value(events[3].data, 36), "Critical");
    EXPECT_EQ(Value(events[3].data, 7), "Override");
    // Design and Business events tell the usage milestone, with rule kinds 0 and 1.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"UsageMilestoneTracker.Notify 2 0 opened", "UsageMilestoneTracker.Notify 2 0 scored",
                               "UsageMilestoneTracker.Notify 2 1 lamp"}));
    // An installed handler takes the notification instead.
    std::vector<std::string> notified;
    AnalyticsCallouts::S().milestoneNotify = mr::New<AnalyticsCallouts::MilestoneNotify>(
        mr::FromLambda([&notified](int32_t trigger, int32_t kind, mr::String name) { notified.push_back(std::to_string(trigger) + std::to_string(kind) + name.ToUtf8()); }));
    services->events->ReportEvent(u"x"_ms);
    // The text is trigger 2, kind 0 and the name x, joined without spaces.
    EXPECT_EQ(notified, std::vector<std::string>{"20x"});
    // The recorded calls were emptied when they were taken above, so an empty list here shows that
    // the handler replaced the usual call.
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ReportingTest, TheUserEventBuilderWritesOnlyTheAttributesGiven)
{
    using Number = UserEventBuilder::Number;
    mr::Ref<UserEventBuilder> builder = AppServiceRoot::get_Settings()->userEvents;
    // Number() means not given, while Number::Of(0) is a given zero. The two numbers treat zero
    // differently: in the third row the first is left out and the second is written as key 21.
    // Only genders 1 and 2 write key 17; 0, 3 and -1 leave it out.
    const struct
    {
        int32_t gender;
        Number first, second;
        const char* keys; // null: nothing queued
        const char* gender17;
    } rows[] = {
        {0, Number(), Number(), nullptr, ""},
        {2, Number(), Number(), "17", "F"},
        {1, Number::Of(0), Number::Of(0), "17 21", "M"},
        {3, Number::Of(7), Number(), "18", ""},
        {-1, Number(), Number::Of(-4), "21", ""},
    };
    for (const auto& row : rows)
    {
        EventQueue::Reset();
        builder->Report(row.gender, row.first, row.second);
        const std::vector<QueuedEvent> events = Queued();
        // A row with null keys expects an empty queue, and the assertion stops the test before
        // events[0] is read from an empty list.
        ASSERT_EQ(events.size(), row.keys ? 1u : 0u) << row.gender;
        if (!row.keys)
            continue;
        EXPECT_EQ(events[0].kind, EventKind::User);
        EXPECT_EQ(KeyIndices(events[0].data), row.keys);
        // Looks at the first character, so the rows with an empty text skip the gender check.
        if (*row.gender17)
            EXPECT_EQ(Value(events[0].data, 17), row.gender17);
    }
    // Texts 1 to 14 go to 22 to 35, text 15 to 37; a null text is left out.
    EventQueue::Reset();
    UserEventBuilder::Texts texts;
    // Text i goes to key 22 + i up to i = 13, which is key 35. The last, i = 14, goes to 37, past
    // the 36 that holds a message's level. The null text at i = 4 would have been key 26, the gap
    // in the expected list.
    for (int32_t i = 0; i < UserEventBuilder::kTextCount; ++i)
        texts[static_cast<size_t>(i)] = i == 4 ? mr::String() : mr::String::FromUtf8(("t" + std::to_string(i + 1)).c_str());
    builder->Report(0, Number(), Number::Of(3), texts);
    ASSERT_EQ(Queued().size(), 1u);
    mr::Ref<EventData> data = Queued()[0].data;
    EXPECT_EQ(KeyIndices(data), "21 22 23 24 25 27 28 29 30 31 32 33 34 35 37");
    EXPECT_EQ(Value(data, 22), "t1");
    EXPECT_EQ(Value(data, 35), "t14");
    EXPECT_EQ(Value(data, 37), "t15");
    // An empty event writes the debug-gated note only.
    EventQueue::Reset();
    harness.Log().Clear();
    builder->Report(0, Number(), Number());
    EXPECT_EQ(harness.Log().Entries().size(), 0u) << "quiet without the debug switch";
    config->debugLog = true;
    builder->Report(0, Number(), Number());
    EXPECT_EQ(CountLog("UserEventBuilder: an empty user event is not sent"), 1);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(ReportingTest, UserAndSessionIdsAndTheStartupMessages)
{
    mr::Ref<UserIdentity> identity = AppServiceRoot::get_Settings()->identity;
    EXPECT_EQ(identity->GetUserId().ToUtf8(), "DEVICE-0001");
    s_Device.id = "OTHER-DEVICE";
    EXPECT_EQ(identity->GetUserId().ToUtf8(), "DEVICE-0001") << "taken once, stable";
    identity->SetUserId(u"player-7"_ms);
    EXPECT_EQ(identity->GetUserId().ToUtf8(), "player-7");
    // The game owns the ids: empty until it sets one.
    mr::Ref<UserIdentity> owned = mr::New<UserIdentity>();
    // With this switch a fresh identity answers with an empty id instead of falling back to the
    // device's.
    config->customUserId = true;
    EXPECT_EQ(owned->GetUserId().ToUtf8(), "");
    AnalyticsConfig::SetUserId(u""_ms);
    AnalyticsConfig::SetUserId(u"chosen"_ms);
    // The static setter on the configuration reaches the identity object held by the services.
    EXPECT_EQ(identity->GetUserId().ToUtf8(), "chosen");

    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    const std::string session = identity->GetSessionId().ToUtf8();
    EXPECT_TRUE(std::regex_match(session, form)) << session;
    EXPECT_EQ(identity->GetSessionId().ToUtf8(), session);
    // A return from pause makes a new one (with the switch), a pause does not.
    mr::Ref<SessionTracker> tracker = AppServiceRoot::get_Runner();
    harness.Step(0.02f);
    EXPECT_TRUE(PersistentObjects::IsKept(tracker->get_gameObject())) << "the host is kept across scene loads";
    tracker->OnApplicationPause(true);
    // Going into pause keeps the id; the new one is made on the way back.
    EXPECT_EQ(identity->GetSessionId().ToUtf8(), session);
    tracker->OnApplicationPause(false);
    const std::string resumed = identity->GetSessionId().ToUtf8();
    EXPECT_NE(resumed, session);
    EXPECT_TRUE(std::regex_match(resumed, form)) << resumed;
    // With the switch off, the same return from pause keeps the current id.
    config->newSessionOnResume = false;
    tracker->OnApplicationPause(false);
    EXPECT_EQ(identity->GetSessionId().ToUtf8(), resumed);

    // An empty third argument adds nothing, not even the separator; a filled one follows the text
    // after " - ".
    mr::Ref<EventData> message = UserIdentity::MessageEvent(MessageLevel::Warning, u"text"_ms, u""_ms);
    EXPECT_EQ(KeyIndices(message), "36 12 7");
    EXPECT_EQ(Value(message, 12), "text");
    EXPECT_EQ(Value(message, 36), "Warning");
    EXPECT_EQ(Value(UserIdentity::MessageEvent(MessageLevel::Info, u"text"_ms, u"why"_ms), 12), "text - why");
    // Both messages are built and handed back as a list, the version first and the session second.
    // Queueing them is left to the caller.
    mr::Ref<UserIdentity::EventDataList> startup = identity->StartupMessages(u"d"_ms);
    ASSERT_EQ(startup->get_Count(), 2);
    EXPECT_EQ(Value(startup->get_Item(0), 12), "Analytics started: " + AnalyticsConfig::get_sdkVersion().ToUtf8() + " - d");
    EXPECT_EQ(Value(startup->get_Item(1), 12), "Session begins - d");
    EXPECT_EQ(Value(startup->get_Item(1), 36), "Info");
    EXPECT_TRUE(Queued().empty()) << "not queued";
}
TEST_F(ReportingTest, TheEventTrackerBuildsIdsAndRefusesNumericLabels)
{
    // The labels cover the ways a number can be written: an exponent, parentheses, a thousands
    // separator with spaces around it, a sign and a decimal point. A check for digits alone would
    // let most of them through.
    const char* refused[] = {"12", "1.5e3", "(4)", " 1,000 ", "-7", "1.0"};
    for (const char* label : refused)
    {
        harness.Log().Clear();
        EventTracker::TrackEvent(u"Cat"_ms, u"Act"_ms, mr::String::FromUtf8(label));
        EXPECT_EQ(CountLogOfType(LogType_Error), 1) << label;
        EXPECT_EQ(CountLog(std::string("EventTracker: a label that is a number is not sent: ") + label), 1) << label;
    }
    EXPECT_TRUE(Queued().empty());
    EventTracker::TrackEvent(u"Cat"_ms, u"Act"_ms, u"a12"_ms);
    // An empty or null label leaves the id at two parts, with no trailing colon.
    EventTracker::TrackEvent(u"Cat"_ms, u"Act"_ms, u""_ms);
    EventTracker::TrackEvent(u"Cat"_ms, u"Act"_ms, mr::String());
    // SendEvent does not apply the check on numbers, so the label "12" goes through here.
    EventTracker::SendEvent(u"Cat"_ms, u"Act"_ms, u"12"_ms);
    EventTracker::TrackEnumValue(2, u"menu"_ms);
    // 2 has a name and gives "Interface"; 9 has none, so the number itself becomes the first part
    // of the id.
    EventTracker::TrackEnumValue(9, u"x"_ms);
    EventTracker::TrackCount();
    // These three calls together must add three events, each with the value 1.
    EventTracker::TrackCounts(0);
    EventTracker::TrackCounts(-1);
    EventTracker::TrackCounts(3);
    EXPECT_EQ(mr::Unbox<float>(EventTracker::TrackValue(u"Cat"_ms, u"Time"_ms, 2.5f)), 2.5f);
    std::vector<std::string> sent;
    // The number is appended only if key 6 exists, so "Cat:Act" without one also proves that no
    // value was written.
    for (const QueuedEvent& event : Queued())
        sent.push_back(Value(event.data, 5) + (event.data->ContainsKey(EventKeys::Key(6)) ? " " + Value(event.data, 6) : ""));
    EXPECT_EQ(sent, (std::vector<std::string>{"Cat:Act:a12", "Cat:Act", "Cat:Act", "Cat:Act:12", "Interface:Value:menu", "9:Value:x", "Game:Count 1",
                        "Game:Counts 1", "Game:Counts 1", "Game:Counts 1", "Cat:Time 2.5"}));
}
} // namespace
