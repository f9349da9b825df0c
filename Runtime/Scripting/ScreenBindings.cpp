// The natives of OndrelEngine.Screen, Display and Cursor: the screen manager's operations and the
// shell's display sizes. Without a screen manager (tools, tests) the getters answer zeros and the
// setters do nothing. Main thread.
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstring>

namespace ScreenBindings
{
// The list is gathered in a temporary array and then copied into a new managed one. Without a
// screen manager the temporary array stays empty, so the script gets an array of length 0, not
// null.
ScriptingObjectPtr Screen_get_resolutions()
{
    dynamic_array<Resolution> resolutions(kMemTempAlloc);
    if (ScreenManager* screen = GetScreenManager())
        screen->GetResolutions(resolutions);
    ScriptingArrayPtr array = Scripting::NewArray(GetCoreScriptingClasses().resolution, sizeof(Resolution), resolutions.size());
    // The records are copied as raw bytes, so Resolution must keep the same size and field order
    // as the managed struct. The empty test avoids a copy from an array that may have no storage.
    if (array != nullptr && !resolutions.empty())
        std::memcpy(array->Elements(), resolutions.data(), resolutions.size() * sizeof(Resolution));
    return array;
}

// The result is written only when there is a screen manager; otherwise the caller's structure
// keeps what it held before. The pointer itself is not tested and must not be null.
void Screen_INTERNAL_get_currentResolution(Resolution* value)
{
    if (ScreenManager* screen = GetScreenManager())
        *value = screen->GetCurrentResolution();
}

// The flag is turned into an integer mode, 1 for true and 0 for false, because the screen manager
// takes a number; the sizes and the refresh rate pass through unchecked.
void Screen_SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->RequestResolution(width, height, fullscreen ? 1 : 0, preferredRefreshRate);
}

bool Screen_get_fullScreen()
{
    ScreenManager* screen = GetScreenManager();
    // Any mode other than 0 counts as full screen, so the finer value is lost to the script.
    return screen != nullptr && screen->GetFullscreen() != 0;
}

int32_t Screen_get_width()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_get_dpi()
{
    ScreenManager* screen = GetScreenManager();
    // Code that divides by the density must test for 0 first, as that is the answer without a
    // screen manager.
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

void Screen_set_orientation(int32_t orientation)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->RequestOrientation(orientation);
}

void Screen_set_sleepTimeout(int32_t timeout)
{
    if (ScreenManager* screen = GetScreenManager())
        screen->SetSleepTimeout(timeout);
}

int32_t Cursor_get_lockState()
{
    ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetCursorLockState() : 0;
}

// A zero handle is the placeholder display: its outputs stay as the caller set them.
void Display_GetSystemExtImpl(void* display, int32_t* width, int32_t* height)
{
    if (display != nullptr)
        Shell::GetDisplaySystemSize(display, width, height);
}

// Follows the same rule as the system size above: a null handle leaves both outputs alone.
void Display_GetRenderingExtImpl(void* display, int32_t* width, int32_t* height)
{
    if (display != nullptr)
        Shell::GetDisplayRenderingSize(display, width, height);
}

// One display space on this platform.
int32_t Display_RelativeMouseAtImpl(int32_t /*x*/, int32_t /*y*/, int32_t* relativeX, int32_t* relativeY)
{
    *relativeX = 0;
    *relativeY = 0;
    // The position is ignored, so the answer is 0 with relative coordinates 0, 0 for any input.
    // Both output pointers are written without a test and must be valid.
    return 0;
}
} // namespace ScreenBindings

// Each string must equal an entry of the internal call table exactly, or the attach is refused.
// The order of these lines does not decide the order of registration; the table does.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Screen_get_fullScreen, "OndrelEngine.Screen::get_fullScreen", &ScreenBindings::Screen_get_fullScreen);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Screen_get_height, "OndrelEngine.Screen::get_height", &ScreenBindings::Screen_get_height);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Screen_get_width, "OndrelEngine.Screen::get_width", &ScreenBindings::Screen_get_width);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Screen_get_dpi, "OndrelEngine.Screen::get_dpi", &ScreenBindings::Screen_get_dpi);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Screen_INTERNAL_get_currentResolution, "OndrelEngine.Screen::INTERNAL_get_currentResolution",
    &ScreenBindings::Screen_INTERNAL_get_currentResolution);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Screen_SetResolution, "OndrelEngine.Screen::SetResolution", &ScreenBindings::Screen_SetResolution);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Screen_set_orientation, "OndrelEngine.Screen::set_orientation", &ScreenBindings::Screen_set_orientation);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Screen_set_sleepTimeout, "OndrelEngine.Screen::set_sleepTimeout",
    &ScreenBindings::Screen_set_sleepTimeout);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Screen_get_resolutions, "OndrelEngine.Screen::get_resolutions", &ScreenBindings::Screen_get_resolutions);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Cursor_get_lockState, "OndrelEngine.Cursor::get_lockState", &ScreenBindings::Cursor_get_lockState);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Display_RelativeMouseAtImpl, "OndrelEngine.Display::RelativeMouseAtImpl",
    &ScreenBindings::Display_RelativeMouseAtImpl);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Display_GetRenderingExtImpl, "OndrelEngine.Display::GetRenderingExtImpl",
    &ScreenBindings::Display_GetRenderingExtImpl);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Display_GetSystemExtImpl, "OndrelEngine.Display::GetSystemExtImpl",
    &ScreenBindings::Display_GetSystemExtImpl);
