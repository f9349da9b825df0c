// The game-centre kit as this machine stands in for it: the framework found by path, its classes
// found by name (each a record of the class's own operations), the players, achievements, scores,
// leaderboards and screen they hand out, and the service behind them. Which service answers is
// chosen by the program: none (the framework is absent from this device, the default) or the
// file-backed local service (LocalGameKit.h). Completion handlers run on a thread of the
// service's choosing; objects are reference counted and may be passed between threads, but one
// object is not changed from two threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSURL.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

inline constexpr const char* kGameKitFrameworkPath = "/System/Library/Frameworks/GameKit.framework";
inline constexpr const char* kGKErrorDomain = "GKErrorDomain";

/// A text the kit may leave absent (an absent alias is not the empty one).
using GKText = std::optional<std::string>;

class GKPlayer;
class GKAchievement;
class GKAchievementDescription;
class GKScore;
class GKLeaderboard;
using GKPlayerList = std::vector<NSRef<GKPlayer>>;
using GKAchievementList = std::vector<NSRef<GKAchievement>>;
using GKDescriptionList = std::vector<NSRef<GKAchievementDescription>>;
using GKScoreList = std::vector<NSRef<GKScore>>;

// Completion handlers: a null list is an absent one, a null error no error.
using GKErrorHandler = std::function<void(NSError* error)>;
using GKImageHandler = std::function<void(UIImage* image, NSError* error)>;
using GKPlayersHandler = std::function<void(const GKPlayerList* players, NSError* error)>;
using GKIdentifiersHandler = std::function<void(const std::vector<std::string>* identifiers, NSError* error)>;
using GKAchievementsHandler = std::function<void(const GKAchievementList* achievements, NSError* error)>;
using GKDescriptionsHandler = std::function<void(const GKDescriptionList* descriptions, NSError* error)>;
using GKScoresHandler = std::function<void(const GKScoreList* scores, NSError* error)>;
/// What the kit hands the game while signing the player in: a screen to show, or neither.
using GKAuthenticateHandler = std::function<void(UIViewController* viewController, NSError* error)>;

enum GKPhotoSize : int
{
    GKPhotoSizeSmall = 0,
    GKPhotoSizeNormal = 1,
};

class GKPlayer : public NSObject
{
public:
    GKPlayer(GKText playerID, GKText alias, bool isFriend) : m_PlayerID(std::move(playerID)), m_Alias(std::move(alias)), m_IsFriend(isFriend) {}
    const char* ClassName() const override { return "GKPlayer"; }
    const GKText& PlayerID() const { return m_PlayerID; }
    const GKText& Alias() const { return m_Alias; }
    /// Whether the local player counts this player as a friend (the older friend query).
    bool IsFriend() const { return m_IsFriend; }
    /// "loadPhotoForSize:withCompletionHandler:"; the service's photo, or an error.
    virtual void LoadPhotoForSize(int size, GKImageHandler handler);

private:
    GKText m_PlayerID;
    GKText m_Alias;
    bool m_IsFriend;
};

class GKLocalPlayer : public GKPlayer
{
public:
    using GKPlayer::GKPlayer;
    const char* ClassName() const override { return "GKLocalPlayer"; }
    virtual bool IsAuthenticated() const = 0;
    virtual bool IsUnderage() const = 0;
    /// Installs the handler (replacing the last) and starts signing in; the kit may run it more
    /// than once (a screen first, then the outcome).
    virtual void SetAuthenticateHandler(GKAuthenticateHandler handler) = 0;
    /// "loadFriendPlayersWithCompletionHandler:" (newer kits only: see RespondsToSelector).
    virtual void LoadFriendPlayers(GKPlayersHandler handler) = 0;
    /// "loadFriendsWithCompletionHandler:": the friends' identifiers.
    virtual void LoadFriends(GKIdentifiersHandler handler) = 0;
};

class GKAchievement : public NSObject
{
public:
    explicit GKAchievement(GKText identifier) : m_Identifier(std::move(identifier)) {}
    const char* ClassName() const override { return "GKAchievement"; }
    const GKText& Identifier() const { return m_Identifier; }
    double PercentComplete() const { return m_PercentComplete; }
    void SetPercentComplete(double percent) { m_PercentComplete = percent; }
    bool IsCompleted() const { return m_PercentComplete >= 100.0; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    /// Seconds since 1970-01-01 UTC.
    double LastReportedDate() const { return m_LastReportedDate; }
    void SetLastReportedDate(double seconds) { m_LastReportedDate = seconds; }
    bool ShowsCompletionBanner() const { return m_ShowsCompletionBanner; }
    void SetShowsCompletionBanner(bool shows) { m_ShowsCompletionBanner = shows; }

private:
    GKText m_Identifier;
    double m_PercentComplete = 0.0;
    bool m_Hidden = false;
    double m_LastReportedDate = 0.0;
    bool m_ShowsCompletionBanner = false;
};

class GKAchievementDescription : public NSObject
{
public:
    struct Texts
    {
        GKText identifier;
        GKText title;
        GKText achievedDescription;
        GKText unachievedDescription;
    };
    GKAchievementDescription(Texts texts, bool hidden, int64_t maximumPoints) : m_Texts(std::move(texts)), m_Hidden(hidden), m_MaximumPoints(maximumPoints) {}
    const char* ClassName() const override { return "GKAchievementDescription"; }
    const GKText& Identifier() const { return m_Texts.identifier; }
    const GKText& Title() const { return m_Texts.title; }
    const GKText& AchievedDescription() const { return m_Texts.achievedDescription; }
    const GKText& UnachievedDescription() const { return m_Texts.unachievedDescription; }
    bool IsHidden() const { return m_Hidden; }
    int64_t MaximumPoints() const { return m_MaximumPoints; }
    /// "loadImageWithCompletionHandler:".
    virtual void LoadImage(GKImageHandler handler);

private:
    Texts m_Texts;
    bool m_Hidden;
    int64_t m_MaximumPoints;
};

class GKScore : public NSObject
{
public:
    explicit GKScore(GKText leaderboardIdentifier) : m_LeaderboardIdentifier(std::move(leaderboardIdentifier)) {}
    const char* ClassName() const override { return "GKScore"; }
    /// "player" is answered only by newer kits (older ones give the identifier alone).
    bool RespondsToSelector(const char* name) const override;
    const GKText& LeaderboardIdentifier() const { return m_LeaderboardIdentifier; }
    int64_t Value() const { return m_Value; }
    void SetValue(int64_t value) { m_Value = value; }
    /// Seconds since 1970-01-01 UTC.
    double Date() const { return m_Date; }
    const GKText& FormattedValue() const { return m_FormattedValue; }
    GKPlayer* Player() const { return m_Player.Get(); }
    const GKText& PlayerID() const { return m_PlayerID; }
    int64_t Rank() const { return m_Rank; }

    /// The service fills what it reports.
    void SetDetails(double date, GKText formattedValue, NSRef<GKPlayer> player, GKText playerID, int64_t rank, bool answersPlayer);

private:
    GKText m_LeaderboardIdentifier;
    int64_t m_Value = 0;
    double m_Date = 0.0;
    GKText m_FormattedValue;
    NSRef<GKPlayer> m_Player;
    GKText m_PlayerID;
    int64_t m_Rank = 0;
    bool m_AnswersPlayer = true;
};

struct GKRange
{
    uint64_t location = 1;
    uint64_t length = 25;
};

class GKLeaderboard : public NSObject
{
public:
    const char* ClassName() const override { return "GKLeaderboard"; }
    const GKText& Identifier() const { return m_Identifier; }
    void SetIdentifier(GKText identifier) { m_Identifier = std::move(identifier); }
    /// 0 today, 1 this week, 2 all time.
    int64_t TimeScope() const { return m_TimeScope; }
    void SetTimeScope(int64_t scope) { m_TimeScope = scope; }
    /// 0 every player, 1 the local player's friends.
    int64_t PlayerScope() const { return m_PlayerScope; }
    void SetPlayerScope(int64_t scope) { m_PlayerScope = scope; }
    GKRange Range() const { return m_Range; }
    void SetRange(GKRange range) { m_Range = range; }
    /// The players of initWithPlayers:, empty for a plain leaderboard.
    const GKPlayerList& Players() const { return m_Players; }

    /// "loadScoresWithCompletionHandler:": the range's scores, best first; afterwards the local
    /// player's score, the entry count and the title are known.
    virtual void LoadScores(GKScoresHandler handler) = 0;
    virtual bool IsLoading() const = 0;
    /// Null while unknown or when the local player has no score here.
    virtual GKScore* LocalPlayerScore() const = 0;
    virtual uint64_t MaxRange() const = 0;
    virtual GKText Title() const = 0;

protected:
    explicit GKLeaderboard(GKPlayerList players) : m_Players(std::move(players)) {}

private:
    GKText m_Identifier;
    int64_t m_TimeScope = 1;
    int64_t m_PlayerScope = 0;
    GKRange m_Range;
    GKPlayerList m_Players;
};

class GKGameCenterViewController;
class GKGameCenterControllerDelegate
{
public:
    virtual ~GKGameCenterControllerDelegate() {}
    virtual void GameCenterViewControllerDidFinish(GKGameCenterViewController* controller) = 0;
};

/// The kit's own screen: achievements (view state 1) or leaderboards (0). It tells its delegate
/// when the player closes it (Finish stands in for that touch).
class GKGameCenterViewController : public UIViewController
{
public:
    using PresentationRecorder = std::function<void(const std::string& line)>;
    explicit GKGameCenterViewController(PresentationRecorder recorder) : m_Recorder(std::move(recorder)) {}
    const char* ClassName() const override { return "GKGameCenterViewController"; }
    /// "leaderboardIdentifier" is answered by newer kits; older ones take the category.
    bool RespondsToSelector(const char* name) const override;

    /// Not retained, as the platform keeps its delegates.
    void SetGameCenterDelegate(GKGameCenterControllerDelegate* delegate) { m_Delegate = delegate; }
    GKGameCenterControllerDelegate* GameCenterDelegate() const { return m_Delegate; }
    void SetViewState(int64_t state) { m_ViewState = state; }
    int64_t ViewState() const { return m_ViewState; }
    void SetLeaderboardIdentifier(GKText identifier) { m_LeaderboardIdentifier = std::move(identifier); }
    const GKText& LeaderboardIdentifier() const { return m_LeaderboardIdentifier; }
    void SetLeaderboardCategory(GKText category) { m_LeaderboardCategory = std::move(category); }
    const GKText& LeaderboardCategory() const { return m_LeaderboardCategory; }
    void SetLeaderboardTimeScope(int64_t scope) { m_TimeScope = scope; }
    /// Unset (-1) until the game sets it.
    int64_t LeaderboardTimeScope() const { return m_TimeScope; }
    void SetAnswersLeaderboardIdentifier(bool answers) { m_AnswersLeaderboardIdentifier = answers; }

    /// The player closes the screen: the delegate is told.
    void Finish();
    /// "achievements", "leaderboards none" or "leaderboards <id> scope <n>".
    std::string Describe() const;

    void ViewDidAppear(bool animated) override;
    void ViewDidDisappear(bool animated) override;

private:
    PresentationRecorder m_Recorder;
    GKGameCenterControllerDelegate* m_Delegate = nullptr;
    int64_t m_ViewState = -1;
    GKText m_LeaderboardIdentifier;
    GKText m_LeaderboardCategory;
    int64_t m_TimeScope = -1;
    bool m_AnswersLeaderboardIdentifier = true;
};

// ---- the classes, found by name in the loaded framework ----

struct GKLocalPlayerClass
{
    NSRef<GKLocalPlayer> (*localPlayer)();
};
struct GKPlayerClass
{
    void (*loadPlayersForIdentifiers)(const std::vector<std::string>& identifiers, GKPlayersHandler handler);
};
struct GKAchievementClass
{
    NSRef<GKAchievement> (*initWithIdentifier)(const GKText& identifier);
    void (*loadAchievements)(GKAchievementsHandler handler);
    void (*reportAchievements)(const GKAchievementList& achievements, GKErrorHandler handler);
    void (*resetAchievements)(GKErrorHandler handler);
};
struct GKAchievementDescriptionClass
{
    void (*loadAchievementDescriptions)(GKDescriptionsHandler handler);
};
struct GKScoreClass
{
    NSRef<GKScore> (*initWithLeaderboardIdentifier)(const GKText& identifier);
    void (*reportScores)(const GKScoreList& scores, GKErrorHandler handler);
};
struct GKLeaderboardClass
{
    NSRef<GKLeaderboard> (*init)();
    NSRef<GKLeaderboard> (*initWithPlayers)(const GKPlayerList& players);
};
struct GKGameCenterViewControllerClass
{
    /// Null when the screen cannot be made.
    NSRef<GKGameCenterViewController> (*init)();
};

/// The service that answers the classes' operations (the local one, or a test's).
class GameKitService
{
public:
    virtual ~GameKitService() {}
    virtual NSRef<GKLocalPlayer> LocalPlayer() = 0;
    virtual void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, GKPlayersHandler handler) = 0;
    virtual void LoadAchievements(GKAchievementsHandler handler) = 0;
    virtual void ReportAchievements(const GKAchievementList& achievements, GKErrorHandler handler) = 0;
    virtual void ResetAchievements(GKErrorHandler handler) = 0;
    virtual void LoadAchievementDescriptions(GKDescriptionsHandler handler) = 0;
    virtual void ReportScores(const GKScoreList& scores, GKErrorHandler handler) = 0;
    virtual NSRef<GKLeaderboard> MakeLeaderboard(const GKPlayerList& players) = 0;
    virtual NSRef<GKGameCenterViewController> MakeGameCenterViewController() = 0;
    virtual void LoadPhoto(const GKPlayer& player, int size, GKImageHandler handler) = 0;
    virtual void LoadImage(const GKAchievementDescription& description, GKImageHandler handler) = 0;
};

/// The service behind the framework; null (the default) leaves the framework absent. Any thread.
void SetGameKitService(std::shared_ptr<GameKitService> service);
std::shared_ptr<GameKitService> GetGameKitService();
/// Whether this device has the framework (a service is set).
bool IsGameKitFrameworkPresent();

/// Where the kit's own messages go (a bad state file, a photo that is no picture); standard
/// error through the system log when null. Any thread.
using GameKitLogSink = void (*)(const char* message);
void SetGameKitLogSink(GameKitLogSink sink);
void GameKitLog(const std::string& message);

/// The framework's class records by name (the loader's symbol table).
const SystemFrameworkSymbol* GameKitFrameworkSymbols();
