// The process-wide registry of loaded asset bundles: which objects bundles keep alive, which
// bundle holds a scene and where its files live, which objects a preload list depends on, and
// the load order of instance ids. Tables change on the main thread under the write lock; every
// query takes the read lock, so loading threads may query. Lock order: this lock, then the
// object-map mutex.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/InternedString.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/ReadWriteLock.h"

// One asset inside a bundle's container.
struct AssetBundleAssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    int32_t instanceID = 0;
};

// The bundle-side data the manager's queries read; a bundle class fills it.
struct AssetBundle
{
    typedef std::multimap<core::string, AssetBundleAssetInfo> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    int32_t instanceID = 0;
    core::string name;             // the name other bundles list it under
    core::string archiveName;      // the archive the bundle's files are mounted from
    bool isSceneBundle = false;
    bool explicitDataLayout = false; // paths are kept as given (no lower-casing); no preload expansion
    bool keepsObjectsAlive = false;
    dynamic_array<core::string> scenePaths;
    dynamic_array<int32_t> preloadTable;   // the two object lists kept alive
    dynamic_array<int32_t> containerObjects;
    Container container;                    // path -> assets (lower case unless explicit layout)
    Container shortNames;                   // file name without extension -> assets
    Container shortNamesWithExtension;      // file name -> assets
    std::map<core::string, core::string> sceneFileNames; // scene path -> file name inside the bundle
    std::map<int32_t, dynamic_array<int32_t>> dependencies; // object -> objects it needs

    // The dependency list of an object this bundle holds; null when it does not know it.
    const dynamic_array<int32_t>* FindDependencies(int32_t instanceID) const;
};

// Looks a path up in the bundle's container, falling back to short names for a bare file name.
AssetBundle::Range GetPathRange(const AssetBundle& bundle, const core::string& path);

// True when prefix starts path (ASCII case folded) and ends at a path boundary.
bool IsPathPrefixIgnoreCase(const core::string& path, const core::string& prefix);
// Every backslash becomes "/".
void ConvertSeparatorsToForward(core::string& path);

// The hash of a string key's bytes the bundle maps use.
struct AssetBundleStringHasher
{
    static constexpr uint32_t kSeed = 0x8F37154Bu;
    uint32_t operator()(const char* key) const;
    bool Equal(const char* a, const char* b) const;
};

class AssetBundleManager
{
public:
    AssetBundleManager();
    ~AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    // Main thread, when a bundle finishes loading and before it unloads. The bundle outlives its
    // registration.
    void AddAssetBundle(AssetBundle& bundle);
    void RemoveAssetBundle(AssetBundle& bundle);

    // Appends, ascending and once each, the objects of bundles that keep theirs alive.
    void CollectObjectsKeptByBundles(dynamic_array<int32_t>& instanceIDs);
    // Expands instanceIDs by every object they depend on, then sorts them into load order.
    void CollectPreloadDependencies(const AssetBundle* sourceBundle, const dynamic_array<core::string>& dependencyNames,
        dynamic_array<int32_t>& instanceIDs, bool scriptsOnly, bool lockHeld);
    void ExpandDependencies(const AssetBundle* sourceBundle, const dynamic_array<core::string>& dependencyNames,
        dynamic_array<int32_t>& instanceIDs, bool lockHeld);
    // Null when no bundle of that name is loaded.
    AssetBundle* FindBundleByName(const core::string& name) const;
    // Appends the preload-table slice of every container entry keyed exactly by scenePath, of the
    // loaded bundle with this instance id (any thread; takes the read lock). False when no loaded
    // bundle has that id.
    bool CollectScenePreloadSlice(int32_t bundleInstanceID, const core::string& scenePath, dynamic_array<int32_t>& instanceIDs) const;
    // The scene's file and shared-assets paths inside the bundle that holds it; false when none does.
    bool GetScenePaths(const core::string& scene, core::string& outScenePath, core::string& outSharedAssetsPath);

    ReadWriteLock& GetLock() { return m_Lock; }

private:
    struct SceneEntry
    {
        SceneEntry(AssetBundle* bundle_, const core::string& key_) : bundle(bundle_), key(key_, kMemManager) {}
        AssetBundle* bundle;
        core::string key;
    };
    typedef HashMap<const char*, SceneEntry*, AssetBundleStringHasher> SceneMap;

    AssetBundle* FindBundleForScene(const core::string& scene, core::string& outScenePath) const;
    void ClearSceneMap(SceneMap& map);

    dynamic_array<std::pair<InternedString, AssetBundle*>> m_BundlesByName;
    HashMap<int32_t, AssetBundle*, IntegerKeyHasher> m_LoadedBundles;
    SceneMap m_ScenePaths;
    SceneMap m_SceneNames;
    mutable ReadWriteLock m_Lock;
};

AssetBundleManager& GetAssetBundleManager();

// The build settings' path for a scene given by a partial path (installed by the build
// settings; without it such scenes are not found in bundles).
typedef core::string (*ScenePathFromBuildSettingsFunction)(const core::string& scene);
void SetScenePathFromBuildSettingsFunction(ScenePathFromBuildSettingsFunction function);

// Sorts ids by where they are stored: scripts first, then file index, then path id. With
// scriptsOnly only the ids whose stored object is a script are kept.
void SortInstanceIDsByLoadOrder(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly);
