// The save store's stored entry of a data set of 500 records and 20 counters of 8 devices (its
// compact JSON text and that text's base64, which a persisting save writes) and the merge of the
// same set with 50 changed records (read the incoming text, decide and merge into the local set),
// beside RapidJSON writing the same content and encoding it as base64, and parsing it and
// comparing it member-wise, in the same program. A clean save is also measured: it writes and
// allocates nothing.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Benchmarks/Support/PlainAllocator.h"
#include "Game/App/StringUtil.h"
#include "Game/Save/SaveStore.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using namespace Brelloq;

mr::String SaveBenchText(const std::string& text)
{
    return mr::String::FromUtf8(text.c_str(), text.size());
}

// 500 records of mixed kinds and modes and 20 counters of 8 devices; changed gives the first 50
// records other texts.
mr::Ref<SaveDataSet> SaveBenchSet(bool changed)
{
    mr::Ref<SaveDataSet> set = mr::New<SaveDataSet>();
    for (int i = 0; i < 500; ++i)
    {
        const bool highest = i % 2 == 0;
        mr::Ref<RecordMeta> meta = mr::New<RecordMeta>(highest ? DataKind::Int : DataKind::Text, highest ? MergeMode::KeepHighest : MergeMode::KeepNewest);
        const std::string text = highest ? std::to_string(i * 10 + (changed && i < 50 ? 5 : 0)) : "level text " + std::to_string(i) + (changed && i < 50 ? "b" : "");
        set->records->set_Item(SaveBenchText("record." + std::to_string(i)), mr::New<CloudDataRecord>(SaveBenchText(text), meta));
    }
    for (int c = 0; c < 20; ++c)
    {
        const std::string key = "counter." + std::to_string(c);
        mr::Ref<CounterRecord> counter = mr::New<CounterRecord>(SaveBenchText(key));
        for (int d = 0; d < 8; ++d)
            counter->entries->set_Item(SaveBenchText("0000000" + std::to_string(d) + "-aaaa-bbbb-cccc-dddddddddddd"),
                mr::New<CounterEntry>(static_cast<float>(c + d), -static_cast<float>(d)));
        set->counters->set_Item(SaveBenchText(key), counter);
    }
    return set;
}

void BM_SaveStoredText500Records_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    mr::Ref<SaveDataSet> set = SaveBenchSet(false);
    for (auto _ : state)
    {
        mr::String stored = StringUtil::ToBase64(set->ToText());
        benchmark::DoNotOptimize(stored.ObjectStart());
    }
}
BENCHMARK(BM_SaveStoredText500Records_Engine)->Unit(benchmark::kMicrosecond);

void BM_SaveMerge50Changed_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    const mr::String incoming = SaveBenchSet(true)->ToText();
    for (auto _ : state)
    {
        // The merge changes the local set: each pass meets a fresh one.
        state.PauseTiming();
        mr::Ref<SaveDataSet> local = SaveBenchSet(false);
        state.ResumeTiming();
        mr::Ref<SaveKeyList> changed = local->Merge(SaveDataSet::FromText(incoming));
        if (changed->get_Count() != 50)
            state.SkipWithError("the merge did not see the 50 changed records");
    }
}
BENCHMARK(BM_SaveMerge50Changed_Engine)->Unit(benchmark::kMicrosecond);

// A save with nothing registered and a clean set: it writes nothing and allocates nothing, neither
// engine memory nor collected objects (the counters per save; a save that allocates fails).
void BM_SaveAllClean_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    SaveStore::SaveAll(); // the registry and the empty set are made once
    // Counted over a batch of saves outside the timed loop, where nothing else runs between them.
    constexpr int kCountedSaves = 10000;
    const int64_t engineBefore = EngineAllocations();
    const size_t collectedBefore = GC_get_total_bytes();
    for (int i = 0; i < kCountedSaves; ++i)
        SaveStore::SaveAll();
    const int64_t engineAllocations = EngineAllocations() - engineBefore;
    const size_t collectedBytes = GC_get_total_bytes() - collectedBefore;
    for (auto _ : state)
        SaveStore::SaveAll();
    state.counters["collector bytes/save"] = static_cast<double>(collectedBytes) / kCountedSaves;
    state.counters["engine allocations/save"] = static_cast<double>(engineAllocations) / kCountedSaves;
    if (collectedBytes != 0 || engineAllocations != 0)
        state.SkipWithError("a clean save allocated");
    SaveStore::StaticsStorage() = {};
}
BENCHMARK(BM_SaveAllClean_Engine);

// The same check in plain C++: an empty registry walked and a clean flag read.
void BM_SaveAllClean_Baseline(benchmark::State& state)
{
    std::unordered_map<std::string, void (*)()> registry;
    bool dirty = false;
    for (auto _ : state)
    {
        for (auto& [key, save] : registry)
            save();
        benchmark::DoNotOptimize(dirty);
    }
}
BENCHMARK(BM_SaveAllClean_Baseline);

// The same content as plain UTF-8 JSON: build and write with RapidJSON.
void WriteSaveBenchRapid(rapidjson::Writer<rapidjson::StringBuffer>& writer, bool changed)
{
    writer.StartObject();
    writer.Key("d");
    writer.StartObject();
    for (int i = 0; i < 500; ++i)
    {
        const bool highest = i % 2 == 0;
        const std::string key = "record." + std::to_string(i);
        const std::string text = highest ? std::to_string(i * 10 + (changed && i < 50 ? 5 : 0)) : "level text " + std::to_string(i) + (changed && i < 50 ? "b" : "");
        writer.Key(key.c_str());
        writer.StartObject();
        writer.Key("v");
        writer.String(text.c_str());
        writer.Key("m");
        writer.StartObject();
        writer.Key("k");
        writer.Int(highest ? 3 : 4);
        writer.Key("o");
        writer.Int(highest ? 1 : 0);
        if (!highest)
        {
            writer.Key("t");
            writer.String("635397120000000000");
        }
        writer.EndObject();
        writer.EndObject();
    }
    writer.EndObject();
    writer.Key("c");
    writer.StartObject();
    for (int c = 0; c < 20; ++c)
    {
        const std::string key = "counter." + std::to_string(c);
        writer.Key(key.c_str());
        writer.StartObject();
        writer.Key("d");
        writer.String(key.c_str());
        writer.Key("k");
        writer.StartObject();
        for (int d = 0; d < 8; ++d)
        {
            const std::string device = "0000000" + std::to_string(d) + "-aaaa-bbbb-cccc-dddddddddddd";
            writer.Key(device.c_str());
            writer.StartObject();
            writer.Key("a");
            writer.Double(c + d);
            writer.Key("r");
            writer.Double(-d);
            writer.EndObject();
        }
        writer.EndObject();
        writer.EndObject();
    }
    writer.EndObject();
    writer.EndObject();
}

// The baselines' strings live on plain malloc, like RapidJSON's own buffers, never on the
// engine's allocator that the global operator new reaches.
using PlainString = std::basic_string<char, std::char_traits<char>, PlainAllocator<char>>;

// Standard base64 with padding, as the stored entry holds it.
PlainString SaveBenchBase64(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    PlainString out((bytes.size() + 2) / 3 * 4, '=');
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    char* to = out.data();
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3, to += 4)
    {
        const uint32_t n = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        to[0] = kAlphabet[n >> 18];
        to[1] = kAlphabet[(n >> 12) & 63];
        to[2] = kAlphabet[(n >> 6) & 63];
        to[3] = kAlphabet[n & 63];
    }
    if (i < bytes.size())
    {
        const bool two = i + 1 < bytes.size();
        const uint32_t n = (uint32_t(in[i]) << 16) | (two ? uint32_t(in[i + 1]) << 8 : 0u);
        to[0] = kAlphabet[n >> 18];
        to[1] = kAlphabet[(n >> 12) & 63];
        if (two)
            to[2] = kAlphabet[(n >> 6) & 63];
    }
    return out;
}

void BM_SaveStoredText500Records_BaselineRapidJson(benchmark::State& state)
{
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        WriteSaveBenchRapid(writer, false);
        PlainString stored = SaveBenchBase64(std::string_view(buffer.GetString(), buffer.GetSize()));
        benchmark::DoNotOptimize(stored.data());
    }
}
BENCHMARK(BM_SaveStoredText500Records_BaselineRapidJson)->Unit(benchmark::kMicrosecond);

void BM_SaveMerge50Changed_BaselineRapidJson(benchmark::State& state)
{
    rapidjson::StringBuffer localBuffer;
    rapidjson::Writer<rapidjson::StringBuffer> localWriter(localBuffer);
    WriteSaveBenchRapid(localWriter, false);
    rapidjson::Document local;
    local.Parse(localBuffer.GetString());
    rapidjson::StringBuffer incomingBuffer;
    rapidjson::Writer<rapidjson::StringBuffer> incomingWriter(incomingBuffer);
    WriteSaveBenchRapid(incomingWriter, true);
    const std::string incoming = incomingBuffer.GetString();
    // The local texts by key, as the store's own table holds them.
    std::unordered_map<PlainString, PlainString, std::hash<std::string_view>, std::equal_to<>,
        PlainAllocator<std::pair<const PlainString, PlainString>>>
        localTexts;
    const rapidjson::Value& localRecords = local["d"];
    for (const auto& member : localRecords.GetObject())
        localTexts[member.name.GetString()] = member.value["v"].GetString();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(incoming.c_str(), incoming.size());
        int changed = 0;
        const rapidjson::Value& records = document["d"];
        for (const auto& member : records.GetObject())
        {
            const auto found = localTexts.find(PlainString(member.name.GetString(), member.name.GetStringLength()));
            const rapidjson::Value& text = member.value["v"];
            if (found == localTexts.end() || found->second != std::string_view(text.GetString(), text.GetStringLength()))
                ++changed;
        }
        if (changed != 50)
            state.SkipWithError("the compare did not see the 50 changed records");
    }
}
BENCHMARK(BM_SaveMerge50Changed_BaselineRapidJson)->Unit(benchmark::kMicrosecond);
} // namespace
