// The report transport and the offline store over scripted downloads: missing keys, groups and
// the keys added at send time, the body read back by RapidJSON, the digest against OpenSSL, the
// answer rules as one table, the offline paths (each group reported once), and the offline file.
#include <filesystem>
#include <fstream>

#include <rapidjson/document.h>

#include "Game/Analytics/OfflineEventStore.h"
#include "Tests/Game/Analytics/AnalyticsTestSupport.h"

namespace
{
using namespace AnalyticsTestSupport;

// Drives the report sender and the offline store with small hand-made batches and notes each
// callback as a line of text, so one comparison checks the kind, the number and the order of the
// reports. A test builds a batch with Event and Batch and hands it to Send; requests turn up in
// opened, where the test answers them itself, and a frame step then lets the outcome reach
// reports. Both lists and the config carry over from one send to the next, so tests that send
// several times clear or reset them in between.
class WebReportSenderTest : public AnalyticsTest
{
protected:
    std::vector<std::string> reports; // "delivered <n> <counted>", "failed <n>", "failed none"
    mr::Ref<EventQueue::Delivered> delivered;
    mr::Ref<EventQueue::Failed> failed;

    void SetUp() override
    {
        AnalyticsTest::SetUp();
        harness.UseTimeManager();
        delivered = mr::New<EventQueue::Delivered>(mr::FromLambda([this](mr::Ref<EventQueue::EventList> events, bool counted) {
            reports.push_back("delivered " + std::to_string(events->get_Count()) + (counted ? " counted" : ""));
        }));
        failed = mr::New<EventQueue::Failed>(mr::FromLambda([this](mr::Ref<EventQueue::EventList> events) {
            // A null list is an outcome of its own: the answer table expects it for a 403 and for
            // a disabled account, while an ordinary failure hands the events back.
            reports.push_back(events ? "failed " + std::to_string(events->get_Count()) : std::string("failed none"));
        }));
    }
    void TearDown() override
    {
        // The delegates capture this fixture, so they are let go before the base class takes its
        // environment down.
        delivered = nullptr;
        failed = nullptr;
        AnalyticsTest::TearDown();
    }
    // A null value is stored under its key rather than left out, which lets a test tell a key that
    // is present but null from one that is absent.
    static QueuedEvent Event(EventKind kind, std::initializer_list<std::pair<const char*, mr::Ref<mr::Object>>> values)
    {
        mr::Ref<EventData> data = mr::New<EventData>();
        for (const auto& [key, value] : values)
            data->set_Item(mr::String::FromUtf8(key), value);
        return QueuedEvent{kind, data, 0.0f};
    }
    static mr::Ref<EventQueue::EventList> Batch(std::initializer_list<QueuedEvent> events)
    {
        mr::Ref<EventQueue::EventList> list = mr::New<EventQueue::EventList>();
        for (const QueuedEvent& event : events)
            list->Add(event);
        return list;
    }
    // The two empty strings are the caller's keys, so the sender falls back on its own; a test of
    // caller keys has to call the sender directly.
    void Send(mr::Ref<EventQueue::EventList> events, bool silent = false)
    {
        AppServiceRoot::get_Settings()->sender->Send(events, delivered, failed, silent, u""_ms, u""_ms);
    }
    static std::string ReadFile(const std::string& path)
    {
        // Binary mode keeps line ends and stray bytes as they are on disk. A file that cannot be
        // opened reads as an empty string.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};

TEST_F(WebReportSenderTest, MissingKeysAreOneErrorAndNoCallback)
{
    // Only the first key is empty: a secret alone is not enough to send.
    AppServiceRoot::get_Settings()->sender->SetKeys(u""_ms, u"secret"_ms);
    Send(Batch({Event(EventKind::Design, {})}));
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(opened.empty());
    // The keys a caller gives stand in for missing own ones.
    AppServiceRoot::get_Settings()->sender->Send(Batch({Event(EventKind::Design, {})}), delivered, failed, false, u"k2"_ms, u"s2"_ms);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->url.ToUtf8(), "http://collect.brelloq.invalid/v2/design/k2");
    // The digest is the MD5 of the body followed by the secret, and the caller's secret goes with
    // the caller's key.
    EXPECT_EQ(opened[0]->requestHeaders->get_Item(u"X-Report-Digest"_ms).ToUtf8(), AnalyticsTestSupport::Md5Hex(BodyOf(opened[0]) + "s2"));
}

TEST_F(WebReportSenderTest, GroupsByKindWithTheKeysAddedAtSendTime)
{
    s_Device.absoluteUrl = "https://brelloq.example/play";
    // The first and third events share a kind with another kind between them, so three events make
    // two requests, and the Message group is opened first.
    Send(Batch({Event(EventKind::Message, {{"user_id", nullptr}, {"m", u"1"_ms}}), Event(EventKind::Design, {{"user_id", u"preset"_ms}, {"build", u"old"_ms}}),
        Event(EventKind::Message, {{"session_id", u"s-given"_ms}})}));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0]->url.ToUtf8(), "https://collect.brelloq.invalid/v2/message/game-key") << "the secure scheme of the page";
    EXPECT_EQ(opened[1]->url.ToUtf8(), "https://collect.brelloq.invalid/v2/design/game-key");
    const std::string session = AppServiceRoot::get_Settings()->identity->GetSessionId().ToUtf8();
    // A null user_id is filled where it stands, so it stays in front, while absent keys are
    // appended in the order user_id, session_id, build. The second event brings its own
    // session_id, which keeps its value and its place.
    EXPECT_EQ(BodyOf(opened[0]), "[{\"user_id\":\"DEVICE-0001\",\"m\":\"1\",\"session_id\":\"" + session + "\",\"build\":\"b9\"},"
                                 "{\"session_id\":\"s-given\",\"user_id\":\"DEVICE-0001\",\"build\":\"b9\"}]");
    // Values the event already has win over the sender's, so only session_id is added here.
    EXPECT_EQ(BodyOf(opened[1]), "[{\"user_id\":\"preset\",\"build\":\"old\",\"session_id\":\"" + session + "\"}]");
    for (const auto& download : opened)
    {
        EXPECT_EQ(download->requestHeaders->get_Item(u"X-Report-Digest"_ms).ToUtf8(), AnalyticsTestSupport::Md5Hex(BodyOf(download) + "secret-key"));
        EXPECT_EQ(download->priority, 0);
    }
    EXPECT_EQ(CountLog("secret-key"), 0) << "the secret is never logged";
}

TEST_F(WebReportSenderTest, TheBodyReadsBackWithEveryValueAStringUnchanged)
{
    // The array has no terminator, so its length is passed along. 0xD83D and 0xDE00 form a valid
    // pair; the 0xDC00 after them has no partner.
    const char16_t awkward[] = {u'q', u'"', u'\\', u'/', u'\n', u'\r', u'\t', 1, 0x1F, 0xE9, 0xD83D, 0xDE00, 0xDC00, u'z'};
    const mr::String text = mr::String::FromUtf16(awkward, std::size(awkward));
    Send(Batch({Event(EventKind::Design, {{"t", text}, {"f", mr::Box(0.1f)}, {"big", mr::Box(12345678.0f)}, {"i", mr::Box(int32_t(-3))}, {"n", nullptr}})}));
    ASSERT_EQ(opened.size(), 1u);
    const std::string body = BodyOf(opened[0]);
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    ASSERT_FALSE(document.HasParseError()) << body;
    ASSERT_TRUE(document.IsArray());
    ASSERT_EQ(document.Size(), 1u);
    const rapidjson::Value& object = document[0];
    // The loop also visits the keys added at send time, not just the five given above.
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
        EXPECT_TRUE(member->value.IsString()) << member->name.GetString();
    EXPECT_EQ(std::string(object.MemberBegin()->name.GetString()), "t") << "insertion order";
    // A lone surrogate travels as its escape, which RapidJSON reads back as the same code unit
    // in its three-byte form.
    const std::string expected = std::string("q\"\\/\n\r\t\x01\x1f") + "\xc3\xa9" + "\xf0\x9f\x98\x80" + "\xed\xb0\x80" + "z";
    EXPECT_EQ(std::string(object["t"].GetString(), object["t"].GetStringLength()), expected);
    EXPECT_EQ(std::string(object["f"].GetString()), "0.1");
    EXPECT_EQ(std::string(object["big"].GetString()), "1.234568E+07");
    EXPECT_EQ(std::string(object["i"].GetString()), "-3");
    EXPECT_EQ(std::string(object["n"].GetString()), "");
    EXPECT_EQ(opened[0]->requestHeaders->get_Item(u"X-Report-Digest"_ms).ToUtf8(), AnalyticsTestSupport::Md5Hex(body + "secret-key"));
    // Floats keep at most seven significant digits: 1234567 fits and stays plain, while 12345678
    // above is rounded to 1.234568E+07. Exponents have a sign and at least two digits.
    const struct
    {
        float value;
        const char* text;
    } floats[] = {{1.5f, "1.5"}, {0.0f, "0"}, {100000000.0f, "1E+08"}, {0.00001f, "1E-05"}, {1234567.0f, "1234567"}, {-2.25f, "-2.25"}};
    for (const auto& row : floats)
        EXPECT_EQ(WebReportSender::FloatText(row.value).ToUtf8(), row.text);
}

TEST_F(WebReportSenderTest, TheAnswerRules)
{
    const char* deep = nullptr;
    // Ten thousand opening brackets without a closing one are not valid JSON, and a parser
    // recursing once per bracket would go that deep. The pointer taken next looks into this
    // string, which must stay unchanged while the table is in use.
    std::string deepText(10000, '[');
    deep = deepText.c_str();
    // A status of 200 alone settles nothing: without a status line the body decides, so an array
    // or HTML counts as a failure. With a 2xx status line the body is not consulted, and even a
    // refusal is delivered. An error text is judged by its leading code, and "ab" is too short to
    // hold one.
    const struct
    {
        const char* what;
        int status;       // 0: none
        bool statusLine;
        const char* error;
        const char* body;
        const char* report;
    } rows[] = {
        {"ok status key", 200, false, "", "{\"status\":\"ok\"}", "delivered 1 counted"},
        {"2xx status line", 204, true, "", "", "delivered 1 counted"},
        {"a redirect", 302, true, "", "", "failed 1"},
        {"400 counts as delivered", 400, false, "400 Bad Request", "", "delivered 1 counted"},
        {"409", 409, false, "409 Conflict", "", "delivered 1 counted"},
        {"410", 410, false, "410 Gone", "", "delivered 1 counted"},
        {"413", 413, false, "413 Payload Too Large", "", "delivered 1 counted"},
        {"415", 415, false, "415 Unsupported", "", "delivered 1 counted"},
        {"422", 422, false, "422 Unprocessable", "", "delivered 1 counted"},
        {"a server error", 500, false, "500 Internal Server Error", "", "failed 1"},
        {"the failure marker", 403, false, "403 Forbidden", "", "failed none"},
        {"a network error", 0, false, "Cannot connect to destination host", "", "failed 1"},
        {"a short error", 0, false, "ab", "", "failed 1"},
        {"not an object", 200, false, "", "[1,2]", "failed 1"},
        {"not JSON", 200, false, "", "<html>", "failed 1"},
        {"no headers, nothing", 0, false, "", "", "failed 1"},
        {"a permanent refusal", 200, false, "", "{\"status\":\"refused\",\"reason\":\"account_disabled\"}", "failed none"},
        {"another refusal", 200, false, "", "{\"status\":\"refused\",\"reason\":\"later\"}", "failed 1"},
        {"a 2xx line accepts any answer", 200, true, "", "{\"status\":\"refused\",\"reason\":\"account_disabled\"}", "delivered 1 counted"},
        {"deep nesting under a 2xx line", 200, true, "", deep, "delivered 1 counted"},
        {"deep nesting alone", 200, false, "", deep, "failed 1"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        reports.clear();
        // Emptied so that opened[0] is this row's own request.
        opened.clear();
        Send(Batch({Event(EventKind::Design, {})}));
        ASSERT_EQ(opened.size(), 1u);
        Answer(opened[0], row.status, row.body, row.error, row.statusLine);
        Steps(1, 0.1f);
        EXPECT_EQ(reports, std::vector<std::string>{row.report});
        // Exactly one disposal is expected whatever the outcome, failures included.
        EXPECT_EQ(opened[0]->disposals, 1);
    }
    // The status line alone, without an error, by its second part.
    const struct
    {
        const char* line;
        bool accepted;
    } lines[] = {{"HTTP/1.1 204 No Content", true}, {"HTTP/1.1 200", true}, {"HTTP/1.1 299 x", true}, {"HTTP/1.1 302 Found", false},
        {"HTTP/1.1", false}, {"HTTP/1.1 2000", false}, {"x 2a0", false}, {"", false}, {"HTTP/1.1  204", false}};
    // The second part must be three digits starting with 2: "2000" is too long, "2a0" has a
    // letter, and the double space leaves the second part empty.
    for (const auto& row : lines)
    {
        mr::Ref<GameFixture::ScriptedWebDownload> download = mr::New<GameFixture::ScriptedWebDownload>();
        Answer(download, 0, "");
        // A fresh map leaves STATUS as the only header, so nothing else can sway the result.
        download->headers = mr::New<WebReportSender::HeaderMap>();
        download->headers->set_Item(u"STATUS"_ms, mr::String::FromUtf8(row.line));
        EXPECT_EQ(WebReportSender::IsAccepted(download), row.accepted) << row.line;
    }
    EXPECT_FALSE(WebReportSender::IsAccepted(nullptr));
}

TEST_F(WebReportSenderTest, WhileTheServiceIsAwayEachGroupIsReportedOnce)
{
    config->serviceAvailable = false;
    // Two kinds make two groups of one event, hence two separate reports.
    Send(Batch({Event(EventKind::Design, {{"a", u"1"_ms}}), Event(EventKind::User, {{"b", u"2"_ms}})}));
    EXPECT_TRUE(opened.empty()) << "stored groups are not posted";
    EXPECT_EQ(reports, (std::vector<std::string>{"delivered 1 counted", "delivered 1 counted"}));
    const std::string stored = ReadFile(OfflineFile());
    // A stored group is one line: the kind's name, a space, the JSON array and a newline. The keys
    // added at send time are already in it.
    EXPECT_EQ(stored.rfind("Design [{\"a\":\"1\",\"user_id\":\"DEVICE-0001\"", 0), 0u) << stored;
    EXPECT_NE(stored.find("\nUser [{\"b\":\"2\""), std::string::npos) << stored;
    EXPECT_EQ(stored.back(), '\n');
    // The cast matters where char is signed: a byte 0xEF would then be negative and never equal
    // 239.
    EXPECT_NE(static_cast<unsigned char>(stored[0]), 0xEF) << "no byte-order mark";
    // Silent sends and sends without the store fail at once, without a request.
    reports.clear();
    Send(Batch({Event(EventKind::Message, {})}), true);
    config->storeOffline = false;
    Send(Batch({Event(EventKind::Message, {})}));
    EXPECT_EQ(reports, (std::vector<std::string>{"failed 1", "failed 1"}));
    EXPECT_TRUE(opened.empty());
    // The log has not been cleared since the test began, so the count of one also shows that the
    // stored groups did not log this line.
    EXPECT_EQ(CountLog("WebReportSender: the service is unavailable; the events are kept for later"), 1) << "not for the silent one";
    // A group the full store cannot keep is posted after all, and reported once by its answer.
    reports.clear();
    config->storeOffline = true;
    // The groups stored earlier already take up more than 10 bytes, so the next append is refused.
    config->maxOfflineBytes = 10;
    Send(Batch({Event(EventKind::Message, {})}));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(reports.empty());
    Answer(opened[0], 200, "{\"status\":\"ok\"}");
    Steps(1, 0.1f);
    EXPECT_EQ(reports, std::vector<std::string>{"delivered 1 counted"});
}

TEST_F(WebReportSenderTest, TheOfflineFile)
{
    mr::Ref<OfflineEventStore> store = AppServiceRoot::get_Settings()->offlineStore;
    EXPECT_EQ(store->TakeAll()->get_Count(), 0) << "no file";
    {
        // The inner scope closes the stream, so the bytes are on disk before the store looks at
        // the file.
        std::ofstream file(OfflineFile(), std::ios::binary);
        file << std::string(1990, 'x');
    }
    // Each character counts as two bytes, and the kind's name and the newline are not counted.
    // Five characters give exactly 2000, which is still allowed.
    EXPECT_FALSE(store->Append(u"0123456789"_ms, EventKind::Design)) << "1990 + 20 counted bytes is over 2000";
    // A refused append leaves the file as it was.
    EXPECT_EQ(std::filesystem::file_size(OfflineFile()), 1990u);
    EXPECT_TRUE(store->Append(u"01234"_ms, EventKind::Design)) << "1990 + 10 is not";
    std::filesystem::remove(OfflineFile());

    {
        // The blank line, the kind without a body, the unknown kind, the bare object and the
        // broken JSON are skipped. The Design array gives two events and drops the 7; the Business
        // line, despite its carriage return, and the unterminated last line give one each, four in
        // total.
        std::ofstream file(OfflineFile(), std::ios::binary);
        file << "\n"
             << "Design\n"
             << "Bogus [{\"a\":\"1\"}]\n"
             << "User {\"a\":\"1\"}\n"
             << "Design [{\"a\":\"1\"},{\"b\":\"2\"},7]\n"
             << "Message [not json\n"
             << "Business [{\"c\":\"3\"}]\r\n"
             << "Message [{\"d\":\"\xff\xfe\"}]";
    }
    // Moves the clock on, so that events stamped with the time of reading differ from ones left at
    // zero.
    Steps(3, 0.25f);
    const float now = OndrelEngine::Time::get_time();
    mr::Ref<EventQueue::EventList> events = store->TakeAll();
    ASSERT_EQ(events->get_Count(), 4);
    EXPECT_EQ(events->get_Item(0).kind, EventKind::Design);
    EXPECT_EQ(Text(events->get_Item(1).data->get_Item(u"b"_ms)), "2");
    EXPECT_EQ(events->get_Item(2).kind, EventKind::Business);
    EXPECT_EQ(events->get_Item(3).kind, EventKind::Message) << "invalid UTF-8 is read with replacement characters";
    for (const QueuedEvent& event : ListOf(events))
        EXPECT_EQ(event.time, now);
    // Taking the events removes the file, so the same events are not read twice.
    EXPECT_FALSE(std::filesystem::exists(OfflineFile()));
    // Skipped lines and the append refused for size leave no log entry.
    EXPECT_EQ(harness.Log().Entries().size(), 0u);

    // A folder that cannot be written: the batch is not stored, with a warning, nothing thrown.
    s_Device.folder = folder / "missing/deeper";
    EXPECT_FALSE(store->Append(u"body"_ms, EventKind::User));
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1);
    EXPECT_EQ(store->TakeAll()->get_Count(), 0);
}
} // namespace
