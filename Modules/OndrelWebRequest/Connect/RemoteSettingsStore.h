// The "prefs" section of the remote configuration as typed values by name, which the managed
// remote-settings class reads after it is told of an update. Filled on the cloud handler's
// worker during a dispatch; read from any thread; every access takes the store's lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "Runtime/Core/String.h"
#include "Runtime/Serialize/Json/JsonDocument.h"

class ConfigListenerRegistry;

struct RemoteSettingValue
{
    enum Kind : int32_t
    {
        kInt = 0,
        kDouble = 1,
        kBool = 2,
        kString = 3,
    };
    int32_t kind = kInt;
    union
    {
        int32_t intValue;
        double doubleValue;
        bool boolValue;
    };
    core::string text{kMemOndrelConnect};
    RemoteSettingValue() : doubleValue(0.0) {}
};

class RemoteSettingsStore
{
public:
    /// Registers the "prefs" listener (once).
    void Register(ConfigListenerRegistry& registry);
    void Unregister(ConfigListenerRegistry& registry);
    bool IsRegistered() const { return m_Registered; }

    /// Replaces the values with the members of the document's "prefs" object (when it is one)
    /// and schedules the managed update notice on the main thread.
    void Fill(const JsonValue& document);

    bool Get(const core::string& name, RemoteSettingValue& out) const;
    size_t Count() const;

    /// What runs on the main thread after a fill; by default the managed static
    /// "OndrelEngine.RemoteSettings.CallOnUpdate" when the scripts define it. Tests replace it.
    using UpdateNotice = void (*)();
    static UpdateNotice SetUpdateNotice(UpdateNotice notice);

private:
    static void OnPrefs(const void* self, const core::string& name, const JsonValue& document);

    mutable std::mutex m_Mutex;
    std::map<core::string, RemoteSettingValue> m_Values;
    bool m_Registered = false;
};
