/*
 * Converts text between UTF-8 and UTF-16 and splits UTF-16 into composed character sequences.
 * Reading UTF-8 is all or nothing, while writing it replaces what has no valid form and goes on.
 * Both readers of UTF-16 step through CodePointAt, which joins surrogate pairs, and the splitter
 * asks IsExtend whether a code point clings to the one before it. The backward search reruns the
 * forward walk over a prefix instead of having boundary rules of its own.
 */
#include "Platform/Foundation/NSStringUTF16.h"

#include <cstdint>

namespace NSStringUTF16Detail
{
// Combining marks (general category M) of the scripts the stand-in meets, variation selectors,
// the keycap and the zero-width joiner itself; ranges in code-point order.
struct ExtendRange
{
    // Both ends are inclusive, so a single code point is written as a range with equal ends.
    uint32_t first;
    uint32_t last;
};
// The 0x200D entry must stay: EnumerateComposedCharacterSequences notices a joiner only after
// IsExtend has accepted it.
const ExtendRange kExtendRanges[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},
    {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},
    {0x0900, 0x0903}, {0x093A, 0x093C}, {0x093E, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09BC},
    {0x09BE, 0x09CD}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200D, 0x200D},
    {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF},
    {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

bool IsExtend(uint32_t cp)
{
    for (const ExtendRange& range : kExtendRanges)
        if (cp >= range.first && cp <= range.last)
            return true;
    return false;
}

// The code point at `i` and its length in units.
uint32_t CodePointAt(std::u16string_view units, size_t i, size_t& length)
{
    // Needs i below units.size(). A surrogate without its partner comes back as its own value with
    // length 1, which callers can recognise because a real pair always gives 0x10000 or more.
    const uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
    {
        length = 2;
        return 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
    }
    length = 1;
    return u;
}
} // namespace NSStringUTF16Detail

bool UTF8ToUTF16String(std::string_view text, std::u16string& out)
{
    out.clear();
    // Enough for any input: one to three bytes give one unit and four bytes give two, so the units
    // never outnumber the bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        uint32_t cp = 0;
        size_t need = 0;
        // The smallest code point that needs this many bytes; a lower result is an overlong form.
        // The bytes C0 80 decode to 0, below 0x80, and are refused.
        uint32_t minimum = 0;
        if (b < 0x80)
            cp = b;
        else if ((b & 0xE0) == 0xC0)
            cp = b & 0x1F, need = 1, minimum = 0x80;
        else if ((b & 0xF0) == 0xE0)
            cp = b & 0x0F, need = 2, minimum = 0x800;
        else if ((b & 0xF8) == 0xF0)
            cp = b & 0x07, need = 3, minimum = 0x10000;
        else
        {
            out.clear();
            return false;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        // Text that ends inside a sequence fails here as well.
        for (size_t k = 1; k <= need; ++k)
        {
            if (i + k >= text.size() || (static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80)
            {
                out.clear();
                return false;
            }
            cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            out.clear();
            return false;
        }
        if (cp >= 0x10000)
        {
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200
            // give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
        i += need + 1;
    }
    return true;
}

std::string UTF16ToUTF8String(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size();)
    {
        size_t length = 1;
        uint32_t cp = NSStringUTF16Detail::CodePointAt(units, i, length);
        // Only unpaired surrogates can still lie in this range, since CodePointAt has merged the
        // pairs.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        i += length;
        if (cp < 0x80)
            out.push_back(static_cast<char>(cp));
        else if (cp < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

void EnumerateComposedCharacterSequences(std::u16string_view units, const std::function<void(size_t, size_t)>& visit)
{
    using namespace NSStringUTF16Detail;
    size_t i = 0;
    while (i < units.size())
    {
        const size_t start = i;
        size_t length = 1;
        CodePointAt(units, i, length);
        i += length;
        // The first code point is taken without asking IsExtend, so a mark with no base before it
        // still starts a sequence and each pass moves forward.
        bool joined = false;
        while (i < units.size())
        {
            const uint32_t next = CodePointAt(units, i, length);
            if (joined || IsExtend(next))
            {
                // A joiner pulls in whatever follows it, once: U+1F468 U+200D U+1F469 is visited
                // as (0, 5), and a plain letter after it starts a new sequence.
                joined = next == 0x200D;
                i += length;
                continue;
            }
            break;
        }
        visit(start, i - start);
    }
}

size_t StartOfComposedCharacterSequenceBefore(std::u16string_view units, size_t end)
{
    size_t result = end;
    // Keeps the start of the last sequence visited. For "e", U+0301, "x", an end of 2 gives 0 and
    // an end of 3 gives 2. The walk begins at the front of the text, so the cost grows with `end`.
    EnumerateComposedCharacterSequences(units.substr(0, end), [&result](size_t start, size_t) { result = start; });
    return result;
}
