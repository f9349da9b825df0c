// A script reaching Game Center through the internal calls, run by the script harness frame by
// frame with the Game Center pump, against the local service and without the kit: it logs every
// answer it gets, in order, and nothing else is logged.
#include "Tests/PlatformDependent/iPhonePlayer/GameCenter/GameCenterTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Support/Managed/GameCenterFixture/GameCenterFixture.h"

namespace
{
// Plays one simulated second, 60 frames, with the probe script on a fresh object and returns the
// log as lines. The frame count is fixed, so a conversation that needed more frames would come
// back cut short and fail the caller's exact comparison.
std::vector<std::string> RunProbe(ScriptHarness::Harness& harness, const std::shared_ptr<LocalGameKit>& kit)
{
    GameObject& probe = harness.NewGameObject("Probe");
    harness.AddScript<GameCenterFixture::GameCenterProbe>(probe);
    for (int frame = 0; frame < 60; ++frame)
    {
        // The script runs first, then the kit finishes what was asked of it, then the pump hands
        // answers over. With this order a request made in a frame can be answered before the next
        // one, however slowly the kit's own work runs.
        harness.Step(1.0f / 60.0f);
        if (kit)
            kit->WaitUntilIdle();
        DispatchQueuedGameCenterCallback();
    }
    std::vector<std::string> lines;
    // Anything but a plain log message gets a prefix, so a warning or an error also breaks the
    // comparison.
    for (const ScriptingTestHarness::LogEntryCapture::Entry& entry : harness.Log().Entries())
        lines.push_back((entry.type == LogType_Log ? "" : "problem: ") + entry.message);
    return lines;
}
} // namespace

TEST_F(GameCenterTest, AScriptSignsInLoadsFriendsReportsAndLoadsALeaderboard)
{
    // The local player starts without a score. The 1200 expected below comes from the script's own
    // report, which makes two scores and puts it at rank 1, above Ash's 900.
    UseLocal(R"({"localPlayer": {"playerID": "G:1", "alias": "Wren", "signIn": "screen", "photo": ")" + GameCenterPhoto(4, 4) + R"("},
      "players": [{"playerID": "G:2", "alias": "Ash", "photo": ")" +
             GameCenterPhoto(2, 2) + R"("}], "friends": ["G:2"],
      "achievements": [{"identifier": "lantern-lit", "percentComplete": 20}],
      "leaderboards": [{"identifier": "harbour", "title": "Harbour"}],
      "scores": [{"leaderboard": "harbour", "playerID": "G:2", "value": 900, "date": 1700000000}]})");
    EXPECT_EQ(RunProbe(*harness, kit), (std::vector<std::string>{"GameCenterProbe: signing in", "GameCenterProbe: signed in as Wren",
                                           "GameCenterProbe: friend 0 Ash", "GameCenterProbe: friends loaded 1", "GameCenterProbe: progress reported 1",
                                           "GameCenterProbe: score reported 1", "GameCenterProbe: leaderboard scores 2",
                                           "GameCenterProbe: local score 1200 rank 1", "GameCenterProbe: leaderboard title Harbour",
                                           "GameCenterProbe: leaderboard loaded 1"}));
    EXPECT_EQ(kit->TakeRecords(), (std::vector<std::string>{"present sign-in", "dismiss sign-in", "report achievement lantern-lit 60",
                                      "report score harbour 1200"}));
}

TEST_F(GameCenterTest, WithoutTheKitTheScriptHearsOnlyThatItIsNotSupported)
{
    UseAbsent();
    // With a null kit, RunProbe skips the wait and just steps and pumps.
    EXPECT_EQ(RunProbe(*harness, nullptr),
        (std::vector<std::string>{"GameCenterProbe: signing in", "GameCenterProbe: not signed in: GameCenter is not supported"}));
}
