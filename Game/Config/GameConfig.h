// GameConfig: the game's main configuration asset, loaded from the resources under its type name.
// Here the switches the shared helpers read: the offline flag of the download waits and the
// connectivity check's real-download switch. Main thread.
#pragma once

#include "Game/Singletons/AssetSingleton.h"

namespace Brelloq
{
class GameConfig : public AssetSingleton<GameConfig>
{
    MR_CLASS(GameConfig, AssetSingleton<GameConfig>)
public:
    bool checkUrlsOnline;
    // Set: every download wait reports the offline text at its first step.
    bool offlineMode;

    void ctor()
    {
        checkUrlsOnline = false;
        offlineMode = false;
        Base::ctor();
    }
};
} // namespace Brelloq
