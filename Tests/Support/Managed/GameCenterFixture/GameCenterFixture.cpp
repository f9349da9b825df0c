/*
 * Records the Game Center callbacks as text for tests and drives a probe that walks through the
 * whole service. Each callback writes one line to a shared list, which TakeCalls empties. The
 * probe is a chain: sign-in, friends, progress, score and leaderboard, where the callback of one
 * request sends the next. Requests leave through internal calls looked up by signature, and their
 * callback objects are plain strings that come back and identify the step. The probe's own answers
 * go to the engine's log, not to the recorded list.
 */
#include "Tests/Support/Managed/GameCenterFixture/GameCenterFixture.h"

#include <cmath>
#include <mutex>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace GameCenterFixture
{
namespace
{
// Guards g_Calls and g_Textures, which callbacks fill and the Take functions empty.
std::mutex g_Mutex;
std::vector<std::string> g_Calls;
std::vector<int32_t> g_Textures;
std::atomic<bool> g_LastAttached{false};
// Set by GameCenterProbe::Start and cleared by ResetProbe, a refused sign-in or the end of the
// leaderboard step. It decides for callbacks that carry no callback object; the others use
// ForProbe.
bool g_ProbeRunning = false;

// Keeps null apart from empty: null becomes "null", while an empty string stays empty.
std::string Text(mr::String text)
{
    return text ? text.ToUtf8() : std::string("null");
}

// A callback that is a string gives its own text, so a caller can pass any label and find it again
// in the recorded line.
std::string CallbackText(mr::Ref<mr::Object> object)
{
    return object ? object->ToString().ToUtf8() : std::string("null");
}

// The result is null for a null wrapper, so callers test it before use.
Texture2D* Native(mr::Ref<OndrelEngine::Texture2D> texture)
{
    return texture ? static_cast<Texture2D*>(Scripting::GetNativePtrFromWrapper(texture.ObjectStart())) : nullptr;
}

// The line is stored before a callback whose text is "throw" raises its exception, so a failing
// callback still shows up in TakeCalls. Whatever a caller does after Record is then skipped.
void Record(const std::string& line, mr::Ref<mr::Object> callback = nullptr)
{
    // Notes whether the calling thread is known to the runtime. It is taken on every call, so
    // LastCallWasAttached speaks for the latest one only.
    g_LastAttached.store(mirrak_thread_current() != nullptr);
    {
        // The lock ends with this block. ToString and the exception below therefore run without
        // the mutex held, and a callback that records again cannot deadlock on it.
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_Calls.push_back(line);
    }
    if (callback && CallbackText(callback) == "throw")
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("the callback failed"));
}

// Adds one entry per call, with 0 for no texture, so the list stays in step with the image
// callbacks. Keeping the instance ID instead of a pointer leaves the entry usable after the
// texture is gone.
void RecordTexture(mr::Ref<OndrelEngine::Texture2D> texture)
{
    Texture2D* native = Native(texture);
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Textures.push_back(native != nullptr ? native->GetInstanceID() : 0);
}

std::string Profile(const GcUserProfileData& data)
{
    return Text(data.m_UserName) + " " + Text(data.m_UserID) + " friend " + std::to_string(data.m_IsFriend) + " image " + DescribeTexture(data.m_Image);
}

// m_ValueLow and m_ValueHigh are printed as two separate numbers and not joined into one.
std::string Score(const GcScoreData& score)
{
    return Text(score.m_Category) + " " + std::to_string(score.m_ValueLow) + " " + std::to_string(score.m_ValueHigh) + " date " +
           std::to_string(score.m_Date) + " " + Text(score.m_FormattedValue) + " " + Text(score.m_PlayerID) + " rank " + std::to_string(score.m_Rank);
}

// The %g form drops trailing zeros: 60.0 gives "60" and 33.5 gives "33.5", where std::to_string
// would give "60.000000". It prints at most six significant digits, so the buffer is large enough.
std::string Percent(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// The probe's callback objects are texts that start with "probe:".
bool ForProbe(mr::Ref<mr::Object> callback)
{
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. "probe:score" gives 0 and passes, "my probe:score" gives npos and does not. A
    // null callback answers false.
    return callback && CallbackText(callback).rfind("probe:", 0) == 0;
}
} // namespace

// Leaves the recorded calls and textures alone; a test that needs them empty takes them as well.
// The board is let go without a call to Dispose.
void ResetProbe()
{
    g_ProbeRunning = false;
    GameCenterProbe::Board() = nullptr;
}

// Swapping hands over the lines and empties the list in one step under the lock, so each line is
// returned once and a second call in a row returns nothing new.
std::vector<std::string> TakeCalls()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::vector<std::string> calls;
    calls.swap(g_Calls);
    return calls;
}

// False until the first callback has been recorded.
bool LastCallWasAttached()
{
    return g_LastAttached.load();
}

// Emptied separately from the calls: taking one list leaves the other as it is.
std::vector<int32_t> TakeTextures()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::vector<int32_t> textures;
    textures.swap(g_Textures);
    return textures;
}

// Gives width and height of the texture's data, for example "64x32".
std::string DescribeTexture(mr::Ref<OndrelEngine::Texture2D> texture)
{
    Texture2D* native = Native(texture);
    if (native == nullptr)
        return "null";
    return std::to_string(native->GetDataWidth()) + "x" + std::to_string(native->GetDataHeight());
}

// First link of the probe's chain. The line is recorded whether or not the probe runs, so tests
// can use the callback alone.
void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, mr::String error)
{
    Record("AuthenticateCallbackWrapper " + std::to_string(result) + " " + Text(error));
    if (!g_ProbeRunning)
        return;
    // Only 1 counts as signed in. Any other result logs the error text and ends the probe, so no
    // later step is sent.
    if (result != 1)
    {
        GameCenterProbe::Answer("not signed in: " + Text(error));
        g_ProbeRunning = false;
        return;
    }
    GameCenterProbe::Answer("signed in as " + Internal_UserName().ToUtf8());
    // The text comes back as the callback object in TriggerFriendsCallbackWrapper, where its
    // "probe:" prefix continues the chain.
    Internal_LoadFriends(mr::String::FromUtf8("probe:friends").ObjectStart());
}

void GameCenterPlatform::ClearFriends(int32_t count)
{
    Record("ClearFriends " + std::to_string(count));
}

void GameCenterPlatform::ClearUsers(int32_t count)
{
    Record("ClearUsers " + std::to_string(count));
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    Record("SetFriends " + std::to_string(index) + " " + Profile(data));
    // There is no callback object to check here, so the running flag decides whether the friend is
    // also logged.
    if (g_ProbeRunning)
        GameCenterProbe::Answer("friend " + std::to_string(index) + " " + Text(data.m_UserName));
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    Record("SetUser " + std::to_string(index) + " " + Profile(data));
}

void GameCenterPlatform::SetFriendImage(mr::Ref<OndrelEngine::Texture2D> texture, int32_t index)
{
    // The ID goes in before the line, in the same order in all three image callbacks, so the n-th
    // ID belongs to the n-th image line.
    RecordTexture(texture);
    Record("SetFriendImage " + std::to_string(index) + " " + DescribeTexture(texture));
}

void GameCenterPlatform::SetUserImage(mr::Ref<OndrelEngine::Texture2D> texture, int32_t index)
{
    RecordTexture(texture);
    Record("SetUserImage " + std::to_string(index) + " " + DescribeTexture(texture));
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(mr::Ref<mr::Object> callback, int32_t result)
{
    Record("TriggerFriendsCallbackWrapper " + CallbackText(callback) + " " + std::to_string(result), callback);
    // Reached only if Record did not throw. The result is logged but not tested: the progress
    // report is sent even after a result of 0.
    if (ForProbe(callback))
    {
        GameCenterProbe::Answer("friends loaded " + std::to_string(result));
        Internal_ReportProgress(mr::String::FromUtf8("lantern-lit"), 60.0, mr::String::FromUtf8("probe:progress").ObjectStart());
    }
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(mr::Ref<mr::Object> callback)
{
    Record("TriggerUsersCallbackWrapper " + CallbackText(callback), callback);
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t count)
{
    Record("ClearAchievementDescriptions " + std::to_string(count));
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    Record("SetAchievementDescription " + std::to_string(index) + " " + Text(data.m_Identifier) + " " + Text(data.m_Title) + " image " +
           DescribeTexture(data.m_Image) + " " + Text(data.m_AchievedDescription) + " " + Text(data.m_UnachievedDescription) + " hidden " +
           std::to_string(data.m_Hidden) + " points " + std::to_string(data.m_Points));
}

void GameCenterPlatform::SetAchievementDescriptionImage(mr::Ref<OndrelEngine::Texture2D> texture, int32_t index)
{
    RecordTexture(texture);
    Record("SetAchievementDescriptionImage " + std::to_string(index) + " " + DescribeTexture(texture));
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(mr::Ref<mr::Object> callback)
{
    Record("TriggerAchievementDescriptionCallback " + CallbackText(callback), callback);
}

void GameCenterPlatform::AchievementCallbackWrapper(mr::Ref<mr::Object> callback, mr::Array<GcAchievementData> achievements)
{
    std::string line = "AchievementCallbackWrapper " + CallbackText(callback) + " [";
    // Testing the array first keeps a null one from being asked for its length. Entries are joined
    // with "; ". An empty array ends as "[]" and a null one as "[] null", so a test can tell them
    // apart.
    for (int32_t i = 0; achievements && i < achievements.get_Length(); ++i)
    {
        const GcAchievementData& a = achievements.Data()[i];
        line += (i > 0 ? "; " : "") + Text(a.m_Identifier) + " " + Percent(a.m_PercentCompleted) + " completed " + std::to_string(a.m_Completed) +
                " hidden " + std::to_string(a.m_Hidden) + " date " + std::to_string(a.m_LastReportedDate);
    }
    Record(line + (achievements ? "]" : "] null"), callback);
}

void GameCenterPlatform::ProgressCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success)
{
    Record("ProgressCallbackWrapper " + CallbackText(callback) + " " + std::to_string(success), callback);
    // Sends the score whatever the success value, as the friends step does with its own result.
    if (ForProbe(callback))
    {
        GameCenterProbe::Answer("progress reported " + std::to_string(success));
        Internal_ReportScore(1200, mr::String::FromUtf8("harbour"), mr::String::FromUtf8("probe:score").ObjectStart());
    }
}

void GameCenterPlatform::TriggerResetAchievementCallback(int32_t success)
{
    Record("TriggerResetAchievementCallback " + std::to_string(success));
}

void GameCenterPlatform::ScoreCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success)
{
    Record("ScoreCallbackWrapper " + CallbackText(callback) + " " + std::to_string(success), callback);
    if (ForProbe(callback))
    {
        GameCenterProbe::Answer("score reported " + std::to_string(success));
        // The board is stored in the static field before the request goes out. That keeps it alive
        // for the collector while the answer is pending, and the last step finds it there to
        // dispose of it.
        GameCenterProbe::Board() = mr::New<GcLeaderboard>();
        // Asks for ten scores starting at 1, with no list of players.
        GameCenterProbe::Board()->Internal_LoadScores(mr::String::FromUtf8("harbour"), 1, 10, nullptr, 0, 2,
            mr::String::FromUtf8("probe:leaderboard").ObjectStart());
    }
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(mr::Ref<mr::Object> callback, mr::Array<GcScoreData> scores)
{
    std::string line = "ScoreLoaderCallbackWrapper " + CallbackText(callback) + " [";
    for (int32_t i = 0; scores && i < scores.get_Length(); ++i)
        line += (i > 0 ? "; " : "") + Score(scores.Data()[i]);
    // Marks a null array in the same way as AchievementCallbackWrapper does.
    Record(line + (scores ? "]" : "] null"), callback);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(mr::Ref<mr::Object> callback, int32_t success)
{
    Record("LeaderboardCallbackWrapper " + CallbackText(callback) + " " + std::to_string(success), callback);
    // Last link of the chain. The board can already be null here if ResetProbe ran in the
    // meantime.
    if (ForProbe(callback))
    {
        GameCenterProbe::Answer("leaderboard loaded " + std::to_string(success));
        if (GameCenterProbe::Board())
            GameCenterProbe::Board()->Dispose();
        // Cleared only after Dispose, which needs the object; from here on the static field no
        // longer keeps it alive.
        GameCenterProbe::Board() = nullptr;
        g_ProbeRunning = false;
    }
}

void GameCenterPlatform::Internal_Authenticate()
{
    // The signature text has to match the registered name and the pointer type has to match the
    // native function. The compiler checks neither, so a change to the parameters must be made in
    // both places. The same goes for every internal call below.
    MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate()", void (*)())();
}

bool GameCenterPlatform::Internal_Authenticated()
{
    return MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticated()", bool (*)())();
}

mr::String GameCenterPlatform::Internal_UserName()
{
    return MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserName()", mr::String (*)())();
}

void GameCenterPlatform::Internal_LoadFriends(mr::Ref<mr::Object> callback)
{
    MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadFriends(System.Object)", void (*)(mr::Ref<mr::Object>))(callback);
}

void GameCenterPlatform::Internal_ReportProgress(mr::String identifier, double progress, mr::Ref<mr::Object> callback)
{
    MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ReportProgress(System.String,System.Double,System.Object)",
        void (*)(mr::String, double, mr::Ref<mr::Object>))(identifier, progress, callback);
}

void GameCenterPlatform::Internal_ReportScore(int64_t score, mr::String leaderboard, mr::Ref<mr::Object> callback)
{
    MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ReportScore(System.Int64,System.String,System.Object)",
        void (*)(int64_t, mr::String, mr::Ref<mr::Object>))(score, leaderboard, callback);
}

void GcLeaderboard::SetScores(mr::Array<GcScoreData> scores)
{
    std::string line = "SetScores [";
    for (int32_t i = 0; scores && i < scores.get_Length(); ++i)
        line += (i > 0 ? "; " : "") + Score(scores.Data()[i]);
    // A null array reads "[]" here, the same as an empty one, and the probe logs it as 0 scores.
    Record(line + "]");
    if (g_ProbeRunning)
        GameCenterProbe::Answer("leaderboard scores " + std::to_string(scores ? scores.get_Length() : 0));
}

void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    Record("SetLocalScore " + Score(score));
    // The probe's answer carries m_ValueLow only; the recorded line has both values.
    if (g_ProbeRunning)
        GameCenterProbe::Answer("local score " + std::to_string(score.m_ValueLow) + " rank " + std::to_string(score.m_Rank));
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    Record("SetMaxRange " + std::to_string(maxRange));
}

void GcLeaderboard::SetTitle(mr::String title)
{
    Record("SetTitle " + Text(title));
    if (g_ProbeRunning)
        GameCenterProbe::Answer("leaderboard title " + Text(title));
}

void GcLeaderboard::Internal_LoadScores(mr::String identifier, int32_t start, int32_t length, mr::Array<mr::String> players, int32_t playerScope,
    int32_t timeScope, mr::Ref<mr::Object> callback)
{
    // The native function takes the leaderboard itself as an extra first argument. The signature
    // text lists the seven managed parameters, while the pointer type has eight.
    MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores(System.String,System.Int32,System.Int32,System.String[],"
             "System.Int32,System.Int32,System.Object)",
        void (*)(mr::Ref<GcLeaderboard>, mr::String, int32_t, int32_t, mr::Array<mr::String>, int32_t, int32_t, mr::Ref<mr::Object>))(
        mr::Ref<GcLeaderboard>(this), identifier, start, length, players, playerScope, timeScope, callback);
}

bool GcLeaderboard::Loading()
{
    return MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()", bool (*)(mr::Ref<GcLeaderboard>))(mr::Ref<GcLeaderboard>(this));
}

void GcLeaderboard::Dispose()
{
    MR_ICALL("OndrelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose()", void (*)(mr::Ref<GcLeaderboard>))(mr::Ref<GcLeaderboard>(this));
}

void GameCenterProbe::Start()
{
    // Set before the request, because AuthenticateCallbackWrapper returns early while the flag is
    // false. A callback arriving during the call would otherwise end the chain.
    g_ProbeRunning = true;
    Answer("signing in");
    GameCenterPlatform::Internal_Authenticate();
}

// The fixed prefix lets the probe's lines be picked out of the engine's log.
void GameCenterProbe::Answer(const std::string& line)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(("GameCenterProbe: " + line).c_str()).ObjectStart());
}

// Returns a reference to the field itself, so callers both read and assign the board through it.
mr::Ref<GcLeaderboard>& GameCenterProbe::Board()
{
    // Kept alive by a static field of the class (a root of the collector).
    return StaticsStorage().board;
}
} // namespace GameCenterFixture

// This and the next three are described as value types, in line with the callbacks, which take
// them by value or as elements lying directly in an array.
MR_DESCRIBE_VALUE(GameCenterFixture::GcUserProfileData, c)
{
    c.Name(GameCenterFixture::kModuleAssembly, GameCenterFixture::kNamespace, "GcUserProfileData");
    MR_FIELD(c, m_UserName, mr::Public);
    MR_FIELD(c, m_UserID, mr::Public);
    MR_FIELD(c, m_IsFriend, mr::Public);
    MR_FIELD(c, m_Image, mr::Public);
}
MR_DESCRIBE_VALUE(GameCenterFixture::GcAchievementDescriptionData, c)
{
    c.Name(GameCenterFixture::kModuleAssembly, GameCenterFixture::kNamespace, "GcAchievementDescriptionData");
    MR_FIELD(c, m_Identifier, mr::Public);
    MR_FIELD(c, m_Title, mr::Public);
    MR_FIELD(c, m_Image, mr::Public);
    MR_FIELD(c, m_AchievedDescription, mr::Public);
    MR_FIELD(c, m_UnachievedDescription, mr::Public);
    MR_FIELD(c, m_Hidden, mr::Public);
    MR_FIELD(c, m_Points, mr::Public);
}
MR_DESCRIBE_VALUE(GameCenterFixture::GcAchievementData, c)
{
    c.Name(GameCenterFixture::kModuleAssembly, GameCenterFixture::kNamespace, "GcAchievementData");
    MR_FIELD(c, m_Identifier, mr::Public);
    MR_FIELD(c, m_PercentCompleted, mr::Public);
    MR_FIELD(c, m_Completed, mr::Public);
    MR_FIELD(c, m_Hidden, mr::Public);
    MR_FIELD(c, m_LastReportedDate, mr::Public);
}
MR_DESCRIBE_VALUE(GameCenterFixture::GcScoreData, c)
{
    c.Name(GameCenterFixture::kModuleAssembly, GameCenterFixture::kNamespace, "GcScoreData");
    MR_FIELD(c, m_Category, mr::Public);
    MR_FIELD(c, m_ValueLow, mr::Public);
    MR_FIELD(c, m_ValueHigh, mr::Public);
    MR_FIELD(c, m_Date, mr::Public);
    MR_FIELD(c, m_FormattedValue, mr::Public);
    MR_FIELD(c, m_PlayerID, mr::Public);
    MR_FIELD(c, m_Rank, mr::Public);
}
// Lists the callbacks as static methods, since they are called without an object. The Internal_
// functions are left out because they go the other way, from this class to native code by
// signature.
MR_DESCRIBE(GameCenterFixture::GameCenterPlatform, c)
{
    using GameCenterFixture::GameCenterPlatform;
    c.Name(GameCenterFixture::kModuleAssembly, GameCenterFixture::kNamespace, "GameCenterPlatform");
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
    MR_STATIC_METHOD(c, TriggerResetAchievementCallback, mr::Private);
    MR_STATIC_METHOD(c, ScoreCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, ScoreLoaderCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, LeaderboardCallbackWrapper, mr::Private);
    MR_STATIC_METHOD(c, PopulateLocalUser, mr::Private);
    MR_STATIC_METHOD(c, SafeSetUserImage, mr::Private);
}
// The setters are instance methods, so the scores, range and title arrive on the very board that
// asked for them.
MR_DESCRIBE(GameCenterFixture::GcLeaderboard, c)
{
    c.Name(GameCenterFixture::kModuleAssembly, GameCenterFixture::kNamespace, "GcLeaderboard");
    MR_FIELD(c, m_NativeLeaderboard, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetScores, mr::Private);
    MR_METHOD(c, SetLocalScore, mr::Private);
    MR_METHOD(c, SetMaxRange, mr::Private);
    MR_METHOD(c, SetTitle, mr::Private);
}
// Registered under the fixture's own assembly name, unlike the classes above, which use the
// module's.
MR_DESCRIBE(GameCenterFixture::GameCenterProbe, c)
{
    c.Name("GameCenterFixture.dll", "GameCenterFixture", "GameCenterProbe");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    // Describes the field behind Board() as a static of the class, which is what lets it hold the
    // leaderboard between callbacks.
    MR_STATIC_FIELD(c, board, mr::Private);
}
