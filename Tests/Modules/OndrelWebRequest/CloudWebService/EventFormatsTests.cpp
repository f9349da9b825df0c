// Cloud event formats: the event envelope with and without a version, the delete-failure report,
// format-1 and format-2 bodies with invalid events skipped, the batch id against the hash's
// reference vectors, archive folder names and their parsing, and "e" records read back across
// read chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

namespace CloudEventFormatsTest
{
using namespace OndrelEngine::CloudWebService;

namespace
{
class NamedEvent : public CloudServiceEvent
{
public:
    NamedEvent() : CloudServiceEvent("appStart", 2) {}
    void WriteBody(JsonWriteTransfer& writer) const override
    {
        CloudServiceEvent::WriteBody(writer);
        writer.WriteString("x", 1, "extra");
    }
};

std::string Text(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

std::vector<EventTextView> Views(const std::vector<std::string>& texts)
{
    std::vector<EventTextView> views;
    for (const std::string& text : texts)
        views.push_back(EventTextView{text.data(), text.size()});
    return views;
}
} // namespace

TEST(CloudEventFormats, EnvelopeWithAndWithoutVersion)
{
    NamedEvent event;
    event.m_Ts = 1234;
    struct Case
    {
        uint64_t sinceStart;
        uint32_t version;
        const char* prefix;
        const char* expected;
    } cases[] = {
        {0, 0, nullptr, R"({"type":"appStart","ts":1234,"extra":"x"})"},
        {0, 1, "analytics", R"({"type":"analytics.appStart.v1","msg":{"ts":1234,"extra":"x"}})"},
        {99, 3, "", R"({"type":"appStart.v3","msg":{"ts":1234,"t_since_start":99,"extra":"x"}})"},
    };
    for (const Case& c : cases)
    {
        event.m_TSinceStart = c.sinceStart;
        core::string out;
        WriteEvent(event, out, c.version, c.prefix);
        EXPECT_EQ(Text(out), c.expected);
    }
    EXPECT_EQ(event.GetFlags(), 2u);
}

TEST(CloudEventFormats, DeleteFailureReportLists)
{
    DataErrorEvent report;
    EXPECT_EQ(Text(report.GetName()), "error");
    EXPECT_EQ(report.GetFlags(), 1u);
    report.m_Path.assign("/data/Ondrel/app/Analytics/ArchivedEvents");
    report.m_Folder.assign("150000000000007.0badf00d");
    report.m_Files[0] = {core::string("e"), 0, 1};
    report.m_Files[1] = {core::string("s"), 1, 0};
    core::string out;
    WriteEvent(report, out, 0, nullptr);
    EXPECT_EQ(Text(out), R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":"/data/Ondrel/app/Analytics/ArchivedEvents",)"
                         R"("folder":"150000000000007.0badf00d","files":[{"name":"e","result":0,"locked":1},{"name":"s","result":1,"locked":0}]}})");
}

TEST(CloudEventFormats, BodiesSkipInvalidEvents)
{
    const std::vector<std::string> events = {R"({"a":1})", "not json", R"({"b":2})", "", "{", R"({"c":3})"};
    const std::vector<EventTextView> views = Views(events);
    struct Case
    {
        int format;
        const char* header;
        size_t count;
        const char* expected;
        uint32_t written, skipped;
    } cases[] = {
        {1, R"({"h":1})", 6, R"({"header":{"h":1},"events":[{"a":1},{"b":2},{"c":3}]})", 3, 3},
        {1, "", 6, R"({"events":[{"a":1},{"b":2},{"c":3}]})", 3, 3},
        {1, "", 2, R"({"events":[{"a":1}]})", 1, 1},
        {2, R"({"h":1})", 6, "{\"common\":{\"h\":1}}\n{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n", 3, 3},
        {2, "", 3, "{\"a\":1}\n{\"b\":2}\n", 2, 1},
        {2, "", 0, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        core::string body;
        const BodyCounts counts = c.format == 1 ? AppendFormat1Body(body, c.header, "header", "events", views.data(), c.count)
                                                : AppendFormat2Body(body, c.header, "common", views.data(), c.count);
        EXPECT_EQ(Text(body), c.expected);
        EXPECT_EQ(counts.written, c.written);
        EXPECT_EQ(counts.skipped, c.skipped);
    }
    // The keys come from the configuration.
    core::string body;
    AppendFormat1Body(body, "{}", "hd", "ev", views.data(), 1);
    EXPECT_EQ(Text(body), R"({"hd":{},"ev":[{"a":1}]})");
}

TEST(CloudEventFormats, JsonObjectTest)
{
    for (const char* good : {"{}", R"({"a":[1,2,{"b":"\u00e9"}]})", "{\"s\":\"\xc3\xa9\"}"})
        EXPECT_TRUE(IsJsonObjectText(good)) << good;
    const std::string withNul("{\"a\":1}\0}", 9);
    for (const std::string& bad : {std::string("{\"a\":}"), std::string("{} {}"), std::string("[1]"), withNul, std::string("{\"a\":\"\xff\"}"),
             std::string("{\"a\":\"\xed\xa0\x80\"}"), std::string("{\"a\":\"\xc0\xaf\"}"), std::string("")})
        EXPECT_FALSE(IsJsonObjectText(bad)) << bad;
}

TEST(CloudEventFormats, DataBlockIdIsTheSpookyHashInLittleEndianHalves)
{
    // From the reference vectors: "hello world" with seeds 0.
    EXPECT_EQ(Text(DataBlockId("hello world")), "5d12ff9b81984ece"
                                                "25103f0dee88e18b");
    // The hash's own published test: Hash32 of bytes i + 128, lengths 0 to 7, seed 0; the id's
    // first four bytes are that value, little-endian.
    const uint32_t published[] = {0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233};
    std::string buffer;
    for (uint32_t expected : published)
    {
        const std::string id = Text(DataBlockId(buffer));
        ASSERT_EQ(id.size(), 32u);
        const uint32_t low = static_cast<uint32_t>(std::stoul(id.substr(6, 2) + id.substr(4, 2) + id.substr(2, 2) + id.substr(0, 2), nullptr, 16));
        EXPECT_EQ(low, expected) << "length " << buffer.size();
        buffer.push_back(static_cast<char>(buffer.size() + 128));
    }
}

TEST(CloudEventFormats, FolderNamesAndTheirParsing)
{
    EXPECT_EQ(MakeBlockId(1500000000, 7), 150000000000007ull);
    // The hash of the session header with seed 0x8F37154B (reference vector of "hello world").
    EXPECT_EQ(Text(BlockFolderName(150000000000007ull, "hello world")), "150000000000007.a83a1ed5");
    EXPECT_EQ(Text(BlockFolderName(1, "")), "1.2a9a86b7");

    struct Case
    {
        const char* name;
        bool parses;
        uint64_t id;
    } cases[] = {
        {"150000000000007.9bf29ca1", true, 150000000000007ull},
        {"18446744073709551615.00000000", true, 18446744073709551615ull},
        {"18446744073709551616.00000000", false, 0}, // one past 64 bits
        {"99999999999999999999.00000000", false, 0},
        {"1.ABCDEF12", false, 0},  // upper case is not what the writer makes
        {"1.abcdef1", false, 0},   // seven digits
        {"1.abcdef123", false, 0},
        {".abcdef12", false, 0},
        {"-1.abcdef12", false, 0},
        {" 1.abcdef12", false, 0},
        {"1.abcdef12.tmp", false, 0},
        {"garbage", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        uint64_t id = 0;
        EXPECT_EQ(ParseBlockFolderName(c.name, id), c.parses) << c.name;
        if (c.parses)
        {
            EXPECT_EQ(id, c.id) << c.name;
        }
    }
}

TEST(CloudEventFormats, EventRecordsRoundTripAcrossChunks)
{
    // Records and how each reads back.
    struct Record
    {
        uint32_t flags;
        std::string text;
        uint32_t readFlags;
        std::string readText;
    };
    const std::vector<Record> records = {
        {2, R"({"a":1})", 2, R"({"a":1})"},
        {0, R"({"b":2})", 0, R"({"b":2})"},
        {0, "(abc){\"c\":3}", 0, "(abc){\"c\":3}"},         // no number: the whole line, flags 0
        {0, "(4294967296){}", 0, "(4294967296){}"},         // beyond 32 bits: the whole line
        {0, "()x", 0, "()x"},
        {7, "", 7, ""},                                      // flags with nothing after them
        {1, std::string(5000, 'x'), 1, std::string(5000, 'x')}, // longer than a chunk
    };
    core::string file;
    for (const Record& record : records)
        AppendEventRecord(file, record.flags, record.text);
    EXPECT_EQ(std::string(file.c_str(), 9), "(2){\"a\":1");
    file.append("\n\n{\"unterminated\":1}"); // empty lines are skipped; the last line has no line feed
    for (size_t chunk : {size_t(1), size_t(3), size_t(7), size_t(2048), file.size()})
    {
        SCOPED_TRACE(chunk);
        EventLineReader reader;
        std::vector<std::pair<uint32_t, std::string>> read;
        for (size_t at = 0; at < file.size(); at += chunk)
            reader.Feed(file.c_str() + at, std::min(chunk, file.size() - at), [&](std::string_view line) {
                uint32_t flags;
                std::string_view text;
                ParseEventRecord(line, flags, text);
                read.emplace_back(flags, std::string(text));
            });
        ASSERT_EQ(read.size(), records.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            EXPECT_EQ(read[i].first, records[i].readFlags) << i;
            EXPECT_EQ(read[i].second, records[i].readText) << i;
        }
    }
}

TEST(CloudEventFormats, OverlongLinesAreDroppedWhole)
{
    EventLineReader reader(16);
    std::vector<std::string> lines;
    const std::string file = "{\"short\":1}\n" + std::string(40, 'y') + "\n{\"after\":2}\n";
    for (size_t at = 0; at < file.size(); at += 5)
        reader.Feed(file.c_str() + at, std::min<size_t>(5, file.size() - at), [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"short\":1}", "{\"after\":2}"}));
    EXPECT_EQ(reader.OverlongLines(), 1u);
}
} // namespace CloudEventFormatsTest
