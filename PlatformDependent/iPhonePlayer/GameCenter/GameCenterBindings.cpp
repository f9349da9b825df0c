// The natives of the managed Game Center platform's and leaderboard's internal calls: managed
// texts become engine texts (null: empty) and go to the process-wide platform. Main thread.
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterPlatform.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace GameCenterBindings
{
// The returned string is copied up to the first zero character, so a text with a zero inside is
// cut there; the temporary lives until that copy is made. Null and empty come out alike, so a
// caller that must tell them apart has to test the object first.
std::string Text(ScriptingObjectPtr text)
{
    return Scripting::StringArgument(text).c_str();
}

void Internal_Authenticate()
{
    GetGameCenterPlatform().Authenticate();
}
bool Internal_Authenticated()
{
    return GetGameCenterPlatform().Authenticated();
}
ScriptingObjectPtr Internal_UserName()
{
    return Scripting::NewString(GetGameCenterPlatform().UserName().c_str());
}
ScriptingObjectPtr Internal_UserID()
{
    return Scripting::NewString(GetGameCenterPlatform().UserID().c_str());
}
bool Internal_Underage()
{
    return GetGameCenterPlatform().Underage();
}
ScriptingObjectPtr Internal_UserImage()
{
    return GetGameCenterPlatform().UserImage();
}
// The callback object is passed on as it came. The binding holds no reference to it, so keeping it
// alive until a late answer is the platform's part, as LoadAchievements does with a
// GameCenterCallbackHandle.
void Internal_LoadFriends(ScriptingObjectPtr callback)
{
    GetGameCenterPlatform().LoadFriends(callback);
}
void Internal_LoadUsers(ScriptingArrayPtr identifiers, ScriptingObjectPtr callback)
{
    GetGameCenterPlatform().LoadUsers(identifiers, callback);
}
void Internal_LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    GetGameCenterPlatform().LoadAchievementDescriptions(callback);
}
void Internal_LoadAchievements(ScriptingObjectPtr callback)
{
    GetGameCenterPlatform().LoadAchievements(callback);
}
// Only the identifier is converted here; the range check, the comparison with the cache and the
// answer to the callback are in GameCenterPlatform::ReportProgress.
void Internal_ReportProgress(ScriptingObjectPtr identifier, double progress, ScriptingObjectPtr callback)
{
    GetGameCenterPlatform().ReportProgress(Text(identifier), progress, callback);
}
void Internal_ResetAllAchievements()
{
    GetGameCenterPlatform().ResetAllAchievements();
}
void Internal_ShowDefaultAchievementBanner(bool show)
{
    GetGameCenterPlatform().ShowDefaultAchievementBanner(show);
}
void Internal_ReportScore(int64_t score, ScriptingObjectPtr leaderboard, ScriptingObjectPtr callback)
{
    GetGameCenterPlatform().ReportScore(score, Text(leaderboard), callback);
}
void Internal_LoadScores(ScriptingObjectPtr leaderboard, ScriptingObjectPtr callback)
{
    GetGameCenterPlatform().LoadScores(Text(leaderboard), callback);
}
void Internal_ShowAchievementsUI()
{
    GetGameCenterPlatform().ShowAchievementsUI();
}
void Internal_ShowLeaderboardUI()
{
    GetGameCenterPlatform().ShowLeaderboardUI();
}
void Internal_ShowSpecificLeaderboardUI(ScriptingObjectPtr leaderboard, int32_t timeScope)
{
    // Null is told apart before Text() would merge it with the empty text: null gives a
    // default-made GKText, while an empty string gives one built from an empty text.
    GetGameCenterPlatform().ShowSpecificLeaderboardUI(leaderboard != nullptr ? GKText(Text(leaderboard)) : GKText(), timeScope);
}
// The managed leaderboard itself comes first in this and the next two functions. The bindings keep
// nothing per leaderboard, so the platform has to find its state from that object on each call.
void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingObjectPtr leaderboard, int32_t rangeStart, int32_t rangeLength,
    ScriptingArrayPtr playerIdentifiers, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    GetGameCenterPlatform().LeaderboardLoadScores(self, Text(leaderboard), rangeStart, rangeLength, playerIdentifiers, playerScope, timeScope, callback);
}
bool GcLeaderboard_Loading(ScriptingObjectPtr self)
{
    return GetGameCenterPlatform().LeaderboardLoading(self);
}
void GcLeaderboard_Dispose(ScriptingObjectPtr self)
{
    GetGameCenterPlatform().LeaderboardDispose(self);
}
} // namespace GameCenterBindings

// One name makes all three parts: Internal_UserID gives the registration
// Register_GameCenterPlatform_Internal_UserID, the managed name ending in
// GameCenterPlatform::Internal_UserID and the address of GameCenterBindings::Internal_UserID. A
// function here must therefore be named exactly like its managed method.
#define ONDREL_GAMECENTER_ICALL(method)                                                                                                     \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameCenterPlatform_##method, "OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #method, \
        &GameCenterBindings::method)
// A new binding needs its own line in this list; defining the function above does not register it.
ONDREL_GAMECENTER_ICALL(Internal_Authenticate);
ONDREL_GAMECENTER_ICALL(Internal_Authenticated);
ONDREL_GAMECENTER_ICALL(Internal_UserName);
ONDREL_GAMECENTER_ICALL(Internal_UserID);
ONDREL_GAMECENTER_ICALL(Internal_Underage);
ONDREL_GAMECENTER_ICALL(Internal_UserImage);
ONDREL_GAMECENTER_ICALL(Internal_LoadFriends);
ONDREL_GAMECENTER_ICALL(Internal_LoadUsers);
ONDREL_GAMECENTER_ICALL(Internal_LoadAchievementDescriptions);
ONDREL_GAMECENTER_ICALL(Internal_LoadAchievements);
ONDREL_GAMECENTER_ICALL(Internal_ReportProgress);
ONDREL_GAMECENTER_ICALL(Internal_ResetAllAchievements);
ONDREL_GAMECENTER_ICALL(Internal_ShowDefaultAchievementBanner);
ONDREL_GAMECENTER_ICALL(Internal_ReportScore);
ONDREL_GAMECENTER_ICALL(Internal_LoadScores);
ONDREL_GAMECENTER_ICALL(Internal_ShowAchievementsUI);
ONDREL_GAMECENTER_ICALL(Internal_ShowLeaderboardUI);
ONDREL_GAMECENTER_ICALL(Internal_ShowSpecificLeaderboardUI);
#undef ONDREL_GAMECENTER_ICALL
// Written out because the macro does not fit: the managed class is GcLeaderboard, and the native
// names carry a GcLeaderboard_ prefix that the managed names lack.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GcLeaderboard_Internal_LoadScores, "OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores",
    &GameCenterBindings::GcLeaderboard_Internal_LoadScores);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GcLeaderboard_Loading, "OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading",
    &GameCenterBindings::GcLeaderboard_Loading);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GcLeaderboard_Dispose, "OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose",
    &GameCenterBindings::GcLeaderboard_Dispose);
