// The scene flow over a two-chapter catalogue (chapter 0: Menu, Chapters; chapter 1: Level1, Level2): entry
// ids and the menu point, the load refusals and a load behind the activity indicator, an engine
// that refuses the scene, the begin and complete timelines on the game clock, cloud data at 3 s and
// at 5 s, the elapsed seconds and the leave reports.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Behaviours/ActivationIndicator.h"
#include "Game/Config/GameConfig.h"
#include "Game/Services/CloudSyncController.h"
#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"
#include "Managed/OndrelEngine/CoreModule/SceneManagement/Scene.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Tests/Game/App/FlowTestSupport.h"

namespace
{
using Brelloq::LevelGroup;
using Brelloq::SceneEntry;
using FlowTestSupport::FakeInternalCall;
using FlowTestSupport::Note;
using FlowTestSupport::TakeCalls;
using Calls = std::vector<std::string>;
using EntryRef = mr::Ref<SceneEntry>;

class SceneFlowTest : public FlowTestSupport::FlowTest
{
protected:
    static inline std::string s_ActiveScene = "Boot";
    static inline int32_t s_ActiveBuildIndex = 0;
    static inline bool s_RefuseLoads = false;
    FakeInternalCall activeScene{"OndrelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
        +[](OndrelEngine::SceneManagement::Scene* scene) { scene->handle = 1; }};
    FakeInternalCall sceneName{"OndrelEngine.SceneManagement.Scene::GetNameInternal",
        +[](int32_t) { return mr::String::FromUtf8(s_ActiveScene.c_str()); }};
    FakeInternalCall buildIndex{"OndrelEngine.SceneManagement.Scene::GetBuildIndexInternal", +[](int32_t) { return s_ActiveBuildIndex; }};
    FakeInternalCall load{"OndrelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
        +[](mr::String name, int32_t, bool keepLoaded, bool) -> mr::Ref<OndrelEngine::AsyncOperation> {
            Note("LoadSceneAsync " + name.ToUtf8() + (keepLoaded ? " additive" : " single"));
            return s_RefuseLoads ? nullptr : mr::New<OndrelEngine::AsyncOperation>();
        }};
    FakeInternalCall unload{"OndrelEngine.Resources::UnloadUnusedAssets", +[]() -> mr::Ref<OndrelEngine::AsyncOperation> {
        Note("UnloadUnusedAssets");
        return nullptr;
    }};

    void SetUp() override
    {
        FlowTest::SetUp();
        s_ActiveScene = "Boot";
        s_ActiveBuildIndex = 0;
        s_RefuseLoads = false;
        config = LoadConfig();
        config->releaseMode = true;
        config->sceneStartDelay = 0.5f;
        // The interaction lock's manager (its start-up and set-up are not part of these tests).
        harness.AddScript<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"), false);
        Brelloq::CloudSyncController::EnsureInstance(false); // as the start-up does
        catalog = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::LevelCatalog>();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
        for (const std::vector<const char*>& scenes : {std::vector<const char*>{"Menu", "Chapters"}, std::vector<const char*>{"Level1", "Level2"}})
        {
            mr::Ref<LevelGroup> group = mr::New<LevelGroup>();
            for (const char* scene : scenes)
            {
                EntryRef entry = mr::New<SceneEntry>();
                entry->sceneName = mr::String::FromUtf8(scene);
                group->levels->Add(entry);
            }
            catalog->groups->Add(group);
        }
        menu = Entry(0, 0);
        level1 = Entry(1, 0);
        level2 = Entry(1, 1);
        SceneEntry::add_CurrentChanged(mr::New<SceneEntry::Handler>(
            mr::FromLambda([](EntryRef entry) { Note("CurrentChanged " + entry->id.ToUtf8()); })));
    }
    void TearDown() override
    {
        OndrelEngine::Object::DestroyImmediate(catalog);
        FlowTest::TearDown();
    }
    EntryRef Entry(int group, int index) { return LevelGroup::Groups()->get_Item(group)->levels->get_Item(index); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            harness.Step(1.0f / 60.0f);
    }
    // Steps frames of 1/60 s until the test holds; the game time then (or -1 after maxFrames).
    template <class F>
    float TimeWhen(F holds, int maxFrames = 200)
    {
        for (int i = 0; i < maxFrames; ++i)
        {
            if (holds())
                return OndrelEngine::Time::get_time();
            harness.Step(1.0f / 60.0f);
        }
        return -1.0f;
    }

public:
    mr::Ref<Brelloq::GameConfig> config;
    mr::Ref<Brelloq::LevelCatalog> catalog;
    EntryRef menu, level1, level2;
};

TEST_F(SceneFlowTest, IdsAndTheMenuPoint)
{
    EXPECT_EQ(menu->id.ToUtf8(), "00.0.Menu");
    EXPECT_EQ(level2->id.ToUtf8(), "01.1.Level2");
    EXPECT_EQ(level2->indexInChapter, 1);
    EXPECT_EQ(SceneEntry::GetFirstEntry(), menu);
    EXPECT_FALSE(SceneEntry::IsAtMenuPoint()) << "no current entry, even in the first build scene";
    SceneEntry::set_Current(level1);
    s_ActiveBuildIndex = 2;
    EXPECT_FALSE(SceneEntry::IsAtMenuPoint());
    s_ActiveBuildIndex = 0;
    EXPECT_TRUE(SceneEntry::IsAtMenuPoint());
    SceneEntry::set_Current(menu);
    s_ActiveBuildIndex = 2;
    EXPECT_TRUE(SceneEntry::IsAtMenuPoint());
}

TEST_F(SceneFlowTest, LoadRefusalsChangeNothingAndALoadWaitsForTheIndicator)
{
    const struct
    {
        const char* name;
        bool loading;
        const char* activeScene;
        bool current;
        LogType type;
        const char* line;
    } refusals[] = {
        {"while loading", true, "Boot", false, LogType_Warning, "SceneEntry: a scene is loading already; not loading 01.0.Level1"},
        {"the active scene", false, "Level1", false, LogType_Error, "SceneEntry: the scene is the active scene already: Level1"},
        {"the current entry", false, "Boot", true, LogType_Log, "SceneEntry: the entry is current already: 01.0.Level1"},
    };
    for (const auto& row : refusals)
    {
        SCOPED_TRACE(row.name);
        SceneEntry::set_IsLoading(row.loading);
        s_ActiveScene = row.activeScene;
        SceneEntry::set_Current(row.current ? level1 : menu);
        harness.Log().Clear();
        level1->Load();
        Frames(3);
        EXPECT_TRUE(TakeCalls().empty());
        EXPECT_EQ(SceneEntry::get_IsLoading(), row.loading);
        EXPECT_EQ(SceneEntry::get_Current(), row.current ? level1 : menu);
        ASSERT_EQ(harness.Log().Entries().size(), 1u);
        EXPECT_EQ(harness.Log().Entries()[0].type, row.type);
        EXPECT_EQ(harness.Log().Entries()[0].message, row.line);
    }
    // A load: the indicator's step runs first (its body takes 3 frames), then the single-mode
    // load, the unused assets, the current-changed event.
    SceneEntry::set_IsLoading(false);
    SceneEntry::set_Current(menu);
    s_ActiveScene = "Menu";
    GameObject& indicatorObject = harness.NewGameObject("Indicator");
    Add<Brelloq::ActivationIndicator>(indicatorObject)->indicator = Add<GameFixture::StepProbe>(indicatorObject);
    mr::Cast<GameFixture::StepProbe>(mr::Ref<mr::Object>(Brelloq::ActivationIndicator::LockedSingletonInstance()->indicator))->bodyFrames = 3;
    TakeCalls();
    level1->Load();
    EXPECT_EQ(SceneEntry::get_Current(), level1);
    EXPECT_TRUE(SceneEntry::get_IsLoading());
    Frames(2);
    EXPECT_TRUE(TakeCalls().empty()) << "waiting for the indicator";
    Frames(8);
    EXPECT_EQ(TakeCalls(), (Calls{"LoadSceneAsync Level1 single", "UnloadUnusedAssets", "CurrentChanged 01.0.Level1"}));
    EXPECT_TRUE(SceneEntry::get_IsLoading()) << "until the new scene begins";
    // A second load while this one is under way is refused.
    level2->Load();
    EXPECT_EQ(CountLog("a scene is loading already"), 1);
}

// A scene the engine refuses (not in the build): an error, the flow is not left loading, and the
// current entry is the previous one again, so the next load goes ahead.
TEST_F(SceneFlowTest, ARefusedSceneLoadLeavesTheFlowAsItWas)
{
    SceneEntry::set_Current(menu);
    s_ActiveScene = "Menu";
    s_RefuseLoads = true;
    level1->Load();
    Frames(3);
    EXPECT_EQ(CountLog("SceneEntry: the engine cannot load the scene Level1"), 1);
    EXPECT_FALSE(SceneEntry::get_IsLoading());
    EXPECT_EQ(SceneEntry::get_Current(), menu);
    s_RefuseLoads = false;
    TakeCalls();
    level1->Load();
    Frames(3);
    EXPECT_EQ(TakeCalls(), (Calls{"LoadSceneAsync Level1 single", "UnloadUnusedAssets", "CurrentChanged 01.0.Level1"}));
    // An entry without a scene name is refused with an error.
    SceneEntry::set_IsLoading(false);
    mr::New<SceneEntry>()->Load();
    EXPECT_EQ(CountLog("SceneEntry: the entry names no scene"), 1);
}

TEST_F(SceneFlowTest, BeginLocksForTheStartDelayReportsPlayedLevelsAndRemembersThem)
{
    harness.UseTimeManager();
    Frames(3);
    const struct
    {
        const char* name;
        EntryRef SceneFlowTest::*entry;
        bool played;
        float delay;
        const char* report; // "" for none
        const char* remembered;
    } rows[] = {
        {"a new level", &SceneFlowTest::level1, false, 0.5f, "", "01.0.Level1"},
        {"a played level", &SceneFlowTest::level2, true, 0.5f, "Design Level:Begin:Level01.1.Level2", "01.1.Level2"},
        {"the played menu", &SceneFlowTest::menu, true, 0.5f, "", "01.1.Level2"},
        {"a NaN delay counts as 0", &SceneFlowTest::level1, false, std::numeric_limits<float>::quiet_NaN(), "", "01.0.Level1"},
        {"a negative delay counts as 0", &SceneFlowTest::level1, false, -3.0f, "", "01.0.Level1"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EntryRef entry = this->*row.entry;
        SceneEntry::PlayedFlags()->SetFlag(entry->id, row.played);
        config->sceneStartDelay = row.delay;
        SceneEntry::set_Current(entry);
        SceneEntry::set_IsLoading(true);
        TakeCalls();
        const float begun = OndrelEngine::Time::get_time();
        SceneEntry::OnSceneStarted();
        EXPECT_FLOAT_EQ(entry->startTime, begun);
        EXPECT_FALSE(Brelloq::AppFlowManager::IsInteractionEnabled());
        EXPECT_EQ(TakeCalls(), row.report[0] ? Calls{row.report} : Calls{});
        EXPECT_EQ(SceneEntry::GetLastPlayedId().ToUtf8(), row.remembered);
        const float ended = TimeWhen([] { return !SceneEntry::get_IsLoading(); });
        const float delay = std::isnan(row.delay) || row.delay < 0.0f ? 0.0f : row.delay;
        EXPECT_GE(ended - begun, delay);
        EXPECT_LT(ended - begun, delay + 0.05f);
        EXPECT_TRUE(Brelloq::AppFlowManager::IsInteractionEnabled());
        EXPECT_EQ(Brelloq::AppFlowManager::S().disabledCount, 0);
    }
}

// Complete: the report (only the first time in release mode), the played flag, the lock, and the
// next entry after the delay (none after the first menu scene); the chapter's last entry goes to
// the chapter's completion, which opens the next chapter and returns to the menu. The lock the
// completion took is given back once the next entry has begun.
TEST_F(SceneFlowTest, CompleteTimelines)
{
    harness.UseTimeManager();
    Frames(3);
    auto begin = [this](EntryRef entry, const char* scene) {
        SceneEntry::set_Current(entry);
        s_ActiveScene = scene;
        SceneEntry::OnSceneStarted();
        TimeWhen([] { return !SceneEntry::get_IsLoading(); });
        TakeCalls();
    };
    begin(level1, "Level1");
    Frames(30);
    const float completed = OndrelEngine::Time::get_time();
    level1->Complete();
    EXPECT_EQ(TakeCalls(), (Calls{"Design Level:Complete01.0.Level1 1"}));
    EXPECT_TRUE(level1->WasPlayed());
    EXPECT_LT(level1->startTime, 0.0f);
    EXPECT_FALSE(Brelloq::AppFlowManager::IsInteractionEnabled());
    const float loaded = TimeWhen([] { return SceneEntry::get_Current() != nullptr && SceneEntry::get_IsLoading(); });
    EXPECT_GE(loaded - completed, 0.5f);
    EXPECT_LT(loaded - completed, 0.55f);
    Frames(2);
    EXPECT_EQ(TakeCalls(), (Calls{"LoadSceneAsync Level2 single", "UnloadUnusedAssets", "CurrentChanged 01.1.Level2"}));
    // The next scene begins; its lock and the completion's are both given back after the delay.
    begin(level2, "Level2");
    EXPECT_TRUE(Brelloq::AppFlowManager::IsInteractionEnabled());
    EXPECT_EQ(Brelloq::AppFlowManager::S().disabledCount, 0);
    // A second completion of a played entry in release mode is not reported; the chapter's last
    // entry would open chapter 2, which the catalogue lacks: nothing is flagged, it goes to the menu.
    SceneEntry::PlayedFlags()->SetFlag(level2->id, true);
    level2->Complete();
    EXPECT_TRUE(TakeCalls().empty());
    TimeWhen([] { return SceneEntry::get_Current() != nullptr && SceneEntry::get_Current()->sceneName.ToUtf8() == "Menu"; });
    Frames(2);
    EXPECT_EQ(TakeCalls(), (Calls{"LoadSceneAsync Menu single", "UnloadUnusedAssets", "CurrentChanged 00.0.Menu"}));
    EXPECT_FALSE(LevelGroup::IsUnlocked(2));
    // From the first menu scene the next entry follows at once, unreported (a menu entry).
    begin(menu, "Menu");
    menu->Complete();
    EXPECT_TRUE(TakeCalls().empty());
    const float menuDone = OndrelEngine::Time::get_time();
    const float next = TimeWhen([] { return SceneEntry::get_IsLoading(); });
    EXPECT_LT(next - menuDone, 0.05f);
    Frames(2);
    EXPECT_EQ(TakeCalls(), (Calls{"LoadSceneAsync Chapters single", "UnloadUnusedAssets", "CurrentChanged 00.1.Chapters"}));
    // In a debug build a played entry is reported again.
    config->releaseMode = false;
    begin(level2, "Level2");
    level2->Complete();
    EXPECT_EQ(TakeCalls().size(), 1u);
    // An entry begun at game time 0 completes (-1 alone marks one that is not running).
    SceneEntry::set_IsLoading(false);
    level1->startTime = 0.0f;
    TakeCalls();
    level1->Complete();
    EXPECT_EQ(TakeCalls().size(), 1u);
    EXPECT_LT(level1->startTime, 0.0f);
    level1->Complete();
    EXPECT_TRUE(TakeCalls().empty()) << "not running: nothing";
}

class SceneClockTest : public SceneFlowTest
{
protected:
    static inline float s_Time = 0.0f;
    FakeInternalCall time{"OndrelEngine.Time::get_time", +[]() { return s_Time; }};
};

TEST_F(SceneClockTest, ElapsedSecondsRoundHalvesToEvenAfterClamping)
{
    const struct
    {
        float start;
        float now;
        int32_t seconds;
    } rows[] = {
        {10.0f, 12.5f, 2}, {10.0f, 13.5f, 4}, {10.0f, 9.0f, 0}, {-1e30f, 1.0f, std::numeric_limits<int32_t>::max()},
        {0.0f, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& row : rows)
    {
        level1->startTime = row.start;
        s_Time = row.now;
        EXPECT_EQ(level1->GetElapsedSeconds(), row.seconds) << row.start << " " << row.now;
    }
}

// Cloud data that names another last entry moves the player there within 4 seconds of the scene's
// start, not later; either way the chapters open up to the cloud's highest.
TEST_F(SceneClockTest, CloudDataMovesThePlayerOnlyEarlyInTheScene)
{
    const struct
    {
        float elapsed;
        const char* cloudLast;
        bool moves;
    } rows[] = {{3.0f, "01.1.Level2", true}, {5.0f, "01.1.Level2", false}, {3.0f, "01.0.Level1", false}, {3.0f, "09.9.Nowhere", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.elapsed) + " " + row.cloudLast);
        FlowTestSupport::ResetFlowStatics();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
        Brelloq::CloudSyncController::LockedSingletonInstance()->backend = mr::New<Brelloq::CloudBackend>();
        LevelGroup::InitProgress();
        // The cloud's copy arrived (the least backend keeps it in the shared preference).
        SceneEntry::S().lastPlayedCloud->set_Value(mr::String::FromUtf8(row.cloudLast));
        s_ActiveScene = "Level1";
        SceneEntry::set_Current(level1);
        SceneEntry::set_IsLoading(true);
        s_Time = 100.0f;
        level1->startTime = 100.0f - row.elapsed;
        LevelGroup::S().progressValue->set_Value(2);
        TakeCalls();
        Brelloq::CloudSyncController::GetCurrent()->RaiseReady();
        EXPECT_TRUE(SceneEntry::S().useCloudLastPlayed);
        EXPECT_EQ(SceneEntry::GetLastPlayedId().ToUtf8(), row.cloudLast);
        EXPECT_TRUE(LevelGroup::IsUnlocked(2));
        Frames(3);
        const Calls calls = TakeCalls();
        EXPECT_EQ(!calls.empty() && calls[0] == "LoadSceneAsync Level2 single", row.moves);
        EXPECT_EQ(SceneEntry::get_Current(), row.moves ? level2 : level1);
    }
}

TEST_F(SceneClockTest, LeaveReportsNameTheTopScreenOnTheMenuAndUncompletedLevelsOnly)
{
    SceneEntry::ReportLeave();
    EXPECT_TRUE(TakeCalls().empty()) << "no current entry";
    SceneEntry::set_Current(menu);
    SceneEntry::ReportLeave();
    EXPECT_EQ(TakeCalls(), (Calls{"Design Level:Leave:(no screen)"}));
    GameObject& home = harness.NewGameObject("Home");
    mr::Ref<Brelloq::UiScreenManager> screen = Add<Brelloq::UiScreenManager>(home);
    Brelloq::UiScreenManager::S().openScreens->Add(screen);
    SceneEntry::ReportLeave();
    EXPECT_EQ(TakeCalls(), (Calls{"Design Level:Leave:Home"}));
    SceneEntry::set_Current(level1);
    SceneEntry::ReportLeave();
    EXPECT_EQ(TakeCalls(), (Calls{"Design Level:Leave:Level01.0.Level1"}));
    SceneEntry::PlayedFlags()->SetFlag(level1->id, true);
    SceneEntry::ReportLeave();
    EXPECT_TRUE(TakeCalls().empty()) << "a completed entry gives no report";
    // Without a current entry, completing is an error; an unknown chapter is the catalogue's error.
    SceneEntry::set_Current(nullptr);
    SceneEntry::CompleteCurrent();
    EXPECT_EQ(CountLog("there is no current entry to complete"), 1);
    LevelGroup::OpenGroup(7);
    EXPECT_EQ(CountLog("LevelGroup: there is no group 7"), 1);
}
} // namespace
