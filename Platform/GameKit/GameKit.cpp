/*
 * Offers GameKit's classes as tables of function pointers, listed by name, and forwards most of
 * their operations to one replaceable service. Each forwarded call fetches the current service
 * under a mutex, then runs on its own shared reference after the lock is released. Achievements
 * and scores are created here directly, while players, leaderboards and view controllers come from
 * the service. Without a service, forwarded calls do nothing and the framework counts as absent.
 */
#include "Platform/GameKit/GameKit.h"

#include <atomic>
#include <mutex>

#include "Platform/Foundation/NSLog.h"

namespace
{
// Guards the pointer g_Service only, not the calls made on the service. The log sink is atomic and
// needs no lock.
std::mutex g_ServiceMutex;
std::shared_ptr<GameKitService> g_Service;
std::atomic<GameKitLogSink> g_LogSink{nullptr};

// A class operation reaches the service set now; with none (switched off after the lookup) it
// does nothing, as a message to a class that left.
template <class F>
void WithService(F&& f)
{
    // The local reference keeps the service alive until f returns, even if another one is set
    // meanwhile. The mutex is already free by then, so f may itself get or set the service.
    if (std::shared_ptr<GameKitService> service = GetGameKitService())
        f(*service);
}

NSRef<GKLocalPlayer> ClassLocalPlayer()
{
    // Stays an empty reference when no service is set, so callers must be ready for null.
    NSRef<GKLocalPlayer> player;
    WithService([&](GameKitService& service) { player = service.LocalPlayer(); });
    return player;
}

void ClassLoadPlayers(const std::vector<std::string>& identifiers, GKPlayersHandler handler)
{
    // With no service the handler is dropped without being called, so a caller must not count on a
    // completion. The same holds for the other operations here that take a handler.
    WithService([&](GameKitService& service) { service.LoadPlayersForIdentifiers(identifiers, std::move(handler)); });
}

NSRef<GKAchievement> ClassInitAchievement(const GKText& identifier)
{
    // Needs no service, so an achievement can be created even after the service was switched off;
    // reporting it then has no effect.
    return MakeNSRef<GKAchievement>(identifier);
}

void ClassLoadAchievements(GKAchievementsHandler handler)
{
    WithService([&](GameKitService& service) { service.LoadAchievements(std::move(handler)); });
}

void ClassReportAchievements(const GKAchievementList& achievements, GKErrorHandler handler)
{
    WithService([&](GameKitService& service) { service.ReportAchievements(achievements, std::move(handler)); });
}

void ClassResetAchievements(GKErrorHandler handler)
{
    WithService([&](GameKitService& service) { service.ResetAchievements(std::move(handler)); });
}

void ClassLoadDescriptions(GKDescriptionsHandler handler)
{
    WithService([&](GameKitService& service) { service.LoadAchievementDescriptions(std::move(handler)); });
}

NSRef<GKScore> ClassInitScore(const GKText& identifier)
{
    return MakeNSRef<GKScore>(identifier);
}

void ClassReportScores(const GKScoreList& scores, GKErrorHandler handler)
{
    WithService([&](GameKitService& service) { service.ReportScores(scores, std::move(handler)); });
}

NSRef<GKLeaderboard> ClassInitLeaderboard()
{
    NSRef<GKLeaderboard> leaderboard;
    // The empty list stands for no particular players; the other initializer passes the caller's
    // list to the same service method.
    WithService([&](GameKitService& service) { leaderboard = service.MakeLeaderboard({}); });
    return leaderboard;
}

NSRef<GKLeaderboard> ClassInitLeaderboardWithPlayers(const GKPlayerList& players)
{
    NSRef<GKLeaderboard> leaderboard;
    WithService([&](GameKitService& service) { leaderboard = service.MakeLeaderboard(players); });
    return leaderboard;
}

NSRef<GKGameCenterViewController> ClassInitViewController()
{
    NSRef<GKGameCenterViewController> controller;
    WithService([&](GameKitService& service) { controller = service.MakeGameCenterViewController(); });
    return controller;
}

GKLocalPlayerClass g_LocalPlayerClass = {&ClassLocalPlayer};
GKPlayerClass g_PlayerClass = {&ClassLoadPlayers};
GKAchievementClass g_AchievementClass = {&ClassInitAchievement, &ClassLoadAchievements, &ClassReportAchievements, &ClassResetAchievements};
GKAchievementDescriptionClass g_DescriptionClass = {&ClassLoadDescriptions};
GKScoreClass g_ScoreClass = {&ClassInitScore, &ClassReportScores};
GKLeaderboardClass g_LeaderboardClass = {&ClassInitLeaderboard, &ClassInitLeaderboardWithPlayers};
GKGameCenterViewControllerClass g_ViewControllerClass = {&ClassInitViewController};

// The closing null pair marks the end, because GameKitFrameworkSymbols hands out only a pointer
// and no count. New classes go before it.
const SystemFrameworkSymbol g_GameKitSymbols[] = {
    {"GKScore", &g_ScoreClass},
    {"GKAchievement", &g_AchievementClass},
    {"GKAchievementDescription", &g_DescriptionClass},
    {"GKLeaderboard", &g_LeaderboardClass},
    {"GKPlayer", &g_PlayerClass},
    {"GKGameCenterViewController", &g_ViewControllerClass},
    {"GKLocalPlayer", &g_LocalPlayerClass},
    {nullptr, nullptr},
};
} // namespace

void GKPlayer::LoadPhotoForSize(int size, GKImageHandler handler)
{
    if (std::shared_ptr<GameKitService> service = GetGameKitService())
        service->LoadPhoto(*this, size, std::move(handler));
}

void GKAchievementDescription::LoadImage(GKImageHandler handler)
{
    if (std::shared_ptr<GameKitService> service = GetGameKitService())
        service->LoadImage(*this, std::move(handler));
}

bool GKScore::RespondsToSelector(const char* name) const
{
    // The null test must come first, as a std::string cannot be built from a null pointer. For
    // "player" the answer is a per-object flag set through SetDetails, so one score can offer it
    // and another not.
    if (name != nullptr && std::string(name) == "player")
        return m_AnswersPlayer;
    return NSObject::RespondsToSelector(name);
}

void GKScore::SetDetails(double date, GKText formattedValue, NSRef<GKPlayer> player, GKText playerID, int64_t rank, bool answersPlayer)
{
    m_Date = date;
    m_FormattedValue = std::move(formattedValue);
    m_Player = std::move(player);
    m_PlayerID = std::move(playerID);
    m_Rank = rank;
    m_AnswersPlayer = answersPlayer;
}

bool GKGameCenterViewController::RespondsToSelector(const char* name) const
{
    // As with GKScore, this one selector is answered from a flag of the object; the rest goes to
    // the base class.
    if (name != nullptr && std::string(name) == "leaderboardIdentifier")
        return m_AnswersLeaderboardIdentifier;
    return UIViewController::RespondsToSelector(name);
}

void GKGameCenterViewController::Finish()
{
    // Only tells the delegate; dismissing the view is not done here.
    if (m_Delegate != nullptr)
        m_Delegate->GameCenterViewControllerDidFinish(this);
}

std::string GKGameCenterViewController::Describe() const
{
    if (m_ViewState == 1)
        return "achievements";
    // The identifier wins over the category when both are set. A board "weekly" with scope 2 gives
    // "leaderboards weekly scope 2"; without a board, scope -1 gives "leaderboards none" and scope
    // 0 gives "leaderboards none scope 0".
    const GKText& board = m_LeaderboardIdentifier ? m_LeaderboardIdentifier : m_LeaderboardCategory;
    if (!board)
        return m_TimeScope < 0 ? "leaderboards none" : "leaderboards none scope " + std::to_string(m_TimeScope);
    return "leaderboards " + *board + " scope " + std::to_string(m_TimeScope);
}

void GKGameCenterViewController::ViewDidAppear(bool)
{
    // The text is built at this moment, so the later dismiss entry differs if the board, scope or
    // view state changed in between.
    if (m_Recorder)
        m_Recorder("present " + Describe());
}

void GKGameCenterViewController::ViewDidDisappear(bool)
{
    if (m_Recorder)
        m_Recorder("dismiss " + Describe());
}

void SetGameKitService(std::shared_ptr<GameKitService> service)
{
    std::lock_guard<std::mutex> lock(g_ServiceMutex);
    // Null switches GameKit off. If this releases the last reference to the old service, its
    // destructor runs with the mutex held and must not call GetGameKitService.
    g_Service = std::move(service);
}

std::shared_ptr<GameKitService> GetGameKitService()
{
    std::lock_guard<std::mutex> lock(g_ServiceMutex);
    return g_Service;
}

bool IsGameKitFrameworkPresent()
{
    // True only for this instant; the service can change right after, which is why operations
    // fetch it again.
    return GetGameKitService() != nullptr;
}

void SetGameKitLogSink(GameKitLogSink sink)
{
    g_LogSink.store(sink);
}

void GameKitLog(const std::string& message)
{
    // One load serves both the test and the call, so a sink cleared in between cannot lead to a
    // null call. The "%s" below keeps percent signs in the message from being read as formats.
    if (GameKitLogSink sink = g_LogSink.load())
        sink(message.c_str());
    else
        NSLog("%s", message.c_str());
}

const SystemFrameworkSymbol* GameKitFrameworkSymbols()
{
    return g_GameKitSymbols;
}
