// The natives of the managed immediate-mode GUI classes (Event, GUI, GUILayoutUtility,
// GUISettings, GUIStyleState, GUIStyle, GUIUtility, GUIClip): each works on the display state on
// top of the GUI display stack unless it names another. Event, GUIStyleState and GUIStyle objects
// hold their native record in their first field; a null object or record raises
// NullReferenceException("GetRef") where the call needs one. Main thread.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/ImmediateGUIManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/SystemCopyBuffer.h"

namespace IMGUIBindings
{
namespace
{
// Carries managed GUI calls over to native event, style and state records and to the GUI state of
// a display. A call first resolves its record, from a managed object here or from a raw pointer in
// StyleAt, then reads any content through ReadGUIContent and passes both on with the current
// state. Init stores a new record in the managed object and Cleanup frees it, so the accessors
// work only between the two. All content passes through one shared static record, which holds just
// the latest content read. The macro lines at the end tie each native to its managed name.
template <class T>
T& RecordOrRaise(ScriptingObjectPtr self)
{
    // A null object and an object without a record both end as a null record, so one test below
    // covers the two cases.
    T* record = self != nullptr ? static_cast<T*>(Scripting::GetNativePtrFromWrapper(self)) : nullptr;
    // The dereference after this test relies on the raise not returning.
    if (record == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *record;
}

// The reference points at the record itself, so the setters below change the managed object's own
// event and not a copy.
GUIInputEvent& EventOf(ScriptingObjectPtr self)
{
    return RecordOrRaise<GUIInputEvent>(self);
}

GUIStyle& StyleOf(ScriptingObjectPtr self)
{
    return RecordOrRaise<GUIStyle>(self);
}

// A style passed by its native pointer (the managed side's IntPtr, a pointer-sized argument).
const GUIStyle& StyleAt(const void* pointer)
{
    // The pointer can only be tested for null. Any other value is taken as a GUIStyle, so the
    // managed side must pass one whose Cleanup has not run.
    if (pointer == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *static_cast<const GUIStyle*>(pointer);
}

// Serves argument records that carry the style as an integer, such as TextSelectionArguments, with
// the same null check.
const GUIStyle& StyleAt(intptr_t pointer)
{
    return StyleAt(reinterpret_cast<const void*>(pointer));
}

// Records refer to textures and fonts by instance ID and not by pointer. Null becomes 0, which
// ObjectFor turns back into null.
int32_t InstanceIDOf(ScriptingObjectPtr object)
{
    return object != nullptr ? Scripting::GetInstanceIDFromWrapper(object) : 0;
}

// The reverse of InstanceIDOf. An ID whose object no longer exists gives null and raises nothing,
// so a style can outlive its font or texture.
ScriptingObjectPtr ObjectFor(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr ? Scripting::GetOrCreateWrapperForObject(object) : nullptr;
}

// Uses the display stored in the event, not the one on top of the stack: an event of display 1 is
// judged by the state of display 1 even while display 0 is drawing.
DisplayGUIState& StateOfEvent(const GUIInputEvent& event)
{
    return *GetDisplayGUIState(event.m_DisplayIndex);
}

// Instance ID of the default skin found by GetDefaultGUISkin; 0 means none has been loaded yet.
int32_t g_DefaultSkinID = 0;
// The initialiser runs for its side effect: it hands over the address of the ID cache during
// static initialisation. Nothing reads the bool, hence maybe_unused.
[[maybe_unused]] const bool g_DefaultSkinIDForgotten = RegisterRunTimeIDCache(&g_DefaultSkinID);
} // namespace

// ---- Event

void Event_Init(ScriptingObjectPtr self, int32_t displayIndex)
{
    if (self == nullptr)
        Scripting::RaiseNullException("GetRef");
    // The memory label must be the one Event_Cleanup frees with.
    Scripting::SetCachedNativePtr(self, ONDREL_NEW(GUIInputEvent, kMemEditorGui)(displayIndex));
}

// Unlike the accessors, this accepts a null object or a missing record, so cleaning up an event
// that has no record is no error.
void Event_Cleanup(ScriptingObjectPtr self)
{
    GUIInputEvent* event = self != nullptr ? static_cast<GUIInputEvent*>(Scripting::GetNativePtrFromWrapper(self)) : nullptr;
    if (event == nullptr)
        return;
    // Cleared before the free, so the object never holds a freed pointer and a second Cleanup
    // returns early.
    Scripting::SetCachedNativePtr(self, nullptr);
    ONDREL_DELETE(event, kMemEditorGui);
}

// Answers the stored type with no filtering; Event_get_type passes the same event through the
// state of its display first.
int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    return EventOf(self).m_Type;
}

// The filter depends on the display's state as well as on the event, so the answer can differ from
// the raw type and can change while the event stays the same.
int32_t Event_get_type(ScriptingObjectPtr self)
{
    const GUIInputEvent& event = EventOf(self);
    return GetFilteredEventType(StateOfEvent(event), event);
}

// Writes the raw type. Reading it back through Event_get_type still goes through the filter.
void Event_set_type(ScriptingObjectPtr self, int32_t type)
{
    EventOf(self).m_Type = type;
}

// As Event_get_type, but judged for one control: the ID goes along with the event and the state of
// its display.
int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID)
{
    const GUIInputEvent& event = EventOf(self);
    return GetEventTypeForControl(StateOfEvent(event), event, controlID);
}

void Event_Internal_GetMousePosition(ScriptingObjectPtr self, Vector2f* result)
{
    *result = EventOf(self).m_MousePosition;
}

int32_t Event_get_modifiers(ScriptingObjectPtr self)
{
    return EventOf(self).m_Modifiers;
}

void Event_set_modifiers(ScriptingObjectPtr self, int32_t value)
{
    EventOf(self).m_Modifiers = value;
}

int32_t Event_get_clickCount(ScriptingObjectPtr self)
{
    return EventOf(self).m_ClickCount;
}

uint16_t Event_get_character(ScriptingObjectPtr self)
{
    return EventOf(self).m_Character;
}

void Event_set_character(ScriptingObjectPtr self, uint16_t value)
{
    EventOf(self).m_Character = value;
}

// Builds a new managed string on each call; changing the result does not touch the event.
ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    return Scripting::NewString(EventOf(self).m_CommandName.c_str());
}

int32_t Event_get_keyCode(ScriptingObjectPtr self)
{
    return EventOf(self).m_KeyCode;
}

void Event_set_keyCode(ScriptingObjectPtr self, int32_t value)
{
    // The cast keeps the low 16 bits: 97 is stored as 97, while 65536 + 97 is also stored as 97.
    EventOf(self).m_KeyCode = static_cast<uint16_t>(value);
}

// Also changes which display's state later type queries on this event use, since StateOfEvent
// reads this field.
void Event_set_displayIndex(ScriptingObjectPtr self, int32_t value)
{
    EventOf(self).m_DisplayIndex = value;
}

// Static: the managed side passes the native event pointer alone.
void Event_Internal_SetNativeEvent(void* pointer)
{
    // The raw pointer carries no type, so the caller must pass a GUIInputEvent. Null is ignored
    // here and does not raise.
    GUIInputEvent* event = static_cast<GUIInputEvent*>(pointer);
    if (event == nullptr)
        return;
    // An event whose display has no GUI state is dropped.
    if (DisplayGUIState* state = GetDisplayGUIState(event->m_DisplayIndex))
        state->SetNativeEvent(event);
}

// Only the type changes; position, keys and modifiers stay readable. From here on the raw type
// answers kUsed.
void Event_Internal_Use(ScriptingObjectPtr self)
{
    EventOf(self).m_Type = GUIInputEvent::kUsed;
}

bool Event_PopEvent(ScriptingObjectPtr self)
{
    // Resolved before the queue is looked up, so a null event raises even when there is no queue.
    GUIInputEvent& event = EventOf(self);
    GUIEventManager* queue = GetGUIEventManager();
    // The queue works on the caller's own record, so no new event object is made. Without an event
    // manager the answer is false, as if nothing were waiting.
    return queue != nullptr && queue->PopFront(event);
}

// ---- GUI

void GUI_INTERNAL_get_color(ColorRGBAf* result)
{
    *result = GetCurrentGUIState().color;
}

void GUI_INTERNAL_set_color(const ColorRGBAf* value)
{
    GetCurrentGUIState().color = *value;
}

void GUI_set_changed(bool value)
{
    // Stored as exactly 1 or 0; the getter counts any non-zero value as changed.
    GetCurrentGUIState().changed = value ? 1 : 0;
}

bool GUI_get_changed()
{
    return GetCurrentGUIState().changed != 0;
}

// The style arrives as a native pointer, not as a managed object, and goes through StyleAt.
void GUI_INTERNAL_CALL_DoLabel(const Rectf* rect, ScriptingObjectPtr content, const void* style)
{
    // Resolved first, so a null style raises before the content is read and before a null content
    // can log its warning.
    const GUIStyle& native = StyleAt(style);
    DoLabelControl(GetCurrentGUIState(), *rect, ReadGUIContent(content), native);
}

bool GUI_INTERNAL_CALL_DoButton(const Rectf* rect, ScriptingObjectPtr content, const void* style)
{
    const GUIStyle& native = StyleAt(style);
    return DoButtonControl(GetCurrentGUIState(), *rect, ReadGUIContent(content), native);
}

// The GUI materials as managed objects (null while a material's shader cannot be found).
ScriptingObjectPtr MaterialObject(Material* material)
{
    // The managed object is looked up or made on demand, so scripts asking again need no cache on
    // this side.
    return material != nullptr ? Scripting::GetOrCreateWrapperForObject(material) : nullptr;
}

// The blend material answered here is the texture clip material; the blit one has a getter of its
// own.
ScriptingObjectPtr GUI_get_blendMaterial()
{
    return MaterialObject(GetGUITextureClipMaterial());
}

ScriptingObjectPtr GUI_get_blitMaterial()
{
    return MaterialObject(GetGUITextureBlitMaterial());
}

ScriptingObjectPtr GUI_get_roundedRectMaterial()
{
    return MaterialObject(GetGUIMaterial(GUIMaterialKind::kRoundedRect));
}

void GUI_SetNextControlName(ScriptingObjectPtr name)
{
    SetNextControlName(GetCurrentGUIState(), Scripting::StringArgument(name));
}

void GUI_FocusControl(ScriptingObjectPtr name)
{
    FocusNamedControl(GetCurrentGUIState(), Scripting::StringArgument(name));
}

bool GUI_get_usePageScrollbars()
{
    return true;
}

void GUI_InternalRepaintEditorWindow()
{
}

// Takes the style as a managed object, unlike label and button, and passes on both that object and
// its native record. The new window rectangle goes back through result.
void GUI_INTERNAL_CALL_Internal_DoWindow(int32_t id, int32_t instanceID, const Rectf* rect, ScriptingObjectPtr function,
    ScriptingObjectPtr title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRectOnLayout, Rectf* result)
{
    // Copied by value, because ReadGUIContent returns the shared record and the next content read
    // would replace the title.
    const GUIContentRecord titleRecord = ReadGUIContent(title);
    // A missing style is no error here: DeclareWindow receives a null native pointer.
    const GUIStyle* native = style != nullptr ? static_cast<const GUIStyle*>(Scripting::GetNativePtrFromWrapper(style)) : nullptr;
    *result = DeclareWindow(GetCurrentGUIState(), id, instanceID, *rect, function, titleRecord, style, native, skin, forceRectOnLayout, false);
}

// ---- GUILayoutUtility, GUISettings

void GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(int32_t id, Rectf* result)
{
    *result = GetWindowRect(GetCurrentGUIState(), id);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t id, const Rectf* rect)
{
    MoveWindow(GetCurrentGUIState(), id, *rect);
}

float GUISettings_Internal_GetCursorFlashSpeed()
{
    return 2.0f;
}

// ---- GUIStyleState

void GUIStyleState_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullException("GetRef");
    Scripting::SetCachedNativePtr(self, ONDREL_NEW(GUIStyleState, kMemEditorGui)());
}

// Frees only records made by GUIStyleState_Init. A pointer from GetStyleStatePtr lies inside a
// GUIStyle and must never be freed here.
void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    GUIStyleState* state = self != nullptr ? static_cast<GUIStyleState*>(Scripting::GetNativePtrFromWrapper(self)) : nullptr;
    if (state == nullptr)
        return;
    Scripting::SetCachedNativePtr(self, nullptr);
    ONDREL_DELETE(state, kMemEditorGui);
}

void GUIStyleState_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // Keeps the texture's ID only; a null texture stores 0, which reads back as null.
    RecordOrRaise<GUIStyleState>(self).background = InstanceIDOf(texture);
}

ScriptingObjectPtr GUIStyleState_GetBackgroundInternal(ScriptingObjectPtr self)
{
    return ObjectFor(RecordOrRaise<GUIStyleState>(self).background);
}

// ---- GUIStyle

void GUIStyle_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullException("GetRef");
    Scripting::SetCachedNativePtr(self, ONDREL_NEW(GUIStyle, kMemEditorGui)());
}

// Gives self a record of its own, filled by assignment from the other style, so the two are freed
// separately.
void GUIStyle_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    if (self == nullptr)
        Scripting::RaiseNullException("GetRef");
    GUIStyle* copy = ONDREL_NEW(GUIStyle, kMemEditorGui)();
    // Stored before the source is examined, which is why the failure path below has to take it
    // back.
    Scripting::SetCachedNativePtr(self, copy);
    const GUIStyle* source = other != nullptr ? static_cast<const GUIStyle*>(Scripting::GetNativePtrFromWrapper(other)) : nullptr;
    if (source == nullptr)
    {
        // The object must not keep the freed record, or Cleanup would free it a second time.
        Scripting::SetCachedNativePtr(self, nullptr);
        // Freed before the raise, since nothing after the raise runs.
        ONDREL_DELETE(copy, kMemEditorGui);
        Scripting::RaiseNullException("GetRef");
    }
    *copy = *source;
}

// Also ends the life of the states and offsets inside the record, so pointers given out by the two
// Ptr calls below must not be used afterwards.
void GUIStyle_Cleanup(ScriptingObjectPtr self)
{
    GUIStyle* style = self != nullptr ? static_cast<GUIStyle*>(Scripting::GetNativePtrFromWrapper(self)) : nullptr;
    if (style == nullptr)
        return;
    Scripting::SetCachedNativePtr(self, nullptr);
    ONDREL_DELETE(style, kMemEditorGui);
}

ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    return Scripting::NewString(StyleOf(self).name.c_str());
}

// Gives out the address of a state inside the style; the style keeps ownership. Valid indices run
// from 0 to kStateCount - 1, and -1 or kStateCount gives 0.
void GUIStyle_INTERNAL_CALL_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index, intptr_t* result)
{
    GUIStyle& style = StyleOf(self);
    *result = index >= 0 && index < GUIStyle::kStateCount ? reinterpret_cast<intptr_t>(&style.states[index]) : 0;
}

void GUIStyle_INTERNAL_CALL_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index, intptr_t* result)
{
    GUIStyle& style = StyleOf(self);
    // The order is the index contract with the managed side: 0 border, 1 margin, 2 padding, 3
    // overflow. Index 2 gives the address of padding; 4 or -1 gives 0. As with the states, the
    // style owns what is pointed at.
    RectOffset* offsets[4] = {&style.border, &style.margin, &style.padding, &style.overflow};
    *result = index >= 0 && index < 4 ? reinterpret_cast<intptr_t>(offsets[index]) : 0;
}

int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr self)
{
    return StyleOf(self).imagePosition;
}

bool GUIStyle_get_wordWrap(ScriptingObjectPtr self)
{
    return StyleOf(self).wordWrap;
}

void GUIStyle_INTERNAL_get_contentOffset(ScriptingObjectPtr self, Vector2f* result)
{
    *result = StyleOf(self).contentOffset;
}

void GUIStyle_INTERNAL_set_contentOffset(ScriptingObjectPtr self, const Vector2f* value)
{
    StyleOf(self).contentOffset = *value;
}

void GUIStyle_INTERNAL_set_Internal_clipOffset(ScriptingObjectPtr self, const Vector2f* value)
{
    StyleOf(self).clipOffset = *value;
}

float GUIStyle_get_fixedWidth(ScriptingObjectPtr self)
{
    return StyleOf(self).fixedWidth;
}

float GUIStyle_get_fixedHeight(ScriptingObjectPtr self)
{
    return StyleOf(self).fixedHeight;
}

bool GUIStyle_get_stretchWidth(ScriptingObjectPtr self)
{
    return StyleOf(self).stretchWidth;
}

void GUIStyle_set_stretchWidth(ScriptingObjectPtr self, bool value)
{
    StyleOf(self).stretchWidth = value;
}

bool GUIStyle_get_stretchHeight(ScriptingObjectPtr self)
{
    return StyleOf(self).stretchHeight;
}

// Takes the native pointer and not the object, so the null check is that of StyleAt.
float GUIStyle_Internal_GetLineHeight(const void* style)
{
    return StyleAt(style).GetLineHeight();
}

// Null when the style names no font or the font no longer exists.
ScriptingObjectPtr GUIStyle_GetFontInternal(ScriptingObjectPtr self)
{
    return ObjectFor(StyleOf(self).font);
}

void GUIStyle_set_fontSize(ScriptingObjectPtr self, int32_t value)
{
    StyleOf(self).fontSize = value;
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(const void* style, const Rectf* rect, ScriptingObjectPtr content, int32_t controlID, bool on)
{
    StyleAt(style).DrawWithControlID(GetCurrentGUIState(), *rect, ReadGUIContent(content), controlID, on);
}

// Answers the time of the last input on the current display, narrowed to float, or 0 without a GUI
// manager.
float GUIStyle_Internal_GetCursorFlashOffset()
{
    ImmediateGUIManager* manager = GetGUIManager();
    return manager != nullptr ? static_cast<float>(manager->GetLastInputTime(PeekGUIDisplay())) : 0.0f;
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(const void* style, const Rectf* rect, ScriptingObjectPtr content, int32_t index,
    const ColorRGBAf* color)
{
    // Both the rectangle and the colour are dereferenced unchecked, so the managed side must pass
    // them by reference.
    StyleAt(style).DrawCursor(GetCurrentGUIState(), *rect, ReadGUIContent(content), index, *color);
}

// The managed side's argument record of a text-field draw, field for field.
struct TextSelectionArguments
{
    // The native GUIStyle address, resolved by the integer form of StyleAt. Field order and widths
    // are the contract: with 8-byte pointers rect starts at byte 8, firstPos at 24, cursorColor at
    // 32, selectionColor at 48 and isHover at 64.
    intptr_t style;
    Rectf rect;
    int32_t firstPos;
    int32_t lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    // This and the four flags after it are 32-bit integers, not bools, so each takes four bytes;
    // any non-zero value counts as true.
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};

void GUIStyle_Internal_DrawWithTextSelection(ScriptingObjectPtr content, const TextSelectionArguments* a)
{
    // The record's order is not the call's order: the flags go before the positions and colours.
    // Take care when adding a field, as neighbouring arguments of one type can be swapped without
    // a compile error.
    StyleAt(a->style).DrawWithTextSelection(GetCurrentGUIState(), a->rect, ReadGUIContent(content), a->isHover != 0, a->isActive != 0, a->on != 0,
        a->hasKeyboardFocus != 0, a->drawSelectionAsComposition != 0, a->firstPos, a->lastPos, a->cursorColor, a->selectionColor);
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // A null font is passed on as ID 0.
    GUIStyle::SetDefaultFont(InstanceIDOf(font));
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(const void* style, const Rectf* rect, ScriptingObjectPtr content, int32_t index,
    Vector2f* result)
{
    *result = StyleAt(style).GetCursorPixelPosition(GetCurrentGUIState(), *rect, ReadGUIContent(content), index);
}

int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(const void* style, const Rectf* rect, ScriptingObjectPtr content, const Vector2f* point)
{
    return StyleAt(style).GetCursorStringIndex(GetCurrentGUIState(), *rect, ReadGUIContent(content), *point);
}

// Takes the same path as the constrained form below, with both constraints 0.
void GUIStyle_Internal_CalcSize(const void* style, ScriptingObjectPtr content, Vector2f* result)
{
    *result = StyleAt(style).CalcSizeWithConstraints(GetCurrentGUIState(), ReadGUIContent(content), Vector2f(0.0f, 0.0f));
}

void GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints(const void* style, ScriptingObjectPtr content, const Vector2f* constraints,
    Vector2f* result)
{
    *result = StyleAt(style).CalcSizeWithConstraints(GetCurrentGUIState(), ReadGUIContent(content), *constraints);
}

float GUIStyle_Internal_CalcHeight(const void* style, ScriptingObjectPtr content, float width)
{
    return StyleAt(style).CalcHeight(GetCurrentGUIState(), ReadGUIContent(content), width);
}

// Both widths come back through the caller's pointers, which are passed on dereferenced and so
// must be valid.
void GUIStyle_Internal_CalcMinMaxWidth(const void* style, ScriptingObjectPtr content, float* minWidth, float* maxWidth)
{
    StyleAt(style).CalcMinMaxWidth(GetCurrentGUIState(), ReadGUIContent(content), *minWidth, *maxWidth);
}

// ---- GUIUtility

float GUIUtility_Internal_GetPixelsPerPoint()
{
    return GetCurrentGUIState().pixelsPerPoint;
}

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focusType)
{
    return GetControlID(GetCurrentGUIState(), hint, focusType);
}

// Differs from GUIUtility_GetControlID only in also passing the control's rectangle.
int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focusType, const Rectf* rect)
{
    return GetControlID(GetCurrentGUIState(), hint, focusType, rect);
}

// The hot control is asked for without a display state, whereas keyboard focus below is a field of
// the current display's state and so differs between displays.
int32_t GUIUtility_Internal_GetHotControl()
{
    return GetHotControl();
}

void GUIUtility_Internal_SetHotControl(int32_t id)
{
    SetHotControl(id);
}

int32_t GUIUtility_Internal_GetKeyboardControl()
{
    return GetCurrentGUIState().keyboardControl;
}

void GUIUtility_Internal_SetKeyboardControl(int32_t id)
{
    GetCurrentGUIState().keyboardControl = id;
}

ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    return Scripting::NewString(GetSystemCopyBuffer().c_str());
}

void GUIUtility_set_systemCopyBuffer(ScriptingObjectPtr text)
{
    SetSystemCopyBuffer(Scripting::StringArgument(text));
}

// The mode is not used: each value gets the same skin.
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int32_t skinMode)
{
    return GetDefaultGUISkin();
}

void GUIUtility_Internal_ExitGUI()
{
}

int32_t GUIUtility_Internal_GetGUIDepth()
{
    return GetCurrentGUIState().onGUIDepth;
}

void GUIUtility_set_mouseUsed(bool value)
{
    GetCurrentGUIState().mouseUsed = value ? 1 : 0;
}

void GUIUtility_set_textFieldInput(bool value)
{
    // Without an input manager the flag is dropped and not kept for later.
    if (InputManager* input = GetInputManagerIfExists())
        input->SetTextFieldInput(value);
}

// ---- GUIClip

void GUIClip_INTERNAL_CALL_Internal_Push(const Rectf* rect, const Vector2f* scrollOffset, const Vector2f* renderOffset, bool resetOffset)
{
    DisplayGUIState& state = GetCurrentGUIState();
    // The clip stack belongs to the display state and is given that state's current event. The pop
    // looks the state up again, so a push and its pop must run with the same display on top.
    state.clip.Push(state.Event(), *rect, *scrollOffset, *renderOffset, resetOffset);
}

void GUIClip_Internal_Pop()
{
    DisplayGUIState& state = GetCurrentGUIState();
    state.clip.Pop(state.Event());
}
} // namespace IMGUIBindings

// The shared content record of the bindings: a GUIContent holds its text, image and tooltip in its
// first three fields.
GUIContentRecord& ReadGUIContent(ScriptingObjectPtr content)
{
    // Static, so the returned reference outlives the call, but the next call overwrites it. Use
    // the record at once or copy it, as the window call does with its title.
    static GUIContentRecord s_Record;
    // Emptied first, so a null field or null content never shows the text, tooltip or image of the
    // previous call.
    s_Record.text = Utf16String();
    s_Record.tooltip = Utf16String();
    s_Record.image = 0;
    if (content == nullptr)
    {
        // Null content is only a warning: the caller goes on with empty text and no image.
        WarningString("GUIContent is null. Use GUIContent.none.");
        return s_Record;
    }
    struct ManagedGUIContent
    {
        // The two pointer-sized words in front of a managed object's fields. With 8-byte pointers
        // text lies at byte 16, image at 24 and tooltip at 32, so the managed class must keep
        // these three fields first and in this order.
        void* header[2];
        ScriptingStringPtr text;
        ScriptingObjectPtr image;
        ScriptingStringPtr tooltip;
    };
    const ManagedGUIContent* fields = static_cast<const ManagedGUIContent*>(content);
    auto copy = [](ScriptingStringPtr string, Utf16String& out) {
        // A null string leaves the target empty, as set above.
        if (string == nullptr)
            return;
        Utf16String view;
        // The length counts UTF-16 units, not bytes: "abc" gives 3.
        view.FromManagedString(ManagedStringSpan{reinterpret_cast<const uint16_t*>(Scripting::GetStringChars(string)),
            static_cast<size_t>(Scripting::GetStringLength(string))});
        out = view;
    };
    copy(fields->text, s_Record.text);
    copy(fields->tooltip, s_Record.tooltip);
    // As in the style records, the image is kept by instance ID, with 0 for none.
    s_Record.image = fields->image != nullptr ? Scripting::GetInstanceIDFromWrapper(fields->image) : 0;
    return s_Record;
}

// Looks the skin up by its cached ID first and loads the built-in resource only when that fails.
ScriptingObjectPtr GetDefaultGUISkin()
{
    using IMGUIBindings::g_DefaultSkinID;
    // The ID is resolved on each call because the skin may have been destroyed since; in that case
    // control falls through and loads it again.
    if (g_DefaultSkinID != 0)
        if (Object* skin = Object::IDToPointer(g_DefaultSkinID))
            return Scripting::GetOrCreateWrapperForObject(skin);
    ScriptingClassPtr skinClass = GetIMGUIScriptingClasses()->guiSkin;
    // A missing skin class counts as a failed load, so both cases reach the one error report
    // below.
    ScriptingObjectPtr skin = skinClass != nullptr ? GetBuiltinResourceForScripting(skinClass, "GameSkin/GameSkin.guiskin") : nullptr;
    if (skin == nullptr)
    {
        ReportLogMessage("Failed to find default skin in editor resources!", 0, __FILE__, __LINE__, kLogModeError | kLogModeFatal, 0, 0, nullptr);
        // Nothing is cached on failure, so the next call tries the load again and reports again.
        return nullptr;
    }
    g_DefaultSkinID = Scripting::GetInstanceIDFromWrapper(skin);
    return skin;
}

// Builds all three names from two words: (Event, Init) gives Register_Event_Init, the managed name
// "OndrelEngine.Event::Init" and the function IMGUIBindings::Event_Init. A native must therefore
// be named class, underscore, method.
#define ONDREL_IMGUI_CALL(klass, method) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_##klass##_##method, "OndrelEngine." #klass "::" #method, &IMGUIBindings::klass##_##method)

// Each native needs its own line here to be bound to a managed name; a misspelt one fails to
// compile, since the function name is built from the same words.
ONDREL_IMGUI_CALL(Event, Init);
ONDREL_IMGUI_CALL(Event, Cleanup);
ONDREL_IMGUI_CALL(Event, get_rawType);
ONDREL_IMGUI_CALL(Event, get_type);
ONDREL_IMGUI_CALL(Event, set_type);
ONDREL_IMGUI_CALL(Event, GetTypeForControl);
ONDREL_IMGUI_CALL(Event, Internal_GetMousePosition);
ONDREL_IMGUI_CALL(Event, get_modifiers);
ONDREL_IMGUI_CALL(Event, set_modifiers);
ONDREL_IMGUI_CALL(Event, get_clickCount);
ONDREL_IMGUI_CALL(Event, get_character);
ONDREL_IMGUI_CALL(Event, set_character);
ONDREL_IMGUI_CALL(Event, get_commandName);
ONDREL_IMGUI_CALL(Event, get_keyCode);
ONDREL_IMGUI_CALL(Event, set_keyCode);
ONDREL_IMGUI_CALL(Event, set_displayIndex);
ONDREL_IMGUI_CALL(Event, Internal_SetNativeEvent);
ONDREL_IMGUI_CALL(Event, Internal_Use);
ONDREL_IMGUI_CALL(Event, PopEvent);
// Prefixes such as INTERNAL_ and INTERNAL_CALL_ are part of the managed name and must be kept in
// both the line and the function.
ONDREL_IMGUI_CALL(GUI, INTERNAL_get_color);
ONDREL_IMGUI_CALL(GUI, INTERNAL_set_color);
ONDREL_IMGUI_CALL(GUI, set_changed);
ONDREL_IMGUI_CALL(GUI, get_changed);
ONDREL_IMGUI_CALL(GUI, INTERNAL_CALL_DoLabel);
ONDREL_IMGUI_CALL(GUI, INTERNAL_CALL_DoButton);
ONDREL_IMGUI_CALL(GUI, get_blendMaterial);
ONDREL_IMGUI_CALL(GUI, get_blitMaterial);
ONDREL_IMGUI_CALL(GUI, get_roundedRectMaterial);
ONDREL_IMGUI_CALL(GUI, SetNextControlName);
ONDREL_IMGUI_CALL(GUI, FocusControl);
ONDREL_IMGUI_CALL(GUI, get_usePageScrollbars);
ONDREL_IMGUI_CALL(GUI, InternalRepaintEditorWindow);
ONDREL_IMGUI_CALL(GUI, INTERNAL_CALL_Internal_DoWindow);
ONDREL_IMGUI_CALL(GUILayoutUtility, INTERNAL_CALL_Internal_GetWindowRect);
ONDREL_IMGUI_CALL(GUILayoutUtility, INTERNAL_CALL_Internal_MoveWindow);
ONDREL_IMGUI_CALL(GUISettings, Internal_GetCursorFlashSpeed);
ONDREL_IMGUI_CALL(GUIStyleState, Init);
ONDREL_IMGUI_CALL(GUIStyleState, Cleanup);
ONDREL_IMGUI_CALL(GUIStyleState, SetBackgroundInternal);
ONDREL_IMGUI_CALL(GUIStyleState, GetBackgroundInternal);
ONDREL_IMGUI_CALL(GUIStyle, Init);
ONDREL_IMGUI_CALL(GUIStyle, InitCopy);
ONDREL_IMGUI_CALL(GUIStyle, Cleanup);
ONDREL_IMGUI_CALL(GUIStyle, get_name);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_CALL_GetStyleStatePtr);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_CALL_GetRectOffsetPtr);
ONDREL_IMGUI_CALL(GUIStyle, get_imagePosition);
ONDREL_IMGUI_CALL(GUIStyle, get_wordWrap);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_get_contentOffset);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_set_contentOffset);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_set_Internal_clipOffset);
ONDREL_IMGUI_CALL(GUIStyle, get_fixedWidth);
ONDREL_IMGUI_CALL(GUIStyle, get_fixedHeight);
ONDREL_IMGUI_CALL(GUIStyle, get_stretchWidth);
ONDREL_IMGUI_CALL(GUIStyle, set_stretchWidth);
ONDREL_IMGUI_CALL(GUIStyle, get_stretchHeight);
ONDREL_IMGUI_CALL(GUIStyle, Internal_GetLineHeight);
ONDREL_IMGUI_CALL(GUIStyle, GetFontInternal);
ONDREL_IMGUI_CALL(GUIStyle, set_fontSize);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_CALL_Internal_Draw2);
ONDREL_IMGUI_CALL(GUIStyle, Internal_GetCursorFlashOffset);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_CALL_Internal_DrawCursor);
ONDREL_IMGUI_CALL(GUIStyle, Internal_DrawWithTextSelection);
ONDREL_IMGUI_CALL(GUIStyle, SetDefaultFont);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex);
ONDREL_IMGUI_CALL(GUIStyle, Internal_CalcSize);
ONDREL_IMGUI_CALL(GUIStyle, INTERNAL_CALL_Internal_CalcSizeWithConstraints);
ONDREL_IMGUI_CALL(GUIStyle, Internal_CalcHeight);
ONDREL_IMGUI_CALL(GUIStyle, Internal_CalcMinMaxWidth);
ONDREL_IMGUI_CALL(GUIUtility, Internal_GetPixelsPerPoint);
ONDREL_IMGUI_CALL(GUIUtility, GetControlID);
ONDREL_IMGUI_CALL(GUIUtility, INTERNAL_CALL_Internal_GetNextControlID2);
ONDREL_IMGUI_CALL(GUIUtility, Internal_GetHotControl);
ONDREL_IMGUI_CALL(GUIUtility, Internal_SetHotControl);
ONDREL_IMGUI_CALL(GUIUtility, Internal_GetKeyboardControl);
ONDREL_IMGUI_CALL(GUIUtility, Internal_SetKeyboardControl);
ONDREL_IMGUI_CALL(GUIUtility, get_systemCopyBuffer);
ONDREL_IMGUI_CALL(GUIUtility, set_systemCopyBuffer);
ONDREL_IMGUI_CALL(GUIUtility, Internal_GetDefaultSkin);
ONDREL_IMGUI_CALL(GUIUtility, Internal_ExitGUI);
ONDREL_IMGUI_CALL(GUIUtility, Internal_GetGUIDepth);
ONDREL_IMGUI_CALL(GUIUtility, set_mouseUsed);
ONDREL_IMGUI_CALL(GUIUtility, set_textFieldInput);
// The push and pop natives are named differently, the push with the INTERNAL_CALL_ prefix and the
// pop without, as their function names above show.
ONDREL_IMGUI_CALL(GUIClip, INTERNAL_CALL_Internal_Push);
ONDREL_IMGUI_CALL(GUIClip, Internal_Pop);
