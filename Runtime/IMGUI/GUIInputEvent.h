// The immediate-mode GUI's input event record: what happened (type), where the pointer is in
// screen pixels with the origin at the top left, its movement, the button, pressure, click
// count, the display it belongs to and an owned command text (copied whole with the event).
// A plain value; one thread at a time.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Math/Vector2.h"

struct GUIInputEvent
{
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11, // a fresh event, or one a control must not act on
        kUsed = 12,   // taken by a control: later controls and readers skip it
        kDragExited = 15,
        kContextClick = 16,
        kMouseEnterWindow = 20,
        kMouseLeaveWindow = 21,
    };

    static constexpr int32_t kShiftModifier = 1;        // bit 0 of m_Modifiers
    static constexpr int32_t kFunctionKeyModifier = 64; // keys of the function, arrow and editing block

    int32_t m_Type = kIgnore;
    Vector2f m_MousePosition = {0.0f, 0.0f};
    Vector2f m_Delta = {0.0f, 0.0f};
    int32_t m_Button = 0;
    int32_t m_Modifiers = 0;
    float m_Pressure = 0.0f;
    int32_t m_ClickCount = 0;
    uint16_t m_Character = 0;
    uint16_t m_KeyCode = 0;
    int32_t m_DisplayIndex = 0;
    core::string m_CommandName;
    uint64_t m_Extra = 0;

    GUIInputEvent() = default;
    /// A fresh event of the display: type 11, everything else zero, no command text.
    explicit GUIInputEvent(int displayIndex) { Init(displayIndex); }
    void Init(int displayIndex);
    /// A key press or release of the display. The function-key modifier follows the key as a
    /// parsed key description sets it: on for Backspace, Delete and key codes 273 to 296 (arrows,
    /// Insert, Home, End, the page keys, F1 to F15), off for Return and Space, as given otherwise,
    /// so a live key equals the description that names it.
    static GUIInputEvent KeyEvent(int displayIndex, int32_t type, uint16_t keyCode, uint16_t character, int32_t modifiers);
};
