// The game-manager loader the player uses: manager and preload objects come from their files
// through the process-wide persistent manager. Main thread only.
#pragma once

#include "Runtime/BaseClasses/GameManager.h"

class PersistentGameManagerLoader final : public IGameManagerLoader
{
public:
    int32_t GetInstanceIDFromPathAndFileID(const char* path, int64_t localIdentifier) override;
    void GetPreloadDataAssets(Object& preloadData, dynamic_array<int32_t>& instanceIDs) override;
    void LoadObjects(const dynamic_array<int32_t>& instanceIDs) override;
    bool LoadFileCompletely(const char* path) override;
};

/// Installs the process's loader unless another one is installed (tests install their own).
void InstallPersistentGameManagerLoader();
/// Removes the process's loader when it is the installed one.
void RemovePersistentGameManagerLoader();
