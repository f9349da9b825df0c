// Hands the sections of the online services' remote configuration to whoever registered for
// them by name: each name has a callback list (65 entries at most) called with the section's
// name and the whole parsed document. Reference counted (atomic); registration from the main
// thread, dispatch from the cloud handler's worker, both under the registry's lock.
#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/Json/JsonDocument.h"

class ConfigListenerRegistry
{
public:
    using Listener = CallbackArrayWithArgs<const core::string&, const JsonValue&>;
    using Function = Listener::CallbackWithUserData;

    ConfigListenerRegistry() = default;
    ConfigListenerRegistry(const ConfigListenerRegistry&) = delete;
    ConfigListenerRegistry& operator=(const ConfigListenerRegistry&) = delete;

    /// Adds function(userData, name, document) to the name's list; false (logged) when full.
    bool Register(const core::string& name, Function function, const void* userData);
    void Unregister(const core::string& name, Function function, const void* userData);
    /// Parses the text; for each registered name in name order whose member the root has, calls
    /// the name's list. False, notifying nobody, for empty or unparsable text.
    bool Dispatch(const char* text, size_t length);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// Frees the registry when the count reaches 0.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    ~ConfigListenerRegistry() = default;

    std::mutex m_Mutex;
    std::map<core::string, Listener> m_Listeners;
    std::atomic<int32_t> m_RefCount{1};
};
