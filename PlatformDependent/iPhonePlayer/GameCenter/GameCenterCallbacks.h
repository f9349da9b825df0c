// How the game-centre layer's results reach managed code: the cache of the managed classes and
// methods it calls ("OndrelEngine.GameCenterModule.dll"), the records it passes, the direct path
// (a call by name on the calling thread, attached to the recorded domain for the call) and the
// queued path (a first-in first-out queue that the player loop's pump empties one entry per
// frame on the main thread). The same pump runs the work that the kit's completion handlers hand
// to the main thread. After Shutdown nothing is queued or run: late results are dropped with a
// log line, and every callback object still held is let go.
// Queueing and posting: any thread. The pump, Shutdown and Restart: the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace GameCenter
{
inline constexpr const char* kAssembly = "OndrelEngine.GameCenterModule.dll";
inline constexpr const char* kNamespace = "OndrelEngine.SocialPlatforms.GameCenter";
/// The assembly the layer finds its managed classes in: kAssembly, unless a test put a stand-in
/// of its own in its place (null restores kAssembly). Takes effect when the class cache fills
/// next (a new scripting world). Main thread.
const char* ManagedAssembly();
void SetManagedAssemblyForTesting(const char* assembly);
} // namespace GameCenter

// The managed classes and methods the layer names, looked up once: the methods only prove that
// the managed side has them (calls go by name), the classes are the call target and the element
// classes of the arrays the layer makes.
struct GameCenterScriptingClasses
{
    ScriptingClassPtr gameCenterPlatform;
    ScriptingMethodPtr achievementCallbackWrapper;
    ScriptingMethodPtr authenticateCallbackWrapper;
    ScriptingMethodPtr clearAchievementDescriptions;
    ScriptingMethodPtr clearFriends;
    ScriptingMethodPtr clearUsers;
    ScriptingMethodPtr leaderboardCallbackWrapper;
    ScriptingMethodPtr populateLocalUser;
    ScriptingMethodPtr progressCallbackWrapper;
    ScriptingMethodPtr safeSetUserImage;
    ScriptingMethodPtr scoreCallbackWrapper;
    ScriptingMethodPtr scoreLoaderCallbackWrapper;
    ScriptingMethodPtr setAchievementDescription;
    ScriptingMethodPtr setAchievementDescriptionImage;
    ScriptingMethodPtr setFriendImage;
    ScriptingMethodPtr setFriends;
    ScriptingMethodPtr setUser;
    ScriptingMethodPtr setUserImage;
    ScriptingMethodPtr triggerAchievementDescriptionCallback;
    ScriptingMethodPtr triggerFriendsCallbackWrapper;
    ScriptingMethodPtr triggerResetAchievementCallback;
    ScriptingMethodPtr triggerUsersCallbackWrapper;
    ScriptingClassPtr gcAchievementData;
    ScriptingClassPtr gcAchievementDescriptionData;
    ScriptingClassPtr gcScoreData;
    ScriptingClassPtr gcUserProfileData;

    /// The record, built on first use and then kept in step with the bridge's class caches; null
    /// without a running managed runtime. Main thread.
    static const GameCenterScriptingClasses* Get();
    static void Initialize();
    static void Release();
};
static_assert(sizeof(GameCenterScriptingClasses) == 26 * sizeof(void*), "26 references");

// The records, laid out as the managed value types of the same names (references at pointer
// alignment, booleans as int32, dates as int32 seconds since 1970).
struct GameCenterUserProfileRecord
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    int32_t isFriend;
    ScriptingObjectPtr image;
};
struct GameCenterAchievementDescriptionRecord
{
    ScriptingStringPtr identifier;
    ScriptingStringPtr title;
    ScriptingObjectPtr image; // always null: the image follows in its own call
    ScriptingStringPtr achievedDescription;
    ScriptingStringPtr unachievedDescription;
    int32_t hidden;
    int32_t points;
};
struct GameCenterAchievementRecord
{
    ScriptingStringPtr identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};
struct GameCenterScoreRecord
{
    ScriptingStringPtr leaderboardIdentifier;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ScriptingStringPtr formattedValue;
    ScriptingStringPtr playerID;
    int32_t rank;
};

namespace GameCenter
{
/// A date of the kit (seconds since 1970, fractional) as the records carry it: truncated toward
/// zero, saturated to the int32 range (NaN gives 0).
int32_t DateToRecordSeconds(double seconds);
/// A new managed array of `count` records of the class, or null (logged) when the class is
/// missing or its size is not the record's.
ScriptingArrayPtr NewRecordArray(ScriptingClassPtr elementClass, size_t recordSize, size_t count);
} // namespace GameCenter

// The managed callback object of one operation, kept alive by a strong handle from the entry
// point until its final callback has been delivered. Let go on the main thread.
class GameCenterCallbackHandle
{
public:
    /// A strong handle on the object (null: an empty handle). Main thread.
    static std::shared_ptr<GameCenterCallbackHandle> Acquire(ScriptingObjectPtr object);
    ~GameCenterCallbackHandle();
    GameCenterCallbackHandle(const GameCenterCallbackHandle&) = delete;
    GameCenterCallbackHandle& operator=(const GameCenterCallbackHandle&) = delete;

    /// The object for a call's arguments: the kept object while strong, null while empty.
    ScriptingObjectPtr Object() const;
    bool IsEmpty() const;
    /// Frees the handle (once). Main thread.
    void Release();

private:
    GameCenterCallbackHandle() = default;
    ScriptingObjectHandle m_Handle;
    bool m_Released = false;
    friend class GameCenterCallbackQueue;
};
using GameCenterCallbackHandlePtr = std::shared_ptr<GameCenterCallbackHandle>;

/// One queued call: the method, the operation's handle (or none) and the arguments' values; the
/// managed arguments are made when the call is delivered.
struct GameCenterPendingCallback
{
    enum class Shape
    {
        IntAndText,   // (int, text or null)
        Int,          // (int)
        Object,       // (callback object)
        ObjectAndInt, // (callback object, int)
    };
    const char* method = nullptr;
    Shape shape = Shape::Int;
    GameCenterCallbackHandlePtr handle;
    int32_t value = 0;
    std::optional<std::string> text;
};

class GameCenterCallbackQueue
{
public:
    GameCenterCallbackQueue() = default;
    ~GameCenterCallbackQueue();
    GameCenterCallbackQueue(const GameCenterCallbackQueue&) = delete;
    GameCenterCallbackQueue& operator=(const GameCenterCallbackQueue&) = delete;

    // The four shapes; each appends one entry at the back (dropped with a log after Shutdown).
    void Queue(const char* method, int32_t value, const char* textOrNull);
    void Queue(const char* method, int32_t value);
    void Queue(const char* method, GameCenterCallbackHandlePtr handle);
    void Queue(const char* method, GameCenterCallbackHandlePtr handle, int32_t value);

    /// Work for the main thread, run by the next pump in the order posted (dropped with a log
    /// after Shutdown). `what` names it in that log.
    void PostToMainThread(const char* what, std::function<void()> work);

    /// The pump: delivers the front entry (at most one per call, the queue's mutex held during
    /// the managed call), then runs the main-thread work posted before this call. One lock when
    /// there is nothing to do. Main thread.
    void Pump();

    /// The domain the direct calls attach to (recorded when the platform state is made).
    void RecordDomain(ScriptingDomainPtr domain);
    ScriptingDomainPtr GetRecordedDomain() const;

    /// Drops every entry and every piece of work, lets go of every callback object and refuses
    /// what comes later. Restart accepts results again (module start, tests). Main thread.
    void Shutdown();
    void Restart();
    bool IsShutDown() const;

    size_t GetQueuedCount() const;
    size_t GetPostedCount() const;

    // The live handles, so Shutdown can let them go (GameCenterCallbackHandle's side).
    void TrackHandle(GameCenterCallbackHandle* handle);
    void ForgetHandle(GameCenterCallbackHandle* handle);

private:
    void Append(GameCenterPendingCallback entry);
    void ReportDropped(const char* what);

    // Guards the entries, the work, the domain and the shut-down flag; recursive, so a managed
    // callback may start an operation that queues at once.
    mutable std::recursive_mutex m_Mutex;
    std::deque<GameCenterPendingCallback> m_Entries;
    std::vector<std::pair<const char*, std::function<void()>>> m_Work;
    std::mutex m_HandlesMutex;
    std::set<GameCenterCallbackHandle*> m_Handles;
    ScriptingDomainPtr m_Domain = nullptr;
    bool m_ShutDown = false;
};

/// The process-wide queue, made by the module's static initialisation.
GameCenterCallbackQueue& GetGameCenterCallbackQueue();

/// The direct path: the named static method of "GameCenterPlatform" with the arguments, on the
/// calling thread, attached to the recorded domain for the call when the runtime does not know
/// the thread yet (and detached again; a thread that was attached stays so). A managed exception
/// is logged and not passed on. Dropped with a log when the recorded domain is gone. Any thread.
void InvokeGameCenterCallback(const char* method, ScriptingArgumentList& arguments);
/// The same on a managed object (a `GcLeaderboard`); `checked`: only when the method's parameter
/// count is the argument count.
void InvokeGameCenterObjectCallback(ScriptingObjectPtr target, const char* method, ScriptingArgumentList& arguments, bool checked = false);

/// The player loop's hook: the process-wide queue's Pump.
void DispatchQueuedGameCenterCallback();
