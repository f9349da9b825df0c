// Graphics-device events for native plug-ins: a backend announces itself when created (event 0,
// with its native device object) and when destroyed (event 1, without one); listeners registered
// here hear both. Main thread, or the thread that creates and destroys the device.
#pragma once

#include <cstdint>

enum : int
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

using GfxDeviceEventListener = void (*)(void* device, int renderer, int event);

/// False (reported) when the list is full.
bool RegisterGfxDeviceEventListener(GfxDeviceEventListener listener);
void UnregisterGfxDeviceEventListener(GfxDeviceEventListener listener);
/// Event 0 records the renderer as the plug-ins' current one, then every listener is called.
void NotifyGfxDeviceEventToPlugins(void* device, int renderer, int event);
/// The renderer of the last initialise event (-1 before any).
int GetPluginRenderer();
