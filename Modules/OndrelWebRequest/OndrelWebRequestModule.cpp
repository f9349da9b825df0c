// The web-request module's start and shutdown, hooked into the engine's module lists: start-up
// creates and starts the manager (which fills the module's player-loop slot); shutdown aborts
// the requests still running, stops it and empties the slot. Main thread.
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
void WebRequestModuleStartup()
{
    GetOrCreateOndrelWebRequestManager().Start();
}

void WebRequestModuleShutdown()
{
    if (OndrelWebRequestManager* manager = GetOndrelWebRequestManager())
        manager->Shutdown();
    GetPlayerLoopCallbacks().phases[kPlayerLoopWebRequestSlot] = nullptr;
}

void NothingToDo()
{
}

[[maybe_unused]] const bool kModuleHooksInstalled =
    SetStaticallyLinkedModuleHooks("WebRequest", &WebRequestModuleStartup, &NothingToDo, &WebRequestModuleShutdown);
} // namespace
