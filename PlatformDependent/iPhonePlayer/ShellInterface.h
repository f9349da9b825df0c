// The shell functions the engine calls, as a table the shell's main fills: the engine library
// never includes the shell. Each call goes through `Shell::`; an entry the shell has not set
// logs once and answers its documented default, so the engine runs without a shell (tools,
// tests). Later subsystems add their entries at the end. Main thread only, except the web
// connections, which the web-request transport calls from any thread (the table is set before).
#pragma once

#include <cstddef>
#include <cstdint>

class EAGLContext;
class HTTPHeaderFields;
class MTLDevice;
class OndrelWWWConnectionDelegate;
struct WWWTransportCallbacks;
class NSBundle;
class UIView;
class UIViewController;

struct ShellInterface
{
    /// A frame was presented (the device's frame statistics, read-only).
    void (*NotifyPresent)(const void* frameStatistics) = nullptr;
    /// Graphics are ready.
    void (*NotifyGfxInited)() = nullptr;
    /// The player's target frame rate changed.
    void (*NotifyFramerateChange)(int framesPerSecond) = nullptr;
    /// 0 none, 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
    int (*OndrelSelectedRenderingAPI)() = nullptr;
    EAGLContext* (*GetEAGLContext)() = nullptr;
    MTLDevice* (*GetMetalDevice)() = nullptr;
    NSBundle* (*GetMetalBundle)() = nullptr;
    /// The engine asks to quit: the shell's quit handler, or the end of the process.
    void (*QuitApplication)() = nullptr;
    /// The engine stops producing frames; the application stays alive.
    void (*DestroyAppDisplayLink)() = nullptr;
    /// The engine's root view (its bounds measure redirected touches), or null.
    UIView* (*GetOndrelView)() = nullptr;
    /// The orientation (1 to 4) the root view lays its content out in.
    int (*GetContentOrientation)() = nullptr;
    /// The screen manager changed the orientations enabled for autorotation.
    void (*RefreshAutorotationOrientations)() = nullptr;
    /// The shell's motion sensors: start (gyroscope and device motion; the accelerometer once),
    /// stop the gyroscope and device motion, whether there is a gyroscope, and the per-frame copy
    /// of the readings into the engine.
    void (*StartMotionSensors)() = nullptr;
    void (*StopGyroUpdates)() = nullptr;
    bool (*IsGyroAvailable)() = nullptr;
    void (*UpdateMotionSensors)() = nullptr;
    /// The per-frame poll of the game controllers.
    void (*UpdateGameControllers)() = nullptr;
    /// The sizes of a display's surfaces in pixels (the handle is the shell's screen object);
    /// outputs untouched for a null or unknown display.
    void (*GetDisplaySystemSize)(void* display, int* width, int* height) = nullptr;
    void (*GetDisplayRenderingSize)(void* display, int* width, int* height) = nullptr;
    /// Creates the main display's rendering surface.
    void (*InitMainDisplayRendering)() = nullptr;
    /// The main display's own OpenGL ES context, and the engine's fallback context.
    EAGLContext* (*GetMainDisplayGLESContext)() = nullptr;
    EAGLContext* (*GetEngineGLESContext)() = nullptr;
    /// Shows the on-screen keyboard the engine asked for during the frame.
    void (*KeyboardShow)() = nullptr;
    /// The engine's home-indicator and deferred-gesture settings changed: the controllers ask again.
    void (*NotifyHideHomeButtonChange)() = nullptr;
    void (*NotifyDeferSystemGesturesChange)() = nullptr;
    /// The on-screen keyboard: a request (the engine's keyboard type 0 to 10, flags 0 or 1, UTF-8
    /// texts), hiding it (lost focus), its text (UTF-8; the answer stays valid until the next call),
    /// whether it is in use, whether it ended (done, canceled or lost focus), whether it was
    /// canceled, hiding the input above it, and the selection in UTF-16 offsets.
    void (*KeyboardSetParams)(int keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text,
        const char* placeholder) = nullptr;
    void (*KeyboardHide)() = nullptr;
    void (*KeyboardSetText)(const char* text) = nullptr;
    const char* (*KeyboardGetText)() = nullptr;
    bool (*KeyboardIsActive)() = nullptr;
    bool (*KeyboardGetStatus)() = nullptr;
    bool (*KeyboardWasCanceled)() = nullptr;
    void (*KeyboardSetInputHidden)(bool hidden) = nullptr;
    bool (*KeyboardCanGetSelection)() = nullptr;
    void (*KeyboardGetSelection)(int* location, int* length) = nullptr;
    /// The web connections that carry web requests: a connection for (transport's user data,
    /// method, headers, URL), the caller's reference, null when none can be made; its start with
    /// the body (bytes, or null with a length for a body streamed from the transport) and the
    /// time-out in whole seconds (UINT32_MAX: none); its cancel; its end (the reference given
    /// back); and the transport's callback table (copied; null removes it).
    OndrelWWWConnectionDelegate* (*CreateWWWConnection)(void* udata, const char* method, const HTTPHeaderFields& headers,
        const char* url) = nullptr;
    void (*StartWWWConnection)(OndrelWWWConnectionDelegate* connection, const void* body, size_t length, uint32_t timeout) = nullptr;
    void (*AbortWWWConnection)(OndrelWWWConnectionDelegate* connection) = nullptr;
    void (*DestroyWWWConnection)(OndrelWWWConnectionDelegate* connection) = nullptr;
    void (*SetWWWTransportCallbacks)(const WWWTransportCallbacks* callbacks) = nullptr;
    /// The application's root view controller, which presents the game-centre screens; null
    /// when there is none.
    UIViewController* (*GetAppRootViewController)() = nullptr;
};

/// Replaces the whole table (the shell's main, at start-up; tests).
void SetShellInterface(const ShellInterface& shell);
const ShellInterface& GetShellInterface();

namespace Shell
{
void NotifyPresent(const void* frameStatistics); // default: nothing
void NotifyGfxInited();                          // default: nothing
void NotifyFramerateChange(int framesPerSecond); // default: nothing
int OndrelSelectedRenderingAPI();                // default: 0
EAGLContext* GetEAGLContext();                   // default: null
MTLDevice* GetMetalDevice();                     // default: null
NSBundle* GetMetalBundle();                      // default: null
void QuitApplication();                          // default: exit(0)
void DestroyAppDisplayLink();                    // default: nothing
UIView* GetOndrelView();                         // default: null
int GetContentOrientation();                     // default: 1 (portrait)
void RefreshAutorotationOrientations();          // default: nothing
void StartMotionSensors();                       // default: nothing
void StopGyroUpdates();                          // default: nothing
bool IsGyroAvailable();                          // default: false
void UpdateMotionSensors();                      // default: nothing
void UpdateGameControllers();                    // default: nothing
void GetDisplaySystemSize(void* display, int* width, int* height);    // default: outputs untouched
void GetDisplayRenderingSize(void* display, int* width, int* height); // default: outputs untouched
void InitMainDisplayRendering();                 // default: nothing
EAGLContext* GetMainDisplayGLESContext();        // default: null
EAGLContext* GetEngineGLESContext();             // default: null
void KeyboardShow();                             // default: nothing
void NotifyHideHomeButtonChange();               // default: nothing
void NotifyDeferSystemGesturesChange();          // default: nothing
void KeyboardSetParams(int keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text,
    const char* placeholder);                    // default: nothing
void KeyboardHide();                             // default: nothing
void KeyboardSetText(const char* text);          // default: nothing
const char* KeyboardGetText();                   // default: ""
bool KeyboardIsActive();                         // default: false
bool KeyboardGetStatus();                        // default: false
bool KeyboardWasCanceled();                      // default: false
void KeyboardSetInputHidden(bool hidden);        // default: nothing
bool KeyboardCanGetSelection();                  // default: false
void KeyboardGetSelection(int* location, int* length); // default: (0, 0)
OndrelWWWConnectionDelegate* CreateWWWConnection(void* udata, const char* method, const HTTPHeaderFields& headers,
    const char* url);                            // default: null (no connection)
void StartWWWConnection(OndrelWWWConnectionDelegate* connection, const void* body, size_t length, uint32_t timeout); // default: nothing
void AbortWWWConnection(OndrelWWWConnectionDelegate* connection);   // default: nothing
void DestroyWWWConnection(OndrelWWWConnectionDelegate* connection); // default: nothing
void SetWWWTransportCallbacks(const WWWTransportCallbacks* callbacks); // default: nothing
UIViewController* GetAppRootViewController(); // default: null (nothing is presented)
}
