// The online services module's start and shutdown: the session tracker, then the client, are
// made when the engine starts and destroyed in the other order when it shuts down. Main thread.
#include "Modules/OndrelWebRequest/Connect/OndrelConnectClient.h"
#include "Modules/OndrelWebRequest/Connect/OndrelConnectService.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"

namespace
{
void ConnectModuleStartup()
{
    OndrelConnectService::Create();
    OndrelConnectClient::Create();
}

void ConnectModuleShutdown()
{
    OndrelConnectClient::Destroy();
    OndrelConnectService::Destroy();
}

void NothingToDo()
{
}

[[maybe_unused]] const bool kModuleHooksInstalled =
    SetStaticallyLinkedModuleHooks("OndrelConnect", &ConnectModuleStartup, &NothingToDo, &ConnectModuleShutdown);
} // namespace
