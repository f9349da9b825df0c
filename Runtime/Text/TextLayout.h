// Text layout: a UTF-16 string, a font and layout settings become quads (four vertices per input
// character, markup included), triangle indices per material, one pen position, advance and size
// per character, one record per line, and the bounding rectangle. The layout's y axis points down
// and aligned lines are placed around x = 0. One generation per Prepare; main thread only.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Text/RichText.h"

namespace TextRendering
{
class FontImpl;
struct CharacterInfo;

// The 76-byte vertex the managed generator's lists hold; the layout writes position, colour, uv0.
struct TextVertex
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, -1.0f);
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    Vector2f uv0 = Vector2f(0.0f, 0.0f);
    Vector2f uv1 = Vector2f(0.0f, 0.0f);
    Vector2f uv2 = Vector2f(0.0f, 0.0f);
    Vector2f uv3 = Vector2f(0.0f, 0.0f);
    Vector4f tangent = Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
};
static_assert(sizeof(TextVertex) == 76, "the managed UIVertex layout");

// One line (the managed UILineInfo): first character, height, top y, leading.
struct TextLineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
    float topY = 0.0f;
    float leading = 0.0f;
};

// One character (the managed UICharInfo): pen position and advance.
struct TextCharInfo
{
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    float charWidth = 0.0f;
};

enum TextLayoutFlags : uint32_t
{
    kTextSnapping = 1,
    kTextKeepOverflowLines = 1 << 8,
    kTextGeometryBounds = 1 << 16,
};

constexpr int32_t kMaxTextMaterials = 8;
constexpr int32_t kMaxTextCharacters = 16382; // 4 x count + 4 vertices stay below 65536

struct TextLayoutSettings
{
    const uint16_t* text = nullptr;
    int32_t length = 0;
    FontImpl* font = nullptr;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;                // 0: the font's size
    float maxWidth = FLT_MAX;        // wrap width; <= 0 or the largest float: no wrapping
    float maxHeight = FLT_MAX;
    bool richText = true;
    int32_t style = 0;
    float sizeScale = 1.0f;          // multiplies markup sizes
    float lineSpacing = 1.0f;        // factor between lines after the first
    float characterScale = 1.0f;     // rasterisation scale and the snapping grid
    float sizeRatio = 1.0f;          // best fit
    int32_t alignment = 0;           // 0 left, 1 centre, 2 right
    int32_t tabSize = 4;             // spaces per tab stop
    uint32_t flags = 0;              // TextLayoutFlags
};

class TextLayout
{
public:
    TextLayout();

    /// Markup, glyph requests and sizes; output receives 4 vertices per laid-out position (the
    /// caller sizes it to 4 x length + 4). Ignored static-font overrides go into overrideFlags.
    void Prepare(const TextLayoutSettings& settings, TextVertex* output, size_t outputCapacity);
    /// False when a line did not fit (lines below the maximum height, or a word longer than a line).
    bool LayOut(uint32_t& overrideFlags);
    Rectf GetExtents() const;

    int32_t GetCharacterCount() const { return m_MaxCount; }
    size_t GetVertexCount() const { return m_VertexCursor; }
    /// Positions laid out (count + 1 unless lines were cut).
    size_t GetLaidOutCount() const { return m_Pen.size(); }
    const dynamic_array<Vector2f>& GetPenPositions() const { return m_Pen; }
    const dynamic_array<float>& GetAdvances() const { return m_Advance; }
    const dynamic_array<int32_t>& GetSizes() const { return m_Size; }
    const dynamic_array<TextLineInfo>& GetLines() const { return m_Lines; }
    const dynamic_array<uint16_t>& GetIndices(int32_t material) const { return m_Indices[material]; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    float GetTabWidth() const { return static_cast<float>(m_TabWidth); }
    /// Reserves the first material's index array for this many indices.
    void ReserveIndices(size_t count) { m_Indices[0].reserve(count); }

private:
    float Snap(float v) const;
    // The glyph of a code at a size and style (null when the font lacks it); codes below 128 of
    // the last size and style are answered from a small table.
    const CharacterInfo* LookUpGlyph(uint16_t code, int32_t size, int32_t style, uint32_t& overrideFlags);
    void EmitDegenerate(int32_t index, float x, float y);
    void EmitQuad(int32_t index, float left, float top, float right, float bottom, const Rectf& uv, bool flipped, ColorRGBA32 color,
        int32_t material);
    void Record(int32_t index, float x, float y, float advance, int32_t size);
    float PenAscent(int32_t size);
    float ComputePenAscent(int32_t size) const;
    bool Glyph(int32_t index, uint16_t code, uint32_t& overrideFlags);
    bool Quad(int32_t index, const RichText::FormatChange& change);
    bool BreakLine(int32_t index);
    void AlignLine(int32_t first, int32_t last, int32_t through);
    bool FinishLine(int32_t first, int32_t end);
    void MoveCharacters(int32_t first, int32_t through, float dx, float dy);

    TextLayoutSettings m_Settings;
    TextVertex* m_Output = nullptr;
    size_t m_OutputCapacity = 0;
    RichText::FormatChanges m_Changes;
    RichText::FormatStack m_Stack;
    int32_t m_PixelSize = 0;
    int32_t m_MaterialCount = 1;
    int32_t m_TabWidth = 0;
    int32_t m_MaxCount = 0;
    float m_PenX = 0.0f, m_Baseline = 0.0f;
    size_t m_VertexCursor = 0;
    dynamic_array<Vector2f> m_Pen;
    dynamic_array<float> m_Advance;
    dynamic_array<int32_t> m_Size;
    dynamic_array<uint16_t> m_Indices[kMaxTextMaterials];
    dynamic_array<TextLineInfo> m_Lines;
    int32_t m_LineStart = 0, m_WordStart = 0, m_LastWordEnd = 0;
    float m_WordStartX = 0.0f;
    int32_t m_WhitespaceRun = 0;
    float m_LineWidth = 0.0f, m_WordWidth = 0.0f, m_MaxLineWidth = 0.0f;
    int32_t m_Previous = -1;
    float m_MinY = FLT_MAX, m_MaxY = 0.0f, m_PreviousDescent = 0.0f;
    bool m_Success = true;
    bool m_FirstLine = true;
    const CharacterInfo* m_GlyphTable[128] = {};
    bool m_GlyphKnown[128] = {};
    int32_t m_TableSize = -1, m_TableStyle = -1;
    int32_t m_AscentSize = -1;
    float m_AscentForSize = 0.0f;
};
} // namespace TextRendering
