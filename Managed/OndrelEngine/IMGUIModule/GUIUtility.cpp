// GUIUtility's and GUIClip's members over the engine's GUI state, and their descriptions.
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"

#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Connects the managed GUI classes to the engine, which holds the hot control, the keyboard
// control, the GUI depth and the clip stack. Most members look up an engine function by its
// signature text through MR_ICALL and call it through a matching function pointer type; the text
// and the pointer type must change together with the engine's side. The statics reached through
// S() hold what stays here: the skin mode, the hooks and the map of per-control state objects.
// CheckInGUI guards GUI entry points by raising at a depth of 0 or less, and returns a depth of 1
// or more. The closing blocks describe both classes to the runtime.
int32_t GUIUtility::CheckInGUI()
{
    const int32_t depth = Internal_GetGUIDepth();
    if (depth <= 0)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8("You can only call GUI functions from inside OnGUI."));
    return depth;
}

// GUIUtility has no static constructor, so its class initialisation has nothing to run here: the
// id requests, which controls make many times a pass, go straight to the engine.
int32_t GUIUtility::GetControlIdFor(int32_t hint, FocusType focus)
{
    return GetControlID(hint, focus);
}

int32_t GUIUtility::GetControlIdFor(int32_t hint, FocusType focus, Rect position)
{
    // The position parameter is this method's own copy, so handing it on by reference cannot alter
    // the caller's rectangle.
    return Internal_GetNextControlID2(hint, focus, position);
}

mr::Ref<GUISkin> GUIUtility::DefaultSkinForMode()
{
    // The skin mode is read on each call and the skin is not cached here, so a change of mode
    // shows at the next request.
    return Internal_GetDefaultSkin(S().skinMode);
}

// Creates the map at the first request, so callers never get null. There is no lock around the
// test and the store, which relies on main-thread use.
mr::Ref<GUIUtility::StateObjectMap> GUIUtility::StateObjects()
{
    Statics& s = S();
    if (!s.stateObjects)
        s.stateObjects = mr::New<StateObjectMap>();
    return s.stateObjects;
}

mr::Ref<mr::Object> GUIUtility::FindStateObject(int32_t id)
{
    // Starts as null and stays null for an unknown id, which is why TryGetValue's result can be
    // ignored. A lookup adds no entry; FetchStateObject does that.
    mr::Ref<mr::Object> found;
    StateObjects()->TryGetValue(id, found);
    return found;
}

void GUIUtility::TakeCapture()
{
    // The hook is read once into a local, so the null test and the call use the same delegate even
    // if the callback replaces the static while it runs.
    if (mr::Ref<System::Action<>> hook = S().captureTakenHook)
        hook->Invoke();
}

void GUIUtility::RemoveCapture()
{
    // Same pattern as TakeCapture, with its own hook: setting one does not set the other, and an
    // unset hook makes this a no-op.
    if (mr::Ref<System::Action<>> hook = S().captureReleasedHook)
        hook->Invoke();
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus)
{
    // The enum crosses as a plain int32_t, as the function pointer type declares, although the
    // signature text names FocusType.
    return MR_ICALL("OndrelEngine.GUIUtility::GetControlID(System.Int32,OndrelEngine.FocusType)", int32_t (*)(int32_t, int32_t))(
        hint, static_cast<int32_t>(focus));
}

int32_t GUIUtility::Internal_GetNextControlID2(int32_t hint, FocusType focus, Rect& position)
{
    // The rectangle crosses as a pointer to the caller's object, so it must stay alive for the
    // length of the call.
    return MR_ICALL("OndrelEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,OndrelEngine.FocusType,OndrelEngine.Rect&)",
        int32_t (*)(int32_t, int32_t, Rect*))(hint, static_cast<int32_t>(focus), &position);
}

int32_t GUIUtility::Internal_GetHotControl()
{
    return MR_ICALL("OndrelEngine.GUIUtility::Internal_GetHotControl()", int32_t (*)())();
}

void GUIUtility::Internal_SetHotControl(int32_t id)
{
    // The id is passed on unchecked; 0 is the value the text field code uses to give the pointer
    // up.
    MR_ICALL("OndrelEngine.GUIUtility::Internal_SetHotControl(System.Int32)", void (*)(int32_t))(id);
}

int32_t GUIUtility::Internal_GetKeyboardControl()
{
    return MR_ICALL("OndrelEngine.GUIUtility::Internal_GetKeyboardControl()", int32_t (*)())();
}

void GUIUtility::Internal_SetKeyboardControl(int32_t id)
{
    MR_ICALL("OndrelEngine.GUIUtility::Internal_SetKeyboardControl(System.Int32)", void (*)(int32_t))(id);
}

void GUIUtility::set_mouseUsed(bool value)
{
    MR_ICALL("OndrelEngine.GUIUtility::set_mouseUsed(System.Boolean)", void (*)(bool))(value);
}

void GUIUtility::set_textFieldInput(bool value)
{
    MR_ICALL("OndrelEngine.GUIUtility::set_textFieldInput(System.Boolean)", void (*)(bool))(value);
}

int32_t GUIUtility::Internal_GetGUIDepth()
{
    // Returned as the engine gives it; CheckInGUI decides which depths are acceptable.
    return MR_ICALL("OndrelEngine.GUIUtility::Internal_GetGUIDepth()", int32_t (*)())();
}

mr::Ref<GUISkin> GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    return MR_ICALL("OndrelEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)", mr::Ref<GUISkin> (*)(int32_t))(skinMode);
}

float GUIUtility::Internal_GetPixelsPerPoint()
{
    return MR_ICALL("OndrelEngine.GUIUtility::Internal_GetPixelsPerPoint()", float (*)())();
}

mr::String GUIUtility::get_systemCopyBuffer()
{
    return MR_ICALL("OndrelEngine.GUIUtility::get_systemCopyBuffer()", mr::String (*)())();
}

void GUIUtility::set_systemCopyBuffer(mr::String value)
{
    MR_ICALL("OndrelEngine.GUIUtility::set_systemCopyBuffer(System.String)", void (*)(mr::String))(value);
}

void GUIClip::PushClip(Rect position, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    // The arguments are copies owned by this method, because Internal_Push takes references and
    // passes their addresses to the engine.
    Internal_Push(position, scrollOffset, renderOffset, resetOffset);
}

void GUIClip::PopClip()
{
    // Only the possible exception matters here; the returned depth is dropped. Every successful
    // pop removes an area, so pushes and pops have to be kept in pairs.
    GUIUtility::CheckInGUI();
    Internal_Pop();
}

void GUIClip::Internal_Push(Rect& position, Vector2& scrollOffset, Vector2& renderOffset, bool resetOffset)
{
    MR_ICALL("OndrelEngine.GUIClip::INTERNAL_CALL_Internal_Push(OndrelEngine.Rect&,OndrelEngine.Vector2&,OndrelEngine.Vector2&,System.Boolean)",
        void (*)(Rect*, Vector2*, Vector2*, bool))(&position, &scrollOffset, &renderOffset, resetOffset);
}

void GUIClip::Internal_Pop()
{
    MR_ICALL("OndrelEngine.GUIClip::Internal_Pop()", void (*)())();
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::GUIUtility, c)
{
    using OndrelEngine::GUIUtility;
    using OndrelEngine::FocusType;
    using OndrelEngine::Rect;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUIUtility").Sealed();
    MR_STATIC_FIELD(c, skinMode, mr::Internal);
    MR_STATIC_FIELD(c, captureTakenHook, mr::Internal);
    MR_STATIC_FIELD(c, captureReleasedHook, mr::Internal);
    MR_STATIC_FIELD(c, originalOwnerId, mr::Internal);
    MR_STATIC_FIELD(c, eventProcessorHook, mr::Internal);
    MR_STATIC_FIELD(c, containerExceptionHook, mr::Internal);
    MR_STATIC_FIELD(c, stateObjects, mr::Private);
    // FetchStateObject is a template and has no entry; the plain lookup beneath it does.
    MR_STATIC_METHOD(c, FindStateObject, mr::Internal);
    // The engine calls the pass functions by name, so renaming one here needs the same change
    // there. Private is only the visibility given to the runtime; in C++ they are public members.
    MR_STATIC_METHOD(c, BeginGUI, mr::Private);
    MR_STATIC_METHOD(c, EndGUI, mr::Private);
    MR_STATIC_METHOD(c, EndGUIFromException, mr::Private);
    MR_STATIC_METHOD(c, ResetFrameState, mr::Internal);
    MR_STATIC_METHOD(c, EndContainerGUIFromException, mr::Private);
    MR_STATIC_METHOD(c, ProcessEvent, mr::Private);
    MR_STATIC_METHOD(c, IsExitSignal, mr::Internal);
    MR_STATIC_METHOD(c, ShouldRethrow, mr::Internal);
    MR_STATIC_METHOD(c, Internal_ExitGUI, mr::Private);
    MR_STATIC_METHOD(c, CheckInGUI, mr::Internal);
    // Three overloads share this name, so a bare member address would be ambiguous. Each
    // static_cast selects one by its parameter types, and all are registered under the same name.
    c.template Method<static_cast<int32_t (*)(int32_t, FocusType)>(&GUIUtility::GetControlIdFor)>("GetControlIdFor", mr::Public);
    c.template Method<static_cast<int32_t (*)(FocusType, Rect)>(&GUIUtility::GetControlIdFor)>("GetControlIdFor", mr::Public);
    c.template Method<static_cast<int32_t (*)(int32_t, FocusType, Rect)>(&GUIUtility::GetControlIdFor)>("GetControlIdFor", mr::Public);
    // Registering an accessor yields the Info that Property needs, so one statement both describes
    // the two methods and ties them to the property.
    c.Property("HotControl", MR_STATIC_METHOD(c, get_HotControl, mr::Public).Info(), MR_STATIC_METHOD(c, set_HotControl, mr::Public).Info());
    c.Property("KeyboardControl", MR_STATIC_METHOD(c, get_KeyboardControl, mr::Public).Info(),
        MR_STATIC_METHOD(c, set_KeyboardControl, mr::Public).Info());
    // The null in the getter's place makes the property write-only, as with textFieldInput below.
    c.Property("mouseUsed", nullptr, MR_STATIC_METHOD(c, set_mouseUsed, mr::Public).Info());
    c.Property("textFieldInput", nullptr, MR_STATIC_METHOD(c, set_textFieldInput, mr::Public).Info());
    c.Property("systemCopyBuffer", MR_STATIC_METHOD(c, get_systemCopyBuffer, mr::Public).Info(),
        MR_STATIC_METHOD(c, set_systemCopyBuffer, mr::Public).Info());
    MR_STATIC_METHOD(c, DefaultSkinForMode, mr::Internal);
    // The reverse case: a getter and no setter, so the property is read-only.
    c.Property("pointScale", MR_STATIC_METHOD(c, get_pointScale, mr::Internal).Info(), nullptr);
    MR_STATIC_METHOD(c, Internal_GetPixelsPerPoint, mr::Private);
    MR_STATIC_METHOD(c, TakeCapture, mr::Private);
    MR_STATIC_METHOD(c, RemoveCapture, mr::Private);
    MR_STATIC_METHOD(c, GetControlID, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetNextControlID2, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetHotControl, mr::Private);
    MR_STATIC_METHOD(c, Internal_SetHotControl, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetKeyboardControl, mr::Private);
    MR_STATIC_METHOD(c, Internal_SetKeyboardControl, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetGUIDepth, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetDefaultSkin, mr::Private);
}

MR_DESCRIBE(OndrelEngine::GUIClip, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUIClip").Sealed();
    // The two wrappers are internal while the engine calls behind them are private, so described
    // callers are steered to PopClip and its depth check.
    MR_STATIC_METHOD(c, PushClip, mr::Internal);
    MR_STATIC_METHOD(c, PopClip, mr::Internal);
    MR_STATIC_METHOD(c, Internal_Push, mr::Private);
    MR_STATIC_METHOD(c, Internal_Pop, mr::Private);
}
