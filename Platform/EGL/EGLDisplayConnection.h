// The process's one EGL display, on Mesa: the surfaceless platform when running headless (no X
// connection at all), the X11 platform when the screen is shown in a window. Every GL ES
// context of the process is made on it. Initialised once, on the main thread or ahead of it on a worker; read from any thread.
#pragma once

#include <string>

/// Initialises the display on first use: on the X11 connection when one is given, else
/// surfaceless. False, with the reason, when EGL offers neither.
bool InitializeEGLDisplay(void* x11Display, std::string& error);
/// Starts the same initialisation on a worker thread and returns at once: loading the driver is
/// the longest single step of a start-up, and this lets it overlap the steps before the device
/// is made. The next InitializeEGLDisplay or TerminateEGLDisplay waits for it; when it failed,
/// InitializeEGLDisplay tries again and reports its own reason.
void BeginEGLDisplayInitialization(void* x11Display);
/// The EGLDisplay, or null before a successful initialisation.
void* GetEGLDisplay();
/// Releases the display (after every context is gone).
void TerminateEGLDisplay();
