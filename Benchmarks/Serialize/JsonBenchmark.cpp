// JSON beside the library's own calls: parsing a 1 MB document (nested objects, arrays, strings,
// numbers) in place against the library's reader with its default allocator and the same work
// asked of it (in place, iterative, NaN and infinities, full precision), and against its default
// recursive flags; printing that document compactly and pretty
// against the library's writers into its string buffer; JsonUtility's object conversions of a
// Single[10,000] and a String[10,000] against writing and extracting the same values with the
// library directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Serialize/Json/JsonDocument.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonSerialization.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Tests/Support/Managed/ScriptFieldFixture/JsonFieldFixture.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace
{
namespace F = ScriptFieldFixture;
constexpr int kArrayLength = 10000;

const std::string& MegabyteText()
{
    // Built on the first call and kept. The benchmarks call this before their timing loops, so
    // generating the text is not measured.
    static const std::string text = [] {
        std::string t = "{\"items\":[";
        // The loop is bounded by size, not by an item count. The item that crosses 1,048,576 bytes
        // is still written whole, so the text ends slightly above 1 MB.
        for (int i = 0; t.size() < 1024 * 1024; ++i)
        {
            if (i > 0)
                t += ',';
            t += "{\"id\":" + std::to_string(i) + ",\"name\":\"item number " + std::to_string(i) + " with a longer label\",\"scale\":" +
                 std::to_string(i * 0.37) + ",\"flags\":[true,false,null],\"values\":[1.5,-2.25,3e-5," + std::to_string(i) +
                 "],\"nested\":{\"x\":0.1,\"y\":-7,\"text\":\"caf\\u00e9 \\\"q\\\"\"}}";
        }
        t += "]}";
        return t;
    }();
    return text;
}

// A fresh writable copy per parse (in-place parsing changes the text).
class TextBuffer
{
public:
    // The extra byte holds the terminating null that Fresh copies along with the text.
    explicit TextBuffer(const std::string& text) : m_Text(text), m_Buffer(text.size() + 1) {}
    char* Fresh()
    {
        // Undoes what the previous in-place parse did to the buffer. The copy runs inside the
        // timed loops, so the engine and the in-place baselines both pay for it.
        std::memcpy(m_Buffer.data(), m_Text.c_str(), m_Text.size() + 1);
        return m_Buffer.data();
    }

private:
    // Held by reference, so the source string must outlive this object. The callers pass the
    // static megabyte text or the JSON kept in the static ArraysWorld.
    const std::string& m_Text;
    std::vector<char> m_Buffer;
};

void BM_JsonParse1MB_Engine(benchmark::State& state)
{
    TextBuffer text(MegabyteText());
    core::string error;
    for (auto _ : state)
    {
        // The caller owns the returned transfer and gives it back through DeleteJsonReadTransfer.
        // That release is timed too, just as the baseline's document is destroyed within its own
        // iteration.
        JsonReadTransfer* transfer = ParseJsonForReading(text.Fresh(), error, 0);
        benchmark::DoNotOptimize(transfer);
        DeleteJsonReadTransfer(transfer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(MegabyteText().size()));
}
BENCHMARK(BM_JsonParse1MB_Engine)->Unit(benchmark::kMillisecond);

// The library's own reader with what the engine asks of a parse: in place, without recursion,
// NaN and infinities, full-precision numbers.
constexpr unsigned kLibraryEngineLikeParseFlags =
    rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag;

void BM_JsonParse1MB_Baseline(benchmark::State& state)
{
    TextBuffer text(MegabyteText());
    for (auto _ : state)
    {
        // Declared inside the loop so that no iteration inherits memory from the one before, and
        // so that destruction is part of the measured time.
        rapidjson::Document document;
        // Parsed strings point into the text buffer, so the document is valid only until the next
        // call to Fresh.
        document.ParseInsitu<kLibraryEngineLikeParseFlags>(text.Fresh());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(MegabyteText().size()));
}
BENCHMARK(BM_JsonParse1MB_Baseline)->Unit(benchmark::kMillisecond);

// The same engine parse against the library's default (recursive) flags.
void BM_JsonParse1MBRecursiveFlags_Engine(benchmark::State& state)
{
    // Runs the same body under a second name, so the recursive-flags baseline has an engine result
    // beside it with the matching name.
    BM_JsonParse1MB_Engine(state);
}
BENCHMARK(BM_JsonParse1MBRecursiveFlags_Engine)->Unit(benchmark::kMillisecond);

void BM_JsonParse1MBRecursiveFlags_Baseline(benchmark::State& state)
{
    TextBuffer text(MegabyteText());
    for (auto _ : state)
    {
        rapidjson::Document document;
        // Without template arguments the library uses its default flags plus in-place parsing: it
        // descends recursively and does not ask for full-precision numbers or for NaN and
        // infinities.
        document.ParseInsitu(text.Fresh());
        benchmark::DoNotOptimize(document.IsObject());
    }
}
BENCHMARK(BM_JsonParse1MBRecursiveFlags_Baseline)->Unit(benchmark::kMillisecond);

const JsonDocument& ParsedMegabyte()
{
    // Parsed once and never deleted, so the printing benchmarks share one tree and parsing stays
    // out of their loops.
    static JsonDocument* document = [] {
        auto* d = new JsonDocument();
        // Takes the shared text as const, which keeps it intact for the parse benchmarks that copy
        // from it.
        ParseJsonCopy(*d, MegabyteText().c_str());
        return d;
    }();
    return *document;
}

template <bool kPretty>
void JsonPrintEngine(benchmark::State& state)
{
    const JsonDocument& document = ParsedMegabyte();
    core::string out;
    for (auto _ : state)
    {
        PrintJsonValue(document, out, kPretty);
        benchmark::DoNotOptimize(out.c_str());
    }
}

// Writer is any rapidjson writer that can be constructed on a StringBuffer. The tree walked is the
// one the engine benchmark prints, so the two sides differ in the printing and not in the data.
template <class Writer>
void JsonPrintBaseline(benchmark::State& state)
{
    const JsonDocument& document = ParsedMegabyte();
    for (auto _ : state)
    {
        // A new buffer starts empty on each pass, so its growth up to the full output size is part
        // of the measured time.
        rapidjson::StringBuffer buffer;
        Writer writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
}

void BM_JsonWriteCompact1MB_Engine(benchmark::State& state)
{
    JsonPrintEngine<false>(state);
}
BENCHMARK(BM_JsonWriteCompact1MB_Engine)->Unit(benchmark::kMillisecond);
void BM_JsonWriteCompact1MB_Baseline(benchmark::State& state)
{
    JsonPrintBaseline<rapidjson::Writer<rapidjson::StringBuffer>>(state);
}
BENCHMARK(BM_JsonWriteCompact1MB_Baseline)->Unit(benchmark::kMillisecond);
void BM_JsonWritePretty1MB_Engine(benchmark::State& state)
{
    JsonPrintEngine<true>(state);
}
BENCHMARK(BM_JsonWritePretty1MB_Engine)->Unit(benchmark::kMillisecond);
void BM_JsonWritePretty1MB_Baseline(benchmark::State& state)
{
    JsonPrintBaseline<rapidjson::PrettyWriter<rapidjson::StringBuffer>>(state);
}
BENCHMARK(BM_JsonWritePretty1MB_Baseline)->Unit(benchmark::kMillisecond);

// The object with its two arrays, in a world with the JSON tables.
struct ArraysWorld
{
    // Declared first, so the script world exists before the constructor body creates managed
    // objects in it.
    ScriptFieldTestSupport::ScriptFieldWorld world;
    F::JsonArrays* object = nullptr;
    // Native copies of the managed array contents, which let the baseline write the same values
    // without touching script objects.
    std::vector<float> floats;
    std::vector<std::string> texts;
    std::string json;

    ArraysWorld()
    {
        CreateJsonScriptFieldHandlerTables();
        object = ScriptFieldTestSupport::New<F::JsonArrays>();
        object->floats = mr::Array<float>::New(kArrayLength);
        object->texts = mr::Array<mr::String>::New(kArrayLength);
        for (int i = 0; i < kArrayLength; ++i)
        {
            // Element 10 is about 1.73. The value is stored natively first and then copied from
            // there, so both arrays hold the identical float.
            floats.push_back(static_cast<float>(i) * 0.173f);
            texts.push_back("text number " + std::to_string(i));
            object->floats.Data()[i] = floats.back();
            object->texts.Data()[i] = mr::String(Scripting::NewString(texts.back().c_str()));
        }
        core::string out;
        // The engine's own output becomes the input of both FromJson benchmarks, so they read the
        // same text. This needs the handler tables created above and both arrays filled.
        ObjectToJson(object, out, false, 0);
        json = out.c_str();
    }
};

ArraysWorld& Arrays()
{
    static ArraysWorld* world = new ArraysWorld();
    return *world;
}

void BM_JsonToJsonArrays_Engine(benchmark::State& state)
{
    ArraysWorld& w = Arrays();
    core::string out;
    for (auto _ : state)
    {
        ObjectToJson(w.object, out, false, 0);
        benchmark::DoNotOptimize(out.c_str());
    }
}
BENCHMARK(BM_JsonToJsonArrays_Engine)->Unit(benchmark::kMicrosecond);

void BM_JsonToJsonArrays_Baseline(benchmark::State& state)
{
    ArraysWorld& w = Arrays();
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("floats");
        writer.StartArray();
        // Widening a float to double is exact, so the digits written are those of the float's
        // value as a double.
        for (float f : w.floats)
            writer.Double(static_cast<double>(f));
        writer.EndArray();
        writer.Key("texts");
        writer.StartArray();
        for (const std::string& t : w.texts)
            writer.String(t.c_str(), static_cast<rapidjson::SizeType>(t.size()));
        writer.EndArray();
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(BM_JsonToJsonArrays_Baseline)->Unit(benchmark::kMicrosecond);

void BM_JsonFromJsonArrays_Engine(benchmark::State& state)
{
    ArraysWorld& w = Arrays();
    TextBuffer text(w.json);
    core::string error;
    for (auto _ : state)
    {
        // Creates a new object on each pass and leaves w.object alone, so the ToJson benchmarks
        // still see the original arrays.
        ScriptingObjectPtr object = JsonToNewObject(text.Fresh(), mr::ClassOf<F::JsonArrays>(), error, 0);
        benchmark::DoNotOptimize(object);
    }
}
BENCHMARK(BM_JsonFromJsonArrays_Engine)->Unit(benchmark::kMicrosecond);

void BM_JsonFromJsonArrays_Baseline(benchmark::State& state)
{
    ArraysWorld& w = Arrays();
    // Kept outside the loop: clear() retains a vector's capacity, so after the first pass the
    // element storage is reused.
    std::vector<float> floats;
    std::vector<std::string> texts;
    for (auto _ : state)
    {
        rapidjson::Document document;
        // Parses from const text and copies strings into the document's own memory, so this side
        // needs no fresh buffer per pass.
        document.Parse(w.json.c_str());
        floats.clear();
        texts.clear();
        // Indexing by name requires the member to exist. It does as long as the engine writes the
        // fields under the names "floats" and "texts".
        for (const rapidjson::Value& v : document["floats"].GetArray())
            floats.push_back(static_cast<float>(v.GetDouble()));
        for (const rapidjson::Value& v : document["texts"].GetArray())
            texts.emplace_back(v.GetString(), v.GetStringLength());
        benchmark::DoNotOptimize(texts.data());
    }
}
BENCHMARK(BM_JsonFromJsonArrays_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
