// Scores and leaderboards through the local service: reports, the platform's top score, the
// score record's split value, and the managed leaderboard object's loads, details and disposal.
#include "Tests/PlatformDependent/iPhonePlayer/GameCenter/GameCenterTestSupport.h"

#include "Tests/Support/Managed/GameCenterFixture/GameCenterFixture.h"

namespace
{
// The local player (G:1) has a score on "harbour" only; the 2^40 + 5 score is the best.
std::string ScoresState(const std::string& extra = "")
{
    // The large value checks the split into two 32-bit halves: 1099511627781 is 256 * 2^32 + 5, so
    // it is recorded as "5 256", low half first. The date's fraction is dropped, 1700000000.7
    // becoming 1700000000. A given formattedValue is passed on as it stands, and without one the
    // text is the plain number. As with SignedInState, the extra text has to begin with a comma.
    return R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"},
  "players": [{"playerID": "G:2", "alias": "Ash"}, {"playerID": "G:3", "alias": "Birch"}], "friends": ["G:2"],
  "leaderboards": [{"identifier": "harbour", "title": "Harbour"}, {"identifier": "tides", "title": "Tides"}],
  "scores": [{"leaderboard": "harbour", "playerID": "G:2", "value": 1099511627781, "date": 1700000000.7, "formattedValue": "huge"},
             {"leaderboard": "harbour", "playerID": "G:1", "value": 12, "date": 1700000001},
             {"leaderboard": "tides", "playerID": "G:3", "value": 40, "date": 1600000000}])" +
           extra + "}";
}

using GameCenterFixture::GcLeaderboard;
} // namespace

TEST_F(GameCenterTest, TheTopScoreIsOneScoreOverAllTimeHandedOverDirectly)
{
    UseLocal(ScoresState());
    SignIn();
    platform->LoadScores("harbour", Text("top"));
    kit->WaitUntilIdle();
    // Delivered in the frame the kit's answer is handled, not queued for a later one.
    Pump();
    // "harbour" holds two scores, but only the best is handed over.
    EXPECT_EQ(Calls(), std::vector<std::string>{"ScoreLoaderCallbackWrapper top [harbour 5 256 date 1700000000 huge G:2 rank 1]"});
    // An old score is found: all time.
    platform->LoadScores("tides", Text("old"));
    EXPECT_EQ(Settle(), std::vector<std::string>{"ScoreLoaderCallbackWrapper old [tides 40 0 date 1600000000 40 G:3 rank 1]"});
    platform->LoadScores("no-such-board", Text("none"));
    // An unknown board still gets its callback, with an empty list, so a waiting script is not
    // left hanging.
    EXPECT_EQ(Settle(), std::vector<std::string>{"ScoreLoaderCallbackWrapper none []"});
}

TEST_F(GameCenterTest, ScoreReportsAnswerWithTheKitsOutcome)
{
    UseLocal(ScoresState());
    SignIn();
    platform->ReportScore(30, "harbour", Text("ok"));
    EXPECT_EQ(Settle(), std::vector<std::string>{"ScoreCallbackWrapper ok 1"});
    EXPECT_EQ(kit->TakeRecords(), std::vector<std::string>{"report score harbour 30"});
    // An identifier of 1,048,576 characters that names no board in the state: the report must come
    // back as failed.
    platform->ReportScore(30, std::string(1 << 20, 'x'), Text("long"));
    EXPECT_EQ(Settle(), std::vector<std::string>{"ScoreCallbackWrapper long 0"});
    // A second UseLocal replaces the service while the platform stays, so the test signs in again
    // before it reports.
    UseLocal(ScoresState(R"(, "errors": {"reportScores": "offline"})"));
    SignIn();
    platform->ReportScore(30, "harbour", Text("failed"));
    EXPECT_EQ(Settle(), std::vector<std::string>{"ScoreCallbackWrapper failed 0"});
}

TEST_F(GameCenterTest, ALeaderboardObjectLoadsItsScoresAndDetails)
{
    UseLocal(ScoresState());
    SignIn();
    mr::Ref<GcLeaderboard> board = mr::New<GcLeaderboard>();
    // Never loaded: disposing does nothing, and it is not loading.
    platform->LeaderboardDispose(board.ObjectStart());
    EXPECT_FALSE(platform->LeaderboardLoading(board.ObjectStart()));

    // Completions are held so that the states between the steps of the load can be seen. The load
    // has two steps here, first the lookup of the named players and then the scores.
    kit->HoldCompletions(true);
    platform->LeaderboardLoadScores(board.ObjectStart(), "harbour", 1, 10, Texts({"G:1", "G:2"}), 0, 2, Text("board"));
    // The native object is attached to the managed one by the call itself, before the kit has
    // answered anything.
    EXPECT_NE(board->m_NativeLeaderboard.m_Value, 0);
    // The players are being looked up: there is no leaderboard yet.
    EXPECT_FALSE(platform->LeaderboardLoading(board.ObjectStart()));
    // This lets the player lookup through. Holding is still on, so the score request that follows
    // is held in its turn and the board counts as loading.
    kit->ReleaseHeldCompletions();
    Settle();
    EXPECT_TRUE(platform->LeaderboardLoading(board.ObjectStart()));
    // Holding is switched off before the release, so later completions run freely and the load can
    // finish.
    kit->HoldCompletions(false);
    kit->ReleaseHeldCompletions();
    // The order matters: scores, local score, range and title are set before the final callback,
    // so a script that reads the board in its callback finds it filled.
    EXPECT_EQ(Settle(), (std::vector<std::string>{"SetScores [harbour 5 256 date 1700000000 huge G:2 rank 1; harbour 12 0 date 1700000001 12 G:1 rank 2]",
                            "SetLocalScore harbour 12 0 date 1700000001 12 G:1 rank 2", "SetMaxRange 2", "SetTitle Harbour",
                            "LeaderboardCallbackWrapper board 1"}));
    EXPECT_FALSE(platform->LeaderboardLoading(board.ObjectStart()));
    platform->LeaderboardDispose(board.ObjectStart());
    // Disposing also clears the managed object's pointer.
    EXPECT_EQ(board->m_NativeLeaderboard.m_Value, 0);
}

TEST_F(GameCenterTest, LeaderboardLoadsWithoutALocalScoreFailedLookupsOrBadRanges)
{
    // One load and the exact calls it must cause. With `players` set, the load names G:3 and so
    // starts with a player lookup; otherwise the list is null.
    struct Case
    {
        const char* name;
        std::string extra;
        const char* leaderboard;
        int32_t start;
        int32_t length;
        bool players;
        std::vector<std::string> calls;
    };
    // A board without a score of the local player leaves out SetLocalScore and still succeeds. A
    // failed player lookup does not fail the load, which goes on without the filter. A bad range
    // or a failed load gives the callback with 0 and nothing else, so the board's data is left
    // untouched. A length of 101 is refused.
    const Case cases[] = {
        {"no local score", "", "tides", 1, 10, false, {"SetScores [tides 40 0 date 1600000000 40 G:3 rank 1]", "SetMaxRange 1", "SetTitle Tides",
                                                           "LeaderboardCallbackWrapper b 1"}},
        {"a failed player lookup loads every player's", R"(, "errors": {"loadPlayers": "away"})", "tides", 1, 10, true,
            {"SetScores [tides 40 0 date 1600000000 40 G:3 rank 1]", "SetMaxRange 1", "SetTitle Tides", "LeaderboardCallbackWrapper b 1"}},
        {"the range (0, 0)", "", "harbour", 0, 0, false, {"LeaderboardCallbackWrapper b 0"}},
        {"beyond 100", "", "harbour", 1, 101, false, {"LeaderboardCallbackWrapper b 0"}},
        {"a negative start", "", "harbour", -4, 10, false, {"LeaderboardCallbackWrapper b 0"}},
        {"a failed load", R"(, "errors": {"loadScores": "offline"})", "harbour", 1, 10, false, {"LeaderboardCallbackWrapper b 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new service, sign-in and board, so that no error setting or loaded
        // score carries over.
        UseLocal(ScoresState(c.extra));
        SignIn();
        mr::Ref<GcLeaderboard> board = mr::New<GcLeaderboard>();
        platform->LeaderboardLoadScores(board.ObjectStart(), c.leaderboard, c.start, c.length, c.players ? Texts({"G:3"}) : nullptr, 0, 2, Text("b"));
        EXPECT_EQ(Settle(), c.calls);
        platform->LeaderboardDispose(board.ObjectStart());
    }
}

TEST_F(GameCenterTest, ASecondLoadOrADisposeDuringALoadLeavesTheLoadToFinish)
{
    UseLocal(ScoresState());
    SignIn();
    mr::Ref<GcLeaderboard> board = mr::New<GcLeaderboard>();
    kit->HoldCompletions(true);
    platform->LeaderboardLoadScores(board.ObjectStart(), "harbour", 1, 1, nullptr, 0, 2, Text("first"));
    // Kept as a number, only to see that the second load puts another native object in its place.
    const intptr_t first = board->m_NativeLeaderboard.m_Value;
    platform->LeaderboardLoadScores(board.ObjectStart(), "tides", 1, 1, nullptr, 0, 2, Text("second"));
    EXPECT_NE(board->m_NativeLeaderboard.m_Value, first);
    // Both loads are still held at this point, so the dispose falls in the middle of them.
    platform->LeaderboardDispose(board.ObjectStart());
    kit->HoldCompletions(false);
    kit->ReleaseHeldCompletions();
    const std::vector<std::string> calls = Settle();
    // Only the two final callbacks are counted, each exactly once. The order in which the two
    // loads finish is left open.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LeaderboardCallbackWrapper first 1"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LeaderboardCallbackWrapper second 1"), 1);
}
