// The game-centre layer's start and shutdown, hooked into the engine's module lists. Start-up
// fills the player loop's slot with the callback pump and picks the kit's service from the boot
// configuration: "gamecenter-backend" "local" answers from the JSON file "gamecenter-state"
// names; anything else (by default nothing) leaves the framework absent, so the player is never
// signed in. Shutdown empties the queue, lets go of the callback objects still held (so results
// the kit delivers later are dropped) and leaves the service. Main thread.
#include "Platform/GameKit/LocalGameKit.h"
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterCallbacks.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/Format.h"

namespace
{
void KitLog(const char* message)
{
    WarningString(Format("Game Center: %s", message));
}

void ChooseGameKitService()
{
    const char* backend = GetBootConfig().GetValue("gamecenter-backend");
    if (backend == nullptr || std::string(backend) == "absent")
    {
        SetGameKitService(nullptr);
        return;
    }
    if (std::string(backend) != "local")
    {
        WarningString(Format("Game Center: the back end \"%.64s\" is unknown (\"absent\" or \"local\"); Game Center stays absent.", backend));
        SetGameKitService(nullptr);
        return;
    }
    const char* state = GetBootConfig().GetValue("gamecenter-state");
    if (state == nullptr || *state == 0)
    {
        WarningString("Game Center: the local back end needs its state file (\"gamecenter-state\"); Game Center stays absent.");
        SetGameKitService(nullptr);
        return;
    }
    std::shared_ptr<LocalGameKit> kit = LocalGameKit::Open(state);
    const LocalGameKitState contents = kit->State();
    LogString(Format("Game Center: the local back end answers from %s (player %s, %zu players, %zu achievements, %zu leaderboards)", state,
        contents.hasLocalPlayer ? contents.localPlayer.alias.c_str() : "none", contents.players.size(), contents.achievements.size(),
        contents.leaderboards.size()));
    SetGameKitService(kit);
}

void GameCenterModuleStartup()
{
    SetGameKitLogSink(&KitLog);
    GetGameCenterCallbackQueue().Restart();
    ChooseGameKitService();
    GetPlayerLoopCallbacks().phases[kPlayerLoopGameCenterSlot] = &DispatchQueuedGameCenterCallback;
}

void GameCenterModuleShutdown()
{
    GetPlayerLoopCallbacks().phases[kPlayerLoopGameCenterSlot] = nullptr;
    GetGameCenterCallbackQueue().Shutdown();
    SetGameKitService(nullptr);
    SetGameKitLogSink(nullptr);
}

void NothingToDo()
{
}

[[maybe_unused]] const bool kModuleHooksInstalled =
    SetStaticallyLinkedModuleHooks("GameCenter", &GameCenterModuleStartup, &NothingToDo, &GameCenterModuleShutdown);
} // namespace
