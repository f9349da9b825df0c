/*
 * Runs managed enumerators as coroutines: a step calls MoveNext, and the yielded value decides
 * what resumes it, be it a delayed call, another coroutine's end or an asynchronous operation.
 * StartCoroutine makes the record, links it to its behaviour and runs the first step; Run and
 * ProcessYield carry on from there. A pending resume owns one count in m_RefCount, so a coroutine
 * that nothing will resume ends with its last Release. The stop methods cancel delayed calls
 * first, then StopInternal drops the other counts. A record with a managed handle stays allocated
 * until the handle's queued release is drained.
 */
#include "Runtime/Mono/Coroutine.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MainThreadReleases.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Utilities/Format.h"

namespace CoroutineDetail
{
constexpr int32_t kNextFrameMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;
// A wait in seconds uses the same flags as a next-frame wait and differs only in the time passed,
// so a wait of 0 seconds is the same call as yielding null.
constexpr int32_t kSecondsMode = kNextFrameMode;
constexpr int32_t kFixedUpdateMode = DelayedCallManager::kRunFixedFrameRate;
constexpr int32_t kEndOfFrameMode = DelayedCallManager::kEndOfFrame;

// Steps running on the main thread's stack at this moment (nested starts and at-once resumes).
int g_StepDepth = 0;

// Counts a step for as long as it runs (its yield processing and nested starts included).
struct StepDepthScope
{
    StepDepthScope() { ++g_StepDepth; }
    ~StepDepthScope() { --g_StepDepth; }
    StepDepthScope(const StepDepthScope&) = delete;
    StepDepthScope& operator=(const StepDepthScope&) = delete;
};

// Managed handles released by the finaliser thread, waiting for the main thread.
std::mutex g_PendingReleaseMutex;
// Guarded by the mutex above. Only pointers are stored here; the records themselves are not
// touched until the main thread drains the list.
std::vector<Coroutine*> g_PendingReleases;

// The record a managed handle's first field holds.
Coroutine* RecordOfHandle(ScriptingObjectPtr handle)
{
    return static_cast<Coroutine*>(Scripting::GetNativePtrFromWrapper(handle));
}

int32_t InstanceIDOf(const MonoBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetInstanceID() : 0;
}

void ReleaseCoroutineFromManaged(mr::IntPtr record)
{
    Coroutine::ReleaseFromManaged(reinterpret_cast<Coroutine*>(record.m_Value));
}
} // namespace CoroutineDetail

// Defines the registration function that RegisterHooks calls. The string has to match the managed
// class and method, or the handle's release will not reach this code.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Coroutine_ReleaseCoroutine, "OndrelEngine.Coroutine::ReleaseCoroutine",
    &CoroutineDetail::ReleaseCoroutineFromManaged);

Coroutine::~Coroutine() = default;

// Only for a record whose count is 0 and that no managed handle refers to; Release and
// DrainManagedReleases both check this before calling.
void Coroutine::FreeRecord(Coroutine* coroutine)
{
    ONDREL_DELETE(coroutine, kMemNewDelete);
}

// Returns true when the coroutine started, even if it has already finished, and false when it
// could not start or its first step threw without leaving it pending. The record is handed out
// only while something still holds it, so true with a null record means that it ended within its
// first step.
bool Coroutine::StartCoroutine(MonoBehaviour* behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** out)
{
    if (out != nullptr)
        *out = nullptr;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // Both methods are looked up on the object's actual class, once per coroutine, and kept in the
    // record. A null enumerator gives two nulls and so takes the failure path below.
    ScriptingMethodPtr moveNext = enumerator != nullptr ? Scripting::GetVirtualMethod(enumerator, common.iEnumeratorMoveNext) : nullptr;
    ScriptingMethodPtr current = enumerator != nullptr ? Scripting::GetVirtualMethod(enumerator, common.iEnumeratorGetCurrent) : nullptr;
    const int32_t instanceID = CoroutineDetail::InstanceIDOf(behaviour);
    if (behaviour == nullptr || moveNext == nullptr || current == nullptr)
    {
        if (method != nullptr)
            LogStringObject(Format("Coroutine '%s' couldn't be started!", Scripting::GetMethodName(method)), instanceID);
        else
            LogStringObject("Coroutine couldn't be started!", instanceID);
        return false;
    }
    // A first step runs inside the step that starts it, so coroutines that start each other would
    // otherwise nest until the native stack ran out.
    if (CoroutineDetail::g_StepDepth >= kMaxNestedCoroutineDepth)
    {
        ErrorStringObject(Format("Coroutine couldn't be started: coroutines are nested more than %d deep within one step!", kMaxNestedCoroutineDepth),
            instanceID);
        return false;
    }

    Coroutine* coroutine = ONDREL_NEW(Coroutine, kMemNewDelete)();
    coroutine->m_CoroutineEnumerator.AcquireStrong(enumerator);
    coroutine->m_CoroutineMethod = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = behaviour;
    // This count belongs to StartCoroutine itself and keeps the record readable after Run,
    // whatever the step does.
    coroutine->m_RefCount = 1;
    behaviour->LinkCoroutine(*coroutine);

    bool threw = false;
    Run(coroutine, &threw);
    // Read before Release, which may free the record. An enumerator that yields null goes from 1
    // to 2 within Run, back to 1, then to 2 for the next-frame call: the count read is 2 and the
    // caller gets the record. One that ends at once leaves 1, so Release ends it and no record is
    // returned.
    const int count = coroutine->m_RefCount;
    Release(coroutine);
    if (count > 1)
    {
        if (out != nullptr)
            *out = coroutine;
        return true;
    }
    return !threw;
}

// Runs one step and then arranges what follows it. Returns false if the step took away the last
// count other than its own, in which case the record may be freed and must not be touched;
// otherwise true, also after an exception. The caller must hold a count of its own.
bool Coroutine::Run(Coroutine* coroutine, bool* threw)
{
    CoroutineDetail::StepDepthScope depth;
    ++coroutine->m_RefCount;
    MonoBehaviour* behaviour = coroutine->m_Behaviour;
    bool continues = false;
    ScriptingExceptionPtr exception = nullptr;
    {
        ScriptingMethodCall call(GetCoreScriptingClasses().invokeMoveNext);
        call.AddObject(coroutine->m_CoroutineEnumerator.Resolve());
        // The managed helper reports MoveNext's result by writing through this address, so the
        // variable has to outlive the call.
        call.AddIntPtr(&continues);
        call.SetInstanceID(CoroutineDetail::InstanceIDOf(behaviour));
        call.Invoke(&exception);
    }
    // The step may have stopped this very coroutine or cancelled its pending call. A count of 1
    // here means that only the one taken above was left, so the Release that follows is the last.
    const int count = coroutine->m_RefCount;
    Release(coroutine);
    if (count == 1)
        return false;
    if (threw != nullptr)
        *threw = exception != nullptr;
    // Nothing is scheduled after an exception, so the coroutine ends when its caller releases it.
    // A coroutine waiting for it is not resumed either: Release only drops its count.
    if (exception != nullptr)
        return true;
    if (continues)
    {
        // A null behaviour means that the coroutine was stopped during its own step; its yielded
        // value is then ignored.
        if (coroutine->m_Behaviour != nullptr)
            coroutine->ProcessYield();
        return true;
    }
    // Finished: the coroutine waiting for this one resumes now.
    if (Coroutine* waiting = coroutine->m_ContinueWhenFinished)
    {
        // Both links are cleared before the waiting coroutine runs, because its step may start a
        // new wait and set m_WaitingFor again.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiting->m_WaitingFor = nullptr;
        if (waiting->m_Behaviour != nullptr)
        {
            // Set before the resume, so that a waiting coroutine that yields this one again
            // continues at once instead of waiting for an end that has already passed.
            coroutine->m_DoneRunning = true;
            Run(waiting, nullptr);
        }
        // Drops the count that was taken when the wait began; any new wait has taken its own by
        // now.
        Release(waiting);
    }
    return true;
}

// The caller must already have added a count for this call. It passes to the delayed call, whose
// clean-up callback gives it back once the call has run or is cancelled.
void Coroutine::Schedule(int32_t mode, float time)
{
    CallDelayed(&Coroutine::ContinueCoroutine, CoroutineDetail::InstanceIDOf(m_Behaviour), this, &Coroutine::ReleaseCallback, mode, time, 0.0f);
}

void Coroutine::ScheduleNextFrame()
{
    Schedule(CoroutineDetail::kNextFrameMode, 0.0f);
}

// Reads the yielded value and sets up the resume that fits it. Branches that leave a resume
// pending add a count first; returning without one lets the coroutine end when the caller of Run
// releases it. The class checks run from specific to general, and a value that none of them
// handles waits one frame.
void Coroutine::ProcessYield()
{
    const int32_t instanceID = CoroutineDetail::InstanceIDOf(m_Behaviour);
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(m_CoroutineEnumerator.Resolve(), m_Current);
    call.SetInstanceID(instanceID);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = call.Invoke(&exception);
    // No count has been taken yet, so an exception from the getter ends the coroutine.
    if (exception != nullptr)
        return;
    if (value == nullptr)
    {
        ++m_RefCount;
        ScheduleNextFrame();
        return;
    }

    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingClassPtr klass = Scripting::GetObjectClass(value);
    // A class missing from the cache never matches, so such a value falls through to the later
    // checks.
    auto is = [klass](ScriptingClassPtr parent) { return parent != nullptr && Scripting::ClassHasParent(klass, parent); };

    if (is(core.waitForSeconds))
    {
        ++m_RefCount;
        float seconds = 0.0f;
        // Copies the float straight out of the managed object at the field's offset. The offset is
        // taken from the base class and also holds for a derived class. If the field is not found,
        // the wait stays at 0 seconds.
        if (ScriptingFieldPtr field = Scripting::GetFieldFromName(core.waitForSeconds, "m_Seconds"))
            std::memcpy(&seconds, static_cast<const uint8_t*>(value) + Scripting::GetFieldOffset(field), sizeof(seconds));
        if (std::isnan(seconds))
            ErrorStringObject("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.", instanceID);
        Schedule(CoroutineDetail::kSecondsMode, seconds);
        return;
    }
    if (is(core.waitForFixedUpdate))
    {
        ++m_RefCount;
        Schedule(CoroutineDetail::kFixedUpdateMode, 0.0f);
        return;
    }
    if (is(core.waitForEndOfFrame))
    {
        ++m_RefCount;
        Schedule(CoroutineDetail::kEndOfFrameMode, -1.0f);
        return;
    }
    if (common.iEnumerator != nullptr && Scripting::IsSubclassOf(klass, common.iEnumerator))
    {
        // Taken before the nested start because the nested first step runs right here and may stop
        // this coroutine. There are three outcomes: a nested coroutine still pending keeps the
        // count until it ends, one already finished passes it to a next-frame call, and a failed
        // start leaves it as the orphan count that StopInternal drops.
        ++m_RefCount;
        Coroutine* nested = nullptr;
        const bool started = StartCoroutine(m_Behaviour, value, nullptr, &nested);
        if (started && nested != nullptr)
        {
            // The flag marks both ends of the pair. The stop methods use it to find a nested
            // coroutine whose pending resume has to be cancelled together with the outer one.
            nested->m_IsNested = m_IsNested = true;
            nested->m_ContinueWhenFinished = this;
            m_WaitingFor = nested;
        }
        else if (started)
            ScheduleNextFrame();
        else
            // Nothing will resume this coroutine: the reference goes when it is stopped.
            m_HoldsOrphanReference = true;
        return;
    }
    if (is(core.coroutine))
    {
        Coroutine* other = CoroutineDetail::RecordOfHandle(value);
        if (other == this)
        {
            // Waiting for itself never ends; the reference goes when it is stopped.
            ++m_RefCount;
            m_HoldsOrphanReference = true;
            return;
        }
        if (other != nullptr && other->m_DoneRunning)
        {
            // Resuming at once recurses through Run, so an enumerator that keeps yielding a
            // finished coroutine would deepen the stack each time. Once the depth reaches the
            // limit, the resume moves to the next frame, where it no longer adds to this stack.
            if (CoroutineDetail::g_StepDepth < kMaxNestedCoroutineDepth)
                Run(this, nullptr);
            else
            {
                ++m_RefCount;
                ScheduleNextFrame();
            }
            return;
        }
        // There is room for one waiting coroutine only. The second one takes no count and so ends
        // here, while the first goes on waiting.
        if (other != nullptr && other->m_ContinueWhenFinished != nullptr)
        {
            LogStringObject("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                instanceID);
            return;
        }
        if (other != nullptr)
        {
            ++m_RefCount;
            other->m_ContinueWhenFinished = this;
            m_WaitingFor = other;
            return;
        }
    }
    if (is(core.asyncOperation))
    {
        // A wrapper without a native operation falls through to the one-frame wait at the end.
        if (AsyncOperation* operation = static_cast<AsyncOperation*>(Scripting::GetNativePtrFromWrapper(value)))
        {
            ++m_RefCount;
            if (operation->IsDone())
                ScheduleNextFrame();
            else if (!operation->HasCoroutineCallback())
            {
                // The count now belongs to the callback. The operation is retained as well, so
                // that Release and StopInternal can still clear the callback on it later. One kept
                // from an earlier yield is let go first.
                operation->SetCoroutineCallback(&Coroutine::OperationDone, m_Behaviour, this, &Coroutine::ReleaseCallback);
                if (m_AsyncOperation != nullptr)
                    m_AsyncOperation->Release();
                m_AsyncOperation = operation;
                operation->Retain();
            }
            else
            {
                ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only "
                                  "be yielded once.",
                    instanceID);
                ScheduleNextFrame();
            }
            return;
        }
    }
    ++m_RefCount;
    ScheduleNextFrame();
}

// Target of the delayed calls; the stop methods also pass its address to pick out the calls to
// cancel. Returns 0 only when Run reports that the record may be gone.
int32_t Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // A stopped coroutine has a null behaviour, so a late call for it does not match and is
    // refused instead of running a step.
    if (static_cast<Object*>(coroutine->m_Behaviour) != object)
    {
        ErrorString("Coroutine continue failure");
        return 1;
    }
    return Run(coroutine, nullptr) ? 1 : 0;
}

void Coroutine::OperationDone(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // The operation runs the clean-up (Release) after this; keep the record for it.
    if (static_cast<Object*>(coroutine->m_Behaviour) != object)
    {
        ErrorString("Coroutine continue failure");
        return;
    }
    Run(coroutine, nullptr);
}

// Drops one count and takes the coroutine apart at 0. False means that the record was freed. True
// does not prove that it still runs: a record kept for its managed handle also gives true, with a
// count of 0.
bool Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return true;
    coroutine->m_DoneRunning = true;
    // A coroutine still waiting at this point is not resumed, only released, because this one did
    // not reach its end through Run. Down a chain where A waits for B and B for C, the end of C
    // can release B and then A in turn.
    if (Coroutine* waiting = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        waiting->m_WaitingFor = nullptr;
        Release(waiting);
    }
    if (Coroutine* awaited = coroutine->m_WaitingFor)
    {
        // Clears the back pointer, or the awaited coroutine would later resume a freed record.
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    if (coroutine->m_Linked && coroutine->m_Behaviour != nullptr)
        coroutine->m_Behaviour->UnlinkCoroutine(*coroutine);
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    // Lets the garbage collector reclaim the enumerator even if the record stays for its handle.
    coroutine->m_CoroutineEnumerator.Release();
    if (coroutine->m_IsReferencedByMono != 0)
        return true;
    FreeRecord(coroutine);
    return false;
}

// Takes the coroutine off its behaviour's list and drops the counts held by waits that no delayed
// call stands for. Pending delayed calls are not handled here: callers cancel those first, and
// their clean-up drops their counts.
void Coroutine::StopInternal()
{
    if (m_Linked && m_Behaviour != nullptr)
        m_Behaviour->UnlinkCoroutine(*this);
    // Marks the coroutine as stopped. Run, ContinueCoroutine and OperationDone test this pointer
    // before they go on.
    m_Behaviour = nullptr;
    // Count what this coroutine holds for others before dropping any of it: the last drop may free it.
    int releases = 0;
    if (Coroutine* awaited = m_WaitingFor)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        m_WaitingFor = nullptr;
        ++releases;
    }
    else if (AsyncOperation* operation = m_AsyncOperation)
    {
        // The operation's callback would drop the same reference again.
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        ++releases;
    }
    if (m_HoldsOrphanReference)
    {
        m_HoldsOrphanReference = false;
        ++releases;
    }
    for (int i = 0; i < releases; ++i)
    {
        // Both tests are needed: false means that the record is freed, while a count of 0 with
        // true means that it stays only for its managed handle and has nothing left to drop.
        if (!Release(this) || m_RefCount <= 0)
            return;
    }
}

// May run on the finaliser thread, so it only queues the pointer; counts and lists are changed
// without locks and belong to the main thread.
void Coroutine::ReleaseFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    std::lock_guard lock(CoroutineDetail::g_PendingReleaseMutex);
    CoroutineDetail::g_PendingReleases.push_back(coroutine);
}

// Clears the handle mark of each queued record and frees those whose count is already 0. A record
// that is still counted only loses its mark, and its last Release then frees it.
void Coroutine::DrainManagedReleases()
{
    std::vector<Coroutine*> pending;
    {
        std::lock_guard lock(CoroutineDetail::g_PendingReleaseMutex);
        // Swapped out under the lock so that the finaliser thread is not held up while the records
        // are handled.
        pending.swap(CoroutineDetail::g_PendingReleases);
    }
    for (Coroutine* coroutine : pending)
    {
        if (coroutine->m_IsReferencedByMono == 0)
            continue;
        coroutine->m_IsReferencedByMono = 0;
        if (coroutine->m_RefCount != 0)
            continue;
        if (coroutine->IsInList())
        {
            // Its normal release frees it now that no handle keeps it.
            ErrorString("coroutine->IsInList()");
            continue;
        }
        FreeRecord(coroutine);
    }
    // The other releases queued for the main thread run in the same place.
    DrainMainThreadReleases();
}

// Wraps a pending coroutine for managed code. A null record gives a null handle, which is what a
// script gets for a coroutine that ended within its first step.
ScriptingObjectPtr Coroutine::CreateManagedHandle(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ScriptingObjectPtr handle = Scripting::NewObject(GetCoreScriptingClasses().coroutine);
    if (handle == nullptr)
        return nullptr;
    Scripting::SetCachedNativePtr(handle, coroutine);
    // Set only once the handle exists and points to the record. If the allocation fails, the mark
    // stays clear and the last Release frees the record as usual.
    coroutine->m_IsReferencedByMono = 1;
    return handle;
}

// Without the hook set here, the releases queued by ReleaseFromManaged would not be drained.
void Coroutine::RegisterHooks()
{
    Register_Coroutine_ReleaseCoroutine();
    SetDelayedCallFramePassHook(&Coroutine::DrainManagedReleases);
}

// ---------------------------------------------------------------------------------------------
// The behaviour's side

void MonoBehaviour::LinkCoroutine(Coroutine& coroutine)
{
    // New coroutines go to the head, so the list runs from newest to oldest through m_Next. The
    // stop methods rely on this when they start at the tail and follow m_Previous.
    coroutine.m_Previous = nullptr;
    coroutine.m_Next = m_ActiveCoroutines;
    if (m_ActiveCoroutines != nullptr)
        m_ActiveCoroutines->m_Previous = &coroutine;
    m_ActiveCoroutines = &coroutine;
    coroutine.m_Linked = true;
}

// Calling it again does nothing, which matters because StopInternal and the final Release both
// unlink.
void MonoBehaviour::UnlinkCoroutine(Coroutine& coroutine)
{
    if (!coroutine.m_Linked)
        return;
    if (coroutine.m_Previous != nullptr)
        coroutine.m_Previous->m_Next = coroutine.m_Next;
    else if (m_ActiveCoroutines == &coroutine)
        m_ActiveCoroutines = coroutine.m_Next;
    if (coroutine.m_Next != nullptr)
        coroutine.m_Next->m_Previous = coroutine.m_Previous;
    coroutine.m_Next = coroutine.m_Previous = nullptr;
    coroutine.m_Linked = false;
}

int MonoBehaviour::GetCoroutineCount() const
{
    int count = 0;
    for (Coroutine* c = m_ActiveCoroutines; c != nullptr; c = c->m_Next)
        ++count;
    return count;
}

namespace CoroutineDetail
{
Coroutine* Oldest(Coroutine* head)
{
    if (head == nullptr)
        return nullptr;
    while (head->GetNext() != nullptr)
        head = head->GetNext();
    return head;
}

// A coroutine started from an enumerator object has no method, so it never matches a name.
bool MethodNamed(ScriptingMethodPtr method, const char* name)
{
    return method != nullptr && name != nullptr && std::strcmp(Scripting::GetMethodName(method), name) == 0;
}

// The cancel predicates get the record that Schedule passed as user data, and whatever the stop
// method passed as predicate data.
bool CancelByName(void* callUserData, void* predicateData)
{
    return MethodNamed(static_cast<Coroutine*>(callUserData)->GetMethod(), static_cast<const char*>(predicateData));
}

bool CancelByEnumerator(void* callUserData, void* predicateData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    if (coroutine->GetEnumerator() == predicateData)
        return true;
    return false;
}

// Compares addresses only, so it also works with a record that an earlier cancel has freed.
bool CancelByRecord(void* callUserData, void* predicateData)
{
    return callUserData == predicateData;
}
} // namespace CoroutineDetail

ScriptingObjectPtr MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name != nullptr ? name : "",
                              GetName()),
            GetInstanceID());
        return nullptr;
    }
    ScriptingMethodPtr method = GetInstance() != nullptr && name != nullptr
                                    ? Scripting::FindMethodUpHierarchy(GetClass(), name, Scripting::kMethodFilterInstanceOnly)
                                    : nullptr;
    if (method == nullptr)
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name != nullptr ? name : ""), GetInstanceID());
        return nullptr;
    }
    // The handle is null if the call left no coroutine pending.
    return Coroutine::CreateManagedHandle(InvokeMethodOrCoroutineChecked(method, argument));
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineManaged(ScriptingObjectPtr enumerator)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()), GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    // The result is not needed: a failed start and one that has already finished both leave the
    // record null and give a null handle.
    Coroutine::StartCoroutine(this, enumerator, nullptr, &coroutine);
    return Coroutine::CreateManagedHandle(coroutine);
}

// Cancels the delayed calls by method name, then stops the oldest coroutine still listed under
// that name.
void MonoBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    // Cancelled before the walk because this may drop a coroutine's last count; Release then
    // unlinks it, and the loop no longer meets it. The cast only fits the void pointer, as
    // CancelByName reads the name as const.
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &CoroutineDetail::CancelByName, const_cast<char*>(name));
    for (Coroutine* c = CoroutineDetail::Oldest(m_ActiveCoroutines); c != nullptr; c = c->m_Previous)
    {
        if (CoroutineDetail::MethodNamed(c->m_CoroutineMethod, name))
        {
            // Return at once: the record may be freed by now, and its m_Previous can no longer be
            // read.
            c->StopInternal();
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineViaEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    // Records waiting in a nested chain on this enumerator's coroutine are cancelled with it.
    std::vector<Coroutine*> nestedWaiters;
    // Collected before anything is cancelled, since cancelling can unlink and free records during
    // the walk. What is picked are the nested coroutines that the stopped one waits for: if A
    // yielded B, then B's m_ContinueWhenFinished is A.
    for (Coroutine* c = m_ActiveCoroutines; c != nullptr; c = c->m_Next)
    {
        if (c->m_IsNested && c->m_ContinueWhenFinished != nullptr && c->m_ContinueWhenFinished->GetEnumerator() == enumerator)
            nestedWaiters.push_back(c);
    }
    if (DelayedCallManager* delayed = GetDelayedCallManager())
    {
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &CoroutineDetail::CancelByEnumerator, enumerator);
        for (Coroutine* c : nestedWaiters)
            delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &CoroutineDetail::CancelByRecord, c);
    }
    for (Coroutine* c = CoroutineDetail::Oldest(m_ActiveCoroutines); c != nullptr; c = c->m_Previous)
    {
        if (c->GetEnumerator() == enumerator)
        {
            c->StopInternal();
            return;
        }
    }
}

void MonoBehaviour::StopCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // The pointer is only compared until it is found in this behaviour's list, so a coroutine that
    // has ended, was stopped or belongs to another behaviour is ignored without being read.
    bool listed = false;
    for (Coroutine* c = m_ActiveCoroutines; c != nullptr && !listed; c = c->m_Next)
        listed = c == coroutine;
    if (!listed)
        return;
    if (DelayedCallManager* delayed = GetDelayedCallManager())
    {
        std::vector<Coroutine*> nestedWaiters;
        for (Coroutine* c = m_ActiveCoroutines; c != nullptr; c = c->m_Next)
        {
            if (c->m_IsNested && c->m_ContinueWhenFinished == coroutine)
                nestedWaiters.push_back(c);
        }
        // Keep the record through the cancels: one may drop its last resume.
        ++coroutine->m_RefCount;
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &CoroutineDetail::CancelByRecord, coroutine);
        for (Coroutine* c : nestedWaiters)
            delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &CoroutineDetail::CancelByRecord, c);
        coroutine->StopInternal();
        Coroutine::Release(coroutine);
        return;
    }
    coroutine->StopInternal();
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines == nullptr)
        return;
    // With no predicate, the resumes of this behaviour's coroutines are cancelled without a
    // further test.
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, nullptr, nullptr);
    // The oldest is looked up afresh each time because a stop can free more than one record. The
    // loop ends because StopInternal unlinks the coroutine it is called on.
    while (Coroutine* oldest = CoroutineDetail::Oldest(m_ActiveCoroutines))
        oldest->StopInternal();
}
