// Regular expressions: Regex.IsMatch of a JIT-compiled pattern on 1 KiB of text against calling
// pcre2_jit_match_16 directly on the same UTF-16 buffer (match data and context made once), and
// the static Regex.Replace with a cached pattern against Replace through a held Regex object.
#include "Benchmarks/Support/ManagedRuntimeStart.h"
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/Regex.h"

#include <benchmark/benchmark.h>

// Must come before the header: it makes the names without a suffix, such as pcre2_compile, stand
// for the 16-bit functions, which read char16_t text as it is.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <string>

namespace RegexBenchmarkNs {

// About 1 KiB of words and numbers; the pattern's match sits at the very end.
std::u16string KibText()
{
    // Each piece is nine units long, such as "worda 12 ", so 112 of them give 1008 units, and the
    // tail brings the text to 1019. The pieces contain no equals sign, so the pattern can match
    // only from index 1008 on.
    std::u16string text;
    for (int i = 0; text.size() < 1000; ++i)
        text += u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" 12 ";
    return text + u"key=value42";
}

// In the tail, group one takes "key". The second \w+ first takes all of "value42" and then gives
// back the final 2 so that \d can match.
const char16_t kPattern[] = u"(\\w+)=(\\w+\\d)";

}  // namespace RegexBenchmarkNs

static void BM_RegexIsMatch_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::u16string text = RegexBenchmarkNs::KibText();
    mr::String input = mr::String::FromUtf16(text.data(), text.size());
    // The length is counted up to the terminator, which does not become part of the pattern.
    mr::String pattern = mr::String::FromUtf16(RegexBenchmarkNs::kPattern, std::char_traits<char16_t>::length(RegexBenchmarkNs::kPattern));
    // The object is built outside the loop, so compiling the pattern is not timed.
    auto regex = mr::New<System::Text::RegularExpressions::Regex>(pattern, System::Text::RegularExpressions::RegexOptions::Compiled);
    for (auto _ : state)
        benchmark::DoNotOptimize(regex->IsMatch(input));
}
BENCHMARK(BM_RegexIsMatch_Engine);

static void BM_RegexIsMatch_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::u16string text = RegexBenchmarkNs::KibText();
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(RegexBenchmarkNs::kPattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX, &error, &offset, nullptr);
    // This has to come before the loop, because pcre2_jit_match runs only machine code made here
    // and does not fall back to the interpreter.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    // Sized from the pattern, with room for the whole match and its two groups, and reused by each
    // call.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    // The stack for the compiled code starts at 32 KiB and may grow to 1 MiB. With a null
    // callback, the assignment below uses this stack directly for matches made with the context.
    pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    pcre2_jit_stack_assign(context, nullptr, stack);
    // A match returns a positive count, here 3 for the whole and two groups, and a failure is
    // negative. The comparison reduces this to the yes or no that IsMatch gives.
    for (auto _ : state)
        benchmark::DoNotOptimize(pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, context) >= 0);
    // The stack is released only after the last match that uses it.
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}
BENCHMARK(BM_RegexIsMatch_Baseline);

static void BM_RegexStaticReplace_Engine(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::u16string text = RegexBenchmarkNs::KibText();
    mr::String input = mr::String::FromUtf16(text.data(), text.size());
    mr::String pattern = u"\\d+"_ms;
    mr::String replacement = u"#"_ms;
    // The pattern goes in as text on each call, so the compiled form has to be found again each
    // time. There are 113 runs of digits, each two long, so the result shrinks from 1019 to 906
    // units.
    for (auto _ : state)
        benchmark::DoNotOptimize(System::Text::RegularExpressions::Regex::Replace(input, pattern, replacement).ObjectStart());
}
BENCHMARK(BM_RegexStaticReplace_Engine);

static void BM_RegexStaticReplace_Baseline(benchmark::State& state)
{
    StartManagedRuntimeForBenchmark();
    std::u16string text = RegexBenchmarkNs::KibText();
    mr::String input = mr::String::FromUtf16(text.data(), text.size());
    // The compiled pattern is held in this object, so the loop does the same 113 replacements
    // without looking the pattern up.
    auto regex = mr::New<System::Text::RegularExpressions::Regex>(u"\\d+"_ms);
    mr::String replacement = u"#"_ms;
    for (auto _ : state)
        benchmark::DoNotOptimize(regex->Replace(input, replacement).ObjectStart());
}
BENCHMARK(BM_RegexStaticReplace_Baseline);
