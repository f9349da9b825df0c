/*
 * Resets and builds GUI input events; for a key event the key code can override the caller's
 * function-key bit.
 */
#include "Runtime/IMGUI/GUIInputEvent.h"

void GUIInputEvent::Init(int displayIndex)
{
    *this = GUIInputEvent();
    m_DisplayIndex = displayIndex;
}

GUIInputEvent GUIInputEvent::KeyEvent(int displayIndex, int32_t type, uint16_t keyCode, uint16_t character, int32_t modifiers)
{
    GUIInputEvent event(displayIndex);
    event.m_Type = type;
    event.m_KeyCode = keyCode;
    event.m_Character = character;
    // Key code 273 with modifiers 1 gives 65; key code 13 with modifiers 65 gives 1.
    if (keyCode == 8 || keyCode == 127 || (keyCode >= 273 && keyCode <= 296))
        modifiers |= kFunctionKeyModifier;
    else if (keyCode == 13 || keyCode == 32)
        modifiers &= ~kFunctionKeyModifier;
    event.m_Modifiers = modifiers;
    return event;
}
