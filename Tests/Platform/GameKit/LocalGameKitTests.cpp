// The game-centre kit stand-in: the framework's presence, the local service's state file (bad
// kinds, write-back across runs, a file that could not be read left alone), its worker thread and
// held completions, scripted errors, the sign-in screen and leaderboard queries.
#include <gtest/gtest.h>
#include <cstring>

#include <mutex>
#include <thread>

#include "Platform/Foundation/NSBundle.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/GameKit/LocalGameKit.h"
#include "Tests/Platform/Foundation/NSLogCapture.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/PngBytes.h"

namespace
{
// Encodes a PNG of known size, so a test can decode it again and check the size in its header.
std::string Photo(int width, int height)
{
    const std::vector<uint8_t> png = PngBytes::Gradient(width, height);
    return EncodeBase64(png.data(), png.size());
}

// A state with a local player, two other players (one a friend), an achievement, a leaderboard
// and scores.
std::string StateText(const std::string& extra = "")
{
    // The extra text lands just before the closing brace of the document, so it must start with a
    // comma. The scores rank G:3 (1500), G:2 (900), G:1 (700). G:2 is the one friend, and the
    // leaderboard test depends on that order.
    return R"({
  "localPlayer": {"playerID": "G:1", "alias": "Wren", "underage": true, "photo": ")" +
           Photo(4, 3) + R"("},
  "players": [{"playerID": "G:2", "alias": "Ash", "photo": ")" + Photo(2, 2) + R"("}, {"playerID": "G:3", "alias": "Birch"}],
  "friends": ["G:2"],
  "achievements": [{"identifier": "lantern-lit", "percentComplete": 50, "lastReportedDate": 1700000000}],
  "leaderboards": [{"identifier": "harbour", "title": "Harbour"}],
  "scores": [{"leaderboard": "harbour", "playerID": "G:2", "value": 900, "date": 1700000000},
             {"leaderboard": "harbour", "playerID": "G:3", "value": 1500, "date": 1700000000, "formattedValue": "1,500"},
             {"leaderboard": "harbour", "playerID": "G:1", "value": 700, "date": 1700000000}],
  "unknownMember": {"kept": true})" +
           extra + "\n}\n";
}

// Runs the kit's completions to the end and gives back what a handler wrote.
struct KitOutcome
{
    // Handlers run on the kit's worker thread, so lines and thread are written under this lock.
    // Tests read them without it after WaitUntilIdle, when no handler is left to run.
    std::mutex mutex;
    std::vector<std::string> lines;
    // The thread of the latest handler, compared with the test's own thread to show that
    // completions do not run on the caller.
    std::thread::id thread;
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
        thread = std::this_thread::get_id();
    }
};

std::string ErrorText(NSError* error)
{
    // A null error means success, so the expected lists can hold "ok" beside "error ..." texts.
    return error != nullptr ? "error " + error->LocalizedDescription() : "ok";
}

// Setting a handler is what starts the sign-in, even one that does nothing. Waiting here means
// that the reports a test makes next already have a signed-in player; without one they fail.
std::shared_ptr<LocalGameKit> SignedIn(const std::string& path)
{
    std::shared_ptr<LocalGameKit> kit = LocalGameKit::Open(path);
    kit->LocalPlayer()->SetAuthenticateHandler([](UIViewController*, NSError*) {});
    kit->WaitUntilIdle();
    return kit;
}
} // namespace

TEST(LocalGameKitState, ValuesOfTheWrongKindTakeTheirDefaultsAndAreListed)
{
    struct Case
    {
        const char* text;
        // A part of the first problem listed, which names the member by its path, such as
        // achievements[0].percentComplete.
        const char* problem;
        // False only where the text is not a JSON object as a whole. A bad member inside an object
        // still counts as readable.
        bool readable;
    };
    const Case cases[] = {
        {"", "not JSON", false},
        {R"({"achievements": [{"identifier": "a")", "not JSON", false},
        {"[1, 2]", "the document: not an object", false},
        {R"({"achievements": "lots"})", "achievements: not a list", true},
        {R"({"achievements": [{"identifier": "a", "percentComplete": "half"}]})", "achievements[0].percentComplete: not a number", true},
        {R"({"achievements": [{"identifier": "a", "percentComplete": 250}]})", "achievements[0].percentComplete: outside 0 to 100; clamped", true},
        {R"({"achievements": [{"percentComplete": 5}]})", "achievements[0]: no identifier; left out", true},
        {R"({"players": [{"alias": "x"}]})", "players[0]: no player identifier; left out", true},
        {R"({"players": [{"playerID": "G:2", "photo": "@@@@"}]})", "players[0].photo: not base64", true},
        {R"({"players": [7]})", "players[0]: not an object", true},
        {R"({"friends": ["G:2", 3]})", "friends[1]: not a player identifier", true},
        {R"({"localPlayer": {"playerID": "G:1", "signIn": "maybe"}})", "localPlayer.signIn: not", true},
        {R"({"localPlayer": {"playerID": "G:1", "underage": "yes"}})", "localPlayer.underage: not true or false", true},
        {R"({"scores": [{"leaderboard": "h", "playerID": "p", "value": 1.5}]})", "scores[0].value: not a whole number within 64 bits", true},
        {R"({"errors": {"loadFriends": 3}})", "errors.loadFriends: not a text", true},
        {R"({"api": {"friendPlayers": 1}})", "api.friendPlayers: not true or false", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        // Starts as the opposite of the expected value, so the check below fails if the function
        // leaves it untouched.
        bool readable = !c.readable;
        const LocalGameKitState state = ReadLocalGameKitState(c.text, std::strlen(c.text), problems, &readable);
        // Stops here when the list is empty, because the next line reads its first element.
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems.front().find(c.problem), std::string::npos) << problems.front();
        EXPECT_EQ(readable, c.readable);
        // Nothing bad survives into the state: the clamped progress is the one value kept.
        for (const LocalGameKitAchievement& achievement : state.achievements)
            EXPECT_TRUE(achievement.percentComplete >= 0.0 && achievement.percentComplete <= 100.0);
        // The row with the photo @@@@ keeps its player but must not keep the photo.
        EXPECT_TRUE(state.players.empty() || !state.players.front().photo.present);
    }

    std::vector<std::string> problems;
    const std::string text = StateText();
    const LocalGameKitState state = ReadLocalGameKitState(text.data(), text.size(), problems);
    // The streamed text is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(state.hasLocalPlayer);
    EXPECT_TRUE(state.underage);
    EXPECT_EQ(state.localPlayer.alias, "Wren");
    ASSERT_EQ(state.players.size(), 2u);
    EXPECT_TRUE(state.players[0].photo.present);
    EXPECT_FALSE(state.players[1].photo.present);
    uint32_t width = 0;
    uint32_t height = 0;
    // The fixture's photo was made 4 by 3, so finding that size in the header shows that the bytes
    // came through base64 in order.
    ASSERT_TRUE(ReadPngHeaderSize(state.localPlayer.photo.bytes, width, height));
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 3u);
    EXPECT_EQ(state.scores.size(), 3u);
    EXPECT_EQ(state.scores[1].formattedValue, "1,500");
}

TEST(LocalGameKitState, Base64AndPngHeadersOfBadBytesAreRefused)
{
    std::vector<uint8_t> bytes;
    // In turn: a length that is not a multiple of four, padding before a letter, too much padding,
    // a line break and a character outside the alphabet. Unlike <data> in a property list, this
    // text may not be broken into lines.
    for (const char* bad : {"abc", "ab=c", "a===", "ab\ncd==", "Zm9v!A=="})
        EXPECT_FALSE(DecodeBase64(bad, bytes)) << bad;
    const uint8_t sample[] = {0, 1, 2, 250, 255};
    // Lengths 0 to 5 cover each padding: none for 0 and 3 bytes, two signs for 1 and 4, one sign
    // for 2 and 5.
    for (size_t n = 0; n <= sizeof(sample); ++n)
    {
        ASSERT_TRUE(DecodeBase64(EncodeBase64(sample, n), bytes));
        EXPECT_EQ(bytes, std::vector<uint8_t>(sample, sample + n));
    }
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_FALSE(ReadPngHeaderSize({'G', 'I', 'F', '8', '9', 'a'}, width, height));
    std::vector<uint8_t> png = PngBytes::Gradient(3, 5);
    // In a PNG the width fills bytes 16 to 19 and the height 20 to 23, so 20 bytes hold the width
    // but none of the height.
    png.resize(20);
    EXPECT_FALSE(ReadPngHeaderSize(png, width, height));
}

TEST(GameKitFramework, IsPresentOnlyWhileAServiceIsChosenAndFindsItsClassesByName)
{
    // The service is shared by the whole process, so the test first clears whatever an earlier one
    // may have left.
    SetGameKitService(nullptr);
    EXPECT_FALSE(NSBundle::BundleWithPath(kGameKitFrameworkPath));
    SetGameKitService(LocalGameKit::FromState(LocalGameKitState()));
    NSRef<NSBundle> bundle = NSBundle::BundleWithPath(kGameKitFrameworkPath);
    ASSERT_TRUE(bundle);
    ASSERT_TRUE(bundle->Load());
    for (const char* name : {"GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard", "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"})
        EXPECT_NE(bundle->FunctionPointerForName(name), nullptr) << name;
    EXPECT_EQ(bundle->FunctionPointerForName("GKTurnBasedMatch"), nullptr);
    // A class found while the service was chosen does nothing once it is gone.
    auto* localPlayerClass = static_cast<const GKLocalPlayerClass*>(bundle->FunctionPointerForName("GKLocalPlayer"));
    // The class pointer outlives the service. Calling through it must give an empty player, and
    // clearing the service here also leaves none behind for later tests.
    SetGameKitService(nullptr);
    EXPECT_FALSE(localPlayerClass->localPlayer());
}

TEST(LocalGameKit, ReportsAreWrittenBackSoTheNextRunSeesThem)
{
    TemporaryFolder folder;
    folder.Write("state.json", StateText());
    {
        // This kit lives only within the inner scope, so the run after it has just the file to go
        // by.
        std::shared_ptr<LocalGameKit> kit = SignedIn(folder / "state.json");
        NSRef<GKAchievement> achievement = MakeNSRef<GKAchievement>(GKText("lantern-lit"));
        // Raises the stored 50 to 60, while the second achievement is new to the file. The two
        // reports cover an update and an insertion.
        achievement->SetPercentComplete(60);
        NSRef<GKAchievement> fresh = MakeNSRef<GKAchievement>(GKText("harbour-found"));
        fresh->SetPercentComplete(100);
        KitOutcome outcome;
        kit->ReportAchievements({achievement, fresh}, [&](NSError* error) { outcome.Add("achievements " + ErrorText(error)); });
        NSRef<GKScore> score = MakeNSRef<GKScore>(GKText("harbour"));
        score->SetValue(1200);
        kit->ReportScores({score}, [&](NSError* error) { outcome.Add("score " + ErrorText(error)); });
        // The handlers hold references to outcome, so they must be finished before it is read and
        // before the scope ends.
        kit->WaitUntilIdle();
        EXPECT_EQ(outcome.lines, (std::vector<std::string>{"achievements ok", "score ok"}));
        EXPECT_NE(outcome.thread, std::this_thread::get_id());
        // Records follow the order of the calls, with one entry for each achievement although both
        // went in a single report.
        EXPECT_EQ(kit->TakeRecords(),
            (std::vector<std::string>{"report achievement lantern-lit 60", "report achievement harbour-found 100", "report score harbour 1200"}));
    }
    // The name carries the process id; finding no such file shows that no temporary copy is left
    // beside the state.
    EXPECT_FALSE(folder.Exists("state.json.tmp." + std::to_string(getpid())));
    // The second run: the reports, the photos and the member this build does not know are there.
    std::shared_ptr<LocalGameKit> second = SignedIn(folder / "state.json");
    // The file that the kit wrote itself must read back without a single problem.
    EXPECT_TRUE(second->Problems().empty());
    const LocalGameKitState state = second->State();
    ASSERT_EQ(state.achievements.size(), 2u);
    EXPECT_EQ(state.achievements[0].percentComplete, 60.0);
    // The new achievement follows the stored one and gets a date at the time of the report, later
    // than the fixture's 1700000000.
    EXPECT_GT(state.achievements[1].lastReportedDate, 1700000000.0);
    EXPECT_TRUE(state.localPlayer.photo.present);
    EXPECT_NE(folder.Read("state.json").find("\"unknownMember\""), std::string::npos);
    const auto local = std::find_if(state.scores.begin(), state.scores.end(), [](const LocalGameKitScore& s) { return s.playerID == "G:1"; });
    ASSERT_NE(local, state.scores.end());
    // 1200 beats the stored 700, so the player's entry now holds the new value.
    EXPECT_EQ(local->value, 1200);
    // A reset reaches the file too; a lower score does not replace the best one.
    KitOutcome outcome;
    second->ResetAchievements([&](NSError* error) { outcome.Add(ErrorText(error)); });
    NSRef<GKScore> lower = MakeNSRef<GKScore>(GKText("harbour"));
    lower->SetValue(5);
    second->ReportScores({lower}, [&](NSError* error) { outcome.Add(ErrorText(error)); });
    // The file is opened again just below while this kit is still alive, so the reset and the
    // score must have been written by then.
    second->WaitUntilIdle();
    const LocalGameKitState third = LocalGameKit::Open(folder / "state.json")->State();
    EXPECT_TRUE(third.achievements.empty());
    // Still 1200: the report of 5 was accepted without an error but did not lower the best score.
    EXPECT_EQ(std::find_if(third.scores.begin(), third.scores.end(), [](const LocalGameKitScore& s) { return s.playerID == "G:1"; })->value, 1200);
}

TEST(LocalGameKit, AFileThatCouldNotBeReadIsNeverReplaced)
{
    // Must exist before Open, which logs the problems while it reads the file.
    NSLogCapture log;
    TemporaryFolder folder;
    // 120 characters end inside the local player's photo, so the text breaks off in the middle of
    // a JSON string.
    const std::string truncated = StateText().substr(0, 120);
    folder.Write("state.json", truncated);
    std::shared_ptr<LocalGameKit> kit = LocalGameKit::Open(folder / "state.json");
    ASSERT_FALSE(NSLogCapture::Lines().empty());
    EXPECT_NE(NSLogCapture::Lines().front().find("not JSON"), std::string::npos);
    // The last message tells that the kit will not write to this file; the final check of the test
    // holds it to that.
    EXPECT_NE(NSLogCapture::Lines().back().find("not written back"), std::string::npos);
    // Nothing to sign in as: the handler hears "not signed in" without an error text.
    KitOutcome outcome;
    kit->LocalPlayer()->SetAuthenticateHandler([&](UIViewController* screen, NSError* error) {
        outcome.Add(std::string(screen != nullptr ? "screen " : "") + ErrorText(error));
    });
    // Tries to change the state without a signed-in player. The report must fail, and the file
    // must stay as it was.
    NSRef<GKAchievement> achievement = MakeNSRef<GKAchievement>(GKText("a"));
    kit->ReportAchievements({achievement}, [&](NSError* error) { outcome.Add(ErrorText(error)); });
    kit->WaitUntilIdle();
    EXPECT_FALSE(kit->LocalPlayer()->IsAuthenticated());
    ASSERT_EQ(outcome.lines.size(), 2u);
    // "ok" without "screen " in front means that the sign-in handler got neither a screen nor an
    // error.
    EXPECT_EQ(outcome.lines[0], "ok");
    EXPECT_NE(outcome.lines[1].find("not been authenticated"), std::string::npos);
    // Compares the whole content, so even a rewrite with default values would show.
    EXPECT_EQ(folder.Read("state.json"), truncated);
}

TEST(LocalGameKit, HeldCompletionsWaitAndThenRunInOrder)
{
    std::shared_ptr<LocalGameKit> kit = LocalGameKit::FromState(LocalGameKitState());
    // From here completions are kept back instead of run, which lets the test look at the state in
    // between.
    kit->HoldCompletions(true);
    KitOutcome outcome;
    for (int i = 0; i < 3; ++i)
        kit->LoadPlayersForIdentifiers({"nobody"}, [&, i](const GKPlayerList* players, NSError*) {
            // 99 stands for a null list. The expected "0 0" therefore says that an unknown player
            // gives an empty list, not a missing one.
            outcome.Add(std::to_string(i) + " " + std::to_string(players != nullptr ? players->size() : 99));
        });
    // Returns although three completions are held, so being idle does not count them.
    kit->WaitUntilIdle();
    EXPECT_TRUE(outcome.lines.empty());
    // Ending the hold does not run what was kept back: the release below still finds all three.
    kit->HoldCompletions(false);
    EXPECT_EQ(kit->ReleaseHeldCompletions(), 3u);
    kit->WaitUntilIdle();
    EXPECT_EQ(outcome.lines, (std::vector<std::string>{"0 0", "1 0", "2 0"}));
}

TEST(LocalGameKit, ScriptedErrorsFailTheirOperation)
{
    // One text for each operation that can fail. The members continue the fixture's object, hence
    // the leading comma.
    const std::string text = StateText(R"(, "errors": {"loadFriends": "friends are away", "loadPlayers": "players are away",
        "loadAchievements": "no achievements", "reportAchievements": "no reports", "resetAchievements": "no reset",
        "loadAchievementDescriptions": "no descriptions", "reportScores": "no scores", "loadScores": "no leaderboard"})");
    std::vector<std::string> problems;
    std::shared_ptr<LocalGameKit> kit = LocalGameKit::FromState(ReadLocalGameKitState(text.data(), text.size(), problems));
    // Sign-in has no scripted error and goes through, so the failures below come from the script
    // and not from a missing player.
    kit->LocalPlayer()->SetAuthenticateHandler([](UIViewController*, NSError*) {});
    KitOutcome outcome;
    // "list " would appear in the line if a list came together with the error; the expected lines
    // have none, so the list must be null.
    kit->LocalPlayer()->LoadFriendPlayers([&](const GKPlayerList* p, NSError* e) { outcome.Add(std::string(p ? "list " : "") + ErrorText(e)); });
    kit->LoadPlayersForIdentifiers({"G:2"}, [&](const GKPlayerList* p, NSError* e) { outcome.Add(std::string(p ? "list " : "") + ErrorText(e)); });
    kit->LoadAchievements([&](const GKAchievementList* a, NSError* e) { outcome.Add(std::string(a ? "list " : "") + ErrorText(e)); });
    kit->ReportAchievements({MakeNSRef<GKAchievement>(GKText("a"))}, [&](NSError* e) { outcome.Add(ErrorText(e)); });
    kit->ResetAchievements([&](NSError* e) { outcome.Add(ErrorText(e)); });
    kit->LoadAchievementDescriptions([&](const GKDescriptionList* d, NSError* e) { outcome.Add(std::string(d ? "list " : "") + ErrorText(e)); });
    kit->ReportScores({MakeNSRef<GKScore>(GKText("harbour"))}, [&](NSError* e) { outcome.Add(ErrorText(e)); });
    NSRef<GKLeaderboard> board = kit->MakeLeaderboard({});
    board->SetIdentifier(GKText("harbour"));
    board->LoadScores([&](const GKScoreList* s, NSError* e) { outcome.Add(std::string(s ? "list " : "") + ErrorText(e)); });
    kit->WaitUntilIdle();
    // The texts come in the order of the calls, which also shows that the failures of different
    // operations do not overtake each other.
    EXPECT_EQ(outcome.lines, (std::vector<std::string>{"error friends are away", "error players are away", "error no achievements", "error no reports",
                                 "error no reset", "error no descriptions", "error no scores", "error no leaderboard"}));
}

TEST(LocalGameKit, TheSignInScreenComesFirstAndGoesAwayOnceShown)
{
    const std::string text = R"({"localPlayer": {"playerID": "G:1", "alias": "Wren", "signIn": "screen"}})";
    std::vector<std::string> problems;
    std::shared_ptr<LocalGameKit> kit = LocalGameKit::FromState(ReadLocalGameKitState(text.data(), text.size(), problems));
    // Stands in for the game's own view controller, which presents the sign-in screen.
    NSRef<UIViewController> root = MakeNSRef<UIViewController>();
    std::mutex mutex;
    std::vector<NSRef<UIViewController>> screens;
    std::vector<bool> signedIn;
    kit->LocalPlayer()->SetAuthenticateHandler([&](UIViewController* screen, NSError*) {
        std::lock_guard<std::mutex> lock(mutex);
        // Keeps a reference, because the screen is presented after the handler has returned.
        screens.push_back(NSRef<UIViewController>(screen));
        // Asked inside the handler, so each entry tells whether the player was signed in at the
        // moment of that call.
        signedIn.push_back(kit->LocalPlayer()->IsAuthenticated());
    });
    kit->WaitUntilIdle();
    ASSERT_EQ(screens.size(), 1u);
    ASSERT_TRUE(screens[0]);
    EXPECT_FALSE(signedIn[0]);
    // The game presents it; it signs in and goes away, and the handler runs again without one.
    root->PresentViewController(screens[0].Get());
    // The screen is already gone when PresentViewController returns; only the second handler call
    // needs the wait below.
    EXPECT_EQ(root->PresentedViewController(), nullptr);
    kit->WaitUntilIdle();
    ASSERT_EQ(screens.size(), 2u);
    // The second call brings no screen, and the player is signed in by then.
    EXPECT_FALSE(screens[1]);
    EXPECT_TRUE(signedIn[1]);
    EXPECT_EQ(kit->TakeRecords(), (std::vector<std::string>{"present sign-in", "dismiss sign-in"}));
}

TEST(LocalGameKit, LeaderboardsLoadTheirRangeScopeAndDetails)
{
    const std::string text = StateText();
    std::vector<std::string> problems;
    std::shared_ptr<LocalGameKit> kit = LocalGameKit::FromState(ReadLocalGameKitState(text.data(), text.size(), problems));
    kit->LocalPlayer()->SetAuthenticateHandler([](UIViewController*, NSError*) {});
    struct Case
    {
        const char* name;
        // A start, counted from 1, and a length: {2, 5} asks for up to five scores from the second
        // on and gets the two that exist.
        GKRange range;
        // 0 ranks all players, 1 only the friends and the player.
        int64_t playerScope;
        // 2 takes scores of any age, 0 only those of today.
        int64_t timeScope;
        std::string expected; // the scores' players in order, or the error
    };
    // Ranks count within the chosen scope, so G:2 is second among everyone but first among
    // friends. The maximum and the local rank ignore the range: asking for the top one still gives
    // max 3 and local 3.
    const Case cases[] = {
        {"all time, everyone", {1, 10}, 0, 2, "G:3 1 1,500 | G:2 2 900 | G:1 3 700 | max 3 local 3 Harbour"},
        {"the top one", {1, 1}, 0, 2, "G:3 1 1,500 | max 3 local 3 Harbour"},
        {"from the second", {2, 5}, 0, 2, "G:2 2 900 | G:1 3 700 | max 3 local 3 Harbour"},
        {"friends and the player", {1, 10}, 1, 2, "G:2 1 900 | G:1 2 700 | max 2 local 2 Harbour"},
        {"today (the scores are old)", {1, 10}, 0, 0, "max 0 local none Harbour"},
        {"an empty range", {0, 0}, 0, 2, "error The range (0, 0) is not valid: it starts at 1 and holds 1 to 100 scores."},
        {"beyond 100", {1, 101}, 0, 2, "error The range (1, 101) is not valid: it starts at 1 and holds 1 to 100 scores."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NSRef<GKLeaderboard> board = kit->MakeLeaderboard({});
        board->SetIdentifier(GKText("harbour"));
        board->SetRange(c.range);
        board->SetPlayerScope(c.playerScope);
        board->SetTimeScope(c.timeScope);
        std::string got;
        // Held so that the load cannot finish before IsLoading is checked; otherwise the worker
        // might win the race.
        kit->HoldCompletions(true);
        board->LoadScores([&](const GKScoreList* scores, NSError* error) {
            if (error != nullptr)
            {
                // On an error the result is the error text alone, without the maximum and title
                // parts.
                got = ErrorText(error);
                return;
            }
            // G:3 shows the stored text "1,500", while G:2 has none in the fixture and shows its
            // plain value, 900.
            for (const NSRef<GKScore>& score : *scores)
                got += *score->Player()->PlayerID() + " " + std::to_string(score->Rank()) + " " + *score->FormattedValue() + " | ";
            got += "max " + std::to_string(board->MaxRange()) + " local " +
                   (board->LocalPlayerScore() != nullptr ? std::to_string(board->LocalPlayerScore()->Rank()) : std::string("none")) + " " +
                   board->Title().value_or("-");
        });
        EXPECT_TRUE(board->IsLoading());
        // The hold ends first and the kept completion is released next; the wait then lets it fill
        // in the result before it is compared.
        kit->HoldCompletions(false);
        kit->ReleaseHeldCompletions();
        kit->WaitUntilIdle();
        EXPECT_FALSE(board->IsLoading());
        EXPECT_EQ(got, c.expected);
    }
}
