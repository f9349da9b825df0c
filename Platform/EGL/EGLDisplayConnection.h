// The process's one EGL display, on Mesa: the surfaceless platform when running headless (no X
// connection at all), the X11 platform when the screen is shown in a window. Every GL ES
// context of the process is made on it. Initialised once on the main thread; read from any.
#pragma once

#include <string>

/// Initialises the display on first use: on the X11 connection when one is given, else
/// surfaceless. False, with the reason, when EGL offers neither.
bool InitializeEGLDisplay(void* x11Display, std::string& error);
/// The EGLDisplay, or null before a successful initialisation.
void* GetEGLDisplay();
/// Releases the display (after every context is gone).
void TerminateEGLDisplay();
