// The local game-centre service: the kit's operations answered from one JSON state file
// (LocalGameKitState.h) instead of the network. Reports (achievement progress, resets, scores)
// are written back to the file (a temporary file, then a rename), so a later run sees them; a
// file that could not be read is never overwritten. Completions run on the service's worker
// thread, one at a time in the order asked; a test may hold them and let them go later. It keeps
// a record of what it was asked to show, report and reset. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GameKit/GameKit.h"
#include "Platform/GameKit/LocalGameKitState.h"

class LocalGameKit : public GameKitService, public std::enable_shared_from_this<LocalGameKit>
{
public:
    /// Reads the state file (a missing one is an empty state, written on the first report); its
    /// problems go to the kit's log, one line each.
    static std::shared_ptr<LocalGameKit> Open(const std::string& statePath);
    /// A state given whole (tests); nothing is written anywhere.
    static std::shared_ptr<LocalGameKit> FromState(LocalGameKitState state);
    /// Waits for the completions already queued.
    ~LocalGameKit() override;

    const std::string& StatePath() const;
    /// The problems found while reading the file.
    std::vector<std::string> Problems() const;
    /// A copy of the current state.
    LocalGameKitState State() const;

    /// While held, completions wait (in order) instead of running; ReleaseHeldCompletions lets
    /// the oldest `count` of them go to the worker and answers how many it let go.
    void HoldCompletions(bool hold);
    size_t ReleaseHeldCompletions(size_t count = SIZE_MAX);
    /// Returns once every completion let go so far has run (not on the worker itself).
    void WaitUntilIdle();
    /// What happened since the last take: "present <screen>", "dismiss <screen>", "present
    /// sign-in", "dismiss sign-in", "report achievement <id> <percent>", "reset achievements",
    /// "report score <leaderboard> <value>", "write failed <reason>".
    std::vector<std::string> TakeRecords();

    // ---- GameKitService ----
    NSRef<GKLocalPlayer> LocalPlayer() override;
    void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, GKPlayersHandler handler) override;
    void LoadAchievements(GKAchievementsHandler handler) override;
    void ReportAchievements(const GKAchievementList& achievements, GKErrorHandler handler) override;
    void ResetAchievements(GKErrorHandler handler) override;
    void LoadAchievementDescriptions(GKDescriptionsHandler handler) override;
    void ReportScores(const GKScoreList& scores, GKErrorHandler handler) override;
    NSRef<GKLeaderboard> MakeLeaderboard(const GKPlayerList& players) override;
    NSRef<GKGameCenterViewController> MakeGameCenterViewController() override;
    void LoadPhoto(const GKPlayer& player, int size, GKImageHandler handler) override;
    void LoadImage(const GKAchievementDescription& description, GKImageHandler handler) override;

    struct Core;

private:
    LocalGameKit();
    std::shared_ptr<Core> m_Core;
};
