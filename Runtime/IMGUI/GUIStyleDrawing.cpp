// GUIStyle drawing: state selection, background and content, text-field cursor, selection and
// input-method underline, and the cursor position queries.
#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace
{
// Set by SetDefaultFont and tried before the cached built-in font, whose id is kept separately
// below.
int32_t g_DefaultFontOverride = 0;
int32_t g_DefaultFontID = 0;
[[maybe_unused]] const bool g_DefaultFontIDForgotten = RegisterRunTimeIDCache(&g_DefaultFontID);
bool g_DefaultFontMissingLogged = false;

enum StateIndex
{
    kNormal = 0,
    kHover = 1,
    kActive = 2,
    kFocused = 3,
    // Added to the four indices above for a control that is on: on and hovered is 4 + 1 = 5.
    kOnOffset = 4,
};

// Stored offsets may be negative; they are drawn as 0.
int32_t NonNegative(int32_t v)
{
    return v > 0 ? v : 0;
}

float NonNegative(float v)
{
    return v > 0.0f ? v : 0.0f;
}

ColorRGBAf Mul(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Halves only the alpha, so a disabled control fades but keeps its hue: alpha 0.8 becomes 0.4.
ColorRGBAf Disabled(ColorRGBAf c, const DisplayGUIState& state)
{
    if (state.enabled == 0)
        c.a *= 0.5f;
    return c;
}

// The id is resolved on each use, so a texture that has been destroyed, or an object of another
// type, counts as no texture instead of leaving a stale pointer.
Texture* ResolveTexture(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(&ClassType::Texture) ? static_cast<Texture*>(object) : nullptr;
}

bool HasBackground(const GUIStyleState& s)
{
    return ResolveTexture(s.background) != nullptr;
}

Vector2f ImageSize(const GUIContentRecord& content)
{
    if (Texture* image = ResolveTexture(content.image))
        return Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight()));
    return Vector2f(0.0f, 0.0f);
}

// Rects that don't overlap give a width or height of 0, never a negative one, so callers can test
// for an empty result.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return Rectf{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rectf Moved(const Rectf& r, Vector2f by)
{
    return Rectf{r.x + by.x, r.y + by.y, r.width, r.height};
}

// A fixed size of 0 or less means not fixed. Snapping comes last so that the fixed size is rounded
// together with the position.
Rectf FixedAndSnapped(const GUIStyle& style, Rectf rect)
{
    if (NonNegative(style.fixedWidth) != 0.0f)
        rect.width = style.fixedWidth;
    if (NonNegative(style.fixedHeight) != 0.0f)
        rect.height = style.fixedHeight;
    return GUIRoundRectToPixels(rect);
}

void DrawWhiteQuad(const Rectf& r, const ColorRGBAf& color)
{
    DrawGUITexture(r, kGUIWhiteTextureID, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, color, GUIMaterialKind::kTextureClip);
}

// The clip is set before the early return, so the display's visible rect is in force afterwards
// even when the look has no background.
void DrawBackground(const GUIStyle& style, const DisplayGUIState& state, const Rectf& rect, const GUIStyleState& look)
{
    SetGUIClipRect(state.clip.GetVisibleRect());
    if (!HasBackground(look))
        return;
    const ColorRGBAf color = Disabled(Mul(state.color, state.backgroundColor), state);
    const RectOffset& o = style.overflow;
    // Overflow grows the drawn rect outwards and leaves the control's own rect alone: x 10, width
    // 50, left 3 and right 4 draw from x 7 with width 57.
    const Rectf drawn{rect.x - NonNegative(o.left), rect.y - NonNegative(o.top), rect.width + NonNegative(o.left) + NonNegative(o.right),
        rect.height + NonNegative(o.top) + NonNegative(o.bottom)};
    const RectOffset& b = style.border;
    DrawGUITexture(drawn, look.background, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, NonNegative(b.left), NonNegative(b.right), NonNegative(b.top),
        NonNegative(b.bottom), color, GUIMaterialKind::kTextureClip);
}

void DrawText(const GUIStyle& style, const Rectf& textRect, const TextRendering::TextMeshGenerator& generator)
{
    TextRendering::Font* font = style.GetFont();
    // Rounded to whole pixels after the anchor is applied, since the anchor can put the text on a
    // fraction of a pixel.
    const Vector2f position = GUIRoundPointToPixels(generator.GetAnchorOffset(textRect));
    DrawGUIText(generator, position, font != nullptr ? font->GetTexture() : 0);
}

// Measures the text and the image first, lets CalcGUIContentRects place both, then draws each one
// that has a width. The text generator already carries the final colour, so the look's colour, the
// GUI tints and the disabled fade must be worked out before it is requested.
void DrawContent(const GUIStyle& style, DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, const GUIStyleState& look)
{
    const ColorRGBAf textColor = Disabled(Mul(Mul(look.textColor, state.color), state.contentColor), state);
    const ColorRGBAf imageColor = Disabled(Mul(state.color, state.contentColor), state);
    TextRendering::TextMeshGenerator* generator = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    if (style.imagePosition != 2 && content.HasText())
    {
        generator = style.GetTextGenerator(state, rect, content, &textColor);
        if (generator != nullptr)
            textSize = Vector2f(generator->GetRect().width, generator->GetRect().height);
    }
    Vector2f imageSize(0.0f, 0.0f);
    if (style.imagePosition != 3)
        imageSize = ImageSize(content);

    const Rectf padded = style.PaddedRect(rect);
    GUIContentRects rects = CalcGUIContentRects(padded, imageSize, textSize, style.imagePosition, style.alignment, style.contentOffset);
    rects.text = GUIRoundRectToPixels(rects.text);

    const float totalW = rects.total.x, totalH = rects.total.y;
    bool clipped = false;
    // The clip is narrowed only when the content is larger than the padded rect. Content that fits
    // keeps the display's visible rect, even if an offset moves it past the padding.
    if (style.textClipping == 1 && (padded.width < totalW || padded.height < totalH))
    {
        const Rectf clipRect = Intersect(Moved(padded, style.contentOffset + style.clipOffset), state.clip.GetVisibleRect());
        // Nothing would be visible. The narrower clip hasn't been set yet, so there is nothing to
        // put back.
        if (clipRect.width <= 0.0f || clipRect.height <= 0.0f)
            return;
        SetGUIClipRect(clipRect);
        clipped = true;
    }
    else
        SetGUIClipRect(state.clip.GetVisibleRect());

    if (generator != nullptr && rects.text.width != 0.0f)
        DrawText(style, rects.text, *generator);
    if (rects.image.width != 0.0f)
        DrawGUITexture(rects.image, content.image, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, imageColor, GUIMaterialKind::kTextureClip);
    // Puts back the display's clip, so the narrowed one doesn't cut off what is drawn next.
    if (clipped)
        SetGUIClipRect(state.clip.GetVisibleRect());
}

// The clip used by cursor and selection drawing: the visible rect, narrowed to the shifted padded
// rect when the style clips.
Rectf CursorClip(const GUIStyle& style, const DisplayGUIState& state, const Rectf& rect, bool& clipping)
{
    clipping = style.textClipping == 1;
    if (!clipping)
        return state.clip.GetVisibleRect();
    return Intersect(Moved(style.PaddedRect(rect), style.contentOffset + style.clipOffset), state.clip.GetVisibleRect());
}

// Equal positions draw a one-pixel cursor, different ones a selection. The two may come in either
// order, as when text is selected backwards; min and max sort them. A disabled control shows
// neither.
void DrawCursorOrSelection(const GUIStyle& style, DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, int32_t a,
    int32_t b, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    if (state.enabled == 0)
        return;
    const float h = style.GetLineHeight();
    bool clipping = false;
    const Rectf clip = CursorClip(style, state, rect, clipping);
    SetGUIClipRect(clip);
    if (a == b)
    {
        Vector2f p = style.GetCursorPixelPosition(state, rect, content, a) - style.clipOffset;
        // A cursor after the last character can land on the right edge, which is outside the rect.
        // With x 0 and width 100 it moves from 100 to 99 and stays inside.
        if (a == content.text.length() && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawWhiteQuad(Rectf{p.x, p.y, 1.0f, h}, Mul(cursorColor, state.color));
    }
    else
    {
        const ColorRGBAf color = Mul(selectionColor, state.color);
        const Vector2f s = style.GetCursorPixelPosition(state, rect, content, std::min(a, b)) - style.clipOffset;
        const Vector2f e = style.GetCursorPixelPosition(state, rect, content, std::max(a, b)) - style.clipOffset;
        if (s.y == e.y)
            DrawWhiteQuad(Rectf{s.x, s.y, e.x - s.x + 1.0f, h}, color);
        else
        {
            // A selection over several lines takes up to three quads: the rest of the first line,
            // the full-width lines between, and the start of the last line. With line height 20,
            // start (30, 10), end (50, 50) and a rect from x 5 with width 100, they cover x 30 to
            // 105 at y 10, the whole width from y 30 for a height of 20, and x 5 to 51 at y 50.
            // For two adjacent lines the middle quad has height 0.
            const Rectf c = clipping ? clip : style.PaddedRect(rect);
            DrawWhiteQuad(Rectf{s.x, s.y, c.x + c.width - s.x, h}, color);
            DrawWhiteQuad(Rectf{c.x, s.y + h, c.width, e.y - s.y - h}, color);
            // A selection that ends at the very start of a line has nothing to mark there; without
            // this test the extra pixel of width would still show.
            if (e.x != c.x)
                DrawWhiteQuad(Rectf{c.x, e.y, e.x - c.x + 1.0f, h}, color);
        }
    }
    if (clipping)
        SetGUIClipRect(state.clip.GetVisibleRect());
}

void DrawCompositionUnderline(const GUIStyle& style, DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, int32_t a,
    int32_t b, const GUIStyleState& look)
{
    if (state.enabled == 0)
        return;
    Rectf c = state.clip.GetVisibleRect();
    SetGUIClipRect(c);
    if (style.textClipping == 1)
    {
        c = Moved(Intersect(style.PaddedRect(rect), state.clip.GetVisibleRect()), style.contentOffset + style.clipOffset);
        SetGUIClipRect(c);
    }
    const ColorRGBAf color = Mul(Mul(look.textColor, state.color), state.contentColor);
    const float h = style.GetLineHeight();
    // The line is 3% of the line height but at least one pixel, and its lower edge sits at 95% of
    // the line. Height 20 gives thickness 1 at offset 18; height 40 gives 1.2 at 36.8.
    const float thickness = std::max(0.03f * h, 1.0f);
    const float offset = 0.95f * h - thickness;
    const Vector2f s = style.GetCursorPixelPosition(state, rect, content, std::min(a, b)) - style.clipOffset;
    const Vector2f e = style.GetCursorPixelPosition(state, rect, content, std::max(a, b)) - style.clipOffset;
    float x = s.x, y = s.y;
    // Bounded by the line count between the two positions, whatever the line height.
    const float step = std::max(std::ceil(h), 1.0f);
    // Each pass underlines one line up to the right edge, and the next starts at the left edge.
    // The small tolerance keeps a rounding difference in y from adding a line. With y from 0 to 40
    // and step 20, the loop draws at 0 and 20 and the call after it draws the last line at 40.
    while (y < e.y - 0.01f)
    {
        DrawWhiteQuad(Rectf{x, y + offset, c.x + c.width - x + 1.0f, thickness}, color);
        y += step;
        x = c.x;
    }
    DrawWhiteQuad(Rectf{x, y + offset, e.x - x + 1.0f, thickness}, color);
}
} // namespace

// Picks the look by priority, with later tests overriding earlier ones: hover, then focus, then
// active, then disabled. A look counts only if its background texture resolves, so a style that
// defines just a normal look uses it in every state. The result indexes `states` for both the
// background and the text colour.
int GUIStyle::SelectState(const DisplayGUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const int base = on ? kOnOffset : 0;
    const GUIStyleState& hover = states[base + kHover];
    const GUIStyleState& focused = states[base + kFocused];
    const GUIStyleState& active = states[base + kActive];
    int c = -1;
    if (isHover && HasBackground(hover))
        c = base + kHover;
    if (hasKeyboardFocus)
    {
        if (HasBackground(focused))
            c = base + kFocused;
        else if (HasBackground(hover))
            c = base + kHover;
    }
    // Pressing alone isn't enough: the active look also needs hover, so it goes away when hover
    // does.
    if (isHover && isActive && HasBackground(active))
        c = base + kActive;
    const bool disabled = state.enabled == 0;
    if (disabled)
        c = base + kNormal;
    if (!on)
        return c < 0 || !HasBackground(states[c]) ? kNormal : c;
    if (c < 0 || !HasBackground(states[c]) || disabled)
        c = kOnOffset + kNormal;
    // The on looks fall back in two steps: to index 4, then to index 0 if that has no background
    // either. A style without on looks therefore draws an on control like an off one.
    if (!HasBackground(states[c]))
        c = kNormal;
    return c;
}

Rectf GUIStyle::PaddedRect(const Rectf& r) const
{
    // The result can have a negative size: width 10 with 8 of padding on both sides gives -6.
    // Callers that need a real area clamp it themselves.
    const float l = static_cast<float>(NonNegative(padding.left)), rt = static_cast<float>(NonNegative(padding.right));
    const float t = static_cast<float>(NonNegative(padding.top)), b = static_cast<float>(NonNegative(padding.bottom));
    return Rectf{r.x + l, r.y + t, r.width - l - rt, r.height - t - b};
}

void GUIStyle::Draw(DisplayGUIState& state, Rectf rect, const GUIContentRecord& content, bool isHover, bool isActive, bool on,
    bool hasKeyboardFocus) const
{
    rect = FixedAndSnapped(*this, rect);
    // Turning hover off for all displays also removes the active look, because SelectState
    // requires both.
    const int index = SelectState(state, isHover && state.shared->hoverAllowed, isActive, on, hasKeyboardFocus);
    DrawBackground(*this, state, rect, states[index]);
    DrawContent(*this, state, rect, content, states[index]);
}

void GUIStyle::DrawWithControlID(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, int32_t id, bool on) const
{
    const Vector2f m = state.Event().m_MousePosition;
    // The right and bottom edges are excluded, so two controls that touch never both contain the
    // pointer.
    const bool inside = m.x >= rect.x && m.x < rect.x + rect.width && m.y >= rect.y && m.y < rect.y + rect.height;
    const int32_t hot = state.shared->hotControl;
    bool isHover = false;
    if (inside && state.clip.IsMouseInClip())
    {
        // Set for a control under the pointer even if another control is hot and this one won't
        // show hover.
        state.mouseUsed = 1;
        // While some control is hot, only that one may show hover; 0 means none is hot.
        isHover = id == hot || hot == 0;
    }
    const bool enabled = state.enabled != 0;
    const bool isActive = id == hot && inside && enabled;
    const bool hasKeyboardFocus = id == state.keyboardControl && enabled && state.keyboardFocusVisible != 0;
    Draw(state, rect, content, isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::DrawWithTextSelection(DisplayGUIState& state, Rectf rect, const GUIContentRecord& content, bool isHover, bool isActive, bool on,
    bool hasKeyboardFocus, bool drawSelectionAsComposition, int32_t firstPos, int32_t lastPos, const ColorRGBAf& cursorColor,
    const ColorRGBAf& selectionColor) const
{
    rect = FixedAndSnapped(*this, rect);
    const int index = SelectState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(*this, state, rect, states[index]);
    // The selection goes between background and content, so the text is drawn over the highlight
    // and stays readable.
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawCompositionUnderline(*this, state, rect, content, firstPos, lastPos, states[index]);
            // Passing the same position twice asks for a plain cursor, here at the end of the
            // underlined range.
            DrawCursorOrSelection(*this, state, rect, content, lastPos, lastPos, cursorColor, selectionColor);
        }
        else
            DrawCursorOrSelection(*this, state, rect, content, firstPos, lastPos, cursorColor, selectionColor);
    }
    DrawContent(*this, state, rect, content, states[index]);
}

void GUIStyle::DrawCursor(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, int32_t index, const ColorRGBAf& color) const
{
    if (state.enabled == 0)
        return;
    // GetCursorPixelPosition adds the clip offset. Taking it off leaves the content offset alone,
    // which is also what moves the drawn text.
    const Vector2f p = GetCursorPixelPosition(state, rect, content, index) - clipOffset;
    DrawWhiteQuad(Rectf{p.x, p.y, 1.0f, GetLineHeight()}, Mul(color, state.color));
}

// Shrinks the image to the room left, measures both parts together, anchors that block in the rect
// and then places each part inside it. Take a 100 x 20 rect, a 64 x 64 image on the left, text 50
// x 16 and anchor 4. The scale is min(20 / 64, 50 / 64) = 0.3125, so the image is 20 x 20 and the
// block 70 x 20. It starts at x 15, with the image at 15 and the text at 36, y 2.
GUIContentRects CalcGUIContentRects(const Rectf& r, Vector2f imageSize, Vector2f textSize, int32_t p, int32_t anchor, Vector2f o)
{
    GUIContentRects out;
    float iw = imageSize.x, ih = imageSize.y;
    const float tw = textSize.x, th = textSize.y;
    float k = 1.0f;
    if (iw > 0.0f && ih > 0.0f)
    {
        switch (p)
        {
            case 0: k = std::clamp(std::min(r.height / ih, (r.width - tw) / iw), 0.0f, 1.0f); break;
            case 1: k = std::clamp(std::min(r.width / iw, (r.height - th) / ih), 0.0f, 1.0f); break;
            case 2: k = std::min({r.height / ih, r.width / iw, 1.0f}); break;
            default: break;
        }
        if (p >= 0 && p <= 2)
        {
            // Text wider than the rect makes the room for the image negative. The scale then stops
            // at 0, the image gets no width and isn't drawn. An image is never enlarged, since the
            // scale is at most 1.
            k = std::max(k, 0.0f);
            iw = std::floor(iw * k + 0.5f);
            ih = std::floor(ih * k + 0.5f);
        }
    }
    float W = 0.0f, H = 0.0f;
    switch (p)
    {
        case 0: W = iw + tw; H = std::max(ih, th); break;
        case 1: W = std::max(iw, tw); H = ih + th; break;
        case 2: W = iw; H = ih; break;
        case 3: W = tw; H = th; break;
        // An unknown image position returns with everything at zero, so nothing is drawn and the
        // total stays 0.
        default: return out;
    }
    // Anchors run row by row from the top left: anchor 5 is the middle row, right column, so 0.5
    // down and 1.0 across. An anchor out of range acts as the top left.
    static const float kVertical[9] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};
    static const float kHorizontal[9] = {0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f};
    out.total = Vector2f(W, H);
    const float fv = anchor >= 0 && anchor < 9 ? kVertical[anchor] : 0.0f;
    const float fh = anchor >= 0 && anchor < 9 ? kHorizontal[anchor] : 0.0f;
    // For a block larger than the rect the difference is negative, so a centred block sticks out
    // equally on both sides.
    const float x = o.x + r.x + fh * (r.width - W);
    const float y = o.y + r.y + fv * (r.height - H);
    Rectf image{0.0f, 0.0f, 0.0f, 0.0f}, text{0.0f, 0.0f, 0.0f, 0.0f};
    switch (p)
    {
        case 0:
            image = Rectf{x, y + (H - ih) * 0.5f, iw, ih};
            text = Rectf{iw > 0.0f ? x + iw + 1.0f : x, y + (H - th) * 0.5f, tw, th};
            break;
        case 1:
            image = Rectf{std::floor(x + (W - iw) * 0.5f + 0.5f), y, iw, ih};
            text = Rectf{x + (W - tw) * 0.5f, y + ih, tw, th};
            break;
        case 2: image = Rectf{std::floor(x + (W - iw) * 0.5f + 0.5f), y, iw, ih}; break;
        default: text = Rectf{x, y, tw, th}; break;
    }
    // A part without width keeps an all-zero rect, which is the test DrawContent uses to skip it.
    if (image.width > 0.0f)
        out.image = image;
    if (text.width > 0.0f)
        out.text = text;
    return out;
}

TextRendering::Font* GUIStyle::GetFont() const
{
    // An id that no longer resolves, or resolves to something other than a font, falls through to
    // the next candidate instead of failing.
    for (int32_t id : {font, g_DefaultFontOverride})
        if (id != 0)
            if (Object* object = Object::IDToPointer(id))
                if (object->IsDerivedFrom(&ClassType::Font))
                    return static_cast<TextRendering::Font*>(object);
    if (g_DefaultFontID != 0)
        if (Object* object = Object::IDToPointer(g_DefaultFontID))
            if (object->IsDerivedFrom(&ClassType::Font))
                return static_cast<TextRendering::Font*>(object);
    if (TextRendering::Font* builtin = TextRendering::GetBuiltinFont())
    {
        g_DefaultFontID = builtin->GetInstanceID();
        return builtin;
    }
    // Styles may ask for a font many times a frame, so the failure is logged once until
    // ClearGUIMaterials resets the flag.
    if (!g_DefaultFontMissingLogged)
    {
        LogString("Couldn't load default font or font material!");
        g_DefaultFontMissingLogged = true;
    }
    return nullptr;
}

void GUIStyle::SetDefaultFont(int32_t fontInstanceID)
{
    g_DefaultFontOverride = fontInstanceID;
}

float GUIStyle::GetLineHeight() const
{
    TextRendering::Font* f = GetFont();
    if (f == nullptr)
        return 0.0f;
    // Scales the font's spacing by the requested size, capped at 500. A font of size 16 with
    // spacing 18 gives 36 at style size 32. Without a style size, or for a font of size 0, the
    // spacing is used as it is, which also avoids dividing by 0.
    if (fontSize > 0 && f->m_FontSize != 0)
        return f->m_LineSpacing * static_cast<float>(std::min(fontSize, 500)) / static_cast<float>(f->m_FontSize);
    return f->m_LineSpacing;
}

TextRendering::TextMeshGenerator* GUIStyle::GetTextGenerator(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content,
    const ColorRGBAf* color) const
{
    TextRendering::ITextRendering* text = GetITextRendering();
    if (text == nullptr || imagePosition == 2)
        return nullptr;
    TextRendering::Font* f = GetFont();
    if (f == nullptr)
        return nullptr;
    // Drawing passes the colour of the chosen look. Measuring and cursor queries pass none and get
    // the normal look's colour, with the same tints and fade.
    const ColorRGBAf c = color != nullptr ? *color : Disabled(Mul(Mul(states[kNormal].textColor, state.color), state.contentColor), state);
    float wrapWidth = 0.0f;
    if (wordWrap)
    {
        const Rectf padded = GUIRoundRectToPixels(PaddedRect(rect));
        wrapWidth = padded.width;
        if (imagePosition == 0)
        {
            const Vector2f image = ImageSize(content);
            // An image on the left takes width from the text. The text's width isn't known yet, so
            // the image is scaled against the whole padded rect: 100 x 20 with a 64 x 64 image
            // gives 20 pixels for the image and wraps at 80.
            if (image.x > 0.0f && image.y > 0.0f)
                wrapWidth -= std::floor(image.x * std::clamp(std::min(padded.height / image.y, padded.width / image.x), 0.0f, 1.0f) + 0.5f);
        }
        wrapWidth = std::max(wrapWidth, 0.0f);
    }
    // The last argument combines the display's pixel density with the clip stack's scale: 2 pixels
    // per point under a scale of 1.5 gives 3.
    return text->GetTextMeshGenerator(content.text.data(), content.text.length(), *f, alignment, 3, richText, 1, ColorRGBA32(c), NonNegative(fontSize),
        fontStyle, wrapWidth, 16.0f, 1.0f, state.pixelsPerPoint * state.clip.GetScale());
}

// Returns (0, 0) when there is no text module, no font, or the style shows only the image. Callers
// can't tell that from a real position at the origin.
Vector2f GUIStyle::GetCursorPixelPosition(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, int32_t index) const
{
    TextRendering::ITextRendering* text = GetITextRendering();
    TextRendering::TextMeshGenerator* generator = text != nullptr ? GetTextGenerator(state, rect, content) : nullptr;
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    return text->GetCursorPosition(*generator, PaddedRect(rect), index) + contentOffset + clipOffset;
}

int32_t GUIStyle::GetCursorStringIndex(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, Vector2f point) const
{
    TextRendering::ITextRendering* text = GetITextRendering();
    TextRendering::TextMeshGenerator* generator = text != nullptr ? GetTextGenerator(state, rect, content) : nullptr;
    if (generator == nullptr)
        return 0;
    // The reverse of GetCursorPixelPosition: both offsets added there are taken off the point
    // before the lookup, so a position it returned leads back to the same place in the text.
    return text->GetCursorIndexAtPosition(*generator, PaddedRect(rect), point - contentOffset - clipOffset);
}

void ClearGUIMaterials()
{
    // The materials go first because they refer to the clip texture, which is released after them.
    // Clearing the font ids and the logged flag makes the next GetFont call search again and lets
    // it report a failure again.
    ReleaseGUIMaterials();
    ResetGUIDrawingMessages();
    ReleaseGUIClipTexture();
    g_DefaultFontID = 0;
    g_DefaultFontOverride = 0;
    g_DefaultFontMissingLogged = false;
}
