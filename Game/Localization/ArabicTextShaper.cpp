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

const uint8_t* ShaperClasses()
{
    static const std::vector<uint8_t> classes = [] {
        std::vector<uint8_t> built(0x10000);
        for (uint32_t unit = 0; unit < 0x10000; ++unit)
            built[unit] = ClassOfCategory(mr::CodePointCategory(unit));
        return built;
    }();
    return classes.data();
}

uint8_t ShaperClassOf(char16_t c)
{
    return ShaperClasses()[c];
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
    std::u16string output;
    std::u16string pending;
    std::u16string lines;
    std::vector<ArabicMarkPosition> marks;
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

namespace
{
// The joining rules read only a few facts of each character's traits, so each character carries
// them as three small roles, and one table gives the form for every combination:
//   as the previous character: 0 joins, 1 starts a word only for the initial rule (a capital A),
//     2 breaks both (absent: 2);
//   itself: 0 joins both sides, 1 joins only the letter before it (right-joining), 2 a space or
//     hamza, which takes no form, 3 passed through unshaped;
//   as the next character: 0 joins, 1 breaks the medial rule only, 2 breaks both the medial and
//     the initial rule (absent: 2).
constexpr uint8_t kRoleBreaks = 2;

uint8_t PreviousRole(uint16_t t)
{
    return (t & kMedialPrevBreaks) ? 2 : (t & kWordStartPrev) ? 1 : 0;
}

uint8_t OwnRole(uint16_t t, bool shaped)
{
    return !shaped ? 3 : (t & (kSpace | kHamzaTrait)) ? 2 : (t & kRight) ? 1 : 0;
}

uint8_t NextRole(uint16_t t)
{
    return (t & kInitialNextBreaks) ? 2 : (t & kMedialNextBreaks) ? 1 : 0;
}

// The form offset (0 none, +1 final, +2 initial, +3 medial) by previous role, own role and next
// role: medial before final before initial, as the three joining tests give them.
struct FormTable
{
    uint8_t offset[3][4][3];
    constexpr FormTable() : offset{}
    {
        for (int p = 0; p < 3; ++p)
            for (int o = 0; o < 4; ++o)
                for (int x = 0; x < 3; ++x)
                {
                    if (o == 3)
                        continue;
                    const bool joinsBoth = o == 0;
                    const bool medial = joinsBoth && p != 2 && x == 0;
                    const bool final = p == 0 && o != 2;
                    const bool initial = p != 0 && joinsBoth && x != 2;
                    offset[p][o][x] = static_cast<uint8_t>(medial ? 3 : final ? 1 : initial ? 2 : 0);
                }
    }
};
constexpr FormTable kForms;

// What the shaping pass reads of an input character, for every UTF-16 unit, in one lookup: its
// mapped (isolated) form, its roles (previous | own << 2 | next << 4), and whether it is a mark
// taken out of the line or asks for the general visual ordering (a left-to-right or punctuation
// character, or a surrogate).
struct ShaperUnit
{
    char16_t mapped;
    uint8_t roles;
    uint8_t flags;
};

enum ShaperUnitFlag : uint8_t
{
    kUnitMark = 1,
    kUnitOrdered = 2,
};

uint8_t RolesOf(char16_t mapped, bool shaped)
{
    const uint16_t t = JoinTraitsOf(mapped);
    return static_cast<uint8_t>(PreviousRole(t) | (OwnRole(t, shaped) << 2) | (NextRole(t) << 4));
}

const ShaperUnit* ShaperUnits()
{
    static const std::vector<ShaperUnit> table = [] {
        std::vector<ShaperUnit> built(0x10000);
        for (uint32_t unit = 0; unit < 0x10000; ++unit)
        {
            const char16_t c = static_cast<char16_t>(unit);
            const char16_t mapped = ArabicLetterTable::ToIsolatedForm(c);
            const bool ordered = ShaperClassOf(c) != 0 || (c >= 0xD800 && c <= 0xDFFF);
            built[unit] = {mapped, RolesOf(mapped, !IsPassedThrough(mapped)),
                static_cast<uint8_t>((IsMark(c) ? kUnitMark : 0) | (ordered ? kUnitOrdered : 0))};
        }
        return built;
    }();
    return table.data();
}
} // namespace

namespace
{
// A line shaped in logical order (in the work buffer "stripped"): how many alef cells of lam-alef
// ligatures it holds (dropped from the output), whether it holds a character the general visual
// ordering must handle, and how many input units it took.
struct LogicalLine
{
    size_t drops = 0;
    bool ordered = false;
    size_t consumed = 0;
};

// The shaped form of a character: its mapped form plus the offset its own and its neighbours'
// roles choose (chosen without a branch), or the character itself when no form applies; an
// ASCII digit becomes an Arabic-Indic one with digits on.
inline char16_t FinishedForm(char16_t c, char16_t mapped, uint8_t before, uint8_t own, uint8_t after, bool digits)
{
    const uint32_t offset = kForms.offset[before & 3][(own >> 2) & 3][after >> 4];
    const uint32_t take = 0u - static_cast<uint32_t>(offset != 0); // all ones when a form applies
    char16_t form = static_cast<char16_t>((c & ~take) | ((mapped + offset) & take));
    if (digits && mapped >= u'0' && mapped <= u'9')
        form = static_cast<char16_t>(0x0660 + (mapped - u'0'));
    return form;
}

// Records a mark taken out of the line (kept out of the shaping loop, which rarely meets one).
[[gnu::noinline]] void RecordMark(ShaperBuffers& work, char16_t mark, size_t index)
{
    work.marks.push_back({mark, static_cast<int32_t>(index)});
}

// One pass over the line: marks are taken out, each character mapped, and each character's form
// chosen as soon as the character after it is known (a lam followed by an alef becomes the
// ligature, the alef's cell dropped); the last two characters' roles and forms stay in registers.
// With kStopAtBreak the line ends at the first line break.
template <bool kStopAtBreak, bool kDigits>
LogicalLine ShapeLogicalWith(std::u16string_view text, ShaperBuffers& work)
{
    const ShaperUnit* units = ShaperUnits();
    const size_t length = text.size();
    std::u16string& outText = work.stripped;
    if (outText.size() < length)
        outText.resize(length);
    work.marks.clear();
    char16_t* out = outText.data();
    const char16_t* in = text.data();
    constexpr uint8_t kAbsent = kRoleBreaks | (kRoleBreaks << 4);

    size_t drops = 0;
    uint32_t ordered = 0;
    size_t n = 0;
    // The roles of the character before the last one (bits 0-7) and of the last one (8-15), and
    // whether the last one still waits for its form, not being a dropped cell (bit 16).
    uint32_t state = kAbsent | (kAbsent << 8);
    // The last character (bits 0-15) and its mapped form (16-31).
    uint32_t last = 0;
    size_t i = 0;
    for (; i < length; ++i)
    {
        const char16_t c = in[i];
        if (kStopAtBreak && c == kLineBreak)
            break;
        const ShaperUnit unit = units[c];
        if (unit.flags & kUnitMark) [[unlikely]]
        {
            RecordMark(work, c, i);
            continue;
        }
        ordered |= unit.flags;
        uint32_t dropped = 0;
        if (state & 0x10000u)
        {
            uint8_t rolesLast = static_cast<uint8_t>(state >> 8);
            char16_t mappedLast = static_cast<char16_t>(last >> 16);
            if (mappedLast == kLam) [[unlikely]]
            {
                if (const char16_t code = LamAlefCode(unit.mapped); code != 0)
                {
                    mappedLast = code;
                    rolesLast = units[code].roles;
                    dropped = 1;
                    ++drops;
                }
            }
            out[n - 1] = FinishedForm(static_cast<char16_t>(last), mappedLast, static_cast<uint8_t>(state), rolesLast, unit.roles, kDigits);
            state = (state & ~0xFF00u) | (static_cast<uint32_t>(rolesLast) << 8);
        }
        out[n] = dropped ? kDroppedCell : c;
        state = ((state >> 8) & 0xFFu) | (static_cast<uint32_t>(unit.roles) << 8) | ((1u - dropped) << 16);
        last = c | (static_cast<uint32_t>(unit.mapped) << 16);
        ++n;
    }
    if (state & 0x10000u)
        out[n - 1] = FinishedForm(static_cast<char16_t>(last), static_cast<char16_t>(last >> 16), static_cast<uint8_t>(state),
            static_cast<uint8_t>(state >> 8), kAbsent, kDigits);
    outText.resize(n);
    LogicalLine line;
    line.drops = drops;
    line.ordered = (ordered & kUnitOrdered) != 0;
    line.consumed = i;
    return line;
}

LogicalLine ShapeLogical(std::u16string_view text, bool stopAtBreak, ShaperBuffers& work, bool digits)
{
    if (stopAtBreak)
        return digits ? ShapeLogicalWith<true, true>(text, work) : ShapeLogicalWith<true, false>(text, work);
    return digits ? ShapeLogicalWith<false, true>(text, work) : ShapeLogicalWith<false, false>(text, work);
}

// The shaped line's characters in visual order, appended to result.
void AppendVisual(const std::u16string& shaped, bool ordered, std::u16string& result, ShaperBuffers& work)
{
    const size_t count = shaped.size();
    const char16_t* shapedText = shaped.data();
    const size_t start = result.size();
    result.resize(start + count);
    char16_t* visual = result.data() + start;
    size_t written = 0;
    if (!ordered)
    {
        // Only right-to-left text (letters, spaces, marks): the visual order is the reverse.
        for (size_t k = count; k-- > 0;)
        {
            const char16_t c = shapedText[k];
            visual[written] = c;
            written += c != kDroppedCell ? 1 : 0;
        }
        result.resize(start + written);
        return;
    }

    // Visual order: walk from the end; runs that read left to right are collected and put out in
    // their input order when the walk meets a right-to-left character.
    const uint8_t* classOf = ShaperClasses();
    work.pending.resize(count);
    char16_t* pending = work.pending.data();
    size_t pendingCount = 0;
    uint8_t next = 0; // the class of the character after k (none after the last)
    uint8_t cls = count > 0 ? classOf[shapedText[count - 1]] : 0;
    for (size_t k = count; k-- > 0;)
    {
        const char16_t c = shapedText[k];
        const uint8_t previous = k > 0 ? classOf[shapedText[k - 1]] : 0;
        const bool inner = k > 0 && k + 1 < count;
        if ((cls & kPunctuation) && inner && ((previous | next) & kPunctuation))
            visual[written++] = ShaperMirrored(c);
        else if (c == u' ' && inner && (previous & kLetterOrNumber) && (next & kLetterOrNumber))
            pending[pendingCount++] = c;
        else if (cls & kLeftToRight)
            pending[pendingCount++] = ShaperMirrored(c);
        else if (c >= 0xD800 && c <= 0xDFFF)
            pending[pendingCount++] = c;
        else
        {
            while (pendingCount > 0)
                visual[written++] = pending[--pendingCount];
            if (c != kDroppedCell)
                visual[written++] = c;
        }
        next = cls;
        cls = previous;
    }
    while (pendingCount > 0)
        visual[written++] = pending[--pendingCount];
    result.resize(start + written);
}

// Shapes one line of text (up to its first line break when stopAtBreak); a line of right-to-left
// text only, with nothing before it in result, goes straight into the returned string (else the
// line is appended to result and the returned string is null).
mr::String ShapeOneLine(std::u16string_view text, bool stopAtBreak, std::u16string& result, size_t& consumed)
{
    ShaperBuffers& work = ShaperWork();
    const ArabicTextShaper::Statics& options = ArabicTextShaper::S();
    const LogicalLine line = ShapeLogical(text, stopAtBreak, work, options.useArabicIndicDigits);
    consumed = line.consumed;
    std::u16string& shaped = work.stripped;
    if (options.showMarks)
        ArabicTextShaper::RestoreMarks(shaped, work.marks);
    const bool ordered = line.ordered || options.useArabicIndicDigits;
    if (!ordered && result.empty() && (consumed == text.size() || !stopAtBreak))
    {
        const size_t count = shaped.size();
        const size_t kept = count - line.drops;
        mr::StringObject* string = mr::AllocateStringObject(kept);
        char16_t* visual = string->m_Chars;
        size_t written = 0;
        for (size_t k = count; k-- > 0;)
        {
            const char16_t c = shaped[k];
            visual[written] = c;
            written += c != kDroppedCell ? 1 : 0;
        }
        if (written == kept)
        {
            visual[kept] = 0;
            return mr::String::FromObject(string);
        }
        // The count was wrong (it cannot be; kept for safety): the general route below.
    }
    AppendVisual(shaped, ordered, result, work);
    return mr::String();
}
} // namespace

void ArabicTextShaper::ShapeLineInto(std::u16string_view line, std::u16string& result)
{
    ShaperBuffers& work = ShaperWork();
    const Statics& options = S();
    const LogicalLine logical = ShapeLogical(line, false, work, options.useArabicIndicDigits);
    if (options.showMarks)
        RestoreMarks(work.stripped, work.marks);
    AppendVisual(work.stripped, logical.ordered || options.useArabicIndicDigits, result, work);
}

mr::String ArabicTextShaper::ShapeLine(mr::String line)
{
    std::u16string& result = ShaperWork().lines;
    result.clear();
    size_t consumed = 0;
    if (mr::String direct = ShapeOneLine(line.View(), false, result, consumed))
        return direct;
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
        size_t consumed = 0;
        if (mr::String direct = ShapeOneLine(units.substr(start), true, result, consumed))
            return direct; // one line of right-to-left text
        start += consumed;
        if (start >= units.size())
            break;
        result.push_back(kLineBreak); // the break ends the line
        ++start;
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
