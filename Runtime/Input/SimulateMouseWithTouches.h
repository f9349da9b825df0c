// The device has no mouse: once per frame, after the touch update, the input manager's mouse
// is derived from the published touches (the first three are buttons 0 to 2, their average
// position is the pointer, its movement the delta) and the matching pointer and button events
// are queued for the immediate-mode GUI. Main thread only.
#pragma once

/// One frame of the emulation for a display.
void SimulateMouseWithTouches(int displayIndex);
/// The state kept between frames back to the process start (tests).
void ResetMouseEmulation();
