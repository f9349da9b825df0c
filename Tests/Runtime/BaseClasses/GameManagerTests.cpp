#include "Runtime/BaseClasses/GameManager.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Taking the record by reference gives each class its own instantiation, so GetType answers with
// the record whose factory made the object.
template <TypeRecord& Record>
class StandInManager : public GlobalGameManager
{
public:
    explicit StandInManager(MemLabelId label) : GlobalGameManager(label) {}
    const TypeRecord* GetType() const override { return &Record; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(StandInManager, label)(label); }
};

class StandInPreloadData : public Object
{
public:
    explicit StandInPreloadData(MemLabelId label) : Object(label) {}
    const TypeRecord* GetType() const override { return &ClassType::PreloadData; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(StandInPreloadData, label)(label); }
};

// The persistent manager's side: files map (path, local id) to objects made on demand.
class FakeFiles : public IPersistentManager, public IGameManagerLoader
{
public:
    // Ids not in stored give null, which is how a test stages a missing manager. A known id yields
    // a new object under exactly that id, and the id is appended to made, so repeated loads would
    // show up there as duplicates.
    Object* LoadObject(int32_t id) override
    {
        auto it = stored.find(id);
        if (it == stored.end())
            return nullptr;
        Object* o = Object::Produce(it->second, it->second, id, kMemManager, kCreateObjectDefault);
        made.push_back(id);
        return o;
    }
    Object* ReadObjectThreaded(int32_t id) override { return LoadObject(id); }
    Object* FindObjectLoadedOnLoadingThread(int32_t) override { return nullptr; }
    void MakeObjectUnpersistent(int32_t, bool) override {}
    bool IsObjectAvailable(int32_t id) override { return stored.count(id) != 0; }

    int32_t GetInstanceIDFromPathAndFileID(const char* path, int64_t localID) override
    {
        // The first file's ids start at 1000, those of other paths at 2000, and local ids are
        // spaced by two: local id 11 in globalgamemanagers gives 1022. The ranges stay apart while
        // local ids are below 500.
        const int32_t base = std::strcmp(path, "globalgamemanagers") == 0 ? 1000 : 2000;
        return base + static_cast<int32_t>(localID) * 2;
    }
    // Hands out one fixed id that a test can recognise later in loadedLists.
    void GetPreloadDataAssets(Object&, dynamic_array<int32_t>& ids) override { ids.push_back(4242); }
    void LoadObjects(const dynamic_array<int32_t>& ids) override { loadedLists.push_back(std::vector<int32_t>(ids.begin(), ids.end())); }
    bool LoadFileCompletely(const char*) override { return loadsCompletely; }

    // Slot index plus one is the local id, so Put(7, ...) stores under 1016. The sum must stay in
    // step with GetInstanceIDFromPathAndFileID. A second Put for a slot replaces the class stored
    // there.
    void Put(int index, const TypeRecord& type) { stored[1000 + (index + 1) * 2] = &type; }

    std::map<int32_t, const TypeRecord*> stored;
    std::vector<int32_t> made;
    std::vector<std::vector<int32_t>> loadedLists;
    bool loadsCompletely = true;
};

// Pairs with kEarlyIndex entry by entry. The order is the one in which the early loader is
// expected to ask for the managers, not slot order.
const TypeRecord* const kEarly[] = {&ClassType::PlayerSettings, &ClassType::InputManager, &ClassType::BuildSettings,
    &ClassType::GraphicsSettings, &ClassType::QualitySettings, &ClassType::RuntimeInitializeOnLoadManager};
const int kEarlyIndex[] = {0, 1, 10, 6, 11, 18};

class GameManagerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Entry i here must belong to entry i of types below; a mismatch would make a class
        // produce objects that report another type.
        const ObjectFactory factories[] = {&StandInManager<ClassType::PlayerSettings>::Produce, &StandInManager<ClassType::InputManager>::Produce,
            &StandInManager<ClassType::BuildSettings>::Produce, &StandInManager<ClassType::GraphicsSettings>::Produce,
            &StandInManager<ClassType::QualitySettings>::Produce, &StandInManager<ClassType::RuntimeInitializeOnLoadManager>::Produce,
            &StandInManager<ClassType::TimeManager>::Produce, &StandInPreloadData::Produce};
        const TypeRecord* types[] = {kEarly[0], kEarly[1], kEarly[2], kEarly[3], kEarly[4], kEarly[5], &ClassType::TimeManager, &ClassType::PreloadData};
        for (int i = 0; i < kBound; ++i)
        {
            m_Types[i] = types[i];
            m_Saved[i] = GetClassImplementation(*types[i]);
            // Starting from a copy of the saved implementation changes the factory alone and keeps
            // the remaining fields.
            ClassImplementation implementation = m_Saved[i];
            implementation.factory = factories[i];
            AttachClassImplementation(*types[i], implementation);
        }
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        // Both steps start the test from an empty table, with manager types looked up in the
        // registry just built.
        ClearGameManagerTable();
        BuildManagerTypeTable();
        // Each setter returns what was installed before, kept so that TearDown can put it back.
        m_PreviousPersistent = SetObjectPersistentManager(&m_Files);
        m_PreviousLoader = SetGameManagerLoader(&m_Files);
    }
    void TearDown() override
    {
        // Undoes SetUp. The two global pointers must be restored here because m_Files dies with
        // the fixture and they would otherwise dangle.
        ClearGameManagerTable();
        SetGameManagerLoader(m_PreviousLoader);
        SetObjectPersistentManager(m_PreviousPersistent);
        CleanupObjectClass();
        for (int i = 0; i < kBound; ++i)
            AttachClassImplementation(*m_Types[i], m_Saved[i]);
    }

    // Must equal the length of factories and types in SetUp, since it bounds the loop that reads
    // both.
    static constexpr int kBound = 8;
    const TypeRecord* m_Types[kBound] = {};
    ClassImplementation m_Saved[kBound];
    FakeFiles m_Files;
    IPersistentManager* m_PreviousPersistent = nullptr;
    IGameManagerLoader* m_PreviousLoader = nullptr;
};
} // namespace

TEST_F(GameManagerTest, TypeTableSlotsAndDestruction)
{
    const char* const kNames[kManagerCount] = {"PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper",
        "MonoManager", "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings", "QualitySettings",
        "ResourceManager", "NetworkManager", "MasterServerInterface", "NavMeshProjectSettings", "Physics2DSettings",
        "ClusterInputManager", "RuntimeInitializeOnLoadManager", "CloudWebServicesManager", "OndrelAnalyticsManager",
        "OndrelConnectSettings", "CrashReportManager", "PerformanceReportingManager", "OcclusionCullingSettings", "RenderSettings",
        "LightmapSettings", "NavMeshSettings"};
    // Names exist for all slots, while a slot's type may be null when its class is not built in,
    // so the type is compared only where there is one.
    for (int i = 0; i < kManagerCount; ++i)
    {
        EXPECT_STREQ(GetManagerClassName(i), kNames[i]);
        const TypeRecord* type = GetManagerType(i);
        if (type != nullptr)
        {
            EXPECT_STREQ(type->className, kNames[i]);
        }
    }
    EXPECT_EQ(GetManagerType(7), &ClassType::TimeManager);
    EXPECT_EQ(GetManagerType(15), nullptr); // not part of this build
    EXPECT_EQ(ClassType::GameManager.persistentTypeID, 9);
    EXPECT_EQ(ClassType::GlobalGameManager.persistentTypeID, 6);
    EXPECT_EQ(ClassType::LevelGameManager.persistentTypeID, 3);
    EXPECT_TRUE(IsWorldPlaying());

    Object* time = Object::Produce(&ClassType::TimeManager, &ClassType::TimeManager, 0, kMemManager, kCreateObjectDefault);
    GameManager* manager = static_cast<GameManager*>(time);
    EXPECT_TRUE(manager->IsManagerObject());
    EXPECT_STREQ(manager->GetName(), "TimeManager");
    // The same object goes into two slots to show that deleting it clears every slot that points
    // at it, not just the first one found.
    SetGameManager(7, manager);
    SetGameManager(26, manager);
    EXPECT_TRUE(HasGameManager(7));
    EXPECT_EQ(GetGameManagerTable()[26], manager);
    DeleteObjectInternal(time);
    EXPECT_EQ(GetGameManager(7), nullptr);
    EXPECT_EQ(GetGameManager(26), nullptr);

    LogCapture log;
    // Covers a negative index, the first index past the end and one far outside. For 28 the
    // message is expected twice, once from the getter and once from the setter.
    for (int bad : {-1, 28, 1000})
    {
        EXPECT_EQ(GetGameManager(bad), nullptr);
        SetGameManager(bad, nullptr); // refused, nothing written
    }
    EXPECT_EQ(log.Count("Game manager index 28 is outside the manager table [0, 27]."), 2u);
}

TEST_F(GameManagerTest, EarlyLoaderLoadsSixManagersOrFailsWithTheLoaderText)
{
    for (int i = 0; i < 6; ++i)
        m_Files.Put(kEarlyIndex[i], *kEarly[i]);
    EXPECT_EQ(LoadGlobalManagersWithoutGraphics("globalgamemanagers"), "");
    // Slots 0, 1, 10, 6, 11 and 18 in load order; slot 10, for instance, becomes 1000 + 11 * 2 =
    // 1022.
    EXPECT_EQ(m_Files.made, (std::vector<int32_t>{1002, 1004, 1022, 1014, 1024, 1038})); // path id = index + 1
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetGameManager(kEarlyIndex[i])->GetType(), kEarly[i]);

    // Slot 1 holding something else fails start-up and does not stay in the slot.
    for (int i = 0; i < 6; ++i)
        DeleteObjectInternal(GetGameManager(kEarlyIndex[i]));
    // Replaces the class stored under id 1004, so the loader gets a live object of the wrong type
    // for slot 1.
    m_Files.Put(1, ClassType::BuildSettings);
    EXPECT_EQ(LoadGlobalManagersWithoutGraphics("globalgamemanagers"),
        "Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.");
    EXPECT_EQ(GetGameManager(1), nullptr);

    // A missing manager fails the same way.
    DeleteObjectInternal(Object::IDToPointer(1004));
    // Id 1022 belongs to slot 10, the build settings. The mismatched object at 1004 had to be
    // deleted first, since a live object under that id would still be found instead of a new input
    // manager.
    m_Files.stored.erase(1000 + 11 * 2);
    m_Files.Put(1, ClassType::InputManager);
    const core::string missing = LoadGlobalManagersWithoutGraphics("globalgamemanagers");
    // The 46 characters end right after the number sign, so the index digits are left out of the
    // comparison.
    EXPECT_EQ(missing.substr(0, 46), "Failed to load BuildSettings (internal index #");
    EXPECT_EQ(GetGameManager(10), nullptr);
}

TEST_F(GameManagerTest, EarlyLoaderTreatsAManagerItsReaderRefusedAsFailed)
{
    for (int i = 0; i < 6; ++i)
        m_Files.Put(kEarlyIndex[i], *kEarly[i]);
    // The build settings' reader refused the stored data (an engine version too old to read).
    GameManager* build = static_cast<GameManager*>(Object::IDToPointerLoad(1022));
    // Loading by id ahead of the loader creates the object now, so the flag set next is on the
    // same instance the loader will meet.
    ASSERT_NE(build, nullptr);
    build->SetFailedToLoad(true);
    const core::string failed = LoadGlobalManagersWithoutGraphics("globalgamemanagers");
    // One character more than the fixed text: the first digit of slot 10.
    EXPECT_EQ(failed.substr(0, 47), "Failed to load BuildSettings (internal index #1");
    EXPECT_EQ(GetGameManager(10), nullptr);
    EXPECT_NE(GetGameManager(1), nullptr); // the managers before it loaded

    // Clearing the flag is enough for a second run to accept the object; the slot then holds the
    // very instance made above.
    build->SetFailedToLoad(false);
    EXPECT_EQ(LoadGlobalManagersWithoutGraphics("globalgamemanagers"), "");
    EXPECT_EQ(GetGameManager(10), build);
}

TEST_F(GameManagerTest, FullLoaderSkipsAbsentClassesAndNeedsPreloadData)
{
    // With one manager stored, the call gets through the absent slots and fails only at the
    // preload data.
    m_Files.Put(7, ClassType::TimeManager);
    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", -1), "PreloadData is missing. It should always be there.");
    EXPECT_NE(GetGameManager(7), nullptr);
    EXPECT_EQ(GetGameManager(13), nullptr); // network classes are absent: skipped, no error

    // Local id 1 in the second file: 2000 + 1 * 2.
    m_Files.stored[2002] = &ClassType::PreloadData;
    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", 1 << 7), "");
    // A single list after two calls shows that the failed call above requested nothing. Its one id
    // is the value supplied by GetPreloadDataAssets.
    ASSERT_EQ(m_Files.loadedLists.size(), 1u);
    EXPECT_EQ(m_Files.loadedLists[0], (std::vector<int32_t>{4242}));
    m_Files.loadsCompletely = false;
    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", 0), "PlayerInitEngineGraphics: Loading game manager assets failed");
}
