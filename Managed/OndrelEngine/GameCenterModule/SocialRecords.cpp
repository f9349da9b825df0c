/*
 * Implements the social records for players, achievements, scores and leaderboards, and registers
 * them with their enums and interfaces in the managed runtime. Constructors given little or no
 * data fill in placeholders, while the full ones store their arguments unchecked. The ToString
 * methods flatten a record into one line with the small helpers at the top, which turn null
 * strings into empty text. SocialLocalUser::Authenticate is the one method that reaches beyond the
 * records: it fetches the platform from SocialPlatformSelector and passes itself along.
 */
#include "Managed/OndrelEngine/GameCenterModule/SocialRecords.h"

#include <string>

#include "Managed/OndrelEngine/GameCenterModule/GameCenterModuleAssembly.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialFront.h"

namespace OndrelEngine::SocialPlatforms
{
namespace
{
constexpr const char* kPlaceholderName = "Uninitialized";
// Separate from the leaderboard placeholder although the text is the same, so either can change
// without the other.
constexpr const char* kPlaceholderAchievementId = "unknown";
constexpr const char* kPlaceholderScoreText = "-";
// Serves three places in a new leaderboard: its id, its title and the board id of its local
// player's score.
constexpr const char* kPlaceholderLeaderboard = "unknown";
// Width and height, in pixels, of the texture a default profile creates.
constexpr int32_t kProfileImageSize = 32;
constexpr const char* kSeparator = " - ";

mr::String Text(const char* text)
{
    return mr::String::FromUtf8(text);
}

// Null becomes empty text. The engine's records may pass null strings into the social records, and
// this check lets ToString still work on them.
std::string Utf8(mr::String text)
{
    return text ? text.ToUtf8() : std::string();
}

// Spelled with a capital, as .NET prints its booleans.
std::string Flag(bool value)
{
    return value ? "True" : "False";
}

std::string Date(System::DateTime date)
{
    return Utf8(System::DateTime::ToString(date));
}

// The %g format keeps six significant digits and drops trailing zeros: 100.0 prints as 100,
// 33.333333 as 33.3333 and 0.00001 as 1e-05. Such results fit easily in the 32 bytes, and snprintf
// would cut a longer one rather than overrun.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Puts the separator between the parts in the order given: a1, 50 and False become "a1 - 50 -
// False". An empty list gives an empty string.
mr::String Joined(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
    {
        // The test looks at the text built so far, not at the part's position. An empty later part
        // still gets its separator, so "a" and "" give "a - ", while nothing is put in front of
        // the first non-empty part.
        if (!text.empty())
            text += kSeparator;
        text += part;
    }
    return Text(text.c_str());
}
} // namespace

// Gives each field a usable value, so a profile made without data has a name, an id and an image
// that are not null.
void SocialUserProfile::ctor()
{
    Base::ctor();
    displayName = Text(kPlaceholderName);
    userId = Text(kDefaultPlayerId);
    isFriend = false;
    onlineState = SocialUserState::Offline;
    // Each default profile allocates a texture of its own; none is shared between profiles.
    image = mr::New<OndrelEngine::Texture2D>(kProfileImageSize, kProfileImageSize);
}

// The picture is stored as given. A null one stays null here, unlike in the default constructor,
// which makes a texture.
void SocialUserProfile::ctor(mr::String name, mr::String id, bool friendFlag, SocialUserState state, mr::Ref<OndrelEngine::Texture2D> picture)
{
    Base::ctor();
    displayName = name;
    userId = id;
    isFriend = friendFlag;
    onlineState = state;
    image = picture;
}

// Prints the online state as its enum number, not its name, and leaves the image out.
mr::String SocialUserProfile::ToString()
{
    return Joined({Utf8(userId), Utf8(displayName), Flag(isFriend), std::to_string(static_cast<int32_t>(onlineState))});
}

void SocialLocalUser::ctor()
{
    Base::ctor();
    // An empty array instead of null lets callers read the friend list's length before any friends
    // have loaded.
    friendList = ProfileArray::New(0);
    authenticated = false;
    underage = false;
}

void SocialLocalUser::Authenticate(mr::Ref<SuccessCallback> callback)
{
    // Going through get_Instance creates the platform if this is the first social call. The
    // callback's type selects the overload that takes a SuccessCallback, whose callback must not
    // be null.
    SocialPlatformSelector::get_Instance()->Authenticate(mr::Ref<ISocialLocalUser>(this), callback);
}

void SocialAchievement::ctor()
{
    // The three constructors form a chain, each adding defaults for the next. Only the last calls
    // Base::ctor, so the base is set up once.
    ctor(Text(kPlaceholderAchievementId), 0.0);
}

void SocialAchievement::ctor(mr::String id, double percentCompleted)
{
    // MinValue, 0001-01-01 00:00:00, stands for an achievement with no report date yet.
    ctor(id, percentCompleted, false, false, System::DateTime::MinValue());
}

// The completed flag is taken as given and not worked out from the percentage, so 100 percent with
// a false flag stays not completed.
void SocialAchievement::ctor(mr::String id, double percentCompleted, bool completed, bool hidden, System::DateTime reported)
{
    Base::ctor();
    achievementId = id;
    percent = percentCompleted;
    isCompleted = completed;
    isHidden = hidden;
    lastReported = reported;
}

mr::String SocialAchievement::ToString()
{
    return Joined({Utf8(achievementId), Number(percent), Flag(isCompleted), Flag(isHidden), Date(lastReported)});
}

// The arguments put the picture between the title and the two texts, the same order in which
// MakeDescription passes the engine's fields.
void SocialAchievementDescription::ctor(mr::String id, mr::String title, mr::Ref<OndrelEngine::Texture2D> picture, mr::String achieved,
    mr::String unachieved, bool hidden, int32_t points)
{
    Base::ctor();
    descriptionId = id;
    titleText = title;
    image = picture;
    achievedText = achieved;
    unachievedText = unachieved;
    isHidden = hidden;
    pointValue = points;
}

// The points come before the hidden flag, and the image is left out. A visible achievement worth
// 10 points ends in " - 10 - False".
mr::String SocialAchievementDescription::ToString()
{
    return Joined({Utf8(descriptionId), Utf8(titleText), Utf8(achievedText), Utf8(unachievedText), std::to_string(pointValue), Flag(isHidden)});
}

void SocialScore::ctor(mr::String leaderboardId, int64_t value)
{
    // A score made by a script has no rank or formatted text yet, so it gets -1 and "-". Its date
    // is the current local time, whereas scores from the engine carry the date in their record.
    ctor(leaderboardId, value, Text(kDefaultPlayerId), System::DateTime::get_Now(), Text(kPlaceholderScoreText), -1);
}

void SocialScore::ctor(mr::String leaderboardId, int64_t value, mr::String player, System::DateTime date, mr::String formatted, int32_t rank)
{
    Base::ctor();
    boardId = leaderboardId;
    scoreValue = value;
    playerId = player;
    scoreDate = date;
    displayValue = formatted;
    scoreRank = rank;
}

// Uses labelled, quoted values instead of Joined, so an empty or null id shows up as '' and the
// other values keep their labels. The formatted score text is not printed.
mr::String SocialScore::ToString()
{
    const std::string text = "Rank: '" + std::to_string(scoreRank) + "' Value: '" + std::to_string(scoreValue) + "' Category: '" + Utf8(boardId) +
                             "' PlayerID: '" + Utf8(playerId) + "' Date: '" + Date(scoreDate) + "'";
    return Text(text.c_str());
}

// A new leaderboard is a complete request with empty results: the scopes and range have defaults,
// and no array or score is null before the first load.
void SocialLeaderboard::ctor()
{
    Base::ctor();
    isLoading = false;
    // The braces make the zero a 64-bit value, the type the score constructor declares. The result
    // is a score of 0 with rank -1.
    localPlayerScore = mr::New<SocialScore>(Text(kPlaceholderLeaderboard), int64_t{0});
    maxRange = 0;
    scoreList = ScoreArray::New(0);
    boardTitle = Text(kPlaceholderLeaderboard);
    playerFilter = mr::Array<mr::String>::New(0);
    boardId = Text(kPlaceholderLeaderboard);
    playerScope = LeaderboardPlayerScope::Global;
    // Start 1 and length 10 cover places 1 to 10; the second number is a count, not an end.
    scoreRange = ScoreRange{1, 10};
    timeScope = LeaderboardTimeScope::AllTime;
}

// Gives only the sizes of the score list and player filter, counting a null array as 0, and prints
// the scopes as enum numbers. Loading shows the record's own field; the platform's GetLoading is
// not asked. A new board's range prints as [1,10].
mr::String SocialLeaderboard::ToString()
{
    const std::string text = "ID: '" + Utf8(boardId) + "' Title: '" + Utf8(boardTitle) + "' Loading: '" + Flag(isLoading) + "' Range: [" +
                             std::to_string(scoreRange.start) + "," + std::to_string(scoreRange.length) + "] MaxRange: '" + std::to_string(maxRange) +
                             "' Scores: '" + std::to_string(scoreList ? scoreList.get_Length() : 0) + "' UserScope: '" +
                             std::to_string(static_cast<int32_t>(playerScope)) + "' TimeScope: '" + std::to_string(static_cast<int32_t>(timeScope)) +
                             "' UserFilter: '" + std::to_string(playerFilter ? playerFilter.get_Length() : 0) + "'";
    return Text(text.c_str());
}
} // namespace OndrelEngine::SocialPlatforms

// In the three enum descriptions each name is paired with the C++ enumerator itself, so a changed
// number carries over, but a new enumerator must be added here by hand.
MR_DESCRIBE_ENUM(OndrelEngine::SocialPlatforms::LeaderboardPlayerScope, c)
{
    using OndrelEngine::SocialPlatforms::LeaderboardPlayerScope;
    c.Name(OndrelEngine::SocialPlatforms::kGameCenterModuleAssembly, OndrelEngine::SocialPlatforms::kSocialNamespace, "LeaderboardPlayerScope");
    c.Value("Global", LeaderboardPlayerScope::Global).Value("FriendsOnly", LeaderboardPlayerScope::FriendsOnly);
}
MR_DESCRIBE_ENUM(OndrelEngine::SocialPlatforms::LeaderboardTimeScope, c)
{
    using OndrelEngine::SocialPlatforms::LeaderboardTimeScope;
    c.Name(OndrelEngine::SocialPlatforms::kGameCenterModuleAssembly, OndrelEngine::SocialPlatforms::kSocialNamespace, "LeaderboardTimeScope");
    c.Value("Today", LeaderboardTimeScope::Today).Value("Week", LeaderboardTimeScope::Week).Value("AllTime", LeaderboardTimeScope::AllTime);
}
MR_DESCRIBE_ENUM(OndrelEngine::SocialPlatforms::SocialUserState, c)
{
    using OndrelEngine::SocialPlatforms::SocialUserState;
    c.Name(OndrelEngine::SocialPlatforms::kGameCenterModuleAssembly, OndrelEngine::SocialPlatforms::kSocialNamespace, "SocialUserState");
    c.Value("Online", SocialUserState::Online)
        .Value("OnlineAndAway", SocialUserState::OnlineAndAway)
        .Value("OnlineAndBusy", SocialUserState::OnlineAndBusy)
        .Value("Offline", SocialUserState::Offline)
        .Value("Playing", SocialUserState::Playing);
}
MR_DESCRIBE_VALUE(OndrelEngine::SocialPlatforms::ScoreRange, c)
{
    c.Name(OndrelEngine::SocialPlatforms::kGameCenterModuleAssembly, OndrelEngine::SocialPlatforms::kSocialNamespace, "ScoreRange");
    MR_FIELD(c, start, mr::Public);
    MR_FIELD(c, length, mr::Public);
}
MR_DESCRIBE_INTERFACE(OndrelEngine::SocialPlatforms::ISocialLocalUser, c)
{
    c.Name(OndrelEngine::SocialPlatforms::kGameCenterModuleAssembly, OndrelEngine::SocialPlatforms::kSocialNamespace, "ISocialLocalUser");
    MR_METHOD(c, Authenticate, mr::Public).Virtual();
    MR_METHOD(c, get_authenticated, mr::Public).Virtual();
}
// Exposes only what describes a request: the board, the player scope, the range and the time
// scope. Results are reached through the concrete SocialLeaderboard.
MR_DESCRIBE_INTERFACE(OndrelEngine::SocialPlatforms::ISocialLeaderboard, c)
{
    c.Name(OndrelEngine::SocialPlatforms::kGameCenterModuleAssembly, OndrelEngine::SocialPlatforms::kSocialNamespace, "ISocialLeaderboard");
    MR_METHOD(c, get_boardId, mr::Public).Virtual();
    MR_METHOD(c, get_playerScope, mr::Public).Virtual();
    MR_METHOD(c, get_scoreRange, mr::Public).Virtual();
    MR_METHOD(c, get_timeScope, mr::Public).Virtual();
}
MR_DESCRIBE_INTERFACE(OndrelEngine::SocialPlatforms::ISocialService, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kSocialNamespace, "ISocialService");
    MR_METHOD(c, GetLocalUser, mr::Public).Virtual();
    MR_METHOD(c, LoadUsers, mr::Public).Virtual();
    MR_METHOD(c, LoadAchievementDescriptions, mr::Public).Virtual();
    MR_METHOD(c, LoadAchievements, mr::Public).Virtual();
    MR_METHOD(c, ReportScore, mr::Public).Virtual();
    // LoadScores and Authenticate each have two overloads, so the name alone does not pick one;
    // the written signature does. Changing a parameter type means changing it here as well.
    MR_METHOD_SIG(c, LoadScores, mr::Public, void(mr::String, mr::Ref<ScoresCallback>)).Virtual();
    MR_METHOD(c, ShowAchievementsUI, mr::Public).Virtual();
    MR_METHOD(c, ShowLeaderboardUI, mr::Public).Virtual();
    MR_METHOD_SIG(c, Authenticate, mr::Public, void(mr::Ref<ISocialLocalUser>, mr::Ref<SuccessCallback>)).Virtual();
    MR_METHOD_SIG(c, Authenticate, mr::Public, void(mr::Ref<ISocialLocalUser>, mr::Ref<SuccessAndErrorCallback>)).Virtual();
    MR_METHOD(c, LoadFriends, mr::Public).Virtual();
    MR_METHOD_SIG(c, LoadScores, mr::Public, void(mr::Ref<ISocialLeaderboard>, mr::Ref<SuccessCallback>)).Virtual();
    MR_METHOD(c, GetLoading, mr::Public).Virtual();
}
MR_DESCRIBE(OndrelEngine::SocialPlatforms::SocialUserProfile, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kSocialNamespace, "SocialUserProfile");
    MR_FIELD(c, displayName, mr::Private);
    MR_FIELD(c, userId, mr::Private);
    MR_FIELD(c, isFriend, mr::Private);
    MR_FIELD(c, onlineState, mr::Private);
    MR_FIELD(c, image, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::String, bool, SocialUserState, mr::Ref<OndrelEngine::Texture2D>));
    MR_PROPERTY_GET(c, displayName);
    MR_PROPERTY_GET(c, userId);
    MR_PROPERTY_GET(c, isFriend);
    MR_PROPERTY_GET(c, onlineState);
    MR_PROPERTY_GET(c, image);
    // The properties above are read-only for scripts' property access; changes go through these
    // separate methods.
    MR_METHOD(c, SetDisplayName, mr::Public);
    MR_METHOD(c, SetUserId, mr::Public);
    MR_METHOD(c, SetImage, mr::Public);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
MR_DESCRIBE(OndrelEngine::SocialPlatforms::SocialLocalUser, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kSocialNamespace, "SocialLocalUser");
    // Declares the interface under which Authenticate passes this object to the platform.
    c.Implements<ISocialLocalUser>();
    MR_FIELD(c, friendList, mr::Private);
    MR_FIELD(c, authenticated, mr::Private);
    MR_FIELD(c, underage, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Authenticate, mr::Public).Virtual();
    MR_PROPERTY_GET(c, authenticated);
    MR_PROPERTY_GET(c, friendList);
    MR_PROPERTY_GET(c, underage);
    MR_METHOD(c, SetFriends, mr::Public);
    MR_METHOD(c, SetAuthenticated, mr::Public);
    MR_METHOD(c, SetUnderage, mr::Public);
}
MR_DESCRIBE(OndrelEngine::SocialPlatforms::SocialAchievement, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kSocialNamespace, "SocialAchievement");
    MR_FIELD(c, isCompleted, mr::Private);
    MR_FIELD(c, isHidden, mr::Private);
    MR_FIELD(c, lastReported, mr::Private);
    MR_FIELD(c, achievementId, mr::Private);
    MR_FIELD(c, percent, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String, double));
    MR_CTOR_SIG(c, ctor, void(mr::String, double, bool, bool, System::DateTime));
    // The id and the percentage are the two values with a writable property. Completion, hidden
    // state and report date have getters only and are set by the constructor.
    MR_PROPERTY(c, achievementId);
    MR_PROPERTY(c, percent);
    MR_PROPERTY_GET(c, isCompleted);
    MR_PROPERTY_GET(c, isHidden);
    MR_PROPERTY_GET(c, lastReported);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
MR_DESCRIBE(OndrelEngine::SocialPlatforms::SocialAchievementDescription, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kSocialNamespace, "SocialAchievementDescription");
    MR_FIELD(c, titleText, mr::Private);
    MR_FIELD(c, image, mr::Private);
    MR_FIELD(c, achievedText, mr::Private);
    MR_FIELD(c, unachievedText, mr::Private);
    MR_FIELD(c, isHidden, mr::Private);
    MR_FIELD(c, pointValue, mr::Private);
    MR_FIELD(c, descriptionId, mr::Private);
    // There is one constructor and it needs every value, so a description has no placeholder form.
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, descriptionId);
    MR_PROPERTY_GET(c, titleText);
    MR_PROPERTY_GET(c, image);
    MR_PROPERTY_GET(c, achievedText);
    MR_PROPERTY_GET(c, unachievedText);
    MR_PROPERTY_GET(c, isHidden);
    MR_PROPERTY_GET(c, pointValue);
    // Lets the picture be replaced after construction, since the engine delivers description
    // images in a call of their own.
    MR_METHOD(c, SetImage, mr::Public);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
MR_DESCRIBE(OndrelEngine::SocialPlatforms::SocialScore, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kSocialNamespace, "SocialScore");
    MR_FIELD(c, scoreDate, mr::Private);
    MR_FIELD(c, displayValue, mr::Private);
    MR_FIELD(c, playerId, mr::Private);
    MR_FIELD(c, scoreRank, mr::Private);
    MR_FIELD(c, boardId, mr::Private);
    MR_FIELD(c, scoreValue, mr::Private);
    // Both constructors share the name ctor, so each is registered with its full signature.
    MR_CTOR_SIG(c, ctor, void(mr::String, int64_t));
    MR_CTOR_SIG(c, ctor, void(mr::String, int64_t, mr::String, System::DateTime, mr::String, int32_t));
    MR_PROPERTY(c, boardId);
    MR_PROPERTY(c, scoreValue);
    MR_PROPERTY_GET(c, scoreDate);
    MR_PROPERTY_GET(c, displayValue);
    MR_PROPERTY_GET(c, playerId);
    MR_PROPERTY_GET(c, scoreRank);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
MR_DESCRIBE(OndrelEngine::SocialPlatforms::SocialLeaderboard, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    c.Name(kGameCenterModuleAssembly, kSocialNamespace, "SocialLeaderboard");
    c.Implements<ISocialLeaderboard>();
    MR_FIELD(c, isLoading, mr::Private);
    MR_FIELD(c, localPlayerScore, mr::Private);
    MR_FIELD(c, maxRange, mr::Private);
    MR_FIELD(c, scoreList, mr::Private);
    MR_FIELD(c, boardTitle, mr::Private);
    MR_FIELD(c, playerFilter, mr::Private);
    MR_FIELD(c, boardId, mr::Private);
    MR_FIELD(c, playerScope, mr::Private);
    MR_FIELD(c, scoreRange, mr::Private);
    MR_FIELD(c, timeScope, mr::Private);
    MR_CTOR(c, ctor);
    // The four request values can be written before a load. The loading flag and the results below
    // have getters only, with Set methods as the way to change the results.
    MR_PROPERTY(c, boardId);
    MR_PROPERTY(c, playerScope);
    MR_PROPERTY(c, scoreRange);
    MR_PROPERTY(c, timeScope);
    MR_PROPERTY_GET(c, isLoading);
    MR_PROPERTY_GET(c, localPlayerScore);
    MR_PROPERTY_GET(c, maxRange);
    MR_PROPERTY_GET(c, scoreList);
    MR_PROPERTY_GET(c, boardTitle);
    MR_METHOD(c, SetLocalPlayerScore, mr::Public);
    MR_METHOD(c, SetMaxRange, mr::Public);
    MR_METHOD(c, SetScores, mr::Public);
    MR_METHOD(c, SetTitle, mr::Public);
    // The player filter has no property, so this method is its registered way of being read.
    MR_METHOD(c, GetPlayerFilter, mr::Public);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
