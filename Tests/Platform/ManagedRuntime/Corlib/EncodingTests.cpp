// Text encodings: UTF-8 decoding of valid, overlong, truncated and surrogate sequences; encoding
// of unpaired surrogates; preambles; ASCII and Latin-1 fallbacks; names; argument checks.
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using CorlibTests::Text;
using RuntimeTests::Raises;
using System::Text::Encoding;

// A plain literal converts to a string_view by its terminating NUL, so bytes after an embedded
// zero would be lost. The test inputs passed here contain no zero byte.
mr::Array<uint8_t> EncodingTestBytes(std::string_view bytes)
{
    return mr::ByteArrayOf(bytes.data(), bytes.size());
}

// Writes two upper-case digits per byte with single spaces between them, none at the ends, so the
// bytes 41 and C3 give "41 C3". The four-byte buffer has room for two digits and the terminator.
std::string EncodingTestHex(mr::Array<uint8_t> a)
{
    std::string out;
    char buffer[4];
    for (int32_t i = 0; i < a.get_Length(); ++i) {
        std::snprintf(buffer, sizeof(buffer), "%02X", a[i]);
        out += (i ? " " : "");
        out += buffer;
    }
    return out;
}

// Comparing UTF-16 code units avoids a second conversion, which could hide a wrong surrogate or
// replacement character.
std::u16string Units(mr::String s)
{
    return std::u16string(s.View());
}

}  // namespace

TEST(Encoding, Utf8DecodingTable)
{
    // The number of U+FFFD characters matters as much as their presence. A prefix that could still
    // have become a valid sequence gives one, so E2 82 yields one. A byte that cannot follow its
    // lead ends the sequence at once: 80 may not follow E0, so E0 80 AF yields three. In E2 82 x
    // the x is not part of the sequence and must survive.
    const struct {
        const char* bytes;
        std::u16string expected;
    } cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong lead bytes are invalid on their own
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},    // overlong three-byte form: E0 needs A0–BF next
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                    // truncated: one replacement for the prefix
        {"\xE2\x82x", u"\uFFFDx"},
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\x80\x80", u"\uFFFD\uFFFD"},              // stray continuation bytes
        {"\xFF", u"\uFFFD"},
        {"a\xF0\x9F\x98\x80\xC3", u"a\U0001F600\uFFFD"},
        {"0123456789abcdef\xC3\xA9", u"0123456789abcdef\u00E9"},
    };
    Encoding* utf8 = Encoding::get_UTF8().get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        mr::Array<uint8_t> bytes = EncodingTestBytes(c.bytes);
        EXPECT_EQ(Units(utf8->GetString(bytes)), c.expected);
        // GetCharCount must agree with GetString and counts UTF-16 units, so U+1F600 counts as
        // two.
        EXPECT_EQ(utf8->GetCharCount(bytes), static_cast<int32_t>(c.expected.size()));
    }
    // The last two arguments are a start index and a count, not an end position.
    EXPECT_EQ(Units(utf8->GetString(EncodingTestBytes("xabcx"), 1, 3)), u"abc");
}

TEST(Encoding, EncodingTableAndPreambles)
{
    // The four characters take one, two, three and four bytes in UTF-8, and the last is a
    // surrogate pair in UTF-16.
    const std::u16string mixed = u"A\u00E9\u20AC\U0001F600";
    const std::u16string lone = u"x\xD800y\xDC00";
    // A character the target cannot hold becomes one 3F, and a surrogate pair counts as one
    // character: ASCII turns the mixed text into 41 and three question marks, not four. In UTF-8
    // each lone surrogate becomes EF BF BD, the encoded U+FFFD.
    const struct {
        mr::Ref<Encoding> encoding;
        std::u16string text;
        const char* hex;
    } cases[] = {
        {Encoding::get_UTF8(), mixed, "41 C3 A9 E2 82 AC F0 9F 98 80"},
        {Encoding::get_UTF8(), lone, "78 EF BF BD 79 EF BF BD"},
        {Encoding::get_ASCII(), mixed, "41 3F 3F 3F"},
        {Encoding::get_Latin1(), mixed, "41 E9 3F 3F"},
        {Encoding::get_Unicode(), u"A\u20AC", "41 00 AC 20"},
        {Encoding::get_BigEndianUnicode(), u"A\u20AC", "00 41 20 AC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        mr::String text = mr::String::FromUtf16(c.text.data(), c.text.size());
        mr::Array<uint8_t> bytes = c.encoding->GetBytes(text);
        EXPECT_EQ(EncodingTestHex(bytes), c.hex);
        // GetByteCount and the character-array overload must match the string overload,
        // replacements included.
        EXPECT_EQ(c.encoding->GetByteCount(text), bytes.get_Length());
        EXPECT_EQ(EncodingTestHex(c.encoding->GetBytes(text.ToCharArray())), c.hex);
    }
    // The bridge's own conversion keeps the 3-byte form of an unpaired surrogate.
    mr::String loneText = mr::String::FromUtf16(lone.data(), lone.size());
    // This differs from GetBytes above, which replaces such a surrogate. The two are not
    // interchangeable: the UTF-8 decoder turns ED A0 80 into three replacement characters, so the
    // text would not come back.
    EXPECT_EQ(loneText.ToUtf8(), "x\xED\xA0\x80y\xED\xB0\x80");
    // ASCII decodes bytes above 127 as "?"; UTF-16 round-trips a pair.
    EXPECT_EQ(Units(Encoding::get_ASCII()->GetString(EncodingTestBytes("a\xE9"))), u"a?");
    mr::String pair = mr::String::FromUtf16(mixed.data(), mixed.size());
    EXPECT_EQ(Units(Encoding::get_BigEndianUnicode()->GetString(Encoding::get_BigEndianUnicode()->GetBytes(pair))), mixed);

    EXPECT_EQ(EncodingTestHex(Encoding::get_UTF8()->GetPreamble()), "EF BB BF");
    // A UTF8Encoding built directly has no preamble by default or with false, unlike the shared
    // instance from get_UTF8.
    EXPECT_EQ(mr::New<System::Text::UTF8Encoding>(false)->GetPreamble().get_Length(), 0);
    EXPECT_EQ(mr::New<System::Text::UTF8Encoding>()->GetPreamble().get_Length(), 0);
    EXPECT_EQ(EncodingTestHex(Encoding::get_Unicode()->GetPreamble()), "FF FE");
    EXPECT_EQ(EncodingTestHex(Encoding::get_BigEndianUnicode()->GetPreamble()), "FE FF");
    EXPECT_EQ(Encoding::get_ASCII()->GetPreamble().get_Length(), 0);
    // GetBytes never writes the preamble.
    EXPECT_EQ(EncodingTestHex(Encoding::get_UTF8()->GetBytes(Text("a"))), "61");
}

TEST(Encoding, NamesAndArgumentErrors)
{
    // Names match whatever their letter case, and several aliases lead to the same encoding. The
    // getters are stored as function pointers and called only when compared.
    const struct {
        const char* name;
        mr::Ref<Encoding> (*expected)();
    } names[] = {
        {"utf-8", &Encoding::get_UTF8},   {"UTF8", &Encoding::get_UTF8},         {"us-ascii", &Encoding::get_ASCII},
        {"ASCII", &Encoding::get_ASCII},  {"utf-16", &Encoding::get_Unicode},    {"UTF-16LE", &Encoding::get_Unicode},
        {"unicode", &Encoding::get_Unicode}, {"utf-16BE", &Encoding::get_BigEndianUnicode},
        {"ISO-8859-1", &Encoding::get_Latin1}, {"latin1", &Encoding::get_Latin1},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_TRUE(Encoding::GetEncoding(Text(n.name)) == n.expected());
    }
    EXPECT_EQ(Encoding::GetEncoding(Text("utf-8"))->get_WebName().ToUtf8(), "utf-8");
    // get_WebName gives the canonical name, not the alias used for the lookup.
    EXPECT_EQ(Encoding::GetEncoding(Text("ascii"))->get_WebName().ToUtf8(), "us-ascii");
    // Names are not trimmed, so "utf-8 " with its trailing space is unknown. An empty name raises
    // ArgumentException, while a null one raises ArgumentNullException.
    for (const char* bad : {"utf-7", "", "utf-8 ", "koi8-r"})
        EXPECT_TRUE(Raises<System::ArgumentException>([&] { Encoding::GetEncoding(Text(bad)); })) << bad;
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { Encoding::GetEncoding(mr::String()); }));

    Encoding* utf8 = Encoding::get_UTF8().get();
    mr::Array<uint8_t> four = EncodingTestBytes("abcd");
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { utf8->GetString(mr::Array<uint8_t>()); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { utf8->GetBytes(mr::String()); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { utf8->GetString(four, -1, 2); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { utf8->GetString(four, 0, -1); }));
    // Index plus count may reach the length but not pass it: 3 + 2 exceeds 4 and raises, while 4 +
    // 0 further down is valid and gives an empty string.
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { utf8->GetString(four, 3, 2); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { utf8->GetBytes(Text("abc"), 2, 2); }));
    EXPECT_EQ(utf8->GetString(four, 4, 0).get_Length(), 0);
}

// CompletePrefix tells how many leading bytes can be decoded now without splitting a character
// whose remaining bytes may still arrive. Only an unfinished tail that could become valid is held
// back: "a" E2 82 gives 1. In "a" E2 x or "a" E0 80 the sequence is already broken, so nothing
// more can repair it and all 3 bytes count.
TEST(Encoding, CompletePrefixHoldsBackCutSequences)
{
    Encoding* utf8 = Encoding::get_UTF8().get();
    const struct {
        const char* bytes;
        size_t complete;
    } cases[] = {
        {"ab", 2}, {"a\xE2", 1}, {"a\xE2\x82", 1}, {"a\xE2\x82\xAC", 4}, {"\xF0\x9F\x98", 0}, {"a\xE2x", 3}, {"a\x80", 2}, {"a\xE0\x80", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8->CompletePrefix(reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes)), c.complete) << c.bytes;
    // In little-endian order these are U+0061 and the high surrogate D83D. With four bytes the
    // surrogate waits for its partner, and with three the odd byte waits for its other half, so
    // both calls give 2.
    const uint8_t highSurrogate[] = {'a', 0, 0x3D, 0xD8};
    EXPECT_EQ(Encoding::get_Unicode()->CompletePrefix(highSurrogate, 4), 2u);
    EXPECT_EQ(Encoding::get_Unicode()->CompletePrefix(highSurrogate, 3), 2u);
}
