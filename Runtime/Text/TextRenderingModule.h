// The optional text rendering module ("TextRendering"): its creation installs the module object
// as the ITextRendering interface, the per-frame generator clean-up and the engine callbacks that
// drop generated text after scene loads and resource rebuilds; its destruction undoes that.
// Main thread only.
#pragma once

#include "Runtime/Interfaces/ITextRendering.h"

namespace TextRendering
{
class TextRenderingModule final : public ITextRendering
{
public:
    TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, Font& font, int32_t anchor, int32_t alignment, bool richText,
        uint32_t flags, ColorRGBA32 color, int32_t fontSize, int32_t fontStyle, float wrapWidth, float tabSize, float lineSpacing,
        float characterScale) override;
    Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index) override;
    int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, Vector2f point) override;
    void DestroyCachedGenerators() override;
    int32_t GetCharacterIndexAtOffset(Font& font, const uint16_t* text, int32_t count, int32_t size, int32_t style, float offset) override;
};

/// The module's hooks (the core's initialisation and shutdown lists run them).
void CreateTextRenderingModule();
void DestroyTextRenderingModule();
/// Names the module's hooks in the statically linked module list.
bool RegisterModule_TextRendering();
} // namespace TextRendering
