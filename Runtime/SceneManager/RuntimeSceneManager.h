// RuntimeSceneManager: the scenes of the running player — which are loading, loaded or
// unloading, which one is active, which roots each holds — and the special DontDestroyOnLoad
// scene whose objects survive single-mode loads. It resolves scene names and build indices to
// files, starts scene loads on the loading thread and finishes them when they integrate. It is the
// object model's scene-roots seam while it exists. Main thread only.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/SceneManager/SceneRecord.h"

class LoadSceneOperation;
class PreloadManager;

/// Load modes of a scene load.
enum SceneLoadMode : int32_t
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

class RuntimeSceneManager final : public ISceneRoots
{
public:
    static constexpr const char* kDontDestroyOnLoadName = "DontDestroyOnLoad";

    RuntimeSceneManager();
    /// Unregisters its callbacks; frees every record it still holds and the special scene's strings.
    ~RuntimeSceneManager() override;
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // ISceneRoots.
    Scene* GetRootScene(const Transform& transform) override { return SceneRecord::GetSceneOfRoot(transform); }
    void AddRootTransform(Scene* scene, Transform& transform) override;
    void RemoveRootTransform(Transform& transform) override { SceneRecord::UnlinkRoot(transform); }
    Scene* GetActiveScene() override { return GetActiveSceneRecord(); }
    /// The scene on top of the integrating stack, else the active scene.
    Scene* GetActiveOrLoadingScene() override;
    uint64_t GetCullingMask(const Scene&) override { return ~0ull; }

    /// Build index -1 loads by name. Null after logging when the scene cannot be resolved; else
    /// the caller owns one reference to the operation.
    LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const core::string& name, int buildIndex, bool additive, bool immediate);
    /// Resolves a scene; false when it is in neither a loaded archive nor the build settings.
    bool ResolveScene(const core::string& name, int buildIndex, core::string& path, core::string& levelFile, core::string& sharedAssets, int& resolvedIndex);
    LoadSceneOperation* CreateSceneAndLoad(const core::string& path, const core::string& levelFile, const core::string& sharedAssets,
        const uint8_t identifier[16], int buildIndex, int mode, bool immediate, SceneRecord** scene);
    /// Loads and waits for every load to complete.
    SceneRecord* LoadSceneSync(const core::string& path, const core::string& levelFile, const core::string& sharedAssets,
        const uint8_t identifier[16], int buildIndex, int mode);
    bool CreateEmptySceneAndActivate();

    /// The active scene, else the scene on top of the integrating stack, else null.
    SceneRecord* GetActiveSceneRecord();
    SceneRecord* GetSceneByHandle(int32_t handle);
    /// Appends every scene whose state is not 0 (never the DontDestroyOnLoad scene).
    void GetLoadedScenes(dynamic_array<SceneRecord*>& scenes);
    const dynamic_array<SceneRecord*>& GetScenes() const { return m_Scenes; }
    size_t GetLoadingCount() const { return m_Loading.size(); }
    SceneRecord& GetDontDestroyOnLoadScene() { return m_DontDestroyOnLoadScene; }

    bool CanUnloadScene(SceneRecord* scene);
    bool UnloadScene(SceneRecord* scene);
    bool MergeScenes(SceneRecord* source, SceneRecord* destination);
    bool SetActiveScene(SceneRecord* scene);

    void BeginIntegration(SceneRecord* scene);
    void FinishIntegration(SceneRecord* scene, int mode);
    /// After a single-mode load destroyed the old game objects.
    void DropLoadedScenes();
    bool DontDestroyOnLoad(Object* object);
    void CollectDontDestroyOnLoadObjects(std::set<int32_t>& instanceIDs);
    /// Player shutdown: drops the loading scenes.
    void Cleanup();

    /// The queue new loads go to (the process-wide one when null).
    void SetPreloadManager(PreloadManager* manager) { m_PreloadManager = manager; }
    PreloadManager& GetPreloadManager();

private:
    void UnloadSceneInternal(SceneRecord* scene);
    void RemoveFromScenes(SceneRecord* scene);
    static void ActiveSceneChangedCallback(SceneRecord* previous, SceneRecord* scene);
    static void SceneUnloadedCallback(int handle);
    static void MarkLevelManagersCallback(GarbageCollectorThreadState& state);

    dynamic_array<SceneRecord*> m_Scenes;
    dynamic_array<SceneRecord*> m_Loading;
    SceneRecord* m_Active = nullptr;
    dynamic_array<SceneRecord*> m_Integrating;
    SceneRecord m_DontDestroyOnLoadScene;
    PreloadManager* m_PreloadManager = nullptr;
};

/// The process-wide manager, made on first use and installed as the scene-roots seam.
RuntimeSceneManager& GetRuntimeSceneManager();
RuntimeSceneManager* GetRuntimeSceneManagerIfExists();
void DestroyRuntimeSceneManager();

// The natives of the managed scene calls (bound by the script API).
int32_t SceneManager_GetActiveSceneHandle();
/// Null for an unknown handle.
const core::string* Scene_GetName(int32_t handle);
int32_t Scene_GetBuildIndex(int32_t handle);
bool Object_DontDestroyOnLoad(Object* object);
/// Mode 1 additive, else single.
LoadSceneOperation* SceneManager_LoadSceneAsyncNameIndex(const core::string& name, int32_t buildIndex, bool additive, bool immediate);
bool SceneManager_UnloadSceneHandle(int32_t handle);
