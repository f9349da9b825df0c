// GUIStyle's, GUIStyleState's and GUISettings' members over the engine's style records, and their
// descriptions.
#include "Managed/OndrelEngine/IMGUIModule/GUIStyle.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using StyleRef = mr::Ref<GUIStyle>;
using StateRef = mr::Ref<GUIStyleState>;

// ---- GUIStyleState

void GUIStyleState::ctor()
{
    Base::ctor();
    // ownerStyle stays null on this path, and that is how Finalize later knows that the record is
    // this object's own to free.
    Init();
}

// Init is not called, since the state already exists inside the owner's record. Holding the owner
// is what keeps the address valid for as long as the view lives.
void GUIStyleState::ctor(mr::Ref<GUIStyle> owner, mr::IntPtr statePointer)
{
    Base::ctor();
    ownerStyle = owner;
    m_OwnedNativePtr = statePointer;
}

// The constructor only stores its arguments; this factory also reads the background once, so that
// a texture already set in the record is referenced from the managed side from the start.
mr::Ref<GUIStyleState> GUIStyleState::FromStylePointer(mr::Ref<GUIStyle> owner, mr::IntPtr statePointer)
{
    StateRef state = mr::New<GUIStyleState>(owner, statePointer);
    state->backgroundRef = state->GetBackgroundInternal();
    return state;
}

void GUIStyleState::Finalize()
{
    FinalizeOwnedNative(*this, [this] {
        // A view's pointer leads into the middle of its style's record. Releasing it here would
        // free memory that the style still uses and later frees itself, so only an ownerless state
        // calls Cleanup.
        if (!ownerStyle)
            ReleaseOwnedNative([this] { Cleanup(); });
    });
}

void GUIStyleState::set_backgroundTexture(mr::Ref<Texture2D> value)
{
    SetBackgroundInternal(value);
    // The record is written first, then the reference is replaced, which keeps the new texture
    // referenced while this object lives. Passing null clears both.
    backgroundRef = value;
}

void GUIStyleState::Init()
{
    // The string is the key the binding is looked up by, and the cast is the signature it is
    // called with. Nothing at this spot checks one against the other, so a change to either must
    // match the engine's registration. The same holds for every binding below.
    MR_ICALL("OndrelEngine.GUIStyleState::Init()", void (*)(StateRef))(StateRef(this));
}

void GUIStyleState::Cleanup()
{
    MR_ICALL("OndrelEngine.GUIStyleState::Cleanup()", void (*)(StateRef))(StateRef(this));
}

void GUIStyleState::SetBackgroundInternal(mr::Ref<Texture2D> value)
{
    MR_ICALL("OndrelEngine.GUIStyleState::SetBackgroundInternal(OndrelEngine.Texture2D)", void (*)(StateRef, mr::Ref<Texture2D>))(StateRef(this), value);
}

mr::Ref<Texture2D> GUIStyleState::GetBackgroundInternal()
{
    // get_backgroundTexture comes straight here and does not refresh backgroundRef; only
    // FromStylePointer and the setter write that field.
    return MR_ICALL("OndrelEngine.GUIStyleState::GetBackgroundInternal()", mr::Ref<Texture2D> (*)(StateRef))(StateRef(this));
}

// ---- GUISettings

void GUISettings::ctor()
{
    // The defaults are set before the base constructor runs, the order in which managed field
    // initialisers execute.
    wordOnDoubleClick = true;
    paragraphOnTripleClick = true;
    cursorColorSetting = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Any negative value makes get_cursorFlashSpeed ask the engine. Zero is a different choice: it
    // stops the blinking, as CursorColorNow shows.
    cursorFlashSetting = -1.0f;
    selectionColorSetting = Color(0.5f, 0.5f, 1.0f, 1.0f);
    Base::ctor();
}

float GUISettings::Internal_GetCursorFlashSpeed()
{
    return MR_ICALL("OndrelEngine.GUISettings::Internal_GetCursorFlashSpeed()", float (*)())();
}

// ---- GUIStyle

void GUIStyle::ctor()
{
    Base::ctor();
    Init();
}

void GUIStyle::ctor(mr::Ref<GUIStyle> other)
{
    Base::ctor();
    // The engine fills this object's record from the other style. The cached state and offset
    // views are not taken over, because they point into the other style's record; this one makes
    // its own when asked.
    InitCopy(other);
}

void GUIStyle::Finalize()
{
    // There is no owner test as in GUIStyleState: a style always holds its own record, so the
    // release needs no condition.
    FinalizeOwnedNative(*this, [this] { ReleaseOwnedNative([this] { Cleanup(); }); });
}

// Each caller gets the same object, so a change made through it, such as a new font size, shows up
// wherever the empty style is used. GUISkin::GetStyle hands it out for names it cannot find.
mr::Ref<GUIStyle> GUIStyle::get_emptyStyle()
{
    Statics& s = S();
    if (!s.emptyStyleInstance)
        s.emptyStyleInstance = mr::New<GUIStyle>();
    return s.emptyStyleInstance;
}

// Returns the cached view of one state, making it on the first request. The index serves both as
// the position in the slot list and as the engine's state number, so the list order must not
// change. It is not range checked and must be 0 to 7; get_onNormalState, for instance, passes 4
// and reaches m_OnNormal.
mr::Ref<GUIStyleState> GUIStyle::StateView(int32_t index)
{
    mr::Ref<GUIStyleState>* slots[kStateCount] = {&m_Normal, &m_Hover, &m_Active, &m_Focused, &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    // A reference to the member itself, so the assignment below fills the cache and not a local
    // copy.
    mr::Ref<GUIStyleState>& slot = *slots[index];
    if (!slot)
    {
        mr::IntPtr address{0};
        // The engine writes the address of the state inside this style's record. The view made
        // from it shares that memory, so edits through the view change the style directly.
        GetStyleStatePtr(StyleRef(this), index, address);
        slot = GUIStyleState::FromStylePointer(StyleRef(this), address);
    }
    return slot;
}

// Works like StateView, for the four edge offsets: kind 2 selects m_Padding here and the padding
// in the engine. The kind must be 0 to 3 and is not checked.
mr::Ref<RectOffset> GUIStyle::OffsetView(int32_t kind)
{
    mr::Ref<RectOffset>* slots[kOffsetCount] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    mr::Ref<RectOffset>& slot = *slots[kind];
    if (!slot)
    {
        mr::IntPtr address{0};
        GetRectOffsetPtr(StyleRef(this), kind, address);
        // This style is passed along as the owner of the memory, since the offset lies inside its
        // record and is not a separate allocation.
        slot = mr::New<RectOffset>(mr::Ref<mr::Object>(StyleRef(this)), address);
    }
    return slot;
}

// Rounds to the nearest whole number, and an exact half goes to the even neighbour: 12.5 gives 12
// and 13.5 gives 14. Negative values mirror this: -2.5 gives -2 and -3.5 gives -4.
float GUIStyle::RoundHalfToEven(float value)
{
    // Widening to double is exact, and it keeps the later addition of 0.5 exact near one half. In
    // float, 0.49999997 + 0.5 would already round up to 1; in double the sum stays below 1 and
    // floor gives 0.
    const double x = value;
    double integral = 0.0;
    // modf cuts toward zero and gives both parts the sign of the input: 12.5 splits into 12 and
    // 0.5, -3.5 into -3 and -0.5. That is why the negative branch compares with -0.5 and steps by
    // -1.
    const double fraction = std::modf(x, &integral);
    // For a negative odd number fmod returns -1, so the test compares with 0 and not with 1.
    const bool even = std::fmod(integral, 2.0) == 0.0;
    // Only an exact half needs the parity test. Other values go through floor: 12.4 becomes
    // floor(12.9), which is 12, and 12.6 becomes floor(13.1), which is 13.
    if (x >= 0.0)
        return static_cast<float>(fraction == 0.5 ? (even ? integral : integral + 1.0) : std::floor(x + 0.5));
    return static_cast<float>(fraction == -0.5 ? (even ? integral : integral - 1.0) : std::ceil(x - 0.5));
}

float GUIStyle::get_roundedLineHeight()
{
    return RoundHalfToEven(Internal_GetLineHeight(m_OwnedNativePtr));
}

bool GUIStyle::get_heightFollowsWidth()
{
    // A fixed height of 0 means that none is set. The checks run from left to right, and the later
    // engine calls are skipped once one check fails.
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != ImagePosition::ImageOnly;
}

// Checks the content before anything reaches the engine. A null is reported through the log and
// not thrown, so the rest of the GUI pass carries on.
void GUIStyle::DrawContent(Rect position, mr::Ref<GUIContent> content, int32_t controlID, bool on)
{
    if (!content)
    {
        Debug::LogError(mr::String::FromUtf8("GUIStyle.DrawContent: the content is null; use an empty GUIContent."));
        return;
    }
    // The engine takes the rectangle by address. It gets the address of this method's own by-value
    // copy, so the caller's rectangle cannot change.
    Internal_Draw2(m_OwnedNativePtr, position, content, controlID, on);
}

// Works out the blink phase from the clock on each call and stores nothing, so drawing the cursor
// and drawing a selection at the same moment agree. There must be a current skin with settings,
// since both are used without a check.
Color GUIStyle::CursorColorNow()
{
    mr::Ref<GUISettings> settings = GUISkin::get_current()->get_settings();
    const float period = settings->get_cursorFlashSpeed();
    // A period of 0 means a steady cursor. This must come before the fmod below, which gives NaN
    // for a zero divisor; the comparison would then be false and the cursor would stay hidden.
    if (period == 0.0f)
        return settings->get_cursorColor();
    // The engine's offset shifts the start of the cycle. With a period of 1 second and 2.3 seconds
    // elapsed, t is 0.3 and the cursor shows; at 2.7 seconds t is 0.7 and the colour is fully
    // transparent.
    const float t = std::fmod(Time::get_realtimeSinceStartup() - Internal_GetCursorFlashOffset(), period);
    return t / period < 0.5f ? settings->get_cursorColor() : Color(0.0f, 0.0f, 0.0f, 0.0f);
}

// The control ID is part of the signature but has no effect on the result, so the parameter has no
// name.
void GUIStyle::DrawCursorMark(Rect position, mr::Ref<GUIContent> content, int32_t, int32_t characterIndex)
{
    // Layout and input events pass through the same control code, so calls during them return
    // before any work is done. An event must be current.
    if (Event::GetCurrentEvent()->get_type() != static_cast<int32_t>(EventType::Repaint))
        return;
    // Held in a named variable because the binding takes the colour by non-const reference, which
    // cannot bind to a temporary. In the hidden half of the blink the draw call still happens,
    // with a transparent colour.
    Color color = CursorColorNow();
    Internal_DrawCursor(m_OwnedNativePtr, position, content, characterIndex, color);
}

// Gathers the state the engine needs for one text draw with selection. Besides its parameters it
// reads the current skin, the current event and the clock, so the record is only meaningful during
// the event it was made in.
Internal_DrawWithTextSelectionArguments GUIStyle::MakeSelectionArguments(Rect position, bool active, bool keyboardFocus, int32_t firstSelected,
    int32_t lastSelected, bool asComposition)
{
    Internal_DrawWithTextSelectionArguments arguments{};
    // This is the bare address of the record and keeps nothing alive; the style must outlive the
    // use of these arguments.
    arguments.targetStyle = m_OwnedNativePtr;
    arguments.position = position;
    arguments.firstSelected = firstSelected;
    arguments.lastSelected = lastSelected;
    // The blink is already worked into this colour, so the engine receives no separate flag for a
    // hidden cursor.
    arguments.cursorTint = CursorColorNow();
    arguments.selectionTint = GUISkin::get_current()->get_settings()->get_selectionColor();
    // The flags are 32-bit integers in the record, so each bool is written out as 1 or 0. Hover is
    // worked out here from the mouse position, while active and focus come from the caller.
    arguments.hover = position.Contains(Event::GetCurrentEvent()->ReadMousePosition()) ? 1 : 0;
    arguments.active = active ? 1 : 0;
    arguments.on = 0;
    arguments.keyboardFocus = keyboardFocus ? 1 : 0;
    arguments.asComposition = asComposition ? 1 : 0;
    return arguments;
}

void GUIStyle::DrawSelectedText(Rect position, mr::Ref<GUIContent> content, bool active, bool keyboardFocus, int32_t firstSelected,
    int32_t lastSelected, bool asComposition)
{
    Internal_DrawWithTextSelectionArguments arguments =
        MakeSelectionArguments(position, active, keyboardFocus, firstSelected, lastSelected, asComposition);
    // The arguments sit in a local variable because the engine reads them through their address
    // during this call.
    Internal_DrawWithTextSelection(content, arguments);
}

// Derives the two flags from the control ID and passes them to the overload above. A control is
// active while it is the hot control. It counts as focused only if it has the keyboard and the
// shared drawKeyboardFocus switch is on; the static constructor turns that switch on.
void GUIStyle::DrawSelectedText(Rect position, mr::Ref<GUIContent> content, int32_t controlID, int32_t firstSelected, int32_t lastSelected,
    bool asComposition)
{
    const bool active = controlID == GUIUtility::get_HotControl();
    const bool keyboardFocus = controlID == GUIUtility::get_KeyboardControl() && get_drawKeyboardFocus();
    // The overloads differ in their number of arguments: seven here select the one that takes both
    // flags.
    DrawSelectedText(position, content, active, keyboardFocus, firstSelected, lastSelected, asComposition);
}

Vector2 GUIStyle::GetCursorPixel(Rect position, mr::Ref<GUIContent> content, int32_t characterIndex)
{
    // Starts at zero so that the result is defined before the engine writes to it. The other
    // methods that return a Vector2 do the same.
    Vector2 result(0.0f, 0.0f);
    Internal_GetCursorPixelPosition(m_OwnedNativePtr, position, content, characterIndex, result);
    return result;
}

// The reverse of GetCursorPixel: it goes from a point to a character index. Both need the same
// rectangle and content for their answers to fit together.
int32_t GUIStyle::GetCursorIndex(Rect position, mr::Ref<GUIContent> content, Vector2 pixel)
{
    return Internal_GetCursorStringIndex(m_OwnedNativePtr, position, content, pixel);
}

Vector2 GUIStyle::MeasureSize(mr::Ref<GUIContent> content)
{
    Vector2 result(0.0f, 0.0f);
    Internal_CalcSize(m_OwnedNativePtr, content, result);
    return result;
}

// The limits are a by-value copy, so handing their address to the engine cannot alter the caller's
// vector.
Vector2 GUIStyle::MeasureSizeWithLimits(mr::Ref<GUIContent> content, Vector2 limits)
{
    Vector2 result(0.0f, 0.0f);
    Internal_CalcSizeWithConstraints(m_OwnedNativePtr, content, limits, result);
    return result;
}

// The width matters when the text wraps; get_heightFollowsWidth tells a caller whether that is so
// for this style.
float GUIStyle::MeasureHeight(mr::Ref<GUIContent> content, float width)
{
    return Internal_CalcHeight(m_OwnedNativePtr, content, width);
}

void GUIStyle::MeasureWidthRange(mr::Ref<GUIContent> content, float& minWidth, float& maxWidth)
{
    // Both outputs are cleared first, so whatever the caller's variables held before does not
    // reach the engine.
    minWidth = 0.0f;
    maxWidth = 0.0f;
    Internal_CalcMinMaxWidth(m_OwnedNativePtr, content, minWidth, maxWidth);
}

// ToString returns this text as well. The name is read from the engine record, so the style must
// still have one.
mr::String GUIStyle::Describe()
{
    return mr::String::Concat(mr::String::FromUtf8("GUIStyle '"), get_name(), mr::String::FromUtf8("'"));
}

// ---- GUIStyle bindings

void GUIStyle::Init()
{
    MR_ICALL("OndrelEngine.GUIStyle::Init()", void (*)(StyleRef))(StyleRef(this));
}

void GUIStyle::InitCopy(mr::Ref<GUIStyle> other)
{
    // The object passed first receives the copy and the second is the source. Both have the same
    // type, so swapping them would still compile.
    MR_ICALL("OndrelEngine.GUIStyle::InitCopy(OndrelEngine.GUIStyle)", void (*)(StyleRef, StyleRef))(StyleRef(this), other);
}

// Called only through Finalize, inside ReleaseOwnedNative, which governs the release of the
// record.
void GUIStyle::Cleanup()
{
    MR_ICALL("OndrelEngine.GUIStyle::Cleanup()", void (*)(StyleRef))(StyleRef(this));
}

// Asks the engine on each call. GUISkin stores the lowered name as a table key when it builds its
// table, so the key is the name as it was at that moment.
mr::String GUIStyle::get_name()
{
    return MR_ICALL("OndrelEngine.GUIStyle::get_name()", mr::String (*)(StyleRef))(StyleRef(this));
}

// The style is passed as an explicit argument because the binding is static. The System.IntPtr& in
// the key corresponds to a plain intptr_t*, so the address of the wrapped value is handed over.
void GUIStyle::GetStyleStatePtr(mr::Ref<GUIStyle> self, int32_t index, mr::IntPtr& result)
{
    MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(OndrelEngine.GUIStyle,System.Int32,System.IntPtr&)",
        void (*)(StyleRef, int32_t, intptr_t*))(self, index, &result.m_Value);
}

// Has the same shape as GetStyleStatePtr, but its number selects an edge offset and not a state,
// so the two must not be mixed up.
void GUIStyle::GetRectOffsetPtr(mr::Ref<GUIStyle> self, int32_t kind, mr::IntPtr& result)
{
    MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(OndrelEngine.GUIStyle,System.Int32,System.IntPtr&)",
        void (*)(StyleRef, int32_t, intptr_t*))(self, kind, &result.m_Value);
}

ImagePosition GUIStyle::get_imagePosition()
{
    // The engine returns a plain integer, and the cast does not check it. The enum's numbers
    // therefore have to stay equal to the engine's.
    return static_cast<ImagePosition>(MR_ICALL("OndrelEngine.GUIStyle::get_imagePosition()", int32_t (*)(StyleRef))(StyleRef(this)));
}

bool GUIStyle::get_wordWrap()
{
    return MR_ICALL("OndrelEngine.GUIStyle::get_wordWrap()", bool (*)(StyleRef))(StyleRef(this));
}

Vector2 GUIStyle::get_contentOffset()
{
    Vector2 value(0.0f, 0.0f);
    // Structures cross this boundary by address: the getter passes a local variable for the engine
    // to fill and then returns it by value.
    MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_get_contentOffset(OndrelEngine.Vector2&)", void (*)(StyleRef, Vector2*))(StyleRef(this), &value);
    return value;
}

void GUIStyle::set_contentOffset(Vector2 value)
{
    // Passes the address of the by-value parameter, which is valid only until this method returns.
    MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_set_contentOffset(OndrelEngine.Vector2&)", void (*)(StyleRef, Vector2*))(StyleRef(this), &value);
}

// Can only be written: there is no matching getter, and the class description registers the
// property without one.
void GUIStyle::set_Internal_clipOffset(Vector2 value)
{
    MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_set_Internal_clipOffset(OndrelEngine.Vector2&)", void (*)(StyleRef, Vector2*))(StyleRef(this), &value);
}

float GUIStyle::get_fixedWidth()
{
    return MR_ICALL("OndrelEngine.GUIStyle::get_fixedWidth()", float (*)(StyleRef))(StyleRef(this));
}

// The value 0 stands for no fixed height, which get_heightFollowsWidth relies on.
float GUIStyle::get_fixedHeight()
{
    return MR_ICALL("OndrelEngine.GUIStyle::get_fixedHeight()", float (*)(StyleRef))(StyleRef(this));
}

bool GUIStyle::get_stretchWidth()
{
    return MR_ICALL("OndrelEngine.GUIStyle::get_stretchWidth()", bool (*)(StyleRef))(StyleRef(this));
}

void GUIStyle::set_stretchWidth(bool value)
{
    MR_ICALL("OndrelEngine.GUIStyle::set_stretchWidth(System.Boolean)", void (*)(StyleRef, bool))(StyleRef(this), value);
}

bool GUIStyle::get_stretchHeight()
{
    return MR_ICALL("OndrelEngine.GUIStyle::get_stretchHeight()", bool (*)(StyleRef))(StyleRef(this));
}

void GUIStyle::set_fontSize(int32_t value)
{
    MR_ICALL("OndrelEngine.GUIStyle::set_fontSize(System.Int32)", void (*)(StyleRef, int32_t))(StyleRef(this), value);
}

// Takes the address of the record and not the wrapper object, as the drawing and measuring
// bindings below also do. Callers pass m_OwnedNativePtr, and the address itself does not keep the
// style alive.
float GUIStyle::Internal_GetLineHeight(mr::IntPtr style)
{
    return MR_ICALL("OndrelEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)", float (*)(mr::IntPtr))(style);
}

mr::Ref<Font> GUIStyle::GetFontInternal()
{
    return MR_ICALL("OndrelEngine.GUIStyle::GetFontInternal()", mr::Ref<Font> (*)(StyleRef))(StyleRef(this));
}

// Applies to no particular style, so there is no style argument. GUISkin::MakeCurrent calls it
// with the new skin's font, or with null when there is no skin.
void GUIStyle::SetDefaultFont(mr::Ref<Font> font)
{
    MR_ICALL("OndrelEngine.GUIStyle::SetDefaultFont(OndrelEngine.Font)", void (*)(mr::Ref<Font>))(font);
}

void GUIStyle::Internal_Draw2(mr::IntPtr style, Rect& position, mr::Ref<GUIContent> content, int32_t controlID, bool on)
{
    MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,OndrelEngine.Rect&,OndrelEngine.GUIContent,System.Int32,System.Boolean)",
        void (*)(mr::IntPtr, Rect*, mr::Ref<GUIContent>, int32_t, bool))(style, &position, content, controlID, on);
}

// In seconds on the same clock as realtimeSinceStartup, from which CursorColorNow subtracts it.
float GUIStyle::Internal_GetCursorFlashOffset()
{
    return MR_ICALL("OndrelEngine.GUIStyle::Internal_GetCursorFlashOffset()", float (*)())();
}

void GUIStyle::Internal_DrawCursor(mr::IntPtr style, Rect& position, mr::Ref<GUIContent> content, int32_t index, Color& color)
{
    MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor(System.IntPtr,OndrelEngine.Rect&,OndrelEngine.GUIContent,System.Int32,OndrelEngine.Color&)",
        void (*)(mr::IntPtr, Rect*, mr::Ref<GUIContent>, int32_t, Color*))(style, &position, content, index, &color);
}

// The style has no parameter of its own here; its address travels inside the argument record. The
// engine reads that record by its memory layout, so the order and types of the structure's fields
// are part of this contract.
void GUIStyle::Internal_DrawWithTextSelection(mr::Ref<GUIContent> content, Internal_DrawWithTextSelectionArguments& arguments)
{
    MR_ICALL("OndrelEngine.GUIStyle::Internal_DrawWithTextSelection(OndrelEngine.GUIContent,OndrelEngine.Internal_DrawWithTextSelectionArguments&)",
        void (*)(mr::Ref<GUIContent>, Internal_DrawWithTextSelectionArguments*))(content, &arguments);
}

void GUIStyle::Internal_GetCursorPixelPosition(mr::IntPtr style, Rect& position, mr::Ref<GUIContent> content, int32_t index, Vector2& result)
{
    // The adjacent literals join into one key with nothing between them. A space or a missing
    // comma at the seam would give a different key.
    MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,OndrelEngine.Rect&,OndrelEngine.GUIContent,System.Int32,"
             "OndrelEngine.Vector2&)",
        void (*)(mr::IntPtr, Rect*, mr::Ref<GUIContent>, int32_t, Vector2*))(style, &position, content, index, &result);
}

int32_t GUIStyle::Internal_GetCursorStringIndex(mr::IntPtr style, Rect& position, mr::Ref<GUIContent> content, Vector2& pixel)
{
    return MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr,OndrelEngine.Rect&,OndrelEngine.GUIContent,"
                    "OndrelEngine.Vector2&)",
        int32_t (*)(mr::IntPtr, Rect*, mr::Ref<GUIContent>, Vector2*))(style, &position, content, &pixel);
}

void GUIStyle::Internal_CalcSize(mr::IntPtr style, mr::Ref<GUIContent> content, Vector2& result)
{
    MR_ICALL("OndrelEngine.GUIStyle::Internal_CalcSize(System.IntPtr,OndrelEngine.GUIContent,OndrelEngine.Vector2&)",
        void (*)(mr::IntPtr, mr::Ref<GUIContent>, Vector2*))(style, content, &result);
}

void GUIStyle::Internal_CalcSizeWithConstraints(mr::IntPtr style, mr::Ref<GUIContent> content, Vector2& limits, Vector2& result)
{
    // Limits and result are both passed as Vector2 pointers, so exchanging them would compile
    // without complaint. The limits come first, as in the parameter list.
    MR_ICALL("OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,OndrelEngine.GUIContent,OndrelEngine.Vector2&,"
             "OndrelEngine.Vector2&)",
        void (*)(mr::IntPtr, mr::Ref<GUIContent>, Vector2*, Vector2*))(style, content, &limits, &result);
}

float GUIStyle::Internal_CalcHeight(mr::IntPtr style, mr::Ref<GUIContent> content, float width)
{
    return MR_ICALL("OndrelEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,OndrelEngine.GUIContent,System.Single)",
        float (*)(mr::IntPtr, mr::Ref<GUIContent>, float))(style, content, width);
}

void GUIStyle::Internal_CalcMinMaxWidth(mr::IntPtr style, mr::Ref<GUIContent> content, float& minWidth, float& maxWidth)
{
    // The minimum comes before the maximum. Both are float pointers, so only their order tells
    // them apart.
    MR_ICALL("OndrelEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,OndrelEngine.GUIContent,System.Single&,System.Single&)",
        void (*)(mr::IntPtr, mr::Ref<GUIContent>, float*, float*))(style, content, &minWidth, &maxWidth);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::GUIStyleState, c)
{
    using OndrelEngine::GUIStyle;
    // Registers the finalizer, which a standalone state relies on to free its record.
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUIStyleState").HasFinalizer();
    MR_FIELD(c, m_OwnedNativePtr, mr::Internal);
    // Both references are runtime links, set up again whenever a style makes a new view, so they
    // are kept out of the saved data.
    MR_FIELD(c, ownerStyle, mr::Private).NonSerialized();
    MR_FIELD(c, backgroundRef, mr::Private).NonSerialized();
    // The two constructors share one name, so each is registered with its full signature to pick
    // the right overload.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::Ref<GUIStyle>, mr::IntPtr));
    MR_STATIC_METHOD(c, FromStylePointer, mr::Internal);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_PROPERTY(c, backgroundTexture);
    MR_METHOD(c, Init, mr::Private);
    MR_METHOD(c, Cleanup, mr::Private);
    MR_METHOD(c, SetBackgroundInternal, mr::Private);
    MR_METHOD(c, GetBackgroundInternal, mr::Private);
}

// None of the five fields is marked NonSerialized, unlike the cached references of the styles. The
// properties only read, so this description offers no setter for them.
MR_DESCRIBE(OndrelEngine::GUISettings, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUISettings").Serializable().Sealed();
    MR_FIELD(c, wordOnDoubleClick, mr::Private);
    MR_FIELD(c, paragraphOnTripleClick, mr::Private);
    MR_FIELD(c, cursorColorSetting, mr::Private);
    MR_FIELD(c, cursorFlashSetting, mr::Private);
    MR_FIELD(c, selectionColorSetting, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, cursorColor);
    MR_PROPERTY_GET(c, cursorFlashSpeed);
    MR_PROPERTY_GET(c, selectionColor);
    MR_PROPERTY_GET(c, doubleClickSelectsWord);
    MR_PROPERTY_GET(c, tripleClickSelectsLine);
    MR_STATIC_METHOD(c, Internal_GetCursorFlashSpeed, mr::Private);
}

// Described as a value type, with the fields in the same order as in the structure. A field added
// there needs its entry here at the same place.
MR_DESCRIBE_VALUE(OndrelEngine::Internal_DrawWithTextSelectionArguments, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "Internal_DrawWithTextSelectionArguments");
    MR_FIELD(c, targetStyle, mr::Public);
    MR_FIELD(c, position, mr::Public);
    MR_FIELD(c, firstSelected, mr::Public);
    MR_FIELD(c, lastSelected, mr::Public);
    MR_FIELD(c, cursorTint, mr::Public);
    MR_FIELD(c, selectionTint, mr::Public);
    MR_FIELD(c, hover, mr::Public);
    MR_FIELD(c, active, mr::Public);
    MR_FIELD(c, on, mr::Public);
    MR_FIELD(c, keyboardFocus, mr::Public);
    MR_FIELD(c, asComposition, mr::Public);
}

// Each name is paired with the enum constant itself and not a repeated number, so the two cannot
// drift apart.
MR_DESCRIBE_ENUM(OndrelEngine::ImagePosition, c)
{
    using P = OndrelEngine::ImagePosition;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "ImagePosition");
    c.Value("ImageLeft", P::ImageLeft).Value("ImageAbove", P::ImageAbove).Value("ImageOnly", P::ImageOnly).Value("TextOnly", P::TextOnly);
}

MR_DESCRIBE(OndrelEngine::GUIStyle, c)
{
    using OndrelEngine::GUIStyle;
    using OndrelEngine::GUIContent;
    using OndrelEngine::Rect;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUIStyle").Serializable().Sealed().HasFinalizer();
    MR_FIELD(c, m_OwnedNativePtr, mr::Internal);
    // The state and offset views point into the memory of one particular record. A saved copy
    // would be useless for another one, so all twelve are excluded and made again when first asked
    // for.
    MR_FIELD(c, m_Normal, mr::Private).NonSerialized();
    MR_FIELD(c, m_Hover, mr::Private).NonSerialized();
    MR_FIELD(c, m_Active, mr::Private).NonSerialized();
    MR_FIELD(c, m_Focused, mr::Private).NonSerialized();
    MR_FIELD(c, m_OnNormal, mr::Private).NonSerialized();
    MR_FIELD(c, m_OnHover, mr::Private).NonSerialized();
    MR_FIELD(c, m_OnActive, mr::Private).NonSerialized();
    MR_FIELD(c, m_OnFocused, mr::Private).NonSerialized();
    MR_FIELD(c, m_Border, mr::Private).NonSerialized();
    MR_FIELD(c, m_Margin, mr::Private).NonSerialized();
    MR_FIELD(c, m_Padding, mr::Private).NonSerialized();
    MR_FIELD(c, m_Overflow, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, drawKeyboardFocus, mr::Internal);
    MR_STATIC_FIELD(c, emptyStyleInstance, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::Ref<GUIStyle>));
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_PROPERTY_GET(c, emptyStyle);
    MR_PROPERTY_GET(c, name);
    MR_PROPERTY_GET(c, normalState);
    MR_PROPERTY_GET(c, onNormalState);
    MR_PROPERTY_GET(c, marginOffset);
    MR_PROPERTY_GET(c, paddingOffset);
    MR_PROPERTY_GET(c, styleFont);
    MR_PROPERTY_GET(c, roundedLineHeight);
    MR_PROPERTY_GET(c, heightFollowsWidth);
    MR_PROPERTY_GET(c, imagePosition);
    MR_PROPERTY_GET(c, wordWrap);
    MR_PROPERTY(c, contentOffset);
    // The null in the getter's place makes the property write-only; fontSize below is registered
    // the same way.
    c.Property("Internal_clipOffset", nullptr, c.template Method<&GUIStyle::set_Internal_clipOffset>("set_Internal_clipOffset", mr::Internal).Info());
    MR_PROPERTY_GET(c, fixedWidth);
    MR_PROPERTY_GET(c, fixedHeight);
    MR_PROPERTY(c, stretchWidth);
    MR_PROPERTY_GET(c, stretchHeight);
    c.Property("fontSize", nullptr, c.template Method<&GUIStyle::set_fontSize>("set_fontSize", mr::Public).Info());
    // Overloaded methods name their full parameter list so that the right one is chosen; default
    // arguments and return types alone could not tell them apart.
    MR_METHOD_SIG(c, DrawContent, mr::Public, void(Rect, mr::Ref<GUIContent>, int32_t, bool));
    MR_METHOD_SIG(c, DrawContent, mr::Public, void(Rect, mr::Ref<GUIContent>, int32_t));
    MR_METHOD(c, DrawCursorMark, mr::Public);
    MR_METHOD_SIG(c, DrawSelectedText, mr::Public, void(Rect, mr::Ref<GUIContent>, bool, bool, int32_t, int32_t, bool));
    MR_METHOD_SIG(c, DrawSelectedText, mr::Public, void(Rect, mr::Ref<GUIContent>, int32_t, int32_t, int32_t, bool));
    MR_METHOD_SIG(c, DrawSelectedText, mr::Public, void(Rect, mr::Ref<GUIContent>, int32_t, int32_t, int32_t));
    MR_METHOD(c, GetCursorPixel, mr::Public);
    MR_METHOD(c, GetCursorIndex, mr::Public);
    MR_METHOD(c, MeasureSize, mr::Public);
    MR_METHOD(c, MeasureSizeWithLimits, mr::Public);
    MR_METHOD(c, MeasureHeight, mr::Public);
    MR_METHOD(c, MeasureWidthRange, mr::Public);
    MR_METHOD(c, Describe, mr::Public);
    // Marked virtual because it overrides the base object's method, while Describe, which does the
    // work, is an ordinary method.
    MR_METHOD(c, ToString, mr::Public).Virtual();
    MR_METHOD(c, Init, mr::Private);
    MR_METHOD(c, InitCopy, mr::Private);
    MR_METHOD(c, Cleanup, mr::Private);
    MR_STATIC_METHOD(c, GetStyleStatePtr, mr::Private);
    MR_STATIC_METHOD(c, GetRectOffsetPtr, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetLineHeight, mr::Private);
    MR_METHOD(c, GetFontInternal, mr::Private);
    MR_STATIC_METHOD(c, SetDefaultFont, mr::Internal);
    MR_STATIC_METHOD(c, Internal_Draw2, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetCursorFlashOffset, mr::Private);
    MR_STATIC_METHOD(c, Internal_DrawCursor, mr::Private);
    MR_STATIC_METHOD(c, Internal_DrawWithTextSelection, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetCursorPixelPosition, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetCursorStringIndex, mr::Private);
    MR_STATIC_METHOD(c, Internal_CalcSize, mr::Private);
    MR_STATIC_METHOD(c, Internal_CalcSizeWithConstraints, mr::Private);
    MR_STATIC_METHOD(c, Internal_CalcHeight, mr::Private);
    MR_STATIC_METHOD(c, Internal_CalcMinMaxWidth, mr::Private);
}
