// GUI's skin, labels, buttons, textures, sliders, groups, windows and layout button over the
// engine's bindings, the slider repeat clock, and their descriptions.
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"

#include <chrono>
#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/SliderHandler.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
namespace
{
// The clock that replaces the steady one while tests run; null selects SteadyMilliseconds. It is a
// plain pointer without locking, so it must be set on the thread that runs the GUI.
SliderRepeatClock::NowFunction g_RepeatClock = nullptr;

// Counts from the steady clock's arbitrary starting point, so only differences between two
// readings mean anything. The cast drops fractions: 1999.9 ms reads as 1999.
int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Tests the filtered type rather than the raw one, so a repaint that the GUI state hides from
// controls does not count. With no current event the answer is false instead of a null access.
bool IsRepaint()
{
    mr::Ref<Event> current = Event::get_current();
    return current && current->get_type() == static_cast<int32_t>(EventType::Repaint);
}

// Goes through GetCurrentSkin, so a pending default skin is looked up here first; the raise comes
// only when that look-up also leaves no skin.
mr::Ref<GUISkin> CurrentSkinOrRaise()
{
    // A control that needs a skin style when no skin ships raises inside the script's OnGUI, where
    // the engine's pass reports it.
    mr::Ref<GUISkin> skin = GUI::GetCurrentSkin();
    if (!skin)
        mr::Throw<System::NullReferenceException>(mr::String::FromUtf8("No GUI skin is current: no default skin was found"));
    return skin;
}

// The comparison is exact: negative zero counts as zero, while the smallest non-zero width, or a
// NaN, does not and so sends DrawMaterialFor to the rounded material.
bool IsZero(const Vector4& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 0.0f;
}
} // namespace

int64_t SliderRepeatClock::Now()
{
    return g_RepeatClock != nullptr ? g_RepeatClock() : SteadyMilliseconds();
}

// Passing null brings the steady clock back. The two clocks share no starting point, and cctor
// seeds s_NextRepeatTime from whichever is installed at that moment, so a test that swaps clocks
// later must also set that field to a time on its own clock.
void SliderRepeatClock::SetForTests(NowFunction now)
{
    g_RepeatClock = now;
}

// Sets up the values that must not start at zero or null. The hints are hashes of fixed names,
// computed once here and reused by RunSlider and OpenGroup when they ask for control ids.
void GUI::cctor()
{
    Statics& s = StaticsStorage();
    // Starts at -1 rather than 0, so the initial value differs from a field id of 0.
    s.s_TouchKeyboardField = -1;
    s.s_SliderHint = mr::String::FromUtf8("GUIHorizontalSliderHint").GetHashCode();
    s.s_GroupHint = mr::String::FromUtf8("GUIGroupHint").GetHashCode();
    s.s_RepeatSide = 0;
    // Starting at the present time means a repeat is already due at the first check, whatever
    // value the clock happens to count from.
    s.s_NextRepeatTime = SliderRepeatClock::Now();
}

Color GUI::get_color()
{
    Color value;
    INTERNAL_get_color(value);
    return value;
}

// The value parameter is a local copy, and the binding takes its address; the caller's colour is
// not touched.
void GUI::set_color(Color value)
{
    INTERNAL_set_color(value);
}

// Resolves the default skin lazily: UseDefaultSkin only raises a flag, and the first reader in the
// pass pays for the look-up. The result can still be null, which is why controls that need a style
// use CurrentSkinOrRaise.
mr::Ref<GUISkin> GUI::GetCurrentSkin()
{
    GUIUtility::CheckInGUI();
    if (S().s_DefaultSkinPending)
        ApplySkin(nullptr);
    return S().s_CurrentSkin;
}

// Drops the skin and marks the default as pending without looking it up. GUISkin's own current
// skin stays as it was until ApplySkin runs, so the two may differ in between; CallWindowDelegate
// relies on this when it restores a pending state.
void GUI::UseDefaultSkin()
{
    GUIUtility::CheckInGUI();
    Statics& s = S();
    s.s_CurrentSkin = nullptr;
    s.s_DefaultSkinPending = true;
}

void GUI::SetCurrentSkin(mr::Ref<GUISkin> skin)
{
    GUIUtility::CheckInGUI();
    ApplySkin(skin);
}

// The one place that stores a skin and tells GUISkin about it, so that both agree afterwards. It
// makes no CheckInGUI call itself; GetCurrentSkin and SetCurrentSkin make it before coming here.
void GUI::ApplySkin(mr::Ref<GUISkin> skin)
{
    Statics& s = S();
    // Cleared before the look-up, so one UseDefaultSkin leads to one look-up at most. If that
    // finds nothing, later calls to GetCurrentSkin return null without searching again.
    s.s_DefaultSkinPending = false;
    // A null skin is a request for the default, not for having no skin.
    if (!skin)
        skin = GUIUtility::DefaultSkinForMode();
    s.s_CurrentSkin = skin;
    GUISkin::MakeCurrent(skin);
}

void GUI::ShowLabel(Rect position, mr::String text)
{
    ShowLabel(position, GUIContent::TempText(text), CurrentSkinOrRaise()->get_label());
}

void GUI::ShowLabel(Rect position, mr::String text, mr::Ref<GUIStyle> style)
{
    ShowLabel(position, GUIContent::TempText(text), style);
}

// The other label overloads end here. The engine receives the content as a managed object but the
// style as its bare native pointer, so the style must be a real one; null is not accepted.
void GUI::ShowLabel(Rect position, mr::Ref<GUIContent> content, mr::Ref<GUIStyle> style)
{
    GUIUtility::CheckInGUI();
    DoLabel(position, content, style->m_OwnedNativePtr);
}

bool GUI::ShowButton(Rect position, mr::String text)
{
    return ShowButton(position, GUIContent::TempText(text), CurrentSkinOrRaise()->get_button());
}

bool GUI::ShowButton(Rect position, mr::Ref<Texture> image)
{
    return ShowButton(position, GUIContent::TempImage(image), CurrentSkinOrRaise()->get_button());
}

// The text and image overloads, as well as LayoutButton, end here, so one path decides whether the
// button was pressed. As with labels, the style must not be null.
bool GUI::ShowButton(Rect position, mr::Ref<GUIContent> content, mr::Ref<GUIStyle> style)
{
    GUIUtility::CheckInGUI();
    return DoButton(position, content, style->m_OwnedNativePtr);
}

// The shorter overloads each fill in one more default: stretch, then alpha blending on, then an
// aspect of 0, which means the image's own, and last the current GUI colour with no borders or
// rounded corners.
void GUI::PaintTexture(Rect position, mr::Ref<Texture> image)
{
    PaintTexture(position, image, ScaleMode::TextureScaleStretch);
}

void GUI::PaintTexture(Rect position, mr::Ref<Texture> image, ScaleMode scaleMode)
{
    PaintTexture(position, image, scaleMode, true);
}

void GUI::PaintTexture(Rect position, mr::Ref<Texture> image, ScaleMode scaleMode, bool alphaBlend)
{
    PaintTexture(position, image, scaleMode, alphaBlend, 0.0f);
}

void GUI::PaintTexture(Rect position, mr::Ref<Texture> image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
{
    const Vector4 none{0.0f, 0.0f, 0.0f, 0.0f};
    PaintTexture(position, image, scaleMode, alphaBlend, imageAspect, get_color(), none, none);
}

// Any non-zero border or corner selects the rounded material, and alphaBlend then has no effect.
// Only a plain rectangle chooses between blending and straight copying.
mr::Ref<Material> GUI::DrawMaterialFor(bool alphaBlend, Vector4 borderWidths, Vector4 cornerRadii)
{
    if (IsZero(borderWidths) && IsZero(cornerRadii))
        return alphaBlend ? get_blendMaterial() : get_blitMaterial();
    return get_roundedRectMaterial();
}

void GUI::PaintTexture(Rect position, mr::Ref<Texture> image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color,
    Vector4 borderWidths, Vector4 cornerRadii)
{
    GUIUtility::CheckInGUI();
    // Drawing happens in the repaint pass alone. The null check comes after this one, so a missing
    // texture is warned about once per repaint and not for every input or layout event.
    if (!IsRepaint())
        return;
    if (!image)
    {
        Debug::LogWarning(mr::String::FromUtf8("null texture passed to GUI.DrawTexture"));
        return;
    }
    // Zero stands for the image's own proportions; a 256 by 128 image gives 2.0. Dividing as
    // floats lets a height of zero yield infinity or NaN, which ComputeScaledTextureRects rejects
    // for crop and fit, where an integer division would be undefined.
    if (imageAspect == 0.0f)
        imageAspect = static_cast<float>(image->get_width()) / static_cast<float>(image->get_height());
    Internal_DrawTextureArguments arguments{};
    arguments.color = Color32::FromColor(color);
    arguments.borderWidths = borderWidths;
    arguments.cornerRadiuses = cornerRadii;
    arguments.pass = 0;
    arguments.texture = image;
    arguments.mat = DrawMaterialFor(alphaBlend, borderWidths, cornerRadii);
    // Fills both rectangles of the arguments directly. On false they are left unset, so the draw
    // call must be skipped.
    if (!ComputeScaledTextureRects(position, scaleMode, imageAspect, arguments.screenRect, arguments.sourceRect))
        return;
    Graphics::Internal_DrawTexture(arguments);
}

// Works out where to draw (destination, in the units of position) and which part of the image to
// take (source, as fractions from 0 to 1). The outputs are written only on success; an unknown
// mode or unusable numbers return false.
bool GUI::ComputeScaledTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, Rect& destination, Rect& source)
{
    const float ratio = position.m_Width / position.m_Height;
    // f and g are reciprocals comparing the shapes of the area and the image. Each branch below
    // uses the one that is at most 1 for positive sizes, so a crop stays inside the image and a
    // fit stays inside the area.
    const float f = ratio / imageAspect;
    const float g = imageAspect / ratio;
    Rect d = position;
    Rect s(0.0f, 0.0f, 1.0f, 1.0f);
    switch (scaleMode)
    {
    case ScaleMode::TextureScaleStretch:
        break;
    // Crop fills the whole area and trims the image evenly on two sides. An area of 200 by 100
    // with a square image gives g = 0.5, so the source is y 0.25, height 0.5 at full width. A
    // square area with an image of aspect 2 gives f = 0.5: x 0.25, width 0.5 at full height.
    case ScaleMode::TextureScaleCrop:
        if (imageAspect < ratio)
            s = Rect(0.0f, (1.0f - g) / 2.0f, 1.0f, g);
        else
            s = Rect(0.5f - f / 2.0f, 0.0f, f, 1.0f);
        break;
    // Fit shows the whole image and centres it, leaving bars. A square image in 200 by 100 gives g
    // = 0.5, so it is drawn 100 wide, 50 in from the left. An image of aspect 2 in 100 by 100
    // gives f = 0.5, so it is drawn 50 high, 25 down from the top.
    case ScaleMode::TextureScaleFit:
        if (imageAspect < ratio)
            d = Rect(position.m_XMin + (1.0f - g) * position.m_Width / 2.0f, position.m_YMin, g * position.m_Width, position.m_Height);
        else
            d = Rect(position.m_XMin, position.m_YMin + (1.0f - f) * position.m_Height / 2.0f, position.m_Width, f * position.m_Height);
        break;
    default:
        return false;
    }
    // A zero height or a zero-size image makes the ratios of a crop or fit infinite or NaN:
    // nothing to draw.
    auto finite = [](const Rect& r) {
        return std::isfinite(r.m_XMin) && std::isfinite(r.m_YMin) && std::isfinite(r.m_Width) && std::isfinite(r.m_Height);
    };
    // Stretch is exempt because it uses neither ratio: its rectangles are the area itself and the
    // full image, whatever the image's size.
    if (scaleMode != ScaleMode::TextureScaleStretch && (!std::isfinite(f) || !std::isfinite(g) || !finite(d) || !finite(s)))
        return false;
    destination = d;
    source = s;
    return true;
}

// A size of 0 and an id of 0 are passed on; RunSlider then requests the control id itself.
float GUI::ShowHorizontalSlider(Rect position, float value, float leftValue, float rightValue)
{
    mr::Ref<GUISkin> skin = CurrentSkinOrRaise();
    return RunSlider(position, value, 0.0f, leftValue, rightValue, skin->get_horizontalSlider(), skin->get_horizontalSliderThumb(), true, 0);
}

float GUI::RunSlider(Rect position, float value, float size, float start, float end, mr::Ref<GUIStyle> slider, mr::Ref<GUIStyle> thumb,
    bool horizontal, int32_t id)
{
    GUIUtility::CheckInGUI();
    // An id of 0 means the caller has none. One is then requested on every call, whatever the
    // event type, so the order in which controls ask for ids does not depend on the event. A
    // caller with its own id consumes none here.
    if (id == 0)
        id = GUIUtility::GetControlIdFor(S().s_SliderHint, FocusType::Passive, position);
    const SliderHandler handler{position, value, size, start, end, slider, thumb, horizontal, id};
    return handler.HandleEvent();
}

// Passes exactly the shared empty content and empty style, which the full overload recognises by
// identity and treats as a group with nothing to draw.
void GUI::OpenGroup(Rect position)
{
    OpenGroup(position, GUIContent::NoContent(), GUIStyle::get_emptyStyle());
}

void GUI::OpenGroup(Rect position, mr::Ref<GUIContent> content, mr::Ref<GUIStyle> style)
{
    GUIUtility::CheckInGUI();
    // Taken before anything is tested, so that a group uses up one id in every pass, even when it
    // shows nothing and the id goes unused.
    const int32_t id = GUIUtility::GetControlIdFor(S().s_GroupHint, FocusType::Passive);
    // Compares object identity, not contents: a separately made content with no text still counts
    // as something to show, and then also claims the mouse.
    const bool nothingToShow = content.ObjectStart() == GUIContent::NoContent().ObjectStart() &&
        style.ObjectStart() == GUIStyle::get_emptyStyle().ObjectStart();
    if (!nothingToShow)
    {
        // Drawing and hit testing come before the clip is pushed because position is given in the
        // coordinates of the surrounding area. In a pass other than repaint, a pointer over the
        // group marks the mouse as used.
        mr::Ref<Event> current = Event::get_current();
        if (current->get_type() == static_cast<int32_t>(EventType::Repaint))
            style->DrawContent(position, content, id, false);
        else if (position.Contains(current->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed in every pass and on both paths, since CloseGroup pops without checking.
    GUIClip::PushClip(position, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), false);
}

// Removes the innermost clip, so calls must pair with OpenGroup and nest in reverse order; an
// extra call would remove a clip that belongs to somebody else.
void GUI::CloseGroup()
{
    GUIUtility::CheckInGUI();
    GUIClip::PopClip();
}

Rect GUI::ShowWindow(int32_t id, Rect clientRect, mr::Ref<WindowFunction> function, mr::String text)
{
    GUIUtility::CheckInGUI();
    mr::Ref<GUISkin> skin = CurrentSkinOrRaise();
    return RunWindow(id, clientRect, function, GUIContent::TempText(text), skin->get_window(), skin, true);
}

// Hands the window to the engine and returns the rectangle it writes back, which the caller should
// keep and pass in next time. The function is not invoked here; CallWindowDelegate is what runs
// it.
Rect GUI::RunWindow(int32_t id, Rect clientRect, mr::Ref<WindowFunction> function, mr::Ref<GUIContent> title, mr::Ref<GUIStyle> style,
    mr::Ref<GUISkin> skin, bool forceRectOnLayout)
{
    Rect result;
    INTERNAL_CALL_Internal_DoWindow(id, GUIUtility::get_originalOwnerId(), clientRect, function, title, style, skin, forceRectOnLayout, result);
    return result;
}

// Runs one window's function under the window's own layout record and skin, then restores the skin
// state of the caller. The objects arrive untyped, so each is checked against its class before
// use, and one of another class is treated as null.
void GUI::CallWindowDelegate(mr::Ref<mr::Object> function, int32_t id, int32_t instanceID, mr::Ref<mr::Object> skin, int32_t forceRect,
    float width, float height, mr::Ref<mr::Object> style)
{
    GUILayoutUtility::SelectLayoutRecord(id, true);
    // The caller's skin as it stands: a pass whose default skin is still to be looked up gets that
    // back, rather than a look-up it never asked for (which fails when no default skin ships).
    Statics& statics = S();
    const bool callerPending = statics.s_DefaultSkinPending;
    // GetCurrentSkin is called only when nothing is pending, as it would otherwise trigger the
    // look-up. GUISkin's current skin is saved separately because in the pending state it cannot
    // be derived from GUI's own field.
    mr::Ref<GUISkin> callerSkin = callerPending ? mr::Ref<GUISkin>() : GetCurrentSkin();
    mr::Ref<GUISkin> callerCurrent = GUISkin::get_current();
    // Two ways back: a settled skin is applied again, while a pending state is rebuilt by hand.
    // UseDefaultSkin must be part of the second, since applying the window's skin has cleared the
    // pending flag.
    auto giveBack = [&] {
        if (!callerPending)
        {
            SetCurrentSkin(callerSkin);
            return;
        }
        GUISkin::MakeCurrent(callerCurrent);
        UseDefaultSkin();
    };
    const bool layout = Event::get_current()->get_type() == static_cast<int32_t>(EventType::Layout);
    mr::Ref<GUIStyle> rootStyle = GUIStyle::get_emptyStyle();
    // The window's style matters for the root group in the layout event only; other events pass
    // the empty style.
    if (layout)
        rootStyle = style && mr::ClassOf<GUIStyle>()->IsAssignableFrom(style->GetClass()) ? mr::Ref<GUIStyle>::FromObject(style.ObjectStart())
                                                                                             : mr::Ref<GUIStyle>();
    GUILayoutUtility::BeginWindowLayout(id, rootStyle, nullptr);
    // A forced window's root is fixed to the window's size, set in place rather than through a
    // fixed-width and fixed-height option list made anew for every window in every layout event.
    if (layout && forceRect != 0)
        GUILayoutUtility::get_currentLayout()->topGroup->ApplyFixedSize(width, height);
    mr::Ref<GUISkin> windowSkin =
        skin && mr::ClassOf<GUISkin>()->IsAssignableFrom(skin->GetClass()) ? mr::Ref<GUISkin>::FromObject(skin.ObjectStart()) : mr::Ref<GUISkin>();
    // Applied after the layout has begun and just before the function runs. A null window skin
    // makes ApplySkin choose the default one.
    SetCurrentSkin(windowSkin);
    // The caller's skin comes back also when the window function leaves by an exception (the exit
    // signal is the normal way out); the exception goes on.
    try
    {
        if (function && mr::ClassOf<WindowFunction>()->IsAssignableFrom(function->GetClass()))
            mr::Ref<WindowFunction>::FromObject(function.ObjectStart())->Invoke(id);
        // The type is read again rather than taken from the earlier flag, because the window
        // function may have used or changed the event. The layout is computed only after the
        // function has added its entries.
        if (Event::get_current()->get_type() == static_cast<int32_t>(EventType::Layout))
            GUILayoutUtility::RunLayout();
    }
    catch (...)
    {
        // Restoring can itself raise, for instance when it has to look up a default skin. That
        // second exception is swallowed here so that the rethrow below still refers to the
        // window's own.
        try
        {
            giveBack();
        }
        catch (...)
        {
            // The window's own exception is the one to report.
        }
        throw;
    }
    giveBack();
}

// Reserves a rectangle from the layout and then behaves as an ordinary button. The same content
// and style serve for measuring and for drawing, so the reserved size matches what is shown.
bool GUI::LayoutButton(mr::String text, LayoutOptions options)
{
    mr::Ref<GUIContent> content = GUIContent::TempText(text);
    mr::Ref<GUIStyle> style = CurrentSkinOrRaise()->get_button();
    const Rect position = GUILayoutUtility::RequestRect(content, style, options);
    return ShowButton(position, content, style);
}

void GUI::SetNextControlName(mr::String name)
{
    MR_ICALL("OndrelEngine.GUI::SetNextControlName(System.String)", void (*)(mr::String))(name);
}

void GUI::FocusControl(mr::String name)
{
    MR_ICALL("OndrelEngine.GUI::FocusControl(System.String)", void (*)(mr::String))(name);
}

// The text given to MR_ICALL is the lookup key and has to match the engine's registered signature
// exactly. The function type beside it is taken on trust by the compiler, so both must be changed
// together. Structures cross as addresses.
void GUI::INTERNAL_get_color(Color& value)
{
    MR_ICALL("OndrelEngine.GUI::INTERNAL_get_color(OndrelEngine.Color&)", void (*)(Color*))(&value);
}

void GUI::INTERNAL_set_color(Color& value)
{
    MR_ICALL("OndrelEngine.GUI::INTERNAL_set_color(OndrelEngine.Color&)", void (*)(Color*))(&value);
}

bool GUI::get_changed()
{
    return MR_ICALL("OndrelEngine.GUI::get_changed()", bool (*)())();
}

void GUI::set_changed(bool value)
{
    MR_ICALL("OndrelEngine.GUI::set_changed(System.Boolean)", void (*)(bool))(value);
}

void GUI::DoLabel(Rect position, mr::Ref<GUIContent> content, mr::IntPtr style)
{
    INTERNAL_CALL_DoLabel(position, content, style);
}

bool GUI::DoButton(Rect position, mr::Ref<GUIContent> content, mr::IntPtr style)
{
    return INTERNAL_CALL_DoButton(position, content, style);
}

// The rectangle is passed by address, but DoLabel holds it by value, so anything the engine wrote
// to it would not reach the control's caller.
void GUI::INTERNAL_CALL_DoLabel(Rect& position, mr::Ref<GUIContent> content, mr::IntPtr style)
{
    MR_ICALL("OndrelEngine.GUI::INTERNAL_CALL_DoLabel(OndrelEngine.Rect&,OndrelEngine.GUIContent,System.IntPtr)",
        void (*)(Rect*, mr::Ref<GUIContent>, mr::IntPtr))(&position, content, style);
}

bool GUI::INTERNAL_CALL_DoButton(Rect& position, mr::Ref<GUIContent> content, mr::IntPtr style)
{
    return MR_ICALL("OndrelEngine.GUI::INTERNAL_CALL_DoButton(OndrelEngine.Rect&,OndrelEngine.GUIContent,System.IntPtr)",
        bool (*)(Rect*, mr::Ref<GUIContent>, mr::IntPtr))(&position, content, style);
}

mr::Ref<Material> GUI::get_blendMaterial()
{
    return MR_ICALL("OndrelEngine.GUI::get_blendMaterial()", mr::Ref<Material> (*)())();
}

mr::Ref<Material> GUI::get_blitMaterial()
{
    return MR_ICALL("OndrelEngine.GUI::get_blitMaterial()", mr::Ref<Material> (*)())();
}

mr::Ref<Material> GUI::get_roundedRectMaterial()
{
    return MR_ICALL("OndrelEngine.GUI::get_roundedRectMaterial()", mr::Ref<Material> (*)())();
}

bool GUI::get_usePageScrollbars()
{
    return MR_ICALL("OndrelEngine.GUI::get_usePageScrollbars()", bool (*)())();
}

void GUI::InternalRepaintEditorWindow()
{
    MR_ICALL("OndrelEngine.GUI::InternalRepaintEditorWindow()", void (*)())();
}

// clientRect is the input and result the output; both are addresses that need to stay valid only
// for the call. The slash in the signature marks WindowFunction as nested in GUI, and the two
// string pieces join into one key without a space.
void GUI::INTERNAL_CALL_Internal_DoWindow(int32_t id, int32_t instanceID, Rect& clientRect, mr::Ref<WindowFunction> function,
    mr::Ref<GUIContent> title, mr::Ref<GUIStyle> style, mr::Ref<GUISkin> skin, bool forceRectOnLayout, Rect& result)
{
    MR_ICALL("OndrelEngine.GUI::INTERNAL_CALL_Internal_DoWindow(System.Int32,System.Int32,OndrelEngine.Rect&,OndrelEngine.GUI/"
             "WindowFunction,OndrelEngine.GUIContent,OndrelEngine.GUIStyle,OndrelEngine.GUISkin,System.Boolean,OndrelEngine.Rect&)",
        void (*)(int32_t, int32_t, Rect*, mr::Ref<WindowFunction>, mr::Ref<GUIContent>, mr::Ref<GUIStyle>, mr::Ref<GUISkin>, bool, Rect*))(
        id, instanceID, &clientRect, function, title, style, skin, forceRectOnLayout, &result);
}
} // namespace OndrelEngine

// Named without its outer class; the nesting is declared by the Nested call in GUI's description.
MR_DESCRIBE_DELEGATE(OndrelEngine::GUI::WindowFunction, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "WindowFunction");
}

MR_DESCRIBE_ENUM(OndrelEngine::ScaleMode, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "ScaleMode");
}

// Registers GUI's fields, methods and properties under the names the runtime finds them by. A new
// or renamed member must be entered here too, with the access level it is meant to have.
MR_DESCRIBE(OndrelEngine::GUI, c)
{
    using OndrelEngine::GUI;
    using OndrelEngine::GUIContent;
    using OndrelEngine::GUIStyle;
    using OndrelEngine::Rect;
    using OndrelEngine::ScaleMode;
    using OndrelEngine::Texture;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUI").Sealed().Nested<GUI::WindowFunction>();
    MR_STATIC_FIELD(c, s_TouchKeyboardField, mr::Internal);
    MR_STATIC_FIELD(c, s_SliderHint, mr::Private);
    MR_STATIC_FIELD(c, s_GroupHint, mr::Private);
    MR_STATIC_FIELD(c, s_RepeatSide, mr::Internal);
    MR_STATIC_FIELD(c, s_NextRepeatTime, mr::Internal);
    MR_STATIC_FIELD(c, s_CurrentSkin, mr::Private);
    MR_STATIC_FIELD(c, s_DefaultSkinPending, mr::Private);
    MR_STATIC_METHOD(c, UseDefaultSkin, mr::Internal);
    c.Property("color", MR_STATIC_METHOD(c, get_color, mr::Public).Info(), MR_STATIC_METHOD(c, set_color, mr::Public).Info());
    c.Property("changed", MR_STATIC_METHOD(c, get_changed, mr::Public).Info(), MR_STATIC_METHOD(c, set_changed, mr::Public).Info());
    MR_STATIC_METHOD(c, GetCurrentSkin, mr::Internal);
    MR_STATIC_METHOD(c, SetCurrentSkin, mr::Internal);
    MR_STATIC_METHOD(c, ApplySkin, mr::Private);
    // Overloaded names need the form with an explicit signature, because the name alone would not
    // tell the compiler which function is meant. Each overload has its own entry.
    MR_STATIC_METHOD_SIG(c, ShowLabel, mr::Public, void(Rect, mr::String));
    MR_STATIC_METHOD_SIG(c, ShowLabel, mr::Public, void(Rect, mr::String, mr::Ref<GUIStyle>));
    MR_STATIC_METHOD_SIG(c, ShowLabel, mr::Public, void(Rect, mr::Ref<GUIContent>, mr::Ref<GUIStyle>));
    MR_STATIC_METHOD_SIG(c, ShowButton, mr::Public, bool(Rect, mr::String));
    MR_STATIC_METHOD_SIG(c, ShowButton, mr::Public, bool(Rect, mr::Ref<Texture>));
    MR_STATIC_METHOD_SIG(c, ShowButton, mr::Public, bool(Rect, mr::Ref<GUIContent>, mr::Ref<GUIStyle>));
    MR_STATIC_METHOD_SIG(c, PaintTexture, mr::Public, void(Rect, mr::Ref<Texture>));
    MR_STATIC_METHOD_SIG(c, PaintTexture, mr::Public, void(Rect, mr::Ref<Texture>, ScaleMode));
    MR_STATIC_METHOD_SIG(c, PaintTexture, mr::Public, void(Rect, mr::Ref<Texture>, ScaleMode, bool));
    MR_STATIC_METHOD_SIG(c, PaintTexture, mr::Public, void(Rect, mr::Ref<Texture>, ScaleMode, bool, float));
    MR_STATIC_METHOD_SIG(
        c, PaintTexture, mr::Public, void(Rect, mr::Ref<Texture>, ScaleMode, bool, float, OndrelEngine::Color, OndrelEngine::Vector4, OndrelEngine::Vector4));
    MR_STATIC_METHOD(c, ComputeScaledTextureRects, mr::Internal);
    MR_STATIC_METHOD(c, ShowHorizontalSlider, mr::Public);
    MR_STATIC_METHOD(c, RunSlider, mr::Internal);
    MR_STATIC_METHOD_SIG(c, OpenGroup, mr::Public, void(Rect));
    MR_STATIC_METHOD_SIG(c, OpenGroup, mr::Public, void(Rect, mr::Ref<GUIContent>, mr::Ref<GUIStyle>));
    MR_STATIC_METHOD(c, CloseGroup, mr::Public);
    MR_STATIC_METHOD(c, ShowWindow, mr::Public);
    MR_STATIC_METHOD(c, RunWindow, mr::Internal);
    MR_STATIC_METHOD(c, CallWindowDelegate, mr::Private);
    MR_STATIC_METHOD(c, LayoutButton, mr::Public);
    MR_STATIC_METHOD(c, SetNextControlName, mr::Public);
    MR_STATIC_METHOD(c, EditTextField, mr::Public);
    MR_STATIC_METHOD(c, EditTextArea, mr::Public);
    MR_STATIC_METHOD(c, RunTextField, mr::Internal);
    MR_STATIC_METHOD(c, MaskedTextToShow, mr::Internal);
    MR_STATIC_METHOD(c, FocusControl, mr::Public);
    MR_STATIC_METHOD(c, INTERNAL_get_color, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_set_color, mr::Private);
    MR_STATIC_METHOD(c, DoLabel, mr::Private);
    MR_STATIC_METHOD(c, DoButton, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_DoLabel, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_DoButton, mr::Private);
    // A null second accessor makes the property read-only; the same holds for the three that
    // follow.
    c.Property("blendMaterial", MR_STATIC_METHOD(c, get_blendMaterial, mr::Internal).Info(), nullptr);
    c.Property("blitMaterial", MR_STATIC_METHOD(c, get_blitMaterial, mr::Internal).Info(), nullptr);
    c.Property("roundedRectMaterial", MR_STATIC_METHOD(c, get_roundedRectMaterial, mr::Internal).Info(), nullptr);
    c.Property("usePageScrollbars", MR_STATIC_METHOD(c, get_usePageScrollbars, mr::Internal).Info(), nullptr);
    MR_STATIC_METHOD(c, InternalRepaintEditorWindow, mr::Internal);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_DoWindow, mr::Private);
}
