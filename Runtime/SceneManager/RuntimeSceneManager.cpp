/*
 * Owns the scene records and takes them through loading, activation and unloading. A load request
 * is resolved to files, given a record and an operation, and put on the preload queue;
 * FinishIntegration later marks the record loaded and activates it if no scene is active. m_Scenes
 * holds one reference per record and m_Loading a second one while the load runs; m_Integrating and
 * m_Active are bare pointers. Roots kept across loads hang on a separate record outside m_Scenes.
 * Scene changes reach managed code through engine callbacks and a direct call, and the free
 * functions at the end address scenes by handle.
 */
#include "Runtime/SceneManager/RuntimeSceneManager.h"

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/UnloadUnusedAssetsOperation.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/IDCollectorFunctor.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace RuntimeSceneManagerDetail
{
// The process-wide manager, null before first use and again from the start of its destruction. The
// static marking callback finds its instance through it.
RuntimeSceneManager* g_Manager = nullptr;
const uint8_t kNoIdentifier[16] = {};

void InvokeManaged(ScriptingMethodPtr method, int32_t first, int32_t second, int argumentCount)
{
    // Value arguments go by address; a scene travels as its handle, a one-field struct.
    int32_t values[2] = {first, second};
    // Both slots are filled whatever the method takes; argumentCount says how many count.
    // SceneUnloadedCallback passes 1, so its second value is a filler.
    ScriptingObjectPtr arguments[2] = {reinterpret_cast<ScriptingObjectPtr>(&values[0]), reinterpret_cast<ScriptingObjectPtr>(&values[1])};
    Scripting::InvokeStatic(method, arguments, argumentCount);
}

// Removes the first match and keeps the order of the rest. The result tells callers whether the
// array held the scene, so that they release the array's reference once and not again on a
// repeated call.
bool EraseOne(dynamic_array<SceneRecord*>& array, SceneRecord* scene)
{
    for (size_t i = 0; i < array.size(); ++i)
    {
        if (array[i] == scene)
        {
            array.erase(array.begin() + i);
            return true;
        }
    }
    return false;
}
} // namespace RuntimeSceneManagerDetail

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemSceneManager), m_Loading(kMemSceneManager), m_Integrating(kMemSceneManager),
      m_DontDestroyOnLoadScene(kMemSceneManager, AllocateNextLowestInstanceID(), core::string(kDontDestroyOnLoadName), core::string(),
          RuntimeSceneManagerDetail::kNoIdentifier, -1)
{
    // This record never enters m_Scenes: it is not counted as a loaded scene, cannot be unloaded
    // and is no candidate for the active scene.
    m_DontDestroyOnLoadScene.SetLoadState(SceneRecord::kLoaded);
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    lists.activeSceneChanged.Register(&ActiveSceneChangedCallback);
    lists.sceneUnloaded.Register(&SceneUnloadedCallback);
    lists.unloadUnusedAssetsMarking.Register(&MarkLevelManagersCallback);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    // The registered functions are static and the lists are global, so they must be taken out here
    // or they would go on being called after the manager is gone.
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    lists.activeSceneChanged.Unregister(&ActiveSceneChangedCallback);
    lists.sceneUnloaded.Unregister(&SceneUnloadedCallback);
    lists.unloadUnusedAssetsMarking.Unregister(&MarkLevelManagersCallback);
    // Records of loaded scenes are freed here, not only those still loading, so nothing leaks at
    // shutdown.
    for (SceneRecord* scene : m_Loading)
        scene->Release();
    m_Loading.clear();
    // Roots are detached before the release so that no transform stays linked to a record that may
    // be freed by it. The game objects themselves are not destroyed here.
    for (SceneRecord* scene : m_Scenes)
    {
        scene->DetachAllRoots();
        scene->Release();
    }
    m_Scenes.clear();
    m_Active = nullptr;
    m_Integrating.clear();
    m_DontDestroyOnLoadScene.DetachAllRoots();
}

// A preload manager set on this instance wins; otherwise the process-wide one is used, which is
// made on first use.
PreloadManager& RuntimeSceneManager::GetPreloadManager()
{
    return m_PreloadManager != nullptr ? *m_PreloadManager : PreloadManager::GetInstance();
}

void RuntimeSceneManager::AddRootTransform(Scene* scene, Transform& transform)
{
    if (scene != nullptr)
        static_cast<SceneRecord*>(scene)->AddRoot(transform);
}

Scene* RuntimeSceneManager::GetActiveOrLoadingScene()
{
    // While scenes integrate, the one begun last wins over the active scene. GetActiveSceneRecord
    // prefers the other way round: with A active and B integrating, this returns B and that one
    // returns A.
    if (!m_Integrating.empty())
        return m_Integrating.back();
    return m_Active;
}

SceneRecord* RuntimeSceneManager::GetActiveSceneRecord()
{
    // An integrating scene stands in only as long as nothing is active, for example during the
    // very first load.
    if (m_Active != nullptr)
        return m_Active;
    return m_Integrating.empty() ? nullptr : m_Integrating.back();
}

SceneRecord* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (SceneRecord* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    // The record for kept objects is not in m_Scenes, so its handle is compared separately. An
    // unknown handle gives null.
    return handle == m_DontDestroyOnLoadScene.GetHandle() ? &m_DontDestroyOnLoadScene : nullptr;
}

// Appends without clearing the array. Scenes still loading or being unloaded are included, as just
// kNotLoaded is skipped.
void RuntimeSceneManager::GetLoadedScenes(dynamic_array<SceneRecord*>& scenes)
{
    for (SceneRecord* scene : m_Scenes)
        if (scene->GetLoadState() != SceneRecord::kNotLoaded)
            scenes.push_back(scene);
}

// Turns a name or build index into the files to load. Index -1 means look up by name, first in the
// asset bundles and then in the build settings; with another index the name is ignored. The
// outputs are reset first, and resolvedIndex stays -1 for a bundle scene.
bool RuntimeSceneManager::ResolveScene(const core::string& name, int buildIndex, core::string& path, core::string& levelFile,
    core::string& sharedAssets, int& resolvedIndex)
{
    path.clear();
    levelFile.clear();
    sharedAssets.clear();
    resolvedIndex = -1;
    BuildSettings* settings = GetBuildSettingsIfExists();
    // Without build settings the count is 0, so the range checks below fail before settings is
    // dereferenced.
    const size_t sceneCount = settings != nullptr ? settings->GetScenes().size() : 0;
    int index = buildIndex;
    if (buildIndex == -1)
    {
        core::string bundlePath, bundleShared;
        if (!name.empty() && GetAssetBundleManager().GetScenePaths(name, bundlePath, bundleShared))
        {
            PersistentManager* manager = GetPersistentManagerPtr();
            // Both bundle files must be in the keep-open set. If one is not, the lookup falls
            // through to the build settings instead of failing.
            if (manager != nullptr && manager->IsPathInKeepOpenSet(bundlePath) && manager->IsPathInKeepOpenSet(bundleShared))
            {
                path = name;
                levelFile = bundlePath;
                sharedAssets = bundleShared;
                return true;
            }
        }
        const int found = settings != nullptr && !name.empty() ? settings->GetSceneIndex(name) : -1;
        if (found < 0 || static_cast<size_t>(found) >= sceneCount)
            return false;
        index = found;
    }
    // Unsigned: every negative index other than -1 fails here.
    if (static_cast<size_t>(static_cast<uint32_t>(index)) >= sceneCount)
        return false;
    path = settings->GetScenes()[static_cast<size_t>(index)];
    levelFile = settings->GetLevelName(index);
    if (path.empty() && levelFile.empty())
        return false;
    // The shared assets file is named after the index: build index 3 gives sharedassets3.assets.
    sharedAssets = Format("sharedassets%d.assets", index);
    resolvedIndex = index;
    return true;
}

// Returns null after logging an error when the scene cannot be resolved. Otherwise the caller
// receives the operation's creation reference and has to release it.
LoadSceneOperation* RuntimeSceneManager::LoadSceneAsyncByNameOrIndex(const core::string& name, int buildIndex, bool additive, bool immediate)
{
    core::string path, levelFile, sharedAssets;
    int resolved = -1;
    if (!ResolveScene(name, buildIndex, path, levelFile, sharedAssets, resolved))
    {
        // Names reach the text only as arguments.
        if (buildIndex >= 0)
            ErrorString(Format("Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\n"
                               "To add a scene to the build settings use the menu File->Build Settings...",
                buildIndex));
        else if (!name.empty())
            ErrorString(Format("Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
                               "loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                name.c_str()));
        else
            ErrorString(Format("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex));
        return nullptr;
    }
    return CreateSceneAndLoad(path, levelFile, sharedAssets, RuntimeSceneManagerDetail::kNoIdentifier, resolved,
        additive ? kSceneLoadAdditive : kSceneLoadSingle, immediate, nullptr);
}

// Creates the record and its operation and queues the load. The record's creation reference goes
// to m_Scenes, and the extra Retain belongs to m_Loading until FinishIntegration or Cleanup drops
// it.
LoadSceneOperation* RuntimeSceneManager::CreateSceneAndLoad(const core::string& path, const core::string& levelFile,
    const core::string& sharedAssets, const uint8_t identifier[16], int buildIndex, int mode, bool immediate, SceneRecord** sceneOut)
{
    SceneRecord* scene = ONDREL_NEW(SceneRecord, kMemSceneLoad)(kMemSceneLoad, AllocateNextLowestInstanceID(), path, sharedAssets, identifier, buildIndex);
    m_Scenes.push_back(scene);
    if (sceneOut != nullptr)
        *sceneOut = scene;

    LoadSceneOperation* operation = ONDREL_NEW(LoadSceneOperation, kMemFile)(kMemFile);
    operation->SetScene(scene);
    operation->SetLevelFile(levelFile);
    operation->SetMode(mode);
    operation->SetRequiresImmediateCompletion(immediate);
    scene->SetLoadState(SceneRecord::kLoading);
    scene->Retain();
    m_Loading.push_back(scene);
    PreloadManager& preload = GetPreloadManager();
    // Queue last: the loading thread may take the operation at once, so its scene, file, mode and
    // flags and the record's state must be set by then.
    preload.AddToQueue(operation);
    // A load that replaces the other scenes also requests an unused-asset pass on the same preload
    // manager. Nothing here waits for that operation, so the returned reference is dropped
    // straight away.
    if (mode == kSceneLoadSingle)
        UnloadUnusedAssetsOperation::Create(1, &preload)->Release();
    return operation;
}

// Loads through the same queue as the asynchronous path and then waits on the whole preload
// manager, not on this operation alone. The returned record is borrowed from m_Scenes; no
// reference is added for the caller.
SceneRecord* RuntimeSceneManager::LoadSceneSync(const core::string& path, const core::string& levelFile, const core::string& sharedAssets,
    const uint8_t identifier[16], int buildIndex, int mode)
{
    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation = CreateSceneAndLoad(path, levelFile, sharedAssets, identifier, buildIndex, mode, true, &scene);
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
    return scene;
}

bool RuntimeSceneManager::CreateEmptySceneAndActivate()
{
    SceneRecord* scene = ONDREL_NEW(SceneRecord, kMemSceneManager)(
        kMemSceneManager, AllocateNextLowestInstanceID(), core::string(), core::string(), RuntimeSceneManagerDetail::kNoIdentifier, -1);
    scene->CreateDefaultLevelManagers();
    // Must come before SetActiveScene, which refuses a record that is not loaded. The default
    // level managers are made earlier still because activation installs them.
    scene->SetLoadState(SceneRecord::kLoaded);
    m_Scenes.push_back(scene);
    return SetActiveScene(scene);
}

// Returns false and calls nothing when the scene is null, not loaded or already active, so a true
// result means a real change.
bool RuntimeSceneManager::SetActiveScene(SceneRecord* scene)
{
    if (scene == nullptr || scene->GetLoadState() != SceneRecord::kLoaded || scene == m_Active)
        return false;
    SceneRecord* previous = m_Active;
    // The new scene and its level managers are in place before the callbacks run, so a listener
    // that asks for the active scene gets the new one.
    m_Active = scene;
    scene->InstallLevelManagers();
    EngineCallbackLists::Get().activeSceneChanged.Invoke(previous, scene);
    return true;
}

// Works as a stack whose top is what GetActiveOrLoadingScene returns. It takes no reference;
// m_Scenes keeps the record alive.
void RuntimeSceneManager::BeginIntegration(SceneRecord* scene)
{
    m_Integrating.push_back(scene);
}

void RuntimeSceneManager::FinishIntegration(SceneRecord* scene, int mode)
{
    if (scene == nullptr)
        return;
    // The scene being finished is the one marked loaded and, when none is active, activated.
    scene->SetLoadState(SceneRecord::kLoaded);
    // Drops the reference m_Loading held. The record lives on through the one in m_Scenes.
    if (RuntimeSceneManagerDetail::EraseOne(m_Loading, scene))
        scene->Release();
    // Normally the scene begun last finishes first and is simply popped; one that finishes out of
    // order is taken from the middle, leaving the others in place.
    if (!m_Integrating.empty() && m_Integrating.back() == scene)
        m_Integrating.pop_back();
    else
        RuntimeSceneManagerDetail::EraseOne(m_Integrating, scene);
    // An additive load leaves the active scene alone. After DropLoadedScenes has cleared m_Active,
    // the next scene to finish takes its place. Managed code hears of the activation before it
    // hears that the scene was loaded.
    if (m_Active == nullptr)
        SetActiveScene(scene);
    RuntimeSceneManagerDetail::InvokeManaged(GetCoreScriptingClasses().internal_SceneLoaded, scene->GetHandle(), mode, 2);
}

// Accepts a record from m_Scenes that is not loaded, or a loaded one if another loaded scene
// remains. Scenes that are loading do not count: with A loaded and B loading the count is 1, so
// unloading A is refused with a warning.
bool RuntimeSceneManager::CanUnloadScene(SceneRecord* scene)
{
    bool known = false;
    int loaded = 0;
    for (SceneRecord* other : m_Scenes)
    {
        known = known || other == scene;
        loaded += other->GetLoadState() == SceneRecord::kLoaded ? 1 : 0;
    }
    if (!known)
        return false;
    switch (scene->GetLoadState())
    {
        case SceneRecord::kNotLoaded:
            return true;
        case SceneRecord::kLoaded:
            if (loaded == 1)
            {
                WarningString(Format("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                                     "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                    scene->GetPath().c_str(), scene->GetBuildIndex()));
                return false;
            }
            return true;
        // A scene still loading or already being unloaded is refused, which also stops a callback
        // from unloading the same scene a second time.
        default:
            return false;
    }
}

bool RuntimeSceneManager::UnloadScene(SceneRecord* scene)
{
    if (scene == nullptr || !CanUnloadScene(scene))
        return false;
    // Set before any object is destroyed, so that callbacks run on the way can neither activate
    // this scene nor start unloading it again.
    scene->SetLoadState(SceneRecord::kUnloading);
    UnloadSceneInternal(scene);
    // Comes last because it drops the reference of m_Scenes and may free the record; callers must
    // not use the pointer after a true result.
    RemoveFromScenes(scene);
    return true;
}

void RuntimeSceneManager::UnloadSceneInternal(SceneRecord* scene)
{
    // Hands over the active role while the scene's objects and level managers still exist. The
    // first other loaded scene in list order is chosen: from A (active), B (loading) and C
    // (loaded) it is C.
    if (scene == m_Active)
    {
        SceneRecord* next = nullptr;
        for (SceneRecord* other : m_Scenes)
        {
            if (other != scene && other->GetLoadState() == SceneRecord::kLoaded)
            {
                next = other;
                break;
            }
        }
        if (next != nullptr)
            SetActiveScene(next);
        else
            m_Active = nullptr; // never left pointing at a record about to go
    }
    // The front is read afresh on each pass, since destroying one object may change the root list
    // in ways an iterator would not survive.
    while (!scene->GetRoots().empty())
    {
        Transform* root = scene->GetRoots().front();
        GameObject* gameObject = root->GetGameObject();
        if (gameObject != nullptr)
            DestroyObjectHighLevel(gameObject);
        // A root still linked after its destroy (refused, or without a game object) is unlinked,
        // so the loop ends.
        if (!scene->GetRoots().empty() && scene->GetRoots().front() == root)
            scene->RemoveRoot(*root);
    }
    // Listeners run when the roots are gone but the record is still in m_Scenes, so its handle can
    // still be looked up.
    EngineCallbackLists::Get().sceneUnloaded.Invoke(scene->GetHandle());
    scene->DestroyLevelManagers();
    scene->SetLoadState(SceneRecord::kNotLoaded);
}

void RuntimeSceneManager::RemoveFromScenes(SceneRecord* scene)
{
    if (RuntimeSceneManagerDetail::EraseOne(m_Scenes, scene))
        scene->Release();
}

bool RuntimeSceneManager::MergeScenes(SceneRecord* source, SceneRecord* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return false;
    // The moved roots' renderers name the destination's culling value from now on.
    dynamic_array<Transform*> moved(kMemTempAlloc);
    // Copied before the splice, because afterwards the source's list no longer tells which roots
    // moved.
    for (Transform* root : source->GetRoots())
        moved.push_back(root);
    destination->SpliceRootsFrom(*source);
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    for (Transform* root : moved)
        lists.rootMovedToScene.Invoke(root);
    lists.sceneMerged.Invoke(source, destination);
    return UnloadScene(source);
}

// Clears out the scenes a new one replaces. Roots are detached, not destroyed, and records still
// loading are kept in order: A (loaded) and B (loading) leave just B.
void RuntimeSceneManager::DropLoadedScenes()
{
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    // A pass of its own, so that all listeners are told while the records and their level managers
    // still exist.
    for (SceneRecord* scene : m_Scenes)
        if (scene->GetLoadState() == SceneRecord::kLoaded)
            lists.sceneUnloaded.Invoke(scene->GetHandle());
    dynamic_array<SceneRecord*> kept(kMemSceneManager);
    for (SceneRecord* scene : m_Scenes)
    {
        if (scene->GetLoadState() == SceneRecord::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->GetLoadState() == SceneRecord::kLoaded)
        {
            scene->DestroyLevelManagers();
            scene->DetachAllRoots();
        }
        scene->Release();
    }
    m_Scenes.swap(kept);
    // Cleared without an activeSceneChanged call. The next activation therefore reports a null
    // previous scene, which managed code receives as handle 0.
    m_Active = nullptr;
}

// Accepts a game object or a component, which stands for its game object. Anything else, null
// included, returns false without a warning; an object that has a parent returns false with one.
bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = nullptr;
    if (object != nullptr && object->IsDerivedFrom(&ClassType::Component))
        gameObject = static_cast<Component*>(object)->GetGameObject();
    else if (object != nullptr && object->IsDerivedFrom(&ClassType::GameObject))
        gameObject = static_cast<GameObject*>(object);
    else
        return false;
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    // Unlinked from its old scene first, so that it is in one root list at a time and unloading
    // that scene no longer reaches it.
    SceneRecord::UnlinkRoot(*transform);
    m_DontDestroyOnLoadScene.AddRoot(*transform);
    return true;
}

// Adds the kept root objects and what they reference to the set, without clearing it.
void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<int32_t>& instanceIDs)
{
    for (Transform* root : m_DontDestroyOnLoadScene.GetRoots())
        if (GameObject* gameObject = root->GetGameObject())
            CollectReferencedObjects(gameObject->GetInstanceID(), instanceIDs);
}

void RuntimeSceneManager::Cleanup()
{
    dynamic_array<SceneRecord*> loading(kMemTempAlloc);
    // The list is emptied before anything is released or called, so code run by the unloading
    // cannot find these scenes in m_Loading and release them again.
    loading.swap(m_Loading);
    for (SceneRecord* scene : loading)
    {
        scene->Release();
        // Called directly because UnloadScene refuses a scene that is still loading. The record
        // survives the release above through the reference in m_Scenes, which RemoveFromScenes
        // then drops.
        UnloadSceneInternal(scene);
        RemoveFromScenes(scene);
    }
}

void RuntimeSceneManager::ActiveSceneChangedCallback(SceneRecord* previous, SceneRecord* scene)
{
    RuntimeSceneManagerDetail::InvokeManaged(
        GetCoreScriptingClasses().internal_ActiveSceneChanged, previous != nullptr ? previous->GetHandle() : 0, scene != nullptr ? scene->GetHandle() : 0, 2);
}

void RuntimeSceneManager::SceneUnloadedCallback(int handle)
{
    RuntimeSceneManagerDetail::InvokeManaged(GetCoreScriptingClasses().internal_SceneUnloaded, handle, 0, 1);
}

// Marks the level managers of all listed scenes as roots, so that the unused-asset pass does not
// treat them as unreferenced. An ID of 0 means an empty slot and is skipped.
void RuntimeSceneManager::MarkLevelManagersCallback(GarbageCollectorThreadState& state)
{
    RuntimeSceneManager* manager = RuntimeSceneManagerDetail::g_Manager;
    if (manager == nullptr)
        return;
    for (SceneRecord* scene : manager->m_Scenes)
        for (int i = 0; i < SceneRecord::kLevelManagerCount; ++i)
            if (const int32_t id = scene->GetLevelManagerID(i))
                MarkInstanceIDAsRoot(id, state);
}

RuntimeSceneManager& GetRuntimeSceneManager()
{
    using RuntimeSceneManagerDetail::g_Manager;
    if (g_Manager == nullptr)
    {
        g_Manager = ONDREL_NEW(RuntimeSceneManager, kMemSceneManager)();
        // Installs the manager as the receiver of scene roots as soon as it exists.
        SetSceneRoots(g_Manager);
    }
    return *g_Manager;
}

RuntimeSceneManager* GetRuntimeSceneManagerIfExists()
{
    return RuntimeSceneManagerDetail::g_Manager;
}

void DestroyRuntimeSceneManager()
{
    using RuntimeSceneManagerDetail::g_Manager;
    if (g_Manager == nullptr)
        return;
    // Uninstalled only if it is still the current one, so that a replacement set in the meantime
    // stays.
    if (GetSceneRoots() == g_Manager)
        SetSceneRoots(nullptr);
    RuntimeSceneManager* manager = g_Manager;
    // Cleared before the delete, so that code run by the destructor does not reach a
    // half-destroyed manager through the global.
    g_Manager = nullptr;
    ONDREL_DELETE(manager, kMemSceneManager);
}

int32_t SceneManager_GetActiveSceneHandle()
{
    SceneRecord* scene = GetRuntimeSceneManager().GetActiveSceneRecord();
    return scene != nullptr ? scene->GetHandle() : 0;
}

// Returns null for an unknown handle. The string is not copied, so the pointer must not be used
// after the record is gone.
const core::string* Scene_GetName(int32_t handle)
{
    SceneRecord* scene = GetRuntimeSceneManager().GetSceneByHandle(handle);
    return scene != nullptr ? &scene->GetName() : nullptr;
}

int32_t Scene_GetBuildIndex(int32_t handle)
{
    SceneRecord* scene = GetRuntimeSceneManager().GetSceneByHandle(handle);
    // -1 has two meanings: the handle is unknown, or the scene has no build index, as with bundle
    // scenes and those created empty.
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

bool Object_DontDestroyOnLoad(Object* object)
{
    return object != nullptr && GetRuntimeSceneManager().DontDestroyOnLoad(object);
}

LoadSceneOperation* SceneManager_LoadSceneAsyncNameIndex(const core::string& name, int32_t buildIndex, bool additive, bool immediate)
{
    return GetRuntimeSceneManager().LoadSceneAsyncByNameOrIndex(name, buildIndex, additive, immediate);
}

bool SceneManager_UnloadSceneHandle(int32_t handle)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    // An unknown handle becomes null, which UnloadScene rejects. The handle of the kept-objects
    // record does resolve but is refused as well, since that record is not in m_Scenes.
    return manager.UnloadScene(manager.GetSceneByHandle(handle));
}
