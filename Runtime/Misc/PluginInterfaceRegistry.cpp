/*
 * Keeps a mutex-guarded map from identifier words to bare pointers, which it neither dereferences
 * nor frees, so the publisher keeps ownership.
 */
#include "Runtime/Misc/PluginInterfaceRegistry.h"

#include <map>
#include <mutex>
#include <utility>

namespace
{
std::mutex& RegistryMutex()
{
    // Built on first use, so a registration made while other files' statics are still being
    // initialised finds the lock ready.
    static std::mutex mutex;
    return mutex;
}

std::map<std::pair<uint64_t, uint64_t>, void*>& Interfaces()
{
    static std::map<std::pair<uint64_t, uint64_t>, void*> interfaces;
    return interfaces;
}
} // namespace

void RegisterPluginInterface(PluginInterfaceGUID guid, void* interfacePointer)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (interfacePointer == nullptr)
        Interfaces().erase({guid.high, guid.low});
    else
        Interfaces()[{guid.high, guid.low}] = interfacePointer;
}

void* GetPluginInterface(PluginInterfaceGUID guid)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const auto found = Interfaces().find({guid.high, guid.low});
    return found != Interfaces().end() ? found->second : nullptr;
}
