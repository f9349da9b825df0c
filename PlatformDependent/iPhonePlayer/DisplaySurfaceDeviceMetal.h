// The display surfaces' device operations on Metal (the DisplaySurfaceDevice in use while the shell
// renders with Metal): the shell's surfaces are Metal render-surface records over its textures,
// the pair it names becomes the device's back buffer, the copy of an off-screen target to the
// screen is the device's final blit, and a colour surface keeps the display record whose drawable
// the device acquires on first use. Surfaces made before the device exists (the main display is
// set up during the device's creation) are records of the same kind. Main thread only.
#pragma once

class DisplaySurfaceDevice;

/// The process's one instance (never destroyed: surfaces released at exit still reach it).
DisplaySurfaceDevice& GetDisplaySurfaceDeviceMetal();
