/*
 * Holds the shell's function table and forwards each Shell:: call to the matching entry. The
 * forwarding is one macro: a set entry is called and its result returned, while an unset one logs
 * a warning the first time and then runs the fallback given at the call site. SetShellInterface
 * has to run before the engine's first call, or that call gets the fallback.
 */
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "Runtime/Logging/LogAssert.h"

namespace
{
ShellInterface g_ShellInterface;

// Reports an unset entry the first time it is called.
void ReportUnsetShellEntry(std::atomic<bool>& reported, const char* name, const char* fallback)
{
    // The exchange sets the flag and returns its old value in one step, so when several threads
    // meet the same unset entry, exactly one of them logs. The text is built after this test, so
    // later calls cost no allocation. For KeyboardShow it reads "The shell does not provide
    // KeyboardShow; no keyboard is shown."
    if (reported.exchange(true))
        return;
    const std::string message = std::string("The shell does not provide ") + name + "; " + fallback + ".";
    WarningString(message.c_str());
}

// Expands to the whole body of a forwarding function. The third argument is the fallback
// statement, and whatever follows it is passed to the entry. The static flag belongs to the
// function that contains the expansion, so each entry warns separately; for the same reason the
// macro fits only once in a scope. The fallback comes last and takes its semicolon from the call
// site. In void functions "return entry(...)" is still valid, because C++ allows returning a void
// expression.
#define ONDREL_SHELL_CALL(entry, fallbackText, fallback, ...)            \
    if (g_ShellInterface.entry != nullptr)                              \
        return g_ShellInterface.entry(__VA_ARGS__);                     \
    static std::atomic<bool> reported{false};                           \
    ReportUnsetShellEntry(reported, #entry, fallbackText);              \
    fallback
} // namespace

void SetShellInterface(const ShellInterface& shell)
{
    // Copies the table, so the caller's object may go away afterwards. Entries left null in the
    // new table replace ones set earlier. The warning flags are not reset: an entry already
    // reported stays silent if it is unset again.
    g_ShellInterface = shell;
}

const ShellInterface& GetShellInterface()
{
    // A reference to the live table, not a snapshot: a later SetShellInterface shows through it.
    return g_ShellInterface;
}

namespace Shell
{
void NotifyPresent(const void* frameStatistics)
{
    ONDREL_SHELL_CALL(NotifyPresent, "nothing is presented", return, frameStatistics);
}

void NotifyGfxInited()
{
    ONDREL_SHELL_CALL(NotifyGfxInited, "nothing is told", return);
}

void NotifyFramerateChange(int framesPerSecond)
{
    ONDREL_SHELL_CALL(NotifyFramerateChange, "the frame rate stays as it is", return, framesPerSecond);
}

int OndrelSelectedRenderingAPI()
{
    ONDREL_SHELL_CALL(OndrelSelectedRenderingAPI, "no rendering interface is selected", return 0);
}

EAGLContext* GetEAGLContext()
{
    ONDREL_SHELL_CALL(GetEAGLContext, "there is no OpenGL ES context", return nullptr);
}

MTLDevice* GetMetalDevice()
{
    ONDREL_SHELL_CALL(GetMetalDevice, "there is no Metal device", return nullptr);
}

NSBundle* GetMetalBundle()
{
    ONDREL_SHELL_CALL(GetMetalBundle, "there is no Metal bundle", return nullptr);
}

void QuitApplication()
{
    // The one fallback that does not return: std::exit runs the exit handlers and static
    // destructors. With the entry set, control comes back to the caller once the shell's handler
    // returns, so callers must cope with both.
    ONDREL_SHELL_CALL(QuitApplication, "the process exits", std::exit(0));
}

void DestroyAppDisplayLink()
{
    ONDREL_SHELL_CALL(DestroyAppDisplayLink, "frames are not stopped", return);
}

UIView* GetOndrelView()
{
    ONDREL_SHELL_CALL(GetOndrelView, "touches are measured in their own views", return nullptr);
}

int GetContentOrientation()
{
    // The fallback is 1 rather than 0, so that a caller gets one of the valid orientations, 1 to
    // 4.
    ONDREL_SHELL_CALL(GetContentOrientation, "content is laid out in portrait", return 1);
}

void RefreshAutorotationOrientations()
{
    // Reached from ScreenManagerIPhone::SetOrientationEnabled. Without a shell, the four calls
    // made while the player settings are applied give a single warning.
    ONDREL_SHELL_CALL(RefreshAutorotationOrientations, "the allowed orientations are not refreshed", return);
}

void StartMotionSensors()
{
    ONDREL_SHELL_CALL(StartMotionSensors, "there are no motion sensors", return);
}

void StopGyroUpdates()
{
    ONDREL_SHELL_CALL(StopGyroUpdates, "there are no motion sensors", return);
}

bool IsGyroAvailable()
{
    ONDREL_SHELL_CALL(IsGyroAvailable, "there is no gyroscope", return false);
}

void UpdateMotionSensors()
{
    ONDREL_SHELL_CALL(UpdateMotionSensors, "motion readings stay zero", return);
}

void UpdateGameControllers()
{
    ONDREL_SHELL_CALL(UpdateGameControllers, "no game controller is read", return);
}

void GetDisplaySystemSize(void* display, int* width, int* height)
{
    // The fallback writes nothing, so the caller must set width and height beforehand if it reads
    // them afterwards. GetDisplayRenderingSize behaves the same way.
    ONDREL_SHELL_CALL(GetDisplaySystemSize, "display sizes are unknown", return, display, width, height);
}

void GetDisplayRenderingSize(void* display, int* width, int* height)
{
    ONDREL_SHELL_CALL(GetDisplayRenderingSize, "display sizes are unknown", return, display, width, height);
}

void InitMainDisplayRendering()
{
    ONDREL_SHELL_CALL(InitMainDisplayRendering, "the main display has no surface", return);
}

EAGLContext* GetMainDisplayGLESContext()
{
    ONDREL_SHELL_CALL(GetMainDisplayGLESContext, "the main display has no context", return nullptr);
}

EAGLContext* GetEngineGLESContext()
{
    ONDREL_SHELL_CALL(GetEngineGLESContext, "the engine has no display context", return nullptr);
}

void KeyboardShow()
{
    ONDREL_SHELL_CALL(KeyboardShow, "no keyboard is shown", return);
}

void NotifyHideHomeButtonChange()
{
    ONDREL_SHELL_CALL(NotifyHideHomeButtonChange, "the home indicator is not refreshed", return);
}

void NotifyDeferSystemGesturesChange()
{
    ONDREL_SHELL_CALL(NotifyDeferSystemGesturesChange, "the deferred system gestures are not refreshed", return);
}

void KeyboardSetParams(int keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text, const char* placeholder)
{
    ONDREL_SHELL_CALL(KeyboardSetParams, "no keyboard is opened", return, keyboardType, autocorrection, multiline, secure, alert, text,
        placeholder);
}

void KeyboardHide()
{
    ONDREL_SHELL_CALL(KeyboardHide, "no keyboard is hidden", return);
}

void KeyboardSetText(const char* text)
{
    ONDREL_SHELL_CALL(KeyboardSetText, "the keyboard's text is not set", return, text);
}

const char* KeyboardGetText()
{
    // The fallback is a string literal, so it is non-null and stays valid for the life of the
    // process.
    ONDREL_SHELL_CALL(KeyboardGetText, "the keyboard's text is empty", return "");
}

bool KeyboardIsActive()
{
    ONDREL_SHELL_CALL(KeyboardIsActive, "no keyboard is active", return false);
}

bool KeyboardGetStatus()
{
    // Together with KeyboardIsActive's fallback, an absent keyboard reads as neither in use nor
    // ended, so code that waits for this to turn true must not rely on it alone.
    ONDREL_SHELL_CALL(KeyboardGetStatus, "no keyboard is done", return false);
}

bool KeyboardWasCanceled()
{
    ONDREL_SHELL_CALL(KeyboardWasCanceled, "no keyboard was canceled", return false);
}

void KeyboardSetInputHidden(bool hidden)
{
    ONDREL_SHELL_CALL(KeyboardSetInputHidden, "the keyboard's input is not hidden", return, hidden);
}

bool KeyboardCanGetSelection()
{
    ONDREL_SHELL_CALL(KeyboardCanGetSelection, "there is no selection", return false);
}

void KeyboardGetSelection(int* location, int* length)
{
    // The macro's fallback can only return, so the empty selection is written first. Either
    // pointer may be null on this path. With the entry set, both pointers go to the shell
    // unchanged and nothing is written here.
    if (GetShellInterface().KeyboardGetSelection == nullptr)
    {
        if (location != nullptr)
            *location = 0;
        if (length != nullptr)
            *length = 0;
    }
    ONDREL_SHELL_CALL(KeyboardGetSelection, "the selection is empty", return, location, length);
}

OndrelWWWConnectionDelegate* CreateWWWConnection(void* udata, const char* method, const HTTPHeaderFields& headers, const char* url)
{
    // The null answer means no connection was made, so without a shell the start, abort and
    // destroy functions below have nothing to act on and their fallbacks simply return.
    ONDREL_SHELL_CALL(CreateWWWConnection, "web requests cannot connect", return nullptr, udata, method, headers, url);
}

void StartWWWConnection(OndrelWWWConnectionDelegate* connection, const void* body, size_t length, uint32_t timeout)
{
    ONDREL_SHELL_CALL(StartWWWConnection, "no connection starts", return, connection, body, length, timeout);
}

void AbortWWWConnection(OndrelWWWConnectionDelegate* connection)
{
    ONDREL_SHELL_CALL(AbortWWWConnection, "no connection is cancelled", return, connection);
}

void DestroyWWWConnection(OndrelWWWConnectionDelegate* connection)
{
    ONDREL_SHELL_CALL(DestroyWWWConnection, "no connection is released", return, connection);
}

void SetWWWTransportCallbacks(const WWWTransportCallbacks* callbacks)
{
    // A null table is passed on like any other, since it is the request to remove the callbacks;
    // only a missing entry leads to the fallback.
    ONDREL_SHELL_CALL(SetWWWTransportCallbacks, "the connections report to nobody", return, callbacks);
}

UIViewController* GetAppRootViewController()
{
    ONDREL_SHELL_CALL(GetAppRootViewController, "game-centre screens are not shown", return nullptr);
}
} // namespace Shell
