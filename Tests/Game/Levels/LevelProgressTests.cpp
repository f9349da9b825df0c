// The level progression over a three-group catalogue (group 0: Menu, Chapters; group 1: Level1;
// group 2: Level2): the open rule on a fresh home and with the configuration's open-up-to switch,
// completing groups (twice, and the last one), opening outside the catalogue, the current group,
// the hub's stage table, the level limit table, the last played group, and the theme of a group
// without music.
#include <string>
#include <vector>

#include "Game/App/AppState.h"
#include "Game/Behaviours/SceneMarkers.h"
#include "Game/Levels/SceneProgressView.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Services/CloudSyncController.h"
#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"
#include "Managed/OndrelEngine/CoreModule/SceneManagement/Scene.h"
#include "Tests/Game/App/FlowTestSupport.h"

namespace
{
using Brelloq::LevelGroup;
using Brelloq::SceneEntry;
using FlowTestSupport::FakeInternalCall;
using FlowTestSupport::Note;
using FlowTestSupport::TakeCalls;
using Calls = std::vector<std::string>;

class LevelProgressTest : public FlowTestSupport::FlowTest
{
protected:
    FakeInternalCall load{"OndrelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
        +[](mr::String name, int32_t, bool, bool) -> mr::Ref<OndrelEngine::AsyncOperation> {
            Note("Load " + name.ToUtf8());
            return mr::New<OndrelEngine::AsyncOperation>();
        }};
    FakeInternalCall unload{"OndrelEngine.Resources::UnloadUnusedAssets", +[]() -> mr::Ref<OndrelEngine::AsyncOperation> { return nullptr; }};

    void SetUp() override
    {
        FlowTest::SetUp();
        config = LoadConfig();
        harness.AddScript<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"), false);
        Brelloq::CloudSyncController::EnsureInstance(false);
        catalog = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::LevelCatalog>();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
        for (const std::vector<const char*>& scenes : {std::vector<const char*>{"Menu", "Chapters"}, {"Level1"}, {"Level2"}})
        {
            mr::Ref<LevelGroup> group = mr::New<LevelGroup>();
            for (const char* scene : scenes)
            {
                mr::Ref<SceneEntry> entry = mr::New<SceneEntry>();
                entry->sceneName = mr::String::FromUtf8(scene);
                group->levels->Add(entry);
            }
            catalog->groups->Add(group);
        }
        LevelGroup::InitProgress();
        TakeCalls();
    }
    void TearDown() override
    {
        OndrelEngine::Object::DestroyImmediate(catalog);
        FlowTest::TearDown();
    }
    mr::Ref<LevelGroup> Group(int index) { return LevelGroup::Groups()->get_Item(index); }
    // Completes the group from its first level, and lets the load to the hub run.
    void Complete(int index)
    {
        SceneEntry::set_Current(LevelGroup::FirstLevel(Group(index)));
        LevelGroup::CompleteGroup(Group(index));
        Frames(2);
    }
    // Lets the scene flow's load routine run.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            harness.Step(1.0f / 60.0f);
        SceneEntry::set_IsLoading(false);
    }

    mr::Ref<Brelloq::GameConfig> config;
    mr::Ref<Brelloq::LevelCatalog> catalog;
};

TEST_F(LevelProgressTest, AFreshHomeOpensGroupOneAndTheSwitchOpensUpToItsCount)
{
    EXPECT_TRUE(LevelGroup::IsUnlocked(1));
    EXPECT_FALSE(LevelGroup::IsUnlocked(2));
    EXPECT_EQ(LevelGroup::FrontierIndex(), 1);
    EXPECT_EQ(LevelGroup::OpenGroups()->get_Count(), 1);
    config->openLevelsCount = 2;
    EXPECT_FALSE(LevelGroup::IsUnlocked(2)) << "the switch is off";
    config->openLevelsSwitch = true;
    EXPECT_TRUE(LevelGroup::IsUnlocked(2));
    EXPECT_FALSE(LevelGroup::IsUnlocked(3));
}

TEST_F(LevelProgressTest, CompletingAGroupOpensTheNextOnceAndTheLastOpensNothing)
{
    Complete(1);
    EXPECT_TRUE(LevelGroup::IsUnlocked(2));
    EXPECT_EQ(LevelGroup::S().progressValue->get_Value(), 2);
    EXPECT_EQ(LevelGroup::get_LastUnlocked(), 2);
    EXPECT_EQ(TakeCalls(), Calls{"Load Menu"});

    // The second time only returns to the hub.
    LevelGroup::S().lastUnlocked = 0;
    Complete(1);
    EXPECT_EQ(LevelGroup::get_LastUnlocked(), 0);
    EXPECT_EQ(LevelGroup::S().progressValue->get_Value(), 2);
    EXPECT_EQ(TakeCalls(), Calls{"Load Menu"});

    // The last group has no next one: nothing is flagged, the player returns to the hub.
    Complete(2);
    EXPECT_FALSE(LevelGroup::IsUnlocked(3));
    EXPECT_EQ(LevelGroup::get_LastUnlocked(), 0);
    EXPECT_EQ(LevelGroup::S().progressValue->get_Value(), 2);
    EXPECT_EQ(LevelGroup::FrontierIndex(), 2);
    EXPECT_EQ(TakeCalls(), Calls{"Load Menu"});
}

TEST_F(LevelProgressTest, OpeningOutsideTheCatalogueLogsAndLoadsNothing)
{
    for (int index : {-1, 3})
    {
        LevelGroup::OpenGroup(index);
        EXPECT_EQ(CountLog("LevelGroup: there is no group " + std::to_string(index)), 1);
    }
    Frames(2);
    EXPECT_TRUE(TakeCalls().empty());
    LevelGroup::OpenGroup(2);
    Frames(2);
    EXPECT_EQ(TakeCalls(), Calls{"Load Level2"});
}

TEST_F(LevelProgressTest, TheCurrentGroupHasNoValueInTheHub)
{
    EXPECT_EQ(LevelGroup::CurrentGroupIndex(), LevelGroup::kNoGroup) << "no current level";
    SceneEntry::set_Current(Group(0)->levels->get_Item(0));
    EXPECT_EQ(LevelGroup::CurrentGroupIndex(), LevelGroup::kNoGroup) << "the hub level";
    SceneEntry::set_Current(Group(0)->levels->get_Item(1));
    EXPECT_EQ(LevelGroup::CurrentGroupIndex(), 0);
    SceneEntry::set_Current(Group(2)->levels->get_Item(0));
    EXPECT_EQ(LevelGroup::CurrentGroupIndex(), 2);
}

TEST_F(LevelProgressTest, TheLastPlayedGroupIsGroupOneWhenNoneWasPlayed)
{
    EXPECT_EQ(LevelGroup::GetLastPlayedChapter(), Group(1));
    SceneEntry::S().lastPlayedLocal->set_Value(Group(2)->levels->get_Item(0)->id);
    EXPECT_EQ(LevelGroup::GetLastPlayedChapter(), Group(2));
    EXPECT_EQ(LevelGroup::GetAllEntries()->get_Count(), 4);
}

TEST_F(LevelProgressTest, TheHubShowsTheLastStageTheFrontierReached)
{
    const struct
    {
        std::vector<int32_t> thresholds;
        int32_t frontier;
        int32_t stage;
    } rows[] = {{{0, 3, 6}, 4, 1}, {{0, 3, 6}, 6, 2}, {{0, 3, 6}, 0, 0}, {{1, 3}, 0, -1}, {{}, 4, -1}, {{5, 3}, 4, 1}};
    for (const auto& row : rows)
    {
        mr::Array<int32_t> thresholds = mr::Array<int32_t>::New(static_cast<int32_t>(row.thresholds.size()));
        for (size_t i = 0; i < row.thresholds.size(); ++i)
            thresholds[static_cast<int32_t>(i)] = row.thresholds[i];
        EXPECT_EQ(Brelloq::SceneProgressView::StageFor(thresholds, row.frontier), row.stage) << row.frontier;
    }
}

TEST_F(LevelProgressTest, TheLevelLimitIsTheStepRuleCappedByTheTable)
{
    const struct
    {
        int32_t base, step, multiplier, tableSize, limit;
    } rows[] = {{1, 0, 1, 10, 0}, {3, 2, 2, 10, 6}, {3, 2, 5, 10, 10}, {1, 1, 2147483647, 4, 4}, {0, 0, 1, 0, -1}};
    for (const auto& row : rows)
    {
        config->levelLimitBase = row.base;
        config->levelLimitStep = row.step;
        Brelloq::PrefsUtil::SetInt(mr::String::FromUtf16(LevelGroup::kLimitMultiplierKey.data(), LevelGroup::kLimitMultiplierKey.size()),
            row.multiplier, false);
        catalog->notes->Clear();
        for (int32_t i = 0; i < row.tableSize; ++i)
            catalog->notes->Add(u"level"_ms);
        EXPECT_EQ(LevelGroup::LevelLimit(), row.limit) << row.base << " " << row.step << " " << row.multiplier << " " << row.tableSize;
    }
}

TEST_F(LevelProgressTest, AGroupWithoutThemesGivesNoEntryWithOneWarning)
{
    mr::Ref<Brelloq::SoundLibrary> library = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::SoundLibrary>();
    Brelloq::AssetSingleton<Brelloq::SoundLibrary>::StaticsStorage().instance = library;
    EXPECT_EQ(LevelGroup::ThemeEntry(Group(2)), nullptr);
    EXPECT_EQ(CountLog("LevelGroup: there is no theme for group 2"), 1);
    // With entries the index wraps into them.
    for (int i = 0; i < 2; ++i)
        library->extraSounds->Add(mr::New<Brelloq::SoundEntry>());
    EXPECT_EQ(LevelGroup::ThemeEntry(Group(2)), library->extraSounds->get_Item(0));
    EXPECT_EQ(LevelGroup::ThemeEntry(Group(1)), library->extraSounds->get_Item(1));
    OndrelEngine::Object::DestroyImmediate(library);
}
} // namespace

namespace
{
// A start scene of the game in the harness: the application state, the cloud-sync controller, the
// catalogue and, in the hub, the progress view with two stages at frontiers 0 and 2. Completing
// group 1 reloads the hub, whose view shows stage 1; a second run on the same home finds group 2
// open from what the first stored.
class LevelEndToEndTest : public LevelProgressTest
{
protected:
    static inline std::string s_ActiveScene = "Level1";
    FakeInternalCall activeScene{"OndrelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
        +[](OndrelEngine::SceneManagement::Scene* scene) { scene->handle = 1; }};
    FakeInternalCall sceneName{"OndrelEngine.SceneManagement.Scene::GetNameInternal",
        +[](int32_t) { return mr::String::FromUtf8(s_ActiveScene.c_str()); }};

    template <class T>
    mr::Ref<T> Add(GameObject& object)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(object)->GetInstance()));
    }
    // The hub scene's objects: the view's Start runs at the next frame.
    mr::Ref<Brelloq::SceneProgressView> Hub()
    {
        s_ActiveScene = "Menu";
        GameObject& object = harness.NewGameObject("Progress");
        mr::Ref<Brelloq::SceneProgressView> view = Add<Brelloq::SceneProgressView>(object);
        view->thresholds = mr::Array<int32_t>::New(2);
        view->thresholds[0] = 0;
        view->thresholds[1] = 2;
        view->stages = mr::Array<mr::Ref<Brelloq::GameBehaviourBase>>::New(2);
        for (int32_t i = 0; i < 2; ++i)
            view->stages[i] = mr::Ref<Brelloq::GameBehaviourBase>(Add<Brelloq::PassThroughStep>(harness.NewGameObject(i == 0 ? "Stage0" : "Stage1")));
        Steps(2);
        return view;
    }
};

TEST_F(LevelEndToEndTest, CompletingGroupOneShowsTheNextStageAndASecondRunFindsItOpen)
{
    Add<Brelloq::AppState>(harness.NewGameObject("App"));
    ASSERT_TRUE(Brelloq::CloudSyncController::GetCurrent());
    s_ActiveScene = "Level1";
    Complete(1);
    EXPECT_EQ(TakeCalls(), Calls{"Load Menu"});
    mr::Ref<Brelloq::SceneProgressView> view = Hub();
    EXPECT_FALSE(view->stages[0]->get_State());
    EXPECT_TRUE(view->stages[1]->get_State()) << "frontier 2 reaches the second stage";

    // The second run: the stored flags and the synced progress value, read again.
    harness.DestroyAllObjects();
    Restart();
    FlowTestSupport::ResetFlowStatics();
    Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
    Brelloq::CloudSyncController::EnsureInstance(false);
    LevelGroup::InitProgress();
    EXPECT_TRUE(LevelGroup::IsUnlocked(2));
    EXPECT_EQ(LevelGroup::S().progressValue->get_Value(), 2);
    EXPECT_EQ(LevelGroup::FrontierIndex(), 2);
}
} // namespace
