// The immediate-mode GUI's style record: a name, eight state looks, the four edge offsets, the
// font and the text and layout settings a control is drawn with. The managed style object holds a
// pointer to one. A plain value (copying copies every member, the name included); one thread at a
// time.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class DisplayGUIState;
struct GUIContentRecord;
namespace TextRendering
{
class Font;
class TextMeshGenerator;
}

// How a control looks in one state: a background texture (instance id, 0 for none) and the
// colour of its text.
struct GUIStyleState
{
    int32_t background = 0;
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};

    bool operator==(const GUIStyleState& o) const { return background == o.background && textColor == o.textColor; }
};

struct GUIStyle
{
    static constexpr int kStateCount = 8;

    core::string name;
    // m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused.
    GUIStyleState states[kStateCount];
    RectOffset border;
    RectOffset margin;
    RectOffset padding;
    RectOffset overflow;
    int32_t font = 0; // instance id, 0 for none
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t textClipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset{0.0f, 0.0f};
    Vector2f clipOffset{0.0f, 0.0f}; // set from script, never stored
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    bool stretchWidth = true;
    bool stretchHeight = false;

    // Drawing and measuring, with the display state `state` (colours, enabled, hover, clip) and
    // rects in the current local GUI coordinates; main thread.
    void Draw(DisplayGUIState& state, Rectf rect, const GUIContentRecord& content, bool isHover, bool isActive, bool on,
        bool hasKeyboardFocus) const;
    void DrawWithControlID(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, int32_t id, bool on) const;
    void DrawWithTextSelection(DisplayGUIState& state, Rectf rect, const GUIContentRecord& content, bool isHover, bool isActive, bool on,
        bool hasKeyboardFocus, bool drawSelectionAsComposition, int32_t firstPos, int32_t lastPos, const ColorRGBAf& cursorColor,
        const ColorRGBAf& selectionColor) const;
    void DrawCursor(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, int32_t index, const ColorRGBAf& color) const;
    /// The state index (0 to 7) a control is drawn with.
    int SelectState(const DisplayGUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    Vector2f GetCursorPixelPosition(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, int32_t index) const;
    int32_t GetCursorStringIndex(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, Vector2f point) const;
    float GetLineHeight() const;
    /// The style's font, else the default override, else the built-in font; null when none resolves.
    TextRendering::Font* GetFont() const;
    /// The cached generator of the content's text in the rect, or null (no text module, image only).
    TextRendering::TextMeshGenerator* GetTextGenerator(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content,
        const ColorRGBAf* color = nullptr) const;
    /// The padded rect (padding of a negative size counts as 0).
    Rectf PaddedRect(const Rectf& rect) const;

    Vector2f CalcSizeWithConstraints(DisplayGUIState& state, const GUIContentRecord& content, Vector2f constraints) const;
    float CalcHeight(DisplayGUIState& state, const GUIContentRecord& content, float width) const;
    /// Leaves both outputs as passed when there is no text module (unless the width is fixed).
    void CalcMinMaxWidth(DisplayGUIState& state, const GUIContentRecord& content, float& minWidth, float& maxWidth) const;

    /// The default font override (instance id, 0 for none) of every style without a font.
    static void SetDefaultFont(int32_t fontInstanceID);
};

/// Where the image and the text of a content go inside content rect `r`; a rect of zero width
/// means none. `imagePosition` 0 left, 1 above, 2 image only, 3 text only; `anchor` 0 to 8.
struct GUIContentRects
{
    Rectf image{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf text{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f total{0.0f, 0.0f}; // the laid-out width and height of both
};
GUIContentRects CalcGUIContentRects(const Rectf& r, Vector2f imageSize, Vector2f textSize, int32_t imagePosition, int32_t anchor,
    Vector2f offset);

/// Drops the cached GUI materials, clip texture and default font id (runtime clean-up).
void ClearGUIMaterials();

class Texture2D;
/// The 16 x 16 clip texture "OndrelGUIClip" (alpha 255 inside, 0 on its one-texel border), made on
/// first use; null when it cannot be made.
Texture2D* GetGUIClipTexture();
void ReleaseGUIClipTexture();
