// Coroutine: the native record of a managed enumerator that a script component runs step by
// step. Each step calls MoveNext through the core module's SetupCoroutine; the yielded value
// decides when the next step runs (next frame, after seconds, after the fixed step, at the end of
// the frame, when another coroutine finishes, when an operation completes). Resumes go through
// the delayed-call manager or an operation's completion callback. Main thread, except the managed
// handle's release, which the finaliser thread queues for the main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Mono/ScriptingTypes.h"

class AsyncOperation;
class MonoBehaviour;
class Object;

// Nested coroutines started within one step (a coroutine yielding an enumerator that yields an
// enumerator ...) deeper than this fail to start with an error, so no native stack runs out.
inline constexpr int kMaxNestedCoroutineDepth = 64;

class Coroutine
{
public:
    // Creates the record and runs the first step; *out is the record while it still runs. True
    // when started (or finished cleanly at once).
    static bool StartCoroutine(MonoBehaviour* behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** out);
    // The delayed-call callback: resumes the coroutine; 1 when the clean-up should run.
    static int32_t ContinueCoroutine(Object* object, void* userData);
    // Drops one reference (the clean-up of every scheduled resume); false once the record was freed.
    static bool Release(void* userData);
    static void ReleaseCallback(void* userData) { Release(userData); }
    // The managed handle's finaliser: queued, and run by DrainManagedReleases on the main thread.
    static void ReleaseFromManaged(Coroutine* coroutine);
    // Runs the queued managed releases, then the other queued main-thread releases
    // (MainThreadReleases.h); at the start of each frame's first delayed-call pass. Main thread.
    static void DrainManagedReleases();
    // A managed handle for the record (null for null); the record stays while the handle lives.
    static ScriptingObjectPtr CreateManagedHandle(Coroutine* coroutine);
    // Registers the coroutine's internal calls and the delayed-call hook (once).
    static void RegisterHooks();

    bool IsInList() const { return m_Linked; }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    ScriptingMethodPtr GetMethod() const { return m_CoroutineMethod; }
    ScriptingObjectPtr GetEnumerator() const { return m_CoroutineEnumerator.Resolve(); }
    int GetReferenceCount() const { return m_RefCount; }
    bool IsDoneRunning() const { return m_DoneRunning; }
    Coroutine* GetNext() const { return m_Next; }
    Coroutine* GetWaitingFor() const { return m_WaitingFor; }
    bool IsNested() const { return m_IsNested; }

private:
    friend class MonoBehaviour;

public:
    // Made and freed only by the scheduler (StartCoroutine, Release).
    Coroutine() = default;
    ~Coroutine();

private:

    // One step; false when the record was freed during it.
    static bool Run(Coroutine* coroutine, bool* threw);
    void ProcessYield();
    void ScheduleNextFrame();
    void Schedule(int32_t mode, float time);
    // Unlinks and detaches from the behaviour, dropping what it waits on.
    void StopInternal();
    static void FreeRecord(Coroutine* coroutine);
    static void OperationDone(Object* object, void* userData);

    // Links in the owning behaviour's list (newest first); both null when unlinked.
    Coroutine* m_Next = nullptr;
    Coroutine* m_Previous = nullptr;
    bool m_Linked = false;
    ScriptingObjectHandle m_CoroutineEnumerator;
    ScriptingMethodPtr m_CoroutineMethod = nullptr;
    ScriptingMethodPtr m_MoveNext = nullptr;
    ScriptingMethodPtr m_Current = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    int32_t m_RefCount = 0;
    int32_t m_IsReferencedByMono = 0;
    bool m_DoneRunning = false;
    bool m_IsNested = false;
    // A reference no resume will drop (a failed nested start, the record's own handle): dropped
    // when the coroutine is stopped.
    bool m_HoldsOrphanReference = false;
    Coroutine* m_ContinueWhenFinished = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;
};
