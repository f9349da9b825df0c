#include "Game/Localization/ArabicTextShaper.h"

#include "Game/Localization/ArabicLetterTable.h"
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"

namespace Brelloq
{
namespace
{
using System::Globalization::UnicodeCategory;

// The game's line-break text and the platform's line break (both a line feed here).
constexpr char16_t kLineBreak = u'\n';
// Marks a dropped alef cell of a lam-alef ligature.
constexpr char16_t kDroppedCell = 0xFFFF;
constexpr char16_t kLam = 0xFEDD;

// What the shaper asks of a character's general category, for every UTF-16 unit: built once
// from the class library's category table (a lookup per test would dominate a line's shaping).
enum ShaperClass : uint8_t
{
    kPunctuation = 1,     // the seven punctuation categories
    kLetterOrNumber = 2,  // cased letters and numbers
    kLeftToRight = 4,     // cased letters, numbers, symbols and punctuation
};

uint8_t ClassOfCategory(UnicodeCategory category)
{
    switch (category)
    {
    case UnicodeCategory::UppercaseLetter:
    case UnicodeCategory::LowercaseLetter:
    case UnicodeCategory::DecimalDigitNumber:
    case UnicodeCategory::LetterNumber:
    case UnicodeCategory::OtherNumber: return kLetterOrNumber | kLeftToRight;
    case UnicodeCategory::MathSymbol:
    case UnicodeCategory::CurrencySymbol:
    case UnicodeCategory::ModifierSymbol:
    case UnicodeCategory::OtherSymbol: return kLeftToRight;
    case UnicodeCategory::ConnectorPunctuation:
    case UnicodeCategory::DashPunctuation:
    case UnicodeCategory::OpenPunctuation:
    case UnicodeCategory::ClosePunctuation:
    case UnicodeCategory::InitialQuotePunctuation:
    case UnicodeCategory::FinalQuotePunctuation:
    case UnicodeCategory::OtherPunctuation: return kPunctuation | kLeftToRight;
    default: return 0;
    }
}

uint8_t ShaperClassOf(char16_t c)
{
    static const std::vector<uint8_t> classes = [] {
        std::vector<uint8_t> built(0x10000);
        for (uint32_t unit = 0; unit < 0x10000; ++unit)
            built[unit] = ClassOfCategory(mr::CodePointCategory(unit));
        return built;
    }();
    return classes[c];
}

bool IsShaperPunctuation(char16_t c)
{
    return (ShaperClassOf(c) & kPunctuation) != 0;
}

constexpr bool IsHamza(char16_t c)
{
    return c == 0xFE80;
}

bool IsPassedThrough(char16_t c)
{
    if (c >= 0xFE70 && c <= 0xFEFF)
        return false;
    return c != 0xFB56 && c != 0xFB7A && c != 0xFB8A && c != 0xFB92;
}

constexpr bool IsMark(char16_t c)
{
    return c >= 0x064B && c <= 0x0653;
}

char16_t ShaperMirrored(char16_t c)
{
    switch (c)
    {
    case u'(': return u')';
    case u')': return u'(';
    case u'<': return u'>';
    case u'>': return u'<';
    default: return c;
    }
}

// The stored code of a lam followed by this alef: two below the ligature's isolated form; 0 when
// the character is no alef.
char16_t LamAlefCode(char16_t alef)
{
    switch (alef)
    {
    case 0xFE81: return 0xFEF3;
    case 0xFE83: return 0xFEF5;
    case 0xFE87: return 0xFEF7;
    case 0xFE8D: return 0xFEF9;
    default: return 0;
    }
}

// The work buffers, kept between calls so that a steady run allocates only its results.
struct ShaperBuffers
{
    std::u16string stripped;
    std::u16string mapped;
    std::u16string output;
    std::u16string pending;
    std::u16string lines;
    std::vector<ArabicMarkPosition> marks;
    std::vector<uint16_t> traits;
    std::vector<uint8_t> classes;
};

ShaperBuffers& ShaperWork()
{
    static ShaperBuffers buffers;
    return buffers;
}
} // namespace

// The isolated forms of the letters that never join the letter after them. Teh marbuta is among
// them: it has only an isolated and a final form, and the letter after it starts a new join.
bool ArabicTextShaper::IsRightJoining(char16_t c)
{
    switch (c)
    {
    case 0xFE8D: // alef
    case 0xFEA9: // dal
    case 0xFEAB: // thal
    case 0xFEAD: // reh
    case 0xFEAF: // zain
    case 0xFB8A: // jeh
    case 0xFEEF: // alef maksura
    case 0xFEED: // waw
    case 0xFE81: // alef with madda above
    case 0xFE83: // alef with hamza above
    case 0xFE87: // alef with hamza below
    case 0xFE85: // waw with hamza above
    case 0xFE93: // teh marbuta
        return true;
    default: return false;
    }
}

namespace
{
// The traits of a mapped character that the joining tests read, one bit each, computed once per
// character of a line.
enum JoinTrait : uint16_t
{
    kSpace = 1,
    kStar = 2,
    kCapitalA = 4,
    kGreater = 8,
    kLess = 16,
    kPunct = 32,
    kRight = 64,
    kHamzaTrait = 128,
    kReturn = 256,
};

uint16_t ComputeJoinTraits(char16_t c)
{
    uint16_t traits = IsShaperPunctuation(c) ? kPunct : 0;
    switch (c)
    {
    case u' ': return traits | kSpace;
    case u'*': return traits | kStar;
    case u'A': return traits | kCapitalA;
    case u'>': return traits | kGreater;
    case u'<': return traits | kLess;
    case u'\r': return traits | kReturn;
    case 0xFE80: return traits | kHamzaTrait;
    default: return ArabicTextShaper::IsRightJoining(c) ? static_cast<uint16_t>(traits | kRight) : traits;
    }
}

// The traits of every UTF-16 unit, built once.
uint16_t JoinTraitsOf(char16_t c)
{
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> built(0x10000);
        for (uint32_t unit = 0; unit < 0x10000; ++unit)
            built[unit] = ComputeJoinTraits(static_cast<char16_t>(unit));
        return built;
    }();
    return table[c];
}

// The tests on traits: t[i] are the traits of m[i].
constexpr uint16_t kMedialPrevBreaks = kSpace | kStar | kGreater | kLess | kPunct | kRight | kHamzaTrait;
constexpr uint16_t kWordStartPrev = kSpace | kStar | kCapitalA | kGreater | kLess | kPunct | kRight | kHamzaTrait;
constexpr uint16_t kMedialNextBreaks = kSpace | kReturn | kCapitalA | kGreater | kHamzaTrait | kPunct;
constexpr uint16_t kInitialNextBreaks = kSpace | kHamzaTrait | kPunct;

bool MedialByTraits(const uint16_t* t, size_t n, size_t i)
{
    return i > 0 && i + 1 < n && !(t[i] & (kSpace | kRight | kHamzaTrait)) && !(t[i - 1] & kMedialPrevBreaks) && !(t[i + 1] & kMedialNextBreaks);
}

bool FinalByTraits(const uint16_t* t, size_t n, size_t i)
{
    return i > 0 && i < n && !(t[i - 1] & kWordStartPrev) && !(t[i] & (kSpace | kHamzaTrait));
}

bool InitialByTraits(const uint16_t* t, size_t n, size_t i)
{
    if (i >= n || (i > 0 && !(t[i - 1] & kWordStartPrev)))
        return false;
    return !(t[i] & (kSpace | kRight | kHamzaTrait)) && i + 1 < n && !(t[i + 1] & kInitialNextBreaks);
}

template <class Test>
bool TestOnView(std::u16string_view m, size_t i, Test test)
{
    // The traits of the three characters the tests can read.
    uint16_t t[3] = {};
    const size_t from = i > 0 ? i - 1 : 0;
    for (size_t k = from; k < m.size() && k <= i + 1; ++k)
        t[k - from] = JoinTraitsOf(m[k]);
    // Re-based so that index i of the line is index i - from of t.
    return test(t, std::min(m.size() - from, size_t(3)), i - from);
}
} // namespace

bool ArabicTextShaper::TakesMedialForm(std::u16string_view m, size_t i)
{
    return i < m.size() && TestOnView(m, i, MedialByTraits);
}

bool ArabicTextShaper::TakesFinalForm(std::u16string_view m, size_t i)
{
    return i < m.size() && TestOnView(m, i, FinalByTraits);
}

bool ArabicTextShaper::TakesInitialForm(std::u16string_view m, size_t i)
{
    return i < m.size() && TestOnView(m, i, InitialByTraits);
}

void ArabicTextShaper::StripMarks(std::u16string_view line, std::u16string& stripped, std::vector<ArabicMarkPosition>& marks)
{
    stripped.clear();
    marks.clear();
    size_t first = 0;
    while (first < line.size() && !IsMark(line[first]))
        ++first;
    stripped.assign(line.substr(0, first));
    for (size_t i = first; i < line.size(); ++i)
    {
        if (IsMark(line[i]))
            marks.push_back({line[i], static_cast<int32_t>(i)});
        else
            stripped.push_back(line[i]);
    }
}

void ArabicTextShaper::RestoreMarks(std::u16string& characters, const std::vector<ArabicMarkPosition>& marks)
{
    if (marks.empty())
        return;
    std::u16string& restored = ShaperWork().pending;
    restored.clear();
    size_t next = 0;
    for (char16_t c : characters)
    {
        restored.push_back(c);
        // Every mark recorded at the position after this character's follows it.
        while (next < marks.size() && marks[next].index == static_cast<int32_t>(restored.size()))
            restored.push_back(marks[next++].mark);
    }
    // A mark with nothing before it (a line that starts with a mark) goes at the end rather than
    // leaving a hole.
    for (; next < marks.size(); ++next)
        restored.push_back(marks[next].mark);
    characters.swap(restored);
}

void ArabicTextShaper::ShapeLineInto(std::u16string_view line, std::u16string& result)
{
    ShaperBuffers& work = ShaperWork();
    const Statics& options = S();
    StripMarks(line, work.stripped, work.marks);
    std::u16string& m = work.mapped;
    std::u16string& out = work.stripped; // starts as the unmapped characters
    m.assign(out);
    const size_t n = m.size();
    work.traits.resize(n);
    uint16_t* traits = work.traits.data();
    for (size_t i = 0; i < n; ++i)
    {
        m[i] = ArabicLetterTable::ToIsolatedForm(m[i]);
        traits[i] = JoinTraitsOf(m[i]);
    }

    for (size_t i = 0; i < n; ++i)
    {
        bool lamAlef = false;
        if (m[i] == kLam && i + 1 < n)
        {
            if (const char16_t code = LamAlefCode(m[i + 1]); code != 0)
            {
                m[i] = code;
                traits[i] = JoinTraitsOf(code);
                out[i + 1] = kDroppedCell;
                lamAlef = true;
            }
        }
        if (!IsPassedThrough(m[i]))
        {
            if (MedialByTraits(traits, n, i))
                out[i] = static_cast<char16_t>(m[i] + 3);
            else if (FinalByTraits(traits, n, i))
                out[i] = static_cast<char16_t>(m[i] + 1);
            else if (InitialByTraits(traits, n, i))
                out[i] = static_cast<char16_t>(m[i] + 2);
        }
        if (lamAlef)
            ++i;
        if (options.useArabicIndicDigits && m[i] >= u'0' && m[i] <= u'9')
            out[i] = static_cast<char16_t>(0x0660 + (m[i] - u'0'));
    }
    if (options.showMarks)
        RestoreMarks(out, work.marks);

    // Visual order: walk from the end; runs that read left to right are collected and put out in
    // their input order when the walk meets a right-to-left character.
    const size_t count = out.size();
    work.classes.resize(count);
    uint8_t* classes = work.classes.data();
    for (size_t k = 0; k < count; ++k)
        classes[k] = ShaperClassOf(out[k]);
    std::u16string& pending = work.pending;
    pending.clear();
    const size_t start = result.size();
    result.resize(start + count);
    char16_t* visual = result.data() + start;
    size_t written = 0;
    const auto flush = [&] {
        for (size_t p = pending.size(); p-- > 0;)
            visual[written++] = pending[p];
        pending.clear();
    };
    for (size_t k = count; k-- > 0;)
    {
        const char16_t c = out[k];
        const uint8_t cls = classes[k];
        const bool inner = k > 0 && k + 1 < count;
        if ((cls & kPunctuation) && inner && ((classes[k - 1] | classes[k + 1]) & kPunctuation))
            visual[written++] = ShaperMirrored(c);
        else if (c == u' ' && inner && (classes[k - 1] & kLetterOrNumber) && (classes[k + 1] & kLetterOrNumber))
            pending.push_back(c);
        else if (cls & kLeftToRight)
            pending.push_back(ShaperMirrored(c));
        else if (c >= 0xD800 && c <= 0xDFFF)
            pending.push_back(c);
        else
        {
            if (!pending.empty())
                flush();
            if (c != kDroppedCell)
                visual[written++] = c;
        }
    }
    flush();
    result.resize(start + written);
}

mr::String ArabicTextShaper::ShapeLine(mr::String line)
{
    std::u16string& result = ShaperWork().lines;
    result.clear();
    ShapeLineInto(line.View(), result);
    return mr::String::FromUtf16(result.data(), result.size());
}

mr::String ArabicTextShaper::Shape(mr::String text, bool showMarks, bool useArabicIndicDigits)
{
    Statics& options = S();
    options.showMarks = showMarks;
    options.useArabicIndicDigits = useArabicIndicDigits;
    // The game's line-break text is the platform's line break, so no replacement is needed
    // before the split.
    std::u16string_view units = text.View();
    std::u16string& result = ShaperWork().lines;
    result.clear();
    size_t start = 0;
    while (true)
    {
        const size_t end = units.find(kLineBreak, start);
        ShapeLineInto(units.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start), result);
        if (end == std::u16string_view::npos)
            break;
        result.push_back(kLineBreak);
        start = end + 1;
    }
    return mr::String::FromUtf16(result.data(), result.size());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ArabicTextShaper, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ArabicTextShaper");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, showMarks, mr::Private);
    MR_STATIC_FIELD(c, useArabicIndicDigits, mr::Private);
    MR_STATIC_METHOD(c, Shape, mr::Public);
    MR_STATIC_METHOD(c, ShapeLine, mr::Public);
}
