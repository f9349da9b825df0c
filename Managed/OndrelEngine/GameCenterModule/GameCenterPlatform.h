// OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform: the social service over the native
// Game Center layer. Requests go to the engine through internal calls with the caller's callback
// as an object; the engine answers by calling the static methods below by name (the names are a
// contract), filling the static caches with exchange records and finally handing the callback
// back. GcLeaderboard is one leaderboard load, whose first field holds the engine's load state.
// Main thread: scripts, the queued answers, and the direct answers of the kit's handlers (the
// statics are not locked).
#pragma once

#include "Managed/OndrelEngine/GameCenterModule/GameCenterRecords.h"
#include "Managed/OndrelEngine/GameCenterModule/SocialRecords.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace OndrelEngine::SocialPlatforms::GameCenter
{
class GcLeaderboard : public mr::Object
{
    MR_CLASS(GcLeaderboard, mr::Object)
public:
    mr::IntPtr m_NativeLeaderboard; // the engine's load state: made by Internal_LoadScores, freed by Dispose
    mr::Ref<SocialLeaderboard> m_GenericLeaderboard;

    void ctor(mr::Ref<SocialLeaderboard> board);
    bool Contains(mr::Ref<SocialLeaderboard> board) { return board.ObjectStart() == m_GenericLeaderboard.ObjectStart(); }
    void Finalize() override;

    // Called by the engine with a load's results.
    void SetScores(mr::Array<GcScoreData> scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(mr::String title);

    // Internal calls.
    void Internal_LoadScores(mr::String boardId, int32_t rangeStart, int32_t rangeLength, mr::Array<mr::String> playerIds, int32_t playerScope,
        int32_t timeScope, mr::Ref<mr::Object> callback);
    bool Loading();
    void Dispose();
};

class GameCenterPlatform : public mr::Object, public ISocialService
{
    MR_CLASS(GameCenterPlatform, mr::Object)
    struct Statics
    {
        mr::Ref<SuccessAndErrorCallback> s_PendingAuthenticate;
        DescriptionArray s_DescriptionCache;
        ProfileArray s_FriendProfiles;
        ProfileArray s_UserProfiles;
        mr::Ref<SuccessCallback> s_PendingReset;
        mr::Ref<SocialLocalUser> s_LocalUser;
        mr::Ref<System::Collections::Generic::List<mr::Ref<GcLeaderboard>>> s_Leaderboards;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }

    // The platform interface.
    mr::Ref<ISocialLocalUser> GetLocalUser() override;
    void LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<ProfilesCallback> callback) override;
    void LoadAchievementDescriptions(mr::Ref<DescriptionsCallback> callback) override;
    void LoadAchievements(mr::Ref<AchievementsCallback> callback) override;
    void ReportScore(int64_t score, mr::String leaderboardId, mr::Ref<SuccessCallback> callback) override;
    void LoadScores(mr::String leaderboardId, mr::Ref<ScoresCallback> callback) override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    /// The callback must not be null (it is called when the result arrives).
    void Authenticate(mr::Ref<ISocialLocalUser> user, mr::Ref<SuccessCallback> callback) override;
    /// Replaces any authentication still waiting: only the latest caller hears the result.
    void Authenticate(mr::Ref<ISocialLocalUser> user, mr::Ref<SuccessAndErrorCallback> callback) override;
    void LoadFriends(mr::Ref<ISocialLocalUser> user, mr::Ref<SuccessCallback> callback) override;
    void LoadScores(mr::Ref<ISocialLeaderboard> board, mr::Ref<SuccessCallback> callback) override;
    bool GetLoading(mr::Ref<ISocialLeaderboard> board) override;
    void ReportProgress(mr::String achievementId, double percent, mr::Ref<SuccessCallback> callback);
    mr::Ref<SocialLeaderboard> CreateLeaderboard() { return mr::New<SocialLeaderboard>(); }
    mr::Ref<SocialAchievement> CreateAchievement() { return mr::New<SocialAchievement>(); }

    static void ResetAllAchievements(mr::Ref<SuccessCallback> callback);
    static void ShowDefaultAchievementBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }
    static void ShowSpecificLeaderboardUI(mr::String leaderboardId, LeaderboardTimeScope timeScope)
    {
        Internal_ShowSpecificLeaderboardUI(leaderboardId, static_cast<int32_t>(timeScope));
    }

    // Called by the engine, by name.
    static void AuthenticateCallbackWrapper(int32_t result, mr::String error);
    static void ClearFriends(int32_t count);
    static void ClearUsers(int32_t count);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetFriendImage(mr::Ref<OndrelEngine::Texture2D> texture, int32_t index);
    static void SetUserImage(mr::Ref<OndrelEngine::Texture2D> texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(mr::Ref<mr::Object> callback, int32_t result);
    static void TriggerUsersCallbackWrapper(mr::Ref<mr::Object> callback);
    static void ClearAchievementDescriptions(int32_t count);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(mr::Ref<OndrelEngine::Texture2D> texture, int32_t index);
    static void TriggerAchievementDescriptionCallback(mr::Ref<mr::Object> callback);
    static void AchievementCallbackWrapper(mr::Ref<mr::Object> callback, mr::Array<GcAchievementData> achievements);
    static void ProgressCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success);
    static void ScoreCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success);
    static void ScoreLoaderCallbackWrapper(mr::Ref<mr::Object> callback, mr::Array<GcScoreData> scores);
    static void LeaderboardCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success);
    static void TriggerResetAchievementCallback(int32_t result);
    /// The local player's state from the engine (the local user must exist).
    static void PopulateLocalUser();
    static void SafeSetUserImage(ProfileArray& profiles, mr::Ref<OndrelEngine::Texture2D> texture, int32_t index);

    // Internal calls.
    static void Internal_Authenticate();
    static bool Internal_Authenticated();
    static mr::String Internal_UserName();
    static mr::String Internal_UserID();
    static bool Internal_Underage();
    static mr::Ref<OndrelEngine::Texture2D> Internal_UserImage();
    static void Internal_LoadFriends(mr::Ref<mr::Object> callback);
    static void Internal_LoadAchievementDescriptions(mr::Ref<mr::Object> callback);
    static void Internal_LoadAchievements(mr::Ref<mr::Object> callback);
    static void Internal_ReportProgress(mr::String achievementId, double percent, mr::Ref<mr::Object> callback);
    static void Internal_ReportScore(int64_t score, mr::String leaderboardId, mr::Ref<mr::Object> callback);
    static void Internal_LoadScores(mr::String leaderboardId, mr::Ref<mr::Object> callback);
    static void Internal_ShowAchievementsUI();
    static void Internal_ShowLeaderboardUI();
    static void Internal_LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<mr::Object> callback);
    static void Internal_ResetAllAchievements();
    static void Internal_ShowDefaultAchievementBanner(bool value);
    static void Internal_ShowSpecificLeaderboardUI(mr::String leaderboardId, int32_t timeScope);

private:
    bool VerifyAuthentication();
};
} // namespace OndrelEngine::SocialPlatforms::GameCenter
