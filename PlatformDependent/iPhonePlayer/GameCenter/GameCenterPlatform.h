// The engine's game-centre back end: it loads the kit's framework once, keeps the platform state
// (whether the kit has a local player, the local user's picture), signs the local player in,
// answers the local player's queries, makes textures of the kit's pictures, shows the kit's
// screens, and runs the users, achievements and scores operations, whose results reach managed
// code through GameCenterCallbacks.h. Entry points run on the main thread (managed code calls
// them); the kit's completion handlers run on its threads and hand their work to the main
// thread through the callback queue, so the platform's state, the screens and engine objects are
// only touched there. The process-wide platform is one instance; tests install their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/GameKit/GameKit.h"
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterCallbacks.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Texture2D;
class GameCenterPlatform;

// The shared controller of the achievements screen (and, in GameCenterAchievements.cpp, the
// achievement operations): it presents the kit's screen and hears when it finishes.
class AchievementWrapper : public UIViewController, public GKGameCenterControllerDelegate
{
public:
    explicit AchievementWrapper(GameCenterPlatform& platform) : m_Platform(platform) {}
    const char* ClassName() const override { return "AchievementWrapper"; }
    void ShowAchievementsUI();
    void GameCenterViewControllerDidFinish(GKGameCenterViewController* controller) override;

    NSRef<GKGameCenterViewController> m_AchievementsView;

private:
    GameCenterPlatform& m_Platform;
};

// The shared controller of the leaderboards screen.
class LeaderboardWrapper : public UIViewController, public GKGameCenterControllerDelegate
{
public:
    explicit LeaderboardWrapper(GameCenterPlatform& platform) : m_Platform(platform) {}
    const char* ClassName() const override { return "LeaderboardWrapper"; }
    /// No identifier: no leaderboard is chosen and the time scope is not applied.
    void ShowLeaderboardUI(const GKText& identifier, int64_t timeScope);
    void GameCenterViewControllerDidFinish(GKGameCenterViewController* controller) override;

    /// Makes the kit's leaderboard (main thread, at once or once the players are looked up): of
    /// the given players, of every player when none are given or their lookup fails; null
    /// without the kit (GameCenterScores.cpp).
    using LeaderboardCompletion = std::function<void(GameCenterPlatform& platform, NSRef<GKLeaderboard> leaderboard)>;
    static void PerformCreateLeaderboard(GameCenterPlatform& platform, std::optional<std::vector<std::string>> playerIdentifiers,
        LeaderboardCompletion completion);

    NSRef<GKGameCenterViewController> m_LeaderboardController;

private:
    GameCenterPlatform& m_Platform;
};

// What the platform needs of the application: the controller screens are presented from and the
// focus report. Tests replace them.
struct GameCenterHost
{
    UIViewController* (*rootViewController)() = nullptr; // null entry: the shell's root controller
    void (*applyApplicationFocus)(bool focused) = nullptr; // null entry: "OnApplicationFocus" to every game object
};

// How the kit's completion handlers reach the platform: they hand their work to the main
// thread's next pump, which runs it only while the platform still lives. Copyable; Post may be
// called on any thread and never touches the platform itself.
class GameCenterPlatformLink
{
public:
    GameCenterPlatformLink(GameCenterPlatform* platform, std::weak_ptr<int> alive) : m_Platform(platform), m_Alive(std::move(alive)) {}
    /// `what` names the work in the log line of a result that arrives after shutdown.
    void Post(const char* what, std::function<void(GameCenterPlatform&)> work) const;

private:
    GameCenterPlatform* m_Platform;
    std::weak_ptr<int> m_Alive;
};

struct GameCenterPlatformState
{
    bool available = false;          // the kit has a local-player class
    PPtr<Texture2D> localUserImage;  // the local user's picture, or none
};

class GameCenterPlatform
{
public:
    GameCenterPlatform();
    ~GameCenterPlatform();
    GameCenterPlatform(const GameCenterPlatform&) = delete;
    GameCenterPlatform& operator=(const GameCenterPlatform&) = delete;

    // ---- the kit ----
    /// At most one attempt: the framework by path, then its classes by name.
    void LoadGameKit();
    const GKScoreClass* ScoreClass();
    const GKAchievementClass* AchievementClass();
    const GKAchievementDescriptionClass* AchievementDescriptionClass();
    const GKLeaderboardClass* LeaderboardClass();
    const GKPlayerClass* PlayerClass();
    const GKGameCenterViewControllerClass* ViewControllerClass();
    const GKLocalPlayerClass* LocalPlayerClass();
    /// The kit's local player, or null without the kit.
    NSRef<GKLocalPlayer> LocalPlayer();

    /// Made on first use (recording the managed domain for the direct calls).
    GameCenterPlatformState& GetPlatformState();

    // ---- entry points (main thread) ----
    void Authenticate();
    bool Authenticated();
    std::string UserName();
    std::string UserID();
    bool Underage();
    ScriptingObjectPtr UserImage();
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void ShowSpecificLeaderboardUI(const GKText& identifier, int32_t timeScope);
    void ShowDefaultAchievementBanner(bool show) { m_ShowsCompletionBanner.store(show); }
    bool ShowsCompletionBanner() const { return m_ShowsCompletionBanner.load(); }
    bool IsAuthenticationViewShown() const { return m_AuthenticationViewShown.load(); }

    // Users and friends (GameCenterUsers.cpp).
    void LoadFriends(ScriptingObjectPtr callback);
    void LoadUsers(ScriptingArrayPtr identifiers, ScriptingObjectPtr callback);
    // Achievements (GameCenterAchievements.cpp).
    void LoadAchievementDescriptions(ScriptingObjectPtr callback);
    void LoadAchievements(ScriptingObjectPtr callback);
    void ReportProgress(const std::string& identifier, double progress, ScriptingObjectPtr callback);
    void ResetAllAchievements();
    /// Whether the progress cache holds the identifier, and its progress (tests, reports).
    std::optional<double> CachedProgress(const std::string& identifier) const;
    bool HasProgressCache() const { return m_ProgressCache.has_value(); }
    // Scores and leaderboards (GameCenterScores.cpp).
    void ReportScore(int64_t score, const std::string& leaderboard, ScriptingObjectPtr callback);
    void LoadScores(const std::string& leaderboard, ScriptingObjectPtr callback);
    void LeaderboardLoadScores(ScriptingObjectPtr self, const std::string& leaderboard, int32_t rangeStart, int32_t rangeLength,
        ScriptingArrayPtr playerIdentifiers, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback);
    bool LeaderboardLoading(ScriptingObjectPtr self);
    void LeaderboardDispose(ScriptingObjectPtr self);

    // ---- pictures (main thread) ----
    /// A new 76 x 76 texture whose pixels are not written, as its managed wrapper.
    ScriptingObjectPtr CreatePlaceholderUserImage();
    /// A texture of the picture's size holding its pixels; pictures of no pixels or more than
    /// kMaxPictureSide on a side give the placeholder (logged).
    ScriptingObjectPtr TextureFromUIImage(UIImage* image);
    /// The placeholder for an error without picture, else the picture's texture.
    ScriptingObjectPtr TextureFromPhotoResult(UIImage* photo, NSError* error);
    static constexpr int kMaxPictureSide = 4096;

    // ---- the application ----
    GameCenterHost& Host() { return m_Host; }
    void PresentFromRoot(UIViewController* controller);
    void ApplyFocus(bool focused);

    // ---- the screens' shared controllers ----
    AchievementWrapper* GetAchievementWrapper() const { return m_AchievementWrapper.Get(); }
    LeaderboardWrapper* GetLeaderboardWrapper() const { return m_LeaderboardWrapper.Get(); }
    void ReleaseAchievementWrapper() { m_AchievementWrapper.Reset(); }
    void ReleaseLeaderboardWrapper() { m_LeaderboardWrapper.Reset(); }

    /// The link the kit's handlers carry (main thread, where the platform is made and goes).
    GameCenterPlatformLink Link() { return GameCenterPlatformLink(this, m_Alive); }

private:
    void AuthenticateHandlerRun(UIViewController* viewController, NSError* error);
    void ReportProgressWithCache(double progress, const std::string& identifier, const std::function<void(bool)>& completion);
    void ReportSingleAchievement(const NSRef<GKAchievement>& achievement, const std::function<void(bool)>& completion);
    void LoadScoresCommon(const NSRef<GKLeaderboard>& leaderboard, GameCenterCallbackHandlePtr leaderboardObject, bool isLeaderboard,
        GameCenterCallbackHandlePtr callback);

    NSRef<NSBundle> m_GameKitBundle;
    bool m_GameKitLoaded = false;
    const GKScoreClass* m_ScoreClass = nullptr;
    const GKAchievementClass* m_AchievementClass = nullptr;
    const GKAchievementDescriptionClass* m_AchievementDescriptionClass = nullptr;
    const GKLeaderboardClass* m_LeaderboardClass = nullptr;
    const GKPlayerClass* m_PlayerClass = nullptr;
    const GKGameCenterViewControllerClass* m_ViewControllerClass = nullptr;
    const GKLocalPlayerClass* m_LocalPlayerClass = nullptr;

    std::unique_ptr<GameCenterPlatformState> m_State;
    // Written from the kit's handlers and read by the entry points: atomics.
    std::atomic<bool> m_AuthenticationViewShown{false};
    std::atomic<bool> m_ShowsCompletionBanner{false};
    NSRef<AchievementWrapper> m_AchievementWrapper;
    NSRef<LeaderboardWrapper> m_LeaderboardWrapper;
    // Identifier to the kit's achievement; absent until the first load (main thread only).
    std::optional<std::map<std::string, NSRef<GKAchievement>>> m_ProgressCache;
    GameCenterHost m_Host;
    // Outlived by the kit's handlers: main-thread work checks it before touching the platform.
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

/// The process-wide platform (made on first use, never freed).
GameCenterPlatform& GetGameCenterPlatform();
/// Installs a test's platform (null: the process-wide one again).
void SetGameCenterPlatform(GameCenterPlatform* platform);

namespace GameCenter
{
/// A new managed string of the text, null for an absent text. Attached threads.
ScriptingStringPtr NewStringOrNull(const GKText& text);
/// The text for the system log, "(null)" for an absent one.
const char* TextOrNull(const GKText& text);
} // namespace GameCenter

/// The managed strings of a managed string array, in order (a null element is empty text, a
/// null array no texts).
std::vector<std::string> GameCenterStringArray(ScriptingArrayPtr array);
