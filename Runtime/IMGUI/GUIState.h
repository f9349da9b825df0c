// The immediate-mode GUI's state records: one DisplayGUIState per display (the current event,
// colours, enabled and changed flags, depth, keyboard control, clip stack), the SharedGUIState
// of all displays (id counter, hot control, hover and suspension), a ScriptGUIState per script
// or window (its control ids in request order and its tab bookkeeping), and the per-display
// KeyboardFocusState kept between events. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIInputEvent.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

struct GUIWindowList;

inline constexpr int kGUIDisplayCount = 8;

struct ControlIDEntry
{
    int32_t hint;
    int32_t id;
    bool focusable;
    Rectf rect; // -1 everywhere until recorded
};

struct ScriptGUIState
{
    int32_t tabState = 1; // 1 searching for the keyboard control, 2 found it, 3 found the next one too
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    bool hasKeyboardControl = false;
    dynamic_array<ControlIDEntry> ids{kMemDynamicArray};
    int32_t cursor = 0;

    /// Starts a call: the ids are kept (so they stay stable), the search and tab state restart.
    void Reset();
};

struct NamedControl
{
    int32_t id;
    int32_t windowID; // -1 outside windows
};
using NamedControlMap = std::map<core::string, NamedControl>;

struct KeyboardFocusState
{
    int32_t keyboardControl = 0;
    int32_t keyboardFocusVisible = 1;
    GUIWindowList* windows = nullptr;
    NamedControlMap* namedControls = nullptr;
};

struct SharedGUIState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    bool hoverAllowed = true;
    bool suspended = false;
};

/// The shared record, made on first use; DestroySharedGUIState frees it.
SharedGUIState& GetSharedGUIState();
void DestroySharedGUIState();

class DisplayGUIState
{
public:
    explicit DisplayGUIState(int displayIndex);
    ~DisplayGUIState();
    DisplayGUIState(const DisplayGUIState&) = delete;
    DisplayGUIState& operator=(const DisplayGUIState&) = delete;

    /// Uses an outside event from now on (the owned one is freed); the same pointer again does nothing.
    void SetNativeEvent(GUIInputEvent* event);
    GUIInputEvent& Event() { return *m_Event; }

    int32_t keyboardControl = 0;
    NamedControlMap* namedControls = nullptr;
    GUIWindowList* windows = nullptr;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t keyboardFocusVisible = 1;
    core::string* pendingControlName = nullptr;
    ScriptGUIState* scriptState = nullptr;
    GUIClipStack clip;
    int32_t mouseUsed = 0;
    SharedGUIState* shared = nullptr;
    int32_t onGUIDepth = 0;
    float pixelsPerPoint = 1.0f;
    int32_t displayIndex = 0;

private:
    GUIInputEvent* m_Event;
    bool m_OwnsEvent = true;
};

/// The display's state (display 0 for an index outside 0 to 7); null before the module starts.
DisplayGUIState* GetDisplayGUIState(int displayIndex);
/// Called by the module: makes and destroys the eight states.
void CreateDisplayGUIStates();
void DestroyDisplayGUIStates();

/// Copies the event into the state's event and makes the display's managed master event current.
void SetCurrentGUIEvent(DisplayGUIState& state, const GUIInputEvent& event);

/// Binds and resets a script's id list and resets the draw state, for one OnGUI call.
void BeginScriptOnGUI(DisplayGUIState& state, ScriptGUIState& scriptState);
void EndScriptOnGUI(DisplayGUIState& state);

void LoadKeyboardFocusState(KeyboardFocusState& record, DisplayGUIState& state);
void StoreKeyboardFocusState(KeyboardFocusState& record, DisplayGUIState& state);
/// Load moves the window list and the named controls into the state, Store moves them back.
/// Frees what a focus record owns between events (the window list and the named controls).
void DestroyKeyboardFocusState(KeyboardFocusState& record);
