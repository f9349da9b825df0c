// Cached text generations: a TextMeshGenerator is one laid-out text with its own hidden Mesh,
// keyed by everything that shapes it. The cache serves TextMesh and the immediate-mode GUI and
// drops a generator that no one requested for more than 5 frames, after a font atlas rebuild and
// at module shutdown. A returned generator is valid until the next destroy. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Text/TextLayout.h"

class Mesh;

namespace TextRendering
{
class FontImpl;

// How a generator's mesh is filled from the layout's vertices and per-material indices (the one
// seam tests replace; the default writes position, colour and uv0 into the Mesh).
using TextMeshFill = void (*)(Mesh& mesh, const TextVertex* vertices, size_t vertexCount, const dynamic_array<uint16_t>* indices,
    int32_t materialCount, const Rectf& bounds);
TextMeshFill SetTextMeshFill(TextMeshFill fill);

class TextMeshGenerator
{
public:
    TextMeshGenerator();
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    /// The anchor's point in the rectangle for this text's height (rounded with snapping).
    Vector2f GetAnchorOffset(const Rectf& rect) const;
    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetRect() const { return m_Rect; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }
    int32_t GetFontInstanceID() const { return m_FontID; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetSize() const { return m_Size; }
    int32_t GetStyle() const { return m_Style; }
    float GetLineHeight() const;

    // The key (what shapes the text) and the generation.
    int32_t m_FontID = 0;
    FontImpl* m_Font = nullptr;
    Rectf m_Rect = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_Flags = 0;
    float m_WrapWidth = 0.0f;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = true;
    int32_t m_Size = 0;
    float m_CharacterScale = 1.0f;
    int32_t m_Style = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    int32_t m_Anchor = 0;
    dynamic_array<uint16_t> m_Text;
    dynamic_array<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame = 0;

    void Generate();

private:
    Mesh* m_Mesh = nullptr;
    int32_t m_MeshID = 0;
};

/// A cached generator or a new one; a null font means the built-in "Arial.ttf" (null when none).
TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, FontImpl* font, int32_t anchor, int32_t alignment,
    bool richText, uint32_t flags, ColorRGBA32 color, int32_t size, float wrapWidth, float tabSize, float lineSpacing, float characterScale,
    int32_t style);
Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index);
int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, Vector2f point);
/// Destroys every cached generator (last to first).
void DestroyCachedGenerators();
/// The per-frame step: destroys generators not requested for more than 5 frames.
void CleanupUnusedGenerators();
size_t GetCachedGeneratorCount();
} // namespace TextRendering
