/*
 * Sends script requests for Game Center to the engine and turns the engine's answers into social
 * objects and callbacks. Load and report requests first check authentication and, if it fails,
 * answer at once with false or an empty array. Otherwise the callback crosses the engine as a
 * plain object and returns to a static wrapper, which casts and invokes it. Friends, users and
 * descriptions arrive in steps: a Clear call sizes a static cache, Set calls fill it by index and
 * a Trigger call delivers it. Each leaderboard load has its own GcLeaderboard, which writes the
 * results into the script's board.
 */
#include "Managed/OndrelEngine/GameCenterModule/GameCenterPlatform.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/GameCenterModule/GameCenterModuleAssembly.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::SocialPlatforms::GameCenter
{
namespace
{
using LeaderboardList = System::Collections::Generic::List<mr::Ref<GcLeaderboard>>;
using BoardRef = mr::Ref<GcLeaderboard>;

constexpr const char* kNotAuthenticated = "Game Center: the local player is not authenticated; the request is answered with nothing";
constexpr const char* kNoDescriptions = "Game Center: no achievement descriptions were returned";
constexpr const char* kNoAchievements = "Game Center: no achievements were returned";

mr::String Text(const char* text)
{
    return mr::String::FromUtf8(text);
}

void Log(const std::string& line)
{
    OndrelEngine::Debug::Log(Text(line.c_str()));
}

// The caller's callback as the engine hands it back (null stays null).
template <class D>
mr::Ref<D> CallbackOf(mr::Ref<mr::Object> callback)
{
    // Requests pass their callback as System.Object, so its type is restored here. D must be the
    // delegate type that the matching request method accepted.
    return callback ? mr::Cast<D>(callback) : mr::Ref<D>();
}

// A cache array of `count` empty slots, unless it already has that length.
template <class A>
void Resize(A& cache, int32_t count)
{
    if (count < 0)
        count = 0; // a count from the engine below zero is an empty load
    // With an equal length the array is kept and its old entries stay until Set calls overwrite
    // them. After a load of 3, a count of 3 reuses the array and a count of 5 makes a new one with
    // empty slots.
    if (!cache || cache.get_Length() != count)
        cache = A::New(count);
}

// The prefix and the method text are joined as adjacent literals, so method must be a string
// literal. The function type is variadic because its parameter list contains commas.
#define ONDREL_GC_ICALL(method, ...) MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" method, __VA_ARGS__)
} // namespace

void GameCenterPlatform::cctor()
{
    Statics& s = StaticsStorage();
    // The caches start as empty arrays, not null, so a length check or a delivery before the first
    // load works on zero entries. s_LocalUser is left null until GetLocalUser makes it.
    s.s_DescriptionCache = DescriptionArray::New(0);
    s.s_FriendProfiles = ProfileArray::New(0);
    s.s_UserProfiles = ProfileArray::New(0);
    s.s_Leaderboards = mr::New<LeaderboardList>();
}

mr::Ref<ISocialLocalUser> GameCenterPlatform::GetLocalUser()
{
    Statics& s = S();
    if (!s.s_LocalUser)
        s.s_LocalUser = mr::New<SocialLocalUser>();
    // The player's data is fetched only while the user still has the default id. Once
    // PopulateLocalUser has stored a real id, later calls return the cached user without asking
    // for its name or image again.
    if (Internal_Authenticated() && s.s_LocalUser->userId.Equals(Text(kDefaultPlayerId)))
        PopulateLocalUser();
    return mr::Ref<ISocialLocalUser>(s.s_LocalUser);
}

void GameCenterPlatform::PopulateLocalUser()
{
    mr::Ref<SocialLocalUser> user = S().s_LocalUser;
    // PopulateLocalUser expects GetLocalUser to have made the user. It refreshes that object in
    // place, so references held by scripts see the new values.
    user->SetAuthenticated(Internal_Authenticated()); // no local user yet: NullReferenceException
    user->SetDisplayName(Internal_UserName());
    user->SetUserId(Internal_UserID());
    user->SetUnderage(Internal_Underage());
    user->SetImage(Internal_UserImage());
}

bool GameCenterPlatform::VerifyAuthentication()
{
    // The flag tested is the one stored on the user, not a fresh engine query. GetLocalUser runs
    // first and may just have updated it.
    if (GetLocalUser()->get_authenticated())
        return true;
    Log(kNotAuthenticated);
    return false;
}

void GameCenterPlatform::Authenticate(mr::Ref<ISocialLocalUser> user, mr::Ref<SuccessCallback> callback)
{
    // The error text is dropped; a null callback raises when the result arrives.
    mr::Ref<SuccessAndErrorCallback> adapter =
        mr::New<SuccessAndErrorCallback>(mr::FromLambda([callback](bool success, mr::String) { callback->Invoke(success); }));
    // The adapter goes to the other overload through the service interface, where it becomes the
    // pending callback.
    mr::Ref<ISocialService> self(this);
    self->Authenticate(user, adapter);
}

void GameCenterPlatform::Authenticate(mr::Ref<ISocialLocalUser>, mr::Ref<SuccessAndErrorCallback> callback)
{
    // Stored before the engine call, so an answer that arrives during the call already finds it.
    // There is one slot: a second request made before the answer replaces the first callback. Null
    // is allowed and means that nobody is told.
    S().s_PendingAuthenticate = callback;
    Internal_Authenticate();
}

void GameCenterPlatform::LoadFriends(mr::Ref<ISocialLocalUser>, mr::Ref<SuccessCallback> callback)
{
    // Without authentication the callback runs inside this call, before LoadFriends returns.
    // Otherwise it goes to the engine and comes back through TriggerFriendsCallbackWrapper.
    if (VerifyAuthentication())
        Internal_LoadFriends(callback);
    else if (callback)
        callback->Invoke(false);
}

void GameCenterPlatform::LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<ProfilesCallback> callback)
{
    // A refused request delivers an empty array rather than null, so the callback can loop over it
    // without a check.
    if (VerifyAuthentication())
        Internal_LoadUsers(playerIds, callback);
    else if (callback)
        callback->Invoke(ProfileArray::New(0));
}

void GameCenterPlatform::LoadAchievementDescriptions(mr::Ref<DescriptionsCallback> callback)
{
    // When authenticated, the callback returns through TriggerAchievementDescriptionCallback,
    // which delivers the description cache.
    if (VerifyAuthentication())
        Internal_LoadAchievementDescriptions(callback);
    else if (callback)
        callback->Invoke(DescriptionArray::New(0));
}

void GameCenterPlatform::LoadAchievements(mr::Ref<AchievementsCallback> callback)
{
    if (VerifyAuthentication())
        Internal_LoadAchievements(callback);
    else if (callback)
        callback->Invoke(AchievementArray::New(0));
}

void GameCenterPlatform::ReportProgress(mr::String achievementId, double percent, mr::Ref<SuccessCallback> callback)
{
    // The percentage is passed on as given; no range is checked here.
    if (VerifyAuthentication())
        Internal_ReportProgress(achievementId, percent, callback);
    else if (callback)
        callback->Invoke(false);
}

void GameCenterPlatform::ReportScore(int64_t score, mr::String leaderboardId, mr::Ref<SuccessCallback> callback)
{
    if (VerifyAuthentication())
        Internal_ReportScore(score, leaderboardId, callback);
    else if (callback)
        callback->Invoke(false);
}

void GameCenterPlatform::LoadScores(mr::String leaderboardId, mr::Ref<ScoresCallback> callback)
{
    // This overload delivers a new score array to the callback. The overload that takes a board
    // stores the scores in that board and reports only success or failure.
    if (VerifyAuthentication())
        Internal_LoadScores(leaderboardId, callback);
    else if (callback)
        callback->Invoke(ScoreArray::New(0));
}

void GameCenterPlatform::LoadScores(mr::Ref<ISocialLeaderboard> board, mr::Ref<SuccessCallback> callback)
{
    // Authentication is tested before the board is looked at, so a null board raises only for an
    // authenticated player.
    if (!VerifyAuthentication())
    {
        if (callback)
            callback->Invoke(false);
        return;
    }
    // The results are written through SocialLeaderboard's setters, so the interface reference has
    // to be narrowed to that class.
    mr::Ref<SocialLeaderboard> generic = mr::Cast<SocialLeaderboard>(mr::Ref<mr::Object>::FromObject(board.ObjectStart()));
    if (!generic)
        mr::Throw<System::NullReferenceException>();
    BoardRef load = mr::New<GcLeaderboard>(generic);
    // Added before the load starts. The list keeps the wrapper reachable, so its finaliser cannot
    // release the native state during the load, and it is where GetLoading searches.
    S().s_Leaderboards->Add(load);
    mr::Array<mr::String> filter = generic->GetPlayerFilter();
    // An empty filter is sent as null, so the engine sees one form for no filter. A filter with
    // one id passes unchanged.
    if (filter && filter.get_Length() == 0)
        filter = mr::Array<mr::String>();
    // The range is split into start and length, and both scopes become int32_t, because the
    // internal call takes only System.Int32 for them.
    const ScoreRange range = board->get_scoreRange();
    load->Internal_LoadScores(board->get_boardId(), range.start, range.length, filter, static_cast<int32_t>(board->get_playerScope()),
        static_cast<int32_t>(board->get_timeScope()), callback);
}

bool GameCenterPlatform::GetLoading(mr::Ref<ISocialLeaderboard> board)
{
    // Without authentication the answer is false, and the refusal is logged on each call, which
    // matters to a script that polls.
    if (!VerifyAuthentication())
        return false;
    mr::Ref<LeaderboardList> boards = S().s_Leaderboards;
    const int32_t count = boards->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        BoardRef entry = boards->get_Item(i);
        mr::Ref<SocialLeaderboard> generic = mr::Cast<SocialLeaderboard>(mr::Ref<mr::Object>::FromObject(board.ObjectStart()));
        // The first wrapper that holds the board decides the answer. A board that was never loaded
        // matches none and ends in the false below.
        if (entry->Contains(generic))
            return entry->Loading();
    }
    return false;
}

void GameCenterPlatform::ShowAchievementsUI()
{
    // There is no callback to answer, so a refused request leaves only the log line.
    if (VerifyAuthentication())
        Internal_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (VerifyAuthentication())
        Internal_ShowLeaderboardUI();
}

void GameCenterPlatform::ResetAllAchievements(mr::Ref<SuccessCallback> callback)
{
    // The internal call takes no callback, so it waits in this static until
    // TriggerResetAchievementCallback reads it. No authentication check is made here.
    S().s_PendingReset = callback;
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, mr::String error)
{
    // The user is refreshed before the callback runs, so a script that reads the local user inside
    // its callback sees the new state.
    PopulateLocalUser();
    Statics& s = S();
    if (mr::Ref<SuccessAndErrorCallback> pending = s.s_PendingAuthenticate)
    {
        // Emptied before the invoke. A callback that calls Authenticate again stores a new pending
        // one, which clearing afterwards would wipe out.
        s.s_PendingAuthenticate = mr::Ref<SuccessAndErrorCallback>();
        // Only 1 is success: 0 and 2 both give false. The error text is passed on in either case.
        pending->Invoke(result == 1, error);
    }
}

void GameCenterPlatform::ClearFriends(int32_t count)
{
    // Runs before the SetFriend calls of a load, since it gives the cache the length that their
    // indexes refer to.
    Resize(S().s_FriendProfiles, count);
}

void GameCenterPlatform::ClearUsers(int32_t count)
{
    Resize(S().s_UserProfiles, count);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    // The index is not tested here; it goes to StoreInArray together with the cache.
    data.StoreInArray(S().s_FriendProfiles, index);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    data.StoreInArray(S().s_UserProfiles, index);
}

void GameCenterPlatform::SafeSetUserImage(ProfileArray& profiles, mr::Ref<OndrelEngine::Texture2D> texture, int32_t index)
{
    const int32_t length = profiles.get_Length();
    // With 3 players, indexes 0 to 2 are accepted; 3 or -1 is logged and the image dropped, so one
    // stray image does not stop the rest of the load.
    if (index < 0 || index >= length)
    {
        Log("Game Center: a player's image arrived for a player that is not in the list");
        Log("Game Center: the image's index " + std::to_string(index) + " is outside the " + std::to_string(length) + " players; it is left out");
        return;
    }
    profiles[index]->SetImage(texture); // a slot still empty raises NullReferenceException
}

void GameCenterPlatform::SetFriendImage(mr::Ref<OndrelEngine::Texture2D> texture, int32_t index)
{
    // The profile must already be in its slot, because the image is set on that object.
    SafeSetUserImage(S().s_FriendProfiles, texture, index);
}

void GameCenterPlatform::SetUserImage(mr::Ref<OndrelEngine::Texture2D> texture, int32_t index)
{
    SafeSetUserImage(S().s_UserProfiles, texture, index);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(mr::Ref<mr::Object> callback, int32_t result)
{
    Statics& s = S();
    // The friends are attached to the local user before the callback runs, so the callback can
    // read them there. This happens whatever the result is.
    if (s.s_FriendProfiles && s.s_LocalUser)
        s.s_LocalUser->SetFriends(s.s_FriendProfiles);
    if (mr::Ref<SuccessCallback> done = CallbackOf<SuccessCallback>(callback))
        done->Invoke(result == 1);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(mr::Ref<mr::Object> callback)
{
    // Delivers what ClearUsers and SetUser have built, so it has to follow them. There is no
    // success value: a load that found nobody shows as an empty array.
    if (mr::Ref<ProfilesCallback> done = CallbackOf<ProfilesCallback>(callback))
        done->Invoke(S().s_UserProfiles);
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t count)
{
    Resize(S().s_DescriptionCache, count);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    DescriptionArray& cache = S().s_DescriptionCache;
    // A description with a bad index raises, whereas a bad image index below is only logged.
    if (index < 0 || index >= cache.get_Length())
        mr::Throw<System::IndexOutOfRangeException>();
    cache[index] = data.MakeDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(mr::Ref<OndrelEngine::Texture2D> texture, int32_t index)
{
    DescriptionArray& cache = S().s_DescriptionCache;
    // The same bounds rule as for player images: with 10 descriptions, index 10 is logged and
    // ignored.
    if (index < 0 || index >= cache.get_Length())
    {
        Log("Game Center: an achievement description's image index " + std::to_string(index) + " is outside the " +
            std::to_string(cache.get_Length()) + " descriptions; it is left out");
        return;
    }
    // The description has to be stored before its image, since the image is set on the object in
    // the slot.
    cache[index]->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(mr::Ref<mr::Object> callback)
{
    mr::Ref<DescriptionsCallback> done = CallbackOf<DescriptionsCallback>(callback);
    DescriptionArray cache = S().s_DescriptionCache;
    // The cache is tested as well as the callback, because its length is read next.
    if (!done || !cache)
        return;
    // An empty result is logged but still delivered, so the script's callback is not left waiting.
    if (cache.get_Length() == 0)
        Log(kNoDescriptions);
    done->Invoke(cache);
}

void GameCenterPlatform::AchievementCallbackWrapper(mr::Ref<mr::Object> callback, mr::Array<GcAchievementData> achievements)
{
    mr::Ref<AchievementsCallback> done = CallbackOf<AchievementsCallback>(callback);
    // Without a callback nobody would receive the objects, so the conversion is skipped.
    if (!done)
        return;
    const int32_t count = achievements.get_Length();
    if (count == 0)
        Log(kNoAchievements);
    AchievementArray made = AchievementArray::New(count);
    // Each engine record becomes one script object at the same index, so order and count are kept:
    // 3 records give 3 achievements.
    for (int32_t i = 0; i < count; ++i)
        made[i] = achievements.Data()[i].MakeAchievement();
    done->Invoke(made);
}

void GameCenterPlatform::ProgressCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success)
{
    if (mr::Ref<SuccessCallback> done = CallbackOf<SuccessCallback>(callback))
        done->Invoke(success != 0);
}

void GameCenterPlatform::ScoreCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success)
{
    // Answers ReportScore. Loaded scores arrive through ScoreLoaderCallbackWrapper instead.
    if (mr::Ref<SuccessCallback> done = CallbackOf<SuccessCallback>(callback))
        done->Invoke(success != 0);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(mr::Ref<mr::Object> callback, mr::Array<GcScoreData> scores)
{
    mr::Ref<ScoresCallback> done = CallbackOf<ScoresCallback>(callback);
    if (!done)
        return;
    const int32_t count = scores.get_Length();
    // The array is new for each load, so it is independent of earlier results. Zero scores still
    // reach the callback, as an empty array and without a log line.
    ScoreArray made = ScoreArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        made[i] = scores.Data()[i].MakeScore();
    done->Invoke(made);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success)
{
    // Reports only whether the load succeeded. The scores themselves are set on the board through
    // GcLeaderboard.
    if (mr::Ref<SuccessCallback> done = CallbackOf<SuccessCallback>(callback))
        done->Invoke(success != 0);
}

void GameCenterPlatform::TriggerResetAchievementCallback(int32_t result)
{
    // The callback comes from the static, not from an argument, and a reset requested without one
    // is ignored here.
    if (mr::Ref<SuccessCallback> pending = S().s_PendingReset)
        pending->Invoke(result != 0);
}

void GameCenterPlatform::Internal_Authenticate()
{
    // No callback is passed; the answer comes to AuthenticateCallbackWrapper, which uses the
    // pending one.
    ONDREL_GC_ICALL("Internal_Authenticate()", void (*)())();
}

bool GameCenterPlatform::Internal_Authenticated()
{
    // Asks the engine each time, unlike the flag stored on the local user, which changes only when
    // PopulateLocalUser runs.
    return ONDREL_GC_ICALL("Internal_Authenticated()", bool (*)())();
}

mr::String GameCenterPlatform::Internal_UserName()
{
    return ONDREL_GC_ICALL("Internal_UserName()", mr::String (*)())();
}

mr::String GameCenterPlatform::Internal_UserID()
{
    return ONDREL_GC_ICALL("Internal_UserID()", mr::String (*)())();
}

bool GameCenterPlatform::Internal_Underage()
{
    return ONDREL_GC_ICALL("Internal_Underage()", bool (*)())();
}

mr::Ref<OndrelEngine::Texture2D> GameCenterPlatform::Internal_UserImage()
{
    return ONDREL_GC_ICALL("Internal_UserImage()", mr::Ref<OndrelEngine::Texture2D> (*)())();
}

void GameCenterPlatform::Internal_LoadFriends(mr::Ref<mr::Object> callback)
{
    // The callback is declared as System.Object, so the engine can carry it without knowing its
    // delegate type.
    ONDREL_GC_ICALL("Internal_LoadFriends(System.Object)", void (*)(mr::Ref<mr::Object>))(callback);
}

void GameCenterPlatform::Internal_LoadAchievementDescriptions(mr::Ref<mr::Object> callback)
{
    ONDREL_GC_ICALL("Internal_LoadAchievementDescriptions(System.Object)", void (*)(mr::Ref<mr::Object>))(callback);
}

void GameCenterPlatform::Internal_LoadAchievements(mr::Ref<mr::Object> callback)
{
    ONDREL_GC_ICALL("Internal_LoadAchievements(System.Object)", void (*)(mr::Ref<mr::Object>))(callback);
}

void GameCenterPlatform::Internal_ReportProgress(mr::String achievementId, double percent, mr::Ref<mr::Object> callback)
{
    // The signature text and the function type describe the same parameters in the same order,
    // System.Double beside double. Change both together, or the arguments are read wrongly.
    ONDREL_GC_ICALL("Internal_ReportProgress(System.String,System.Double,System.Object)", void (*)(mr::String, double, mr::Ref<mr::Object>))(
        achievementId, percent, callback);
}

void GameCenterPlatform::Internal_ReportScore(int64_t score, mr::String leaderboardId, mr::Ref<mr::Object> callback)
{
    ONDREL_GC_ICALL("Internal_ReportScore(System.Int64,System.String,System.Object)", void (*)(int64_t, mr::String, mr::Ref<mr::Object>))(
        score, leaderboardId, callback);
}

void GameCenterPlatform::Internal_LoadScores(mr::String leaderboardId, mr::Ref<mr::Object> callback)
{
    ONDREL_GC_ICALL("Internal_LoadScores(System.String,System.Object)", void (*)(mr::String, mr::Ref<mr::Object>))(leaderboardId, callback);
}

void GameCenterPlatform::Internal_ShowAchievementsUI()
{
    ONDREL_GC_ICALL("Internal_ShowAchievementsUI()", void (*)())();
}

void GameCenterPlatform::Internal_ShowLeaderboardUI()
{
    ONDREL_GC_ICALL("Internal_ShowLeaderboardUI()", void (*)())();
}

void GameCenterPlatform::Internal_LoadUsers(mr::Array<mr::String> playerIds, mr::Ref<mr::Object> callback)
{
    // An array parameter is written System.String[] in the text and mr::Array<mr::String> in the
    // function type.
    ONDREL_GC_ICALL("Internal_LoadUsers(System.String[],System.Object)", void (*)(mr::Array<mr::String>, mr::Ref<mr::Object>))(playerIds, callback);
}

void GameCenterPlatform::Internal_ResetAllAchievements()
{
    ONDREL_GC_ICALL("Internal_ResetAllAchievements()", void (*)())();
}

void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value)
{
    ONDREL_GC_ICALL("Internal_ShowDefaultAchievementBanner(System.Boolean)", void (*)(bool))(value);
}

void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(mr::String leaderboardId, int32_t timeScope)
{
    ONDREL_GC_ICALL("Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)", void (*)(mr::String, int32_t))(leaderboardId, timeScope);
}

void GcLeaderboard::ctor(mr::Ref<SocialLeaderboard> board)
{
    Base::ctor();
    // Only the script's board is set. m_NativeLeaderboard is left alone, and its zero value tells
    // Finalize that there is nothing to free.
    m_GenericLeaderboard = board;
}

void GcLeaderboard::Finalize()
{
    // Declared first so that it runs last, when the scope ends. The base finaliser therefore runs
    // even if Dispose throws.
    mr::Finally baseFinalizer([this] { Base::Finalize(); });
    // Only a load the engine still holds state for has anything to free.
    if (m_NativeLeaderboard.m_Value != 0)
        Dispose();
}

void GcLeaderboard::SetScores(mr::Array<GcScoreData> scores)
{
    // Without a board there is nowhere to put the scores, so they are dropped. The three setters
    // below follow the same rule.
    if (!m_GenericLeaderboard)
        return;
    const int32_t count = scores.get_Length();
    ScoreArray made = ScoreArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        made[i] = scores.Data()[i].MakeScore();
    // The board receives the finished array in one call, so a script never sees it half filled.
    m_GenericLeaderboard->SetScores(made);
}

void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    // The record is turned into a score object only when there is a board to take it.
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetLocalPlayerScore(score.MakeScore());
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(mr::String title)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetTitle(title);
}

void GcLeaderboard::Internal_LoadScores(mr::String boardId, int32_t rangeStart, int32_t rangeLength, mr::Array<mr::String> playerIds,
    int32_t playerScope, int32_t timeScope, mr::Ref<mr::Object> callback)
{
    // The text lists seven parameters and the function type eight: an instance call takes the
    // object itself first, and the signature text leaves it out.
    MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores(System.String,System.Int32,System.Int32,System.String[],"
             "System.Int32,System.Int32,System.Object)",
        void (*)(BoardRef, mr::String, int32_t, int32_t, mr::Array<mr::String>, int32_t, int32_t, mr::Ref<mr::Object>))(
        BoardRef(this), boardId, rangeStart, rangeLength, playerIds, playerScope, timeScope, callback);
}

bool GcLeaderboard::Loading()
{
    // The state comes from the engine rather than from a field, so GetLoading gets the current
    // answer.
    return MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()", bool (*)(BoardRef))(BoardRef(this));
}

void GcLeaderboard::Dispose()
{
    // Finalize calls this only while m_NativeLeaderboard is non-zero.
    MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose()", void (*)(BoardRef))(BoardRef(this));
}
} // namespace OndrelEngine::SocialPlatforms::GameCenter

MR_DESCRIBE(OndrelEngine::SocialPlatforms::GameCenter::GcLeaderboard, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    // HasFinalizer goes with the Finalize override described below, which frees the native state
    // of a load.
    c.Name(kGameCenterModuleAssembly, kGameCenterNamespace, "GcLeaderboard").HasFinalizer();
    MR_FIELD(c, m_NativeLeaderboard, mr::Internal);
    MR_FIELD(c, m_GenericLeaderboard, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Contains, mr::Internal);
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_METHOD(c, SetScores, mr::Internal);
    MR_METHOD(c, SetLocalScore, mr::Internal);
    MR_METHOD(c, SetMaxRange, mr::Internal);
    MR_METHOD(c, SetTitle, mr::Internal);
    MR_METHOD(c, Internal_LoadScores, mr::Internal);
    MR_METHOD(c, Loading, mr::Internal);
    MR_METHOD(c, Dispose, mr::Public);
}
MR_DESCRIBE(OndrelEngine::SocialPlatforms::GameCenter::GameCenterPlatform, c)
{
    using namespace OndrelEngine::SocialPlatforms;
    using GameCenter::GameCenterPlatform;
    c.Name(kGameCenterModuleAssembly, kGameCenterNamespace, "GameCenterPlatform");
    // Declares the interface through which the first Authenticate overload calls the second.
    c.Implements<ISocialService>();
    MR_STATIC_FIELD(c, s_PendingAuthenticate, mr::Private);
    MR_STATIC_FIELD(c, s_DescriptionCache, mr::Private);
    MR_STATIC_FIELD(c, s_FriendProfiles, mr::Private);
    MR_STATIC_FIELD(c, s_UserProfiles, mr::Private);
    MR_STATIC_FIELD(c, s_PendingReset, mr::Private);
    MR_STATIC_FIELD(c, s_LocalUser, mr::Private);
    MR_STATIC_FIELD(c, s_Leaderboards, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetLocalUser, mr::Public).Virtual();
    MR_METHOD(c, LoadUsers, mr::Public).Virtual();
    MR_METHOD(c, LoadAchievementDescriptions, mr::Public).Virtual();
    MR_METHOD(c, LoadAchievements, mr::Public).Virtual();
    MR_METHOD(c, ReportScore, mr::Public).Virtual();
    // LoadScores and Authenticate each have two overloads, so the name alone would be ambiguous;
    // the signature selects the one to describe.
    MR_METHOD_SIG(c, LoadScores, mr::Public, void(mr::String, mr::Ref<ScoresCallback>)).Virtual();
    MR_METHOD(c, ShowAchievementsUI, mr::Public).Virtual();
    MR_METHOD(c, ShowLeaderboardUI, mr::Public).Virtual();
    MR_METHOD_SIG(c, Authenticate, mr::Public, void(mr::Ref<ISocialLocalUser>, mr::Ref<SuccessCallback>)).Virtual();
    MR_METHOD_SIG(c, Authenticate, mr::Public, void(mr::Ref<ISocialLocalUser>, mr::Ref<SuccessAndErrorCallback>)).Virtual();
    MR_METHOD(c, LoadFriends, mr::Public).Virtual();
    MR_METHOD_SIG(c, LoadScores, mr::Public, void(mr::Ref<ISocialLeaderboard>, mr::Ref<SuccessCallback>)).Virtual();
    MR_METHOD(c, GetLoading, mr::Public).Virtual();
    MR_METHOD(c, ReportProgress, mr::Public);
    MR_METHOD(c, CreateLeaderboard, mr::Public);
    MR_METHOD(c, CreateAchievement, mr::Public);
    MR_METHOD(c, VerifyAuthentication, mr::Private);
    MR_STATIC_METHOD(c, ResetAllAchievements, mr::Public);
    MR_STATIC_METHOD(c, ShowDefaultAchievementBanner, mr::Public);
    MR_STATIC_METHOD(c, ShowSpecificLeaderboardUI, mr::Public);
    // No method above calls the wrappers or the Clear, Set and Trigger methods. The engine's
    // answers enter through them, so they need their entries here although they are private.
    MR_STATIC_METHOD(c, AuthenticateCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, ClearFriends, mr::Private);
    MR_STATIC_METHOD(c, ClearUsers, mr::Private);
    MR_STATIC_METHOD(c, SetFriends, mr::Private);
    MR_STATIC_METHOD(c, SetUser, mr::Private);
    MR_STATIC_METHOD(c, SetFriendImage, mr::Private);
    MR_STATIC_METHOD(c, SetUserImage, mr::Private);
    MR_STATIC_METHOD(c, TriggerFriendsCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, TriggerUsersCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, ClearAchievementDescriptions, mr::Private);
    MR_STATIC_METHOD(c, SetAchievementDescription, mr::Private);
    MR_STATIC_METHOD(c, SetAchievementDescriptionImage, mr::Private);
    MR_STATIC_METHOD(c, TriggerAchievementDescriptionCallback, mr::Private);
    MR_STATIC_METHOD(c, AchievementCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, ProgressCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, ScoreCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, ScoreLoaderCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, LeaderboardCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, TriggerResetAchievementCallback, mr::Private);
    MR_STATIC_METHOD(c, PopulateLocalUser, mr::Private);
    MR_STATIC_METHOD(c, SafeSetUserImage, mr::Private);
    MR_STATIC_METHOD(c, Internal_Authenticate, mr::Private);
    MR_STATIC_METHOD(c, Internal_Authenticated, mr::Private);
    MR_STATIC_METHOD(c, Internal_UserName, mr::Private);
    MR_STATIC_METHOD(c, Internal_UserID, mr::Private);
    MR_STATIC_METHOD(c, Internal_Underage, mr::Private);
    MR_STATIC_METHOD(c, Internal_UserImage, mr::Private);
    MR_STATIC_METHOD(c, Internal_LoadFriends, mr::Private);
    MR_STATIC_METHOD(c, Internal_LoadAchievementDescriptions, mr::Private);
    MR_STATIC_METHOD(c, Internal_LoadAchievements, mr::Private);
    MR_STATIC_METHOD(c, Internal_ReportProgress, mr::Private);
    MR_STATIC_METHOD(c, Internal_ReportScore, mr::Private);
    MR_STATIC_METHOD(c, Internal_LoadScores, mr::Private);
    MR_STATIC_METHOD(c, Internal_ShowAchievementsUI, mr::Private);
    MR_STATIC_METHOD(c, Internal_ShowLeaderboardUI, mr::Private);
    MR_STATIC_METHOD(c, Internal_LoadUsers, mr::Private);
    MR_STATIC_METHOD(c, Internal_ResetAllAchievements, mr::Private);
    MR_STATIC_METHOD(c, Internal_ShowDefaultAchievementBanner, mr::Private);
    MR_STATIC_METHOD(c, Internal_ShowSpecificLeaderboardUI, mr::Private);
}
