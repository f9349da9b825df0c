// Character categories and case mappings against the Unicode data file, when it is installed.
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using System::Char;
using System::Globalization::UnicodeCategory;

// Hand-picked characters are checked first and need no outside data. The second test then fills
// three tables indexed by code point, for category, upper case and lower case, and compares them
// with the runtime's answers over the whole code space. Its category numbers are positions in a
// local name list and are compared with the enum's numeric values, so the two orders must agree.
// The finished category table also serves the closing punctuation check.
TEST(CharInfo, TestsOfTypicalCharacters)
{
    EXPECT_TRUE(Char::IsLetter(u'a') && Char::IsLetter(0x00E9) && Char::IsLetter(0x4E2D) && !Char::IsLetter(u'1'));
    EXPECT_TRUE(Char::IsDigit(u'7') && Char::IsDigit(0x0663) && !Char::IsDigit(0x00B2));  // Arabic-Indic three; superscript two is No
    EXPECT_TRUE(Char::IsNumber(0x00B2));
    EXPECT_TRUE(Char::IsUpper(u'Q') && Char::IsLower(0x00DF) && !Char::IsUpper(u'q'));
    for (char16_t p : {u'_', u'-', u'(', u')', u'\u00AB', u'\u00BB', u'!', u'\u060C'})
        EXPECT_TRUE(Char::IsPunctuation(p)) << static_cast<int>(p);
    EXPECT_FALSE(Char::IsPunctuation(u'+'));
    for (char16_t w : std::u16string_view(u" \t\n\r\v\f\u0085\u00A0\u2028\u2029\u3000\u2007"))
        EXPECT_TRUE(Char::IsWhiteSpace(w)) << static_cast<int>(w);
    EXPECT_FALSE(Char::IsWhiteSpace(0x200B));  // zero width space is a format character
    EXPECT_TRUE(Char::IsControl(0x0007) && !Char::IsControl(u'a'));
    EXPECT_TRUE(Char::IsHighSurrogate(0xD83D) && Char::IsLowSurrogate(0xDE00) && Char::IsSurrogate(0xDE00));
    EXPECT_EQ(Char::GetUnicodeCategory(0xD800), UnicodeCategory::Surrogate);
    EXPECT_EQ(Char::GetUnicodeCategory(0xE000), UnicodeCategory::PrivateUse);
    EXPECT_EQ(Char::GetUnicodeCategory(0x0378), UnicodeCategory::OtherNotAssigned);
    EXPECT_EQ(Char::ToUpper(u'i'), u'I');  // invariant: no dotted capital I
    EXPECT_EQ(Char::ToLower(u'I'), u'i');
    EXPECT_EQ(Char::ToUpper(0x00E9), 0x00C9);
    EXPECT_EQ(Char::ToUpper(0x00DF), 0x00DF);  // no one-to-one upper case
    EXPECT_EQ(Char::ToUpper(0x03C2), 0x03A3);  // final sigma
    EXPECT_EQ(mr::CodePointToUpper(0x1044F), 0x10427u);  // Deseret, outside the basic plane
    // The overload with an index reads one unit of the text. An index equal to the length is
    // already out of range.
    EXPECT_TRUE(Char::IsLetter(u"a1"_ms, 0) && !Char::IsLetter(u"a1"_ms, 1));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([] { Char::IsLetter(u"a"_ms, 1); }));
    EXPECT_EQ(Char::Parse(u"x"_ms), u'x');
    EXPECT_TRUE(RuntimeTests::Raises<System::FormatException>([] { Char::Parse(u"xy"_ms); }));
}

TEST(CharInfo, EveryCodePointAgreesWithUnicodeData)
{
    std::ifstream in("/usr/share/unicode/UnicodeData.txt");
    if (!in)
        GTEST_SKIP() << "UnicodeData.txt is not installed";
    // The position in this list is the number compared with the runtime's category, so entries
    // must not be reordered: "Lu" is 0, "Pc" to "Po" are 18 to 24 and "Cn" is 29.
    static const char* const kNames[] = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Zs", "Zl", "Zp", "Cc",
                                         "Cf", "Cs", "Co", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Cn"};
    // Code points that the file does not mention keep 29, the position of "Cn".
    std::vector<int> category(0x110000, 29);
    std::vector<uint32_t> upper(0x110000), lower(0x110000);
    // An empty mapping field means that the character maps to itself, so identity is the starting
    // value.
    for (uint32_t p = 0; p < 0x110000; ++p)
        upper[p] = lower[p] = p;
    std::string line;
    uint32_t first = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string part; std::getline(fields, part, ';');)
            f.push_back(part);
        // Reading by separator yields no part for an empty last field, so the count is brought
        // back to 15 and the fixed indexes below stay in range.
        f.resize(15);
        uint32_t cp = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
        int k = static_cast<int>(std::find_if(std::begin(kNames), std::end(kNames), [&](const char* n) { return f[2] == n; }) - std::begin(kNames));
        // Large blocks come as two lines. The "First" line only remembers its code point; the
        // "Last" line then fills the span, for instance D800 to DB7F.
        if (f[1].find(", First>") != std::string::npos) {
            first = cp;
            continue;
        }
        for (uint32_t p = f[1].find(", Last>") != std::string::npos ? first : cp; p <= cp; ++p)
            category[p] = k;
        if (!f[12].empty())
            upper[cp] = static_cast<uint32_t>(std::stoul(f[12], nullptr, 16));
        if (!f[13].empty())
            lower[cp] = static_cast<uint32_t>(std::stoul(f[13], nullptr, 16));
    }
    // Stopping after ten mismatches keeps a wrong table from flooding the log.
    int mismatches = 0;
    for (uint32_t p = 0; p < 0x110000 && mismatches < 10; ++p) {
        if (static_cast<int>(mr::CodePointCategory(p)) != category[p] || mr::CodePointToUpper(p) != upper[p] || mr::CodePointToLower(p) != lower[p]) {
            ++mismatches;
            ADD_FAILURE() << "code point " << std::hex << p;
        }
    }
    // The punctuation test is exactly the seven P categories over the basic plane.
    for (uint32_t p = 0; p < 0x10000; ++p)
        ASSERT_EQ(Char::IsPunctuation(static_cast<char16_t>(p)), category[p] >= 18 && category[p] <= 24) << p;
}
