// The text rendering module's interface: cached text generators, cursor queries and character
// hit tests for the subsystems that draw text without knowing the module (the immediate-mode GUI
// above all). Read through GetITextRendering, which is null while the module is absent. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

namespace TextRendering
{
class Font;
class TextMeshGenerator;

// Five operations, in this slot order; no other virtual member.
class ITextRendering
{
public:
    /// A cached or new generator for the text on the (non-null) font.
    virtual TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, Font& font, int32_t anchor, int32_t alignment,
        bool richText, uint32_t flags, ColorRGBA32 color, int32_t fontSize, int32_t fontStyle, float wrapWidth, float tabSize,
        float lineSpacing, float characterScale) = 0;
    virtual Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index) = 0;
    virtual int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, Vector2f point) = 0;
    virtual void DestroyCachedGenerators() = 0;
    virtual int32_t GetCharacterIndexAtOffset(Font& font, const uint16_t* text, int32_t count, int32_t size, int32_t style, float offset) = 0;

protected:
    ~ITextRendering() = default;
};
} // namespace TextRendering
