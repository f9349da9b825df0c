#include "Runtime/IMGUI/GUIInputEvent.h"

void GUIInputEvent::Init(int displayIndex)
{
    *this = GUIInputEvent();
    m_DisplayIndex = displayIndex;
}
