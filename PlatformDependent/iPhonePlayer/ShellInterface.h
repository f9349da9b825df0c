// The shell functions the engine calls, as a table the shell's main fills: the engine library
// never includes the shell. Each call goes through `Shell::`; an entry the shell has not set
// logs once and answers its documented default, so the engine runs without a shell (tools,
// tests). Later subsystems add their entries at the end. Main thread only.
#pragma once

class EAGLContext;
class MTLDevice;
class NSBundle;
class UIView;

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
}
