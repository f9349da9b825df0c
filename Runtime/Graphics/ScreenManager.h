// ScreenManager: the engine's one answer to how big the screen is, which way it is turned, what
// it may turn to and whether it may sleep; the platform derives its own (ScreenManagerIPhone).
// Scripts, the renderer, the GUI and the touch code read it; the shell reports back to the
// platform's implementation. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Rect.h"

class Texture;

/// Orientation values: 0 unknown, 1 portrait, 2 upside down, 3 landscape left, 4 landscape right,
/// 5 auto-rotation (requests only).
enum ScreenOrientation : int
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

/// The screen manager's enabled-orientations bit of an orientation: 1 << (o - 1)
/// (1 portrait, 2 upside down, 4 landscape left, 8 landscape right); 0 outside 1..4.
constexpr int32_t ScreenOrientationBit(int orientation)
{
    return orientation >= 1 && orientation <= 4 ? int32_t(1) << (orientation - 1) : 0;
}
/// UIKit's interface-orientation mask bit of an orientation: 1 << o (2, 4, 8, 16); 0 outside 1..4.
constexpr uint64_t InterfaceOrientationMaskBit(int orientation)
{
    return orientation >= 1 && orientation <= 4 ? uint64_t(1) << orientation : 0;
}

struct Resolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Virtual operations, in slot order (the destructors are 1 and 2).
    /// Stores the four request fields (-1: not requested).
    virtual void RequestResolution(int width, int height, int fullscreen, int preferredRefreshRate);
    /// Applies and clears a pending request; false when nothing was requested.
    virtual bool ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, int fullscreen, int refreshRate);
    /// Called for each display by the render loop.
    virtual void PrepareDisplay(int displayIndex);
    virtual void GetResolutions(dynamic_array<Resolution>& resolutions);
    virtual Resolution GetOutputResolution();
    virtual Resolution GetCurrentResolution();
    virtual bool GetCursorVisible();
    virtual void ApplyCursorVisible(bool visible);
    /// 0 not locked.
    virtual int GetCursorLockState();
    virtual void ApplyCursorLock(bool locked);
    virtual bool GetAllowCursorHide();
    virtual void SetAllowCursorHide(bool allow);
    /// Minutes-style idle timeout: -1 never sleeps.
    virtual int GetSleepTimeout();
    virtual void SetSleepTimeout(int timeout);
    virtual bool GetAllowCursorLock();
    virtual void SetAllowCursorLock(bool allow);
    virtual bool GetCursorInsideWindow();
    /// Stores the flag and re-applies the cursor's visibility (hidden while locked).
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual Rectf GetSafeArea();
    /// Requests the current resolution with every field not already requested.
    virtual void RequestCurrentResolution();
    virtual float GetDPI();
    virtual int GetFullscreen();
    /// True: the render loop renders each display twice, one pass per eye.
    virtual bool IsStereoscopic();
    virtual bool IsOutputMirrored();
    virtual void RequestOrientation(int orientation);
    virtual int GetScreenOrientation();
    virtual void SetScreenOrientation(int orientation);
    /// Sets or clears `bit` (ScreenOrientationBit) of the enabled-orientations mask.
    virtual void SetOrientationEnabled(int bit, bool enabled);
    /// The end of each frame (no effect on this platform).
    virtual void EndFrame();

    /// Stores the focus; losing it also releases the cursor lock.
    void SetFocused(bool focused);
    bool GetFocused() const { return m_Focused; }
    int32_t GetEnabledOrientations() const { return m_EnabledOrientations; }
    int32_t GetRequestedOrientationField() const { return m_RequestedOrientation; }
    bool HasResolutionRequest() const;

    /// The texture the lower-resolution blit samples: made on first call (hide flags 61) and kept.
    Texture* GetLowerResBlitTexture();

protected:
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullscreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    bool m_CursorVisible = true;
    bool m_AllowCursorHide = true; // not used on this platform
    bool m_Focused = true;
    bool m_CursorInsideWindow = false;
    int32_t m_Fullscreen = 0;
    int32_t m_EnabledOrientations = 0;
    int32_t m_ScreenOrientation = kPortrait;
    int32_t m_RequestedOrientation = kScreenOrientationUnknown;
    int32_t m_LowerResBlitTextureID = 0; // instance id, 0 until first asked for
    int32_t m_Reserved = 0;
};

/// The process's screen manager, or null before start-up made one.
ScreenManager* GetScreenManager();
/// Installs the process's screen manager; returns the previous one (start-up; tests).
ScreenManager* SetScreenManager(ScreenManager* manager);
