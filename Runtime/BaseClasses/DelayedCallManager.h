// DelayedCallManager: runs callbacks later on behalf of an object (a script's first start call,
// coroutine resumptions, delayed destruction). Calls are ordered by time; each pass runs the due
// calls its mask selects, and drops calls whose object is gone (running only their clean-up).
// Main thread only.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/GameManager.h"

// The clocks the delayed calls are measured on; the time manager supplies them.
class IDelayedCallClock
{
public:
    virtual ~IDelayedCallClock() {}
    virtual double GetFixedTime() = 0;
    virtual double GetFrameTime() = 0;
    // What scripts read as the time: the fixed-step clock during fixed steps, else the frame clock.
    virtual double GetCurTime() = 0;
    virtual int32_t GetFrameCount() = 0;
};
IDelayedCallClock* GetDelayedCallClock();
// Returns the previous clock. Without one every clock reads 0 and the frame count 0.
IDelayedCallClock* SetDelayedCallClock(IDelayedCallClock* clock);

class DelayedCallManager final : public GlobalGameManager
{
public:
    // Mode bits.
    enum : int32_t
    {
        kRunFixedFrameRate = 1,
        kRunDynamicFrameRate = 2,
        kRunStartupFrame = 4,
        kWaitForNextFrame = 8,
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32,
        kRunOnClearAll = 64,
    };
    // Returns 1 when a one-shot call's clean-up should run after it.
    using Callback = int32_t (*)(Object* object, void* userData);
    using CleanupCallback = void (*)(void* userData);
    using ShouldCancel = bool (*)(void* callUserData, void* predicateData);

    explicit DelayedCallManager(MemLabelId label);
    ~DelayedCallManager() override;

    const TypeRecord* GetType() const override;
    // Runs ClearAll before the slot is cleared.
    void CleanupOnMainThread() override;

    // A NaN delay never falls due.
    void CallDelayed(Callback callback, int32_t objectID, void* userData, CleanupCallback cleanup, int32_t mode, float delay,
        float repeatRate);
    void CancelCallDelayed(int32_t objectID, Callback callback, ShouldCancel predicate, void* predicateData);
    void CancelCallDelayedEither(int32_t objectID, Callback callbackA, Callback callbackB);
    // One pass over the due calls that `mask` selects.
    virtual void Update(int32_t mask);
    // Runs mode-64 callbacks of live objects and every clean-up, in time order; empties the set.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }
    // Clock the manager reads; null means the process-wide clock.
    void SetClock(IDelayedCallClock* clock) { m_Clock = clock; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

private:
    struct DelayedCall
    {
        double time;
        int32_t frame;
        float repeatRate;
        bool repeat;
        void* userData;
        Callback callback;
        CleanupCallback cleanup;
        int32_t objectID;
        int32_t mode;
        int32_t timeStamp;
        // A call re-inserted by the running pass carries the pass number (see Update).
        int32_t reinsertedInPass;
    };
    struct EarlierTime
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.time < b.time; }
    };
    using CallSet = std::multiset<DelayedCall, EarlierTime>;

    IDelayedCallClock* Clock() const;
    double BaseTime(int32_t mode) const;
    CallSet::iterator Remove(CallSet::iterator it);
    // Adds the call after every call due at the same time.
    void Insert(const DelayedCall& call);
    // Removes every call `matches` accepts, then runs their clean-ups.
    template<class Matches>
    void CancelMatching(Matches matches);

    CallSet m_Calls;
    CallSet::iterator m_NextCall;
    int32_t m_PassCounter = 0;
    IDelayedCallClock* m_Clock = nullptr;
};

// Inserts into the manager at table index 8; nothing (and an error) when there is none.
void CallDelayed(DelayedCallManager::Callback callback, int32_t objectID, void* userData, DelayedCallManager::CleanupCallback cleanup,
    int32_t mode, float delay, float repeatRate);
// Destroys the object through the player's destruction rules after the delay (mode 67).
void DestroyObjectDelayed(Object* object, float delay);
// The destruction the delayed destroy runs; the player installs its rule (default: delete).
using DestroyObjectFunction = void (*)(Object* object);
DestroyObjectFunction SetDelayedDestroyFunction(DestroyObjectFunction function);
DelayedCallManager* GetDelayedCallManager();
// Run at the start of every pass that includes the start-up mode (the first pass of a frame):
// the scripting bridge drains work queued by other threads there. Returns the previous hook.
using DelayedCallFramePassHook = void (*)();
DelayedCallFramePassHook SetDelayedCallFramePassHook(DelayedCallFramePassHook hook);
