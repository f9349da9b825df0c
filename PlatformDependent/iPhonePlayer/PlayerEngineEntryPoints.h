// The player's implementation of the shell's engine entry points: ordered sequences over the
// player's start-up and shutdown, the player loop and the platform services, with the fatal
// start-up exits. The player registers it, so a program that links the player runs the engine
// through it. Main thread only (the pause calls warn on another thread and go on).
#pragma once

#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"

class PlayerEngineEntryPoints : public EngineEntryPoints
{
public:
    void InitStartupTime() override;
    void InitRuntime(int argc, char** argv) override;
    void InitEngineNoGraphics(const char* bundlePath) override;
    void InitEngineGraphics() override;
    void LoadFirstScene() override;
    /// Nothing once the engine is cleaned up: no frame reaches a released engine.
    void PlayerLoopStep(bool batchMode) override;
    void SetPlayerFocus(bool focused) override;
    void HandleLowMemory() override;
    void OndrelPause(int pause) override;
    bool IsPlayerPaused() override;
    void WillPause() override;
    void WillResume() override;
    void UpdateInputForFrame() override;
    void DeliverDeferredUIRequests() override;
    int GetRenderingAPIPreferences(int maximum, int* out) override;
    /// The second and later calls do nothing.
    void CleanupEngine() override;
};

/// The process's player entry points (the registered ones).
PlayerEngineEntryPoints& GetPlayerEngineEntryPoints();

/// Prints "   <message>\n" on the console and ends the process with status 1: every fatal
/// start-up failure leaves through here.
[[noreturn]] void PlayerFatalExit(const char* message);

/// The managed keyboard asks for the on-screen keyboard; the next deferred-request delivery
/// shows it once.
void RequestKeyboardShow();

/// The frame's deferred-message phase: the display list's change, then the pause or resume
/// message that WillPause or WillResume queued.
void DeliverQueuedPlayerMessages();

/// Calls the managed "RecreateDisplayList" of "Display" with the engine's display handles.
void SendDisplayListToScripts();

/// Whether CleanupEngine ran since the last start.
bool IsEngineCleanedUp();
/// Back to the process-start state of the entry points (tests): no handler, nothing queued,
/// not cleaned up.
void ResetPlayerEngineEntryPointsState();
