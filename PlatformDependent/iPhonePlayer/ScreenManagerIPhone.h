// The iOS screen manager and the plain functions through which the shell's views and view
// controllers report the real screen size, orientation and safe area, and read the requested
// orientation and rendering size. The size and orientation state is the process's (one screen);
// start-up makes the one ScreenManagerIPhone. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Graphics/ScreenManager.h"

class UIScreen;

class ScreenManagerIPhone final : public ScreenManager
{
public:
    ScreenManagerIPhone() = default;
    ~ScreenManagerIPhone() override;

    /// The request also becomes the target rendering size, turned to the pending or current
    /// orientation.
    void RequestResolution(int width, int height, int fullscreen, int preferredRefreshRate) override;
    /// Accepted; the target size set by the request is what changes.
    bool SetResolutionImmediate(int width, int height, int fullscreen, int refreshRate) override;
    /// The current size at 60 Hz.
    Resolution GetCurrentResolution() override;
    /// 15 while the system idle timer runs, -1 while it is disabled.
    int GetSleepTimeout() override;
    /// -1 keeps the screen awake (the idle timer is disabled); any other value lets it sleep.
    void SetSleepTimeout(int timeout) override;
    int GetWidth() override;
    int GetHeight() override;
    Rectf GetSafeArea() override;
    float GetDPI() override;
    /// Marks the request pending for the shell's next orientation check.
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() override;
    /// The shell owns the orientation: refused with a console line.
    void SetScreenOrientation(int orientation) override;
    /// Then asks the shell to refresh the orientations its root controller allows.
    void SetOrientationEnabled(int bit, bool enabled) override;

    /// The four "allowedAutorotateTo..." player settings, portrait, upside down, landscape
    /// right, landscape left, in that order.
    void InitOrientationsFromPlayerSettings();
    /// "defaultScreenOrientation" 0, 1, 2, 3 request orientations 1, 2, 4, 3; others nothing.
    void RequestDefaultOrientation(int setting);
};

/// Start-up: makes the process's screen manager (once) and installs it. Shutdown releases it.
ScreenManagerIPhone* InitScreenManager();
void ReleaseScreenManager();
/// Back to the process start: no size, portrait-less state, no requests (tests).
void ResetScreenManagerIPhoneState();

// ---- plain functions for the shell ---------------------------------------------------------------
/// The target size of a resolution request when there is one, else the current size, in pixels.
void GetRenderingSurfaceSize(int& width, int& height);
/// The shell's screen after a rotation or layout: stores it, corrects the orientation to agree
/// with the size's aspect, and answers the orientation to keep (0 changes nothing else).
int OnScreenOrientationChanged(unsigned screenWidth, unsigned screenHeight, int orientation);
/// In pixels, origin at the bottom left.
void SetSafeArea(float x, float y, float width, float height);
/// The rendering surface was recreated at this size.
void SetRenderingSize(int width, int height);
/// The pending request's orientation, else the current one.
int GetRequestedOrientation();
bool IsOrientationRequestPending();
bool IsAutoRotationRequested();
void ClearOrientationRequest();
/// Orientation 1 to 4 is enabled for autorotation on the process's screen manager.
bool IsOrientationEnabled(int orientation);
/// The content scale that keeps the player's target pixel density, or -1 for the native scale.
float GetTargetContentScale(UIScreen* screen);

/// Player settings the shell reads (their defaults while no settings are loaded).
bool GetUseOSAutorotation();
/// "deferSystemGesturesMode" as edge bits: 1 top, 2 left, 4 bottom, 8 right.
int GetDeferSystemGesturesEdges();
bool GetHideHomeButton();
int GetIOSAppInBackgroundBehavior();
/// Accelerometer updates per second; 0 or less: none.
int GetAccelerometerFrequency();

/// The system idle timer runs (the screen may sleep).
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);
