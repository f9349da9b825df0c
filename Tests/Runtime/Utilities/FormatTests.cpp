/*
 * Pins the exact results of the text helpers: printf-style and numbered formatting, byte counts,
 * version parsing, splitting, trimming, comparing, and number and hex conversion. The tests
 * compare literals or small tables and share no state, so they can run in any order. Version
 * parsing reports its errors on the console, so that test puts a ConsoleCapture in place before it
 * parses.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

TEST(Format, CutsAtTheBufferSize)
{
    // The text must be longer than kFormatBufferSize for the cut to show. The expected size is one
    // less than the buffer because the terminator takes the last byte.
    const std::string big(20000, 'x');
    EXPECT_EQ(Format("%s", big.c_str()).size(), kFormatBufferSize - 1);
    EXPECT_EQ(Format("%d-%s", 5, "a"), "5-a");
}

TEST(Format, FormatBytes)
{
    // The unit changes at half of the next unit, so 511 stays in bytes and 512 becomes 0.5 KB. One
    // byte below a switch the value rounds up: 524287 / 1024 is 511.999, printed as 512.0 KB. GB
    // values carry two decimals, the smaller units one.
    const struct { int64_t bytes; const char* text; } rows[] = {
        {-1, "Unknown"}, {0, "0 B"}, {511, "511 B"}, {512, "0.5 KB"}, {1536, "1.5 KB"}, {524287, "512.0 KB"},
        {524288, "0.5 MB"}, {1048576, "1.0 MB"}, {536870911, "512.0 MB"}, {536870912, "0.50 GB"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FormatBytes(row.bytes), row.text) << row.bytes;
}

TEST(Format, Placeholders)
{
    // The nullptr ends the argument list, so {1} has no argument here and stays in the text as
    // written.
    EXPECT_EQ(FormatWithPlaceholders("{0} and {1}", "a", nullptr), "a and {1}");
    EXPECT_EQ(FormatWithPlaceholders("{{0}}", "a", nullptr), "{0}");
    EXPECT_EQ(FormatWithPlaceholders("{1}{0}!", "a", "b", nullptr), "ba!");
    // A closed group that holds no number is dropped with its braces, while an unclosed one drops
    // the rest of the text.
    EXPECT_EQ(FormatWithPlaceholders("x{name}y", "a", nullptr), "xy");
    EXPECT_EQ(FormatWithPlaceholders("x{0", "a", nullptr), "x");
    EXPECT_EQ(FormatWithPlaceholders("{0}", nullptr), "{0}");
    const std::string longArgument(3000, 'z');
    EXPECT_EQ(FormatWithPlaceholders("<{0}>", longArgument.c_str(), nullptr).size(), 3002u);
}

TEST(EngineVersion, ParseTable)
{
    // The fields are major, minor, revision, release type and release number. The type is the
    // letter's place in a, b, f, p, x, so b gives 1 and x gives 4, and upper case F counts as f. A
    // valid text without a letter gets type 2, the same as f. A failed parse keeps the numbers
    // read so far and leaves the rest at 0.
    const struct { const char* text; bool ok; int fields[5]; const char* message; } rows[] = {
        {"1.2.3b4", true, {1, 2, 3, 1, 4}, nullptr},
        {"1.2", true, {1, 2, 0, 2, 0}, nullptr},
        {"1.2.3x9", true, {1, 2, 3, 4, 0}, nullptr},
        {"2026.1.0F12", true, {2026, 1, 0, 2, 12}, nullptr},
        {"1,2", false, {1, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got ,"},
        {"1.2.3q", false, {1, 2, 3, 0, 0}, "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"1.a", false, {1, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got a"},
    };
    for (const auto& row : rows)
    {
        // A new capture for each row ensures that a message found below came from this row's
        // Parse.
        ConsoleCapture capture;
        EngineVersion v;
        const char* rest = v.Parse(row.text);
        EXPECT_EQ(rest != nullptr, row.ok) << row.text;
        const int got[5] = {v.major, v.minor, v.revision, v.releaseType, v.releaseNumber};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(got[i], row.fields[i]) << row.text << " field " << i;
        if (row.message)
        {
            EXPECT_NE(capture.console.find(row.message), std::string::npos) << capture.console;
        }
    }
    // The higher revision 9 must not outweigh the lower minor number 1, and a version is not older
    // than itself.
    EngineVersion older, newer;
    older.Parse("1.1.9f1");
    newer.Parse("1.2.0f1");
    EXPECT_TRUE(older.IsOlderThan(newer));
    EXPECT_FALSE(newer.IsOlderThan(older));
    EXPECT_FALSE(newer.IsOlderThan(newer));
    EXPECT_EQ(GetEngineVersion().major, 2026);
}

TEST(StringUtilities, SplitTrimAndSearch)
{
    auto pieces = [](const char* text, int maximum) {
        dynamic_array<core::string> out(kMemTest);
        Split(core::string(text), ',', out, maximum);
        // The bar after each piece would make an empty piece visible as two bars in a row.
        std::string joined;
        for (const core::string& piece : out)
            joined += std::string(piece.c_str()) + "|";
        return joined;
    };
    EXPECT_EQ(pieces(",a,,b,", 0), "a|b|");
    // A maximum of 0 means no limit. Otherwise the last allowed piece takes the remaining text
    // unsplit, and leading separators are skipped without using up the count.
    EXPECT_EQ(pieces("a,b,c", 2), "a|b,c|");
    EXPECT_EQ(pieces(",,a,b,c", 2), "a|b,c|");
    EXPECT_EQ(pieces("a,b,c", 1), "a,b,c|");
    EXPECT_EQ(pieces("", 0), "");

    EXPECT_EQ(Trim(core::string("  "), " "), "");
    EXPECT_EQ(Trim(core::string(" \tx y\t "), " \t"), "x y");
    EXPECT_EQ(FindFirstNotOf(core::string("aab"), "a"), 2);
    // A start position past the end is accepted, and the search runs backwards from the last
    // character to the b at 0.
    EXPECT_EQ(FindLastNotOf(core::string("baa"), "a", 100), 0);
    EXPECT_EQ(FindLastOf(core::string("abc"), "x"), -1);
    EXPECT_EQ(JoinWithSeparator(core::string(""), "/", core::string("b")), "b");
    EXPECT_EQ(JoinWithSeparator(core::string("a"), "/", core::string("b")), "a/b");
}

TEST(StringUtilities, ComparisonsFoldOnlyAscii)
{
    EXPECT_EQ(StrICmp("ABC", "abc"), 0);
    // These bytes are upper and lower case of one letter in Latin-1, yet they stay different
    // because only A to Z are folded.
    EXPECT_NE(StrICmp("\xC4", "\xE4"), 0);
    // Bytes compare as unsigned: as a signed char, 0xFF would be -1 and sort before a.
    EXPECT_GT(StrCmp("\xFF", "a"), 0);
    EXPECT_EQ(StrNICmp("HELLOx", "helloy", 5), 0);
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_TRUE(BeginsWithCaseInsensitive("ABc", "ab"));
    EXPECT_FALSE(EndsWith("c", "abc"));
    EXPECT_TRUE(EndsWithCaseInsensitive("file.PNG", ".png"));
}

TEST(StringUtilities, NumbersAndHex)
{
    int consumed = 0;
    // The count covers the four characters of -1.5. A count of 0 is what tells text without a
    // number from a real zero.
    EXPECT_FLOAT_EQ(StringToFloat("-1.5x", &consumed), -1.5f);
    EXPECT_EQ(consumed, 4);
    EXPECT_FLOAT_EQ(StringToFloat("abc", &consumed), 0.0f);
    EXPECT_EQ(consumed, 0);
    // A value too large for the type stops at its maximum instead of wrapping.
    EXPECT_EQ(StringToInt("99999999999999999999999"), INT64_MAX);
    EXPECT_EQ(StringToInt("-42z"), -42);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), UINT64_MAX);

    // The 0xEE fill shows that the zeros expected below were written by the call.
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    HexStringToBytes("aB1", 4, bytes); // short text: stops at its end, zero-fills the rest
    EXPECT_EQ(bytes[0], 0xAB);
    // The single digit left at the end becomes the high half of its byte, so 1 gives 0x10.
    EXPECT_EQ(bytes[1], 0x10);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0);
    // Four bytes make eight digits, which fill the array and leave no room for a terminator, so
    // the string below is built with an explicit length.
    char hex[8];
    BytesToHexString(bytes, 4, hex);
    EXPECT_EQ(std::string(hex, 8), "ab100000");
    const uint8_t hash[16] = {0x01, 0xAB};
    EXPECT_EQ(Hash128ToString(hash), "01ab0000000000000000000000000000");
}
