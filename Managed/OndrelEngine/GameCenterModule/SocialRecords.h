// The social service's plain records (players, the local player, achievements and their
// descriptions, scores, leaderboards), the enumerations and score range they use, and the
// interfaces the front and the platform speak. The platform fills the records through their
// setters as results arrive, so a record a script holds may change later. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace OndrelEngine::SocialPlatforms
{
/// The player id of placeholder profiles and scores (a signed-in player has another).
inline constexpr const char* kDefaultPlayerId = "0";

/// Passed unchanged to the kit's leaderboard player scope.
enum class LeaderboardPlayerScope : int32_t
{
    Global = 0,
    FriendsOnly = 1,
};
/// Passed unchanged to the kit's leaderboard time scope.
enum class LeaderboardTimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};
/// A profile's online state; every profile this module makes is Offline.
enum class SocialUserState : int32_t
{
    Online = 0,
    OnlineAndAway = 1,
    OnlineAndBusy = 2,
    Offline = 3,
    Playing = 4,
};

/// The ranks a leaderboard load asks for: `length` entries from rank `start` (1 is the first).
struct ScoreRange
{
    int32_t start;
    int32_t length;
};

class SocialUserProfile;
class SocialAchievement;
class SocialAchievementDescription;
class SocialScore;

using ProfileArray = mr::Array<mr::Ref<SocialUserProfile>>;
using AchievementArray = mr::Array<mr::Ref<SocialAchievement>>;
using DescriptionArray = mr::Array<mr::Ref<SocialAchievementDescription>>;
using ScoreArray = mr::Array<mr::Ref<SocialScore>>;
using SuccessCallback = System::Action<bool>;
using SuccessAndErrorCallback = System::Action<bool, mr::String>;
using ProfilesCallback = System::Action<ProfileArray>;
using AchievementsCallback = System::Action<AchievementArray>;
using DescriptionsCallback = System::Action<DescriptionArray>;
using ScoresCallback = System::Action<ScoreArray>;

class ISocialLocalUser : public virtual mr::Interface
{
public:
    virtual void Authenticate(mr::Ref<SuccessCallback> callback) = 0;
    virtual bool get_authenticated() = 0;
};

class ISocialLeaderboard : public virtual mr::Interface
{
public:
    virtual mr::String get_boardId() = 0;
    virtual LeaderboardPlayerScope get_playerScope() = 0;
    virtual ScoreRange get_scoreRange() = 0;
    virtual LeaderboardTimeScope get_timeScope() = 0;
};

/// The platform behind the front.
class ISocialService : public virtual mr::Interface
{
public:
    virtual mr::Ref<ISocialLocalUser> GetLocalUser() = 0;
    virtual void LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<ProfilesCallback> callback) = 0;
    virtual void LoadAchievementDescriptions(mr::Ref<DescriptionsCallback> callback) = 0;
    virtual void LoadAchievements(mr::Ref<AchievementsCallback> callback) = 0;
    virtual void ReportScore(int64_t score, mr::String leaderboardId, mr::Ref<SuccessCallback> callback) = 0;
    virtual void LoadScores(mr::String leaderboardId, mr::Ref<ScoresCallback> callback) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void Authenticate(mr::Ref<ISocialLocalUser> user, mr::Ref<SuccessCallback> callback) = 0;
    virtual void Authenticate(mr::Ref<ISocialLocalUser> user, mr::Ref<SuccessAndErrorCallback> callback) = 0;
    virtual void LoadFriends(mr::Ref<ISocialLocalUser> user, mr::Ref<SuccessCallback> callback) = 0;
    virtual void LoadScores(mr::Ref<ISocialLeaderboard> board, mr::Ref<SuccessCallback> callback) = 0;
    virtual bool GetLoading(mr::Ref<ISocialLeaderboard> board) = 0;
};

class SocialUserProfile : public mr::Object
{
    MR_CLASS(SocialUserProfile, mr::Object)
public:
    mr::String displayName;
    mr::String userId;
    bool isFriend;
    SocialUserState onlineState;
    mr::Ref<OndrelEngine::Texture2D> image;

    /// A placeholder player with a new 32 x 32 image.
    void ctor();
    void ctor(mr::String name, mr::String id, bool friendFlag, SocialUserState state, mr::Ref<OndrelEngine::Texture2D> picture);
    mr::String get_displayName() { return displayName; }
    mr::String get_userId() { return userId; }
    bool get_isFriend() { return isFriend; }
    SocialUserState get_onlineState() { return onlineState; }
    mr::Ref<OndrelEngine::Texture2D> get_image() { return image; }
    void SetDisplayName(mr::String name) { displayName = name; }
    void SetUserId(mr::String id) { userId = id; }
    void SetImage(mr::Ref<OndrelEngine::Texture2D> picture) { image = picture; }
    mr::String ToString() override;
};

class SocialLocalUser : public SocialUserProfile, public ISocialLocalUser
{
    MR_CLASS(SocialLocalUser, SocialUserProfile)
public:
    ProfileArray friendList;
    bool authenticated;
    bool underage;

    void ctor();
    /// Asks the active platform to sign this player in.
    void Authenticate(mr::Ref<SuccessCallback> callback) override;
    bool get_authenticated() override { return authenticated; }
    ProfileArray get_friendList() { return friendList; }
    bool get_underage() { return underage; }
    void SetFriends(ProfileArray friends) { friendList = friends; }
    void SetAuthenticated(bool value) { authenticated = value; }
    void SetUnderage(bool value) { underage = value; }
};

class SocialAchievement : public mr::Object
{
    MR_CLASS(SocialAchievement, mr::Object)
public:
    bool isCompleted;
    bool isHidden;
    System::DateTime lastReported;
    mr::String achievementId;
    double percent;

    /// A placeholder achievement at 0 %.
    void ctor();
    /// Not completed, not hidden, last reported at the smallest date.
    void ctor(mr::String id, double percentCompleted);
    void ctor(mr::String id, double percentCompleted, bool completed, bool hidden, System::DateTime reported);
    mr::String get_achievementId() { return achievementId; }
    void set_achievementId(mr::String id) { achievementId = id; }
    double get_percent() { return percent; }
    void set_percent(double value) { percent = value; }
    bool get_isCompleted() { return isCompleted; }
    bool get_isHidden() { return isHidden; }
    System::DateTime get_lastReported() { return lastReported; }
    mr::String ToString() override;
};

class SocialAchievementDescription : public mr::Object
{
    MR_CLASS(SocialAchievementDescription, mr::Object)
public:
    mr::String titleText;
    mr::Ref<OndrelEngine::Texture2D> image;
    mr::String achievedText;
    mr::String unachievedText;
    bool isHidden;
    int32_t pointValue;
    mr::String descriptionId;

    void ctor(mr::String id, mr::String title, mr::Ref<OndrelEngine::Texture2D> picture, mr::String achieved, mr::String unachieved, bool hidden,
        int32_t points);
    mr::String get_descriptionId() { return descriptionId; }
    void set_descriptionId(mr::String id) { descriptionId = id; }
    mr::String get_titleText() { return titleText; }
    mr::Ref<OndrelEngine::Texture2D> get_image() { return image; }
    mr::String get_achievedText() { return achievedText; }
    mr::String get_unachievedText() { return unachievedText; }
    bool get_isHidden() { return isHidden; }
    int32_t get_pointValue() { return pointValue; }
    void SetImage(mr::Ref<OndrelEngine::Texture2D> picture) { image = picture; }
    mr::String ToString() override;
};

class SocialScore : public mr::Object
{
    MR_CLASS(SocialScore, mr::Object)
public:
    System::DateTime scoreDate;
    mr::String displayValue;
    mr::String playerId;
    int32_t scoreRank;
    mr::String boardId;
    int64_t scoreValue;

    /// Now, a placeholder display text and player, rank -1.
    void ctor(mr::String leaderboardId, int64_t value);
    void ctor(mr::String leaderboardId, int64_t value, mr::String player, System::DateTime date, mr::String formatted, int32_t rank);
    mr::String get_boardId() { return boardId; }
    void set_boardId(mr::String id) { boardId = id; }
    int64_t get_scoreValue() { return scoreValue; }
    void set_scoreValue(int64_t value) { scoreValue = value; }
    System::DateTime get_scoreDate() { return scoreDate; }
    mr::String get_displayValue() { return displayValue; }
    mr::String get_playerId() { return playerId; }
    int32_t get_scoreRank() { return scoreRank; }
    mr::String ToString() override;
};

class SocialLeaderboard : public mr::Object, public ISocialLeaderboard
{
    MR_CLASS(SocialLeaderboard, mr::Object)
public:
    bool isLoading;
    mr::Ref<SocialScore> localPlayerScore;
    uint32_t maxRange;
    ScoreArray scoreList;
    mr::String boardTitle;
    mr::Array<mr::String> playerFilter;
    mr::String boardId;
    LeaderboardPlayerScope playerScope;
    ScoreRange scoreRange;
    LeaderboardTimeScope timeScope;

    void ctor();
    mr::String get_boardId() override { return boardId; }
    void set_boardId(mr::String id) { boardId = id; }
    LeaderboardPlayerScope get_playerScope() override { return playerScope; }
    void set_playerScope(LeaderboardPlayerScope scope) { playerScope = scope; }
    ScoreRange get_scoreRange() override { return scoreRange; }
    void set_scoreRange(ScoreRange range) { scoreRange = range; }
    LeaderboardTimeScope get_timeScope() override { return timeScope; }
    void set_timeScope(LeaderboardTimeScope scope) { timeScope = scope; }
    bool get_isLoading() { return isLoading; }
    mr::Ref<SocialScore> get_localPlayerScore() { return localPlayerScore; }
    uint32_t get_maxRange() { return maxRange; }
    ScoreArray get_scoreList() { return scoreList; }
    mr::String get_boardTitle() { return boardTitle; }
    void SetLocalPlayerScore(mr::Ref<SocialScore> score) { localPlayerScore = score; }
    void SetMaxRange(uint32_t value) { maxRange = value; }
    void SetScores(ScoreArray scores) { scoreList = scores; }
    void SetTitle(mr::String title) { boardTitle = title; }
    /// The player ids a load is limited to (none: every player).
    mr::Array<mr::String> GetPlayerFilter() { return playerFilter; }
    mr::String ToString() override;
};
} // namespace OndrelEngine::SocialPlatforms
