// OndrelEngine.GUIStyle: the managed wrapper of one engine style record, through which controls
// are drawn and measured; it caches views of the record's states and edge offsets, and adds the
// rounded line height, whether the height follows the width, the blinking text cursor and the
// argument record of selection drawing. OndrelEngine.GUIStyleState: one state (background and
// text colour), either a view into a style's record (which keeps that style alive, so the record
// outlives every view) or a standalone record it owns. OndrelEngine.GUISettings: the text cursor
// and selection settings a skin carries. Main thread; finalizers only free their own records.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/OwnedNativeWrapper.h"
#include "Managed/OndrelEngine/CoreModule/RectOffset.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIContent.h"
#include "Managed/OndrelEngine/TextRenderingModule/Font.h"

namespace OndrelEngine
{
class GUIStyle;

class GUIStyleState : public OwnedNativeBase
{
    MR_CLASS(GUIStyleState, mr::Object)
public:
    mr::Ref<GUIStyle> ownerStyle;    // the style whose record holds this state; null: standalone
    mr::Ref<Texture2D> backgroundRef; // keeps the background last read or set referenced

    // A standalone state (no background, opaque black text).
    void ctor();
    // A view of the state at `statePointer` inside `owner`'s record; no engine call.
    void ctor(mr::Ref<GUIStyle> owner, mr::IntPtr statePointer);
    static mr::Ref<GUIStyleState> FromStylePointer(mr::Ref<GUIStyle> owner, mr::IntPtr statePointer);
    // Frees a standalone state's record; a view leaves its style's record alone.
    void Finalize() override;

    // Read from the record every time.
    mr::Ref<Texture2D> get_backgroundTexture() { return GetBackgroundInternal(); }
    void set_backgroundTexture(mr::Ref<Texture2D> value);

    void Init();
    void Cleanup();
    void SetBackgroundInternal(mr::Ref<Texture2D> value);
    mr::Ref<Texture2D> GetBackgroundInternal();
};

class GUISettings : public mr::Object
{
    MR_CLASS(GUISettings, mr::Object)
public:
    bool wordOnDoubleClick;
    bool paragraphOnTripleClick;
    Color cursorColorSetting;
    float cursorFlashSetting; // negative: the engine's blink period
    Color selectionColorSetting;

    void ctor();
    Color get_cursorColor() { return cursorColorSetting; }
    // Seconds per blink cycle: the setting when 0 or more, else the engine's.
    float get_cursorFlashSpeed() { return cursorFlashSetting >= 0.0f ? cursorFlashSetting : Internal_GetCursorFlashSpeed(); }
    Color get_selectionColor() { return selectionColorSetting; }
    bool get_doubleClickSelectsWord() { return wordOnDoubleClick; }
    bool get_tripleClickSelectsLine() { return paragraphOnTripleClick; }

    static float Internal_GetCursorFlashSpeed();
};

// The argument record of a text draw with selection, read by the engine through its address.
struct Internal_DrawWithTextSelectionArguments
{
    mr::IntPtr targetStyle;
    Rect position;
    int32_t firstSelected;
    int32_t lastSelected;
    Color cursorTint;
    Color selectionTint;
    int32_t hover;
    int32_t active;
    int32_t on; // always 0
    int32_t keyboardFocus;
    int32_t asComposition;
};

// Image position 2 draws the image only.
enum class ImagePosition : int32_t
{
    ImageLeft = 0,
    ImageAbove = 1,
    ImageOnly = 2,
    TextOnly = 3,
};

class GUIStyle : public OwnedNativeBase
{
    MR_CLASS(GUIStyle, mr::Object)
public:
    static constexpr int32_t kStateCount = 8;
    static constexpr int32_t kOffsetCount = 4;

    // Cached views of the record's states (index 0 "m_Normal" … 7 "m_OnFocused") and offsets
    // (0 border, 1 margin, 2 padding, 3 overflow), null until first asked.
    mr::Ref<GUIStyleState> m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    mr::Ref<RectOffset> m_Border, m_Margin, m_Padding, m_Overflow;

private:
    struct Statics
    {
        bool drawKeyboardFocus;
        mr::Ref<GUIStyle> emptyStyleInstance;
    };
    MR_STATICS(Statics)

public:
    static void cctor() { StaticsStorage().drawKeyboardFocus = true; }
    void ctor();
    void ctor(mr::Ref<GUIStyle> other);
    void Finalize() override;

    // The shared plain style, made on first use.
    static mr::Ref<GUIStyle> get_emptyStyle();
    static bool get_drawKeyboardFocus() { return S().drawKeyboardFocus; }
    static void set_drawKeyboardFocus(bool value) { S().drawKeyboardFocus = value; }

    mr::String get_name();
    mr::Ref<GUIStyleState> get_normalState() { return StateView(0); }
    mr::Ref<GUIStyleState> get_onNormalState() { return StateView(4); }
    mr::Ref<RectOffset> get_marginOffset() { return OffsetView(1); }
    mr::Ref<RectOffset> get_paddingOffset() { return OffsetView(2); }
    mr::Ref<Font> get_styleFont() { return GetFontInternal(); }
    // The engine's line height rounded to a whole number, halves to even.
    float get_roundedLineHeight();
    static float RoundHalfToEven(float value);
    // True when the height is not fixed, the text wraps and the style draws text.
    bool get_heightFollowsWidth();

    ImagePosition get_imagePosition();
    bool get_wordWrap();
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    void set_Internal_clipOffset(Vector2 value);
    float get_fixedWidth();
    float get_fixedHeight();
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_fontSize(int32_t value);

    // Draws the style for a control; null content is logged and draws nothing.
    void DrawContent(Rect position, mr::Ref<GUIContent> content, int32_t controlID, bool on);
    void DrawContent(Rect position, mr::Ref<GUIContent> content, int32_t controlID) { DrawContent(position, content, controlID, false); }
    // The text cursor at a character, in a repaint event only; hidden half of each blink period.
    void DrawCursorMark(Rect position, mr::Ref<GUIContent> content, int32_t controlID, int32_t characterIndex);
    void DrawSelectedText(Rect position, mr::Ref<GUIContent> content, bool active, bool keyboardFocus, int32_t firstSelected, int32_t lastSelected,
        bool asComposition);
    void DrawSelectedText(Rect position, mr::Ref<GUIContent> content, int32_t controlID, int32_t firstSelected, int32_t lastSelected, bool asComposition);
    void DrawSelectedText(Rect position, mr::Ref<GUIContent> content, int32_t controlID, int32_t firstSelected, int32_t lastSelected)
    {
        DrawSelectedText(position, content, controlID, firstSelected, lastSelected, false);
    }
    Vector2 GetCursorPixel(Rect position, mr::Ref<GUIContent> content, int32_t characterIndex);
    int32_t GetCursorIndex(Rect position, mr::Ref<GUIContent> content, Vector2 pixel);
    Vector2 MeasureSize(mr::Ref<GUIContent> content);
    // Limits: maximum width and height, 0 meaning no limit.
    Vector2 MeasureSizeWithLimits(mr::Ref<GUIContent> content, Vector2 limits);
    float MeasureHeight(mr::Ref<GUIContent> content, float width);
    void MeasureWidthRange(mr::Ref<GUIContent> content, float& minWidth, float& maxWidth);
    mr::String Describe();
    mr::String ToString() override { return Describe(); }

    // The cursor's colour now under the current skin's settings (transparent while blinked off).
    static Color CursorColorNow();
    // The selection record DrawSelectedText hands the engine, for the given event state.
    Internal_DrawWithTextSelectionArguments MakeSelectionArguments(Rect position, bool active, bool keyboardFocus, int32_t firstSelected,
        int32_t lastSelected, bool asComposition);

    void Init();
    void InitCopy(mr::Ref<GUIStyle> other);
    void Cleanup();
    static void GetStyleStatePtr(mr::Ref<GUIStyle> self, int32_t index, mr::IntPtr& result);
    static void GetRectOffsetPtr(mr::Ref<GUIStyle> self, int32_t kind, mr::IntPtr& result);
    static float Internal_GetLineHeight(mr::IntPtr style);
    mr::Ref<Font> GetFontInternal();
    static void SetDefaultFont(mr::Ref<Font> font);
    static void Internal_Draw2(mr::IntPtr style, Rect& position, mr::Ref<GUIContent> content, int32_t controlID, bool on);
    static float Internal_GetCursorFlashOffset();
    static void Internal_DrawCursor(mr::IntPtr style, Rect& position, mr::Ref<GUIContent> content, int32_t index, Color& color);
    static void Internal_DrawWithTextSelection(mr::Ref<GUIContent> content, Internal_DrawWithTextSelectionArguments& arguments);
    static void Internal_GetCursorPixelPosition(mr::IntPtr style, Rect& position, mr::Ref<GUIContent> content, int32_t index, Vector2& result);
    static int32_t Internal_GetCursorStringIndex(mr::IntPtr style, Rect& position, mr::Ref<GUIContent> content, Vector2& pixel);
    static void Internal_CalcSize(mr::IntPtr style, mr::Ref<GUIContent> content, Vector2& result);
    static void Internal_CalcSizeWithConstraints(mr::IntPtr style, mr::Ref<GUIContent> content, Vector2& limits, Vector2& result);
    static float Internal_CalcHeight(mr::IntPtr style, mr::Ref<GUIContent> content, float width);
    static void Internal_CalcMinMaxWidth(mr::IntPtr style, mr::Ref<GUIContent> content, float& minWidth, float& maxWidth);

private:
    mr::Ref<GUIStyleState> StateView(int32_t index);
    mr::Ref<RectOffset> OffsetView(int32_t kind);
};
} // namespace OndrelEngine
