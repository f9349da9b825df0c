// OndrelEngine.Screen (the main screen's size, density, resolutions, orientation and sleep
// behaviour), Resolution, ScreenOrientation, and Cursor with CursorLockMode. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
// Three 32-bit integers that the engine writes directly through a Resolution pointer, so the order
// and size of the fields are a layout shared with it.
struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    mr::String ToString() const;
};

// The values are passed to the engine as numbers, so existing ones must keep their value when the
// list changes.
enum class ScreenOrientation : int32_t
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

class Screen : public mr::Object
{
    MR_CLASS(Screen, mr::Object)
public:
    void ctor() { Base::ctor(); }
    static mr::Array<Resolution> get_resolutions();
    // Out-parameter form that get_currentResolution wraps; value must point to a writable
    // Resolution.
    static void INTERNAL_get_currentResolution(Resolution* value);
    static Resolution get_currentResolution();
    static void SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate);
    // Leaves the refresh rate unstated by passing 0: SetResolution(1280, 720, true) becomes
    // SetResolution(1280, 720, true, 0).
    static void SetResolution(int32_t width, int32_t height, bool fullscreen) { SetResolution(width, height, fullscreen, 0); }
    static bool get_fullScreen();
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static void set_orientation(ScreenOrientation value);
    // -1 never sleeps; any other value lets the system sleep.
    static void set_sleepTimeout(int32_t value);
};

// get_lockState receives these numbers from the engine and returns them unconverted, so they have
// to match the engine's own.
enum class CursorLockMode : int32_t
{
    None = 0,
    Locked = 1,
    Confined = 2,
};

class Cursor : public mr::Object
{
    MR_CLASS(Cursor, mr::Object)
public:
    void ctor() { Base::ctor(); }
    static CursorLockMode get_lockState();
};
} // namespace OndrelEngine
