// Friends and players by identifier through the local service: the calls managed code sees for
// each kind of load, in order, with their records and photos.
#include "Tests/PlatformDependent/iPhonePlayer/GameCenter/GameCenterTestSupport.h"

#include "Tests/Support/Managed/GameCenterFixture/GameCenterFixture.h"

namespace
{
// Builds the local kit's JSON state. The extra text is spliced in just before the closing brace,
// so it must be empty or begin with a comma, as in `, "errors": {...}`. G:4 has no alias and its
// photo does not turn into a picture, which is what yields the null name and the 76x76 image. The
// friends are listed as G:3, G:2, against the order of the players, so a test can tell which list
// the friend order comes from.
std::string PlayersState(const std::string& extra = "")
{
    return R"({"localPlayer": {"playerID": "G:1", "alias": "Wren"},
  "players": [{"playerID": "G:2", "alias": "Ash", "photo": ")" +
           GameCenterPhoto(2, 2) + R"("}, {"playerID": "G:3", "alias": "Birch", "photo": ")" + GameCenterPhoto(3, 1) +
           R"("}, {"playerID": "G:4", "photo": "bm90IGEgcGljdHVyZQ=="}],
  "friends": ["G:3", "G:2"])" +
           extra + "}";
}
} // namespace

// Each case gets a fresh state and its own sign-in, and then one load whose whole call list is
// compared, so an extra, missing or misplaced call fails it.
TEST_F(GameCenterTest, UserLoadsGiveAClearASetPerPlayerTheirPhotosAndThenTheFinalCallback)
{
    struct Case
    {
        const char* name;
        std::string extra;
        bool friends;
        std::vector<std::string> identifiers;
        std::vector<std::string> calls;
    };
    // The number after SetUser or SetUserImage is the place in the results, not in the request:
    // with G:9 unknown, G:2 is asked for second but arrives as 0. Every record first goes out with
    // a 76x76 image, and the real size follows in its own image call. A failed players lookup
    // gives only the trigger, with no clear, while a failed friends lookup clears to 0 and still
    // reports 1.
    const Case cases[] = {
        {"no identifiers", "", false, {}, {"TriggerUsersCallbackWrapper users"}},
        {"three players, one without a name and with a photo that is no picture", "", false, {"G:2", "G:3", "G:4"},
            {"ClearUsers 3", "SetUser 0 Ash G:2 friend 1 image 76x76", "SetUser 1 Birch G:3 friend 1 image 76x76", "SetUser 2 null G:4 friend 0 image 76x76",
                "SetUserImage 0 2x2", "SetUserImage 1 3x1", "SetUserImage 2 76x76", "TriggerUsersCallbackWrapper users"}},
        {"an unknown identifier is left out", "", false, {"G:9", "G:2"},
            {"ClearUsers 1", "SetUser 0 Ash G:2 friend 1 image 76x76", "SetUserImage 0 2x2", "TriggerUsersCallbackWrapper users"}},
        {"a failed lookup", R"(, "errors": {"loadPlayers": "away"})", false, {"G:2"}, {"TriggerUsersCallbackWrapper users"}},
        {"the older kit's friend flag", R"(, "api": {"friendPlayers": false})", false, {"G:2"},
            {"ClearUsers 1", "SetUser 0 Ash G:2 friend 1 image 76x76", "SetUserImage 0 2x2", "TriggerUsersCallbackWrapper users"}},
        {"friends", "", true, {}, {"ClearFriends 2", "SetFriends 0 Birch G:3 friend 1 image 76x76", "SetFriends 1 Ash G:2 friend 1 image 76x76",
                                      "SetFriendImage 0 3x1", "SetFriendImage 1 2x2", "TriggerFriendsCallbackWrapper friends 1"}},
        {"no friends", R"(, "errors": {"loadFriends": "no friends today"})", true, {}, {"ClearFriends 0", "TriggerFriendsCallbackWrapper friends 1"}},
        {"friends through the older kit's identifiers", R"(, "api": {"friendPlayers": false})", true, {},
            {"ClearFriends 2", "SetFriends 0 Birch G:3 friend 1 image 76x76", "SetFriends 1 Ash G:2 friend 1 image 76x76", "SetFriendImage 0 3x1",
                "SetFriendImage 1 2x2", "TriggerFriendsCallbackWrapper friends 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseLocal(PlayersState(c.extra));
        SignIn();
        if (c.friends)
            platform->LoadFriends(Text("friends"));
        else
            platform->LoadUsers(Texts(c.identifiers), Text("users"));
        EXPECT_EQ(Settle(), c.calls);
        // The failure cases may leave problems behind; they are taken here without being compared,
        // as only the calls matter.
        TakeProblems();
    }
}

// Both loads are started before anything is settled, so their calls may interleave. The test
// therefore checks counts and the order within each load, and leaves the order between the two
// loads open.
TEST_F(GameCenterTest, OverlappingLoadsEachFinishOnceAfterTheirOwnPhotos)
{
    UseLocal(PlayersState());
    SignIn();
    platform->LoadUsers(Texts({"G:2", "G:3", "G:4"}), Text("users"));
    platform->LoadFriends(Text("friends"));
    const std::vector<std::string> calls = Settle();
    // Gives the index of the last call that starts with the prefix, or -1 when there is none.
    // Since -1 would let the order checks below pass without a single photo, the photo counts are
    // checked first.
    auto last = [&](const std::string& prefix) {
        ptrdiff_t at = -1;
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0)
                at = static_cast<ptrdiff_t>(i);
        return at;
    };
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "TriggerUsersCallbackWrapper users"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "TriggerFriendsCallbackWrapper friends 1"), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("SetUserImage", 0) == 0; }), 3);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("SetFriendImage", 0) == 0; }), 2);
    EXPECT_GT(last("TriggerUsersCallbackWrapper"), last("SetUserImage"));
    EXPECT_GT(last("TriggerFriendsCallbackWrapper"), last("SetFriendImage"));
    TakeProblems();
}

// Steps through one load by releasing the kit's answers singly: two lookups, then three photos,
// with the calls counted after each.
TEST_F(GameCenterTest, TheUsersFinalCallbackComesOnlyAfterTheThirdPhoto)
{
    UseLocal(PlayersState());
    SignIn();
    // Holding starts after the sign-in, so that the sign-in's own completion is not among those
    // counted below.
    kit->HoldCompletions(true);
    platform->LoadUsers(Texts({"G:2", "G:3", "G:4"}), Text("users"));
    // The players, then the friends that tell which of them are friends.
    EXPECT_EQ(kit->ReleaseHeldCompletions(1), 1u);
    // The first answer alone makes no call, because a SetUser record carries the friend flag and
    // that needs the second answer.
    EXPECT_EQ(Settle(), std::vector<std::string>{});
    EXPECT_EQ(kit->ReleaseHeldCompletions(1), 1u);
    // Four calls are one ClearUsers and three SetUser records; no photo has been released yet.
    EXPECT_EQ(Settle().size(), 4u);
    // The photos one at a time: the trigger only with the third.
    for (int photo = 0; photo < 3; ++photo)
    {
        EXPECT_EQ(kit->ReleaseHeldCompletions(1), 1u);
        kit->WaitUntilIdle();
        const std::vector<std::string> calls = Settle();
        // Photos 0 and 1 give one image call each. Photo 2 gives its image call and the trigger,
        // hence two.
        EXPECT_EQ(calls.size(), photo < 2 ? 1u : 2u);
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "TriggerUsersCallbackWrapper users") != calls.end(), photo == 2);
    }
    TakeProblems();
}
