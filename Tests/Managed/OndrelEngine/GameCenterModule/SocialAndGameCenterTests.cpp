// The social front and records with their defaults, the Game Center exchange records against
// python's struct packing and UTC dates over random values, and the platform's callback rules
// with the engine's side faked by name: one pending sign-in, guarded loads, cache resizing,
// out-of-range records and the leaderboard loads.
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/GameCenterModule/GameCenterPlatform.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialFront.h"
#include "Tests/Managed/OndrelEngine/GameCenterModule/SocialTestSupport.h"
#include "Tests/Managed/OndrelEngine/WebRequestModule/WebTestText.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

// Named, so that the names below stay out of the files batched with this one.
namespace SocialAndGameCenterTests
{
using namespace SocialTesting;
using namespace WebTestText;
using Fake = ScriptingTestHarness::FakeInternalCall;

// The engine's side of the platform, faked by name: the sign-in state and a count of the calls.
struct EngineState
{
    // What the faked Internal_Authenticated answers. Tests switch it to play a sign-in or a
    // sign-out.
    bool authenticated = false;
    int authenticateCalls = 0;
    int achievementLoads = 0;
    int leaderboardLoads = 0;
    // Whether the latest score load passed its player filter as null, and below it the board id
    // that load asked for.
    bool lastPlayersNull = false;
    std::string lastBoard;
};
// The fakes are lambdas without captures, so they need state they can reach without a pointer. It
// lives as long as the process, which is why SetUp assigns a fresh EngineState for each test.
EngineState& Engine()
{
    static EngineState state;
    return state;
}

// Joins the class prefix and the method by placing string literals side by side, so the argument
// must itself be a literal.
#define GC_NAME(method) "OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" method

// The fakes are members, while the harness is built in SetUp and dropped in TearDown. The engine's
// calls are therefore faked before the harness exists and until after it is gone.
class SocialPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{"OndrelEngine.GameCenterModule.dll"});
        Engine() = EngineState();
        Heard().clear();
        ResetSocialStatics();
    }
    void TearDown() override
    {
        // The statics are reset while the harness is still there, and the harness goes last.
        ResetSocialStatics();
        Heard().clear();
        harness.reset();
    }
    size_t Logged(const std::string& text) { return harness->Log().Count(text); }

    std::unique_ptr<ScriptHarness::Harness> harness;
    // The unary plus turns the lambda into a plain function pointer. It works only while the
    // lambda captures nothing.
    Fake authenticated{GC_NAME("Internal_Authenticated()"), +[] { return Engine().authenticated; }};
    Fake authenticate{GC_NAME("Internal_Authenticate()"), +[] { ++Engine().authenticateCalls; }};
    Fake userName{GC_NAME("Internal_UserName()"), +[]() -> ScriptingObjectPtr { return Text("Wren").ObjectStart(); }};
    Fake userId{GC_NAME("Internal_UserID()"), +[]() -> ScriptingObjectPtr { return Text("G:1").ObjectStart(); }};
    Fake underage{GC_NAME("Internal_Underage()"), +[] { return false; }};
    Fake userImage{GC_NAME("Internal_UserImage()"), +[]() -> ScriptingObjectPtr { return nullptr; }};
    Fake loadAchievements{GC_NAME("Internal_LoadAchievements(System.Object)"), +[](ScriptingObjectPtr) { ++Engine().achievementLoads; }};
    // The fake notes the request and never calls back, so a load stays open until the test itself
    // calls the completion wrapper.
    Fake boardLoad{"OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores",
        +[](ScriptingObjectPtr, ScriptingObjectPtr board, int32_t, int32_t, ScriptingArrayPtr players, int32_t, int32_t, ScriptingObjectPtr) {
            ++Engine().leaderboardLoads;
            Engine().lastPlayersNull = players == nullptr;
            Engine().lastBoard = Utf8(mr::String::FromObject(static_cast<mr::Object*>(board)));
        }};
    // Loading answers true for each board. Where GetLoading returns false below, that answer comes
    // from the platform's own bookkeeping and not from here.
    Fake boardLoading{"OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", +[](ScriptingObjectPtr) { return true; }};
    Fake boardDispose{"OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose", +[](ScriptingObjectPtr) {}};
};

// Builds an exchange record with no image. The friend flag stays a raw number, so a test can pass
// values other than 0 and 1.
gc::GcUserProfileData Profile(const char* name, const char* id, int32_t friendFlag)
{
    return gc::GcUserProfileData{Text(name), Text(id), friendFlag, {}};
}

TEST_F(SocialPlatformTest, TheFrontAndTheRecordsStartAsDocumented)
{
    // The platform instance is made on first use: there is none before GetLocalUser is called and
    // one afterwards.
    EXPECT_FALSE(social::SocialPlatformSelector::StaticsStorage().instance);
    mr::Ref<social::ISocialLocalUser> user = social::SocialFront::GetLocalUser();
    EXPECT_TRUE(social::SocialPlatformSelector::StaticsStorage().instance);
    EXPECT_EQ(social::SocialFront::get_Active().ObjectStart(), social::SocialPlatformSelector::get_Instance().ObjectStart());
    // The front returns the interface. The cast to the concrete record gives access to members
    // such as the friend list and the online state.
    mr::Ref<social::SocialLocalUser> local = mr::Cast<social::SocialLocalUser>(mr::Ref<mr::Object>::FromObject(user.ObjectStart()));
    EXPECT_FALSE(local->get_authenticated());
    EXPECT_FALSE(local->get_underage());
    EXPECT_EQ(local->get_friendList().get_Length(), 0);
    EXPECT_EQ(local->get_onlineState(), social::SocialUserState::Offline);
    EXPECT_EQ(static_cast<int32_t>(local->get_onlineState()), 3);
    EXPECT_EQ(Utf8(local->get_userId()), social::kDefaultPlayerId);
    EXPECT_TRUE(local->get_image());
    EXPECT_EQ(user.ObjectStart(), social::SocialFront::GetLocalUser().ObjectStart()); // one local user

    mr::Ref<social::SocialAchievement> achievement = mr::New<social::SocialAchievement>(Text("lantern-lit"), 50.0);
    EXPECT_FALSE(achievement->get_isCompleted());
    EXPECT_FALSE(achievement->get_isHidden());
    EXPECT_EQ(System::DateTime::get_Ticks(achievement->get_lastReported()), 0); // 0001-01-01 00:00:00
    EXPECT_EQ(System::DateTime::get_Year(achievement->get_lastReported()), 1);

    // The score takes its date from the clock when it is built. Reading the clock before and after
    // gives two bounds the date must lie between.
    const int64_t before = System::DateTime::get_Ticks(System::DateTime::get_Now());
    mr::Ref<social::SocialScore> score = mr::New<social::SocialScore>(Text("harbour"), int64_t{10});
    const int64_t after = System::DateTime::get_Ticks(System::DateTime::get_Now());
    EXPECT_EQ(score->get_scoreRank(), -1);
    EXPECT_EQ(score->get_scoreValue(), 10);
    const int64_t date = System::DateTime::get_Ticks(score->get_scoreDate());
    EXPECT_GE(date, before);
    EXPECT_LE(date, after);
    // A tick is 100 nanoseconds, so ten million of them make one second.
    EXPECT_LT(after - before, 10'000'000); // within the current second

    mr::Ref<social::SocialLeaderboard> board = mr::New<social::SocialLeaderboard>();
    EXPECT_EQ(board->get_scoreRange().start, 1);
    EXPECT_EQ(board->get_scoreRange().length, 10);
    EXPECT_EQ(board->get_timeScope(), social::LeaderboardTimeScope::AllTime);
    EXPECT_EQ(board->get_playerScope(), social::LeaderboardPlayerScope::Global);
    EXPECT_EQ(board->get_maxRange(), 0u);
    EXPECT_EQ(board->get_scoreList().get_Length(), 0);
    EXPECT_FALSE(board->get_isLoading());
}

TEST_F(SocialPlatformTest, ExchangeRecordsConvertAsPythonPacksAndDates)
{
    struct Case
    {
        int32_t high;
        int32_t low;
        int64_t value;
    };
    // The value is high times 2^32 plus low read as unsigned: (1, -1) gives 4294967296 +
    // 4294967295 = 8589934591. If low kept its sign, (0, -1) would give -1 instead of 4294967295.
    const Case values[] = {{1, -1, 8589934591}, {-1, -2, -2}, {0, -1, 4294967295}, {INT32_MIN, 0, INT64_MIN}, {INT32_MAX, -1, INT64_MAX}};
    for (const Case& c : values)
    {
        // The record holds the low word before the high one, the reverse of the order in Case.
        gc::GcScoreData data{Text("b"), c.low, c.high, 0, Text("f"), Text("p"), 3};
        EXPECT_EQ(data.MakeScore()->get_scoreValue(), c.value) << c.high << " " << c.low;
    }
    // 86400 seconds are one day after the start of 1970, so the date is 2 January at midnight. The
    // 0 and the 2 are the completed and hidden flags.
    gc::GcAchievementData day{Text("a"), 12.5, 0, 2, 86400};
    mr::Ref<social::SocialAchievement> made = day.MakeAchievement();
    const System::DateTime reported = made->get_lastReported();
    EXPECT_EQ(System::DateTime::get_Year(reported), 1970);
    EXPECT_EQ(System::DateTime::get_Month(reported), 1);
    EXPECT_EQ(System::DateTime::get_Day(reported), 2);
    EXPECT_EQ(System::DateTime::get_Hour(reported), 0);
    EXPECT_TRUE(made->get_isHidden()); // any non-zero flag
    EXPECT_FALSE(made->get_isCompleted());
    EXPECT_EQ(made->get_percent(), 12.5);
    EXPECT_FALSE(Profile("Ash", "G:2", 2).MakeUserProfile()->get_isFriend()); // only 1 is a friend
    EXPECT_TRUE(Profile("Ash", "G:2", 1).MakeUserProfile()->get_isFriend());
    gc::GcAchievementDescriptionData description{Text("d"), Text("t"), {}, Text("yes"), Text("not yet"), 2, 40};
    EXPECT_TRUE(description.MakeDescription()->get_isHidden());
    EXPECT_EQ(description.MakeDescription()->get_pointValue(), 40);

    // Random words and seconds against python's packing and UTC dates.
    std::mt19937 random(1970);
    // The pairs hold the high word first and the low word second. The script and the record below
    // both read them that way.
    std::vector<std::pair<int32_t, int32_t>> words;
    std::vector<int32_t> seconds;
    for (int i = 0; i < 500; ++i)
    {
        words.emplace_back(static_cast<int32_t>(random()), static_cast<int32_t>(random()));
        // The cast makes about half the values negative, so the dates cover the whole signed
        // 32-bit range, from December 1901 to January 2038.
        seconds.push_back(static_cast<int32_t>(random()));
    }
    TemporaryFolder folder;
    {
        // The inner block closes the stream, which flushes the script to disk before python is
        // started on it.
        std::ofstream script(folder / "records.py");
        script << "import struct, datetime\nwords = [";
        for (const auto& w : words)
            script << "(" << w.first << "," << w.second << "),";
        script << "]\nseconds = [";
        for (int32_t s : seconds)
            script << s << ",";
        // Python packs low as unsigned and high as signed, then reads the eight bytes as one
        // signed number. For a date it prints ticks since year 1, ten per microsecond: second 0
        // gives 621355968000000000.
        script << "]\n"
                  "for high, low in words:\n"
                  "    print(struct.unpack('<q', struct.pack('<Ii', low & 0xffffffff, high))[0])\n"
                  "epoch = datetime.datetime(1, 1, 1, tzinfo=datetime.timezone.utc)\n"
                  "for s in seconds:\n"
                  "    d = datetime.datetime.fromtimestamp(s, tz=datetime.timezone.utc)\n"
                  "    print((d - epoch) // datetime.timedelta(microseconds=1) * 10, d.strftime('%Y-%m-%d %H:%M:%S'))\n";
    }
    std::istringstream lines(RunPython(folder / "records.py"));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    // The output has one line for each word pair, then one for each date. A wrong count stops the
    // test before it indexes the lines, and the first line is shown to help find out why.
    ASSERT_EQ(out.size(), words.size() + seconds.size()) << (out.empty() ? "python printed nothing" : out.front());
    for (size_t i = 0; i < words.size(); ++i)
    {
        gc::GcScoreData data{Text("b"), words[i].second, words[i].first, seconds[i], Text("f"), Text("p"), 0};
        EXPECT_EQ(std::to_string(data.MakeScore()->get_scoreValue()), out[i]);
    }
    for (size_t i = 0; i < seconds.size(); ++i)
    {
        const System::DateTime d = gc::DateOfSeconds(seconds[i]);
        char text[64];
        // The layout has to match the script's output character for character: ticks, a space,
        // then date and time padded with zeros.
        std::snprintf(text, sizeof(text), "%lld %04d-%02d-%02d %02d:%02d:%02d", static_cast<long long>(System::DateTime::get_Ticks(d)),
            System::DateTime::get_Year(d), System::DateTime::get_Month(d), System::DateTime::get_Day(d), System::DateTime::get_Hour(d),
            System::DateTime::get_Minute(d), System::DateTime::get_Second(d));
        EXPECT_EQ(text, out[words.size() + i]) << seconds[i];
    }

    // Every profile the engine hands over is offline; a record for a slot outside the list is
    // logged and left out.
    gc::GameCenterPlatform::ClearUsers(2);
    gc::GameCenterPlatform::SetUser(Profile("Ash", "G:2", 1), 0);
    gc::GameCenterPlatform::SetUser(Profile("Birch", "G:3", 0), 1);
    // With two slots, index 2 is the first one past the end, and -1 on the next line lies before
    // the start. That makes the two log entries expected below.
    gc::GameCenterPlatform::SetUser(Profile("Cedar", "G:4", 0), 2);
    gc::GameCenterPlatform::SetUser(Profile("Dune", "G:5", 0), -1);
    EXPECT_EQ(Logged("does not fit the 2 players being loaded"), 2u);
    const social::ProfileArray users = gc::GameCenterPlatform::StaticsStorage().s_UserProfiles;
    for (int32_t i = 0; i < users.get_Length(); ++i)
        EXPECT_EQ(users[i]->get_onlineState(), social::SocialUserState::Offline);
    EXPECT_EQ(Utf8(users[1]->get_displayName()), "Birch");
    social::ProfileArray none;
    // Storing into a null array raises an exception. This differs from an index outside an
    // existing list, which SetUser just logs.
    EXPECT_EQ(Raised([&] { Profile("x", "y", 0).StoreInArray(none, 0); }), "System.NullReferenceException: (null)");
}

TEST_F(SocialPlatformTest, OnlyTheLatestSignInHearsTheResultOnce)
{
    mr::Ref<gc::GameCenterPlatform> platform = mr::New<gc::GameCenterPlatform>();
    // Creates the local user first, so that the sign-in report has a record to fill in.
    platform->GetLocalUser();
    platform->Authenticate({}, RecordSuccessAndError("first"));
    // The second call comes before any result. It replaces the waiting callback, so "first" is
    // never heard, yet the engine is asked both times.
    platform->Authenticate({}, RecordSuccessAndError("second"));
    EXPECT_EQ(Engine().authenticateCalls, 2);
    // The engine's state changes before its report is delivered, as it would in a real sign-in.
    Engine().authenticated = true;
    gc::GameCenterPlatform::AuthenticateCallbackWrapper(1, mr::String());
    gc::GameCenterPlatform::AuthenticateCallbackWrapper(1, mr::String()); // a later report only repopulates
    // One entry after two reports shows that the callback is dropped once used. The null is the
    // missing error text.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"second true null"}));
    mr::Ref<social::SocialLocalUser> user = gc::GameCenterPlatform::StaticsStorage().s_LocalUser;
    EXPECT_TRUE(user->get_authenticated());
    // Name and id are the ones the Internal_UserName and Internal_UserID fakes return.
    EXPECT_EQ(Utf8(user->get_displayName()), "Wren");
    EXPECT_EQ(Utf8(user->get_userId()), "G:1");
    // The one-argument form drops the error text; a failed later sign-in sets the flag back.
    Heard().clear();
    platform->Authenticate(mr::Ref<social::ISocialLocalUser>(user), RecordSuccess("plain"));
    Engine().authenticated = false;
    // A result of 0 means failure. The text "away" does not appear in what is heard, because this
    // callback takes just the flag.
    gc::GameCenterPlatform::AuthenticateCallbackWrapper(0, Text("away"));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"plain false"}));
    EXPECT_FALSE(user->get_authenticated());
}

TEST_F(SocialPlatformTest, GuardedLoadsAnswerEmptyWhenNotSignedIn)
{
    mr::Ref<gc::GameCenterPlatform> platform = mr::New<gc::GameCenterPlatform>();
    // SetUp left the engine signed out, so the platform answers at once with an empty array and
    // never reaches the engine's load.
    platform->LoadAchievements(RecordLength<social::AchievementsCallback>("achievements"));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"achievements 0"}));
    EXPECT_EQ(Engine().achievementLoads, 0);
    EXPECT_EQ(Logged("the local player is not authenticated"), 1u);
    Heard().clear();
    platform->LoadFriends({}, RecordSuccess("friends"));
    platform->ReportScore(5, Text("harbour"), RecordSuccess("score"));
    platform->ReportProgress(Text("lantern-lit"), 60.0, RecordSuccess("progress"));
    platform->LoadUsers(mr::Array<mr::String>::New(0), RecordLength<social::ProfilesCallback>("users"));
    platform->LoadScores(Text("harbour"), RecordLength<social::ScoresCallback>("scores"));
    platform->LoadScores(mr::Ref<social::ISocialLeaderboard>(platform->CreateLeaderboard()), RecordSuccess("board"));
    platform->LoadAchievementDescriptions(mr::Ref<social::DescriptionsCallback>()); // no callback: nothing to call
    // This board was never loaded, so the answer is false although the Loading fake would say
    // true.
    EXPECT_FALSE(platform->GetLoading(mr::Ref<social::ISocialLeaderboard>(platform->CreateLeaderboard())));
    // The answers arrive during the calls and in call order: false for callbacks that take a flag,
    // an empty array for those that take a list.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"friends false", "score false", "progress false", "users 0", "scores 0", "board false"}));
    EXPECT_EQ(Engine().leaderboardLoads, 0);
}

TEST_F(SocialPlatformTest, CachesResizeOnlyToNewLengthsAndIgnoreStrayIndices)
{
    gc::GameCenterPlatform::ClearFriends(3);
    const social::ProfileArray first = gc::GameCenterPlatform::StaticsStorage().s_FriendProfiles;
    gc::GameCenterPlatform::SetFriends(Profile("Ash", "G:2", 1), 0);
    // The length is unchanged, so the array object stays and its old entries with it. Code holding
    // the earlier reference still sees the current list.
    gc::GameCenterPlatform::ClearFriends(3);
    EXPECT_EQ(gc::GameCenterPlatform::StaticsStorage().s_FriendProfiles.ObjectStart(), first.ObjectStart());
    EXPECT_TRUE(mr::Ref<social::SocialUserProfile>(first[0])); // kept, to be overwritten
    // Index 5 lies outside the three slots. The record is logged and dropped, and slots 1 and 2
    // remain empty.
    gc::GameCenterPlatform::SetFriends(Profile("Birch", "G:3", 1), 5);
    EXPECT_EQ(Logged("does not fit the 3 players being loaded"), 1u);
    for (int32_t i = 1; i < 3; ++i)
        EXPECT_FALSE(mr::Ref<social::SocialUserProfile>(first[i]));
    // A stray image index gives two log messages, one for the unknown player and one with the
    // index and the list's length.
    gc::GameCenterPlatform::SetFriendImage({}, 7);
    EXPECT_EQ(Logged("a player's image arrived for a player that is not in the list"), 1u);
    EXPECT_EQ(Logged("the image's index 7 is outside the 3 players"), 1u);
    // Index 1 is inside the list, but no profile was stored there. That raises an exception,
    // unlike an index outside the list, which is logged.
    EXPECT_EQ(Raised([] { gc::GameCenterPlatform::SetFriendImage({}, 1); }), "System.NullReferenceException: (null)"); // an empty slot
    // A different length makes a new array, and the one held in first is no longer the platform's.
    gc::GameCenterPlatform::ClearFriends(2);
    EXPECT_NE(gc::GameCenterPlatform::StaticsStorage().s_FriendProfiles.ObjectStart(), first.ObjectStart());
    EXPECT_EQ(gc::GameCenterPlatform::StaticsStorage().s_FriendProfiles.get_Length(), 2);
    // A negative size is treated as zero and gives an empty array.
    gc::GameCenterPlatform::ClearFriends(-4);
    EXPECT_EQ(gc::GameCenterPlatform::StaticsStorage().s_FriendProfiles.get_Length(), 0);
    gc::GameCenterPlatform::ClearAchievementDescriptions(1);
    // Descriptions behave differently from players: index 1 in a list of one throws and is not
    // logged. rfind with position 0 returning 0 means the text starts with the class name.
    EXPECT_EQ(Raised([] {
        gc::GameCenterPlatform::SetAchievementDescription(gc::GcAchievementDescriptionData{Text("d"), Text("t"), {}, Text("a"), Text("u"), 0, 1}, 1);
    }).rfind("System.IndexOutOfRangeException", 0),
        0u);
    // For a description's image, in contrast, an index outside the list is just logged.
    gc::GameCenterPlatform::SetAchievementDescriptionImage({}, 3);
    EXPECT_EQ(Logged("image index 3 is outside the 1 descriptions"), 1u);
    // The friends' list goes to the local user when the load completes.
    mr::Ref<gc::GameCenterPlatform> platform = mr::New<gc::GameCenterPlatform>();
    platform->GetLocalUser();
    gc::GameCenterPlatform::ClearFriends(1);
    gc::GameCenterPlatform::SetFriends(Profile("Ash", "G:2", 1), 0);
    gc::GameCenterPlatform::TriggerFriendsCallbackWrapper(mr::Ref<mr::Object>(RecordSuccess("friends")), 1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"friends true"}));
    // The local user gets the very array the platform filled and not a copy, so the references are
    // equal.
    EXPECT_EQ(gc::GameCenterPlatform::StaticsStorage().s_LocalUser->get_friendList().ObjectStart(),
        gc::GameCenterPlatform::StaticsStorage().s_FriendProfiles.ObjectStart());
}

TEST_F(SocialPlatformTest, LeaderboardLoadsAreRecordedOncePerStartAndAnswerTheirLoadingState)
{
    // Signed in, so the loads pass the guard that the previous tests stop at.
    Engine().authenticated = true;
    mr::Ref<gc::GameCenterPlatform> platform = mr::New<gc::GameCenterPlatform>();
    mr::Ref<social::SocialLeaderboard> board = platform->CreateLeaderboard();
    board->set_boardId(Text("harbour"));
    mr::Ref<social::ISocialLeaderboard> asBoard(board);
    EXPECT_FALSE(platform->GetLoading(mr::Ref<social::ISocialLeaderboard>(platform->CreateLeaderboard())));
    platform->LoadScores(asBoard, RecordSuccess("board"));
    EXPECT_EQ(Engine().leaderboardLoads, 1);
    EXPECT_TRUE(Engine().lastPlayersNull); // an empty filter goes as null
    EXPECT_EQ(Engine().lastBoard, "harbour");
    // Starting the load recorded one entry. GetLoading finds the board through it and can then ask
    // the engine, whose fake answers true.
    EXPECT_EQ(gc::GameCenterPlatform::StaticsStorage().s_Leaderboards->get_Count(), 1);
    EXPECT_TRUE(platform->GetLoading(asBoard));
    // A null board raises an exception before anything is recorded, so the count on the next line
    // is still 1. GetLoading with a null board just answers false.
    EXPECT_EQ(Raised([&] { platform->LoadScores(mr::Ref<social::ISocialLeaderboard>(), RecordSuccess("none")); }), "System.NullReferenceException: (null)");
    EXPECT_EQ(gc::GameCenterPlatform::StaticsStorage().s_Leaderboards->get_Count(), 1);
    EXPECT_FALSE(platform->GetLoading(mr::Ref<social::ISocialLeaderboard>()));
    // The engine's results land on the generic leaderboard.
    mr::Ref<gc::GcLeaderboard> load = gc::GameCenterPlatform::StaticsStorage().s_Leaderboards->get_Item(0);
    mr::Array<gc::GcScoreData> scores = mr::Array<gc::GcScoreData>::New(2);
    // The low word is 1200 and the high word 0, so the score's value is 1200.
    scores.Data()[0] = gc::GcScoreData{Text("harbour"), 1200, 0, 86400, Text("1,200"), Text("G:2"), 1};
    scores.Data()[1] = gc::GcScoreData{Text("harbour"), 900, 0, 0, Text("900"), Text("G:3"), 2};
    load->SetScores(scores);
    // The second record plays the local player's score, which is why the id read back below is
    // "G:3".
    load->SetLocalScore(scores.Data()[1]);
    load->SetMaxRange(44);
    load->SetTitle(Text("Harbour run"));
    EXPECT_EQ(board->get_scoreList().get_Length(), 2);
    EXPECT_EQ(board->get_scoreList()[0]->get_scoreValue(), 1200);
    EXPECT_EQ(Utf8(board->get_localPlayerScore()->get_playerId()), "G:3");
    EXPECT_EQ(board->get_maxRange(), 44u);
    EXPECT_EQ(Utf8(board->get_boardTitle()), "Harbour run");
    // Filling in the results calls nobody. The callback runs when the completion wrapper is called
    // on the next line.
    EXPECT_EQ(Heard(), std::vector<std::string>{});
    gc::GameCenterPlatform::LeaderboardCallbackWrapper(mr::Ref<mr::Object>(RecordSuccess("board")), 1);
    gc::GameCenterPlatform::ScoreLoaderCallbackWrapper(mr::Ref<mr::Object>(RecordLength<social::ScoresCallback>("scores")), scores);
    gc::GameCenterPlatform::AchievementCallbackWrapper(mr::Ref<mr::Object>(), mr::Array<gc::GcAchievementData>::New(0)); // no callback
    // The achievements wrapper got a null callback and added nothing, so just the board and the
    // two scores are heard.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"board true", "scores 2"}));
}
} // namespace SocialAndGameCenterTests
