// Game managers: engine-wide settings and services stored in the game's data, each at a fixed
// index of a 28-slot table (0 to 23 project-wide, 24 to 27 per scene), plus the start-up loaders
// that fill the table from "globalgamemanagers". Main thread only; the table is not locked.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class GameManager : public Object
{
public:
    explicit GameManager(MemLabelId label) : Object(label) {}
    ~GameManager() override;

    const TypeRecord* GetType() const override;
    // A destroyed manager never stays reachable: every slot holding it is cleared.
    void CleanupOnMainThread() override;

    virtual bool IsManagerObject() const { return true; }
    virtual void OnApplicationQuitHook() {}
    virtual void FrameUpdateHook() {}

    // Set by a reader that found the stored data unusable; the start-up loader then treats the
    // manager's slot as failed.
    void SetFailedToLoad(bool failed) { m_FailedToLoad = failed; }
    bool HasFailedToLoad() const { return m_FailedToLoad; }

private:
    bool m_FailedToLoad = false;
};

// Base of the project-wide managers (indices 0 to 23).
class GlobalGameManager : public GameManager
{
public:
    explicit GlobalGameManager(MemLabelId label) : GameManager(label) {}
    const TypeRecord* GetType() const override;
    const char* GetName() const override { return GetType()->className; }
};

// Base of the four managers of a scene (indices 24 to 27).
class LevelGameManager : public GameManager
{
public:
    explicit LevelGameManager(MemLabelId label) : GameManager(label) {}
    const TypeRecord* GetType() const override;
    const char* GetName() const override { return GetType()->className; }
};

enum ManagerTableIndex : int
{
    kPlayerSettingsIndex = 0,
    kInputManagerIndex = 1,
    kTagManagerIndex = 2,
    kTimeManagerIndex = 7,
    kDelayedCallManagerIndex = 8,
    kFirstLevelManagerIndex = 24,
    kManagerCount = 28,
    kGlobalManagerCount = 24,
};

// The expected class name of each slot.
const char* GetManagerClassName(int index);

// Slot reads and writes. An index outside [0, 27] logs an error and reads null / stores nothing.
GameManager* GetGameManager(int index);
GameManager* GetGameManagerIfExists(int index);
bool HasGameManager(int index);
void SetGameManager(int index, GameManager* manager);
// The manager in a slot when it is of the given class (null when the slot is empty or holds
// another class).
template<class T>
T* GetGameManagerIfExistsAs(int index, const TypeRecord& type)
{
    GameManager* manager = GetGameManagerIfExists(index);
    return manager != nullptr && manager->IsDerivedFrom(&type) ? static_cast<T*>(manager) : nullptr;
}
GameManager** GetGameManagerTable();
// Empties every slot (process start state; used by shutdown and tests).
void ClearGameManagerTable();

// Fills the expected-class table by class name; classes absent from the build leave null.
void BuildManagerTypeTable();
const TypeRecord* GetManagerType(int index);

// What the loaders ask of the persistent manager.
class IGameManagerLoader
{
public:
    virtual ~IGameManagerLoader() {}
    // Instance id of the object (path, local identifier); 0 when the file is unknown.
    virtual int32_t GetInstanceIDFromPathAndFileID(const char* path, int64_t localIdentifier) = 0;
    // The asset list of a loaded preload-data object.
    virtual void GetPreloadDataAssets(Object& preloadData, dynamic_array<int32_t>& instanceIDs) = 0;
    virtual void LoadObjects(const dynamic_array<int32_t>& instanceIDs) = 0;
    // False when the file could not be loaded completely.
    virtual bool LoadFileCompletely(const char* path) = 0;
};
IGameManagerLoader* GetGameManagerLoader();
// Returns the previous loader.
IGameManagerLoader* SetGameManagerLoader(IGameManagerLoader* loader);

// Empty on success, else the text the caller prints. They never log themselves.
core::string LoadGlobalManagersWithoutGraphics(const char* managersPath);
core::string LoadGlobalManagers(const char* managersPath, const char* assetsPath, int selectionMask);

// The global play-state flag: true in the player, which is always in play mode; tests may clear it.
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);
