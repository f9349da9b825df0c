// The managed Game Center module against the engine's layer: the absent kit's immediate answer,
// and a sign-in, friends, players, a leaderboard and a top score through the local kit's JSON
// state, as scripts see them through the front and the platform's records; a callback that
// raises is logged and the load goes on.
#include "Tests/PlatformDependent/iPhonePlayer/GameCenter/GameCenterTestSupport.h"

#include "Managed/OndrelEngine/GameCenterModule/GameCenterPlatform.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialFront.h"
#include "Tests/Managed/OndrelEngine/GameCenterModule/SocialTestSupport.h"

// Named, so that the names below stay out of the files batched with this one.
namespace ManagedGameCenterTests
{
using namespace SocialTesting;

// Two scores on one leaderboard: 1099511627781 is 2^40 + 5, so a path that cut it to 32 bits would
// show 5, and 12 belongs to the local player G:1. The friends are again listed in the opposite
// order to the players.
std::string State()
{
    return R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"},
  "players": [{"playerID": "G:2", "alias": "Ash"}, {"playerID": "G:3", "alias": "Birch"}], "friends": ["G:3", "G:2"],
  "leaderboards": [{"identifier": "harbour", "title": "Harbour"}],
  "scores": [{"leaderboard": "harbour", "playerID": "G:2", "value": 1099511627781, "date": 1700000000.7, "formattedValue": "huge"},
             {"leaderboard": "harbour", "playerID": "G:1", "value": 12, "date": 1700000001}]})";
}

// The shared world, with the module's own assembly answering the engine instead of the stand-in.
class ManagedGameCenter : public GameCenterTest
{
protected:
    void SetUp() override
    {
        GameCenterTest::SetUp();
        GameCenter::SetManagedAssemblyForTesting(nullptr);
        // The old harness is destroyed before the new one is built. Assigning directly would
        // construct the second while the first still existed.
        harness.reset();
        harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{"OndrelEngine.GameCenterModule.dll"});
        GetGameCenterCallbackQueue().Restart();
        ResetSocialStatics();
        Heard().clear();
    }
    // The social statics are reset before the base class takes its world down, so they do not
    // carry objects over into the next test.
    void TearDown() override
    {
        ResetSocialStatics();
        Heard().clear();
        GameCenterTest::TearDown();
    }
    // The front hands out the local user as an interface. Going through the start of the object
    // allows a cast to the concrete class, whose getters the tests read.
    mr::Ref<social::SocialLocalUser> LocalUser()
    {
        return mr::Cast<social::SocialLocalUser>(mr::Ref<mr::Object>::FromObject(social::SocialFront::GetLocalUser().ObjectStart()));
    }
};

// The expectations stand before any Settle, so they hold only if the callbacks run inside the
// calls themselves.
TEST_F(ManagedGameCenter, WithoutTheKitTheSignInFailsBeforeTheCallReturns)
{
    UseAbsent();
    mr::Ref<social::ISocialService> service = social::SocialFront::get_Active();
    service->Authenticate(social::SocialFront::GetLocalUser(), RecordSuccessAndError("signed"));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"signed false GameCenter is not supported"}));
    EXPECT_FALSE(LocalUser()->get_authenticated());
    Heard().clear();
    // Without the kit a list load still answers, with an empty array rather than silence.
    social::SocialFront::LoadAchievements(RecordLength<social::AchievementsCallback>("achievements"));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"achievements 0"}));
    // Settling afterwards gives late work a chance to run, so the empty problem list also covers
    // anything that was queued.
    Settle();
    EXPECT_EQ(TakeProblems(), std::vector<std::string>{});
}

// One signed-in session carries through all the steps; what was heard is cleared between them so
// that each comparison sees only its own callbacks.
TEST_F(ManagedGameCenter, SignInFriendsPlayersAndALeaderboardThroughTheLocalKit)
{
    UseLocal(State());
    LocalUser()->Authenticate(RecordSuccess("signed"));
    Settle();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"signed true"}));
    mr::Ref<social::SocialLocalUser> user = LocalUser();
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(user->get_displayName().ToUtf8(), "Wren");
    EXPECT_EQ(user->get_userId().ToUtf8(), "G:1");

    Heard().clear();
    // The concrete platform is needed for what follows: creating a leaderboard, asking whether it
    // is loading, and loading friends for a given user.
    mr::Ref<gc::GameCenterPlatform> platform = mr::Cast<gc::GameCenterPlatform>(mr::Ref<mr::Object>::FromObject(social::SocialFront::get_Active().ObjectStart()));
    platform->LoadFriends(mr::Ref<social::ISocialLocalUser>(user), RecordSuccess("friends"));
    Settle();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"friends true"}));
    social::ProfileArray friends = user->get_friendList();
    // The list keeps the order of the state's friends, G:3 then G:2, so Birch comes first. The
    // length is asserted before any element is read.
    ASSERT_EQ(friends.get_Length(), 2);
    EXPECT_EQ(mr::Ref<social::SocialUserProfile>(friends[0])->get_displayName().ToUtf8(), "Birch");
    EXPECT_TRUE(mr::Ref<social::SocialUserProfile>(friends[1])->get_isFriend());
    // The state says nothing about presence, and the profile then reads as offline.
    EXPECT_EQ(mr::Ref<social::SocialUserProfile>(friends[1])->get_onlineState(), social::SocialUserState::Offline);

    Heard().clear();
    mr::Array<mr::String> ids = mr::Array<mr::String>::New(1);
    ids[0] = mr::String::FromUtf8("G:2");
    social::SocialFront::LoadUsers(ids, RecordLength<social::ProfilesCallback>("users"));
    social::SocialFront::LoadScores(mr::String::FromUtf8("harbour"), RecordLength<social::ScoresCallback>("top"));
    Settle();
    // The users were asked for first but are heard second. The front's load yields one score
    // although the state holds two for this leaderboard; the board load further down gets both.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"top 1", "users 1"}));

    Heard().clear();
    mr::Ref<social::SocialLeaderboard> board = platform->CreateLeaderboard();
    board->set_boardId(mr::String::FromUtf8("harbour"));
    mr::Ref<social::ISocialLeaderboard> asBoard(board);
    // Unlike the front's load, this one fills the board object itself, so the callback carries
    // only success and the results are read from the board.
    platform->LoadScores(asBoard, RecordSuccess("board"));
    Settle();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"board true"}));
    EXPECT_FALSE(platform->GetLoading(asBoard));
    ASSERT_EQ(board->get_scoreList().get_Length(), 2);
    // Value 2^40 + 5 comes back whole, in first place ahead of the 12.
    EXPECT_EQ(mr::Ref<social::SocialScore>(board->get_scoreList()[0])->get_scoreValue(), 1099511627781);
    EXPECT_EQ(board->get_boardTitle().ToUtf8(), "Harbour");
    // The local player's score is kept apart from the list and is the one whose playerID matches
    // the signed-in G:1.
    EXPECT_EQ(board->get_localPlayerScore()->get_scoreValue(), 12);
    EXPECT_EQ(TakeProblems(), std::vector<std::string>{});
}

// Two reports are queued one after the other, and the first one's callback throws. The second must
// still be heard, which shows that the exception stops at the callback that raised it.
TEST_F(ManagedGameCenter, ACallbackThatRaisesIsLoggedAndTheNextResultsStillArrive)
{
    UseLocal(State());
    LocalUser()->Authenticate(RecordSuccess("signed"));
    Settle();
    Heard().clear();
    mr::Ref<social::SuccessCallback> raising =
        mr::New<social::SuccessCallback>(mr::FromLambda([](bool) { mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("a script fault")); }));
    social::SocialFront::ReportScore(3, mr::String::FromUtf8("harbour"), raising);
    social::SocialFront::ReportScore(4, mr::String::FromUtf8("harbour"), RecordSuccess("after"));
    Settle();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"after true"}));
    // The exception text is logged exactly once, neither swallowed nor repeated. The problems left
    // by it are then taken without being compared.
    EXPECT_EQ(harness->Log().Count("a script fault"), 1u);
    TakeProblems();
}
} // namespace ManagedGameCenterTests
