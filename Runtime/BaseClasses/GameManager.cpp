/*
 * Keeps one table of manager pointers indexed by fixed numbers, fills it from data files and
 * answers look-ups from it. BuildManagerTypeTable must run before either load function, since both
 * consult the types it finds, and nothing loads until a loader is installed. The table holds plain
 * pointers and frees nothing; a manager takes itself out of its slots in CleanupOnMainThread.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include <atomic>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The position is the contract: entry i names slot i, and its object has local identifier i + 1 in
// the managers file. TimeManager is slot 7 with identifier 8. Reordering the names would pair
// slots with the wrong classes.
const char* const kManagerClassNames[kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager", "GraphicsSettings",
    "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings", "QualitySettings", "ResourceManager",
    "NetworkManager", "MasterServerInterface", "NavMeshProjectSettings", "Physics2DSettings", "ClusterInputManager",
    "RuntimeInitializeOnLoadManager", "CloudWebServicesManager", "OndrelAnalyticsManager", "OndrelConnectSettings",
    "CrashReportManager", "PerformanceReportingManager", "OcclusionCullingSettings", "RenderSettings", "LightmapSettings",
    "NavMeshSettings"};

GameManager* g_Managers[kManagerCount] = {};
const TypeRecord* g_ManagerTypes[kManagerCount] = {};
IGameManagerLoader* g_Loader = nullptr;

// Out of line, so that the check in front of every manager look-up stays a compare.
[[gnu::noinline, gnu::cold]] void ReportIndexOutsideTable(int index)
{
    ErrorString(Format("Game manager index %d is outside the manager table [0, %d].", index, kManagerCount - 1));
}

// Logs an index outside the table, so GetGameManager, HasGameManager and SetGameManager report it,
// whereas GetManagerClassName and GetManagerType do their own test and answer quietly.
inline bool CheckIndex(int index)
{
    if (index >= 0 && index < kManagerCount) [[likely]]
        return true;
    ReportIndexOutsideTable(index);
    return false;
}

Object* ProduceAbstract(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

const bool kGameManagerAttached = AttachClassImplementation(
    ClassType::GameManager, ClassImplementation{&ProduceAbstract, static_cast<int32_t>(sizeof(GameManager)), nullptr, nullptr, nullptr});
const bool kGlobalGameManagerAttached = AttachClassImplementation(ClassType::GlobalGameManager,
    ClassImplementation{&ProduceAbstract, static_cast<int32_t>(sizeof(GlobalGameManager)), nullptr, nullptr, nullptr});
const bool kLevelGameManagerAttached = AttachClassImplementation(ClassType::LevelGameManager,
    ClassImplementation{&ProduceAbstract, static_cast<int32_t>(sizeof(LevelGameManager)), nullptr, nullptr, nullptr});

// (path, index + 1) through the persistent manager, as a persistent pointer.
Object* LoadManagerObject(const char* path, int64_t localIdentifier)
{
    if (g_Loader == nullptr)
        return nullptr;
    return PPtr<Object>(g_Loader->GetInstanceIDFromPathAndFileID(path, localIdentifier)).Dereference();
}

core::string LoadError(int index)
{
    return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.",
        kManagerClassNames[index], index);
}
} // namespace

GameManager::~GameManager()
{
}

const TypeRecord* GameManager::GetType() const
{
    return &ClassType::GameManager;
}

void GameManager::CleanupOnMainThread()
{
    // Slots are matched by pointer, so a manager that was replaced leaves its successor in place.
    // Clearing comes before the base clean-up, so look-ups stop returning this manager before that
    // begins.
    for (GameManager*& slot : g_Managers)
    {
        if (slot == this)
            slot = nullptr;
    }
    Object::CleanupOnMainThread();
}

const TypeRecord* GlobalGameManager::GetType() const
{
    return &ClassType::GlobalGameManager;
}

const TypeRecord* LevelGameManager::GetType() const
{
    return &ClassType::LevelGameManager;
}

const char* GetManagerClassName(int index)
{
    return index >= 0 && index < kManagerCount ? kManagerClassNames[index] : "";
}

GameManager* GetGameManager(int index)
{
    return CheckIndex(index) ? g_Managers[index] : nullptr;
}

GameManager* GetGameManagerIfExists(int index)
{
    return GetGameManager(index);
}

bool HasGameManager(int index)
{
    return GetGameManager(index) != nullptr;
}

void SetGameManager(int index, GameManager* manager)
{
    if (CheckIndex(index))
        g_Managers[index] = manager;
}

GameManager** GetGameManagerTable()
{
    return g_Managers;
}

void ClearGameManagerTable()
{
    for (GameManager*& slot : g_Managers)
        slot = nullptr;
}

void BuildManagerTypeTable()
{
    TypeManager* types = GetTypeManager();
    for (int i = 0; i < kManagerCount; ++i)
        g_ManagerTypes[i] = types != nullptr ? types->FindTypeByName(kManagerClassNames[i]) : nullptr;
}

const TypeRecord* GetManagerType(int index)
{
    return index >= 0 && index < kManagerCount ? g_ManagerTypes[index] : nullptr;
}

IGameManagerLoader* GetGameManagerLoader()
{
    return g_Loader;
}

IGameManagerLoader* SetGameManagerLoader(IGameManagerLoader* loader)
{
    IGameManagerLoader* previous = g_Loader;
    g_Loader = loader;
    return previous;
}

core::string LoadGlobalManagersWithoutGraphics(const char* managersPath)
{
    static const int kEarlyManagers[] = {0, 1, 10, 6, 11, 18};
    // Slots 0, 1, 10, 6, 11 and 18 load in this order, from identifiers 1, 2, 11, 7, 12 and 19.
    // The first failure empties its slot and ends the load with an error text; slots filled before
    // it stay filled. An empty text means success.
    for (int index : kEarlyManagers)
    {
        Object* object = LoadManagerObject(managersPath, index + 1);
        const TypeRecord* expected = g_ManagerTypes[index];
        // An object of another class must not sit in a slot its callers cast to the manager.
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::GameManager) || expected == nullptr ||
            !object->IsDerivedFrom(expected) || static_cast<GameManager*>(object)->HasFailedToLoad())
        {
            g_Managers[index] = nullptr;
            return LoadError(index);
        }
        g_Managers[index] = static_cast<GameManager*>(object);
    }
    return core::string();
}

core::string LoadGlobalManagers(const char* managersPath, const char* assetsPath, int selectionMask)
{
    // Bit i selects slot i: mask 0x81 loads slots 0 and 7. Slots that are unselected or whose
    // class is unknown keep what they hold, whereas a selected slot without a manager object
    // becomes null and the loop goes on.
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        if ((static_cast<uint32_t>(selectionMask) & (1u << i)) == 0 || g_ManagerTypes[i] == nullptr)
            continue;
        Object* object = LoadManagerObject(managersPath, i + 1);
        g_Managers[i] = object != nullptr && object->IsDerivedFrom(&ClassType::GameManager) ? static_cast<GameManager*>(object) : nullptr;
    }

    Object* preload = LoadManagerObject(assetsPath, 1);
    if (preload == nullptr || !preload->IsDerivedFrom(&ClassType::PreloadData))
        return core::string("PreloadData is missing. It should always be there.");

    // From here g_Loader cannot be null: without a loader the preload object would have been null
    // and the function would have returned above.
    dynamic_array<int32_t> assets(kMemTempJobAlloc);
    g_Loader->GetPreloadDataAssets(*preload, assets);
    g_Loader->LoadObjects(assets);
    if (!g_Loader->LoadFileCompletely(assetsPath))
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}

namespace
{
std::atomic<bool> g_GameManagerWorldPlaying{true};
}

// Relaxed order makes the flag itself readable from other threads but orders no other memory, so a
// change of it must not be taken as a sign that other data is ready.
bool IsWorldPlaying()
{
    return g_GameManagerWorldPlaying.load(std::memory_order_relaxed);
}

void SetIsWorldPlaying(bool playing)
{
    g_GameManagerWorldPlaying.store(playing, std::memory_order_relaxed);
}
