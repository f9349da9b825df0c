// The analytics JSON codec decoding service answers of 4 KiB and 64 KiB (flat status members and
// a list of records), and the report body of 800 events with six members each, beside RapidJSON's
// DOM parse of the same answers and its Writer writing the same array, in the same program.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/JsonCodec.h"
#include "Game/Analytics/WebReportSender.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
// Appends records until the text is within 40 bytes of the target, then closes the list, so the
// length is approximate. For 4096 the loop stops at 67 records and 4115 bytes, and the 12-byte
// tail makes 4127. The target must be at least 40, because the unsigned subtraction would
// otherwise wrap and the loop would run on.
std::string ServiceAnswer(size_t bytes)
{
    std::string out = "{\"status\":\"ok\",\"reason\":\"\",\"accepted\":[";
    for (int i = 0; out.size() < bytes - 40; ++i)
    {
        if (i > 0)
            out += ",";
        // The note holds escaped quotes, so a decoder has to unescape a string in each record and
        // cannot just take the bytes as they stand.
        out += "{\"id\":\"event-" + std::to_string(i) + "\",\"code\":" + std::to_string(i % 9) + ",\"ok\":true,\"note\":\"kept \\\"as\\\" is\"}";
    }
    out += "],\"next\":10}";
    return out;
}

// Built on the first call and kept for the rest of the program, so the engine and baseline runs
// decode the same text.
const std::string& Answer4K()
{
    static const std::string text = ServiceAnswer(4 * 1024);
    return text;
}
const std::string& Answer64K()
{
    static const std::string text = ServiceAnswer(64 * 1024);
    return text;
}

void DecodeEngine(benchmark::State& state, const std::string& answer)
{
    // Declared before the harness, so it is destroyed after it and still stands during the
    // harness's teardown.
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    // Converted once, ahead of the loop, so the timing covers decoding and not the conversion from
    // UTF-8.
    const mr::String text = mr::String::FromUtf8(answer.c_str());
    for (auto _ : state)
    {
        mr::Ref<mr::Object> value = Brelloq::JsonCodec::Decode(text);
        benchmark::DoNotOptimize(value.ObjectStart());
    }
    // Uses the text's real length, not the nominal 4 or 64 KiB, so the byte rate stays right when
    // the text overshoots its target.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}

void DecodeBaseline(benchmark::State& state, const std::string& answer)
{
    for (auto _ : state)
    {
        // A new document in each pass puts the allocation and release of the DOM inside the
        // timing.
        rapidjson::Document document;
        document.Parse(answer.c_str(), answer.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}

void BM_AnalyticsDecode4KB_Engine(benchmark::State& state)
{
    DecodeEngine(state, Answer4K());
}
BENCHMARK(BM_AnalyticsDecode4KB_Engine)->Unit(benchmark::kMicrosecond);

void BM_AnalyticsDecode4KB_Baseline(benchmark::State& state)
{
    DecodeBaseline(state, Answer4K());
}
BENCHMARK(BM_AnalyticsDecode4KB_Baseline)->Unit(benchmark::kMicrosecond);

void BM_AnalyticsDecode64KB_Engine(benchmark::State& state)
{
    DecodeEngine(state, Answer64K());
}
BENCHMARK(BM_AnalyticsDecode64KB_Engine)->Unit(benchmark::kMicrosecond);

void BM_AnalyticsDecode64KB_Baseline(benchmark::State& state)
{
    DecodeBaseline(state, Answer64K());
}
BENCHMARK(BM_AnalyticsDecode64KB_Baseline)->Unit(benchmark::kMicrosecond);

constexpr int kBodyEvents = 800;
// The order matches the cases of MemberValue, and the loops below use a literal 6: a new member
// needs all three changed.
const char* const kMemberNames[] = {"event_id", "area", "value", "user_id", "session_id", "build"};

// Values depend only on the two indexes, so both sides get equal text. Event 123 gives
// "Level:Begin:Level3" (123 % 40) and "26.5" (123 % 97).
std::string MemberValue(int event, int member)
{
    switch (member)
    {
    case 0: return "Level:Begin:Level" + std::to_string(event % 40);
    case 1: return "Hub";
    case 2: return std::to_string(event % 97) + ".5";
    case 3: return "4F2C9A1E-77B0-4C1D-9E2A-0D6B5C3A2F10";
    case 4: return "290822db-a4be-4ed6-9614-1289279470c3";
    default: return "0.9.42";
    }
}

void BM_AnalyticsBody800Events_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    // The list is filled before the loop and the same one is passed to BuildBody in each pass.
    mr::Ref<Brelloq::EventQueue::EventList> events = mr::New<Brelloq::EventQueue::EventList>();
    for (int i = 0; i < kBodyEvents; ++i)
    {
        mr::Ref<Brelloq::EventData> data = mr::New<Brelloq::EventData>();
        for (int m = 0; m < 6; ++m)
            data->set_Item(mr::String::FromUtf8(kMemberNames[m]), mr::String::FromUtf8(MemberValue(i, m).c_str()));
        events->Add(Brelloq::QueuedEvent{Brelloq::EventKind::Design, data, 0.0f});
    }
    for (auto _ : state)
    {
        mr::String body = Brelloq::WebReportSender::BuildBody(events);
        benchmark::DoNotOptimize(body.ObjectStart());
    }
}
BENCHMARK(BM_AnalyticsBody800Events_Engine)->Unit(benchmark::kMicrosecond);

void BM_AnalyticsBody800Events_Baseline(benchmark::State& state)
{
    // Flattened by event, then member: member 3 of event 2 is at 2 * 6 + 3 = 15. Making the
    // strings here keeps their formatting out of the timing.
    std::vector<std::string> values;
    for (int i = 0; i < kBodyEvents; ++i)
        for (int m = 0; m < 6; ++m)
            values.push_back(MemberValue(i, m));
    for (auto _ : state)
    {
        // Starts empty in each pass, so the buffer's growth is part of the measured cost.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartArray();
        for (int i = 0; i < kBodyEvents; ++i)
        {
            writer.StartObject();
            for (int m = 0; m < 6; ++m)
            {
                writer.Key(kMemberNames[m]);
                const std::string& value = values[static_cast<size_t>(i * 6 + m)];
                // Numbers are written as JSON strings too, since the engine side stores every
                // member as a string.
                writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
            }
            writer.EndObject();
        }
        writer.EndArray();
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(BM_AnalyticsBody800Events_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
