// The immediate-mode GUI's control bookkeeping on a display state: stable control ids, the event
// type a control must act on, the hot control (mouse owner), keyboard focus by Tab and by name,
// and the two controls drawn natively (button and label). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/IMGUI/GUIInputEvent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Utilities/Utf16String.h"

class DisplayGUIState;
struct GUIStyle;
struct ScriptGUIState;

/// What a control shows: text, tooltip and an image (instance id of a texture, 0 = none).
struct GUIContentRecord
{
    Utf16String text;
    Utf16String tooltip;
    int32_t image = 0;

    bool HasText() const { return text.length() > 0; }
};

/// Focus types 1 and every value above 2 take keyboard focus; 0 and 2 do not.
inline bool IsKeyboardFocusable(int32_t focusType)
{
    return focusType == 1 || focusType > 2;
}

/// Hint of the natively drawn button.
inline constexpr int32_t kButtonHint = 2001146706;

/// A control id: from the shared counter outside OnGUI, else stable per (hint, order) within the
/// bound script's list; -1 during a used event. With a rect, the rect is recorded for focusable ids.
int32_t GetControlIDFull(DisplayGUIState& state, int32_t hint, int32_t focusType, const Rectf* rect);
inline int32_t GetControlID(DisplayGUIState& state, int32_t hint, int32_t focusType, const Rectf* rect = nullptr)
{
    // The common case inline: the control asks where it asked last call, with nothing to record.
    ScriptGUIState* list = state.scriptState;
    if (list != nullptr && rect == nullptr && state.pendingControlName == nullptr)
    {
        const int32_t type = state.Event().m_Type;
        if (type != GUIInputEvent::kUsed && type != GUIInputEvent::kKeyDown && list->cursor < static_cast<int32_t>(list->ids.size()))
        {
            const ControlIDEntry& entry = list->ids.data()[list->cursor];
            if (entry.hint == hint && entry.id != 0)
            {
                ++list->cursor;
                return entry.id;
            }
        }
    }
    return GetControlIDFull(state, hint, focusType, rect);
}

/// The event type a control acts on, by enabled flag and whether the mouse is inside the clip.
int32_t GetFilteredEventType(const DisplayGUIState& state, const GUIInputEvent& event);
/// As GetFilteredEventType, except that a hot control keeps its mouse events wherever the mouse is.
int32_t GetEventTypeForControl(const DisplayGUIState& state, const GUIInputEvent& event, int32_t id);

/// The control that owns the mouse; setting one takes (0: removes) the managed capture first.
void SetHotControl(int32_t id);
int32_t GetHotControl();

/// Moves keyboardControl to the next (or previous) focusable control across the lists, wrapping.
void CycleKeyboardFocus(DisplayGUIState& state, const dynamic_array<ScriptGUIState*>& lists, bool forward);

/// Names the next control that asks for an id.
void SetNextControlName(DisplayGUIState& state, const core::string& name);
/// Focuses the named control (an unknown name clears keyboard control).
void FocusNamedControl(DisplayGUIState& state, const core::string& name);

/// The native button: true when clicked (or pressed with space while focused).
bool DoButtonControl(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, const GUIStyle& style);
/// The native label: draws on repaint only.
void DoLabelControl(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, const GUIStyle& style);

/// The shared content record filled from a managed GUIContent (valid until the next call); a null
/// content logs "GUIContent is null. Use GUIContent.none." and reads as empty.
GUIContentRecord& ReadGUIContent(ScriptingObjectPtr content);
/// The built-in "GameSkin/GameSkin.guiskin" as its managed object, found once; null (with an
/// error) when absent.
ScriptingObjectPtr GetDefaultGUISkin();

/// While suspended no OnGUI runs and every event comes back unused.
void SetGUISuspended();
void ClearGUISuspended();
