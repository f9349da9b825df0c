// The class library's encodings, memory stream, clock and identifiers against the plain calls
// that do the same work: UTF8.GetBytes of a 1 KiB mixed text against the runtime's
// Utf16ToUtf8 into std::string, GetString against Utf8ToUtf16, a million MemoryStream.WriteByte
// against std::vector<uint8_t>::push_back, DateTime.UtcNow against clock_gettime(CLOCK_REALTIME)
// and Guid.NewGuid against getrandom of 16 bytes.
#include "Benchmarks/Support/ManagedRuntimeStart.h"
#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <sys/random.h>
#include <vector>

namespace CorlibSystemBenchmarkNs {

// About 1 KiB of UTF-16: ASCII words with accented letters, symbols and an emoji now and then.
std::u16string MixedText()
{
    // One round of the six pieces is 34 UTF-16 units and 40 UTF-8 bytes: the accented letters take
    // two bytes, the euro sign three, and the emoji takes two units but four bytes. The encoders
    // therefore meet sequences of one to four bytes.
    const std::u16string pieces[] = {u"level ", u"caf\u00E9 ", u"\u20AC12 ", u"\u00FCber ", u"\U0001F600 ", u"score: 100 "};
    std::u16string text;
    // The size is tested before a whole piece is added, so a surrogate pair is not cut in half.
    // Fifteen rounds give 510 units and one more "level " ends the loop at 516 units, which is 606
    // bytes as UTF-8.
    for (size_t i = 0; text.size() < 512; ++i)
        text += pieces[i % 6];
    return text;
}

}  // namespace CorlibSystemBenchmarkNs

static void BM_Utf8GetBytes_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::u16string text = CorlibSystemBenchmarkNs::MixedText();
    mr::String s = mr::String::FromUtf16(text.data(), text.size());
    // The encoding is fetched before the loop, so the property call is not part of the measured
    // time.
    mr::Ref<System::Text::Encoding> utf8 = System::Text::Encoding::get_UTF8();
    for (auto _ : state) {
        mr::Array<uint8_t> bytes = utf8->GetBytes(s);
        // Handing the array's address to DoNotOptimize makes the result count as used, so the
        // conversion has to be carried out in full.
        benchmark::DoNotOptimize(bytes.ObjectStart());
    }
}
BENCHMARK(BM_Utf8GetBytes_Engine);

static void BM_Utf8GetBytes_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::u16string text = CorlibSystemBenchmarkNs::MixedText();
    for (auto _ : state) {
        // The 606 bytes are too many for a string's inline buffer, so each iteration also pays for
        // a heap allocation and its release, just as the managed side pays for a new array.
        std::string bytes = mr::Utf16ToUtf8(text.data(), text.size());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_Utf8GetBytes_Baseline);

static void BM_Utf8GetString_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::u16string text = CorlibSystemBenchmarkNs::MixedText();
    std::string utf8 = mr::Utf16ToUtf8(text.data(), text.size());
    // The input bytes come from the runtime's own converter, so GetString decodes the same valid
    // UTF-8 that the baseline decodes.
    mr::Array<uint8_t> bytes = mr::ByteArrayOf(utf8.data(), utf8.size());
    mr::Ref<System::Text::Encoding> encoding = System::Text::Encoding::get_UTF8();
    for (auto _ : state) {
        mr::String s = encoding->GetString(bytes);
        benchmark::DoNotOptimize(s.ObjectStart());
    }
}
BENCHMARK(BM_Utf8GetString_Engine);

static void BM_Utf8GetString_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::u16string text = CorlibSystemBenchmarkNs::MixedText();
    std::string utf8 = mr::Utf16ToUtf8(text.data(), text.size());
    for (auto _ : state) {
        std::u16string units = mr::Utf8ToUtf16(utf8.data(), utf8.size());
        benchmark::DoNotOptimize(units.data());
    }
}
BENCHMARK(BM_Utf8GetString_Baseline);

static void BM_MemoryStreamWriteByte_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    for (auto _ : state) {
        // A new stream is made in each iteration, so the cost of growing its buffer from the start
        // is measured along with the writes.
        auto stream = mr::New<System::IO::MemoryStream>();
        // The cast keeps the low eight bits, so the values run from 0 to 255 and start again; the
        // last one, 999999, is stored as 63.
        for (int i = 0; i < 1000000; ++i)
            stream->WriteByte(static_cast<uint8_t>(i));
        benchmark::DoNotOptimize(stream.ObjectStart());
    }
}
// One iteration covers the whole million writes, so the reported milliseconds are per million
// bytes, not per byte.
BENCHMARK(BM_MemoryStreamWriteByte_Engine)->Unit(benchmark::kMillisecond);

static void BM_MemoryStreamWriteByte_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    for (auto _ : state) {
        // No reserve is made, so the vector reallocates as it grows and its moves are timed too.
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 1000000; ++i)
            bytes.push_back(static_cast<uint8_t>(i));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_MemoryStreamWriteByte_Baseline)->Unit(benchmark::kMillisecond);

static void BM_UtcNow_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    for (auto _ : state) {
        System::DateTime now = System::DateTime::get_UtcNow();
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_UtcNow_Engine);

static void BM_UtcNow_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    for (auto _ : state) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        // The structure is passed by reference, which forces both of its fields to be treated as
        // read after the call.
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_UtcNow_Baseline);

static void BM_NewGuid_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    for (auto _ : state) {
        System::Guid g = System::Guid::NewGuid();
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_NewGuid_Engine);

static void BM_NewGuid_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    for (auto _ : state) {
        uint8_t bytes[16];
        // With flags of 0 the call draws from the kernel's ordinary random source and waits only
        // if that source is not initialised yet. The returned count and the bytes are both kept
        // alive; the bytes stay raw and are not arranged into a Guid.
        benchmark::DoNotOptimize(getrandom(bytes, sizeof(bytes), 0));
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_NewGuid_Baseline);
