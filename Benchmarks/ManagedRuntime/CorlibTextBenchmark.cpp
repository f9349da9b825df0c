// The class library's text paths against the plain library calls that do the same work:
// String.Format of an int and a float against snprintf plus FromUtf8, double "R" texts against
// std::to_chars plus FromUtf8, Int32.Parse against UTF-8 conversion plus std::from_chars,
// StringBuilder appends against std::u16string appends plus FromUtf16, and an ordinal IndexOf in
// 4 KiB against std::u16string_view::find.
#include "Benchmarks/Support/ManagedRuntimeStart.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"
#include "Platform/ManagedRuntime/Corlib/Text/StringBuilder.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>

namespace CorlibTextBenchmarkNs {

// The seed is fixed, so both double benchmarks format the same values in the same order. The count
// of 256 is a power of two and must stay in step with the index mask of 255 in their loops.
std::vector<double> RandomDoubles()
{
    std::mt19937_64 random(38);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    std::vector<double> values(256);
    for (double& v : values)
        v = d(random);
    return values;
}

// Builds 4088 random letters from 'a' to 't' and then eight units of tail, 4096 in all, so the
// planted match starts at index 4088. The letters of "needle" all lie in that range, so a search
// meets false starts on the way instead of skipping straight to the end.
std::u16string Haystack()
{
    std::u16string text;
    std::mt19937 random(7);
    while (text.size() < 4096 - 8)
        text.push_back(static_cast<char16_t>(u'a' + random() % 20));
    text += u"needle!!";
    return text;
}

}  // namespace CorlibTextBenchmarkNs

static void BM_FormatIntFloat_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    int32_t i = 12345;
    float f = 3.14159f;
    for (auto _ : state) {
        // The first pass produces "12345 3.14": F2 rounds the float to two decimals.
        mr::String s = mr::String::Format(u"{0} {1:F2}"_ms, i, f);
        benchmark::DoNotOptimize(s.ObjectStart());
        // The integer changes on each pass, so the text differs from one iteration to the next and
        // cannot be computed once and reused.
        ++i;
    }
}
BENCHMARK(BM_FormatIntFloat_Engine);

static void BM_FormatIntFloat_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    int32_t i = 12345;
    float f = 3.14159f;
    for (auto _ : state) {
        char buffer[64];
        // The text needs at most 11 characters for the integer, a space and four for "3.14", well
        // within the buffer. The result n leaves out the terminator, 10 for "12345 3.14", so it
        // serves directly as the length for FromUtf8.
        int n = std::snprintf(buffer, sizeof(buffer), "%d %.2f", i, static_cast<double>(f));
        mr::String s = mr::String::FromUtf8(buffer, static_cast<size_t>(n));
        benchmark::DoNotOptimize(s.ObjectStart());
        ++i;
    }
}
BENCHMARK(BM_FormatIntFloat_Baseline);

static void BM_DoubleRoundTripText_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    const std::vector<double> values = CorlibTextBenchmarkNs::RandomDoubles();
    // The format string is made once outside the loop, leaving only the formatting and the new
    // string to be timed.
    const mr::String format = u"R"_ms;
    size_t k = 0;
    for (auto _ : state) {
        // The mask wraps the running index: k = 255 reads the last value and k = 256 reads the
        // first again.
        mr::String s = System::Double::ToString(values[k++ & 255], format);
        benchmark::DoNotOptimize(s.ObjectStart());
    }
}
BENCHMARK(BM_DoubleRoundTripText_Engine);

static void BM_DoubleRoundTripText_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    const std::vector<double> values = CorlibTextBenchmarkNs::RandomDoubles();
    size_t k = 0;
    for (auto _ : state) {
        char buffer[64];
        // Without a precision argument, to_chars writes the shortest text that reads back as the
        // same double. It adds no terminator, so the length has to come from r.ptr minus the start
        // of the buffer.
        auto r = std::to_chars(buffer, buffer + sizeof(buffer), values[k++ & 255]);
        mr::String s = mr::String::FromUtf8(buffer, static_cast<size_t>(r.ptr - buffer));
        benchmark::DoNotOptimize(s.ObjectStart());
    }
}
BENCHMARK(BM_DoubleRoundTripText_Baseline);

static void BM_Int32Parse_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    const mr::String text = u"-1234567"_ms;
    for (auto _ : state)
        benchmark::DoNotOptimize(System::Int32::Parse(text));
}
BENCHMARK(BM_Int32Parse_Engine);

static void BM_Int32Parse_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    const mr::String text = u"-1234567"_ms;
    for (auto _ : state) {
        // std::from_chars reads only char ranges, so the UTF-16 text must be narrowed first; that
        // conversion belongs to the measured work. It accepts the leading minus sign and leaves
        // -1234567 in value.
        std::string utf8 = text.ToUtf8();
        int32_t value = 0;
        std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Int32Parse_Baseline);

static void BM_HundredAppends_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    const mr::String piece = u"word "_ms;
    for (auto _ : state) {
        // The builder is new for each pass, so its growth is measured. A hundred pieces of five
        // units give a text of 500 units.
        auto b = mr::New<System::Text::StringBuilder>();
        for (int i = 0; i < 100; ++i)
            b->Append(piece);
        // The final string is part of the measurement, since a builder is of use only once its
        // text has been taken out.
        mr::String s = b->ToString();
        benchmark::DoNotOptimize(s.ObjectStart());
    }
}
BENCHMARK(BM_HundredAppends_Engine);

static void BM_HundredAppends_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    const mr::String piece = u"word "_ms;
    for (auto _ : state) {
        // The string starts empty with no reserve, so it grows by reallocation as the appends go
        // on.
        std::u16string text;
        for (int i = 0; i < 100; ++i)
            text.append(piece.View());
        // The finished text becomes a managed string, so this side ends with the same kind of
        // result as the builder.
        mr::String s = mr::String::FromUtf16(text.data(), text.size());
        benchmark::DoNotOptimize(s.ObjectStart());
    }
}
BENCHMARK(BM_HundredAppends_Baseline);

static void BM_IndexOfOrdinal4K_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    const std::u16string hay = CorlibTextBenchmarkNs::Haystack();
    const mr::String text = mr::String::FromUtf16(hay.data(), hay.size());
    const mr::String needle = u"needle"_ms;
    // Ordinal comparison matches code units by value without culture rules, which makes it
    // comparable with a plain find.
    for (auto _ : state)
        benchmark::DoNotOptimize(text.IndexOf(needle, System::StringComparison::Ordinal));
}
BENCHMARK(BM_IndexOfOrdinal4K_Engine);

static void BM_IndexOfOrdinal4K_Baseline(benchmark::State& state)
{
    // This loop needs no managed runtime: it touches only standard strings.
    const std::u16string hay = CorlibTextBenchmarkNs::Haystack();
    // The view borrows the characters of hay, which must therefore outlive the loop.
    const std::u16string_view view(hay);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.find(u"needle"));
}
BENCHMARK(BM_IndexOfOrdinal4K_Baseline);
