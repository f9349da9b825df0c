/*
 * Checks how an asset bundle manager answers questions about its registered bundles: which objects
 * they keep loaded, which archive paths a scene maps to, and what a list of dependencies grows to.
 * Free functions for load ordering, path lookup and prefix matching are tested beside it. The
 * fixture rebuilds the type registry for each test and installs a stub persistent manager whose
 * map supplies the types and file locations behind the load order. Tests register local bundles by
 * hand, query, then remove them.
 */
#include "Runtime/AssetBundles/AssetBundleManager.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
// Stub that knows only load order data. The loading overrides do nothing or return null or false,
// so what counts is the stored map, which a test fills before it sorts.
class LoadOrderPersistentManager : public IPersistentManager
{
public:
    struct Stored
    {
        const TypeRecord* type;
        int32_t file;
        int64_t path;
    };
    Object* LoadObject(int32_t) override { return nullptr; }
    Object* ReadObjectThreaded(int32_t) override { return nullptr; }
    Object* FindObjectLoadedOnLoadingThread(int32_t) override { return nullptr; }
    void MakeObjectUnpersistent(int32_t, bool) override {}
    bool IsObjectAvailable(int32_t) override { return false; }
    // Fills two parallel arrays, one slot for each requested ID. An unknown ID gets a null type
    // and a default location instead of being skipped, so slot i still belongs to ids[i].
    void GetLoadOrderInfo(const int32_t* ids, size_t count, const TypeRecord** types, SerializedObjectLocation* locations) override
    {
        for (size_t i = 0; i < count; ++i)
        {
            auto found = stored.find(ids[i]);
            types[i] = found == stored.end() ? nullptr : found->second.type;
            locations[i] = found == stored.end() ? SerializedObjectLocation() : SerializedObjectLocation{found->second.file, found->second.path};
        }
    }
    std::map<int32_t, Stored> stored;
};

std::vector<int32_t> Ids(const dynamic_array<int32_t>& ids)
{
    return std::vector<int32_t>(ids.begin(), ids.end());
}

dynamic_array<int32_t> Array(std::initializer_list<int32_t> ids)
{
    dynamic_array<int32_t> out;
    for (int32_t id : ids)
        out.push_back(id);
    return out;
}

class AssetBundleManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        m_Previous = SetObjectPersistentManager(&m_Persistent);
    }
    void TearDown() override
    {
        // The fixture owns m_Persistent, so the global pointer must go back to the previous
        // manager before the fixture is destroyed, or it would dangle.
        SetObjectPersistentManager(m_Previous);
        // The hook is global as well. Left set, it would let a later test resolve a scene name
        // such as Scenes/Level1 that is expected to fail without it.
        SetScenePathFromBuildSettingsFunction(nullptr);
        CleanupObjectClass();
    }

    // The two scenes take different routes: Menu has an entry in sceneFileNames, while Level1 has
    // none and falls back to a file name built from the scene's own name.
    AssetBundle SceneBundle()
    {
        AssetBundle bundle;
        bundle.instanceID = 40;
        bundle.name = "scenes";
        bundle.archiveName = "CAB-abc";
        bundle.isSceneBundle = true;
        bundle.scenePaths.push_back("Assets/Scenes/Level1.ondrel");
        bundle.scenePaths.push_back("Assets/Scenes/Menu.ondrel");
        bundle.sceneFileNames["Assets/Scenes/Menu.ondrel"] = "BuildPlayer-Menu";
        return bundle;
    }

    AssetBundleManager m_Manager;
    LoadOrderPersistentManager m_Persistent;
    IPersistentManager* m_Previous = nullptr;
    const dynamic_array<core::string> m_NoNames;
};
} // namespace

TEST_F(AssetBundleManagerTest, WithoutBundlesEveryQueryAnswersNone)
{
    dynamic_array<int32_t> kept = Array({1});
    m_Manager.CollectObjectsKeptByBundles(kept);
    EXPECT_EQ(Ids(kept), (std::vector<int32_t>{1}));
    core::string path("unchanged"), shared("unchanged");
    for (const char* scene : {"Level1", "Assets/Scenes/Level1.ondrel", "", "/"})
        EXPECT_FALSE(m_Manager.GetScenePaths(scene, path, shared)) << scene;
    EXPECT_STREQ(path.c_str(), "unchanged");
    EXPECT_EQ(m_Manager.FindBundleByName("scenes"), nullptr);
}

TEST_F(AssetBundleManagerTest, PreloadDependenciesAreUniqueAscendingThenLoadOrdered)
{
    dynamic_array<int32_t> ids = Array({9, 3, 9, 5});
    m_Manager.ExpandDependencies(nullptr, m_NoNames, ids, false);
    EXPECT_EQ(Ids(ids), (std::vector<int32_t>{3, 5, 9}));

    // Makes 5 a script in file 2. IDs 3 and 9 stay unknown and sort as file -1, yet 5 comes first:
    // the script rule outranks the file index. 3 and 9 tie and keep their ascending order.
    m_Persistent.stored[5] = {&ClassType::MonoScript, 2, 1};
    ids = Array({9, 3, 9, 5});
    m_Manager.CollectPreloadDependencies(nullptr, m_NoNames, ids, false, false);
    EXPECT_EQ(Ids(ids), (std::vector<int32_t>{5, 3, 9}));

    // An empty list and an explicit-layout source bundle are left alone.
    AssetBundle layout;
    // The repeated 9 survives, which shows that neither sorting nor duplicate removal ran.
    layout.explicitDataLayout = true;
    ids = Array({9, 9});
    m_Manager.CollectPreloadDependencies(&layout, m_NoNames, ids, false, false);
    EXPECT_EQ(Ids(ids), (std::vector<int32_t>{9, 9}));
}

TEST_F(AssetBundleManagerTest, LoadOrderPutsScriptsFirstThenFileThenPath)
{
    // Each row is ID, type, file, path. Scripts 13 (file 1) and 11 (file 3) lead, ordered by file;
    // 15 and 12 share file 0 and are split by paths 1 and 900; 14 and 10 share file 1 and are
    // split by paths 4 and 5.
    m_Persistent.stored = {
        {10, {&ClassType::Material, 1, 5}},
        {11, {&ClassType::MonoScript, 3, 2}},
        {12, {&ClassType::Texture2D, 0, 900}},
        {13, {&ClassType::MonoScript, 1, 7}},
        {14, {&ClassType::Material, 1, 4}},
        {15, {&ClassType::TextAsset, 0, 1}}, // the script's base class is not a script
    };
    dynamic_array<int32_t> ids = Array({10, 11, 12, 13, 14, 15, 99});
    SortInstanceIDsByLoadOrder(ids, false);
    // 99 has no location (file index -1) and sorts before file 0.
    EXPECT_EQ(Ids(ids), (std::vector<int32_t>{13, 11, 99, 15, 12, 14, 10}));
    ids = Array({10, 11, 12, 13, 14, 15, 99});
    // With true, entries that are not scripts are dropped, including the unknown 99, whose type is
    // null.
    SortInstanceIDsByLoadOrder(ids, true);
    EXPECT_EQ(Ids(ids), (std::vector<int32_t>{13, 11}));
    dynamic_array<int32_t> empty;
    SortInstanceIDsByLoadOrder(empty, true);
    EXPECT_TRUE(empty.empty());
}

TEST_F(AssetBundleManagerTest, ScenePathsFromAFakeBundle)
{
    AssetBundle bundle = SceneBundle();
    m_Manager.AddAssetBundle(bundle);
    struct Case
    {
        const char* scene;
        bool found;
        const char* path;
        const char* shared;
    };
    // Matching ignores case, but the result uses the spelling stored in the bundle: lEVEL1 gives
    // BuildPlayer-Level1.
    const Case cases[] = {
        {"Level1", true, "archive:/CAB-abc/BuildPlayer-Level1", "archive:/CAB-abc/BuildPlayer-Level1.sharedAssets"},
        {"lEVEL1", true, "archive:/CAB-abc/BuildPlayer-Level1", "archive:/CAB-abc/BuildPlayer-Level1.sharedAssets"},
        {"Assets/Scenes/Level1.ondrel", true, "archive:/CAB-abc/BuildPlayer-Level1", "archive:/CAB-abc/BuildPlayer-Level1.sharedAssets"},
        // A listed file name: the shared path is the archive name without its last character.
        {"Assets/Scenes/Menu.ondrel", true, "archive:/CAB-abc/BuildPlayer-Menu", "archive:/CAB-abc/CAB-ab.sharedAssets"},
        {"Scenes/Level1", false, "", ""}, // no build settings to derive the path
        {"Level2", false, "", ""},
        {"Assets/Scenes/Level1.scene", false, "", ""}, // only the engine's own scene extension counts
    };
    for (const Case& c : cases)
    {
        core::string path, shared;
        EXPECT_EQ(m_Manager.GetScenePaths(c.scene, path, shared), c.found) << c.scene;
        EXPECT_STREQ(path.c_str(), c.path) << c.scene;
        EXPECT_STREQ(shared.c_str(), c.shared) << c.scene;
    }
    // The hook turns Scenes/Level1 into Assets/Scenes/Level1.ondrel, which the bundle lists, so
    // the name that failed in the table now resolves.
    SetScenePathFromBuildSettingsFunction([](const core::string& scene) { return core::string("Assets/") + scene + ".ondrel"; });
    core::string path, shared;
    EXPECT_TRUE(m_Manager.GetScenePaths("Scenes/Level1", path, shared));
    EXPECT_STREQ(path.c_str(), "archive:/CAB-abc/BuildPlayer-Level1");

    m_Manager.RemoveAssetBundle(bundle);
    EXPECT_FALSE(m_Manager.GetScenePaths("Level1", path, shared));
}

TEST_F(AssetBundleManagerTest, EmptyArchiveNameAndNonSceneBundles)
{
    AssetBundle bundle = SceneBundle();
    // With no archive name the path gets no empty component: archive:/ is followed straight by the
    // file name. The shared name has no last character to drop either and becomes just
    // .sharedAssets.
    bundle.archiveName = "";
    m_Manager.AddAssetBundle(bundle);
    core::string path, shared;
    EXPECT_TRUE(m_Manager.GetScenePaths("Menu", path, shared));
    EXPECT_STREQ(path.c_str(), "archive:/BuildPlayer-Menu");
    EXPECT_STREQ(shared.c_str(), "archive:/.sharedAssets");
    // Must go before the next bundle is added, or this one would still answer for Menu.
    m_Manager.RemoveAssetBundle(bundle);

    AssetBundle plain = SceneBundle();
    plain.isSceneBundle = false;
    m_Manager.AddAssetBundle(plain);
    EXPECT_FALSE(m_Manager.GetScenePaths("Menu", path, shared));
    m_Manager.RemoveAssetBundle(plain);
}

TEST_F(AssetBundleManagerTest, KeptObjectsAndDependencyExpansionThroughBundles)
{
    AssetBundle keeper;
    keeper.instanceID = 50;
    keeper.name = "keeper";
    // Only a bundle with this flag adds its objects: the 100 in the other bundle's preload table
    // must not show up in the kept list.
    keeper.keepsObjectsAlive = true;
    keeper.preloadTable = Array({7, 3});
    keeper.containerObjects = Array({3, 11});
    AssetBundle other;
    other.instanceID = 51;
    other.name = "dep";
    other.preloadTable = Array({100});
    // 20 and 22 refer to each other, so the expansion must not follow an ID twice or it would
    // never end. From 20 it reaches 21 and 22, then 23 through 22; starting from 22 gives the same
    // set.
    other.dependencies[20] = Array({21, 22});
    other.dependencies[22] = Array({20, 23});
    m_Manager.AddAssetBundle(keeper);
    m_Manager.AddAssetBundle(other);

    dynamic_array<int32_t> kept = Array({1});
    m_Manager.CollectObjectsKeptByBundles(kept);
    EXPECT_EQ(Ids(kept), (std::vector<int32_t>{1, 3, 7, 11}));

    // The same address comes back, so the manager refers to the caller's bundle, which must stay
    // alive while it is registered.
    EXPECT_EQ(m_Manager.FindBundleByName("dep"), &other);
    EXPECT_EQ(m_Manager.FindBundleByName("de"), nullptr);
    EXPECT_EQ(m_Manager.FindBundleByName("keeper"), &keeper);

    dynamic_array<core::string> names;
    names.push_back("missing");
    names.push_back("dep");
    dynamic_array<int32_t> ids = Array({20});
    m_Manager.ExpandDependencies(nullptr, names, ids, false);
    EXPECT_EQ(Ids(ids), (std::vector<int32_t>{20, 21, 22, 23}));
    // The source bundle is asked first; ids it does not know fall back to the named bundles.
    ids = Array({22});
    m_Manager.ExpandDependencies(&other, m_NoNames, ids, false);
    EXPECT_EQ(Ids(ids), (std::vector<int32_t>{20, 21, 22, 23}));
    // dep is registered and knows 20, but it is neither the source nor named, so nothing is added.
    ids = Array({20});
    m_Manager.ExpandDependencies(nullptr, m_NoNames, ids, false);
    EXPECT_EQ(Ids(ids), (std::vector<int32_t>{20}));

    m_Manager.RemoveAssetBundle(keeper);
    m_Manager.RemoveAssetBundle(other);
    kept = Array({});
    m_Manager.CollectObjectsKeptByBundles(kept);
    EXPECT_TRUE(kept.empty());
}

TEST(AssetBundlePaths, GetPathRangeFallsBackToShortNamesForBareNames)
{
    AssetBundle bundle;
    // Keys are lower case with forward slashes, and one path may hold several assets. The last
    // number in each entry is the instance ID that the loop below collects.
    bundle.container.insert({"assets/tex/rock.png", AssetBundleAssetInfo{0, 1, 1}});
    bundle.container.insert({"assets/tex/rock.png", AssetBundleAssetInfo{1, 1, 2}});
    bundle.shortNames.insert({"rock", AssetBundleAssetInfo{0, 1, 3}});
    bundle.shortNamesWithExtension.insert({"rock.png", AssetBundleAssetInfo{0, 1, 4}});
    struct Case
    {
        const char* path;
        std::vector<int32_t> ids;
    };
    // tex/rock finds nothing although rock is a short name: the fallback is for names without a
    // separator. Rock.PNG carries an extension and is found in the other short name table.
    const Case cases[] = {
        {"Assets\\Tex\\ROCK.png", {1, 2}},
        {"assets/tex/rock.png", {1, 2}},
        {"rock", {3}},
        {"Rock.PNG", {4}},
        {"tex/rock", {}},
        {"stone", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> ids;
        AssetBundle::Range range = GetPathRange(bundle, c.path);
        for (auto it = range.first; it != range.second; ++it)
            ids.push_back(it->second.instanceID);
        EXPECT_EQ(ids, c.ids) << c.path;
    }
    bundle.explicitDataLayout = true;
    AssetBundle::Range range = GetPathRange(bundle, "Assets/Tex/Rock.png");
    EXPECT_EQ(range.first, range.second);
}

TEST(AssetBundlePaths, PrefixBoundariesAndSeparators)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool expected;
    };
    // A match has to end on a component boundary: at a separator in the prefix, before one in the
    // path, or at the path's end. Assets/Su fails because the path goes on with b.
    const Case cases[] = {
        {"assets/Textures/a.png", "Assets/", true},
        {"Assets/a.png", "assets", true},   // the path continues with "/"
        {"Assets", "ASSETS", true},         // as long as the path
        {"AssetsMore/a.png", "Assets", false}, // stops inside a component
        {"Assets/Sub/a", "Assets/Su", false},
        {"Assets/Sub/a", "Assets/Sub", true},
        {"anything", "", true},
        {"", "", true},
        {"Ass", "Assets", false},            // longer than the path
        {"Other/a", "Assets/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathPrefixIgnoreCase(c.path, c.prefix), c.expected) << c.path << " / " << c.prefix;

    // Separators are replaced one for one, so the doubled backslash becomes two slashes and is not
    // collapsed.
    core::string path("a\\b\\\\c/d\\");
    ConvertSeparatorsToForward(path);
    EXPECT_STREQ(path.c_str(), "a/b//c/d/");
}
