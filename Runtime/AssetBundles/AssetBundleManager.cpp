/*
 * Indexes the loaded asset bundles by name, by instance and by scene, and answers from these maps
 * where a scene lives and which objects must be kept or loaded. AddAssetBundle and
 * RemoveAssetBundle change all the maps together under the write lock. FindBundleByName and
 * FindBundleForScene take no lock themselves and rely on their caller's. The maps hold plain
 * pointers, so a bundle has to be removed before it is destroyed. For a preload, the requested ids
 * are first expanded along the bundles' dependency lists and then sorted into load order.
 */
#include "Runtime/AssetBundles/AssetBundleManager.h"

#include <algorithm>
#include <cstring>
#include <xxhash.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisteredStatic.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
RegisteredStatic<AssetBundleManager> g_AssetBundleManager(kMemManager);
ScenePathFromBuildSettingsFunction g_ScenePathFromBuildSettings;

// This object has to stay below g_AssetBundleManager: globals of one source file are constructed
// in the order of their definition, and Init needs the constructed static.
struct AssetBundleManagerRegistration
{
    AssetBundleManagerRegistration() { g_AssetBundleManager.Init("AssetBundle", "AssetBundleManager", kRegisteredStaticCreateAtInitialize, 0); }
} g_AssetBundleManagerRegistration;

core::string LowerAscii(const core::string& text)
{
    core::string lower(text);
    for (size_t i = 0; i < lower.size(); ++i)
        lower[i] = ToLowerAscii(lower[i]);
    return lower;
}

bool EqualIgnoreCase(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && StrNICmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Turns "Assets/Levels/Intro.ondrel" into "Intro". The scene name map and the comparison in
// FindBundleForScene both use it, so the two agree on what a short name is.
core::string SceneShortName(const core::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}

// Holds the read lock for a query unless the caller already does.
class ReadLockScope
{
public:
    // A null m_Lock records that the caller holds the lock, and the destructor then leaves it
    // alone. Passing true without holding it leaves the query unguarded.
    ReadLockScope(ReadWriteLock& lock, bool alreadyHeld) : m_Lock(alreadyHeld ? nullptr : &lock)
    {
        if (m_Lock != nullptr)
            m_Lock->ReadLock();
    }
    ~ReadLockScope()
    {
        if (m_Lock != nullptr)
            m_Lock->ReadUnlock();
    }
    // A copy would release the same read lock a second time.
    ReadLockScope(const ReadLockScope&) = delete;
    ReadLockScope& operator=(const ReadLockScope&) = delete;

private:
    ReadWriteLock* m_Lock;
};
} // namespace

// Hash and Equal both work on the characters up to the terminator, not on the address, so a key
// built on the fly finds an entry stored under another pointer with the same text.
uint32_t AssetBundleStringHasher::operator()(const char* key) const
{
    return XXH32(key, std::strlen(key), kSeed);
}

bool AssetBundleStringHasher::Equal(const char* a, const char* b) const
{
    return std::strcmp(a, b) == 0;
}

// Null means that the id is not listed, which differs from a listed id with an empty list. The
// pointer leads into the bundle's own map and lasts no longer than that entry.
const dynamic_array<int32_t>* AssetBundle::FindDependencies(int32_t id) const
{
    auto found = dependencies.find(id);
    return found == dependencies.end() ? nullptr : &found->second;
}

// Tries the full container path, then the short name, then the short name with extension; the
// first range that is not empty wins. An empty result may come from a different map than the
// container, so test first against second and not against container.end().
AssetBundle::Range GetPathRange(const AssetBundle& bundle, const core::string& path)
{
    core::string key(path);
    ConvertSeparatorsToForward(key);
    // Unless the bundle has an explicit data layout, the lookup uses a lowercase key:
    // "Assets\UI\Icon.png" is searched as "assets/ui/icon.png".
    if (!bundle.explicitDataLayout)
        key = LowerAscii(key);
    AssetBundle::Range range = bundle.container.equal_range(key);
    if (range.first != range.second)
        return range;
    // A key with a separator is a path, so it must not fall through to the short names.
    if (key.find('/') != core::string::npos)
        return AssetBundle::Range(bundle.container.end(), bundle.container.end());
    range = bundle.shortNames.equal_range(key);
    if (range.first != range.second)
        return range;
    return bundle.shortNamesWithExtension.equal_range(key);
}

bool IsPathPrefixIgnoreCase(const core::string& path, const core::string& prefix)
{
    if (prefix.size() > path.size())
        return false;
    if (StrNICmp(path.c_str(), prefix.c_str(), prefix.size()) != 0)
        return false;
    // The match has to end at a path component: "Assets/Foo" is a prefix of "Assets/Foo/Bar" but
    // not of "Assets/Foobar". The empty test must come first, since the last term reads the
    // prefix's final character.
    return prefix.empty() || prefix.size() == path.size() || path[prefix.size()] == '/' || prefix[prefix.size() - 1] == '/';
}

void ConvertSeparatorsToForward(core::string& path)
{
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] == '\\')
            path[i] = '/';
    }
}

AssetBundleManager::AssetBundleManager()
    : m_BundlesByName(kMemManager), m_LoadedBundles(kMemManager), m_ScenePaths(kMemManager), m_SceneNames(kMemManager)
{
}

AssetBundleManager::~AssetBundleManager()
{
    ClearSceneMap(m_ScenePaths);
    ClearSceneMap(m_SceneNames);
}

// The entries are owned by the manager, and the keys were given to the map as pointers into those
// entries. Clear therefore has to follow the deletion directly, with no lookup in between.
void AssetBundleManager::ClearSceneMap(SceneMap& map)
{
    map.ForEach([](const char*, SceneEntry* entry) { ONDREL_DELETE(entry, kMemManager); });
    map.Clear();
}

void AssetBundleManager::AddAssetBundle(AssetBundle& bundle)
{
    m_Lock.WriteLock();
    InternedString name(bundle.name.c_str(), kMemManager);
    auto byName = [](const std::pair<InternedString, AssetBundle*>& entry, const char* text) { return std::strcmp(entry.first.c_str(), text) < 0; };
    // Inserting at the lower bound keeps the list sorted for the binary search in
    // FindBundleByName. A bundle with a name already present lands in front of the older one, so
    // the search then returns the newer.
    auto at = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name.c_str(), byName);
    m_BundlesByName.insert(at, std::pair<InternedString, AssetBundle*>(name, &bundle));
    m_LoadedBundles.Insert(bundle.instanceID, &bundle);
    for (const core::string& path : bundle.scenePaths)
    {
        SceneEntry* byPath = ONDREL_NEW(SceneEntry, kMemManager)(&bundle, path);
        // An entry that the map refuses still belongs to this method, and would leak if it were
        // not deleted here.
        if (!m_ScenePaths.Insert(byPath->key.c_str(), byPath))
            ONDREL_DELETE(byPath, kMemManager);
        // Short names are stored in lowercase because FindBundleForScene lowers its key too,
        // whereas full paths are stored as the bundle spells them.
        SceneEntry* byShortName = ONDREL_NEW(SceneEntry, kMemManager)(&bundle, LowerAscii(SceneShortName(path)));
        if (!m_SceneNames.Insert(byShortName->key.c_str(), byShortName))
            ONDREL_DELETE(byShortName, kMemManager);
    }
    m_Lock.WriteUnlock();
}

void AssetBundleManager::RemoveAssetBundle(AssetBundle& bundle)
{
    m_Lock.WriteLock();
    for (size_t i = 0; i < m_BundlesByName.size(); ++i)
    {
        // The bundle is matched by address, since several loaded bundles may share one name and a
        // search by name could remove the wrong one.
        if (m_BundlesByName[i].second == &bundle)
        {
            m_BundlesByName.erase(m_BundlesByName.begin() + i);
            break;
        }
    }
    m_LoadedBundles.Erase(bundle.instanceID);
    // Rebuild the scene maps without the bundle's entries (bundles unload rarely).
    for (SceneMap* map : {&m_ScenePaths, &m_SceneNames})
    {
        // Survivors are set aside because the map is emptied as a whole. Clear drops the map's
        // slots and not the entries, so the same entries can be inserted again.
        dynamic_array<SceneEntry*> keep(kMemTempAlloc);
        map->ForEach([&](const char*, SceneEntry* entry) {
            if (entry->bundle == &bundle)
                ONDREL_DELETE(entry, kMemManager);
            else
                keep.push_back(entry);
        });
        map->Clear();
        for (SceneEntry* entry : keep)
            map->Insert(entry->key.c_str(), entry);
    }
    m_Lock.WriteUnlock();
}

void AssetBundleManager::CollectObjectsKeptByBundles(dynamic_array<int32_t>& instanceIDs)
{
    if (m_LoadedBundles.Empty())
        return;
    // The set merges ids that occur in several tables or bundles. The result is appended in
    // ascending order after the lock is released, and what the caller's list already held stays.
    std::set<int32_t> kept;
    m_Lock.ReadLock();
    m_LoadedBundles.ForEach([&](int32_t, AssetBundle* bundle) {
        if (!bundle->keepsObjectsAlive)
            return;
        kept.insert(bundle->preloadTable.begin(), bundle->preloadTable.end());
        kept.insert(bundle->containerObjects.begin(), bundle->containerObjects.end());
    });
    m_Lock.ReadUnlock();
    for (int32_t id : kept)
        instanceIDs.push_back(id);
}

// False means that the bundle is not loaded. A loaded bundle without an entry for the scene gives
// true and adds nothing. The path is used exactly as given, without the normalisation that
// GetPathRange does.
bool AssetBundleManager::CollectScenePreloadSlice(int32_t bundleInstanceID, const core::string& scenePath, dynamic_array<int32_t>& instanceIDs) const
{
    ReadLockScope lock(m_Lock, false);
    AssetBundle* const* found = m_LoadedBundles.Find(bundleInstanceID);
    if (found == nullptr)
        return false;
    const AssetBundle& bundle = **found;
    const size_t tableSize = bundle.preloadTable.size();
    const AssetBundle::Range range = bundle.container.equal_range(scenePath);
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        // The size is compared with the room left behind the index, so no sum can overflow. With a
        // table of 10 entries, (8, 2) fits, (8, 3) is rejected, and (10, 0) is valid but empty.
        const AssetBundleAssetInfo& info = entry->second;
        // A slice outside the table is damaged bundle data: it contributes nothing.
        if (info.preloadIndex < 0 || info.preloadSize < 0 || static_cast<size_t>(info.preloadIndex) > tableSize ||
            static_cast<size_t>(info.preloadSize) > tableSize - static_cast<size_t>(info.preloadIndex))
        {
            ErrorString(Format("The asset bundle %s lists a preload range (%d, %d) outside its preload table of %zu entries.", bundle.name.c_str(),
                info.preloadIndex, info.preloadSize, tableSize));
            continue;
        }
        for (int32_t i = 0; i < info.preloadSize; ++i)
            instanceIDs.push_back(bundle.preloadTable[static_cast<size_t>(info.preloadIndex + i)]);
    }
    return true;
}

void AssetBundleManager::CollectPreloadDependencies(const AssetBundle* sourceBundle, const dynamic_array<core::string>& dependencyNames,
    dynamic_array<int32_t>& instanceIDs, bool scriptsOnly, bool lockHeld)
{
    // For a source bundle with an explicit data layout the list stays as it came: not expanded,
    // not sorted and, even with scriptsOnly, not filtered.
    if (instanceIDs.empty() || (sourceBundle != nullptr && sourceBundle->explicitDataLayout))
        return;
    ExpandDependencies(sourceBundle, dependencyNames, instanceIDs, lockHeld);
    SortInstanceIDsByLoadOrder(instanceIDs, scriptsOnly);
}

void AssetBundleManager::ExpandDependencies(const AssetBundle* sourceBundle, const dynamic_array<core::string>& dependencyNames,
    dynamic_array<int32_t>& instanceIDs, bool lockHeld)
{
    // Serves as both the result and the record of ids already seen, which is what ends a cycle.
    // Starting from 5, where 5 needs 7 and 9 and 7 needs 5, it grows to 5, 7, 9 and the second 5
    // is turned away.
    std::set<int32_t> all;
    // Work list of (id, the bundle that named it) for ids not loaded yet.
    dynamic_array<std::pair<int32_t, const AssetBundle*>> queue(kMemTempAlloc);
    // A loaded id stays in the result but is not queued, so its dependencies are not followed from
    // here.
    auto enter = [&](int32_t id, const AssetBundle* context) {
        if (!all.insert(id).second)
            return;
        // The instance map is read under the object creation lock. In the loop below this happens
        // while the bundle lock is held, so code that holds the creation lock must not wait for
        // the bundle write lock.
        LockObjectCreation();
        InstanceIDMap* map = GetInstanceIDMap();
        const bool loaded = map != nullptr && map->Find(id) != nullptr;
        UnlockObjectCreation();
        if (!loaded)
            queue.push_back(std::make_pair(id, context));
    };
    for (int32_t id : instanceIDs)
        enter(id, sourceBundle);

    ReadLockScope lock(m_Lock, lockHeld);
    // The loop goes by index and copies the pair out, because enter appends to the queue and may
    // move its storage.
    for (size_t next = 0; next < queue.size(); ++next)
    {
        const int32_t id = queue[next].first;
        const AssetBundle* context = queue[next].second;
        const dynamic_array<int32_t>* found = nullptr;
        const AssetBundle* from = nullptr;
        if (context != nullptr)
        {
            // The bundle that named the id is asked first. The named dependencies follow in their
            // given order, and the first list found ends the search, even an empty one.
            found = context->FindDependencies(id);
            from = context;
        }
        for (size_t n = 0; found == nullptr && n < dependencyNames.size(); ++n)
        {
            if (const AssetBundle* named = FindBundleByName(dependencyNames[n]))
            {
                found = named->FindDependencies(id);
                from = named;
            }
        }
        // An id that no bundle lists is a leaf: it remains in the result and leads nowhere.
        if (found == nullptr)
            continue;
        const dynamic_array<int32_t> dependencies(*found, kMemTempAlloc);
        // Dependencies inherit the bundle whose list named them, so their own lookup starts there
        // and not at the original source bundle.
        for (int32_t dependency : dependencies)
            enter(dependency, from);
    }

    // The input list is replaced, not extended, and comes out in ascending id order until the
    // load-order sort rearranges it.
    instanceIDs.clear();
    for (int32_t id : all)
        instanceIDs.push_back(id);
}

// The caller must hold the bundle lock, both for the search and for as long as it uses the
// returned pointer.
AssetBundle* AssetBundleManager::FindBundleByName(const core::string& name) const
{
    auto byName = [](const std::pair<InternedString, AssetBundle*>& entry, const char* text) { return std::strcmp(entry.first.c_str(), text) < 0; };
    auto at = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name.c_str(), byName);
    if (at == m_BundlesByName.end() || std::strcmp(at->first.c_str(), name.c_str()) != 0)
        return nullptr;
    return at->second;
}

// A text without a slash is taken as a short name and matched without regard to case; any other is
// taken as a path. Needs the bundle lock held by the caller.
AssetBundle* AssetBundleManager::FindBundleForScene(const core::string& scene, core::string& outScenePath) const
{
    if (scene.find('/') == core::string::npos)
    {
        const core::string key = LowerAscii(scene);
        SceneEntry* const* entry = m_SceneNames.Find(key.c_str());
        if (entry == nullptr)
            return nullptr;
        // The name map yields the bundle, but its key is in lowercase, so the bundle's own list is
        // searched for the path in its original spelling.
        for (const core::string& path : (*entry)->bundle->scenePaths)
        {
            if (EqualIgnoreCase(SceneShortName(path), scene))
            {
                outScenePath = path;
                return (*entry)->bundle;
            }
        }
        return nullptr;
    }
    // A project scene path is looked up as given, any other through the build settings' path.
    core::string key;
    if (IsPathPrefixIgnoreCase(scene, core::string("Assets/")) && EndsWith(scene.c_str(), scene.size(), ".ondrel", 7))
        key = scene;
    else if (g_ScenePathFromBuildSettings != nullptr)
        key = g_ScenePathFromBuildSettings(scene);
    else
        return nullptr;
    SceneEntry* const* entry = m_ScenePaths.Find(key.c_str());
    if (entry == nullptr)
        return nullptr;
    outScenePath = (*entry)->key;
    return (*entry)->bundle;
}

bool AssetBundleManager::GetScenePaths(const core::string& scene, core::string& outScenePath, core::string& outSharedAssetsPath)
{
    m_Lock.ReadLock();
    core::string scenePath;
    const AssetBundle* bundle = FindBundleForScene(scene, scenePath);
    // Leaving here writes neither output, so they are meaningful after a true result only.
    if (bundle == nullptr || !bundle->isSceneBundle || bundle->scenePaths.empty())
    {
        m_Lock.ReadUnlock();
        return false;
    }
    const core::string root = AppendPathName(core::string("archive:/"), bundle->archiveName);
    // A bundle that lists a file name for the scene uses that name; otherwise the name is derived
    // from the scene, so "Assets/Intro.ondrel" becomes "BuildPlayer-Intro". Both outputs then
    // share this name, and the extension added at the end tells them apart.
    auto fileName = bundle->sceneFileNames.find(scenePath);
    if (fileName != bundle->sceneFileNames.end())
    {
        outScenePath = fileName->second;
        // The archive name without its last character (nothing for an empty name).
        const core::string& archive = bundle->archiveName;
        outSharedAssetsPath = archive.empty() ? core::string() : core::string(archive.c_str(), archive.size() - 1);
    }
    else
    {
        outScenePath = core::string("BuildPlayer-") + SceneShortName(scenePath);
        outSharedAssetsPath = outScenePath;
    }
    // From here on the work is on copied strings. The bundle must not be touched after the unlock,
    // since another thread may then remove it.
    m_Lock.ReadUnlock();
    outScenePath = AppendPathName(root, outScenePath);
    outSharedAssetsPath = AppendPathNameExtension(AppendPathName(root, outSharedAssetsPath), core::string("sharedAssets"));
    return true;
}

AssetBundleManager& GetAssetBundleManager()
{
    // Covers a call that comes before the registered initialisation has created the manager.
    if (g_AssetBundleManager.Get() == nullptr)
        RegisteredStatic<AssetBundleManager>::Create(&g_AssetBundleManager);
    return *g_AssetBundleManager;
}

// Null is accepted: FindBundleForScene then finds nothing for paths that are not project scene
// paths.
void SetScenePathFromBuildSettingsFunction(ScenePathFromBuildSettingsFunction function)
{
    g_ScenePathFromBuildSettings = function;
}

void SortInstanceIDsByLoadOrder(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly)
{
    const size_t count = instanceIDs.size();
    if (count == 0)
        return;
    // The defaults matter when there is no persistent manager. No id then counts as a script, so
    // scriptsOnly empties the list; otherwise all locations compare equal and the stable sort
    // keeps the incoming order.
    dynamic_array<const TypeRecord*> types(count, nullptr, kMemTempAlloc);
    dynamic_array<SerializedObjectLocation> locations(count, SerializedObjectLocation(), kMemTempAlloc);
    if (IPersistentManager* manager = GetObjectPersistentManager())
        manager->GetLoadOrderInfo(instanceIDs.data(), count, types.data(), locations.data());

    struct Entry
    {
        int32_t instanceID;
        bool isScript;
        SerializedObjectLocation location;
    };
    dynamic_array<Entry> kept(kMemTempAlloc);
    kept.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const bool isScript = types[i] == &ClassType::MonoScript;
        if (scriptsOnly && !isScript)
            continue;
        kept.push_back(Entry{instanceIDs[i], isScript, locations[i]});
    }
    // Scripts come first, then lower file indices, then lower path ids within a file. A script in
    // file 2 thus precedes another object in file 1, and (1, 40) precedes (1, 90), which precedes
    // (3, 5).
    std::stable_sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
        if (a.isScript != b.isScript)
            return a.isScript;
        if (a.location.fileIndex != b.location.fileIndex)
            return a.location.fileIndex < b.location.fileIndex;
        return a.location.pathID < b.location.pathID;
    });
    // With scriptsOnly the list can shrink, even to nothing, so callers must not assume that it
    // keeps its length.
    instanceIDs.resize(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        instanceIDs[i] = kept[i].instanceID;
}
