/*
 * Keeps a mutex-guarded table from class names to factories; lookups hand back the factory, which
 * the caller runs outside the lock.
 */
#include "Platform/Foundation/NSClassRegistry.h"

#include <map>
#include <mutex>

namespace
{
// Mutex and table are made on first use, so static initialisers in other source files can register
// classes whatever the initialisation order.
std::mutex& ClassRegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, NSClassFactory>& ClassRegistryTable()
{
    static std::map<std::string, NSClassFactory> table;
    return table;
}
} // namespace

void NSRegisterClass(const std::string& name, NSClassFactory factory)
{
    std::lock_guard<std::mutex> lock(ClassRegistryMutex());
    ClassRegistryTable()[name] = factory;
}

void NSUnregisterClass(const std::string& name)
{
    std::lock_guard<std::mutex> lock(ClassRegistryMutex());
    ClassRegistryTable().erase(name);
}

NSClassFactory NSClassFromString(const std::string& name)
{
    std::lock_guard<std::mutex> lock(ClassRegistryMutex());
    auto it = ClassRegistryTable().find(name);
    return it == ClassRegistryTable().end() ? nullptr : it->second;
}
