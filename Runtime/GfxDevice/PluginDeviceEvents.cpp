/*
 * Keeps a list of listeners and forwards graphics-device events to it and to the native plug-in
 * layer, which also reports the current renderer.
 */
#include "Runtime/GfxDevice/PluginDeviceEvents.h"

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Misc/NativePlugins.h"

namespace PluginDeviceEventsDetail
{
CallbackArrayWithArgs<void*, int, int>& Listeners()
{
    // Built on the first call, so a registration made during another file's static initialisation
    // finds a constructed list.
    static CallbackArrayWithArgs<void*, int, int> listeners;
    return listeners;
}
} // namespace PluginDeviceEventsDetail

bool RegisterGfxDeviceEventListener(GfxDeviceEventListener listener)
{
    return PluginDeviceEventsDetail::Listeners().Register(listener);
}

void UnregisterGfxDeviceEventListener(GfxDeviceEventListener listener)
{
    PluginDeviceEventsDetail::Listeners().Unregister(listener);
}

void NotifyGfxDeviceEventToPlugins(void* device, int renderer, int event)
{
    PluginDeviceEventsDetail::Listeners().Invoke(device, renderer, event);
    PluginsSetGraphicsDevice(device, renderer, event);
}

int GetPluginRenderer()
{
    return GetPluginsCurrentDeviceType();
}
