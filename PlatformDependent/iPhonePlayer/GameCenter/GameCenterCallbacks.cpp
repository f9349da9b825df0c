/*
 * Carries Game Center results to managed code. Queued calls and posted work wait in one
 * process-wide queue until Pump, which delivers a single queued call and then runs the work posted
 * before it. Queued and direct platform calls meet in InvokeGameCenterCallback, which drops them
 * unless the recorded domain is still the root domain and finds the method through a cached
 * record. Script objects travel in shared handles that the queue tracks, so Shutdown can release
 * those still held by open requests. RecordDomain must run before anything can be delivered, and
 * after a shutdown Restart must run before anything is accepted.
 */
#include "PlatformDependent/iPhonePlayer/GameCenter/GameCenterCallbacks.h"

#include <cstring>
#include <utility>

#include <atomic>
#include <cmath>
#include <limits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MainThreadReleases.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Guards g_Classes in Get, Initialize and Release. It is not recursive, so Get lets go of it
// before calling Initialize, which locks it again.
std::mutex g_ClassesMutex;
GameCenterScriptingClasses* g_Classes = nullptr;
// Set while the cache is registered with the class caches; a release clears it, so that the next
// fill registers it again (a scripting world that goes forgets the caches its scripts filled).
std::atomic<bool> g_ClassCallbacksRegistered{false};

// Null stands for the default, kAssembly. Only the pointer is kept, so a name set here must stay
// valid for as long as it is in use.
std::atomic<const char*> g_ManagedAssembly{nullptr};

ScriptingMethodPtr PlatformMethod(const char* name)
{
    return Scripting::GetMethodOrLogError(GameCenter::ManagedAssembly(), GameCenter::kNamespace, "GameCenterPlatform", name);
}

ScriptingClassPtr ModuleClass(const char* name)
{
    return Scripting::GetClassOrLogError(GameCenter::ManagedAssembly(), GameCenter::kNamespace, name);
}

// Attaches a thread the runtime does not know for the length of one call, and only that one.
class ScopedCallbackThread
{
public:
    // Attaches only when the thread is neither the main one nor already attached; m_Thread then
    // tells the destructor that there is something to undo. A thread attached elsewhere stays
    // attached.
    explicit ScopedCallbackThread(ScriptingDomainPtr domain)
    {
        if (!Scripting::IsMainThreadForScripting() && !Scripting::IsThreadAttached())
            m_Thread = Scripting::AttachThread(domain);
    }
    ~ScopedCallbackThread()
    {
        if (m_Thread != nullptr)
            Scripting::DetachThread(m_Thread);
    }
    ScopedCallbackThread(const ScopedCallbackThread&) = delete;
    ScopedCallbackThread& operator=(const ScopedCallbackThread&) = delete;

private:
    ScriptingThreadPtr m_Thread = nullptr;
};

// Whether a direct call may go to managed code: the domain the platform recorded is the one
// running (not torn down or replaced by a reload since).
bool RecordedDomainIsAlive(const char* method)
{
    const ScriptingDomainPtr recorded = GetGameCenterCallbackQueue().GetRecordedDomain();
    const ScriptingDomainPtr current = Scripting::GetRootDomain();
    // A null recorded domain, as Shutdown leaves it, counts as gone even when the root domain is
    // null too.
    if (recorded != nullptr && recorded == current)
        return true;
    WarningString(Format("Game Center: the managed domain of the platform is gone; the result %s is dropped.", method));
    return false;
}
} // namespace

const char* GameCenter::ManagedAssembly()
{
    const char* assembly = g_ManagedAssembly.load(std::memory_order_acquire);
    return assembly != nullptr ? assembly : kAssembly;
}

void GameCenter::SetManagedAssemblyForTesting(const char* assembly)
{
    g_ManagedAssembly.store(assembly, std::memory_order_release);
}

const GameCenterScriptingClasses* GameCenterScriptingClasses::Get()
{
    {
        std::lock_guard<std::mutex> lock(g_ClassesMutex);
        if (g_Classes != nullptr)
            return g_Classes;
    }
    // Without a root domain there is no runtime to look classes up in, so callers must be ready
    // for null.
    if (Scripting::GetRootDomain() == nullptr)
        return nullptr;
    Initialize();
    // exchange returns the former value, so only the first caller since the start or the last
    // Release registers the callbacks.
    if (!g_ClassCallbacksRegistered.exchange(true))
        Scripting::RegisterClassCacheCallbacks(&GameCenterScriptingClasses::Initialize, &GameCenterScriptingClasses::Release);
    std::lock_guard<std::mutex> lock(g_ClassesMutex);
    return g_Classes;
}

// Looks everything up first and takes the lock just to swap the new record in, so no lookup runs
// under g_ClassesMutex. The previous record is deleted, so a pointer obtained from Get must not be
// kept across a refill or a release.
void GameCenterScriptingClasses::Initialize()
{
    GameCenterScriptingClasses* record = ONDREL_NEW(GameCenterScriptingClasses, kMemScriptManager)();
    record->gameCenterPlatform = ModuleClass("GameCenterPlatform");
    record->achievementCallbackWrapper = PlatformMethod("AchievementCallbackWrapper");
    record->authenticateCallbackWrapper = PlatformMethod("AuthenticateCallbackWrapper");
    record->clearAchievementDescriptions = PlatformMethod("ClearAchievementDescriptions");
    record->clearFriends = PlatformMethod("ClearFriends");
    record->clearUsers = PlatformMethod("ClearUsers");
    record->leaderboardCallbackWrapper = PlatformMethod("LeaderboardCallbackWrapper");
    record->populateLocalUser = PlatformMethod("PopulateLocalUser");
    record->progressCallbackWrapper = PlatformMethod("ProgressCallbackWrapper");
    record->safeSetUserImage = PlatformMethod("SafeSetUserImage");
    record->scoreCallbackWrapper = PlatformMethod("ScoreCallbackWrapper");
    record->scoreLoaderCallbackWrapper = PlatformMethod("ScoreLoaderCallbackWrapper");
    record->setAchievementDescription = PlatformMethod("SetAchievementDescription");
    record->setAchievementDescriptionImage = PlatformMethod("SetAchievementDescriptionImage");
    record->setFriendImage = PlatformMethod("SetFriendImage");
    record->setFriends = PlatformMethod("SetFriends");
    record->setUser = PlatformMethod("SetUser");
    record->setUserImage = PlatformMethod("SetUserImage");
    record->triggerAchievementDescriptionCallback = PlatformMethod("TriggerAchievementDescriptionCallback");
    record->triggerFriendsCallbackWrapper = PlatformMethod("TriggerFriendsCallbackWrapper");
    record->triggerResetAchievementCallback = PlatformMethod("TriggerResetAchievementCallback");
    record->triggerUsersCallbackWrapper = PlatformMethod("TriggerUsersCallbackWrapper");
    record->gcAchievementData = ModuleClass("GcAchievementData");
    record->gcAchievementDescriptionData = ModuleClass("GcAchievementDescriptionData");
    record->gcScoreData = ModuleClass("GcScoreData");
    record->gcUserProfileData = ModuleClass("GcUserProfileData");
    std::lock_guard<std::mutex> lock(g_ClassesMutex);
    if (g_Classes != nullptr)
        ONDREL_DELETE(g_Classes, kMemScriptManager);
    g_Classes = record;
}

void GameCenterScriptingClasses::Release()
{
    g_ClassCallbacksRegistered.store(false);
    std::lock_guard<std::mutex> lock(g_ClassesMutex);
    if (g_Classes != nullptr)
        ONDREL_DELETE(g_Classes, kMemScriptManager);
    g_Classes = nullptr;
}

// Converting a double outside the 32-bit range is undefined in C++, hence the clamps; NaN is
// tested first because it would fail both comparisons. 1.9 gives 1 and 3000000000 gives
// 2147483647.
int32_t GameCenter::DateToRecordSeconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    if (seconds >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (seconds <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(seconds);
}

ScriptingArrayPtr GameCenter::NewRecordArray(ScriptingClassPtr elementClass, size_t recordSize, size_t count)
{
    if (elementClass == nullptr)
        return nullptr;
    const int32_t managedSize = Scripting::GetClassValueSize(elementClass);
    // Callers write engine structs straight into the elements, so with another size the elements
    // after the first would be misplaced. The negative test comes first because the cast would
    // turn -1 into a huge size.
    if (managedSize < 0 || static_cast<size_t>(managedSize) != recordSize)
    {
        ErrorString(Format("Game Center: the managed record %s has %d bytes where the engine passes %zu; no records are sent.",
            Scripting::GetClassName(elementClass), managedSize, recordSize));
        return nullptr;
    }
    return Scripting::NewArray(elementClass, static_cast<int>(recordSize), count);
}

// A null object still gives a handle, one for which IsEmpty() is true, so callers can capture and
// queue it without a check. The strong reference keeps the object from being collected while a
// request is open.
std::shared_ptr<GameCenterCallbackHandle> GameCenterCallbackHandle::Acquire(ScriptingObjectPtr object)
{
    std::shared_ptr<GameCenterCallbackHandle> handle(new GameCenterCallbackHandle());
    if (object != nullptr)
        handle->m_Handle.Acquire(object, ScriptingObjectHandle::kStrong);
    GetGameCenterCallbackQueue().TrackHandle(handle.get());
    return handle;
}

GameCenterCallbackHandle::~GameCenterCallbackHandle()
{
    // Comes before the members are read: if Shutdown is walking the tracked handles, this waits
    // for its lock, and m_Released then shows that the handle has already been released.
    GetGameCenterCallbackQueue().ForgetHandle(this);
    if (m_Released || !m_Handle.HasHandle())
        return;
    if (Scripting::IsMainThreadForScripting())
    {
        m_Handle.Release();
        return;
    }
    // The last reference went on a kit thread: the main thread frees the handle.
    ScriptingObjectHandle* moved = new ScriptingObjectHandle(m_Handle);
    QueueMainThreadRelease(
        [](void* data) {
            // The copy lives on the heap because the callback handle is gone by the time this
            // runs; it is deleted here once released.
            ScriptingObjectHandle* handle = static_cast<ScriptingObjectHandle*>(data);
            handle->Release();
            delete handle;
        },
        moved);
}

ScriptingObjectPtr GameCenterCallbackHandle::Object() const
{
    return m_Released ? nullptr : m_Handle.Resolve();
}

bool GameCenterCallbackHandle::IsEmpty() const
{
    return m_Released || !m_Handle.HasHandle();
}

// Takes effect once: the flag makes later calls and the destructor leave the handle alone, so
// Pump, a direct caller and Shutdown may each call it.
void GameCenterCallbackHandle::Release()
{
    if (m_Released)
        return;
    m_Released = true;
    m_Handle.Release();
}

GameCenterCallbackQueue::~GameCenterCallbackQueue()
{
    // The process exit: the managed runtime may be gone, so handles are not freed here.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (GameCenterPendingCallback& entry : m_Entries)
        if (entry.handle)
            entry.handle->m_Released = true;
}

void GameCenterCallbackQueue::ReportDropped(const char* what)
{
    WarningString(Format("Game Center: %s arrived after the platform shut down and is dropped.", what != nullptr ? what : "a result"));
}

// The Queue overloads all end here, so this is the one place where a shut-down queue refuses
// calls. A refused entry goes on return, and its reference to the callback handle with it.
void GameCenterCallbackQueue::Append(GameCenterPendingCallback entry)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_ShutDown)
    {
        ReportDropped(entry.method);
        return;
    }
    m_Entries.push_back(std::move(entry));
}

// The entry keeps the method's pointer and not a copy, so the name must outlive the delivery, as a
// string literal does. The text is copied, and a null text reaches the script as null instead of
// empty.
void GameCenterCallbackQueue::Queue(const char* method, int32_t value, const char* textOrNull)
{
    GameCenterPendingCallback entry;
    entry.method = method;
    entry.shape = GameCenterPendingCallback::Shape::IntAndText;
    entry.value = value;
    if (textOrNull != nullptr)
        entry.text = std::string(textOrNull);
    Append(std::move(entry));
}

void GameCenterCallbackQueue::Queue(const char* method, int32_t value)
{
    GameCenterPendingCallback entry;
    entry.method = method;
    entry.shape = GameCenterPendingCallback::Shape::Int;
    entry.value = value;
    Append(std::move(entry));
}

void GameCenterCallbackQueue::Queue(const char* method, GameCenterCallbackHandlePtr handle)
{
    GameCenterPendingCallback entry;
    entry.method = method;
    entry.shape = GameCenterPendingCallback::Shape::Object;
    entry.handle = std::move(handle);
    Append(std::move(entry));
}

void GameCenterCallbackQueue::Queue(const char* method, GameCenterCallbackHandlePtr handle, int32_t value)
{
    GameCenterPendingCallback entry;
    entry.method = method;
    entry.shape = GameCenterPendingCallback::Shape::ObjectAndInt;
    entry.handle = std::move(handle);
    entry.value = value;
    Append(std::move(entry));
}

// May be called from the kit's threads. The description is kept as a pointer too, so it should be
// a literal. After a shutdown the work is never run.
void GameCenterCallbackQueue::PostToMainThread(const char* what, std::function<void()> work)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!m_ShutDown)
        {
            m_Work.emplace_back(what, std::move(work));
            return;
        }
    }
    ReportDropped(what);
}

// With three queued calls and two posted items, one pump delivers the first call and then runs
// both items; the other two calls take two more pumps.
void GameCenterCallbackQueue::Pump()
{
    // One lock when there is nothing to do.
    std::vector<std::pair<const char*, std::function<void()>>> work;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // The work posted before this frame's delivery; what the delivery posts waits a frame.
        work.swap(m_Work);
        if (!m_Entries.empty())
        {
            // The entry stays at the front while its managed call runs, and the mutex stays held.
            // Because the mutex is recursive, the managed code may queue, post or shut down on
            // this thread, while other threads wait until the call returns.
            GameCenterPendingCallback& entry = m_Entries.front();
            ScriptingArgumentList arguments;
            switch (entry.shape)
            {
            case GameCenterPendingCallback::Shape::IntAndText:
                arguments.AddInt(entry.value);
                arguments.AddString(entry.text ? entry.text->c_str() : nullptr);
                break;
            case GameCenterPendingCallback::Shape::Int:
                arguments.AddInt(entry.value);
                break;
            case GameCenterPendingCallback::Shape::Object:
                arguments.AddObject(entry.handle ? entry.handle->Object() : nullptr);
                break;
            case GameCenterPendingCallback::Shape::ObjectAndInt:
                arguments.AddObject(entry.handle ? entry.handle->Object() : nullptr);
                arguments.AddInt(entry.value);
                break;
            }
            InvokeGameCenterCallback(entry.method, arguments);
            // The managed call may have shut the queue down and emptied it.
            if (!m_Entries.empty())
            {
                if (m_Entries.front().handle)
                    m_Entries.front().handle->Release();
                m_Entries.pop_front();
            }
        }
    }
    // Runs without the mutex, so other threads can post meanwhile. Shutdown is tested for each
    // item because the delivery above or an earlier item may have caused it.
    for (auto& item : work)
    {
        if (IsShutDown())
        {
            ReportDropped(item.first);
            continue;
        }
        item.second();
    }
}

// Results are delivered only while this domain is also the root domain. Shutdown clears it, so it
// has to be recorded again for the next start.
void GameCenterCallbackQueue::RecordDomain(ScriptingDomainPtr domain)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Domain = domain;
}

ScriptingDomainPtr GameCenterCallbackQueue::GetRecordedDomain() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Domain;
}

void GameCenterCallbackQueue::Shutdown()
{
    std::vector<std::pair<const char*, std::function<void()>>> work;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_ShutDown = true;
        // From here RecordedDomainIsAlive fails, so direct calls are dropped as well until a
        // domain is recorded again.
        m_Domain = nullptr;
        // Emptied in place: the queue keeps its storage for the next start.
        m_Entries.clear();
        work.swap(m_Work);
    }
    // Done outside m_Mutex and before m_HandlesMutex is taken: the work may hold the last
    // reference to a callback handle, whose destructor locks m_HandlesMutex in ForgetHandle, and
    // locking that mutex twice on one thread would not work.
    work.clear();
    // Still referenced by completions the kit has not delivered: their objects are let go now,
    // while the runtime runs. Under the lock, so a handle that goes meanwhile on a kit thread
    // waits in its destructor until this is done with it.
    std::lock_guard<std::mutex> lock(m_HandlesMutex);
    // Release leaves m_Handles as it is, so the walk stays valid; a handle is taken out only by
    // its own destructor.
    for (GameCenterCallbackHandle* handle : m_Handles)
        handle->Release();
}

// Only reopens the queue. The domain stays null until RecordDomain is called, so a result
// delivered before that is dropped.
void GameCenterCallbackQueue::Restart()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_ShutDown = false;
}

bool GameCenterCallbackQueue::IsShutDown() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_ShutDown;
}

size_t GameCenterCallbackQueue::GetQueuedCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Entries.size();
}

size_t GameCenterCallbackQueue::GetPostedCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Work.size();
}

// The set holds plain pointers and keeps no handle alive; the handle's destructor must take it out
// through ForgetHandle, or Shutdown would touch a deleted object.
void GameCenterCallbackQueue::TrackHandle(GameCenterCallbackHandle* handle)
{
    std::lock_guard<std::mutex> lock(m_HandlesMutex);
    m_Handles.insert(handle);
}

void GameCenterCallbackQueue::ForgetHandle(GameCenterCallbackHandle* handle)
{
    std::lock_guard<std::mutex> lock(m_HandlesMutex);
    m_Handles.erase(handle);
}

GameCenterCallbackQueue& GetGameCenterCallbackQueue()
{
    // Made on first use and never destroyed: completions may run until the process ends.
    static GameCenterCallbackQueue* s_Queue = new GameCenterCallbackQueue();
    return *s_Queue;
}

namespace
{
// The method the record looked up under that name; null for a name the record does not keep.
// Delivering answers is the queue's per-frame work, so the names resolve through the record
// rather than a search of the class's methods on every call.
ScriptingMethodPtr CachedPlatformMethod(const GameCenterScriptingClasses& classes, const char* method)
{
    // A method added to GameCenterScriptingClasses needs a line here as well; without one its
    // calls still go out, but by name on the class each time.
    static constexpr std::pair<const char*, ScriptingMethodPtr GameCenterScriptingClasses::*> kMethods[] = {
        {"AchievementCallbackWrapper", &GameCenterScriptingClasses::achievementCallbackWrapper},
        {"AuthenticateCallbackWrapper", &GameCenterScriptingClasses::authenticateCallbackWrapper},
        {"ClearAchievementDescriptions", &GameCenterScriptingClasses::clearAchievementDescriptions},
        {"ClearFriends", &GameCenterScriptingClasses::clearFriends},
        {"ClearUsers", &GameCenterScriptingClasses::clearUsers},
        {"LeaderboardCallbackWrapper", &GameCenterScriptingClasses::leaderboardCallbackWrapper},
        {"PopulateLocalUser", &GameCenterScriptingClasses::populateLocalUser},
        {"ProgressCallbackWrapper", &GameCenterScriptingClasses::progressCallbackWrapper},
        {"SafeSetUserImage", &GameCenterScriptingClasses::safeSetUserImage},
        {"ScoreCallbackWrapper", &GameCenterScriptingClasses::scoreCallbackWrapper},
        {"ScoreLoaderCallbackWrapper", &GameCenterScriptingClasses::scoreLoaderCallbackWrapper},
        {"SetAchievementDescription", &GameCenterScriptingClasses::setAchievementDescription},
        {"SetAchievementDescriptionImage", &GameCenterScriptingClasses::setAchievementDescriptionImage},
        {"SetFriendImage", &GameCenterScriptingClasses::setFriendImage},
        {"SetFriends", &GameCenterScriptingClasses::setFriends},
        {"SetUser", &GameCenterScriptingClasses::setUser},
        {"SetUserImage", &GameCenterScriptingClasses::setUserImage},
        {"TriggerAchievementDescriptionCallback", &GameCenterScriptingClasses::triggerAchievementDescriptionCallback},
        {"TriggerFriendsCallbackWrapper", &GameCenterScriptingClasses::triggerFriendsCallbackWrapper},
        {"TriggerResetAchievementCallback", &GameCenterScriptingClasses::triggerResetAchievementCallback},
        {"TriggerUsersCallbackWrapper", &GameCenterScriptingClasses::triggerUsersCallbackWrapper},
    };
    // The pointer comparison settles it quickly when both are the same literal; strcmp covers
    // equal names stored at different addresses.
    for (const auto& [name, member] : kMethods)
        if (name == method || std::strcmp(name, method) == 0)
            return classes.*member;
    return nullptr;
}
} // namespace

void InvokeGameCenterCallback(const char* method, ScriptingArgumentList& arguments)
{
    if (!RecordedDomainIsAlive(method))
        return;
    const GameCenterScriptingClasses* classes = GameCenterScriptingClasses::Get();
    if (classes == nullptr || classes->gameCenterPlatform == nullptr)
        return;
    // Declared ahead of the call so that it is destroyed after it: a thread attached here stays
    // attached until Invoke has returned.
    ScopedCallbackThread thread(GetGameCenterCallbackQueue().GetRecordedDomain());
    ScriptingMethodPtr cached = CachedPlatformMethod(*classes, method);
    // A name outside the table, or one whose cached method is null, falls back to the lookup by
    // name.
    ScriptingMethodCall call =
        cached != nullptr ? ScriptingMethodCall(cached) : ScriptingMethodCall::ScriptingMethodCallOnClass(classes->gameCenterPlatform, method);
    call.CopyFrom(arguments);
    call.Invoke();
}

// The counterpart of InvokeGameCenterCallback for a method of one object: the method is found by
// name on the target each time, as the table covers the platform class alone. A null target is
// skipped without a warning.
void InvokeGameCenterObjectCallback(ScriptingObjectPtr target, const char* method, ScriptingArgumentList& arguments, bool checked)
{
    if (target == nullptr || !RecordedDomainIsAlive(method))
        return;
    ScopedCallbackThread thread(GetGameCenterCallbackQueue().GetRecordedDomain());
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallByName(target, method);
    call.CopyFrom(arguments);
    if (checked)
        call.InvokeChecked();
    else
        call.Invoke();
}

void DispatchQueuedGameCenterCallback()
{
    GetGameCenterCallbackQueue().Pump();
}
