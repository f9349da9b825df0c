// OndrelEngine.GUIUtility: immediate-mode control identity (ids asked for in call order each
// pass), the hot control that owns the pointer and the keyboard control that owns keys, the
// mouse-used and text-field-input flags, the in-GUI check, the capture notices the engine sends
// when the hot control changes, and the process-wide copy buffer. OndrelEngine.GUIClip: nested
// clipping areas of a GUI callback. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/IMGUIModule/EventType.h"
#include "Managed/OndrelEngine/IMGUIModule/IMGUIModuleAssembly.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine
{
class GUISkin;

class GUIUtility : public mr::Object
{
    MR_CLASS(GUIUtility, mr::Object)
public:
    using EventProcessorHook = System::Func<int32_t, mr::IntPtr, bool>;
    using ContainerExceptionHook = System::Func<mr::Ref<System::Exception>, bool>;
    using StateObjectMap = System::Collections::Generic::Dictionary<int32_t, mr::Ref<mr::Object>>;

private:
    struct Statics
    {
        int32_t skinMode;
        int32_t originalOwnerId;
        mr::Ref<System::Action<>> captureTakenHook;
        mr::Ref<System::Action<>> captureReleasedHook;
        mr::Ref<EventProcessorHook> eventProcessorHook;
        mr::Ref<ContainerExceptionHook> containerExceptionHook;
        mr::Ref<StateObjectMap> stateObjects; // per-control state objects by id, made on first use
    };
    MR_STATICS(Statics)

public:
    // The engine's GUI pass calls these by name: before a script's OnGUI (skin mode, the script's
    // instance id, layout mode), after it, and after it raised (true: the exception was the exit
    // signal and the pass ends normally). The hooks answer false while unset.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(mr::Ref<System::Exception> exception);
    // The pass starts with the default skin and the changed flag clear.
    static void ResetFrameState();
    static bool EndContainerGUIFromException(mr::Ref<System::Exception> exception);
    static bool ProcessEvent(int32_t instanceID, mr::IntPtr nativeEventPtr);
    // An exit signal, also inside reflection-invocation wrappers; a subclass is not one.
    static bool IsExitSignal(mr::Ref<System::Exception> exception);
    static bool ShouldRethrow(mr::Ref<System::Exception> exception) { return IsExitSignal(exception); }
    static int32_t get_originalOwnerId() { return S().originalOwnerId; }
    static void Internal_ExitGUI();

    // The number of GUI callbacks running; ArgumentException outside one.
    static int32_t CheckInGUI();
    // -1 while the current event is Used; the same id each pass while the hints asked for before
    // it are the same.
    static int32_t GetControlIdFor(int32_t hint, FocusType focus);
    static int32_t GetControlIdFor(FocusType focus, Rect position) { return GetControlIdFor(0, focus, position); }
    static int32_t GetControlIdFor(int32_t hint, FocusType focus, Rect position);
    static int32_t get_HotControl() { return Internal_GetHotControl(); }
    // A non-zero id takes the capture first, 0 releases it (also when nothing was hot).
    static void set_HotControl(int32_t id) { Internal_SetHotControl(id); }
    static int32_t get_KeyboardControl() { return Internal_GetKeyboardControl(); }
    static void set_KeyboardControl(int32_t id) { Internal_SetKeyboardControl(id); }
    static void set_mouseUsed(bool value);
    static void set_textFieldInput(bool value);
    // The engine's built-in skin for the running pass's skin mode (null, logged, when none).
    static mr::Ref<GUISkin> DefaultSkinForMode();
    // Pixels per point of the running GUI pass.
    static float get_pointScale() { return Internal_GetPixelsPerPoint(); }
    static float Internal_GetPixelsPerPoint();
    static mr::String get_systemCopyBuffer();
    static void set_systemCopyBuffer(mr::String value);

    // Called by the engine when a control becomes hot or 0 becomes hot: each runs its hook when set.
    // The control state object under the id when it is exactly a T; otherwise a new T, made
    // without arguments, replaces whatever was stored.
    template <class T>
    static mr::Ref<T> FetchStateObject(int32_t id)
    {
        mr::Ref<mr::Object> found = FindStateObject(id);
        if (found && found->GetClass() == mr::ClassOf<T>())
            return mr::Ref<T>::FromObject(found.ObjectStart());
        mr::Ref<T> made = mr::New<T>();
        StateObjects()->set_Item(id, made);
        return made;
    }
    // What the store holds under the id, or null.
    static mr::Ref<mr::Object> FindStateObject(int32_t id);

    static void TakeCapture();
    static void RemoveCapture();
    static mr::Ref<System::Action<>> get_captureTakenHook() { return S().captureTakenHook; }
    static void set_captureTakenHook(mr::Ref<System::Action<>> value) { S().captureTakenHook = value; }
    static mr::Ref<System::Action<>> get_captureReleasedHook() { return S().captureReleasedHook; }
    static void set_captureReleasedHook(mr::Ref<System::Action<>> value) { S().captureReleasedHook = value; }

    static int32_t GetControlID(int32_t hint, FocusType focus);
    static int32_t Internal_GetNextControlID2(int32_t hint, FocusType focus, Rect& position);
    static int32_t Internal_GetHotControl();
    static void Internal_SetHotControl(int32_t id);
    static int32_t Internal_GetKeyboardControl();
    static void Internal_SetKeyboardControl(int32_t id);
    static int32_t Internal_GetGUIDepth();
    static mr::Ref<GUISkin> Internal_GetDefaultSkin(int32_t skinMode);

private:
    static mr::Ref<StateObjectMap> StateObjects();
};

class GUIClip : public mr::Object
{
    MR_CLASS(GUIClip, mr::Object)
public:
    // A clip area: the rectangle in the parent's coordinates, scrolled by scrollOffset and drawn
    // displaced by renderOffset (resetOffset recomputes the offsets from the GUI matrix).
    static void PushClip(Rect position, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    // ArgumentException outside a GUI callback, before the clip stack is touched.
    static void PopClip();

    static void Internal_Push(Rect& position, Vector2& scrollOffset, Vector2& renderOffset, bool resetOffset);
    static void Internal_Pop();
};
} // namespace OndrelEngine
