/*
 * Scans text for tags, turns each into a FormatChange and then checks that they nest, so that
 * callers can replay them on a format stack. Parse drives the helpers: RecogniseTag finds a tag,
 * SetValue and ReadQuadAttributes fill in its values, and IsProperlyNested accepts or rejects the
 * whole list. Callers start a stack with InitStack and pass the changes to Apply in order; Apply
 * does not check which tag it closes and relies on Parse having done so.
 */
#include "Runtime/Text/RichText.h"

#include <climits>
#include <cstdlib>

#include "Runtime/Core/String.h"

namespace RichText
{
namespace
{
// Tag numbers 0..5 open or close a format; 6..9 are quad attributes (as tags they close nothing).
const char* const kNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
constexpr int kNameCount = 10;
constexpr int kTagColor = 2, kTagSize = 3, kTagMaterial = 4, kTagQuad = 5;
constexpr int kAttributeX = 6, kAttributeY = 7, kAttributeWidth = 8, kAttributeHeight = 9;

// Names compare on the low byte of each unit, with ASCII capitals folded.
char FoldedLowByte(uint16_t unit)
{
    const char c = static_cast<char>(unit & 0xFF);
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the name stands at `at` (without the text ending inside it); `end` is set past it.
bool NameAt(const uint16_t* text, int32_t length, int32_t at, const char* name, int32_t& end)
{
    int32_t i = at;
    for (const char* c = name; *c != '\0'; ++c, ++i)
        if (i >= length || FoldedLowByte(text[i]) != *c)
            return false;
    end = i;
    return true;
}

// The tag name at `p` ("<" or "</" there): its number and the position past the name, or -1.
int RecogniseTag(const uint16_t* text, int32_t length, int32_t p, bool& closing, int32_t& afterName)
{
    // A tag needs at least one unit after its "<", so the read of text[at] below stays inside the
    // text.
    if (p >= length - 1 || text[p] != '<')
        return -1;
    int32_t at = p + 1;
    closing = text[at] == '/';
    if (closing)
        ++at;
    for (int n = 0; n < kNameCount; ++n)
    {
        int32_t end = 0;
        if (!NameAt(text, length, at, kNames[n], end) || end >= length)
            continue;
        const uint16_t next = text[end];
        // The unit after the name must end it, so a longer word that starts with a tag name is not
        // a tag. A closing tag takes no value, and only a quad may go on with a space, as its
        // attributes follow there.
        if ((next == '=' && !closing) || next == '>' || (n == kTagQuad && next == ' '))
        {
            afterName = end;
            return n;
        }
    }
    return -1;
}

int32_t FindFrom(const uint16_t* text, int32_t length, int32_t from, uint16_t unit)
{
    for (int32_t i = from; i < length; ++i)
        if (text[i] == unit)
            return i;
    return -1;
}

// A value's characters as 8-bit text, one quote pair removed from a value longer than 2.
core::string ValueText(const uint16_t* text, int32_t from, int32_t to)
{
    if (to - from > 2 && text[from] == text[to - 1] && (text[from] == '\'' || text[from] == '"'))
    {
        ++from;
        --to;
    }
    core::string value;
    for (int32_t i = from; i < to; ++i)
        value.push_back(static_cast<char>(text[i] & 0xFF));
    return value;
}

// Leading spaces, an optional sign and digits; 0 without digits. Many digits saturate.
int32_t ReadInteger(const core::string& value)
{
    size_t i = 0;
    while (i < value.size() && value[i] == ' ')
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    {
        magnitude = magnitude * 10 + (value[i] - '0');
        // Held at one above INT_MAX, ten times the value plus a digit still fits 64 bits, and the
        // returns below can tell overflow from INT_MAX itself.
        if (magnitude > INT_MAX)
            magnitude = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative)
        return magnitude > INT_MAX ? INT_MIN : static_cast<int32_t>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int32_t>(magnitude);
}

// A size or material index below 0 counts as 0 (the font's size, the first material).
int32_t ReadNonNegative(const core::string& value)
{
    const int32_t v = ReadInteger(value);
    return v < 0 ? 0 : v;
}

float ReadFloat(const core::string& value)
{
    return std::strtof(value.c_str(), nullptr);
}

// The flag is set together with the value, because Apply copies only flagged fields to the stack.
// A quad can thus bring its own colour, size and material, while its x, y, width and height have
// no flag and are read from the change itself.
void SetValue(FormatChange& change, int kind, const core::string& value)
{
    switch (kind)
    {
        case kTagColor:
            change.flags |= kFormatColor;
            ParseHtmlColor(value, change.color); // white when it does not parse
            break;
        case kTagSize:
            change.flags |= kFormatSize;
            change.size = ReadNonNegative(value);
            break;
        case kTagMaterial:
            change.flags |= kFormatMaterial;
            change.material = ReadNonNegative(value);
            break;
        case kAttributeX: change.quadX = ReadFloat(value); break;
        case kAttributeY: change.quadY = ReadFloat(value); break;
        case kAttributeWidth: change.quadWidth = ReadFloat(value); break;
        case kAttributeHeight: change.quadHeight = ReadFloat(value); break;
        default: break;
    }
}

// The attributes of a quad from `at` to the closing ">" at `close`.
void ReadQuadAttributes(const uint16_t* text, int32_t at, int32_t close, FormatChange& change)
{
    // Each round either skips one unit or consumes a name, "=" and value, so the loop ends. A
    // value runs to the next space, quoted or not.
    while (at < close)
    {
        int kind = -1;
        int32_t end = 0;
        for (int n = 0; n < kNameCount && kind < 0; ++n)
            if (NameAt(text, close, at, kNames[n], end) && end < close && text[end] == '=')
                kind = n;
        if (kind < 0)
        {
            ++at; // a character that starts no attribute
            continue;
        }
        const int32_t valueStart = end + 1;
        int32_t valueEnd = valueStart;
        while (valueEnd < close && text[valueEnd] != ' ')
            ++valueEnd;
        SetValue(change, kind, ValueText(text, valueStart, valueEnd));
        at = valueEnd;
    }
}

// Keeps the flags of the open tags as a stack; a closing change must carry the same flags as the
// latest open one. For b, i, /b the top is 2 but the close asks for 1, so the markup fails, as it
// does when something is left open.
bool IsProperlyNested(const FormatChanges& changes)
{
    dynamic_array<int32_t> open(kMemTempAlloc);
    for (const FormatChange& change : changes)
    {
        if (!change.IsClosing())
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~kFormatClosing))
            return false;
        open.pop_back();
    }
    return open.empty();
}
} // namespace

void Parse(const uint16_t* text, int32_t length, FormatChanges& changes)
{
    changes.clear();
    if (text == nullptr)
        return;
    for (int32_t p = 0; p < length; ++p)
    {
        bool closing = false;
        int32_t afterName = 0;
        const int tag = RecogniseTag(text, length, p, closing, afterName);
        if (tag < 0)
            continue;
        const int32_t close = FindFrom(text, length, afterName, '>');
        if (close < 0)
            continue; // a tag that never ends is text
        FormatChange change;
        change.startIndex = p;
        change.length = close - p + 1;
        // An attribute name used as a tag gets the closing bit alone. No open tag has flags of 0,
        // so IsProperlyNested fails and the markup of the whole text is dropped. Otherwise the tag
        // number is the bit position in FormatFlags: color, number 2, gives 4.
        if (tag > kTagQuad)
            change.flags = kFormatClosing;
        else
            change.flags = (closing ? kFormatClosing : 0) | (1 << tag);
        if (!closing && tag == kTagQuad)
            ReadQuadAttributes(text, afterName, close, change);
        else if (!closing && tag <= kTagQuad && text[afterName] == '=')
            SetValue(change, tag, ValueText(text, afterName + 1, close));
        changes.push_back(change);
        if (!closing && tag == kTagQuad)
        {
            // Copying the change keeps the flags its attributes added, which the nesting check
            // compares. As the quad is closed here, a written closing quad tag finds none open and
            // fails that check.
            FormatChange closingCopy = change;
            closingCopy.flags |= kFormatClosing;
            closingCopy.length = 0;
            changes.push_back(closingCopy);
        }
        p = close;
    }
    if (!IsProperlyNested(changes))
        changes.clear();
}

void Apply(FormatStack& stack, const FormatChange& change)
{
    if (change.IsClosing())
    {
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    // Starts from the current top, so inner tags inherit what they do not set: italic inside bold
    // gives style 3.
    FormatStackEntry entry = stack.empty() ? FormatStackEntry() : stack.back();
    if (change.flags & kFormatBold)
        entry.style |= 1;
    if (change.flags & kFormatItalic)
        entry.style |= 2;
    if (change.flags & kFormatColor)
        entry.color = change.color;
    if (change.flags & kFormatSize)
        entry.size = change.size;
    if (change.flags & kFormatMaterial)
        entry.material = change.material;
    // Pushed even when nothing changed, as with a bare quad, because the closing change pops one
    // entry.
    stack.push_back(entry);
}

void InitStack(FormatStack& stack, ColorRGBA32 color, int32_t size, int32_t style)
{
    stack.clear();
    FormatStackEntry base;
    base.style = style;
    base.color = color;
    base.size = size;
    base.material = 0;
    stack.push_back(base);
}
} // namespace RichText
