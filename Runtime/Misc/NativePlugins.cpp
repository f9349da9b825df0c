#include "Runtime/Misc/NativePlugins.h"

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace NativePluginsDetail
{
using NativePluginList = dynamic_array<NativePluginRecord>;

RegisteredStatic<NativePluginList> s_NativePlugins(kMemManager);
int g_CurrentDeviceType = -1;

struct NativePluginsStaticInit
{
    NativePluginsStaticInit() { s_NativePlugins.Init("NativePluginList", "NativePlugins", kRegisteredStaticCreateAtInitialize, 0); }
} s_NativePluginsStaticInit;

// The list as it stands; tests may run before the initialisation pass created it.
NativePluginList* PluginList()
{
    return s_NativePlugins.Get();
}

size_t PluginCount()
{
    NativePluginList* list = PluginList();
    return list != nullptr ? list->size() : 0;
}
} // namespace NativePluginsDetail

void PluginsSetGraphicsDevice(void* context, int deviceType, int event)
{
    using namespace NativePluginsDetail;
    if (event == 0)
        g_CurrentDeviceType = deviceType;
    EngineCallbackLists::Get().gfxDeviceEvent.Invoke(event);
    // A callback may change the list: the count is read again after each call.
    for (size_t i = 0; i < PluginCount(); ++i)
    {
        const NativePluginRecord record = (*PluginList())[i];
        if (record.deviceEvent != nullptr)
            record.deviceEvent(context, deviceType, event);
    }
}

void PluginsIssueRenderEvent(int eventId)
{
    using namespace NativePluginsDetail;
    if (!IsGfxDeviceCreated())
        return;
    for (size_t i = 0; i < PluginCount(); ++i)
    {
        const NativePluginRecord record = (*PluginList())[i];
        if (record.renderEvent == nullptr)
            continue;
        GfxDevice* device = GetBackendGfxDevice() != nullptr ? GetBackendGfxDevice() : GetUncheckedGfxDevice();
        device->BeginPluginRendering();
        record.renderEvent(eventId);
        device->EndPluginRendering();
    }
}

int GetNumPlugins()
{
    return static_cast<int>(NativePluginsDetail::PluginCount());
}

int64_t GetPluginAudioEffectDefinitions(int index, void*** definitions)
{
    using namespace NativePluginsDetail;
    if (index < 0 || static_cast<size_t>(index) >= PluginCount())
        return 0;
    const NativePluginRecord& record = (*PluginList())[index];
    return record.getAudioEffectDefinitions != nullptr ? static_cast<int64_t>(record.getAudioEffectDefinitions(definitions)) : 0;
}

int GetPluginsCurrentDeviceType()
{
    return NativePluginsDetail::g_CurrentDeviceType;
}

void AddNativePluginRecordForTests(const NativePluginRecord& record)
{
    NativePluginsDetail::s_NativePlugins.GetOrCreate().push_back(record);
}

void ClearNativePluginRecordsForTests()
{
    if (NativePluginsDetail::NativePluginList* list = NativePluginsDetail::PluginList())
        list->clear();
}
