/*
 * Starts and stops the engine in-process and checks the order of the phases and what is left
 * afterwards. Four release and graphics callbacks append words to one shared event list; the
 * fixture clears that list and hooks the callbacks up before a test, then unhooks them after it.
 * The startup tests call InitializeEngine first, add InitializeEngineGraphics where they need it,
 * and finish with ReleaseEngine. The module registration test works on a private set of core lists
 * instead. Several checks compare counts before and after a restart, because the callback lists
 * outlive a single engine run.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Mono/ScriptOrderTable.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Player/EngineStartupTestSupport.h"

namespace
{
std::vector<std::string> g_EngineInitEvents;
// Set by the shutdown test just before it releases the engine. SetUp does not reset it, so what
// OnNonManagersReleased pushes in other tests means nothing; those tests compare the events before
// the release or not at all.
int32_t g_EngineInitSettingsID = 0;

void OnBeforeRelease() { g_EngineInitEvents.push_back("before"); }
// Looks the settings up by ID, not by a stored pointer, so an object deleted too early shows up as
// a different string in the event comparison.
void OnNonManagersReleased()
{
    // Managers outlive the non-manager passes.
    g_EngineInitEvents.push_back(Object::IDToPointer(g_EngineInitSettingsID) != nullptr ? "non-managers" : "settings gone early");
}
void OnAfterRelease() { g_EngineInitEvents.push_back("after"); }
void OnGraphicsUp() { g_EngineInitEvents.push_back("graphics"); }

class EngineInitializationTest : public EngineStartupFixture
{
protected:
    void SetUp() override
    {
        EngineStartupFixture::SetUp();
        // Cleared after the base SetUp and before the callbacks are registered, so the list starts
        // empty for the test body.
        g_EngineInitEvents.clear();
        EngineCallbackLists& lists = EngineCallbackLists::Get();
        lists.beforeReleaseAllObjects.Register(&OnBeforeRelease);
        lists.afterNonManagersReleased.Register(&OnNonManagersReleased);
        lists.afterReleaseAllObjects.Register(&OnAfterRelease);
        lists.engineGraphicsInitialized.Register(&OnGraphicsUp);
    }
    void TearDown() override
    {
        EngineCallbackLists& lists = EngineCallbackLists::Get();
        // The lists are shared by the whole process; a callback left here would also run in later
        // tests and add events to their lists.
        lists.beforeReleaseAllObjects.Unregister(&OnBeforeRelease);
        lists.afterNonManagersReleased.Unregister(&OnNonManagersReleased);
        lists.afterReleaseAllObjects.Unregister(&OnAfterRelease);
        lists.engineGraphicsInitialized.Unregister(&OnGraphicsUp);
        EngineStartupFixture::TearDown();
    }
};
} // namespace

namespace
{
uint32_t g_AfterRegistrationCount = 0;
// Taken inside the callback because the order is the point: read after EnsureModulesRegistered
// returns, the list would be full whichever step ran first.
uint32_t g_InitializeListSizeAtAfterRegistration = 0;
void OnModulesRegistered(CoreCallbackLists& core)
{
    ++g_AfterRegistrationCount;
    g_InitializeListSizeAtAfterRegistration = core.moduleLists[0].GetNumRegistered();
}
} // namespace

TEST_F(EngineInitializationTest, CoreListsRegisterTheModulesOnceThenRunTheAfterList)
{
    CoreCallbackLists& core = EngineCallbackLists::GetCore();
    EXPECT_EQ(&EngineCallbackLists::GetCore(), &core);

    // A private set starts unregistered, so the counts do not depend on whether an earlier engine
    // start has already filled the shared one.
    auto fresh = std::make_unique<CoreCallbackLists>();
    fresh->afterModulesRegistered.Register(&OnModulesRegistered);
    g_AfterRegistrationCount = 0;
    EnsureModulesRegistered(*fresh);
    // The second call must change nothing: the after list has still run once, and the module lists
    // hold kStaticallyLinkedModuleCount entries, not twice that.
    EnsureModulesRegistered(*fresh);
    EXPECT_TRUE(fresh->modulesRegistered);
    EXPECT_EQ(g_AfterRegistrationCount, 1u);
    EXPECT_EQ(g_InitializeListSizeAtAfterRegistration, kStaticallyLinkedModuleCount);
    for (const CallbackArray& list : fresh->moduleLists)
        EXPECT_EQ(list.GetNumRegistered(), kStaticallyLinkedModuleCount);
}

TEST_F(EngineInitializationTest, StartsAndStopsWithoutGraphicsLeavingNothingBehind)
{
    // The setter returns the previous value, so swapping null in and putting the result back reads
    // what is installed. The same trick reads the delayed destroy function below and the scripting
    // interface after the release.
    IPersistentScripting* before = SetPersistentScripting(nullptr);
    SetPersistentScripting(before);
    ASSERT_TRUE(InitializeEngine());
    EXPECT_TRUE(BatchDelete::IsRunning());
    // The scripting layer's execution-order table and its answers to loading come with the core.
    EXPECT_NE(GetScriptOrderTable(), nullptr);
    EXPECT_TRUE(IsScriptingPersistenceInstalled());
    EXPECT_TRUE(EngineCallbackLists::GetCore().modulesRegistered);
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    {
        // A timed Destroy follows the destruction rules: the children go with their parent.
        GameObject* parent = CreateGameObjectWithComponents("parent", "Transform", nullptr);
        GameObject* child = CreateGameObjectWithComponents("child", "Transform", nullptr);
        child->QueryTransform()->SetParent(parent->QueryTransform());
        // Taken before the parent is destroyed, because the child pointer is no longer usable
        // afterwards.
        const int32_t childID = child->GetInstanceID();
        const DestroyObjectFunction installed = SetDelayedDestroyFunction(nullptr);
        SetDelayedDestroyFunction(installed);
        // Calls the installed function directly, so the test does not have to wait for a timer.
        installed(parent);
        EXPECT_EQ(Object::IDToPointer(childID), nullptr);
    }

    Object* settings = MakeObject(ClassType::PlayerSettings);
    Object* build = MakeObject(ClassType::BuildSettings);
    Object* text = MakeObject(ClassType::TextAsset);
    ASSERT_TRUE(settings && build && text);
    g_EngineInitSettingsID = settings->GetInstanceID();
    // The IDs are copied out now because the release deletes all three objects and leaves the
    // pointers dangling.
    const int32_t buildID = build->GetInstanceID(), textID = text->GetInstanceID();
    // Settings and build become managers by being put in slots, while the text asset stays outside
    // them, so the release has both kinds to delete.
    SetGameManager(0, static_cast<GameManager*>(settings));
    SetGameManager(11, static_cast<GameManager*>(build));

    ReleaseEngine();
    // The middle word also proves that the settings could still be found once the non-managers
    // were gone.
    EXPECT_EQ(g_EngineInitEvents, (std::vector<std::string>{"before", "non-managers", "after"}));
    for (int32_t id : {g_EngineInitSettingsID, buildID, textID})
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << id;
    EXPECT_EQ(GetGameManagerIfExists(0), nullptr) << "slot 0 must not name the deleted settings";
    EXPECT_EQ(GetGameManagerIfExists(11), nullptr);
    EXPECT_FALSE(BatchDelete::IsRunning());
    EXPECT_EQ(GetJobSystem(), nullptr);
    EXPECT_EQ(GetScriptOrderTable(), nullptr);
    IPersistentScripting* after = SetPersistentScripting(nullptr);
    SetPersistentScripting(after);
    EXPECT_EQ(after, before) << "the release restores what answered before";
}

// Records the order it was told in; may take another listener off the scene when it is told.
struct RecordingSceneListener : IRendererSceneListener
{
    RecordingSceneListener(int id, std::vector<int>& told) : id(id), told(told) {}
    void OnRendererSceneChanged() override
    {
        // Recorded before the removal, so a listener that takes another off is itself in the list.
        told.push_back(id);
        if (removes)
            GetRendererScene()->RemoveListener(removes);
    }
    int id;
    // Shared by the listeners of one test, so the order of its numbers is the order of the calls.
    // The vector has to outlive them.
    std::vector<int>& told;
    IRendererSceneListener* removes = nullptr;
};

TEST_F(EngineInitializationTest, RendererSceneHookTellsTheListenersFromTheFirstOn)
{
    ASSERT_TRUE(InitializeEngine());
    ASSERT_TRUE(InitializeEngineGraphics());
    RendererScene scene;
    RendererScene* previous = SetRendererScene(&scene);
    std::vector<int> told;
    RecordingSceneListener first(1, told), second(2, told), third(3, told);
    scene.AddListener(&first);
    scene.AddListener(&second);
    scene.AddListener(&third);
    // Five adds leave three listeners: the repeated one and the null are not counted.
    scene.AddListener(&first); // already there
    scene.AddListener(nullptr);
    EXPECT_EQ(scene.GetListenerCount(), 3u);

    // Goes through the engine's callback list instead of calling the scene, so this also covers
    // the hook that the graphics start installs.
    EngineCallbackLists::Get().rendererSceneNotify.Invoke();
    EXPECT_EQ(told, (std::vector<int>{1, 2, 3}));

    // One taken off by an earlier one during the walk is not told; the rest still are.
    told.clear();
    // The walk tells 1, which removes 2, and must then go on to 3 without skipping it or touching
    // the removed entry.
    first.removes = &second;
    EngineCallbackLists::Get().rendererSceneNotify.Invoke();
    EXPECT_EQ(told, (std::vector<int>{1, 3}));
    EXPECT_EQ(scene.GetListenerCount(), 2u);

    // Without a scene the hook does nothing.
    SetRendererScene(nullptr);
    EngineCallbackLists::Get().rendererSceneNotify.Invoke();
    // The local scene is swapped out before the engine is released and before it goes out of
    // scope, so the global pointer does not outlive it.
    SetRendererScene(previous);
    ReleaseEngine();
}

TEST_F(EngineInitializationTest, GraphicsPartRunsOnceAndAddsItsHooksOnce)
{
    ASSERT_TRUE(InitializeEngine());
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    // Counted before the graphics start. The hook may already be there from an earlier test in the
    // same process, which is why the later check allows zero or one more.
    const uint32_t hooksBefore = lists.rendererSceneNotify.GetNumRegistered();
    EXPECT_TRUE(InitializeEngineGraphics());
    // The repeated start reports success but does no work: the event list below holds a single
    // "graphics".
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_TRUE(IsEngineGraphicsInitialized());
    EXPECT_NE(GetJobSystem(), nullptr);
    EXPECT_EQ(g_EngineInitEvents, std::vector<std::string>{"graphics"});

    EXPECT_TRUE(CleanupEngineGraphics());
    EXPECT_TRUE(CleanupEngineGraphics());
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    // A start after a cleanup is a real one again, which is where a hook could be added a second
    // time.
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_LE(lists.rendererSceneNotify.GetNumRegistered(), hooksBefore + 1) << "added once across restarts";

    // Shutdown destroys the job system; a second destruction is harmless.
    ReleaseEngine();
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    EXPECT_EQ(GetJobSystem(), nullptr);
    DestroyJobSystem();
    EXPECT_EQ(GetJobSystem(), nullptr);
}

TEST_F(EngineInitializationTest, GraphicsSettingsWarmUpIsAddedOnceBeforeTheFirstScene)
{
    ASSERT_TRUE(InitializeEngine());
    auto* settings = static_cast<GraphicsSettings*>(MakeObject(ClassType::GraphicsSettings));
    ASSERT_NE(settings, nullptr);
    // The settings are in their slot before graphics starts, so both starts below run with them
    // present.
    SetGameManager(6, settings);
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    // As with the scene hook, the warm-up may already be registered, so the check is for at most
    // one more entry.
    const uint32_t before = lists.beforeFirstSceneLoad.GetNumRegistered();
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_TRUE(CleanupEngineGraphics());
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_TRUE(lists.beforeFirstSceneLoad.IsRegistered(&WarmUpPreloadedShaders));
    EXPECT_LE(lists.beforeFirstSceneLoad.GetNumRegistered(), before + 1) << "added once across restarts";
    ReleaseEngine();
}
