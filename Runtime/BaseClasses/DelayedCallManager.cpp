/*
 * Queues callbacks by due time and runs the due ones in Update, looking each target up by instance
 * id just before its call, so a target may die while its call waits. Callbacks and clean-ups may
 * add or cancel calls during a pass: m_NextCall keeps the walk valid, and m_PassCounter keeps new
 * and repeated calls out of the pass that queued them. Time and frame numbers come from a
 * replaceable clock and count as 0 without one. The free functions at the end reach the manager
 * through its game manager slot.
 */
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
IDelayedCallClock* g_Clock = nullptr;

void DefaultDestroy(Object* object)
{
    DeleteObjectInternal(object);
}
DestroyObjectFunction g_Destroy = &DefaultDestroy;

int32_t DestroyDelayedCallback(Object* object, void*)
{
    g_Destroy(object);
    return 0;
}

// Clean-ups may themselves add calls while the manager is cleared; these rounds bound that.
constexpr int kMaxClearRounds = 8;

const bool kDelayedCallManagerAttached = AttachClassImplementation(ClassType::DelayedCallManager,
    ClassImplementation{&DelayedCallManager::Produce, static_cast<int32_t>(sizeof(DelayedCallManager)), nullptr, nullptr, nullptr});
} // namespace

IDelayedCallClock* GetDelayedCallClock()
{
    return g_Clock;
}

IDelayedCallClock* SetDelayedCallClock(IDelayedCallClock* clock)
{
    IDelayedCallClock* previous = g_Clock;
    g_Clock = clock;
    return previous;
}

DelayedCallManager::DelayedCallManager(MemLabelId label) : GlobalGameManager(label), m_NextCall(m_Calls.end())
{
}

// Runs no pending clean-ups; CleanupOnMainThread has to come first for that.
DelayedCallManager::~DelayedCallManager()
{
}

Object* DelayedCallManager::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(DelayedCallManager, label)(label);
}

const TypeRecord* DelayedCallManager::GetType() const
{
    return &ClassType::DelayedCallManager;
}

void DelayedCallManager::CleanupOnMainThread()
{
    ClearAll();
    GlobalGameManager::CleanupOnMainThread();
}

// The manager's own clock takes precedence over the process-wide one.
IDelayedCallClock* DelayedCallManager::Clock() const
{
    return m_Clock != nullptr ? m_Clock : g_Clock;
}

double DelayedCallManager::BaseTime(int32_t mode) const
{
    IDelayedCallClock* clock = Clock();
    if (clock == nullptr)
        return 0.0;
    const bool fixed = (mode & kRunFixedFrameRate) != 0;
    const bool dynamic = (mode & kRunDynamicFrameRate) != 0;
    // A call open to both kinds of pass counts its delay from the earlier clock: with fixed time
    // 4.5, frame time 5.0 and a delay of 1, it is due at 5.5.
    if (fixed && dynamic)
        return std::min(clock->GetFixedTime(), clock->GetFrameTime());
    if (fixed)
        return clock->GetFixedTime();
    if (dynamic)
        return clock->GetFrameTime();
    return clock->GetCurTime();
}

void DelayedCallManager::CallDelayed(Callback callback, int32_t objectID, void* userData, CleanupCallback cleanup, int32_t mode,
    float delay, float repeatRate)
{
    IDelayedCallClock* clock = Clock();
    DelayedCall call;
    call.time = static_cast<double>(delay) + BaseTime(mode);
    // NaN has no place in an ordering by time and would upset the sorted set. Infinity sorts last
    // and is not reached by a finite clock, so such a call waits until it is cancelled or cleared.
    if (std::isnan(call.time))
        call.time = std::numeric_limits<double>::infinity();
    // Queued in frame 10, a waiting call gets 11 and is skipped while the clock still says 10. The
    // -1 of the other calls sets no frame limit.
    call.frame = (mode & kWaitForNextFrame) != 0 ? (clock != nullptr ? clock->GetFrameCount() : 0) + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.objectID = objectID;
    call.mode = mode;
    // Update raises the counter before walking. A call queued between passes at counter 7 can run
    // in pass 8, while one queued by a callback during pass 8 is stamped 8 and waits for pass 9.
    call.timeStamp = m_PassCounter;
    call.reinsertedInPass = m_PassCounter - 1;
    Insert(call);
}

void DelayedCallManager::Insert(const DelayedCall& call)
{
    // A call due no earlier than the last one goes to the end, where an insertion of the same time
    // would put it too (after its equals), without walking the tree: the usual case of coroutines
    // waiting a frame again.
    if (!m_Calls.empty() && !EarlierTime()(call, *std::prev(m_Calls.end())))
        m_Calls.insert(m_Calls.end(), call);
    else
        m_Calls.insert(call);
}

DelayedCallManager::CallSet::iterator DelayedCallManager::Remove(CallSet::iterator it)
{
    // A callback may cancel the very call the running pass would visit next, so the saved position
    // moves on before the erase invalidates it. Removals during a pass must go through here.
    if (it == m_NextCall)
        ++m_NextCall;
    return m_Calls.erase(it);
}

namespace
{
DelayedCallFramePassHook g_DelayedCallFramePassHook = nullptr;
} // namespace

DelayedCallFramePassHook SetDelayedCallFramePassHook(DelayedCallFramePassHook hook)
{
    DelayedCallFramePassHook previous = g_DelayedCallFramePassHook;
    g_DelayedCallFramePassHook = hook;
    return previous;
}

void DelayedCallManager::Update(int32_t mask)
{
    // The hook runs before the counter is raised, so calls it queues can still run in this pass.
    if ((mask & kRunStartupFrame) != 0 && g_DelayedCallFramePassHook != nullptr)
        g_DelayedCallFramePassHook();
    IDelayedCallClock* clock = Clock();
    const double now = clock != nullptr ? clock->GetCurTime() : 0.0;
    const int32_t frameCount = clock != nullptr ? clock->GetFrameCount() : 0;
    ++m_PassCounter;
    InstanceIDMap* map = GetInstanceIDMap();

    CallSet::iterator it = m_Calls.begin();
    while (it != m_Calls.end())
    {
        // The set is sorted by time, so no later entry is due either.
        if (it->time > now)
            break;
        m_NextCall = std::next(it);
        const DelayedCall& candidate = *it;
        // A repeating call moved by this pass never runs twice in it: several small repeat rates
        // would otherwise keep overtaking one another.
        if ((candidate.mode & mask) == 0 || candidate.timeStamp == m_PassCounter || candidate.frame > frameCount ||
            candidate.reinsertedInPass == m_PassCounter)
        {
            it = m_NextCall;
            continue;
        }
        // A copy is needed because the entry is erased before its callback runs, which would leave
        // the reference dangling.
        DelayedCall call = candidate;
        Object* object = map != nullptr ? map->Find(call.objectID) : nullptr;
        if (object == nullptr)
        {
            // The target no longer exists: the callback is skipped, but the clean-up still gets
            // the user data.
            Remove(it);
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        else if (call.repeat)
        {
            DelayedCall next = call;
            // The next time counts from the due time, not from now, so a late call catches up by
            // one run per pass. Due at 1.0 with a rate of 0.5 and now at 2.2, it is requeued for
            // 1.5 and is due again in the next pass.
            next.time = call.time + call.repeatRate;
            if ((call.mode & kWaitForNextFrame) != 0)
                next.frame = frameCount + 1;
            next.reinsertedInPass = m_PassCounter;
            // The successor is queued before the callback runs, so a callback that cancels its own
            // call finds it and ends the repetition.
            Insert(next);
            Remove(it);
            call.callback(object, call.userData);
        }
        else
        {
            Remove(it);
            // For a single call the clean-up depends on the callback returning 1; after any other
            // result the user data is left to the callback.
            if (call.callback(object, call.userData) == 1 && call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        it = m_NextCall;
    }
    // Outside a pass the position rests at the end, where no removable entry can match it.
    m_NextCall = m_Calls.end();
}

template<class Matches>
void DelayedCallManager::CancelMatching(Matches matches)
{
    // Clean-ups run after the walk: they may add or cancel calls themselves.
    std::vector<DelayedCall> removed;
    for (CallSet::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        if (!matches(*it))
        {
            ++it;
            continue;
        }
        removed.push_back(*it);
        it = Remove(it);
    }
    for (const DelayedCall& call : removed)
    {
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
}

// Without a predicate, every call with this object and callback is cancelled; with one, it decides
// by the user data.
void DelayedCallManager::CancelCallDelayed(int32_t objectID, Callback callback, ShouldCancel predicate, void* predicateData)
{
    CancelMatching([&](const DelayedCall& call) {
        return call.objectID == objectID && call.callback == callback
            && (predicate == nullptr || predicate(call.userData, predicateData));
    });
}

void DelayedCallManager::CancelCallDelayedEither(int32_t objectID, Callback callbackA, Callback callbackB)
{
    CancelMatching([&](const DelayedCall& call) {
        return call.objectID == objectID && (call.callback == callbackA || call.callback == callbackB);
    });
}

void DelayedCallManager::ClearAll()
{
    // The whole set is taken first: calls that callbacks add meanwhile are cleaned up in the next
    // round instead of being left behind.
    for (int round = 0; !m_Calls.empty(); ++round)
    {
        CallSet taken;
        taken.swap(m_Calls);
        // The old position belongs to the set just taken. Resetting it also ends a pass whose
        // callback called ClearAll.
        m_NextCall = m_Calls.end();
        if (round == kMaxClearRounds)
        {
            ErrorString("DelayedCallManager::ClearAll: clean-ups keep adding delayed calls; the remaining calls are dropped.");
            break;
        }
        InstanceIDMap* map = GetInstanceIDMap();
        for (const DelayedCall& call : taken)
        {
            // Only calls that were waiting when the clearing began may still run; those added
            // during it just get their clean-up.
            if (round == 0 && (call.mode & kRunOnClearAll) != 0)
            {
                if (Object* object = map != nullptr ? map->Find(call.objectID) : nullptr)
                    call.callback(object, call.userData);
            }
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
    }
    m_Calls.clear();
    m_NextCall = m_Calls.end();
}

void CallDelayed(DelayedCallManager::Callback callback, int32_t objectID, void* userData, DelayedCallManager::CleanupCallback cleanup,
    int32_t mode, float delay, float repeatRate)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
    {
        ErrorString("CallDelayed: there is no delayed call manager; the call is dropped.");
        // The caller has handed over the user data, so it is cleaned up even though the call will
        // not run.
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }
    manager->CallDelayed(callback, objectID, userData, cleanup, mode, delay, repeatRate);
}

// The object is remembered by id, so destroying it earlier by other means just lets the call
// lapse. With kRunOnClearAll, a destruction still pending when the manager is cleared is carried
// out then.
void DestroyObjectDelayed(Object* object, float delay)
{
    if (object == nullptr)
        return;
    CallDelayed(&DestroyDelayedCallback, object->GetInstanceID(), nullptr, nullptr,
        DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kRunOnClearAll, delay, 0.0f);
}

// Null restores the default, so g_Destroy can be called without a check and the returned function
// can be passed back later.
DestroyObjectFunction SetDelayedDestroyFunction(DestroyObjectFunction function)
{
    DestroyObjectFunction previous = g_Destroy;
    g_Destroy = function != nullptr ? function : &DefaultDestroy;
    return previous;
}

DelayedCallManager* GetDelayedCallManager()
{
    GameManager* manager = GetGameManagerIfExists(kDelayedCallManagerIndex);
    return manager != nullptr && manager->IsDerivedFrom(&ClassType::DelayedCallManager) ? static_cast<DelayedCallManager*>(manager) : nullptr;
}
