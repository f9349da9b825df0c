/*
 * Turns a request into vertices, character records and line records by running TextLayout, once
 * or, for best fit, several times. Populate works out limits and pixel sizes, searches for the
 * size, then moves the result from the layout's own origin into the anchored rectangle and flips
 * y. TextLayout writes straight into m_Vertices, while characters and lines are copied from it at
 * the end.
 */
#include "Runtime/Text/NativeTextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Text/Font.h"

namespace TextRendering
{
namespace
{
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// floor(value), as an int no larger than the largest font size (NaN: 0).
int32_t FlooredSize(double value)
{
    // NaN fails the comparison too, so the negated test catches it before the cast, which could
    // not represent it.
    if (!(value > -1.0e9))
        return value != value ? 0 : -1000000000;
    return static_cast<int32_t>(std::min(std::floor(value), double(kMaxFontSize)));
}
} // namespace

NativeTextGenerator::NativeTextGenerator() : m_Vertices(kMemFont), m_Characters(kMemFont), m_Lines(kMemFont)
{
}

bool NativeTextGenerator::Populate(const TextGenerationRequest& request, uint32_t& errorFlags)
{
    errorFlags = 0;
    m_Valid = false;
    if (request.font == nullptr)
    {
        errorFlags |= 4;
        return false;
    }
    Font& font = *request.font;
    const ColorRGBA32 color(request.color);
    const int32_t length = request.text != nullptr ? std::max(request.length, 0) : 0;
    const int32_t column = request.anchor >= 0 && request.anchor <= 8 ? request.anchor % 3 : 0;
    const float scale = std::isfinite(request.scaleFactor) ? request.scaleFactor : 1.0f;

    // The rectangle the text is anchored in, and the layout's limits (no limit on an overflowing side).
    const float extentsWidth = FiniteOrZero(request.extentsX) * scale + 0.0001f;
    const float extentsHeight = FiniteOrZero(request.extentsY) * scale + 0.0001f;
    // The 0.0001 added above keeps an extent of 0 a real limit, since Prepare reads a width of 0
    // or less as no limit.
    const float maxWidth = request.horizontalOverflow == 1 ? FLT_MAX : extentsWidth;
    const float maxHeight = request.verticalOverflow == 1 ? FLT_MAX : extentsHeight;

    const int32_t fontSize = request.fontSize != 0 ? request.fontSize : (font.IsDynamic() ? font.m_FontSize : 0);
    int32_t m = FlooredSize(double(request.bestFitMinSize) * scale);
    int32_t M = FlooredSize(double(std::max(request.bestFitMaxSize, request.bestFitMinSize)) * scale);
    int32_t F = FlooredSize(double(fontSize) * scale);
    const bool bestFit = request.bestFit && !(request.verticalOverflow == 1 && request.horizontalOverflow == 1);
    if (bestFit)
        F = std::clamp(F, m, std::max(m, M));

    uint32_t flags = kTextSnapping;
    if (request.keepOverflowLines)
        flags |= kTextKeepOverflowLines;
    if (request.geometryBounds)
        flags |= kTextGeometryBounds;
    int32_t G = F;
    TextLayout layout;
    bool fitted = false;
    // Binary search for the largest fitting size, starting at F. With m 10, M 40 and F 14, a fit
    // raises m to 14 and tries (14 + 40 + 1) / 2 = 27; a failure there lowers M to 26 and tries
    // 20. Rounding up keeps the search from stalling at m. When m meets M, one last pass lays out
    // the chosen size.
    for (;;)
    {
        m_Vertices.clear();
        m_Vertices.resize_initialized(4 * static_cast<size_t>(length) + 4);
        TextLayoutSettings settings;
        settings.text = request.text;
        settings.length = length;
        settings.font = &font.GetImpl();
        settings.color = color;
        settings.size = F;
        settings.maxWidth = maxWidth;
        settings.maxHeight = maxHeight;
        settings.richText = request.richText;
        settings.style = request.style;
        settings.sizeScale = scale;
        settings.lineSpacing = request.lineSpacing;
        settings.characterScale = 1.0f;
        // The size stays F and the ratio carries the trial, so size tags shrink along with it:
        // with F 20 and G 15 the ratio is 0.75, and a size tag of 40 at scale 1 becomes 30.
        settings.sizeRatio = F != 0 ? float(G) / float(F) : 1.0f;
        settings.alignment = column;
        settings.tabSize = 4;
        settings.flags = flags;
        layout.Prepare(settings, m_Vertices.data(), m_Vertices.size());
        uint32_t overrides = 0;
        fitted = layout.LayOut(overrides);
        errorFlags |= overrides & (kIgnoredSizeOverride | kIgnoredStyleOverride);
        if (bestFit && m < M)
        {
            if (fitted)
                m = G;
            else
                M = G - 1;
            G = (m + M + 1) / 2;
            continue;
        }
        break;
    }
    m_BestFitSize = G;
    const Rectf extents = layout.GetExtents();
    m_AnchoringWidth = request.sizeToText && request.horizontalOverflow == 1 ? extents.width : extentsWidth;
    m_AnchoringHeight = request.sizeToText && request.verticalOverflow == 1 ? extents.height : extentsHeight;

    const float W = m_AnchoringWidth, H = m_AnchoringHeight;
    const float px = FiniteOrZero(request.pivotX), py = FiniteOrZero(request.pivotY);
    const bool inGrid = request.anchor >= 0 && request.anchor <= 8;
    const int32_t row = inGrid ? request.anchor / 3 : -1;
    // The layout aligns lines to x = 0 by their left edge, centre or right edge, so the origin
    // goes to the same point of the rectangle. For anchor 4, a 100 x 40 rectangle, a centred pivot
    // and text 20 high from y = 0, x0 is 50 - 50 = 0 and y0 is 10 - 20 = -10; after the flip the
    // text spans y from 10 to -10.
    float x0 = !inGrid || column == 0 ? 0.0f : column == 1 ? W * 0.5f : W;
    float y0 = row == 0 ? -extents.y : row == 1 ? (H - extents.height) * 0.5f - extents.y : row == 2 ? H - (extents.y + extents.height) : 0.0f;
    x0 = std::floor(x0 - px * W + 0.5f);
    y0 = std::floor(y0 - (1.0f - py) * H + 0.5f);

    const size_t written = layout.GetVertexCount();
    m_Vertices.resize_initialized(written);
    for (TextVertex& v : m_Vertices)
    {
        v.position.x += x0;
        v.position.y = -(y0 + v.position.y);
    }
    const dynamic_array<Vector2f>& pens = layout.GetPenPositions();
    const dynamic_array<float>& advances = layout.GetAdvances();
    m_Characters.resize_uninitialized(pens.size());
    for (size_t i = 0; i < pens.size(); ++i)
    {
        m_Characters[i].cursorX = pens[i].x + x0;
        m_Characters[i].cursorY = -(y0 + pens[i].y);
        m_Characters[i].charWidth = advances[i];
    }
    m_Lines.assign(layout.GetLines().begin(), layout.GetLines().end());
    for (TextLineInfo& line : m_Lines)
        line.topY = -(line.topY + y0);
    m_VertexCount = static_cast<int32_t>(written);
    m_Valid = true;
    // The arrays are valid even when the text did not fit; only the return value tells.
    return fitted;
}
} // namespace TextRendering
