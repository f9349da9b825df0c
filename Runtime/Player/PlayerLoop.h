// The player loop: one frame of the engine as a fixed sequence of phase slots (see
// PlayerLoopCallbacks.h), with the fixed-step phases repeated while the time manager reports a
// due step; the player's own per-frame work (time, behaviour updates, delayed calls, rendering
// and present) is registered into the same slots. The shell calls PlayerLoop once per display
// refresh. Main thread only.
#pragma once

#include <cstdint>

// Runs one frame. A call from inside a frame is refused with an error and returns at once.
void PlayerLoop();
// Fills the player's own slots and sub-slots; called once by the engine's initialisation.
void RegisterPlayerLoopCallbacks();

bool IsInsidePlayerLoop();
// Whether the world plays in this frame: captured once at the frame's start, so a change during
// a frame takes effect in the next.
bool IsWorldPlayingThisFrame();
// Rendering is on unless the frame runs in batch mode (the frame step writes it each frame).
bool IsRenderingEnabled();
void SetRenderingEnabled(bool enabled);

// Renders the frame on the current device: every active display's cameras, canvas and GUI;
// with present set it also ends and presents the frame. Skipped (with an error) while the
// device is lost and cannot be recovered.
void PlayerRender(bool present);
// Presents through the device (or the stereo device when it presents itself).
void PresentFrame();
// The present phase: presents when the device says the frame is ready (or on the first frame).
void PresentFrameChecked();

// Stores the rate and tells the shell through its frame-rate hook; -1 (the start value) asks
// for the platform's default rate.
void SetTargetFrameRate(int framesPerSecond);
int GetTargetFrameRate();
using FrameRateChangeHook = void (*)(int framesPerSecond);
// The shell's hook; returns the previous one.
FrameRateChangeHook SetFrameRateChangeHook(FrameRateChangeHook hook);

constexpr int kPlayerFrameStatsWordCount = 8;
// Eight 64-bit words the backends copy to the head of the frame statistics; always zero here.
const uint64_t* GetPlayerFrameStats();

// After an event the immediate-mode GUI used the mouse in: tells the scripts' mouse-event sender
// (its "SetMouseMoved", by name), so that its next frame probes nothing and the objects under
// the pointer get their exit messages. Nothing without the managed class.
void SendMouseMovedToScripts();

// Sleeps 10 ms; the scene loader waits with it.
void SleepForLoading();

// The engine's display list and the screen manager as the render step sees them, installed by
// their owners. Without a count, display 0 is the only display; without an activity test every
// display is active.
struct PlayerDisplayQueries
{
    int (*getDisplayCount)() = nullptr;
    bool (*isDisplayActive)(int displayIndex) = nullptr;
    // Makes the display the screen manager's current one.
    void (*setCurrentDisplay)(int displayIndex) = nullptr;
};
PlayerDisplayQueries& GetPlayerDisplayQueries();

// Frame state the render and present steps keep, exposed for the shell and for checks.
bool IsFramePending();
bool IsFirstFrame();
// Restores the state of a fresh process: frame pending, first frame, rate -1 (tests).
void ResetPlayerFrameState();
