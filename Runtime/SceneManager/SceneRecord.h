// SceneRecord: one scene of the running player: its files, build index, load state, the four
// per-scene managers it owns and its root transforms. Reference counted (atomically: a scene load
// on the loading thread may drop the last reference); everything else is main-thread state.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>

#include "Runtime/Core/String.h"
#include "Runtime/Memory/MemoryManager.h"

class LoadIntegrationQueues;
class Object;
class Transform;

/// The opaque scene the object model and the transform code pass around.
class Scene
{
protected:
    Scene() = default;
    ~Scene() = default;
};

class SceneRecord : public Scene
{
public:
    enum LoadState : int32_t
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    static constexpr int kLevelManagerCount = 4;

    /// Starts with one reference. The name is the path's last component without its extension.
    SceneRecord(MemLabelId label, int32_t handle, const core::string& path, const core::string& sharedAssetsName, const uint8_t identifier[16],
        int32_t buildIndex);
    /// Detaches every root that is still linked.
    ~SceneRecord();
    SceneRecord(const SceneRecord&) = delete;
    SceneRecord& operator=(const SceneRecord&) = delete;

    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    /// The last release frees the record under its label, on the releasing thread.
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }

    MemLabelId GetMemoryLabel() const { return m_Label; }
    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsName() const { return m_SharedAssetsName; }
    const uint8_t* GetIdentifier() const { return m_Identifier; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    int32_t GetLoadState() const { return m_LoadState; }
    void SetLoadState(int32_t state) { m_LoadState = state; }

    /// The manager of slot 0-3 (manager table entries 24-27), or null.
    Object* GetLevelManager(int index) const;
    int32_t GetLevelManagerID(int index) const { return index >= 0 && index < kLevelManagerCount ? m_LevelManagers[index] : 0; }
    /// Takes the scene's managers from queue kind 0 of a load (null: none) and creates the
    /// missing ones.
    void FindOrCreateLevelManagers(const LoadIntegrationQueues* queues);
    void CreateDefaultLevelManagers() { FindOrCreateLevelManagers(nullptr); }
    /// Stores the managers that exist as the current ones (table entries 24-27).
    void InstallLevelManagers();
    void DestroyLevelManagers();

    /// Links a transform at the front of the root list (nothing when it is in a root list already).
    void AddRoot(Transform& transform);
    /// Unlinks a transform that is a root of this scene.
    void RemoveRoot(Transform& transform);
    const std::list<Transform*>& GetRoots() const { return m_Roots; }
    /// Unlinks every root (they belong to no scene afterwards).
    void DetachAllRoots();
    /// Moves every root of `source` to this scene, keeping their order, after this scene's own.
    void SpliceRootsFrom(SceneRecord& source);

    /// The scene whose root list holds the transform, or null.
    static SceneRecord* GetSceneOfRoot(const Transform& transform);
    /// Unlinks the transform from whichever root list holds it.
    static void UnlinkRoot(Transform& transform);

private:
    MemLabelId m_Label;
    std::atomic<int> m_ReferenceCount{1};
    int32_t m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsName;
    uint8_t m_Identifier[16] = {};
    int32_t m_BuildIndex;
    int32_t m_LoadState = kNotLoaded;
    int32_t m_LevelManagers[kLevelManagerCount] = {};
    std::list<Transform*> m_Roots;
};

/// The scene name of a path: the part after the last '/', without the extension.
core::string SceneNameFromPath(const core::string& path);
