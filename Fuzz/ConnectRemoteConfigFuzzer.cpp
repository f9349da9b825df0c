// Dispatches arbitrary bytes as the online services' downloaded "config" file to the "connect"
// section reader and the "prefs" store. Whatever the text, the reading ends with values inside
// their ranges: the grouping sizes within their named maxima, lists of at most 20 non-zero
// elements, and only acceptable endpoints.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Modules/OndrelWebRequest/Connect/ConfigListenerRegistry.h"
#include "Modules/OndrelWebRequest/Connect/ConnectConfig.h"
#include "Modules/OndrelWebRequest/Connect/RemoteSettingsStore.h"

namespace
{
void ReadConnect(const void* config, const core::string&, const JsonValue& document)
{
    static_cast<ConnectConfig*>(const_cast<void*>(config))->Read(document["connect"]);
}

void CheckList(const dynamic_array<int32_t>& list)
{
    if (list.empty() || list.size() > ConnectConfigReading::kMaxListElements)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConnectConfig config;
    RemoteSettingsStore store;
    ConfigListenerRegistry* registry = new ConfigListenerRegistry();
    registry->Register(core::string("connect"), &ReadConnect, &config);
    store.Register(*registry);
    registry->Dispatch(reinterpret_cast<const char*>(data), size);
    const GroupingConfig& grouping = config.m_Session.m_Grouping;
    if (grouping.m_MaxNumInQueue > GroupingConfig::kMaxNumInQueue || grouping.m_MaxNumInGroup > GroupingConfig::kMaxNumInGroup ||
        grouping.m_MaxTimeoutSeconds > GroupingConfig::kMaxTimeoutSeconds)
        std::abort();
    CheckList(config.m_AppRunningTimeoutSeconds);
    CheckList(config.m_Session.m_DispatchRetrySeconds);
    if (!ConnectConfigReading::IsAcceptableEndPoint(config.m_EventsEndPoint) ||
        !ConnectConfigReading::IsAcceptableEndPoint(config.m_EventsNewEndPoint) ||
        !ConnectConfigReading::IsAcceptableEndPoint(config.m_ConfigEndPoint))
        std::abort();
    store.Unregister(*registry);
    registry->Release();
    return 0;
}
