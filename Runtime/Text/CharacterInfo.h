// One glyph of a font's table: where its quad lies relative to the pen, where its pixels lie in
// the font's texture, its advance, and the key (index, size, style, scale) under which the font
// keeps it. Plain value type; any thread.
#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace TextRendering
{
struct CharacterInfo
{
    static constexpr int kClassVersion = 2;

    int32_t index = -1;                // code less the font's start offset; -1 stored: the entry's position
    Rectf uv = {0.0f, 0.0f, 0.0f, 0.0f};   // texture coordinates; height negative for packed glyphs
    Rectf vert = {0.0f, 0.0f, 0.0f, 0.0f}; // quad relative to the pen in layout units, y up, height negative
    float advance = 0.0f;
    int32_t size = 0;                  // pixel size made for; 0 stored: the font's size
    int32_t style = 0;                 // bit 0 bold, bit 1 italic
    float scale = 1.0f;                // rasterisation scale (rendered at size x scale pixels)
    int32_t lastUsedFrame = 0;
    bool flipped = false;              // stored rotated in the texture

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kClassVersion);
        uint32_t storedIndex = static_cast<uint32_t>(index);
        transfer.Transfer(storedIndex, "index");
        index = static_cast<int32_t>(storedIndex);
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(advance, "advance");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
        if (transfer.IsOldVersion(1))
            advance = vert.width;
    }
};

/// The table's order: index (unsigned) ascending, then size ascending, style descending (as
/// unsigned), then scale ascending.
inline bool CharacterKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return static_cast<uint32_t>(a.index) < static_cast<uint32_t>(b.index);
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return static_cast<uint32_t>(a.style) > static_cast<uint32_t>(b.style);
    return a.scale < b.scale;
}

inline bool CharacterKeyEqual(const CharacterInfo& a, const CharacterInfo& b)
{
    return !CharacterKeyLess(a, b) && !CharacterKeyLess(b, a);
}
} // namespace TextRendering
