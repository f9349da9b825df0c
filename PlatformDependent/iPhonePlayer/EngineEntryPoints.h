// The engine entry points the application shell calls to start, drive, pause and stop the
// engine, as one interface: the player implements it, tests pass a recording double, and the
// shell reaches the engine through nothing else. Besides the entry points proper it carries the
// few engine reads the shell makes (target frame rate, background behaviour, motion sensors,
// the frame-rate hook and the game clock); their defaults go to the engine's own functions.
// Main thread only.
#pragma once

class EngineEntryPoints
{
public:
    virtual ~EngineEntryPoints() = default;

    /// First reading of the start-up clock.
    virtual void InitStartupTime() = 0;
    /// Boot configuration and command line (the launcher's own options already removed).
    virtual void InitRuntime(int argc, char** argv) = 0;
    /// Managed runtime, asset-catalog mount, player start without graphics; exits on failure.
    virtual void InitEngineNoGraphics(const char* bundlePath) = 0;
    /// Graphics device and the graphics side of the player; exits on failure.
    virtual void InitEngineGraphics() = 0;
    virtual void LoadFirstScene() = 0;
    /// One frame and the quit handling (the shell always passes false).
    virtual void PlayerLoopStep(bool batchMode) = 0;
    virtual void SetPlayerFocus(bool focused) = 0;
    virtual void HandleLowMemory() = 0;
    /// 1 pauses, 0 resumes.
    virtual void OndrelPause(int pause) = 0;
    virtual bool IsPlayerPaused() = 0;
    virtual void WillPause() = 0;
    virtual void WillResume() = 0;
    virtual void UpdateInputForFrame() = 0;
    virtual void DeliverDeferredUIRequests() = 0;
    /// Writes up to `maximum` rendering-interface ids (2, 3, 4) in preference order; never 0.
    virtual int GetRenderingAPIPreferences(int maximum, int* out) = 0;
    virtual void CleanupEngine() = 0;

    /// The player loop's target frame rate (-1: the platform's default).
    virtual int GetTargetFrameRate();
    /// The player setting "iosAppInBackgroundBehavior"; 0 before the settings are loaded.
    virtual int GetAppInBackgroundBehavior();
    /// Stops the motion sensors (nothing while the engine has none).
    virtual void StopMotionSensors() {}
    /// Installs the function the player loop calls when its target frame rate changes.
    virtual void SetFrameRateChangeHook(void (*hook)(int framesPerSecond));
    /// The player state: 0 running, 1 intermediate, 2 paused (the player's own rules apply).
    virtual void SetPlayerState(int state);
    /// Makes the game clock read `clock` (seconds) instead of the monotonic clock; null restores it.
    virtual void SetGameClock(double (*clock)());
};

/// The player's entry points, registered by the player when it is built in; null otherwise.
EngineEntryPoints* GetRegisteredEngineEntryPoints();
void RegisterEngineEntryPoints(EngineEntryPoints* entryPoints);
