// The remote configuration: the typed reading rules of the "connect" section, the list rules,
// endpoints and ranges of downloaded values, the registry's dispatch by section name, and the
// "prefs" section's typed values with the update notice on the main thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Modules/OndrelWebRequest/Connect/ConfigListenerRegistry.h"
#include "Modules/OndrelWebRequest/Connect/ConnectConfig.h"
#include "Modules/OndrelWebRequest/Connect/RemoteSettingsStore.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace ConnectConfigTest
{
JsonDocument Parse(const std::string& text)
{
    JsonDocument document;
    EXPECT_FALSE(ParseJsonCopy(document, text.c_str()).IsError()) << text;
    return document;
}

// Reads {"connect": <connect>} into a fresh configuration.
ConnectConfig ReadConnect(const std::string& connect)
{
    ConnectConfig config;
    JsonDocument document = Parse("{\"connect\":" + connect + "}");
    config.Read(document["connect"]);
    return config;
}

std::vector<int32_t> List(const dynamic_array<int32_t>& list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

TEST(ConnectConfig, DefaultsAndTypedReading)
{
    const ConnectConfig defaults;
    EXPECT_TRUE(defaults.m_Enabled);
    EXPECT_TRUE(defaults.m_EventsEndPoint.empty()); // nothing is sent until something names an endpoint
    EXPECT_TRUE(defaults.m_ConfigEndPoint.empty());
    EXPECT_EQ(defaults.m_ProtocolVersion, -1);
    EXPECT_EQ(List(defaults.m_AppRunningTimeoutSeconds), (std::vector<int32_t>{60, 120, 120, 300, 600, 900}));
    EXPECT_EQ(List(defaults.m_Session.m_DispatchRetrySeconds), (std::vector<int32_t>{1, 2, 30, 60, 120, 300}));
    EXPECT_EQ(defaults.m_Session.m_ResumeTimeoutSeconds, 1800);
    EXPECT_EQ(defaults.m_Session.m_Grouping.m_MaxNumInQueue, 300u);
    EXPECT_EQ(defaults.m_Session.m_Grouping.m_ArchivedSessionExpirySeconds, 2592000u);

    struct BoolCase
    {
        const char* json;
        bool expected;
    } boolCases[] = {{"true", true}, {"false", false}, {"\"TrUe\"", true}, {"\"yes\"", false}, {"\"true \"", false}, {"1", true},
        {"0", false}, {"-0.5", true}, {"null", false}, {"[true]", false}, {"{}", false}};
    for (const BoolCase& c : boolCases)
    {
        // "enabled" starts true: a false reading shows it was read.
        EXPECT_EQ(ReadConnect(std::string("{\"limit_user_tracking\":") + c.json + "}").m_LimitUserTracking, c.expected) << c.json;
    }

    struct StringCase
    {
        const char* json;
        const char* expected;
    } stringCases[] = {{"true", "true"}, {"false", "false"}, {"12", "12"}, {"-3", "-3"}, {"2.5", "2.5"}, {"null", ""}, {"[1]", ""}};
    for (const StringCase& c : stringCases)
        EXPECT_STREQ(ConnectConfigReading::ReadString(Parse(std::string("[") + c.json + "]")[0]).c_str(), c.expected) << c.json;

    struct IntCase
    {
        const char* json;
        int32_t expected;
    } intCases[] = {{"2", 2}, {"\"2\"", 2}, {"2.9", 2}, {"-2.9", -2}, {"true", 0}, {"\"x\"", 0}, {"null", 0}, {"1e300", INT32_MAX},
        {"-1e300", INT32_MIN}, {"\"99999999999999999999\"", INT32_MAX}};
    for (const IntCase& c : intCases)
        EXPECT_EQ(ReadConnect(std::string("{\"protocol_version\":") + c.json + "}").m_ProtocolVersion, c.expected) << c.json;
}

TEST(ConnectConfig, UnsignedValuesAreClampedToTheirRangeAndNamedMaxima)
{
    LogCapture log;
    struct Case
    {
        const char* json;
        uint32_t queue;
        uint32_t expiry;
    } cases[] = {
        {"12", 12, 12},
        {"-5", 0, 0},
        {"4294967296", GroupingConfig::kMaxNumInQueue, 4294967295u},
        {"1e300", GroupingConfig::kMaxNumInQueue, 4294967295u},
        {"\"77\"", 77, 77},
        {"[1]", 0, 0},
    };
    for (const Case& c : cases)
    {
        const ConnectConfig config = ReadConnect(std::string("{\"session\":{\"grouping\":{\"max_num_in_queue\":") + c.json +
                                                 ",\"archived_session_expiry_time_in_sec\":" + c.json + "}}}");
        EXPECT_EQ(config.m_Session.m_Grouping.m_MaxNumInQueue, c.queue) << c.json;
        EXPECT_EQ(config.m_Session.m_Grouping.m_ArchivedSessionExpirySeconds, c.expiry) << c.json;
        EXPECT_EQ(config.m_Session.m_Grouping.m_MaxNumInGroup, 30u) << "a missing member keeps its value";
    }
    EXPECT_GE(log.CountContaining("out of the range"), 3u);
    EXPECT_GE(log.CountContaining("\"max_num_in_queue\" (4294967295) is more than 10000"), 1u);
}

TEST(ConnectConfig, ListRules)
{
    LogCapture log;
    const std::vector<int32_t> defaults{1, 2, 30, 60, 120, 300};
    std::string twentyFive = "[";
    for (int i = 1; i <= 25; ++i)
        twentyFive += std::to_string(i % 5 == 0 ? 0 : i) + (i < 25 ? "," : "]");
    struct Case
    {
        std::string json;
        std::vector<int32_t> expected;
    } cases[] = {
        {"[5,30,300]", {5, 30, 300}},
        {"[0,0]", defaults},
        {"null", defaults}, // an empty list keeps the default too
        {"[]", defaults},
        {"[0,7,0]", {7}},
        {twentyFive, {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19}},
        {"\"5\"", defaults},
        {"{\"a\":1}", defaults},
        {"[\"4\",true,2.5]", {4, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(List(ReadConnect("{\"session\":{\"dispatch_retry_in_sec\":" + c.json + "}}").m_Session.m_DispatchRetrySeconds), c.expected)
            << c.json;
    EXPECT_EQ(log.Count("Unexpected node type."), 2u);

    // A list of a million elements is looked at only as far as the rules go.
    std::string huge = "[";
    huge.reserve(2000010);
    for (int i = 0; i < 1000000; ++i)
        huge += i == 0 ? "9" : ",9";
    huge += "]";
    EXPECT_EQ(ReadConnect("{\"app_running_timeout_in_sec\":" + huge + "}").m_AppRunningTimeoutSeconds.size(), 20u);
}

TEST(ConnectConfig, SessionValuesAndSectionsOfTheWrongKind)
{
    EXPECT_EQ(ReadConnect("{\"session\":{\"resume_timeout_in_sec\":0}}").m_Session.m_ResumeTimeoutSeconds, 1800);
    EXPECT_EQ(ReadConnect("{\"session\":{\"resume_timeout_in_sec\":60}}").m_Session.m_ResumeTimeoutSeconds, 60);
    EXPECT_EQ(ReadConnect("{\"protocol_version\":\"2\"}").m_ProtocolVersion, 2);
    // A section that is not an object is skipped whole.
    EXPECT_EQ(ReadConnect("{\"session\":[1,2]}").m_Session.m_ResumeTimeoutSeconds, 1800);
    EXPECT_EQ(ReadConnect("{\"session\":{\"grouping\":7}}").m_Session.m_Grouping.m_MaxNumInQueue, 300u);
    EXPECT_TRUE(ReadConnect("[false]").m_Enabled);
    EXPECT_FALSE(ReadConnect("{\"enabled\":false}").m_Enabled);
}

TEST(ConnectConfig, EndpointsThatCouldLeakDataAreRefused)
{
    LogCapture log;
    struct Case
    {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://collector.example/v1/events", true},
        {"http://127.0.0.1:8080/v1/events", true},
        {"http://localhost/v1/events", true},
        {"http://[::1]:99/x", true},
        {"", true},
        {"http://collector.example/v1/events", false},
        {"file:///etc/passwd", false},
        {"https://user:secret@collector.example/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"https://collector.example/a\r\nX-Injected: 1", false},
        {"ftp://collector.example/", false},
        {"https:///nohost", false},
        {nullptr, false}, // 10 MB of URL
    };
    const std::string huge = "https://collector.example/" + std::string(10 << 20, 'a');
    for (Case c : cases)
    {
        if (c.url == nullptr)
            c.url = huge.c_str();
        const std::string json = std::string("{\"events_end_point\":\"https://previous.example/v1/events\"}");
        ConnectConfig config = ReadConnect(json);
        JsonDocument document;
        JsonValue connect(rapidjson::kObjectType);
        connect.AddMember("events_end_point", JsonValue(c.url, document.GetAllocator()), document.GetAllocator());
        connect.AddMember("config_end_point", JsonValue(c.url, document.GetAllocator()), document.GetAllocator());
        config.Read(connect);
        EXPECT_STREQ(config.m_EventsEndPoint.c_str(), c.accepted ? c.url : "https://previous.example/v1/events") << c.url;
        EXPECT_STREQ(config.m_ConfigEndPoint.c_str(), c.accepted ? c.url : "") << c.url;
    }
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << "a refused endpoint's text is not logged";
    EXPECT_EQ(log.CountContaining("is refused"), 16u);
}

struct Heard
{
    std::vector<std::string> calls;
};

void Hear(const void* self, const core::string& name, const JsonValue& document)
{
    Heard* heard = const_cast<Heard*>(static_cast<const Heard*>(self));
    heard->calls.push_back(std::string(name.c_str()) + (document.IsObject() ? ":object" : ":other"));
}

void HearAgain(const void* self, const core::string& name, const JsonValue&)
{
    const_cast<Heard*>(static_cast<const Heard*>(self))->calls.push_back(std::string("again:") + name.c_str());
}

TEST(ConfigListenerRegistry, DispatchesPresentSectionsInNameOrder)
{
    LogCapture log;
    ConfigListenerRegistry* registry = new ConfigListenerRegistry();
    Heard heard;
    EXPECT_TRUE(registry->Register(core::string("zeta"), &Hear, &heard));
    EXPECT_TRUE(registry->Register(core::string("alpha"), &Hear, &heard));
    EXPECT_TRUE(registry->Register(core::string("alpha"), &HearAgain, &heard));
    EXPECT_TRUE(registry->Register(core::string("absent"), &Hear, &heard));
    const std::string text = "{\"zeta\":1,\"alpha\":{},\"other\":2}";
    EXPECT_TRUE(registry->Dispatch(text.c_str(), text.size()));
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"alpha:object", "again:alpha", "zeta:object"}));

    heard.calls.clear();
    for (const char* bad : {"", "{", "not json", "[1,2]", "\"text\""})
        EXPECT_FALSE(registry->Dispatch(bad, std::strlen(bad))) << bad;
    EXPECT_TRUE(heard.calls.empty());

    registry->Unregister(core::string("alpha"), &Hear, &heard);
    EXPECT_TRUE(registry->Dispatch(text.c_str(), text.size()));
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"again:alpha", "zeta:object"}));

    // At most 65 listeners a name, with the system's message for the one too many.
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(registry->Register(core::string("full"), &Hear, &heard)) << i;
    EXPECT_TRUE(registry->Register(core::string("full"), &Hear, &heard));
    EXPECT_FALSE(registry->Register(core::string("full"), &Hear, &heard));
    EXPECT_EQ(log.CountContaining("Callback registration failed. Increase kMaxCallback."), 1u);

    registry->AddRef();
    registry->Release();
    EXPECT_EQ(registry->GetRefCount(), 1);
    registry->Release(); // freed: the address sanitizer checks nothing is left
}

std::vector<std::string> g_Notices;
void RecordNotice()
{
    g_Notices.push_back("notice");
}

class RemoteSettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (GetBackgroundJobQueue() == nullptr)
        {
            CreateJobSystem();
            m_OwnsJobs = true;
        }
    }
    void TearDown() override
    {
        if (m_OwnsJobs)
            DestroyJobSystem();
    }
    bool m_OwnsJobs = false;
};

TEST_F(RemoteSettingsStoreTest, PrefsKindsFirstNameWinsAndTheMainThreadNotice)
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    ASSERT_NE(queue, nullptr);
    queue->ExecuteMainThreadJobs();
    g_Notices.clear();
    const RemoteSettingsStore::UpdateNotice saved = RemoteSettingsStore::SetUpdateNotice(&RecordNotice);

    ConfigListenerRegistry* registry = new ConfigListenerRegistry();
    RemoteSettingsStore store;
    store.Register(*registry);
    store.Register(*registry); // once
    EXPECT_TRUE(store.IsRegistered());
    const std::string text =
        "{\"prefs\":{\"a\":1,\"b\":2.5,\"c\":true,\"d\":\"x\",\"a\":\"second\",\"big\":4294967296,\"n\":null,\"o\":{},\"l\":[1]}}";
    // The dispatch runs on the handler's worker: the notice waits for the main thread.
    std::thread worker([&] { EXPECT_TRUE(registry->Dispatch(text.c_str(), text.size())); });
    worker.join();
    EXPECT_TRUE(g_Notices.empty());
    queue->ExecuteMainThreadJobs();
    EXPECT_EQ(g_Notices.size(), 1u);

    RemoteSettingValue value;
    ASSERT_TRUE(store.Get(core::string("a"), value));
    EXPECT_EQ(value.kind, RemoteSettingValue::kInt);
    EXPECT_EQ(value.intValue, 1);
    ASSERT_TRUE(store.Get(core::string("b"), value));
    EXPECT_EQ(value.kind, RemoteSettingValue::kDouble);
    EXPECT_EQ(value.doubleValue, 2.5);
    ASSERT_TRUE(store.Get(core::string("c"), value));
    EXPECT_EQ(value.kind, RemoteSettingValue::kBool);
    EXPECT_TRUE(value.boolValue);
    ASSERT_TRUE(store.Get(core::string("d"), value));
    EXPECT_EQ(value.kind, RemoteSettingValue::kString);
    EXPECT_STREQ(value.text.c_str(), "x");
    ASSERT_TRUE(store.Get(core::string("big"), value));
    EXPECT_EQ(value.kind, RemoteSettingValue::kDouble);
    EXPECT_EQ(value.doubleValue, 4294967296.0);
    for (const char* absent : {"n", "o", "l"})
        EXPECT_FALSE(store.Get(core::string(absent), value)) << absent;
    EXPECT_EQ(store.Count(), 5u);

    // A "prefs" that is not an object, or a document without it, changes nothing.
    for (const std::string& other : {std::string("{\"prefs\":[1]}"), std::string("{\"connect\":{}}")})
        registry->Dispatch(other.c_str(), other.size());
    queue->ExecuteMainThreadJobs();
    EXPECT_EQ(store.Count(), 5u);
    EXPECT_EQ(g_Notices.size(), 1u);

    store.Unregister(*registry);
    EXPECT_FALSE(store.IsRegistered());
    registry->Release();
    RemoteSettingsStore::SetUpdateNotice(saved);
}
} // namespace ConnectConfigTest
