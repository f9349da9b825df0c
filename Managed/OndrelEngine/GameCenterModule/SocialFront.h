// The social service's front: SocialPlatformSelector makes the one platform on first use (Game
// Center), and SocialFront forwards each call to it unchanged (the platform checks the sign-in).
// Main thread.
#pragma once

#include "Managed/OndrelEngine/GameCenterModule/SocialRecords.h"

namespace OndrelEngine::SocialPlatforms
{
class SocialPlatformSelector : public mr::Object
{
    MR_CLASS(SocialPlatformSelector, mr::Object)
    struct Statics
    {
        mr::Ref<ISocialService> instance;
    };
    MR_STATICS(Statics)
public:
    /// The platform, made on the first call.
    static mr::Ref<ISocialService> get_Instance();
    static mr::Ref<ISocialService> SelectPlatform();
};

class SocialFront : public mr::Object
{
    MR_CLASS(SocialFront, mr::Object)
public:
    static mr::Ref<ISocialService> get_Active() { return SocialPlatformSelector::get_Instance(); }
    static mr::Ref<ISocialLocalUser> GetLocalUser() { return get_Active()->GetLocalUser(); }
    static void LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<ProfilesCallback> callback) { get_Active()->LoadUsers(playerIds, callback); }
    static void LoadAchievementDescriptions(mr::Ref<DescriptionsCallback> callback) { get_Active()->LoadAchievementDescriptions(callback); }
    static void LoadAchievements(mr::Ref<AchievementsCallback> callback) { get_Active()->LoadAchievements(callback); }
    static void ReportScore(int64_t score, mr::String leaderboardId, mr::Ref<SuccessCallback> callback)
    {
        get_Active()->ReportScore(score, leaderboardId, callback);
    }
    static void LoadScores(mr::String leaderboardId, mr::Ref<ScoresCallback> callback) { get_Active()->LoadScores(leaderboardId, callback); }
    static void ShowAchievementsUI() { get_Active()->ShowAchievementsUI(); }
    static void ShowLeaderboardUI() { get_Active()->ShowLeaderboardUI(); }
};
} // namespace OndrelEngine::SocialPlatforms
