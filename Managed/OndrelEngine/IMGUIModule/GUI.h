// OndrelEngine.GUI: what a script draws inside its GUI callback. The current colour, skin and
// changed flag; labels, buttons, textures scaled to their rectangle, horizontal sliders, groups
// (clipped sub-areas) and windows; a button placed by the automatic layout; the window-function
// call the engine's window list makes by name; naming and focusing controls. Drawing and
// interaction are the engine's; this side picks styles from the current skin, checks that it runs
// inside a GUI callback (ArgumentException otherwise) and prepares the arguments. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Graphics.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIContent.h"
#include "Managed/OndrelEngine/IMGUIModule/IMGUIModuleAssembly.h"
#include "Managed/OndrelEngine/IMGUIModule/LayoutEntry.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace OndrelEngine
{
class GUISkin;

// How a texture fills its rectangle.
enum class ScaleMode : int32_t
{
    TextureScaleStretch = 0,
    TextureScaleCrop = 1,
    TextureScaleFit = 2,
};

class GUI : public mr::Object
{
    MR_CLASS(GUI, mr::Object)
public:
    // A window's contents, given the window's id.
    class WindowFunction : public mr::Delegate<void(int32_t)>
    {
        MR_CLASS(WindowFunction, System::MulticastDelegate)
    };

private:
    struct Statics
    {
        int32_t s_TouchKeyboardField; // the text field owning the on-screen keyboard; -1 none
        int32_t s_SliderHint;
        int32_t s_GroupHint;
        int32_t s_RepeatSide;      // side of the last repeating slider step: 0 none, 1 after the thumb, -1 before
        int64_t s_NextRepeatTime;  // when a repeating slider step may fire next, in repeat-clock milliseconds
        mr::Ref<GUISkin> s_CurrentSkin;
        bool s_DefaultSkinPending; // the pass's default skin is looked up when first asked for
    };
    MR_STATICS(Statics)

public:
    static void cctor();

    static Color get_color();
    static void set_color(Color value);
    static bool get_changed();
    static void set_changed(bool value);

    static mr::Ref<GUISkin> GetCurrentSkin();
    // A pass starts on the default skin, found when a control first asks for the current skin:
    // a GUI method that asks for none needs no skin to ship.
    static void UseDefaultSkin();
    static void SetCurrentSkin(mr::Ref<GUISkin> skin);
    // A null or destroyed skin takes the default skin (which may be null when none ships); the
    // skin becomes the styles' default font source and the skin-changed callback runs.
    static void ApplySkin(mr::Ref<GUISkin> skin);

    static void ShowLabel(Rect position, mr::String text);
    static void ShowLabel(Rect position, mr::String text, mr::Ref<GUIStyle> style);
    static void ShowLabel(Rect position, mr::Ref<GUIContent> content, mr::Ref<GUIStyle> style);
    static bool ShowButton(Rect position, mr::String text);
    static bool ShowButton(Rect position, mr::Ref<Texture> image);
    static bool ShowButton(Rect position, mr::Ref<GUIContent> content, mr::Ref<GUIStyle> style);

    static void PaintTexture(Rect position, mr::Ref<Texture> image);
    static void PaintTexture(Rect position, mr::Ref<Texture> image, ScaleMode scaleMode);
    static void PaintTexture(Rect position, mr::Ref<Texture> image, ScaleMode scaleMode, bool alphaBlend);
    static void PaintTexture(Rect position, mr::Ref<Texture> image, ScaleMode scaleMode, bool alphaBlend, float imageAspect);
    // Only in a repaint: the texture drawn by the scaling rule in the colour, with border widths
    // and corner radii (both zero: the blend or blit material; otherwise the rounded one).
    static void PaintTexture(Rect position, mr::Ref<Texture> image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color,
        Vector4 borderWidths, Vector4 cornerRadii);
    // The destination and texture-coordinate rectangles of a scaling mode; false (both unset)
    // for another mode, and for a crop or fit that would not be finite (nothing is drawn then).
    static bool ComputeScaledTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, Rect& destination, Rect& source);
    // The material PaintTexture draws with for these widths and radii.
    static mr::Ref<Material> DrawMaterialFor(bool alphaBlend, Vector4 borderWidths, Vector4 cornerRadii);

    static float ShowHorizontalSlider(Rect position, float value, float leftValue, float rightValue);
    static float RunSlider(Rect position, float value, float size, float start, float end, mr::Ref<GUIStyle> slider, mr::Ref<GUIStyle> thumb,
        bool horizontal, int32_t id);

    // A clipped sub-area; an empty content with the empty style draws nothing and takes no pointer.
    static void OpenGroup(Rect position);
    static void OpenGroup(Rect position, mr::Ref<GUIContent> content, mr::Ref<GUIStyle> style);
    static void CloseGroup();

    static Rect ShowWindow(int32_t id, Rect clientRect, mr::Ref<WindowFunction> function, mr::String text);
    static Rect RunWindow(int32_t id, Rect clientRect, mr::Ref<WindowFunction> function, mr::Ref<GUIContent> title, mr::Ref<GUIStyle> style,
        mr::Ref<GUISkin> skin, bool forceRectOnLayout);
    // Called by the engine's window list: the window's layout record and root group, its skin,
    // its function; the caller's skin is current again afterwards, also when the function raised.
    static void CallWindowDelegate(mr::Ref<mr::Object> function, int32_t id, int32_t instanceID, mr::Ref<mr::Object> skin, int32_t forceRect,
        float width, float height, mr::Ref<mr::Object> style);

    // A button placed by the automatic layout.
    static bool LayoutButton(mr::String text, LayoutOptions options);

    // A single-line text field and a multi-line text area: the edited text back (cut to maxLength
    // when that is 0 or more; a negative limit is none).
    static mr::String EditTextField(Rect position, mr::String text, int32_t maxLength);
    static mr::String EditTextArea(Rect position, mr::String text, int32_t maxLength);
    // One text field for one event: edits the content's caption in place. A masked text marks a
    // password field, drawn as mask characters and kept out of the copy buffer (the on-screen
    // keyboard opens with the masked text, secure).
    static void RunTextField(Rect position, int32_t id, mr::Ref<GUIContent> content, bool multiline, int32_t maxLength, mr::Ref<GUIStyle> style,
        mr::String maskedText, char16_t maskCharacter);
    // In a repaint or a pointer press, the mask character as many times as the text has units.
    static mr::String MaskedTextToShow(mr::String text, char16_t maskCharacter);

    // Binds `name` to the next control id asked for.
    static void SetNextControlName(mr::String name);
    // The keyboard control becomes the id bound to `name`, or 0 (no focus) when none is.
    static void FocusControl(mr::String name);

    static int32_t get_touchKeyboardField() { return S().s_TouchKeyboardField; }
    static void set_touchKeyboardField(int32_t id) { S().s_TouchKeyboardField = id; }
    static int32_t get_repeatSide() { return S().s_RepeatSide; }
    static void set_repeatSide(int32_t side) { S().s_RepeatSide = side; }
    static int64_t get_nextRepeatTime() { return S().s_NextRepeatTime; }
    static void set_nextRepeatTime(int64_t time) { S().s_NextRepeatTime = time; }
    static int32_t get_sliderHint() { return S().s_SliderHint; }
    static int32_t get_groupHint() { return S().s_GroupHint; }

    static void INTERNAL_get_color(Color& value);
    static void INTERNAL_set_color(Color& value);
    static void DoLabel(Rect position, mr::Ref<GUIContent> content, mr::IntPtr style);
    static bool DoButton(Rect position, mr::Ref<GUIContent> content, mr::IntPtr style);
    static void INTERNAL_CALL_DoLabel(Rect& position, mr::Ref<GUIContent> content, mr::IntPtr style);
    static bool INTERNAL_CALL_DoButton(Rect& position, mr::Ref<GUIContent> content, mr::IntPtr style);
    static mr::Ref<Material> get_blendMaterial();
    static mr::Ref<Material> get_blitMaterial();
    static mr::Ref<Material> get_roundedRectMaterial();
    static bool get_usePageScrollbars();
    static void InternalRepaintEditorWindow();
    static void INTERNAL_CALL_Internal_DoWindow(int32_t id, int32_t instanceID, Rect& clientRect, mr::Ref<WindowFunction> function,
        mr::Ref<GUIContent> title, mr::Ref<GUIStyle> style, mr::Ref<GUISkin> skin, bool forceRectOnLayout, Rect& result);
};

// The milliseconds of the monotonic clock that times repeating slider steps; a test may drive it.
struct SliderRepeatClock
{
    using NowFunction = int64_t (*)();
    static int64_t Now();
    // Null restores the steady clock.
    static void SetForTests(NowFunction now);
};
} // namespace OndrelEngine
