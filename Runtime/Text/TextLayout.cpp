/*
 * Lays text out as four vertices per character index, with wrapping, alignment, tabs, kerning and
 * inline images. Prepare corrects the settings, parses the markup, has the font provide the glyphs
 * and resets the state; LayOut needs a fresh Prepare for each run. Characters are first placed on
 * the previous line's baseline, with y pointing down; BreakLine moves a word that passes the width
 * limit, and FinishLine drops each finished line into place. Vertices and pen records share the
 * character index, which these moves depend on.
 */
#include "Runtime/Text/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Utilities/Format.h"

namespace TextRendering
{
namespace
{
constexpr uint16_t kSpace = ' ', kTab = '\t', kNewline = '\n';

float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// A size computed in floating point, kept within the int range (NaN: 0).
int32_t SaturatedSize(double value)
{
    if (!(value > 0.0))
        return 0;
    return value >= double(INT_MAX) ? INT_MAX : static_cast<int32_t>(value);
}
} // namespace

TextLayout::TextLayout()
    : m_Changes(kMemTempAlloc), m_Stack(kMemTempAlloc), m_Pen(kMemTempAlloc), m_Advance(kMemTempAlloc), m_Size(kMemTempAlloc),
      m_Lines(kMemTempAlloc)
{
    for (dynamic_array<uint16_t>& indices : m_Indices)
        indices.set_memory_label(kMemTempAlloc);
}

// Rounds to the nearest multiple of 1 / characterScale: with scale 2, 1.3 becomes floor(2.6 + 0.5)
// / 2 = 1.5. Prepare makes the scale positive and finite, so the division holds.
float TextLayout::Snap(float v) const
{
    if ((m_Settings.flags & kTextSnapping) == 0)
        return v;
    const float s = m_Settings.characterScale;
    return std::floor(v * s + 0.5f) / s;
}

// Codes below 128 are kept in a table that holds one size and style at a time; a change of either
// empties it. m_GlyphKnown is separate from the pointer so that a missing glyph is remembered as
// well. A table hit leaves overrideFlags untouched, as the first lookup already had the chance to
// set it.
const CharacterInfo* TextLayout::LookUpGlyph(uint16_t code, int32_t size, int32_t style, uint32_t& overrideFlags)
{
    if (code >= 128)
        return m_Settings.font->FindCharacter(code, size, style, m_Settings.characterScale, &overrideFlags);
    if (size != m_TableSize || style != m_TableStyle)
    {
        std::fill(std::begin(m_GlyphKnown), std::end(m_GlyphKnown), false);
        m_TableSize = size;
        m_TableStyle = style;
    }
    if (!m_GlyphKnown[code])
    {
        m_GlyphTable[code] = m_Settings.font->FindCharacter(code, size, style, m_Settings.characterScale, &overrideFlags);
        m_GlyphKnown[code] = true;
    }
    return m_GlyphTable[code];
}

void TextLayout::Prepare(const TextLayoutSettings& settings, TextVertex* output, size_t outputCapacity)
{
    m_Settings = settings;
    TextLayoutSettings& s = m_Settings;
    if (s.text == nullptr || s.length < 0)
        s.length = 0;
    if (!(s.characterScale > 0.0f) || !std::isfinite(s.characterScale))
        s.characterScale = 1.0f;
    s.sizeScale = FiniteOr(s.sizeScale, 1.0f);
    s.sizeRatio = FiniteOr(s.sizeRatio, 1.0f);
    s.lineSpacing = FiniteOr(s.lineSpacing, 1.0f);
    // Zero, negative, NaN and infinite widths all mean no limit, whereas for the height only NaN
    // is replaced: a height of 0 stays a real limit.
    if (!(s.maxWidth > 0.0f) || std::isinf(s.maxWidth))
        s.maxWidth = FLT_MAX;
    if (std::isnan(s.maxHeight))
        s.maxHeight = FLT_MAX;
    m_Output = output;
    m_OutputCapacity = output != nullptr ? outputCapacity : 0;
    FontImpl& font = *s.font;
    const int32_t fontSize = font.GetOwner().m_FontSize;
    m_PixelSize = SaturatedSize(std::floor(double(s.size != 0 ? s.size : fontSize) * s.sizeRatio + 0.5));

    m_Changes.clear();
    if (s.richText)
        RichText::Parse(s.text, s.length, m_Changes);
    m_MaterialCount = 1;
    // Rewrites the parsed sizes in place as pixel sizes, 12 at scale 2 and ratio 0.75 becoming 18.
    // This has to come before EnsureCharacters, so that the glyphs requested are those LookUpGlyph
    // later asks for with the sizes on the stack.
    for (RichText::FormatChange& change : m_Changes)
    {
        if (change.flags & RichText::kFormatSize)
            change.size = change.size != 0 ? SaturatedSize(double(change.size) * s.sizeScale * s.sizeRatio)
                                           : SaturatedSize(double(m_PixelSize) * s.sizeScale);
        if (change.flags & (RichText::kFormatMaterial | RichText::kFormatQuad))
        {
            if (change.material > kMaxTextMaterials - 1)
            {
                WarningString(Format("Only %d materials are allowed per TextMesh.", kMaxTextMaterials));
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }

    const uint16_t space = kSpace;
    // The space is requested on its own, since the tab width needs its advance even in text
    // without one. Both requests come before any metric is read.
    font.EnsureCharacters(&space, 1, m_PixelSize, s.style, nullptr, s.characterScale);
    font.EnsureCharacters(s.text, s.length, m_PixelSize, s.style, &m_Changes, s.characterScale);
    const float spaceAdvance = font.GetAdvance(kSpace, m_PixelSize, s.style, s.characterScale);
    // A tab size or space advance of 0 gives tab stops of width 0: a tab then moves nothing.
    const double tab = double(std::max(s.tabSize, 0)) * (spaceAdvance != 0.0f ? spaceAdvance : 4.0f);
    m_TabWidth = !(tab > 0.0) ? 0 : tab > double(INT_MAX) ? INT_MAX : static_cast<int32_t>(tab);

    const size_t byCapacity = m_OutputCapacity >= 4 ? (m_OutputCapacity - 4) / 4 : 0;
    m_MaxCount = static_cast<int32_t>(std::min<size_t>(byCapacity, static_cast<size_t>(s.length)));
    // Indices are 16 bits wide, so the vertex count must stay within 65535: 16382 characters need
    // 65532 vertices and pass, 16383 need 65536 and are cut.
    if (int64_t(4) * m_MaxCount + 4 > 65535)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_MaxCount = kMaxTextCharacters;
    }
    // With -1, LayOut returns at once, before any write through the null pointer.
    if (m_Output == nullptr)
        m_MaxCount = -1;

    const size_t positions = static_cast<size_t>(std::max(m_MaxCount + 1, 0));
    m_Pen.clear();
    m_Advance.clear();
    m_Size.clear();
    m_Pen.reserve(positions);
    m_Advance.reserve(positions);
    m_Size.reserve(positions);
    for (dynamic_array<uint16_t>& indices : m_Indices)
        indices.clear();
    m_Indices[0].reserve(6 * positions);
    m_Lines.clear();
    m_VertexCursor = 0;
    RichText::InitStack(m_Stack, s.color, m_PixelSize, s.style);
    m_PenX = m_Baseline = 0.0f;
    m_LineStart = m_WordStart = m_LastWordEnd = 0;
    m_WordStartX = 0.0f;
    m_WhitespaceRun = 0;
    m_LineWidth = m_WordWidth = m_MaxLineWidth = 0.0f;
    m_Previous = -1;
    // The minimum starts above the maximum, by which GetExtents recognises that no line was
    // finished.
    m_MinY = FLT_MAX;
    m_MaxY = 0.0f;
    m_PreviousDescent = 0.0f;
    m_Success = true;
    m_FirstLine = true;
    // The atlas may have been rebuilt: no glyph found before counts.
    m_TableSize = m_TableStyle = -1;
    m_AscentSize = -1;
}

void TextLayout::Record(int32_t index, float x, float y, float advance, int32_t size)
{
    const size_t at = static_cast<size_t>(index);
    if (m_Pen.size() == at)
    {
        m_Pen.push_back(Vector2f(x, y));
        m_Advance.push_back(advance);
        m_Size.push_back(size);
        return;
    }
    if (m_Pen.size() < at)
    {
        m_Pen.resize_uninitialized(at + 1);
        m_Advance.resize_uninitialized(at + 1);
        m_Size.resize_uninitialized(at + 1);
    }
    m_Pen[at] = Vector2f(x, y);
    m_Advance[at] = advance;
    m_Size[at] = size;
}

// Four coinciding vertices without indices draw nothing, yet keep character i at vertex 4 * i, so
// that MoveCharacters and the geometry bounds can address it.
void TextLayout::EmitDegenerate(int32_t index, float x, float y)
{
    TextVertex* v = m_Output + 4 * static_cast<size_t>(index);
    const ColorRGBA32 color = m_Stack.back().color;
    for (int k = 0; k < 4; ++k)
    {
        v[k].position = Vector3f(x, y, 0.0f);
        v[k].color = color;
        v[k].uv0 = Vector2f(0.0f, 0.0f);
    }
    m_VertexCursor = 4 * static_cast<size_t>(index) + 4;
}

void TextLayout::EmitQuad(int32_t index, float left, float top, float right, float bottom, const Rectf& uv, bool flipped,
    ColorRGBA32 color, int32_t material)
{
    TextVertex* v = m_Output + 4 * static_cast<size_t>(index);
    v[0].position = Vector3f(left, top, 0.0f);
    v[1].position = Vector3f(right, top, 0.0f);
    v[2].position = Vector3f(right, bottom, 0.0f);
    v[3].position = Vector3f(left, bottom, 0.0f);
    const float u = uv.x, vv = uv.y, w = uv.width, h = uv.height;
    // Vertices run top-left, top-right, bottom-right, bottom-left. For a flipped glyph v grows
    // from left to right and u from bottom to top, which undoes its quarter turn in the texture.
    if (!flipped)
    {
        v[0].uv0 = Vector2f(u, vv + h);
        v[1].uv0 = Vector2f(u + w, vv + h);
        v[2].uv0 = Vector2f(u + w, vv);
        v[3].uv0 = Vector2f(u, vv);
    }
    else
    {
        v[0].uv0 = Vector2f(u + w, vv);
        v[1].uv0 = Vector2f(u + w, vv + h);
        v[2].uv0 = Vector2f(u, vv + h);
        v[3].uv0 = Vector2f(u, vv);
    }
    for (int k = 0; k < 4; ++k)
        v[k].color = color;
    m_VertexCursor = 4 * static_cast<size_t>(index) + 4;
    // Character 2 has b = 8 and the triangles 9, 10, 8 and 10, 11, 8. Quads are appended in
    // character order and no index is below 4 * index, so FinishLine can strip a line from the
    // back by comparing indices.
    const uint16_t b = static_cast<uint16_t>(4 * index);
    const uint16_t triangles[6] = {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b, static_cast<uint16_t>(b + 2),
        static_cast<uint16_t>(b + 3), b};
    dynamic_array<uint16_t>& indices = m_Indices[std::clamp(material, 0, kMaxTextMaterials - 1)];
    const size_t at = indices.size();
    indices.resize_uninitialized(at + 6);
    std::memcpy(indices.data() + at, triangles, sizeof(triangles));
}

float TextLayout::PenAscent(int32_t size)
{
    if (size == m_AscentSize)
        return m_AscentForSize;
    m_AscentSize = size;
    m_AscentForSize = ComputePenAscent(size);
    return m_AscentForSize;
}

float TextLayout::ComputePenAscent(int32_t size) const
{
    const FontImpl& font = *m_Settings.font;
    const int32_t fontSize = font.GetOwner().m_FontSize;
    // Font metrics hold for the font's own size, so an ascent of 18 at size 20 becomes 9 at size
    // 10. If either size is 0, the ascent is used as it stands.
    if (size != 0 && fontSize != 0)
        return Snap(font.m_Ascent * float(std::min(size, kMaxFontSize)) / float(fontSize));
    return Snap(font.m_Ascent);
}

// Shifts pen records and vertices together, the character at `through` included. A character has
// to be recorded and emitted before this runs, or its vertices would be written at the old place
// afterwards.
void TextLayout::MoveCharacters(int32_t first, int32_t through, float dx, float dy)
{
    for (int32_t j = first; j <= through && j < static_cast<int32_t>(m_Pen.size()); ++j)
    {
        m_Pen[static_cast<size_t>(j)].x += dx;
        m_Pen[static_cast<size_t>(j)].y += dy;
        TextVertex* v = m_Output + 4 * static_cast<size_t>(j);
        for (int k = 0; k < 4; ++k)
        {
            v[k].position.x += dx;
            v[k].position.y += dy;
        }
    }
}

void TextLayout::AlignLine(int32_t first, int32_t last, int32_t through)
{
    if (first > through || first >= static_cast<int32_t>(m_Pen.size()))
        return;
    const bool geometry = (m_Settings.flags & kTextGeometryBounds) != 0;
    const size_t f = static_cast<size_t>(first);
    const float left = geometry ? m_Output[4 * f].position.x : m_Pen[f].x;
    float right = left;
    if (last >= first)
    {
        const size_t l = static_cast<size_t>(last);
        right = geometry ? m_Output[4 * l + 1].position.x : m_Pen[l].x + m_Advance[l];
    }
    float shift = 0.0f;
    // A line from 0 to 50 moves by 0, -25 or -50, so that x = 0 becomes its left edge, centre or
    // right edge. The shift reaches up to `through`, taking along trailing spaces that `last` left
    // out of the measure.
    switch (m_Settings.alignment)
    {
        case 0: shift = -left; break;
        case 1: shift = -(left + right) * 0.5f; break;
        case 2: shift = -right; break;
        default: return;
    }
    shift = Snap(shift);
    if (shift != 0.0f)
        MoveCharacters(first, through, shift, 0.0f);
}

// Moves the characters from first up to but not including end onto their own baseline, checks the
// height limit and records the line. The largest size in it scales the metrics; markup characters
// count as size 0 and add nothing. Returns false only when the line was taken out, which ends the
// layout.
bool TextLayout::FinishLine(int32_t first, int32_t end)
{
    const FontImpl& font = *m_Settings.font;
    const float fontSize = float(font.GetOwner().m_FontSize);
    int32_t s = 0;
    for (int32_t j = first; j < end && j < static_cast<int32_t>(m_Size.size()); ++j)
        s = std::max(s, m_Size[static_cast<size_t>(j)]);
    const float factor = (s != 0 && fontSize != 0.0f) ? float(std::min(s, kMaxFontSize)) / fontSize : 1.0f;
    const float lineSpacing = font.GetOwner().m_LineSpacing * factor;
    const float A = Snap(font.m_Ascent * factor);
    const float D = Snap(font.m_Descent * factor);
    const float L = Snap(lineSpacing);
    const float G = L - (A - D);
    // For ascent 18, descent -5 and spacing 26, G is 3: the first baseline lies at 18, and the
    // next is 3 + 18 + 5 = 26 further down at line spacing 1. The previous line's descent is used
    // because that line may have another size.
    const float step = m_FirstLine ? A : Snap(m_Settings.lineSpacing * (G + A - m_PreviousDescent));
    m_FirstLine = false;
    MoveCharacters(first, end - 1, 0.0f, step);
    m_Baseline += step;

    // With the numbers above the first line ends at 18 + 5 = 23, so a limit of 22 fails. A line
    // kept by the overflow flag still clears m_Success, which makes a best-fit search try a
    // smaller size.
    if (m_Settings.maxHeight < m_Baseline - D)
    {
        m_Success = false;
        if ((m_Settings.flags & kTextKeepOverflowLines) == 0)
        {
            // The line is taken out again: its vertices, indices and character records.
            m_VertexCursor = 4 * static_cast<size_t>(first);
            const uint16_t firstVertex = static_cast<uint16_t>(4 * first);
            for (dynamic_array<uint16_t>& indices : m_Indices)
                while (!indices.empty() && indices.back() >= firstVertex)
                    indices.pop_back();
            const size_t keep = static_cast<size_t>(first);
            if (m_Pen.size() > keep)
            {
                m_Pen.resize_uninitialized(keep);
                m_Advance.resize_uninitialized(keep);
                m_Size.resize_uninitialized(keep);
            }
            return false;
        }
    }
    if (m_Settings.flags & kTextGeometryBounds)
    {
        for (int32_t j = first; j < end; ++j)
            for (int k = 0; k < 4; ++k)
            {
                const float y = m_Output[4 * static_cast<size_t>(j) + k].position.y;
                m_MinY = std::min(m_MinY, y);
                m_MaxY = std::max(m_MaxY, y);
            }
    }
    else
    {
        m_MinY = std::min(m_MinY, m_Baseline - A - (font.m_UseLegacyBoundsCalculation ? G : 0.0f));
        m_MaxY = std::max(m_MaxY, m_Baseline - D);
    }
    m_PreviousDescent = D;
    TextLineInfo line;
    line.startCharIdx = first;
    line.height = std::isfinite(lineSpacing) ? static_cast<int32_t>(std::clamp(lineSpacing, -2.0e9f, 2.0e9f)) : 0;
    line.topY = m_Baseline - A;
    line.leading = G;
    m_Lines.push_back(line);
    return true;
}

// Called when the character at index, already emitted at m_PenX, passes the width limit. The line
// ends before the current word, whose characters move to the start of the next line. With the word
// starting at 80, the pen at 95 and an advance of 10 under a limit of 100, the word shifts left by
// 80 and the pen goes to 15; the caller then adds the 10.
bool TextLayout::BreakLine(int32_t index)
{
    if (m_WordStart == m_LineStart)
    {
        // A word longer than the line: it breaks before this character.
        m_WordStart = index;
        m_WordWidth = 0.0f;
        m_WordStartX = m_PenX;
        m_LastWordEnd = index - 1;
        // Splitting a word counts as not fitting, though the layout goes on, so best fit prefers a
        // size at which no word is split.
        m_Success = false;
    }
    AlignLine(m_LineStart, m_LastWordEnd, m_WordStart - 1);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    // FinishLine moves m_Baseline while the word still sits on the old one; the difference brings
    // it along.
    const float baselineBefore = m_Baseline;
    if (!FinishLine(m_LineStart, m_WordStart))
        return false;
    MoveCharacters(m_WordStart, index, -m_WordStartX, m_Baseline - baselineBefore);
    m_PenX -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LastWordEnd = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

// The tag's own entry is already on the stack, so top holds the size, colour and material given as
// its attributes. The height is that size and the width follows the uv rectangle's proportions:
// size 20, width 1 and height 0.5 give 40 wide.
bool TextLayout::Quad(int32_t index, const RichText::FormatChange& change)
{
    const FontImpl& font = *m_Settings.font;
    const RichText::FormatStackEntry& top = m_Stack.back();
    float f = float(top.size);
    if (top.size == 0)
        f = font.GetOwner().m_FontSize != 0 ? float(font.GetOwner().m_FontSize) : font.m_Ascent;
    f = Snap(f);
    float l = change.quadHeight != 0.0f ? Snap(f * change.quadWidth / change.quadHeight) : 0.0f;
    if (!std::isfinite(l))
        l = 0.0f;
    Record(index, m_PenX, Snap(m_Baseline - PenAscent(top.size)), l, top.size);
    const Rectf uv{change.quadX, change.quadY, change.quadWidth, change.quadHeight};
    EmitQuad(index, m_PenX, m_Baseline - f, m_PenX + l, m_Baseline, Rectf{uv.x, uv.y, uv.width, uv.height}, false, top.color, top.material);
    // The image's uv runs from (x, y + h) at its top-left, as the quad rectangle gives it.
    m_Previous = 0;
    // An image starts a new word only after whitespace or at the start of a line; next to a letter
    // it wraps together with it.
    if (m_WhitespaceRun > 0 || index == m_LineStart)
    {
        m_WordStart = index;
        m_WordStartX = m_PenX;
        m_WhitespaceRun = 0;
    }
    if (m_Settings.maxWidth < m_PenX + l && !BreakLine(index))
        return false;
    m_PenX += l;
    m_LineWidth += l;
    m_WordWidth += l;
    return true;
}

bool TextLayout::Glyph(int32_t index, uint16_t code, uint32_t& overrideFlags)
{
    FontImpl& font = *m_Settings.font;
    const RichText::FormatStackEntry& top = m_Stack.back();
    const float scale = m_Settings.characterScale;
    const CharacterInfo* glyph = LookUpGlyph(code, top.size, top.style, overrideFlags);
    Rectf vert = glyph != nullptr ? glyph->vert : Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf uv = glyph != nullptr ? glyph->uv : Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    const bool flipped = glyph != nullptr && glyph->flipped;
    const float advance = Snap(glyph != nullptr ? glyph->advance * font.m_Tracking : 0.0f);
    m_Advance[static_cast<size_t>(index)] = advance;
    if (vert.width == 0.0f)
    {
        vert.width = advance;
        vert.height = 0.0f;
    }
    float left = vert.x, right = vert.x + vert.width, topY = -vert.y, bottom = -(vert.y + vert.height);
    if (m_Settings.flags & kTextSnapping)
    {
        left = Snap(left);
        right = Snap(right);
        topY = Snap(topY);
        bottom = std::floor(0.5f - (vert.y + vert.height) * scale) / scale;
    }
    if (!font.m_KerningValues.empty() && m_Previous >= 0)
        if (const float* kerning = font.m_KerningValues.Find(static_cast<uint16_t>(m_Previous), code))
        {
            // Kerning is given at the font's size: -2 at size 20 becomes -4 at size 40. The pen
            // was recorded before the kerning, so its record is corrected too.
            const int32_t fontSize = font.GetOwner().m_FontSize;
            float k = *kerning;
            if (m_PixelSize != 0 && top.size != 0 && fontSize != 0)
                k *= float(top.size) / float(fontSize);
            k = Snap(k);
            m_PenX += k;
            m_LineWidth += k;
            m_WordWidth += k;
            m_Pen[static_cast<size_t>(index)].x = m_PenX;
        }
    if (font.m_CharacterPadding == 0)
        if (const Texture* texture = font.GetOwner().GetTextureObject())
        {
            // Without padding the quad grows by half a pixel and its uv by half a texel on each
            // side. The uv step takes the sign of the extent, so a mirrored rectangle grows
            // outwards too: with height -0.2 and dv 0.001, y rises by 0.001 and the height becomes
            // -0.202.
            const float grow = 0.5f / scale;
            left -= grow;
            right += grow;
            topY -= grow;
            bottom += grow;
            const float du = texture->GetDataWidth() > 0 ? 0.5f / float(texture->GetDataWidth()) : 0.0f;
            const float dv = texture->GetDataHeight() > 0 ? 0.5f / float(texture->GetDataHeight()) : 0.0f;
            const float su = uv.width < 0.0f ? -du : du, sv = uv.height < 0.0f ? -dv : dv;
            uv.x -= su;
            uv.width += 2.0f * su;
            uv.y -= sv;
            uv.height += 2.0f * sv;
        }
    EmitQuad(index, left + m_PenX, topY + m_Baseline, right + m_PenX, bottom + m_Baseline, uv, flipped, top.color, top.material);
    if (m_WhitespaceRun > 0 || index == 0)
    {
        m_WordStart = index;
        m_WordStartX = m_PenX;
        m_WhitespaceRun = 0;
    }
    if (m_Settings.maxWidth < m_PenX + advance && !BreakLine(index))
        return false;
    m_PenX += advance;
    m_LineWidth += advance;
    m_WordWidth += advance;
    m_Previous = code;
    return true;
}

// Walks the characters and then one newline of its own at m_MaxCount, which closes the last line
// through the same branch. Tag characters get an empty record, so vertex and character indices
// keep matching the text. The result is also false when the layout ran to the end but split a word
// or kept a line past the height limit.
bool TextLayout::LayOut(uint32_t& overrideFlags)
{
    if (m_MaxCount < 0 || m_Settings.font == nullptr)
        return false;
    FontImpl& font = *m_Settings.font;
    size_t nextChange = 0;
    int32_t markupEnd = 0;
    for (int32_t i = 0; i <= m_MaxCount; ++i)
    {
        bool quadHere = false;
        // A quad's opening and closing changes share a start index, so one pass pushes its entry,
        // draws it and pops it. The top reference is taken after this loop, because a push may
        // move the stack's storage.
        while (i < m_MaxCount && nextChange < m_Changes.size() && m_Changes[nextChange].startIndex <= i)
        {
            const RichText::FormatChange& change = m_Changes[nextChange++];
            RichText::Apply(m_Stack, change);
            markupEnd = std::max(markupEnd, change.startIndex + change.length);
            if (change.IsOpeningQuad() && change.startIndex == i && !quadHere)
            {
                quadHere = true;
                if (!Quad(i, change))
                    return false;
            }
        }
        const RichText::FormatStackEntry& top = m_Stack.back();
        if (i < m_MaxCount && i < markupEnd)
        {
            if (!quadHere)
            {
                // Size 0 keeps the tag's characters out of the line's height.
                Record(i, m_PenX, Snap(m_Baseline - PenAscent(top.size)), 0.0f, 0);
                EmitDegenerate(i, m_PenX, m_Baseline);
            }
            continue;
        }
        const uint16_t code = i < m_MaxCount ? m_Settings.text[i] : kNewline;
        Record(i, m_PenX, Snap(m_Baseline - PenAscent(top.size)), 0.0f, top.size);
        if (code == kTab)
        {
            if (m_TabWidth > 0)
            {
                // The next stop lies strictly beyond the pen: with width 22 a pen at 30 goes to
                // 44, and one at 44 goes to 66.
                const float stops = std::floor(m_PenX / float(m_TabWidth)) + 1.0f;
                const float next = Snap(stops * float(m_TabWidth));
                m_Advance[static_cast<size_t>(i)] = next - m_PenX;
                m_LineWidth += next - m_PenX;
                m_PenX = next;
            }
            if (m_WhitespaceRun++ == 0)
                m_LastWordEnd = i;
            EmitDegenerate(i, m_PenX, m_Baseline);
            m_WordWidth = 0.0f;
            if (m_TabWidth > 0 && m_Settings.maxWidth < m_PenX && !BreakLine(i))
                return false;
        }
        else if (code == kSpace)
        {
            const CharacterInfo* space = LookUpGlyph(kSpace, top.size, top.style, overrideFlags);
            const float a = Snap(space != nullptr ? space->advance * font.m_Tracking : 0.0f);
            m_Advance[static_cast<size_t>(i)] = a;
            TextVertex* v = m_Output + 4 * static_cast<size_t>(i);
            // The vertices span the advance along the baseline but get no indices, so nothing is
            // drawn while geometry bounds still see the width. No width test follows: trailing
            // spaces may pass the limit, and the next glyph or image then breaks the line.
            const float xs[4] = {m_PenX, m_PenX + a, m_PenX + a, m_PenX};
            for (int k = 0; k < 4; ++k)
            {
                v[k].position = Vector3f(xs[k], m_Baseline, 0.0f);
                v[k].color = top.color;
                v[k].uv0 = Vector2f(0.0f, 0.0f);
            }
            m_VertexCursor = 4 * static_cast<size_t>(i) + 4;
            // Only the first space of a run marks where the word ended, so BreakLine aligns the
            // line without its trailing spaces.
            if (m_WhitespaceRun++ == 0)
                m_LastWordEnd = i - 1;
            m_LineWidth += a;
            m_WordWidth = 0.0f;
            m_PenX += a;
        }
        else if (code == kNewline)
        {
            EmitDegenerate(i, m_PenX, m_Baseline);
            AlignLine(m_LineStart, i - 1, i);
            m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
            if (!FinishLine(m_LineStart, i + 1))
                return false;
            m_PenX = 0.0f;
            m_LineWidth = 0.0f;
            m_WhitespaceRun = 0;
            m_LineStart = m_WordStart = m_LastWordEnd = i + 1;
            m_WordWidth = 0.0f;
            m_WordStartX = 0.0f;
        }
        else if (!Glyph(i, code, overrideFlags))
            return false;
    }
    return m_Success;
}

Rectf TextLayout::GetExtents() const
{
    Rectf r{0.0f, 0.0f, 0.0f, 0.0f};
    // Uses the same origins as AlignLine, so the rectangle matches the aligned lines: centred text
    // 50 wide starts at -25.
    switch (m_Settings.alignment)
    {
        case 0: r.x = 0.0f; r.width = m_MaxLineWidth; break;
        case 1: r.width = m_MaxLineWidth; r.x = -r.width * 0.5f; break;
        case 2: r.x = -m_MaxLineWidth; r.width = std::fabs(m_MaxLineWidth); break;
        default: break;
    }
    // No finished line leaves no vertical extent (rather than the initial sentinels).
    if (m_MinY <= m_MaxY)
    {
        r.y = m_MinY;
        r.height = m_MaxY - m_MinY;
    }
    if (m_Settings.flags & kTextSnapping)
    {
        r.x = Snap(r.x);
        r.y = Snap(r.y);
        r.width = Snap(r.width);
        r.height = Snap(r.height);
    }
    return r;
}
} // namespace TextRendering
