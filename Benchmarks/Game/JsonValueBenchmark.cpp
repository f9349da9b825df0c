// The game's JSON value reader and compact writer on a 64 KB save-like document (level records
// with numbers, texts, flags and a nested object), read from and printed to managed text, beside
// RapidJSON's Document::Parse and Writer on the same document as UTF-8 in the same program.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "Game/Json/JsonValue.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
// Built on the first call and kept for the whole run, so both benchmarks read the same bytes and
// the returned reference stays valid.
const std::string& SaveLikeDocument()
{
    static const std::string text = [] {
        std::string out = "{\"version\":3,\"player\":\"Wren\",\"levels\":[";
        // The size is tested before a record goes in, so the last one may pass the 65,336-byte
        // mark. A record is about 99 bytes and the closing part 40, so the 200 bytes held back
        // keep the whole text just under 64 KB.
        for (int i = 0; out.size() < 64 * 1024 - 200; ++i)
        {
            if (i > 0)
                out += ",";
            // Each field cycles at its own pace so neighbouring records differ: i = 7 gives stars
            // 3, best 17.25, open false, tries 0 and hints 1.
            out += "{\"id\":" + std::to_string(i) + ",\"name\":\"level " + std::to_string(i) + "\",\"stars\":" + std::to_string(i % 4) +
                ",\"best\":" + std::to_string(10 + i % 50) + ".25,\"open\":" + (i % 3 == 0 ? "true" : "false") +
                ",\"counters\":{\"tries\":" + std::to_string(i % 7) + ",\"hints\":" + std::to_string(i % 2) + "}}";
        }
        out += "],\"settings\":{\"sound\":true,\"music\":0.5}}";
        return out;
    }();
    return text;
}

void BM_SaveDocumentParsePrint64KB_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    // Converted to managed text before the loop, so the UTF-8 decoding is not part of the measured
    // time.
    const mr::String text = mr::String::FromUtf8(SaveLikeDocument().c_str());
    for (auto _ : state)
    {
        mr::Ref<Brelloq::JsonValue> value = Brelloq::JsonValue::Create(text);
        mr::String printed = value->Print(false);
        benchmark::DoNotOptimize(printed.ObjectStart());
    }
    // Counts the UTF-8 size, as the baseline does, so the two byte rates can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SaveLikeDocument().size()));
}
BENCHMARK(BM_SaveDocumentParsePrint64KB_Engine)->Unit(benchmark::kMicrosecond);

void BM_SaveDocumentParsePrint64KB_Baseline(benchmark::State& state)
{
    const std::string& text = SaveLikeDocument();
    for (auto _ : state)
    {
        // The document, buffer and writer are made anew in each pass, so their allocations are
        // timed just as the engine side pays for a new value and a new string.
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SaveDocumentParsePrint64KB_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
