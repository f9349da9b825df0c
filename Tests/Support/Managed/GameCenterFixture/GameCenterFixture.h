// Test classes standing in for the managed Game Center module, in an assembly of their own that the
// engine's layer is pointed at for its tests (GameCenter::SetManagedAssemblyForTesting), so that
// the calls it makes can be recorded: the platform class with every method the engine calls by name, the four
// exchange records with the module's field order, and the leaderboard object whose first field
// holds the engine's native side. Each callback records one line of what it received (any
// thread); the internal-call faces reach the engine's natives by name, as the module's bindings
// will. GameCenterProbe is the script the end-to-end case runs: it signs in, loads friends,
// reports progress and a score and loads a leaderboard, logging each answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace GameCenterFixture
{
inline constexpr const char* kModuleAssembly = "GameCenterModuleStandIn.dll";
inline constexpr const char* kNamespace = "OndrelEngine.SocialPlatforms.GameCenter";

struct GcUserProfileData
{
    mr::String m_UserName;
    mr::String m_UserID;
    int32_t m_IsFriend;
    mr::Ref<OndrelEngine::Texture2D> m_Image;
};

struct GcAchievementDescriptionData
{
    mr::String m_Identifier;
    mr::String m_Title;
    mr::Ref<OndrelEngine::Texture2D> m_Image;
    mr::String m_AchievedDescription;
    mr::String m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};

struct GcAchievementData
{
    mr::String m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};

struct GcScoreData
{
    mr::String m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    mr::String m_FormattedValue;
    mr::String m_PlayerID;
    int32_t m_Rank;
};

/// The lines the callbacks recorded since the last take, in arrival order.
std::vector<std::string> TakeCalls();
/// Whether the runtime knew the calling thread during the last recorded callback.
bool LastCallWasAttached();
/// The engine instance ids of the textures the callbacks received, in order (0 for null).
std::vector<int32_t> TakeTextures();
/// Stops a probe that is still under way (a test's set-up).
void ResetProbe();
/// "WxH" of a managed texture, "null" for none.
std::string DescribeTexture(mr::Ref<OndrelEngine::Texture2D> texture);

class GameCenterPlatform : public mr::Object
{
    MR_CLASS(GameCenterPlatform, mr::Object)
public:
    // What the engine calls. A callback object that is the text "throw" makes the call throw
    // InvalidOperationException after recording.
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
    static void TriggerResetAchievementCallback(int32_t success);
    static void ScoreCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success);
    static void ScoreLoaderCallbackWrapper(mr::Ref<mr::Object> callback, mr::Array<GcScoreData> scores);
    static void LeaderboardCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success);
    // Looked up, never called.
    static void PopulateLocalUser() {}
    static void SafeSetUserImage() {}

    // The internal-call faces.
    static void Internal_Authenticate();
    static bool Internal_Authenticated();
    static mr::String Internal_UserName();
    static void Internal_LoadFriends(mr::Ref<mr::Object> callback);
    static void Internal_ReportProgress(mr::String identifier, double progress, mr::Ref<mr::Object> callback);
    static void Internal_ReportScore(int64_t score, mr::String leaderboard, mr::Ref<mr::Object> callback);
};

class GcLeaderboard : public mr::Object
{
    MR_CLASS(GcLeaderboard, mr::Object)
public:
    void ctor() { Base::ctor(); }
    void SetScores(mr::Array<GcScoreData> scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(mr::String title);

    void Internal_LoadScores(mr::String identifier, int32_t start, int32_t length, mr::Array<mr::String> players, int32_t playerScope,
        int32_t timeScope, mr::Ref<mr::Object> callback);
    bool Loading();
    void Dispose();

    mr::IntPtr m_NativeLeaderboard;
};

/// Signs in at Start; on the answer loads friends, reports 60 % on "lantern-lit" and 1200 on
/// "harbour", and loads "harbour"'s top ten, logging through Debug.Log "GameCenterProbe: ..."
/// for every answer (the callbacks record theirs as usual).
class GameCenterProbe : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GameCenterProbe, OndrelEngine::MonoBehaviour)
    struct Statics
    {
        mr::Ref<GcLeaderboard> board;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    void Start();
    /// Called by the platform's callbacks with what they answer.
    static void Answer(const std::string& line);
    static void Continue(const std::string& after);
    static mr::Ref<GcLeaderboard>& Board();
};
} // namespace GameCenterFixture
