// String members: searching and comparing under each comparison, ordinal-ignore-case hashing,
// splitting, replacing, trimming, padding and surrogate-aware case mapping.
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::StringComparison;
using System::StringSplitOptions;

// Checks string members by calling them on short literals and comparing the results with
// hand-computed indexes or UTF-8 text. Separator and trim sets are built as managed arrays, and
// split results are flattened into one bar-separated string, so a whole array is checked by a
// single comparison. Strings holding lone surrogates are made from UTF-16 units with an explicit
// length and compared as views, without a UTF-8 conversion.
mr::Array<char16_t> Chars(const char16_t* units)
{
    // The view ends at the first NUL, so a set built here cannot contain one.
    std::u16string_view v(units);
    auto a = mr::Array<char16_t>::New(static_cast<int64_t>(v.size()));
    std::copy(v.begin(), v.end(), a.Data());
    return a;
}

std::string Joined(mr::Array<mr::String> parts)
{
    std::string out;
    // The bar goes before each entry but the first, which keeps empty entries visible: {"", "a",
    // ""} gives "|a|". An empty array and one holding a single empty string both give "".
    for (int32_t i = 0; i < parts.get_Length(); ++i)
        out += (i ? "|" : "") + Utf8(parts[i]);
    return out;
}

}  // namespace

TEST(StringOperations, SearchCompareAndHash)
{
    // 18 units long: the lower-case "hello" starts at 7, 'W' is at 13 and the last 'l' at 16.
    mr::String s = Text("Hello, hello World");
    EXPECT_EQ(s.IndexOf(Text("hello")), 7);
    EXPECT_EQ(s.IndexOf(Text("HELLO"), StringComparison::OrdinalIgnoreCase), 0);
    EXPECT_EQ(s.IndexOf(Text("HELLO"), 1, StringComparison::CurrentCultureIgnoreCase), 7);
    // Start 0 and count 7 cover indexes 0 to 6, so the match starting at 7 lies outside the range.
    EXPECT_EQ(s.IndexOf(Text("hello"), 0, 7), -1);
    EXPECT_EQ(s.LastIndexOf(u'l'), 16);
    EXPECT_EQ(s.LastIndexOf(Text("HELLO"), StringComparison::OrdinalIgnoreCase), 7);
    // The result is the first position holding a member of the set, whatever the order of the set:
    // the comma at 5 comes before the 'W' at 13.
    EXPECT_EQ(s.IndexOfAny(Chars(u",W")), 5);
    EXPECT_EQ(s.IndexOf(mr::String::Empty()), 0);
    EXPECT_TRUE(s.StartsWith(Text("hELLO"), StringComparison::OrdinalIgnoreCase));
    EXPECT_FALSE(s.EndsWith(Text("world")));
    EXPECT_TRUE(s.Contains(Text(", h")));
    // A start of 19 is past the length of 18; likewise Substring(5, 14) would end at 19.
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { s.IndexOf(u'a', 19); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { s.Substring(5, 14); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { s.IndexOf(mr::String()); }));
    // 9 is cast in to get a value outside the enumeration; it is rejected, not treated as a
    // default comparison.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { s.IndexOf(Text("a"), static_cast<StringComparison>(9)); }));

    // Ordinal-ignore-case equality implies equal hashes, also beyond ASCII; it maps unit by unit,
    // so a surrogate pair is not case-folded.
    const struct {
        const char16_t* a;
        const char16_t* b;
    } same[] = {{u"straße", u"STRAßE"}, {u"ÀÉÎ", u"àéî"}, {u"\xD801x", u"\xD801X"}, {u"", u""}};
    for (const auto& p : same) {
        mr::String a = mr::String::FromUtf16(p.a, std::char_traits<char16_t>::length(p.a));
        mr::String b = mr::String::FromUtf16(p.b, std::char_traits<char16_t>::length(p.b));
        EXPECT_TRUE(mr::String::Equals(a, b, StringComparison::OrdinalIgnoreCase)) << Utf8(a);
        EXPECT_EQ(mr::String::Compare(a, b, StringComparison::OrdinalIgnoreCase), 0);
        // Equal strings with different hashes would be lost in a hash table that ignores case, so
        // the two functions must fold units in the same way.
        EXPECT_EQ(mr::OrdinalIgnoreCaseHash(a.View()), mr::OrdinalIgnoreCaseHash(b.View()));
    }
    // These are the lower and upper case of one Deseret letter, two units each. They stay unequal
    // here, although ToUpper maps one to the other in the next test.
    EXPECT_FALSE(mr::String::Equals(mr::String::FromUtf16(u"\U00010428", 2), mr::String::FromUtf16(u"\U00010400", 2),
                                    StringComparison::OrdinalIgnoreCase));
    EXPECT_EQ(Text("abc").GetHashCode(), Text("abc").GetHashCode());
    // Ordinal order compares unit values: 'B' is 0x42 and 'a' is 0x61. The case-insensitive
    // comparison below puts "b" after "A".
    EXPECT_LT(mr::String::CompareOrdinal(Text("B"), Text("a")), 0);
    // Null sorts before the empty string, so the two are not equal.
    EXPECT_LT(mr::String::Compare(mr::String(), Text("")), 0);
    EXPECT_GT(mr::String::Compare(Text("b"), Text("A"), true), 0);
}

TEST(StringOperations, SplitReplaceTrimPadAndCase)
{
    mr::String csv = Text(",a,,b,");
    EXPECT_EQ(Joined(csv.Split(u',')), "|a||b|");
    EXPECT_EQ(Joined(csv.Split(u',', StringSplitOptions::RemoveEmptyEntries)), "a|b");
    // A count of 2 stops after the first separator, and the last entry keeps the rest with its
    // commas: "" and "a,,b,".
    EXPECT_EQ(Joined(csv.Split(Chars(u","), 2)), "|a,,b,");
    // With a default-constructed separator array the split falls on white space, tabs included;
    // the two spaces leave an empty entry between them.
    EXPECT_EQ(Joined(Text("a  b\tc").Split(mr::Array<char16_t>())), "a||b|c");
    auto seps = mr::Array<mr::String>::New(2);
    seps[0] = Text("::");
    seps[1] = Text(";");
    // The two adjacent semicolons enclose an empty entry, which the option drops.
    EXPECT_EQ(Joined(Text("x::y;;z").Split(seps, StringSplitOptions::RemoveEmptyEntries)), "x|y|z");
    EXPECT_EQ(Joined(Text("x::y;;z").Split(seps, 2, StringSplitOptions::None)), "x|y;;z");

    EXPECT_EQ(Utf8(Text("aXbXc").Replace(Text("X"), Text("--"))), "a--b--c");
    EXPECT_EQ(Utf8(Text("aXbXc").Replace(Text("X"), mr::String())), "abc");
    // Matches are taken from the left without overlap: units 0 and 1 become "b", and the remaining
    // 'a' is too short to match.
    EXPECT_EQ(Utf8(Text("aaa").Replace(Text("aa"), Text("b"))), "ba");
    EXPECT_EQ(Utf8(Text("a.b").Replace(u'.', u'/')), "a/b");
    EXPECT_TRUE(Raises<System::ArgumentException>([] { Text("a").Replace(Text(""), Text("b")); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { Text("a").Replace(mr::String(), Text("b")); }));

    // The no-break space is trimmed as white space; the space between x and y is inside the text
    // and stays.
    EXPECT_EQ(Utf8(Text(" \t\u00a0x y\n").Trim()), "x y");
    // The argument is a set, not a sequence: "xx" goes from the front, then 'y' and 'x' from the
    // back.
    EXPECT_EQ(Utf8(Text("xxhixy").Trim(Chars(u"xy"))), "hi");
    EXPECT_EQ(Utf8(Text("--a--").TrimStart(u'-')), "a--");
    EXPECT_EQ(Utf8(Text("--a--").TrimEnd(u'-')), "--a");
    // The width is the total length wanted, not the number of units added, so 3 adds two zeros.
    EXPECT_EQ(Utf8(Text("7").PadLeft(3, u'0')), "007");
    EXPECT_EQ(Utf8(Text("7").PadRight(2)), "7 ");
    EXPECT_TRUE(Raises<System::OutOfMemoryException>([] { Text("7").PadLeft(std::numeric_limits<int32_t>::max()); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { Text("7").PadLeft(-1); }));
    EXPECT_EQ(Utf8(Text("abc").Insert(1, Text("XY")).Remove(0, 1)), "XYbc");

    // Invariant case mapping: no Turkish dotless i, surrogate pairs as one code point, a lone
    // surrogate untouched.
    EXPECT_EQ(Utf8(Text("iIıİ").ToUpperInvariant()), "IIIİ");
    EXPECT_EQ(Utf8(Text("Straße ÀB").ToLower()), "straße àb");
    // Four units: a surrogate pair, a lone high surrogate and 'z'. The hex escape ends at 'z'
    // because that is not a hex digit.
    mr::String deseret = mr::String::FromUtf16(u"\U00010428\xD800z", 4);
    EXPECT_EQ(deseret.ToUpper().View(), std::u16string_view(u"\U00010400\xD800Z", 4));
    EXPECT_EQ(deseret.ToUpper().ToLower().View(), deseret.View());
    EXPECT_EQ(Utf8(mr::String::Join(Text(", "), Text("a,b").Split(u','))), "a, b");
    // The null object adds nothing, while the boxed integer is written as its text.
    EXPECT_EQ(Utf8(mr::String::Concat(mr::Ref<mr::Object>(mr::Box(1)), mr::Ref<mr::Object>(), mr::Ref<mr::Object>(Text("x")))), "1x");
    EXPECT_TRUE(mr::String::IsNullOrWhiteSpace(Text(" \u2028")));
    EXPECT_EQ(Utf8(mr::String::New(u'z', 3)), "zzz");
}
