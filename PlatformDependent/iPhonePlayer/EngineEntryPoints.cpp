/*
 * Keeps the one registered entry-point object in an atomic pointer and gives the interface's
 * non-abstract reads and hooks their defaults, which forward to the engine's own functions.
 */
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"

#include <atomic>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerLoop.h"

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
    // Pairs with the acquire load above: whoever sees the pointer also sees what was written to
    // the object before.
    g_RegisteredEngineEntryPoints.store(entryPoints, std::memory_order_release);
}

int EngineEntryPoints::GetTargetFrameRate()
{
    // The leading :: picks the global function; without it the method would call itself.
    return ::GetTargetFrameRate();
}

int EngineEntryPoints::GetAppInBackgroundBehavior()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->m_IosAppInBackgroundBehavior : 0;
}

void EngineEntryPoints::SetFrameRateChangeHook(void (*hook)(int framesPerSecond))
{
    ::SetFrameRateChangeHook(hook);
}

void EngineEntryPoints::SetGameClock(double (*clock)())
{
    SetTimeManagerClock(clock);
}

void EngineEntryPoints::SetPlayerState(int state)
{
    ::SetPlayerState(state);
}
