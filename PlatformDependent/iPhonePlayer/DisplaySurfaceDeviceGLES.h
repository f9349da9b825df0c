// The display surfaces' device operations on OpenGL ES (the default DisplaySurfaceDevice): while
// the engine's OpenGL ES device runs, the shell's surfaces become its render surfaces, its
// framebuffer cache learns the shell's framebuffers, the pair the shell names becomes its back
// buffer and its cached GL state follows the shell's binds and context switches; before the
// device starts and after it is gone, plain GL calls on the current context do the same work.
// Main thread only.
#pragma once

class DisplaySurfaceDevice;

/// The process's one instance (never destroyed: surfaces released at exit still reach it).
DisplaySurfaceDevice& GetDisplaySurfaceDeviceGLES();
