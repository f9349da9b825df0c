/*
 * Runs the unused-asset collection over small hand-built object graphs and checks which objects
 * survive. Objects refer to one another by instance ID; the collection starts from roots such as
 * scene objects, managers, bundle preload tables, script fields and marking callbacks, follows the
 * IDs and deletes the candidates it did not reach. Collect runs one pass, parses the console
 * report and returns the number unloaded, so a typical test builds a graph, collects, and looks
 * the IDs up again. The last two tests skip the full run and drive the reference storage and the
 * root pass with collector state filled in by hand.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Misc/AssetReferenceStorage.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/BaseClasses/LifecycleTestSupport.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
// Stand-ins for a project manager and a scene's manager.
class FixtureProjectManager : public GlobalGameManager
{
public:
    explicit FixtureProjectManager(MemLabelId label) : GlobalGameManager(label) {}
    const TypeRecord* GetType() const override { return &ClassType::ScriptMapper; }
    // The label is used twice: for the allocation and for the constructor, which hands it to the
    // base class.
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(FixtureProjectManager, label)(label); }
};
// Derives from the level manager base, so it can fill a slot from kFirstLevelManagerIndex on,
// where the project manager above takes a lower one.
class FixtureSceneManager : public LevelGameManager
{
public:
    explicit FixtureSceneManager(MemLabelId label) : LevelGameManager(label) {}
    const TypeRecord* GetType() const override { return &ClassType::LightmapSettings; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(FixtureSceneManager, label)(label); }
};

class UnloadUnusedAssetsTest : public LifecycleTest::LifecycleFixture
{
protected:
    void SetUp() override
    {
        // Ties the two type records to their fixture factories; the managers test relies on this
        // when it asks for objects by type.
        Bind(ClassType::ScriptMapper, &FixtureProjectManager::Produce);
        Bind(ClassType::LightmapSettings, &FixtureSceneManager::Produce);
        LifecycleFixture::SetUp();
    }

    // One collection; returns how many objects it reported unloading.
    int Collect(bool lockAllocations = false)
    {
        // Has to be alive while the collection runs, since the report is read back from the
        // captured text.
        ConsoleCapture console;
        UnloadUnusedAssetsImmediate(lockAllocations);
        lastConsole = console.console;
        // Both start at -1, so a missing or differently worded report fails the check on the
        // loaded count, which cannot be negative, and hands -1 to the caller.
        int unloaded = -1, now = -1;
        const size_t at = lastConsole.find("Unloading ");
        if (at != std::string::npos)
            std::sscanf(lastConsole.c_str() + at, "Unloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.", &unloaded, &now);
        // Checked on each collection: the number of loaded objects in the report must match the
        // instance ID map after the deletions.
        EXPECT_EQ(now, static_cast<int>(GetInstanceIDMap()->Size()));
        return unloaded;
    }
    FixtureAsset* Texture(const char* name) { return MakeAsset(ClassType::Texture2D, name); }
    // The references are plain instance IDs, so they may name objects that do not exist, objects
    // in the scene, or the material itself.
    FixtureAsset* Material(const char* name, std::vector<int32_t> references)
    {
        FixtureAsset* material = MakeAsset(ClassType::Material, name);
        material->references = std::move(references);
        return material;
    }

    std::string lastConsole;
};

std::vector<int32_t> s_LoadedDuringMarking;
// Creates an object in the middle of marking, after the candidates were gathered, and keeps its ID
// so the test can check that it survives.
void LoadWhileMarking(GarbageCollectorThreadState&)
{
    Object* loaded = Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
    s_LoadedDuringMarking.push_back(loaded->GetInstanceID());
}
} // namespace

TEST_F(UnloadUnusedAssetsTest, SceneReferencesKeepAssetsAndTheRestIsUnloaded)
{
    FixtureAsset* texture = Texture("Bricks");
    // Makes a chain of two steps, renderer to material to texture, so the texture survives only if
    // references are followed through assets.
    FixtureAsset* material = Material("Wall", {texture->GetInstanceID()});
    const int32_t unusedID = Texture("Unused")->GetInstanceID();
    FixtureAsset* kept = Texture("Kept");
    // Nothing refers to this texture; the flag alone has to keep it.
    kept->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    // Nothing refers to either bundle, yet both are expected among the survivors.
    FixtureAsset* bundle = MakeAsset(LifecycleTest::FixtureTypes::AssetBundle, "Bundle");
    FixtureAsset* runtimeBundle = MakeAsset(LifecycleTest::FixtureTypes::AssetBundle, "RuntimeBundle", false);
    GameObject* wall = MakeGameObject("Wall");
    FixtureComponent* renderer = AddFixture(*wall, ClassType::MeshRenderer);
    renderer->references = {material->GetInstanceID()};
    GameObject* prefabRoot = MakeGameObject("Prefab", false);
    // Persistent game objects and transforms are treated as assets, not as scene content, so they
    // need a reference to stay. The flag is set on both because they are separate objects.
    prefabRoot->SetIsPersistent(true);
    prefabRoot->QueryTransform()->SetIsPersistent(true);

    EXPECT_EQ(Collect(), 3) << "the unused texture and the unreferenced prefab's game object and transform";
    // Matches the exact wording, including the leading line break; the loaded count after it is
    // left to Collect, and the timings below are matched by their labels alone.
    EXPECT_NE(lastConsole.find("\nUnloading 3 unused Assets to reduce memory usage. Loaded Objects now: "), std::string::npos);
    EXPECT_NE(lastConsole.find("Total: "), std::string::npos);
    EXPECT_NE(lastConsole.find(" ms (FindLiveObjects: "), std::string::npos);
    EXPECT_NE(lastConsole.find(" ms CreateObjectMapping: "), std::string::npos);
    EXPECT_NE(lastConsole.find(" ms MarkObjects: "), std::string::npos);
    EXPECT_NE(lastConsole.find(" ms  DeleteObjects: "), std::string::npos);
    EXPECT_NE(lastConsole.find(" ms)\n\n"), std::string::npos);
    EXPECT_FALSE(IsAlive(unusedID));
    for (Object* survivor : std::initializer_list<Object*>{texture, material, kept, bundle, runtimeBundle, wall, renderer})
        EXPECT_TRUE(IsAlive(survivor->GetInstanceID())) << survivor->GetName();

    // Once the renderer's game object is gone, its material and texture go with the next run.
    const int32_t textureID = texture->GetInstanceID();
    // Destroys the renderer along with its game object and so cuts the chain at its root: material
    // and texture make the 2 of the next run.
    DestroyObjectHighLevel(wall);
    EXPECT_EQ(Collect(), 2);
    EXPECT_FALSE(IsAlive(textureID));
    // A further run finds nothing new. The flagged texture and the bundles are still there and
    // still not counted.
    EXPECT_EQ(Collect(), 0);
}

TEST_F(UnloadUnusedAssetsTest, RootsFromManagersBundlesAndModules)
{
    FixtureAsset* bundled = Texture("Bundled");
    FixtureAsset* byModule = Texture("ByModule");
    FixtureAsset* unused = Texture("Unused");
    const int32_t unusedID = unused->GetInstanceID();
    GameManager* project = RegisteredClassesScope::Produce<GameManager>(ClassType::ScriptMapper);
    GameManager* scene = RegisteredClassesScope::Produce<GameManager>(ClassType::LightmapSettings);
    SetGameManager(4, project);
    SetGameManager(kFirstLevelManagerIndex + 1, scene); // a scene's manager: kept as well

    AssetBundle bundle;
    bundle.instanceID = -999998;
    bundle.name = "bundle";
    // With this set, the entries of the preload table count as roots, which is all that holds the
    // "Bundled" texture.
    bundle.keepsObjectsAlive = true;
    bundle.preloadTable.push_back(bundled->GetInstanceID());
    GetAssetBundleManager().AddAssetBundle(bundle);
    // A module marks what it holds through the collection's marking list.
    static int32_t s_ModuleHeld;
    // A static needs no capture, so the lambda converts to a plain function pointer and the same
    // value can be passed to Register and Unregister.
    s_ModuleHeld = byModule->GetInstanceID();
    auto moduleMarking = [](GarbageCollectorThreadState& state) { MarkInstanceIDAsRoot(s_ModuleHeld, state); };
    EngineCallbackLists::Get().unloadUnusedAssetsMarking.Register(moduleMarking);

    // Four objects are held in three ways: two managers by their slots, one texture by the bundle
    // and one by the callback. The fifth is the one unloaded.
    EXPECT_EQ(Collect(), 1);
    EXPECT_FALSE(IsAlive(unusedID));
    for (Object* survivor : std::initializer_list<Object*>{bundled, byModule, project, scene})
        EXPECT_TRUE(IsAlive(survivor->GetInstanceID()));

    // Takes the roots away one by one. The callback and the bundle are local to this test, so they
    // also have to be out of the shared lists before it ends.
    EngineCallbackLists::Get().unloadUnusedAssetsMarking.Unregister(moduleMarking);
    GetAssetBundleManager().RemoveAssetBundle(bundle);
    SetGameManager(4, nullptr);
    SetGameManager(kFirstLevelManagerIndex + 1, nullptr);
    // The two textures and the two managers, which nothing holds any more.
    EXPECT_EQ(Collect(), 4);
}

TEST_F(UnloadUnusedAssetsTest, ScriptComponentsWalkedByScriptingAndReleasedBeforeDeletion)
{
    FakeClass& mover = scripting.AddClass("Mover");
    GameObject* go = MakeGameObject("Go");
    FakeScriptBehaviour* behaviour = AddScript(*go, &mover);
    Object* script = scripting.ScriptFor(&mover);
    // A persistent script counts as an asset, so it survives only through the behaviour's
    // scriptID.
    script->SetIsPersistent(true);
    behaviour->scriptID = script->GetInstanceID();
    FixtureAsset* heldByManagedField = Texture("Field");
    FixtureAsset* heldByStatic = Texture("Static");
    FixtureAsset* serializedOnly = Texture("SerializedOnly");
    const int32_t serializedOnlyID = serializedOnly->GetInstanceID();
    behaviour->references = {serializedOnly->GetInstanceID()}; // not visited while the managed walk runs
    // Turns on the managed walk. From here the behaviour's references come from managedReferences,
    // which is why the texture in its serialized list is expected to go.
    scripting.managerPresent = true;
    scripting.managedReferences[behaviour->GetInstanceID()] = {heldByManagedField->GetInstanceID()};
    scripting.staticReferences = {heldByStatic->GetInstanceID()};

    // A persistent script component without game object, which nothing holds.
    FakeScriptBehaviour* orphan = Make<FakeScriptBehaviour>(ClassType::MonoBehaviour);
    orphan->SetIsPersistent(true);
    const int32_t orphanID = orphan->GetInstanceID();

    // The texture found only in the serialized list, and the orphan.
    EXPECT_EQ(Collect(), 2);
    EXPECT_FALSE(IsAlive(serializedOnlyID));
    EXPECT_FALSE(IsAlive(orphanID));
    EXPECT_TRUE(IsAlive(script->GetInstanceID()));
    EXPECT_TRUE(IsAlive(heldByManagedField->GetInstanceID()));
    EXPECT_TRUE(IsAlive(heldByStatic->GetInstanceID()));
    // Only the deleted component is handed back to scripting; the behaviour that stays alive must
    // not be released.
    EXPECT_EQ(scripting.released, std::vector<int32_t>{orphanID});
    // The walk is bracketed by begin and end, with the static fields visited before the component.
    EXPECT_EQ(scripting.log, (std::vector<std::string>{"begin", "statics", "root", "end"}));
}

TEST_F(UnloadUnusedAssetsTest, LoadsDuringMarkingAreReportedAndTheRunStillDeletes)
{
    FixtureAsset* unused = Texture("Unused");
    const int32_t unusedID = unused->GetInstanceID();
    // The list is a global, so IDs from an earlier run are dropped before the callback fills it
    // again.
    s_LoadedDuringMarking.clear();
    EngineCallbackLists::Get().unloadUnusedAssetsMarking.Register(&LoadWhileMarking);
    LogCapture log;
    // The return value is ignored: this test looks at the log and at individual objects. Collect
    // still checks the loaded count, which now includes the new mesh.
    Collect(true);
    EngineCallbackLists::Get().unloadUnusedAssetsMarking.Unregister(&LoadWhileMarking);
    ASSERT_EQ(log.Entries().size(), 1u);
    // The text is compared word for word, and the line and mode below as fixed values, so changing
    // any of them at the source means changing this test.
    EXPECT_EQ(log.Entries()[0].message, "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
    EXPECT_EQ(log.Entries()[0].line, 251);
    EXPECT_EQ(log.Entries()[0].mode, 1);
    EXPECT_FALSE(IsAlive(unusedID));
    ASSERT_EQ(s_LoadedDuringMarking.size(), 1u);
    EXPECT_TRUE(IsAlive(s_LoadedDuringMarking[0])) << "what was loaded meanwhile was never a candidate";
}

TEST_F(UnloadUnusedAssetsTest, CyclesMissingAndForeignReferencesAreHarmless)
{
    FixtureAsset* a = Material("A", {});
    // Holds A, an ID with no object behind it, and zero; the last two must be skipped without an
    // error.
    FixtureAsset* b = Material("B", {a->GetInstanceID(), 123456, 0});
    // Filled in once both IDs exist. A now refers to B and to itself, so the pair keeps a
    // reference count above zero with no root behind it.
    a->references = {b->GetInstanceID(), a->GetInstanceID()};
    GameObject* go = MakeGameObject("Go");
    // A reference out of an asset into the scene does not keep the asset: what counts is being
    // reached, not reaching something live.
    FixtureAsset* pointsAtScene = Material("PointsAtScene", {go->GetInstanceID(), go->QueryTransform()->GetInstanceID()});
    // A, B and PointsAtScene.
    EXPECT_EQ(Collect(), 3) << "the cycle and the asset pointing into the scene are unreferenced";
    (void)pointsAtScene;

    FixtureAsset* c = Material("C", {});
    FixtureAsset* d = Material("D", {c->GetInstanceID()});
    c->references = {d->GetInstanceID()};
    // The same kind of cycle, this time entered from a scene component: C is marked, then D, and
    // the step back to C has to end the walk.
    AddFixture(*go, ClassType::MeshRenderer)->references = {c->GetInstanceID()};
    EXPECT_EQ(Collect(), 0);
    EXPECT_TRUE(IsAlive(d->GetInstanceID()));
}

TEST_F(UnloadUnusedAssetsTest, StoredReferencesSurviveUntilTheLastRelease)
{
    // Runs the registered initializers, after which the storage exists and has hooked its marking
    // into the collection.
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    AssetReferenceStorage* storage = GetAssetReferenceStorage();
    ASSERT_NE(storage, nullptr);
    const CallbackArrayWithArgs<GarbageCollectorThreadState&>& marking = EngineCallbackLists::Get().unloadUnusedAssetsMarking;
    int registered = 0;
    // Entries are recognised by their user data, so this counts how often this storage registered
    // itself: once, or its IDs would be walked twice.
    for (uint32_t i = 0; i < marking.GetNumRegistered(); ++i)
        registered += marking.GetEntry(i).userData == storage ? 1 : 0;
    EXPECT_EQ(registered, 1);

    FixtureAsset* clip = Texture("Clip");
    const int32_t id = clip->GetInstanceID();
    storage->Add(id);
    storage->Add(id);
    // Releasing ID 0 must leave the other counts alone, here still 2.
    storage->Release(0);
    EXPECT_EQ(storage->GetReferenceCount(id), 2);
    // One of the two adds is still open, so the collection keeps the clip although no object
    // refers to it.
    storage->Release(id);
    EXPECT_EQ(Collect(), 0);
    // The last release drops the count to 0 and the live count with it, and the next collection
    // takes the clip.
    storage->Release(id);
    EXPECT_EQ(storage->GetReferenceCount(id), 0);
    EXPECT_EQ(storage->GetLiveCount(), 0u);
    EXPECT_EQ(Collect(), 1);
    EXPECT_FALSE(IsAlive(id));
    storage->Release(id); // absent: ignored
}

TEST(AssetReferenceStorage, CountsProbesEveryEntryAndMarksOnlyLiveOnes)
{
    AssetReferenceStorage storage;
    EXPECT_EQ(storage.GetTableSize(), 1u) << "starts on the shared empty table";
    // A release on the shared empty table has to do nothing, since there is no entry to change.
    storage.Release(5);
    // Enough ids to grow the table several times, with releases leaving deleted entries between.
    for (int32_t id = 2; id <= 2000; id += 2)
        storage.Add(id);
    // Releases every second stored ID, 2, 6, 10 and so on: 500 of the 1000, those with a remainder
    // of 2 when divided by 4.
    for (int32_t id = 2; id <= 2000; id += 4)
        storage.Release(id);
    // Looks past the deleted entries: 4 must still be found with count 1, and 6 must read as 0.
    for (int32_t id = 2; id <= 2000; id += 2)
        EXPECT_EQ(storage.GetReferenceCount(id), id % 4 == 0 ? 1 : 0) << id;
    // Adds the released IDs again to a table full of deleted entries. All 1000 are then live with
    // a count of 1, so deleted entries must not be counted as live.
    for (int32_t id = 2; id <= 2000; id += 4)
        storage.Add(id);
    EXPECT_EQ(storage.GetLiveCount(), 1000u);
    // The table stays at most two thirds full: 1000 live entries need at least 1500 places.
    EXPECT_LE(storage.GetLiveCount() * 3, storage.GetTableSize() * 2);

    // Marking marks the stored ids that are candidates, and after every release nothing.
    GarbageCollectorThreadState state;
    // ID 4 is in the storage and ID 3 is not, as only even IDs were added. The index map below
    // leads from an ID to its place in the candidate list.
    state.candidates.push_back(GarbageCollectorCandidate{nullptr, 0, 4});
    state.candidates.push_back(GarbageCollectorCandidate{nullptr, 0, 3});
    state.candidateIndices = ONDREL_NEW(GarbageCollectorThreadState::CandidateMap, kMemGarbageCollector)(kMemGarbageCollector);
    state.candidateIndices->Insert(4, 0);
    state.candidateIndices->Insert(3, 1);
    storage.MarkRoots(state);
    EXPECT_TRUE(state.candidates[0].IsMarked());
    EXPECT_FALSE(state.candidates[1].IsMarked());
    // Wipes the mark of the first pass, so a mark found after the second one must be new.
    state.candidates[0].word = 0;
    // Each ID stands at 1 here, so a single release empties the storage.
    for (int32_t id = 2; id <= 2000; id += 2)
        storage.Release(id);
    EXPECT_EQ(storage.GetLiveCount(), 0u);
    storage.MarkRoots(state);
    EXPECT_FALSE(state.candidates[0].IsMarked());
}

// The roots pass over a table of every kind of entry, removals next to each other and at the
// end included: the same entries in the same places, the same marks and the same work stack as
// the pass written plainly (a removed entry takes the last one's place, which is examined next).
TEST_F(UnloadUnusedAssetsTest, TheRootsPassKeepsItsOrderOfRemovalAndMarking)
{
    const TypeRecord* bundle = GetAssetBundleType();
    // Covers each branch of the root rules: scene types, a camera, plain assets and bundles. Where
    // there is no bundle type, Mesh takes the sixth place so the random pick stays in range.
    const TypeRecord* kinds[] = {&ClassType::GameObject, &ClassType::Transform, &ClassType::Camera, &ClassType::Texture2D,
        &ClassType::Material, bundle != nullptr ? bundle : &ClassType::Mesh};
    // A fixed seed gives the same 20 tables on each run, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, and the small remainders
        // taken below would show it, so they are dropped.
        return seed >> 8;
    };
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        GarbageCollectorThreadState state;
        // From 0 to 59 entries, so an empty table is possible too.
        const uint32_t count = next() % 60;
        for (uint32_t i = 0; i < count; ++i)
        {
            const TypeRecord* type = kinds[next() % 6];
            uint32_t word = type->runtimeTypeIndex;
            word |= (next() % 3 == 0) ? GarbageCollectorCandidate::kPersistentBit : 0;
            word |= (next() % 4 == 0) ? GarbageCollectorCandidate::kKeepLoadedBit : 0;
            // The addresses are made up and must not be followed: the pass has to decide from the
            // word alone. The instance ID is the original place plus one, which shows where an
            // entry ended up.
            state.candidates.push_back(GarbageCollectorCandidate{reinterpret_cast<Object*>(uintptr_t(0x1000 + 16 * i)), word, int32_t(i + 1)});
        }

        // The plain pass.
        std::vector<GarbageCollectorCandidate> expected(state.candidates.begin(), state.candidates.end());
        std::vector<uint32_t> expectedStack;
        // The index moves on only when an entry is kept, and the size is read again each time
        // because removals shrink the list.
        for (uint32_t i = 0; i < expected.size();)
        {
            GarbageCollectorCandidate& c = expected[i];
            const TypeRecord* type = nullptr;
            for (const TypeRecord* kind : kinds)
                type = kind->runtimeTypeIndex == c.GetTypeIndex() ? kind : type;
            const bool isBundle = bundle != nullptr && type == bundle;
            bool remove = false;
            bool mark = c.IsKeptLoaded();
            // Persistence is asked first: a persistent game object stays a candidate, while one in
            // the scene is dropped from the list and so cannot be deleted. Bundles are dropped
            // either way.
            if (c.IsPersistent())
                remove = isBundle;
            else if (type == &ClassType::GameObject || type == &ClassType::Transform || isBundle)
                remove = true;
            else if (type == &ClassType::Camera)
                mark = true;
            if (remove)
            {
                // With A, B, C, D and B removed, D moves to place 1 and C stays at 2; D is
                // examined next. If the removed entry is the last, it is copied onto itself and
                // dropped.
                expected[i] = expected.back();
                expected.pop_back();
                continue;
            }
            if (mark)
            {
                c.word |= GarbageCollectorCandidate::kMarkedBit;
                // Types without references to scan are marked but not put on the stack. The stored
                // index stays valid because later removals touch places from the current one up,
                // not those already passed.
                if (!state.noReferenceScan->HasAttribute(c.GetTypeIndex()))
                    expectedStack.push_back(i);
            }
            ++i;
        }

        // Runs on the original list; the plain pass worked on a copy taken before any change.
        MarkCollectionRoots(state);
        // Stops the test on a difference, as the loop below indexes both lists with one size.
        ASSERT_EQ(state.candidates.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(state.candidates[i].instanceID, expected[i].instanceID) << i;
            EXPECT_EQ(state.candidates[i].word, expected[i].word) << i;
        }
        // The order counts as well as the contents, since it decides the order in which references
        // are followed.
        EXPECT_EQ(std::vector<uint32_t>(state.workStack.begin(), state.workStack.end()), expectedStack);
    }
}
