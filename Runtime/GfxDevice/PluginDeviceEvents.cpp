#include "Runtime/GfxDevice/PluginDeviceEvents.h"

#include "Runtime/Core/CallbackArray.h"

namespace PluginDeviceEventsDetail
{
CallbackArrayWithArgs<void*, int, int>& Listeners()
{
    static CallbackArrayWithArgs<void*, int, int> listeners;
    return listeners;
}
int g_Renderer = -1;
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
    if (event == kGfxDeviceEventInitialize)
        PluginDeviceEventsDetail::g_Renderer = renderer;
    PluginDeviceEventsDetail::Listeners().Invoke(device, renderer, event);
}

int GetPluginRenderer()
{
    return PluginDeviceEventsDetail::g_Renderer;
}
