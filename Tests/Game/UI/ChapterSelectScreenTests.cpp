// The chapter map over a four-group catalogue on the game clock, with recording state probes as
// chapter items, a decoration and a lock: the first start, a newly unlocked chapter revealed at
// 3 s while the other unlocked chapters stay off, the decorations' and locks' delay windows, the
// companion told about the last chapter before its trigger, a selected chapter outside the
// item list, and the guide placed on the selected chapter's piece.
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Scenes/LevelGroup.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/Util/LiveObjects.h"
#include "Game/UI/ChapterSelectScreen.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/App/FlowTestSupport.h"
#include "Tests/Support/Managed/GameFixture/FlowFixture.h"
#include "Tests/Support/Managed/GameFixture/WalkerFixture.h"

namespace
{
using Brelloq::ChapterSelectScreen;
using Brelloq::LevelGroup;
using Calls = std::vector<std::string>;
using FlowTestSupport::TakeCalls;

class ChapterMapTest : public FlowTestSupport::FlowTest
{
protected:
    static constexpr float kFrame = 0.1f;

    void SetUp() override
    {
        FlowTest::SetUp();
        LoadConfig();
        harness.UseTimeManager();
        harness.Step(kFrame);
        harness.Step(kFrame);
        harness.AddScript<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"), false);
        Brelloq::CloudSyncController::EnsureInstance(false);
        catalog = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::LevelCatalog>();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
        for (const char* scene : {"Menu", "Level1", "Level2", "Level3"})
        {
            mr::Ref<LevelGroup> group = mr::New<LevelGroup>();
            mr::Ref<Brelloq::SceneEntry> entry = mr::New<Brelloq::SceneEntry>();
            entry->sceneName = mr::String::FromUtf8(scene);
            group->levels->Add(entry);
            catalog->groups->Add(group);
        }
        LevelGroup::InitProgress();
        ChapterSelectScreen::S().selectedChapter = nullptr;

        GameObject& mapObject = harness.NewGameObject("Map");
        map = Add<ChapterSelectScreen>(mapObject);
        companion = Add<Brelloq::ChapterCompanion>(mapObject);
        map->chapterItems->Add(nullptr); // the menu chapter has no item
        for (const char* name : {"Chapter1", "Chapter2", "Chapter3"})
            map->chapterItems->Add(Add<GameFixture::StateProbe>(harness.NewGameObject(name)));
        mr::Ref<Brelloq::ChapterDecoration> decoration = mr::New<Brelloq::ChapterDecoration>();
        decoration->behaviour = Add<GameFixture::StateProbe>(harness.NewGameObject("Deco"));
        map->decorations->Add(decoration);
        GameObject& lockObject = harness.NewGameObject("LockObj");
        Add<GameFixture::StateProbe>(lockObject);
        GameObject& lockShow = harness.NewGameObject("LockShow");
        lockShow.QueryTransform()->SetParent(lockObject.QueryTransform());
        mr::Ref<Brelloq::ChapterLock> lock = mr::New<Brelloq::ChapterLock>();
        lock->behaviour = Add<GameFixture::StateProbe>(lockShow);
        lock->chapterIndex = 1;
        lock->chapters->Add(1);
        map->chapterLocks->Add(lock);
        map->moveWalker = false;
        harness.Step(kFrame); // start
        TakeCalls();
    }
    void TearDown() override
    {
        ChapterSelectScreen::S().selectedChapter = nullptr;
        OndrelEngine::Object::DestroyImmediate(catalog);
        FlowTest::TearDown();
    }

    // The notes of the next `seconds`, each as "<time> <note>" with the time since the call.
    Calls Timeline(float seconds)
    {
        Calls timeline;
        const float start = OndrelEngine::Time::get_time();
        for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame)
        {
            harness.Step(kFrame);
            for (const std::string& call : TakeCalls())
            {
                char at[16];
                std::snprintf(at, sizeof at, "%.1f ", OndrelEngine::Time::get_time() - start);
                timeline.push_back(at + call);
            }
        }
        return timeline;
    }
    static float TimeOf(const Calls& timeline, const std::string& note)
    {
        for (const std::string& line : timeline)
            if (line.substr(line.find(' ') + 1) == note)
                return std::stof(line.substr(0, line.find(' ')));
        return -1.0f;
    }

    mr::Ref<Brelloq::LevelCatalog> catalog;
    mr::Ref<ChapterSelectScreen> map;
    mr::Ref<Brelloq::ChapterCompanion> companion;
};

TEST_F(ChapterMapTest, ANewlyUnlockedChapterIsRevealedAndTheRestAnimateInTheirWindows)
{
    for (int i = 0; i <= 3; ++i)
        LevelGroup::SetUnlocked(i);
    LevelGroup::StaticsStorage().lastUnlocked = 2;
    TakeCalls();
    map->Refresh();
    EXPECT_EQ(TakeCalls(), (Calls{"Chapter1.State true", "Chapter3.State false"}))
        << "the selected chapter on, the other unlocked one off while a reveal is pending";
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(map->chapterItems->get_Item(i)->get_IsRunning()) << "completed at once, or not started: " << i;
    EXPECT_EQ(ChapterSelectScreen::SelectedChapter()->get_Value(), 1) << "first start";
    EXPECT_EQ(LevelGroup::get_LastUnlocked(), 0) << "the reveal is taken";
    EXPECT_FALSE(companion->lastChapterSelected);

    Calls timeline = Timeline(5.0f);
    const float reveal = TimeOf(timeline, "Chapter2.State true");
    EXPECT_GE(reveal, 2.9f);
    EXPECT_LE(reveal, 3.2f);
    const float decoration = TimeOf(timeline, "Deco.State false");
    EXPECT_GE(decoration, 0.5f);
    EXPECT_LE(decoration, 1.7f);
    EXPECT_GE(TimeOf(timeline, "LockShow.State true"), 0.5f) << "the lock's own state, after the decorations' delay";
    const float lock = TimeOf(timeline, "LockObj.State false");
    EXPECT_GE(lock, 3.5f) << "chapter 2 is unlocked, so the lock opens";
    EXPECT_LE(lock, 4.7f);
    EXPECT_TRUE(companion->get_State()) << "triggered at 1 s";
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(ChapterMapTest, TheLastChapterFlagAndASelectionOutsideTheItems)
{
    LevelGroup::SetUnlocked(1);
    ChapterSelectScreen::SelectedChapter()->set_Value(3);
    map->Refresh();
    EXPECT_TRUE(companion->lastChapterSelected) << "set before the trigger at 1 s";
    EXPECT_FALSE(companion->get_State());
    Calls calls = TakeCalls();
    EXPECT_EQ(calls, (Calls{"Chapter1.State true", "Chapter2.State false", "Chapter3.State true"})) << "unlocked or selected, no reveal pending";
    Timeline(1.2f);
    EXPECT_TRUE(companion->get_State());

    map->moveWalker = true;
    ChapterSelectScreen::SelectedChapter()->set_Value(9);
    map->Refresh();
    Timeline(2.5f);
    EXPECT_EQ(CountLog("ChapterSelectScreen: no chapter item for the selected chapter 9"), 1) << "the guide stays where it is";
}

// Each chapter item holds its piece and a marker; the guide (the flow's only walker, in mode 0)
// stands nowhere at first. It is attached to the selected chapter's piece at 2.0 s, not again when
// it already stands there, and not at all while moveWalker is clear. The marker of the selected
// chapter may activate only while a reveal is pending.
TEST_F(ChapterMapTest, TheGuideIsPlacedOnTheSelectedChaptersPiece)
{
    std::vector<mr::Ref<Brelloq::ConnectablePiece>> pieces{nullptr};
    std::vector<mr::Ref<Brelloq::GameBehaviourBase>> markers{nullptr};
    for (int i = 1; i <= 3; ++i)
    {
        mr::Ref<OndrelEngine::Transform> item = map->chapterItems->get_Item(i)->get_transform();
        GameObject& pieceObject = harness.NewGameObject(("Piece" + std::to_string(i)).c_str());
        pieceObject.QueryTransform()->SetParent(static_cast<GameObject*>(GameTestSupport::NativeOf(item->get_gameObject()))->QueryTransform());
        pieces.push_back(Add<Brelloq::ConnectablePiece>(pieceObject));
        GameObject& markerObject = harness.NewGameObject("Marker");
        markerObject.QueryTransform()->SetParent(pieceObject.QueryTransform()->GetParent());
        markers.push_back(Add<GameFixture::StateProbe>(markerObject));
        markers.back()->activationEnabled = true;
    }
    mr::Ref<GameFixture::RecordingWalker> guide = Add<GameFixture::RecordingWalker>(harness.NewGameObject("Guide"));
    mr::Ref<Brelloq::AppFlowManager> flow = Brelloq::AppFlowManager::LockedSingletonInstance();
    flow->items = mr::Array<mr::Ref<Brelloq::WaypointWalker>>::New(1);
    flow->items[0] = guide;
    map->moveWalker = true;
    LevelGroup::SetUnlocked(1);
    LevelGroup::SetUnlocked(2);
    ChapterSelectScreen::SelectedChapter()->set_Value(2);

    map->Refresh();
    Timeline(1.9f);
    EXPECT_FALSE(Brelloq::IsLive(guide->get_CurrentPiece())) << "not before the walker delay";
    Timeline(0.3f);
    EXPECT_EQ(guide->get_CurrentPiece(), pieces[2]) << "attached at 2.0 s";
    EXPECT_FALSE(markers[2]->activationEnabled) << "no reveal pending";
    EXPECT_TRUE(markers[1]->activationEnabled) << "only the selected chapter's marker";

    // Already there: no second attach (which would put the guide back onto the piece).
    guide->get_transform()->set_position(OndrelEngine::Vector3(5.0f, 6.0f, 7.0f));
    LevelGroup::StaticsStorage().lastUnlocked = 3;
    map->Refresh();
    Timeline(2.5f);
    EXPECT_EQ(guide->get_CurrentPiece(), pieces[2]);
    EXPECT_EQ(guide->get_transform()->get_position(), OndrelEngine::Vector3(5.0f, 6.0f, 7.0f)) << "left where it stands";
    EXPECT_TRUE(markers[2]->activationEnabled) << "a reveal is pending";

    // moveWalker clear: the guide is not touched, whatever is selected.
    map->moveWalker = false;
    ChapterSelectScreen::SelectedChapter()->set_Value(1);
    map->Refresh();
    Timeline(2.5f);
    EXPECT_EQ(guide->get_CurrentPiece(), pieces[2]);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}
} // namespace
