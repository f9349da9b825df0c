// System.Text.RegularExpressions: options, groups, substitutions, empty matches, escapes,
// refused patterns, the backtracking limit, the static cache and concurrent matching.
#include "Platform/ManagedRuntime/Corlib/RegularExpressions/Regex.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::Text::RegularExpressions::MatchEvaluator;
using System::Text::RegularExpressions::Regex;
using System::Text::RegularExpressions::RegexMatchTimeoutException;
using System::Text::RegularExpressions::RegexOptions;

// Patterns are parsed when the Regex is constructed, so the tests that expect a refused pattern or
// option only call this and never run a match.
mr::Ref<Regex> Rx(const char* pattern, RegexOptions options = RegexOptions::None)
{
    return mr::New<Regex>(Text(pattern), options);
}

// Joining with a bar keeps empty parts visible: the parts a, b, empty, c come out as "a|b||c", so
// a lost or extra empty part changes the string.
std::string JoinParts(mr::Array<mr::String> parts)
{
    std::string out;
    for (int32_t i = 0; i < parts.get_Length(); ++i)
        out += (i ? "|" : "") + Utf8(parts[i]);
    return out;
}

}  // namespace

TEST(Regex, OptionsTable)
{
    const struct {
        const char* pattern;
        RegexOptions options;
        const char* input;
        bool matches;
    } cases[] = {
        {"abc", RegexOptions::None, "xABCx", false},
        {"abc", RegexOptions::IgnoreCase, "xABCx", true},
        {"^b$", RegexOptions::None, "a\nb\nc", false},
        {"^b$", RegexOptions::Multiline, "a\nb\nc", true},
        {"a.c", RegexOptions::None, "a\nc", false},
        {"a.c", RegexOptions::Singleline, "a\nc", true},
        {"a b # comment", RegexOptions::IgnorePatternWhitespace, "ab", true},
        {"a b", RegexOptions::None, "ab", false},
        {"(?i)straße", RegexOptions::CultureInvariant, "STRAßE", true},
        {"^\\w+$", RegexOptions::Compiled, "Ünïcödé", true},   // Unicode letters are word characters
        {"^\\d+$", RegexOptions::None, "١٢٣", true},            // Arabic-Indic digits
        {"^\\s$", RegexOptions::None, "\xE3\x80\x80", true},     // ideographic space
        {"(?<=\\$)\\d+", RegexOptions::None, "cost $42", true},  // lookbehind
        {"a+?", RegexOptions::None, "aaa", true},
        {"\\u0041\\x42", RegexOptions::None, "AB", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Each row goes through both an instance and the static call, which take the pattern by
        // different routes and must agree.
        EXPECT_EQ(Rx(c.pattern, c.options)->IsMatch(Text(c.input)), c.matches);
        EXPECT_EQ(Regex::IsMatch(Text(c.input), Text(c.pattern), c.options), c.matches);
    }
    // The table can only tell that a lazy quantifier matches; the value shows that it stops after
    // one character instead of taking all three.
    EXPECT_EQ(Utf8(Rx("a+?")->Match(Text("aaa"))->get_Value()), "a");
    // ExplicitCapture: only named groups capture.
    auto explicitGroups = Rx("(a)(?<n>b)", RegexOptions::ExplicitCapture)->Match(Text("ab"))->get_Groups();
    // The count includes group 0, the whole match. With ExplicitCapture the plain (a) is not
    // counted, which leaves group 0 and n.
    EXPECT_EQ(explicitGroups->get_Count(), 2);
    EXPECT_EQ(Utf8(explicitGroups->get_Item(Text("n"))->get_Value()), "b");
    EXPECT_TRUE(Raises<System::NotSupportedException>([] { Rx("a", RegexOptions::RightToLeft); }));
    EXPECT_TRUE(Raises<System::NotSupportedException>([] { Rx("a", RegexOptions::ECMAScript); }));
    // A bit that names no option is refused as out of range, whereas the two options above are
    // known but unsupported, hence the different exception type.
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { Rx("a", static_cast<RegexOptions>(1 << 20)); }));
}

TEST(Regex, GroupsByNumberAndName)
{
    // Named and unnamed groups are numbered together from left to right: year is 1, the month is 2
    // and the optional (x) is 3. The match starts after "on ", at index 3, and the month starts
    // five characters later, at index 8.
    auto m = Rx("(?<year>\\d{4})-(\\d\\d)(x)?")->Match(Text("on 2024-05!"));
    ASSERT_TRUE(m->get_Success());
    EXPECT_EQ(m->get_Index(), 3);
    EXPECT_EQ(m->get_Length(), 7);
    EXPECT_EQ(Utf8(m->get_Value()), "2024-05");
    auto groups = m->get_Groups();
    EXPECT_EQ(groups->get_Count(), 4);
    EXPECT_EQ(Utf8(groups->get_Item(1)->get_Value()), "2024");
    EXPECT_EQ(Utf8(groups->get_Item(Text("year"))->get_Name()), "year");
    EXPECT_EQ(groups->get_Item(Text("year"))->get_Index(), 3);
    EXPECT_EQ(Utf8(groups->get_Item(2)->get_Value()), "05");
    EXPECT_EQ(groups->get_Item(2)->get_Index(), 8);
    // A group that did not take part, and numbers or names the pattern lacks.
    for (auto g : {groups->get_Item(3), groups->get_Item(9), groups->get_Item(-1), groups->get_Item(Text("none"))}) {
        EXPECT_FALSE(g->get_Success());
        EXPECT_EQ(Utf8(g->get_Value()), "");
        EXPECT_EQ(g->get_Captures()->get_Count(), 0);
    }
    // Captures hold the group's last capture.
    auto repeated = Rx("(?:(\\w),)+")->Match(Text("a,b,c,"))->get_Groups()->get_Item(1)->get_Captures();
    ASSERT_EQ(repeated->get_Count(), 1);
    EXPECT_EQ(Utf8(repeated->get_Item(0)->get_Value()), "c");
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { repeated->get_Item(1); }));
    // NextMatch walks on; a failed match stays failed.
    auto next = Rx("\\d")->Match(Text("1a2"))->NextMatch();
    EXPECT_EQ(Utf8(next->get_Value()), "2");
    EXPECT_FALSE(next->NextMatch()->get_Success());
    EXPECT_FALSE(next->NextMatch()->NextMatch()->get_Success());
    EXPECT_EQ(Utf8(Rx("b")->Match(Text("abab"), 2)->get_Value()), "b");
    // The start position only moves where the search begins. The index is still counted from the
    // beginning of the input, so the b at 3 is reported as 3 and not as 1.
    EXPECT_EQ(Rx("b")->Match(Text("abab"), 2)->get_Index(), 3);
}

TEST(Regex, ReplaceSubstitutions)
{
    // For "x*" on "ab" there are empty matches at 0, 1 and 2, so a dash goes before a, between a
    // and b, and at the end. A "$" that begins no valid substitution, such as a lone one, is
    // copied as it stands.
    const struct {
        const char* pattern;
        const char* input;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"(\\w+)@(\\w+)", "me@host", "$2 at $1", "host at me"},
        {"(?<user>\\w+)@", "me@", "${user}!", "me!"},
        {"b", "abc", "[$0|$&]", "a[b|b]c"},
        {"b", "abc", "$$", "a$c"},
        {"(x)?b", "abc", "<$1>", "a<>c"},        // a group that did not take part
        {"b", "abc", "$7${nope}", "a$7${nope}c"},  // groups the pattern lacks stay literal
        {"b", "abc", "$", "a$c"},
        {"\\s+", " a  b ", "", "ab"},              // replace every match by nothing
        {"x*", "ab", "-", "-a-b-"},                // empty matches
        {"z", "abc", "-", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.replacement);
        EXPECT_EQ(Utf8(Rx(c.pattern)->Replace(Text(c.input), Text(c.replacement))), c.result);
        EXPECT_EQ(Utf8(Regex::Replace(Text(c.input), Text(c.pattern), Text(c.replacement))), c.result);
    }
    // The count limits replacements from the left: the first two letters change and the rest is
    // copied unchanged.
    EXPECT_EQ(Utf8(Rx("a")->Replace(Text("aaaa"), Text("b"), 2)), "bbaa");
    // The evaluator is called for a match and its return value is inserted in place of the matched
    // text. Both vowels of "regex" are e, so the class and the plain pattern "e" give the same
    // result.
    auto upper = mr::New<MatchEvaluator>(mr::FromLambda([](mr::Ref<System::Text::RegularExpressions::Match> m) {
        return m->get_Value().ToUpper();
    }));
    EXPECT_EQ(Utf8(Rx("[aeiou]")->Replace(Text("regex"), upper)), "rEgEx");
    EXPECT_EQ(Utf8(Regex::Replace(Text("regex"), Text("e"), upper)), "rEgEx");
}

TEST(Regex, MatchesAndSplitWithEmptyMatches)
{
    // On "baaa" the matches are an empty one at 0, before the b, then "aaa" at 1, then an empty
    // one at the end, 4. The search has to move forward after an empty match, or it would find the
    // same one forever.
    auto all = Rx("a*")->Matches(Text("baaa"));
    ASSERT_EQ(all->get_Count(), 3);
    EXPECT_EQ(all->get_Item(0)->get_Index(), 0);
    EXPECT_EQ(Utf8(all->get_Item(1)->get_Value()), "aaa");
    EXPECT_EQ(all->get_Item(2)->get_Index(), 4);
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { all->get_Item(3); }));
    int seen = 0;
    for (auto m : *all.get()) {
        EXPECT_TRUE(m->get_Success());
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    // An empty match steps over a surrogate pair as one code point.
    EXPECT_EQ(Rx("")->Matches(Text("a\xF0\x9F\x98\x80"))->get_Count(), 3);
    // The empty pattern matches at 0, 1, 2 and 3, and cutting at both ends gives an empty first
    // and last part: five parts in total.
    EXPECT_EQ(JoinParts(Rx("")->Split(Text("abc"))), "|a|b|c|");
    EXPECT_EQ(JoinParts(Rx(",")->Split(Text("a,b,,c"))), "a|b||c");
    EXPECT_EQ(JoinParts(Rx("(-)")->Split(Text("a-b"))), "a|-|b");  // captures go in between
    // Without a match the whole input comes back as the only part.
    EXPECT_EQ(JoinParts(Regex::Split(Text("x"), Text(","))), "x");
}

TEST(Regex, EscapeAndUnescape)
{
    const char* metacharacters = "\\*+?|{[()^$.# \t\n\f\r";
    mr::String escaped = Regex::Escape(Text(metacharacters));
    EXPECT_EQ(Utf8(escaped), "\\\\\\*\\+\\?\\|\\{\\[\\(\\)\\^\\$\\.\\#\\ \\t\\n\\f\\r");
    // The escaped text is used as a pattern and must match the original characters literally; the
    // next check reverses it to the same text.
    EXPECT_TRUE(Rx(Utf8(escaped).c_str())->IsMatch(Text(metacharacters)));
    EXPECT_EQ(Utf8(Regex::Unescape(escaped)), metacharacters);
    // The four escapes are Unicode, hexadecimal, octal (101 is 65, the letter A) and an escaped
    // punctuation mark.
    EXPECT_EQ(Utf8(Regex::Unescape(Text("\\u0041\\x42\\101\\]"))), "ABA]");
    // The delimiter of a search built from an escaped text, read through its group.
    auto nth = Rx(("^(?:[^" + Utf8(Regex::Escape(Text("."))) + "]*\\.){2}").c_str())->Match(Text("a.b.c.d"));
    // The pattern takes two runs that each end in a dot, here "a.b.", of length 4. Subtracting 1
    // gives 3, the index of the second dot.
    EXPECT_EQ(nth->get_Length() - 1, 3);
    // In order: a backslash with nothing after it, an unknown letter escape, and hexadecimal
    // escapes with too few digits.
    for (const char* bad : {"\\", "\\q", "\\x4", "\\u12"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(Raises<System::ArgumentException>([&] { Regex::Unescape(Text(bad)); }));
    }
}

TEST(Regex, RefusedPatternsAndArguments)
{
    // A plain try block is used because the message is checked too, not just the type. It must
    // quote the pattern and give the offset of the error; 4 is the end of "ab(c", where the
    // parenthesis is still open.
    try {
        Rx("ab(c");
        FAIL() << "no exception";
    } catch (const mr::MirrakExceptionWrapper& e) {
        ASSERT_TRUE(e.Is<System::ArgumentException>());
        std::string message = Utf8(e.Get()->get_Message());
        EXPECT_NE(message.find("ab(c"), std::string::npos) << message;
        EXPECT_NE(message.find("offset 4"), std::string::npos) << message;
        EXPECT_NE(message.find("missing closing parenthesis"), std::string::npos) << message;
    }
    EXPECT_TRUE(Raises<System::ArgumentException>([] { Rx("[z-a]"); }));
    // A default-constructed mr::String acts as a null reference, which is distinct from an empty
    // string; an empty pattern is valid.
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { mr::New<Regex>(mr::String()); }));
    auto r = Rx("a");
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { r->IsMatch(mr::String()); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { r->Replace(Text("a"), mr::String()); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { Regex::IsMatch(Text("a"), mr::String()); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { r->Match(Text("abc"), 4); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { r->IsMatch(Text("abc"), -1); }));
    // A start equal to the length is allowed and simply finds nothing; one past it, 4 here,
    // throws.
    EXPECT_FALSE(r->Match(Text("abc"), 3)->get_Success());
    // An unpaired surrogate in the input never matches a character class but does not fail.
    std::u16string lone = u"x\xD800y";
    EXPECT_TRUE(Rx("y$")->IsMatch(mr::String::FromUtf16(lone.data(), lone.size())));
}

TEST(Regex, CatastrophicBacktrackingHitsTheLimit)
{
    // The run of a's can be divided between the inner and outer plus in exponentially many ways,
    // and the final "!" makes each of them fail at "$". The match therefore ends by the limit and
    // not by an answer.
    std::string input(5000, 'a');
    input += '!';
    for (RegexOptions options : {RegexOptions::None, RegexOptions::Compiled}) {
        try {
            Rx("^(a+)+$", options)->IsMatch(Text(input.c_str()));
            FAIL() << "no exception";
        } catch (const mr::MirrakExceptionWrapper& e) {
            ASSERT_TRUE(e.Is<RegexMatchTimeoutException>());
            ASSERT_TRUE(e.Is<System::TimeoutException>());
            // The pattern is only reachable through the derived type, so the caught exception is
            // cast after its type has been asserted.
            auto timeout = mr::Cast<RegexMatchTimeoutException>(e.Get());
            EXPECT_EQ(Utf8(timeout->get_Pattern()), "^(a+)+$");
            EXPECT_NE(Utf8(timeout->get_Message()).find("^(a+)+$"), std::string::npos);
        }
    }
    // A long input with a pattern that needs deep backtracking frames falls back and still ends.
    std::string longInput(2000000, 'a');
    // Either outcome passes: a successful match or the timeout exception. What matters is that two
    // million characters neither crash the process nor raise a different exception.
    try {
        EXPECT_TRUE(Rx("^(a|b)*$")->IsMatch(Text(longInput.c_str())));
    } catch (const mr::MirrakExceptionWrapper& e) {
        EXPECT_TRUE(e.Is<RegexMatchTimeoutException>());
    }
}

TEST(Regex, StaticCacheKeepsTheMostRecentPatterns)
{
    // The loop uses kCacheSize + 5 patterns, so the first five, 0 to 4, are pushed out and 5
    // becomes the oldest entry left. The checks below depend on this order.
    for (int i = 0; i < Regex::kCacheSize + 5; ++i) {
        std::string pattern = "cache-test-" + std::to_string(i);
        EXPECT_TRUE(Regex::IsMatch(Text(pattern.c_str()), Text(pattern.c_str())));
    }
    EXPECT_FALSE(mr::RegexCacheHolds(Text("cache-test-0"), RegexOptions::None));
    EXPECT_FALSE(mr::RegexCacheHolds(Text("cache-test-4"), RegexOptions::None));
    EXPECT_TRUE(mr::RegexCacheHolds(Text("cache-test-5"), RegexOptions::None));
    EXPECT_TRUE(mr::RegexCacheHolds(Text("cache-test-19"), RegexOptions::None));
    // The options are part of the cache key: the same pattern with IgnoreCase is a separate entry.
    EXPECT_FALSE(mr::RegexCacheHolds(Text("cache-test-19"), RegexOptions::IgnoreCase));
    // Using an old entry makes it the newest: it survives the next new pattern.
    EXPECT_TRUE(Regex::IsMatch(Text("cache-test-5"), Text("cache-test-5")));
    // The call returns false but still caches its pattern. As 5 has just been used, 6 is now the
    // oldest and is the one dropped.
    EXPECT_FALSE(Regex::IsMatch(Text("other"), Text("cache-test-other")));
    EXPECT_TRUE(mr::RegexCacheHolds(Text("cache-test-5"), RegexOptions::None));
    EXPECT_FALSE(mr::RegexCacheHolds(Text("cache-test-6"), RegexOptions::None));
    // A refused pattern is not cached and throws each time.
    EXPECT_TRUE(Raises<System::ArgumentException>([] { Regex::IsMatch(Text("a"), Text("(")); }));
    EXPECT_FALSE(mr::RegexCacheHolds(Text("("), RegexOptions::None));
}

TEST(Regex, ConcurrentMatchingFromFourThreads)
{
    auto shared = Rx("(\\w+)=(\\d+)");
    // Workers only count errors here, and the total is checked once on the main thread.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop variable changes while the threads run; shared and wrong
        // are captured by reference and outlive the threads thanks to the joins below.
        threads.emplace_back([&, t] {
            // The thread is attached before it creates its first managed object and detached after
            // the loop, when the objects local to the loop body are gone.
            mr::AttachCurrentThread();
            for (int i = 0; i < 300; ++i) {
                std::string input = "k" + std::to_string(t) + "=" + std::to_string(i);
                auto m = shared->Match(mr::String::FromUtf8(input.c_str()));
                // The input differs by thread and round, for example "k2=37" must give "37" in
                // group 2, so match state leaking between threads through the shared Regex would
                // show as a wrong number.
                if (!m->get_Success() || m->get_Groups()->get_Item(2)->get_Value().ToUtf8() != std::to_string(i))
                    ++wrong;
                // Each thread cycles through 20 patterns of its own, 80 in total, so the static
                // cache is looked up and filled from four threads at once.
                std::string own = "t" + std::to_string(t) + "-" + std::to_string(i % 20);
                if (!Regex::IsMatch(mr::String::FromUtf8(own.c_str()), mr::String::FromUtf8(own.c_str())))
                    ++wrong;
            }
            mr::DetachCurrentThread();
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
