// Achievements and leaderboards over the local game-centre service: the local checks before a
// request goes out (with what reached the service recorded), two unlocks answered by one
// completion, the not-signed-in answers, the layer's own progress check, a total of 0, and the
// reconciliation after a sign-in (unknown identifiers skipped, local progress sent up).
#include <thread>

#include "Tests/Game/Online/OnlineTestSupport.h"

#include "Game/Online/GameLeaderboard.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace GameAchievementTests
{
using namespace Brelloq;
using OnlineTestSupport::OnlineTest;
using OnlineTestSupport::Recording;

// harbour_found starts at 80 on the service. The other achievements have no entry there, so
// lantern_lit, tower_climbed and bridge_crossed start without progress.
const char* const kState = R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"},
  "achievements": [{"identifier": "brelloq.harbour_found", "percentComplete": 80}],
  "leaderboards": [{"identifier": "harbour", "title": "Harbour"}]})";

class GameAchievementTest : public OnlineTest
{
protected:
    // A test that needs another service state calls UseLocal again before it signs in, as the
    // reconciliation test does.
    void SetUp() override
    {
        OnlineTest::SetUp();
        UseLocal(kState);
    }
    std::vector<std::string> heard;
};

// The rows run in order on the same three objects and build on each other: lantern_lit goes from
// hidden to revealed, then to 40, then to 100. Moving or dropping a row changes what later rows
// must expect. A local refusal still calls the callback, with its message, but leaves no record at
// the service.
TEST_F(GameAchievementTest, RequestsAreCheckedLocallyBeforeTheyGoOut)
{
    SignInLocally();
    mr::Ref<GameAchievement> lantern = AchievementCatalog::get_LanternLit();
    mr::Ref<GameAchievement> tower = AchievementCatalog::get_TowerClimbed();
    mr::Ref<GameAchievement> bridge = AchievementCatalog::get_BridgeCrossed();
    struct Row
    {
        const char* name;
        std::function<void()> request;
        std::vector<std::string> heard;
        std::vector<std::string> reported;
    };
    // A heard line is the tag, the flag and the error text, so a success ends in a blank, as in "r
    // true ". Of the percentages, 150 is cut to 100 before it is sent, and 1 out of 4 is sent as
    // 25.
    const Row rows[] = {
        {"Increment(0) on a hidden one reveals it", [&] { lantern->Increment(0.0, Recording(heard, "r")); }, {"r true "},
            {"report achievement brelloq.lantern_lit 0"}},
        {"Reveal of a revealed one fails locally", [&] { lantern->Reveal(Recording(heard, "r")); },
            {"r false Achievement brelloq.lantern_lit is already revealed"}, {}},
        {"Increment(40)", [&] { lantern->Increment(40.0, Recording(heard, "i")); }, {"i true "}, {"report achievement brelloq.lantern_lit 40"}},
        {"Increment(30) after 40 fails locally", [&] { lantern->Increment(30.0, Recording(heard, "i")); },
            {"i false Achievement brelloq.lantern_lit (brelloq.lantern_lit): 30% does not raise its progress of 40%"}, {}},
        {"Increment(150) unlocks", [&] { lantern->Increment(150.0, Recording(heard, "i")); }, {"i true "},
            {"report achievement brelloq.lantern_lit 100"}},
        {"a second Unlock fails locally", [&] { lantern->Unlock(Recording(heard, "u")); },
            {"u false Achievement brelloq.lantern_lit is already unlocked"}, {}},
        {"a total of 0 fails locally, logged", [&] { tower->Increment(3.0, 0.0, Recording(heard, "t")); },
            {"t false Achievement brelloq.tower_climbed (brelloq.tower_climbed): a progress of 3 out of 0 is no percentage; nothing is reported"}, {}},
        {"current of total", [&] { bridge->Increment(1.0, 4.0, Recording(heard, "b")); }, {"b true "},
            {"report achievement brelloq.bridge_crossed 25"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        heard.clear();
        row.request();
        // Answers from the service arrive later, so the checks must wait for this.
        Settle();
        EXPECT_EQ(heard, row.heard);
        // KitRecords gives only what has come in since it was last asked, so reading it here also
        // empties it for the next row.
        EXPECT_EQ(KitRecords(), row.reported);
    }
    EXPECT_TRUE(lantern->get_IsUnlocked());
    EXPECT_FALSE(lantern->get_IsHidden());
    EXPECT_EQ(lantern->get_Progress(), 100.0);
    EXPECT_EQ(bridge->get_Progress(), 25.0);
    // The one error belongs to the total of 0. The other local refusals log neither an error nor a
    // warning.
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 0);

    // A negative percent is the one request that raises.
    EXPECT_THROW(tower->Increment(-1.0, Recording(heard, "n")), mr::MirrakExceptionWrapper);
    // The exception comes before anything is sent.
    EXPECT_EQ(KitRecords(), std::vector<std::string>{});
}

TEST_F(GameAchievementTest, TwoUnlocksInFlightBothHearTheFirstCompletion)
{
    SignInLocally();
    // The hold starts only after the sign-in, because a sign-in waits for a completion of its own.
    kit->HoldCompletions(true);
    // The kit answers on its worker; the callers hear it on this (the main) thread.
    const std::thread::id main = std::this_thread::get_id();
    // Starts true and can only fall: a single call on another thread turns it false for good.
    bool onMain = true;
    AchievementCatalog::get_TowerClimbed()->Unlock(mr::New<OperationCallback>(mr::FromLambda([&onMain, main](mr::Ref<OperationResult<bool>>) {
        onMain = onMain && std::this_thread::get_id() == main;
    })));
    AchievementCatalog::get_NightWalk()->Unlock(Recording(heard, "night"));
    AchievementCatalog::get_LongJourney()->Unlock(Recording(heard, "journey"));
    Settle();
    // While the answers are held, neither caller may hear anything; an early line would mean
    // success was reported before the service had confirmed it.
    EXPECT_EQ(heard, std::vector<std::string>{});
    // The kit's answers one at a time (the first report loads the achievements first): the
    // first report answer reaches both callers.
    for (int i = 0; i < 10 && heard.empty(); ++i)
    {
        // One answer is let go per turn, and the loop stops at the first turn in which a callback
        // was heard. If both lines are there at that point, one answer has served both callers.
        // The limit of 10 turns keeps a missing answer from hanging the test.
        kit->ReleaseHeldCompletions(1);
        Settle();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"night true ", "journey true "}));
    EXPECT_TRUE(AchievementCatalog::get_LongJourney()->get_IsUnlocked());
    EXPECT_TRUE(onMain);
    // The second report's own answer finds nobody waiting.
    kit->HoldCompletions(false);
    kit->ReleaseHeldCompletions();
    Settle();
    // Still two lines: the answers released last must not call the same callbacks again.
    EXPECT_EQ(heard.size(), 2u);
}

// Nothing signs in here. The wording of each refusal shows where it was made: the achievement
// object writes "achievement id (id)", the service writes the bare identifier, and the leaderboard
// writes "leaderboard harbour (harbour)".
TEST_F(GameAchievementTest, NotSignedInRequestsFailAndScreensStayShut)
{
    AchievementCatalog::get_FirstLight()->Unlock(Recording(heard, "u"));
    CloudService::get_Achievements()->Unlock(u"brelloq.first_light"_ms, Recording(heard, "s"));
    mr::Ref<GameLeaderboard> board = mr::New<GameLeaderboard>(u"harbour"_ms);
    board->SubmitScore(12, Recording(heard, "score"));
    // ShowOverlay and Show take no callback, so the empty service records below are the only sign
    // that no screen was asked for.
    CloudService::get_Achievements()->ShowOverlay();
    board->Show();
    Settle();
    EXPECT_EQ(heard, (std::vector<std::string>{"u false Not signed in to Game Center: achievement brelloq.first_light (brelloq.first_light)",
                         "s false Not signed in to Game Center: brelloq.first_light",
                         "score false Not signed in to Game Center: leaderboard harbour (harbour)"}));
    EXPECT_EQ(KitRecords(), std::vector<std::string>{});
    // A refused unlock must leave the local state as it was.
    EXPECT_FALSE(AchievementCatalog::get_FirstLight()->get_IsUnlocked());
}

// The call goes straight to the service, not through a GameAchievement, so the refusal of 50
// against 80 carries the service's general message and names no percentage. In the first test the
// achievement object refuses by itself and gives both numbers.
TEST_F(GameAchievementTest, TheServiceAsksTheLayerWhichRefusesALowerProgressWithoutARequest)
{
    SignInLocally();
    // The service makes no local check; the layer's progress cache answers false without
    // contacting the service.
    CloudService::get_Achievements()->Increment(u"brelloq.harbour_found"_ms, Recording(heard, "50 over 80"), 50.0);
    Settle();
    EXPECT_EQ(heard, std::vector<std::string>{"50 over 80 false Game Center could not increment the achievement brelloq.harbour_found"});
    EXPECT_EQ(KitRecords(), std::vector<std::string>{});
    mr::Ref<GameLeaderboard> board = mr::New<GameLeaderboard>(u"harbour"_ms);
    heard.clear();
    board->SubmitScore(12, Recording(heard, "score"));
    Settle();
    EXPECT_EQ(heard, std::vector<std::string>{"score true "});
    EXPECT_EQ(KitRecords(), std::vector<std::string>{"report score harbour 12"});
    // No Settle follows Show: the presentation is on record by the time Show returns.
    board->Show();
    EXPECT_EQ(KitRecords(), std::vector<std::string>{"present leaderboards harbour scope 2"});
}

// Each of the four entries stands for one case: an identifier the game does not know, a progress
// to take over (80), a finished achievement, and one where the device is ahead (60 against 30).
TEST_F(GameAchievementTest, ReconciliationTakesThePlatformsStatesAndSkipsUnknownOnes)
{
    UseLocal(R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"},
      "achievements": [{"identifier": "not.in.the.game", "percentComplete": 70},
                       {"identifier": "brelloq.harbour_found", "percentComplete": 80, "hidden": false},
                       {"identifier": "brelloq.first_light", "percentComplete": 100},
                       {"identifier": "brelloq.night_walk", "percentComplete": 30}]})");
    // Progress made on this device while signed out.
    AchievementCatalog::get_NightWalk()->progress = 60.0;
    std::vector<std::string> signedIn;
    // The false leaves out the automatic cloud load, so the checks below see only the effect of
    // the reconciliation.
    CloudService::SignIn(false, mr::New<System::Action<bool>>(mr::FromLambda([&signedIn](bool ok) { signedIn.push_back(ok ? "in" : "out"); })));
    Settle();
    EXPECT_EQ(signedIn, std::vector<std::string>{"in"});
    mr::Ref<GameAchievement> harbour = AchievementCatalog::get_HarbourFound();
    EXPECT_EQ(harbour->get_Progress(), 80.0);
    EXPECT_FALSE(harbour->get_IsHidden());
    EXPECT_FALSE(harbour->get_IsUnlocked());
    // The kit reports 100 % as completed, which the state takes.
    EXPECT_TRUE(AchievementCatalog::get_FirstLight()->get_IsUnlocked());
    // Only night_walk is sent, as 60 is above the service's 30. The 80 of harbour_found came from
    // the service and is not sent back.
    EXPECT_EQ(KitRecords(), std::vector<std::string>{"report achievement brelloq.night_walk 60"});
    // The unknown identifier is passed over without a log line.
    EXPECT_EQ(CountLogOfType(LogType_Error) + CountLogOfType(LogType_Warning), 0);
}

TEST_F(GameAchievementTest, WithoutGameServicesRequestsSucceedAtOnceAndLoadsListTheCatalogue)
{
    // Writes the null services straight into the registry. The kit from SetUp stays installed, so
    // its empty records at the end show that no request got past them.
    GameServicesRegistry::StaticsStorage().achievements = mr::New<NullAchievements>();
    GameServicesRegistry::StaticsStorage().leaderboards = mr::New<NullLeaderboards>();
    AchievementCatalog::get_FirstLight()->Unlock(Recording(heard, "u"));
    CloudService::get_Achievements()->Unlock(mr::String::Empty(), Recording(heard, "empty"));
    // No Settle comes before this check: the null service calls back before the request returns.
    // An empty identifier is refused even here.
    EXPECT_EQ(heard, (std::vector<std::string>{"u true ", "empty false No achievement identifier was given to unlock"}));
    // The -1 tells a callback that never ran from one that was given an empty list.
    int32_t states = -1;
    CloudService::get_Achievements()->LoadStates(mr::New<OndrelEngine::SocialPlatforms::AchievementsCallback>(
        mr::FromLambda([&states](OndrelEngine::SocialPlatforms::AchievementArray all) { states = all.get_Length(); })));
    EXPECT_EQ(states, 8);
    CloudService::get_Leaderboards()->Show(u"harbour"_ms);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 1);
    EXPECT_EQ(KitRecords(), std::vector<std::string>{});
}
} // namespace GameAchievementTests
