// Arabic shaping: the edge cases as one table of code units in and out, and the letter table and
// joining classes against the outside reference, the Unicode Character Database that Debian's
// unicode-data ships (/usr/share/unicode/UnicodeData.txt and ArabicShaping.txt).
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Localization/ArabicLetterTable.h"
#include "Game/Localization/ArabicTextShaper.h"
#include "Tests/Game/Localization/LocalizationTestSupport.h"

namespace
{
using Brelloq::ArabicLetterTable;
using Brelloq::ArabicTextShaper;

class ArabicTextShaperTest : public LocalizationTestSupport::LocalizationTest
{
};

std::string ShaperHex(std::u16string_view units)
{
    std::string text;
    char buffer[8];
    for (char16_t c : units)
    {
        std::snprintf(buffer, sizeof buffer, "%s%04X", text.empty() ? "" : " ", static_cast<unsigned>(c));
        text += buffer;
    }
    return text;
}

struct ShaperCase
{
    const char* name;
    std::u16string in;
    std::u16string out;
    bool showMarks = false;
    bool digits = false;
};

TEST_F(ArabicTextShaperTest, EdgeCaseTable)
{
    const ShaperCase cases[] = {
        {"empty", u"", u""},
        {"one letter: unchanged", u"\u0628", u"\u0628"},
        {"two beh: final first after the reordering", u"\u0628\u0628", u"\uFE90\uFE91"},
        {"lam-alef at a word start: isolated ligature, alef cell gone", u"\u0644\u0627", u"\uFEFB"},
        {"lam-alef after a joining letter: final ligature", u"\u0628\u0644\u0627", u"\uFEFC\uFE91"},
        {"lam-alef with madda", u"\u0644\u0622", u"\uFEF5"},
        {"lam at the end", u"\u0628\u0644", u"\uFEDE\uFE91"},
        {"before hamza no join; after hamza an initial form", u"\u0628\u0621\u0628\u0628", u"\uFE90\uFE91\u0621\u0628"},
        {"alef maksura at a word start stays isolated", u"\u0649\u0628", u"\u0628\u0649"},
        {"alef with madda at a word start stays isolated", u"\u0622\u0628", u"\u0628\u0622"},
        {"waw with hamza at a word start stays isolated", u"\u0624\u0628", u"\u0628\u0624"},
        {"teh marbuta does not join the letter after it", u"\u0629\u0628\u0628", u"\uFE90\uFE91\u0629"},
        {"Latin word and number keep their order", u"\u0628\u0628 abc 123 \u0628\u0628", u"\uFE90\uFE91 abc 123 \uFE90\uFE91"},
        {"parentheses mirrored around an Arabic word", u"\u0628 (\u0628\u0628)", u"(\uFE90\uFE91) \u0628"},
        {"Arabic-Indic digits in order", u"\u0628 2019", u"\u0662\u0660\u0661\u0669 \u0628", false, true},
        {"European digits without the option", u"\u0628 2019", u"2019 \u0628"},
        {"a surrogate pair keeps its halves in order", u"\u0628\U0001F600\u0628", u"\uFE90\U0001F600\uFE91"},
        {"lines shaped one by one, in order", u"\u0628\u0628\n\u0644\u0627", u"\uFE90\uFE91\n\uFEFB"},
        {"marks dropped", u"\u0628\u064E\u0628", u"\uFE90\uFE91"},
        {"marks kept after their letter", u"\u0628\u064E\u0628", u"\uFE90\u064E\uFE91", true},
        {"a line that starts with a mark keeps it", u"\u064E\u0628", u"\u064E\u0628", true},
        {"Latin words and numbers alone are unchanged", u"Hello world 42", u"Hello world 42"},
        {"a capital A before a letter starts no word for the medial rule", u"A\u0628\u0628", u"\uFE90\uFE92A"},
        {"a lone surrogate is kept", std::u16string{0x0628, 0xD800}, std::u16string{0xD800, 0xFE91}},
        {"lines of either kind keep their order", u"ab\n\u0628\u0628\n\u0628 (\u0628\u0628)", u"ab\n\uFE90\uFE91\n(\uFE90\uFE91) \u0628"},
        {"punctuation at the end of an Arabic line", u"\u0628\u0644\u0627\u0628\u0628.", u".\uFE90\uFE91\uFEFC\uFE91"},
        {"a mark after a lam-alef kept", u"\u0644\u0627\u064E\u0628", u"\u0628\u064E\uFEFB", true},
        {"a mark after a lam-alef dropped", u"\u0644\u0627\u064E\u0628", u"\u0628\uFEFB"},
        {"a U+FFFF in an Arabic line is dropped", u"\u0628\uFFFF\u0628", u"\uFE90\uFE91"},
        {"a U+FFFF in a line with Latin letters is dropped", u"\u0628\uFFFF\u0628 ab", u"ab \uFE90\uFE91"},
    };
    for (const ShaperCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        mr::String in = mr::String::FromUtf16(row.in.data(), row.in.size());
        mr::String out = ArabicTextShaper::Shape(in, row.showMarks, row.digits);
        EXPECT_EQ(ShaperHex(out.View()), ShaperHex(row.out));
        EXPECT_LE(out.get_Length(), in.get_Length());
    }
    // Each call rewrites the two options.
    ArabicTextShaper::Shape(u"x"_ms, true, true);
    EXPECT_TRUE(ArabicTextShaper::StaticsStorage().useArabicIndicDigits);
    ArabicTextShaper::Shape(u"x"_ms, false, false);
    EXPECT_FALSE(ArabicTextShaper::StaticsStorage().showMarks);
    EXPECT_FALSE(ArabicTextShaper::StaticsStorage().useArabicIndicDigits);
}

// The decompositions of UnicodeData.txt: presentation form -> (form kind, letter).
struct ShaperDecomposition
{
    std::string kind;
    unsigned letter;
};

std::map<unsigned, ShaperDecomposition> ReadPresentationForms()
{
    std::map<unsigned, ShaperDecomposition> forms;
    std::ifstream in("/usr/share/unicode/UnicodeData.txt");
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ';');)
            fields.push_back(cell);
        if (fields.size() < 6 || fields[5].empty() || fields[5][0] != '<')
            continue;
        std::stringstream decomposition(fields[5]);
        std::string kind, letter, extra;
        decomposition >> kind >> letter;
        if (decomposition >> extra)
            continue; // ligatures: more than one letter
        forms[std::stoul(fields[0], nullptr, 16)] = {kind, static_cast<unsigned>(std::stoul(letter, nullptr, 16))};
    }
    return forms;
}

// The joining type of each code point of ArabicShaping.txt.
std::map<unsigned, std::string> ReadJoiningTypes()
{
    std::map<unsigned, std::string> types;
    std::ifstream in("/usr/share/unicode/ArabicShaping.txt");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ';');)
            fields.push_back(cell.substr(cell.find_first_not_of(' ')));
        if (fields.size() >= 3)
            types[std::stoul(fields[0], nullptr, 16)] = fields[2];
    }
    return types;
}

bool SamePresentationBlock(unsigned a, unsigned b)
{
    const auto block = [](unsigned c) { return c >= 0xFE70 ? 2 : (c >= 0xFB50 ? 1 : 0); };
    return block(a) == block(b);
}

TEST_F(ArabicTextShaperTest, LetterTableMatchesTheUnicodeReference)
{
    const std::map<unsigned, ShaperDecomposition> forms = ReadPresentationForms();
    const std::map<unsigned, std::string> joining = ReadJoiningTypes();
    ASSERT_GT(forms.size(), 500u) << "/usr/share/unicode/UnicodeData.txt (Debian package unicode-data) is needed";
    ASSERT_GT(joining.size(), 200u) << "/usr/share/unicode/ArabicShaping.txt (Debian package unicode-data) is needed";

    const char* kinds[4] = {"<isolated>", "<final>", "<initial>", "<medial>"};
    std::set<unsigned> tableR;
    for (const Brelloq::ArabicLetterForm& entry : ArabicLetterTable::kLetters)
    {
        SCOPED_TRACE(ShaperHex(std::u16string(1, entry.letter)));
        EXPECT_EQ(ArabicLetterTable::ToIsolatedForm(entry.letter), entry.isolated);
        bool hasInitial = false;
        for (int k = 0; k < 4; ++k)
        {
            // The reference's form of this kind in the block of the table's isolated form.
            std::vector<unsigned> found;
            for (const auto& [code, decomposition] : forms)
                if (decomposition.letter == entry.letter && decomposition.kind == kinds[k] && SamePresentationBlock(code, entry.isolated))
                    found.push_back(code);
            if (k == 0)
            {
                ASSERT_EQ(found.size(), 1u);
            }
            if (found.empty())
                continue;
            hasInitial = hasInitial || k == 2;
            ASSERT_EQ(found.size(), 1u) << kinds[k];
            EXPECT_EQ(found[0], entry.isolated + static_cast<unsigned>(k)) << kinds[k];
        }
        if (ArabicTextShaper::IsRightJoining(entry.isolated))
            tableR.insert(entry.letter);
        // Dual-joining letters without an initial form in their block (alef maksura) cannot join
        // the letter after them either, so they count as right-joining here.
        const std::string type = joining.count(entry.letter) ? joining.at(entry.letter) : "?";
        EXPECT_EQ(ArabicTextShaper::IsRightJoining(entry.isolated), type == "R" || (type == "D" && !hasInitial));
        EXPECT_EQ(type == "U", entry.letter == 0x0621); // hamza joins on neither side
    }
    EXPECT_EQ(tableR.size(), 13u);
    EXPECT_EQ(ArabicLetterTable::ToIsolatedForm(u'a'), u'a');
    EXPECT_EQ(ArabicLetterTable::ToIsolatedForm(0x0640), 0x0640); // tatweel is no table letter
}
} // namespace
