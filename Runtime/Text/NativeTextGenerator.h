// The native side of the managed TextGenerator that the canvas UI lays text out with: one layout
// with best-fit sizing, anchored inside a rectangle around a pivot (the result's y axis points
// up), and the three result arrays the managed lists are filled from. Main thread (scripts).
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Text/TextLayout.h"

namespace TextRendering
{
class Font;

// What a population is asked for (the managed settings, flattened).
struct TextGenerationRequest
{
    const uint16_t* text = nullptr;
    int32_t length = 0;
    Font* font = nullptr;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t fontSize = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t style = 0;
    bool richText = true;
    bool bestFit = false;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    int32_t verticalOverflow = 0;   // 1: overflow
    int32_t horizontalOverflow = 0; // 1: overflow
    bool sizeToText = false;
    int32_t anchor = 0;
    float extentsX = 0.0f, extentsY = 0.0f;
    float pivotX = 0.5f, pivotY = 0.5f;
    bool keepOverflowLines = false;
    bool geometryBounds = false;
};

class NativeTextGenerator
{
public:
    NativeTextGenerator();

    /// Lays the text out; false (and error flags) when it stopped early. Flags: bit 0 an ignored
    /// size, bit 1 an ignored style of a static font, 4 a font without data.
    bool Populate(const TextGenerationRequest& request, uint32_t& errorFlags);

    bool IsValid() const { return m_Valid; }
    const dynamic_array<TextVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<TextCharInfo>& GetCharacters() const { return m_Characters; }
    const dynamic_array<TextLineInfo>& GetLines() const { return m_Lines; }
    float GetAnchoringWidth() const { return m_AnchoringWidth; }
    float GetAnchoringHeight() const { return m_AnchoringHeight; }
    int32_t GetBestFitSize() const { return m_BestFitSize; }

private:
    dynamic_array<TextVertex> m_Vertices;
    dynamic_array<TextCharInfo> m_Characters;
    dynamic_array<TextLineInfo> m_Lines;
    bool m_Valid = false;
    float m_AnchoringWidth = 0.0f;
    float m_AnchoringHeight = 0.0f;
    int32_t m_VertexCount = 0;
    int32_t m_BestFitSize = 0;
};
} // namespace TextRendering
