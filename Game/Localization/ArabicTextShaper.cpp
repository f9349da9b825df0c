#include "Game/Localization/ArabicTextShaper.h"

#include <cstring>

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
    // The mapped forms and joining keys of a line's kept characters (the keys one place further,
    // after the absent neighbour's).
    std::u16string mapped;
    std::vector<uint8_t> keys;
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
// them as three small roles:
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

// The stored code of a lam followed by each of the four alefs (two below the ligature's isolated
// form), by the alef's kind.
constexpr char16_t kLigatureCodes[4] = {0xFEF3, 0xFEF5, 0xFEF7, 0xFEF9};

// A character's joining key, one byte: the roles with the lam-alef pairs folded in.
//   bits 0-1, as the previous character: its previous role, or 3 for a lam (which joins);
//   bits 2-4, itself: its own role, or 4 for a lam (joins both sides), 5 for an alef
//     (right-joining);
//   bits 5-7, as the next character: its next role, or 4 + the kind of an alef (which joins).
// One table then gives the form for every (previous, own, next) combination, ligatures and
// dropped alef cells included, so that shaping a character is a lookup and two masks.
constexpr uint8_t kPreviousLam = 3;
constexpr uint8_t kOwnLam = 4;
constexpr uint8_t kOwnAlef = 5;
constexpr uint8_t kNextAlef = 4;
constexpr uint8_t kKeyPrevious = 0x03;
constexpr uint8_t kKeyOwn = 0x1C;
constexpr uint8_t kKeyNext = 0xE0;
constexpr uint8_t MakeKey(uint8_t previous, uint8_t own, uint8_t next)
{
    return static_cast<uint8_t>(previous | (own << 2) | (next << 5));
}
// The neighbour before the first or after the last character.
constexpr uint8_t kAbsentKey = MakeKey(kRoleBreaks, 3, kRoleBreaks);

// The form of a character for one key combination: (c & ~take) | ((mapped + add) & take) | force,
// where c is the character and mapped its isolated form. add is the form offset (0 none, +1 final,
// +2 initial, +3 medial; medial before final before initial, as the three joining tests give
// them); for a lam before an alef it also moves the lam to the ligature's stored code; an alef
// after a lam is forced to the dropped-cell marker. Read from the table, so that the choice stays
// free of branches.
struct FormChoice
{
    uint16_t add;
    uint16_t take;
    uint16_t force;
    uint16_t unused;
};

struct FormTable
{
    FormChoice entry[256];
    constexpr FormTable() : entry{}
    {
        for (int previous = 0; previous < 4; ++previous)
            for (int own = 0; own < 8; ++own)
                for (int next = 0; next < 8; ++next)
                {
                    // Lams and alefs have the roles of the letters they are: a lam joins on both
                    // sides, an alef only the letter before it, and nothing breaks at an alef after.
                    const int p = previous == kPreviousLam ? 0 : previous;
                    const int o = own == kOwnLam ? 0 : own == kOwnAlef ? 1 : own;
                    const int x = next >= kNextAlef ? 0 : next;
                    FormChoice& choice = entry[MakeKey(static_cast<uint8_t>(previous), static_cast<uint8_t>(own), static_cast<uint8_t>(next))];
                    if (own == kOwnAlef && previous == kPreviousLam)
                    {
                        choice = {0, 0, static_cast<uint16_t>(kDroppedCell), 0};
                        continue;
                    }
                    if (p > 2 || o > 3 || x > 2)
                        continue;
                    int offset = 0;
                    if (o != 3)
                    {
                        const bool joinsBoth = o == 0;
                        const bool medial = joinsBoth && p != 2 && x == 0;
                        const bool final = p == 0 && o != 2;
                        const bool initial = p != 0 && joinsBoth && x != 2;
                        offset = medial ? 3 : final ? 1 : initial ? 2 : 0;
                    }
                    int add = offset;
                    if (own == kOwnLam && next >= kNextAlef)
                        add += kLigatureCodes[next - kNextAlef] - kLam;
                    choice = {static_cast<uint16_t>(add), static_cast<uint16_t>(offset != 0 ? 0xFFFF : 0), 0, 0};
                }
    }
};
constexpr FormTable kForms;

inline char16_t FormOf(uint32_t c, uint32_t mapped, uint32_t previousKey, uint32_t ownKey, uint32_t nextKey)
{
    const FormChoice choice = kForms.entry[(previousKey & kKeyPrevious) | (ownKey & kKeyOwn) | (nextKey & kKeyNext)];
    return static_cast<char16_t>((c & ~uint32_t{choice.take}) | ((mapped + choice.add) & choice.take) | choice.force);
}

// What the shaping reads of an input character, for every UTF-16 unit, in one lookup: its mapped
// (isolated) form, its joining key, and flags: a mark taken out of the line, a character that asks
// for the general visual ordering (a left-to-right or punctuation character, or a surrogate), and
// the line break. The right-to-left route reads the same character as its row of the row form
// table (rowBase, the row's first entry) and its joining bits as the previous character and as
// the next one, already where the row table's index takes them.
struct ShaperUnit
{
    char16_t mapped;
    uint8_t key;
    uint8_t flags;
    uint16_t rowBase;
    uint8_t previousBits;
    uint8_t nextBits;
};
static_assert(sizeof(ShaperUnit) == 8, "read as one 64-bit value");
// Where the fields lie in that value (little-endian order).
constexpr int kUnitFlagsShift = 24;
constexpr int kUnitRowBaseShift = 32;
constexpr int kUnitPreviousBitsShift = 48;
constexpr int kUnitNextBitsShift = 56;

enum ShaperUnitFlag : uint8_t
{
    kUnitMark = 1,
    kUnitOrdered = 2,
    kUnitBreak = 4,
};

uint8_t KeyOf(char16_t mapped, bool shaped)
{
    const uint16_t t = JoinTraitsOf(mapped);
    const bool lam = shaped && mapped == kLam;
    const bool alef = shaped && LamAlefCode(mapped) != 0;
    const uint8_t previous = lam ? kPreviousLam : PreviousRole(t);
    const uint8_t own = lam ? kOwnLam : alef ? kOwnAlef : OwnRole(t, shaped);
    const uint8_t next = alef ? static_cast<uint8_t>(kNextAlef + (LamAlefCode(mapped) - kLigatureCodes[0]) / 2) : NextRole(t);
    return MakeKey(previous, own, next);
}

// The row form table: for each character that can change, one row of 32 entries, indexed by the
// previous character's role (bits 0-1) and the next one's (bits 2-4); an entry is what the
// character's form differs from it by (form = c ^ change) and whether it takes a cell (0 for the
// dropped alef cell of a lam-alef ligature, and for a U+FFFF in the text, which the general route
// drops as well). Row 0 serves every character that keeps its code whatever its neighbours
// (spaces, hamza, letters of other scripts), row 1 the stand-in that the right-to-left route puts
// before a line's first character (dropped wherever it is). Built from FormOf over every pair of
// neighbour roles, so that both routes give the same forms; the letter table gives under 200 rows.
struct ShaperRowForm
{
    uint16_t change;
    uint16_t advance;
};
static_assert(sizeof(ShaperRowForm) == 4, "read as one 32-bit value, the change in its low half");

constexpr uint32_t kRowEntries = 32;
constexpr uint32_t kStandInRowBase = kRowEntries;
constexpr uint8_t kAbsentPreviousBits = kAbsentKey & kKeyPrevious;
constexpr uint8_t kAbsentNextBits = static_cast<uint8_t>(((kAbsentKey & kKeyNext) >> 5) << 2);

struct ShaperTables
{
    std::vector<ShaperUnit> units;
    std::vector<ShaperRowForm> rows;
};

const ShaperTables& ShaperTablesOnce()
{
    static const ShaperTables tables = [] {
        ShaperTables built;
        built.units.resize(0x10000);
        built.rows.assign(2 * kRowEntries, ShaperRowForm{0, 1});
        for (uint32_t entry = 0; entry < kRowEntries; ++entry)
            built.rows[kStandInRowBase + entry].advance = 0;
        ShaperRowForm row[kRowEntries];
        for (uint32_t unit = 0; unit < 0x10000; ++unit)
        {
            const char16_t c = static_cast<char16_t>(unit);
            const char16_t mapped = ArabicLetterTable::ToIsolatedForm(c);
            const bool ordered = ShaperClassOf(c) != 0 || (c >= 0xD800 && c <= 0xDFFF);
            const uint8_t flags = static_cast<uint8_t>((IsMark(c) ? kUnitMark : 0) | (ordered ? kUnitOrdered : 0) | (c == kLineBreak ? kUnitBreak : 0));
            const uint8_t key = KeyOf(mapped, !IsPassedThrough(mapped));
            bool changes = false;
            for (uint32_t previous = 0; previous < 4; ++previous)
                for (uint32_t next = 0; next < 8; ++next)
                {
                    const char16_t form = FormOf(c, mapped, previous, key, next << 5);
                    row[previous | (next << 2)] = {static_cast<uint16_t>(form ^ c), static_cast<uint16_t>(form != kDroppedCell ? 1 : 0)};
                    changes = changes || form != c || form == kDroppedCell;
                }
            uint16_t rowBase = 0;
            if (changes)
            {
                rowBase = static_cast<uint16_t>(built.rows.size());
                built.rows.insert(built.rows.end(), row, row + kRowEntries);
            }
            built.units[unit] = {mapped, key, flags, rowBase, static_cast<uint8_t>(key & kKeyPrevious), static_cast<uint8_t>(((key & kKeyNext) >> 5) << 2)};
        }
        return built;
    }();
    return tables;
}

const ShaperUnit* ShaperUnits()
{
    return ShaperTablesOnce().units.data();
}

// A line mapped in logical order: its kept characters (in the work buffer "stripped"), their
// mapped forms ("mapped") and keys ("keys", one place further, after the absent neighbour's key);
// whether the line holds a character the general visual ordering must handle, and how many input
// units it took.
struct LogicalLine
{
    size_t count = 0;
    bool ordered = false;
    size_t consumed = 0;
};

// Records a mark taken out of the line (kept out of the mapping loop, which rarely meets one).
[[gnu::noinline]] void RecordMark(ShaperBuffers& work, char16_t mark, size_t index)
{
    work.marks.push_back({mark, static_cast<int32_t>(index)});
}

// Marks taken out (and recorded) and each kept character mapped through the unit table. With
// kStopAtBreak the line ends at the first line break.
template <bool kStopAtBreak>
LogicalLine MapLine(std::u16string_view text, ShaperBuffers& work)
{
    const ShaperUnit* units = ShaperUnits();
    const size_t length = text.size();
    if (work.stripped.size() < length)
        work.stripped.resize(length);
    if (work.mapped.size() < length)
        work.mapped.resize(length);
    if (work.keys.size() < length + 2)
        work.keys.resize(length + 2);
    work.marks.clear();
    char16_t* chars = work.stripped.data();
    char16_t* mapped = work.mapped.data();
    uint8_t* keys = work.keys.data() + 1;
    const char16_t* in = text.data();
    uint32_t seen = 0;
    size_t n = 0;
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
        seen |= unit.flags;
        chars[n] = c;
        mapped[n] = unit.mapped;
        keys[n] = unit.key;
        ++n;
    }
    keys[-1] = kAbsentKey;
    keys[n] = kAbsentKey;
    LogicalLine line;
    line.count = n;
    line.ordered = (seen & kUnitOrdered) != 0;
    line.consumed = i;
    return line;
}

// Every character of the mapped line replaced by its form, in place (logical order kept; a
// dropped alef cell becomes the marker); with kDigits an ASCII digit becomes an Arabic-Indic one.
template <bool kDigits>
void ShapeInPlace(ShaperBuffers& work, size_t count)
{
    char16_t* chars = work.stripped.data();
    const char16_t* mapped = work.mapped.data();
    const uint8_t* keys = work.keys.data() + 1;
    for (size_t i = 0; i < count; ++i)
    {
        const char16_t m = mapped[i];
        char16_t form = FormOf(chars[i], m, keys[i - 1], keys[i], keys[i + 1]);
        if (kDigits && m >= u'0' && m <= u'9')
            form = static_cast<char16_t>(0x0660 + (m - u'0'));
        chars[i] = form;
    }
}

// The line mapped and shaped in logical order in the work buffer "stripped".
LogicalLine ShapeLogical(std::u16string_view text, bool stopAtBreak, ShaperBuffers& work, bool digits)
{
    const LogicalLine line = stopAtBreak ? MapLine<true>(text, work) : MapLine<false>(text, work);
    if (digits)
        ShapeInPlace<true>(work, line.count);
    else
        ShapeInPlace<false>(work, line.count);
    work.stripped.resize(line.count);
    return line;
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

// The route for a line of right-to-left text only (letters, spaces, marks that are dropped): one
// pass that maps each character and gives the character before it its form as soon as its own key
// is known, writing the forms from the end of `visual` (at least text.size() units) towards its
// start, which is the visual order (a dropped cell is written and then overwritten). The shaped line
// is visual[from, text.size()). Gives up (false) at the first character that asks for the general
// visual ordering, or at a mark when marks are kept; the general route then shapes the line again.
template <bool kStopAtBreak>
bool ShapeRightToLeft(std::u16string_view text, bool keepMarks, char16_t* visual, size_t& from, size_t& consumed)
{
    const size_t length = text.size();
    from = length;
    consumed = 0;
    if (length == 0)
        return true;
    const ShaperTables& tables = ShaperTablesOnce();
    const ShaperUnit* units = tables.units.data();
    const ShaperRowForm* rows = tables.rows.data();
    const char16_t* const in = text.data();
    const char16_t* const end = in + length;
    // Every flag that leaves the plain loop: the refusals, the marks and, for a line that ends at
    // a break, the break.
    const uint32_t rare = kUnitOrdered | kUnitMark | (kStopAtBreak ? kUnitBreak : 0);
    // The next form goes to out[-1].
    char16_t* out = visual + length;
    // The character waiting for its form (first the stand-in, with the absent neighbour before
    // it): its code, its row with the bits of the character before it, and its own bits as the
    // previous character of the next one.
    uint32_t waitingChar = kDroppedCell;
    uint32_t waitingIndex = kStandInRowBase | kAbsentPreviousBits;
    uint32_t waitingPrevious = kAbsentPreviousBits;
    const char16_t* at = in;
    for (; at != end; ++at)
    {
        const char16_t c = *at;
        // The unit and the form are read whole and taken apart in registers: the loop is bound
        // by its reads, not by its arithmetic.
        uint64_t unit;
        std::memcpy(&unit, &units[c], sizeof unit);
        if (unit & (uint64_t{rare} << kUnitFlagsShift)) [[unlikely]]
        {
            const uint32_t flags = static_cast<uint32_t>(unit >> kUnitFlagsShift);
            if (kStopAtBreak && (flags & kUnitBreak))
                break;
            if ((flags & kUnitOrdered) || keepMarks)
                return false;
            continue; // a dropped mark
        }
        uint32_t form;
        std::memcpy(&form, &rows[waitingIndex | static_cast<uint32_t>(unit >> kUnitNextBitsShift)], sizeof form);
        out[-1] = static_cast<char16_t>(waitingChar ^ form);
        out -= form >> 16;
        waitingIndex = static_cast<uint16_t>(unit >> kUnitRowBaseShift) | waitingPrevious;
        waitingPrevious = static_cast<uint8_t>(unit >> kUnitPreviousBitsShift);
        waitingChar = c;
    }
    const ShaperRowForm form = rows[waitingIndex | kAbsentNextBits];
    out[-1] = static_cast<char16_t>(waitingChar ^ form.change);
    out -= form.advance;
    from = static_cast<size_t>(out - visual);
    consumed = static_cast<size_t>(at - in);
    return true;
}

// The result of a Shape or ShapeLine call: one string allocated at the input's length, which no
// shaping exceeds (a line never grows: marks are kept or dropped, ligatures take two cells into
// one). Lines of right-to-left text are shaped straight into it; other lines are gathered in the
// work buffer and copied in at the end. Its length is cut to what was written.
class ShapedResult
{
public:
    explicit ShapedResult(size_t capacity) : m_String(mr::AllocateStringObject(capacity)), m_Capacity(capacity) {}
    char16_t* Units() const { return m_String->m_Chars; }
    size_t Capacity() const { return m_Capacity; }
    // The first count units are the result.
    mr::String Cut(size_t count)
    {
        m_String->m_Length = static_cast<int32_t>(count);
        m_String->m_Chars[count] = 0;
        return mr::String(m_String);
    }
    mr::String Take(const std::u16string& gathered)
    {
        // Never longer than the input; a copy of its own if that ever failed to hold.
        if (gathered.size() > m_Capacity)
            return mr::String::FromUtf16(gathered.data(), gathered.size());
        std::memcpy(m_String->m_Chars, gathered.data(), gathered.size() * sizeof(char16_t));
        return Cut(gathered.size());
    }

private:
    mr::StringObject* m_String;
    size_t m_Capacity;
};

// Shapes one line of text (up to its first line break when stopAtBreak), which starts `offset`
// units into the text the result was made for. A line that is the whole text, of right-to-left
// text only, is shaped into the result and returned; else the line is appended to gathered
// (the result's units serving as scratch) and the returned string is null.
mr::String ShapeOneLine(std::u16string_view text, bool stopAtBreak, ShapedResult& out, size_t offset, std::u16string& gathered,
    size_t& consumed)
{
    ShaperBuffers& work = ShaperWork();
    const ArabicTextShaper::Statics& options = ArabicTextShaper::S();
    if (!options.useArabicIndicDigits)
    {
        size_t from = 0;
        // The line's scratch: the result's units from offset on, text.size() of them.
        char16_t* visual = out.Units() + offset;
        const bool shaped = stopAtBreak ? ShapeRightToLeft<true>(text, options.showMarks, visual, from, consumed)
                                        : ShapeRightToLeft<false>(text, options.showMarks, visual, from, consumed);
        if (shaped)
        {
            const size_t count = text.size() - from;
            if (offset == 0 && gathered.empty() && (consumed == text.size() || !stopAtBreak))
            {
                if (from > 0)
                    std::memmove(out.Units(), out.Units() + from, count * sizeof(char16_t));
                return out.Cut(count);
            }
            gathered.append(visual + from, count);
            return mr::String();
        }
    }
    const LogicalLine line = ShapeLogical(text, stopAtBreak, work, options.useArabicIndicDigits);
    consumed = line.consumed;
    if (options.showMarks)
        ArabicTextShaper::RestoreMarks(work.stripped, work.marks);
    AppendVisual(work.stripped, line.ordered || options.useArabicIndicDigits, gathered, work);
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
    const std::u16string_view units = line.View();
    ShapedResult out(units.size());
    std::u16string& gathered = ShaperWork().lines;
    gathered.clear();
    size_t consumed = 0;
    if (mr::String direct = ShapeOneLine(units, false, out, 0, gathered, consumed))
        return direct;
    return out.Take(gathered);
}

mr::String ArabicTextShaper::Shape(mr::String text, bool showMarks, bool useArabicIndicDigits)
{
    Statics& options = S();
    options.showMarks = showMarks;
    options.useArabicIndicDigits = useArabicIndicDigits;
    // The game's line-break text is the platform's line break, so no replacement is needed
    // before the split.
    const std::u16string_view units = text.View();
    ShapedResult out(units.size());
    std::u16string& gathered = ShaperWork().lines;
    gathered.clear();
    size_t start = 0;
    while (true)
    {
        size_t consumed = 0;
        if (mr::String direct = ShapeOneLine(units.substr(start), true, out, start, gathered, consumed))
            return direct; // one line of right-to-left text
        start += consumed;
        if (start >= units.size())
            break;
        gathered.push_back(kLineBreak); // the break ends the line
        ++start;
    }
    return out.Take(gathered);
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
