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

UnicodeCategory ShaperCategory(char16_t c)
{
    return mr::CodePointCategory(c);
}

bool IsShaperPunctuation(char16_t c)
{
    const int32_t category = static_cast<int32_t>(ShaperCategory(c));
    return category >= static_cast<int32_t>(UnicodeCategory::ConnectorPunctuation) &&
           category <= static_cast<int32_t>(UnicodeCategory::OtherPunctuation);
}

bool IsShaperLetterOrNumber(char16_t c)
{
    switch (ShaperCategory(c))
    {
    case UnicodeCategory::UppercaseLetter:
    case UnicodeCategory::LowercaseLetter:
    case UnicodeCategory::DecimalDigitNumber:
    case UnicodeCategory::LetterNumber:
    case UnicodeCategory::OtherNumber: return true;
    default: return false;
    }
}

// Numbers, cased letters, symbols and punctuation: what keeps its left-to-right order.
bool IsShaperLeftToRight(char16_t c)
{
    switch (ShaperCategory(c))
    {
    case UnicodeCategory::UppercaseLetter:
    case UnicodeCategory::LowercaseLetter:
    case UnicodeCategory::DecimalDigitNumber:
    case UnicodeCategory::LetterNumber:
    case UnicodeCategory::OtherNumber:
    case UnicodeCategory::MathSymbol:
    case UnicodeCategory::CurrencySymbol:
    case UnicodeCategory::ModifierSymbol:
    case UnicodeCategory::OtherSymbol: return true;
    default: return IsShaperPunctuation(c);
    }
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

bool ArabicTextShaper::TakesMedialForm(std::u16string_view m, size_t i)
{
    const size_t n = m.size();
    if (i == 0 || i + 1 >= n)
        return false;
    const char16_t prev = m[i - 1], cur = m[i], next = m[i + 1];
    if (cur == u' ' || IsRightJoining(cur) || IsHamza(cur))
        return false;
    if (prev == u' ' || prev == u'*' || prev == u'>' || prev == u'<' || IsShaperPunctuation(prev) || IsRightJoining(prev) || IsHamza(prev))
        return false;
    return !(next == u' ' || next == u'\r' || next == u'A' || next == u'>' || IsHamza(next) || IsShaperPunctuation(next));
}

bool ArabicTextShaper::TakesFinalForm(std::u16string_view m, size_t i)
{
    if (i == 0 || i >= m.size())
        return false;
    const char16_t prev = m[i - 1], cur = m[i];
    if (prev == u' ' || prev == u'*' || prev == u'A' || prev == u'>' || prev == u'<' || IsShaperPunctuation(prev) || IsRightJoining(prev) ||
        IsHamza(prev))
        return false;
    return cur != u' ' && !IsHamza(cur);
}

bool ArabicTextShaper::TakesInitialForm(std::u16string_view m, size_t i)
{
    const size_t n = m.size();
    if (i >= n)
        return false;
    if (i > 0)
    {
        const char16_t prev = m[i - 1];
        const bool startsWord = prev == u' ' || prev == u'*' || prev == u'A' || prev == u'>' || prev == u'<' || IsShaperPunctuation(prev) ||
                                IsRightJoining(prev) || IsHamza(prev);
        if (!startsWord)
            return false;
    }
    const char16_t cur = m[i];
    if (cur == u' ' || IsRightJoining(cur) || IsHamza(cur) || i + 1 >= n)
        return false;
    const char16_t next = m[i + 1];
    return next != u' ' && !IsHamza(next) && !IsShaperPunctuation(next);
}

void ArabicTextShaper::StripMarks(std::u16string_view line, std::u16string& stripped, std::vector<ArabicMarkPosition>& marks)
{
    stripped.clear();
    marks.clear();
    for (size_t i = 0; i < line.size(); ++i)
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
    for (char16_t& c : m)
        c = ArabicLetterTable::ToIsolatedForm(c);

    const size_t n = m.size();
    for (size_t i = 0; i < n; ++i)
    {
        bool lamAlef = false;
        if (m[i] == kLam && i + 1 < n)
        {
            if (const char16_t code = LamAlefCode(m[i + 1]); code != 0)
            {
                m[i] = code;
                out[i + 1] = kDroppedCell;
                lamAlef = true;
            }
        }
        if (!IsPassedThrough(m[i]))
        {
            if (TakesMedialForm(m, i))
                out[i] = static_cast<char16_t>(m[i] + 3);
            else if (TakesFinalForm(m, i))
                out[i] = static_cast<char16_t>(m[i] + 1);
            else if (TakesInitialForm(m, i))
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
    std::u16string& visual = work.output;
    std::u16string& pending = work.pending;
    visual.clear();
    pending.clear();
    const auto flush = [&] {
        visual.append(pending.rbegin(), pending.rend());
        pending.clear();
    };
    const size_t count = out.size();
    for (size_t k = count; k-- > 0;)
    {
        const char16_t c = out[k];
        const bool inner = k > 0 && k + 1 < count;
        if (IsShaperPunctuation(c) && inner && (IsShaperPunctuation(out[k - 1]) || IsShaperPunctuation(out[k + 1])))
            visual.push_back(ShaperMirrored(c));
        else if (c == u' ' && inner && IsShaperLetterOrNumber(out[k - 1]) && IsShaperLetterOrNumber(out[k + 1]))
            pending.push_back(c);
        else if (IsShaperLeftToRight(c))
            pending.push_back(ShaperMirrored(c));
        else if (c >= 0xD800 && c <= 0xDFFF)
            pending.push_back(c);
        else
        {
            flush();
            if (c != kDroppedCell)
                visual.push_back(c);
        }
    }
    flush();
    result.append(visual);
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
