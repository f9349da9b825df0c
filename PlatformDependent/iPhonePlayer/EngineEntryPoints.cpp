#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"

#include <atomic>

namespace
{
std::atomic<EngineEntryPoints*> g_RegisteredEngineEntryPoints{nullptr};
}

EngineEntryPoints* GetRegisteredEngineEntryPoints()
{
    return g_RegisteredEngineEntryPoints.load(std::memory_order_acquire);
}

void RegisterEngineEntryPoints(EngineEntryPoints* entryPoints)
{
    g_RegisteredEngineEntryPoints.store(entryPoints, std::memory_order_release);
}
