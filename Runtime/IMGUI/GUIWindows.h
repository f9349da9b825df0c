// The immediate-mode GUI's windows of one display: declared by scripts during OnGUI, called back
// once per event inside their rect with their own control ids and clip, focused by clicks, drawn
// back to front, dropped when a layout pass does not declare them again. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"

struct GUIWindowRecord
{
    int32_t id = 0;
    int32_t ownerInstanceID = 0;
    ScriptGUIState ids;
    Rectf rect = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t depth = -1; // -1 for a new or clicked window, else its index after sorting
    GUIContentRecord title;
    bool used = false;      // declared in this frame's layout
    bool moved = false;     // the rect was set by MoveWindow since the last declaration
    bool forceRect = false;
    ScriptingObjectHandle function;
    ScriptingObjectHandle skin;
    ScriptingObjectHandle style;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    Matrix4x4f matrix;
    bool enabled = true;
    /// The native style the frame is drawn with (read from the managed style at declaration).
    const GUIStyle* nativeStyle = nullptr;

    void ReleaseHandles();
};

struct GUIWindowList
{
    dynamic_array<GUIWindowRecord*> windows{kMemEditorGui}; // non-modal, front first after sorting
    int32_t focusedWindow = -1;
    bool needsSort = false;
    GUIWindowRecord* currentWindow = nullptr;
    GUIWindowRecord* modalWindow = nullptr;

    GUIWindowRecord* Find(int32_t id) const;
};

void DestroyGUIWindowList(GUIWindowList* list);

/// Declares (or refreshes) a window for this frame and answers the rect to use. `function`,
/// `skin` and `style` are managed objects held until the next non-layout event ends.
Rectf DeclareWindow(DisplayGUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& rect, ScriptingObjectPtr function,
    const GUIContentRecord& title, ScriptingObjectPtr style, const GUIStyle* nativeStyle, ScriptingObjectPtr skin, bool forceRect, bool modal);

void DispatchEventToWindows(DisplayGUIState& state, bool clip, bool ignoreModal);
void DoWindowsPass(DisplayGUIState& state, bool ignoreModal);
void DoModalWindow(DisplayGUIState& state);
GUIWindowRecord* FindFocusedWindow(DisplayGUIState& state);
void MoveWindow(DisplayGUIState& state, int32_t id, const Rectf& rect);
Rectf GetWindowRect(DisplayGUIState& state, int32_t id);
void ReleaseWindowHandles(GUIWindowList* list);
/// The id of the window whose function is running, -1 outside windows.
int32_t GetCurrentWindowID(const DisplayGUIState& state);
