// Rich-text markup: the tags "b", "i", "color", "size", "material" and "quad" read from UTF-16
// text into format changes, checked for nesting (markup that is not properly nested is dropped as
// a whole), and the format stack the text generator and the glyph requests apply them to. The tag
// characters stay in the text. Plain functions over caller-owned data; any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"

namespace RichText
{
enum FormatFlags : int32_t
{
    kFormatBold = 1 << 0,
    kFormatItalic = 1 << 1,
    kFormatColor = 1 << 2,
    kFormatSize = 1 << 3,
    kFormatMaterial = 1 << 4,
    kFormatQuad = 1 << 5,
    kFormatClosing = 1 << 15,
};

// One tag: where it starts (its "<"), how many characters it spans through ">", and what it sets.
struct FormatChange
{
    int32_t startIndex = 0;
    int32_t length = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
    int32_t flags = 0;

    bool IsClosing() const { return (flags & kFormatClosing) != 0; }
    bool IsOpeningQuad() const { return (flags & (kFormatQuad | kFormatClosing)) == kFormatQuad; }
};

// One open format: the base entry plus one per open tag.
struct FormatStackEntry
{
    int32_t style = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0; // 0: the font's own size
    int32_t material = 0;
    float unused[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

using FormatChanges = dynamic_array<FormatChange>;
using FormatStack = dynamic_array<FormatStackEntry>;

/// The tags of the text in order, a quad followed by its zero-length closing copy; empty when the
/// markup is not properly nested (crossed, unclosed, or closing a tag that is not open).
void Parse(const uint16_t* text, int32_t length, FormatChanges& changes);
/// A closing change pops the top entry (never the base one); an opening one pushes a changed copy.
void Apply(FormatStack& stack, const FormatChange& change);
/// A stack of one base entry (material 0).
void InitStack(FormatStack& stack, ColorRGBA32 color, int32_t size, int32_t style);
} // namespace RichText
