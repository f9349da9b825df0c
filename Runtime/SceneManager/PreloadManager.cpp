/*
 * Runs queued operations on one loading thread and finishes them on the main thread. An operation
 * moves from m_Waiting to m_InFlight when the loading thread takes it, to m_Finishing when its
 * final integration begins, and is released in CompleteOperation. m_QueueMutex guards these moves,
 * while m_LoadedCount and its condition variable wake a main thread that waits for the loader.
 * UpdatePreloading does a frame's share of the work; WaitForAllOperations and Stop repeat the same
 * IntegrationStep until nothing is left to finish.
 */
#include "Runtime/SceneManager/PreloadManager.h"

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/SceneManager/PreloadManagerOperation.h"

namespace PreloadManagerDetail
{
class MonotonicPreloadClock final : public IPreloadClock
{
public:
    uint64_t NowNanoseconds() override { return TicksToNanoseconds(platform::MonotonicTicks()); }
    void Sleep(double seconds) override { Thread::Sleep(seconds); }
};
MonotonicPreloadClock g_MonotonicClock;
IPreloadClock* g_Clock = &g_MonotonicClock;
PreloadManager* g_PreloadManager = nullptr;

float NanosecondsToMilliseconds(uint64_t nanoseconds)
{
    // Worked out in double, since a float cannot hold large nanosecond counts exactly; 2500000
    // gives 2.5.
    return static_cast<float>(static_cast<double>(nanoseconds) * 1e-9 * 1000.0);
}
} // namespace PreloadManagerDetail

IPreloadClock& GetPreloadClock()
{
    return *PreloadManagerDetail::g_Clock;
}

IPreloadClock* SetPreloadClock(IPreloadClock* clock)
{
    using namespace PreloadManagerDetail;
    // Null stands for the built-in clock in both directions, so handing the returned value back to
    // this function restores the earlier state.
    IPreloadClock* previous = g_Clock == &g_MonotonicClock ? nullptr : g_Clock;
    g_Clock = clock != nullptr ? clock : &g_MonotonicClock;
    return previous;
}

PreloadManager::PreloadManager() : m_Waiting(kMemManager), m_InFlight(kMemManager)
{
    m_Thread.SetName("OndrelPreload");
    m_Thread.SetPriority(kDefaultThreadPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

PreloadManager& PreloadManager::GetInstance()
{
    if (PreloadManagerDetail::g_PreloadManager == nullptr)
        PreloadManagerDetail::g_PreloadManager = ONDREL_NEW(PreloadManager, kMemManager)();
    return *PreloadManagerDetail::g_PreloadManager;
}

void PreloadManager::Destroy()
{
    PreloadManager* manager = PreloadManagerDetail::g_PreloadManager;
    if (manager == nullptr)
        return;
    // Stops while the pointer is still set: stopping can finish operations, and a GetInstance call
    // made from one of them would otherwise create a second manager.
    manager->Stop();
    PreloadManagerDetail::g_PreloadManager = nullptr;
    ONDREL_DELETE(manager, kMemManager);
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    Mutex::AutoLock lock(m_QueueMutex);
    // This reference travels with the operation through the lists and is dropped in
    // CompleteOperation, or in Stop if the operation never ran. The semaphore is signalled once
    // per operation because each wake of the loading thread takes one.
    operation->Retain();
    m_Waiting.push_back(operation);
    m_WorkSemaphore.Signal();
}

bool PreloadManager::IsBusy()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_Waiting.empty() || !m_InFlight.empty() || FinishingCountsAsBusy();
}

// Callers hold m_QueueMutex. Without the exception, a nested wait on the main thread would not
// end, because m_Finishing is cleared only after the slice it is waiting in returns.
bool PreloadManager::FinishingCountsAsBusy() const
{
    // Asked from inside the final integration's own slice (a wait started by something it
    // called), the operation is not waited for: it finishes once the slice returns.
    return m_Finishing != nullptr && !(m_FinishingNow && CurrentThreadIsMainThread());
}

size_t PreloadManager::GetWaitingCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Waiting.size();
}

size_t PreloadManager::GetInFlightCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_InFlight.size() + (m_Finishing != nullptr ? 1 : 0);
}

int PreloadManager::GetBudgetForPriority(int priority)
{
    // The result is in milliseconds and covers one UpdatePreloading call, which passes in the
    // loading thread's priority.
    switch (priority)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_Waiting.empty())
        return nullptr;
    // The first strictly higher priority wins, so the earliest queued wins a tie.
    size_t best = 0;
    // With priorities 1, 3, 3 this picks index 1.
    for (size_t i = 1; i < m_Waiting.size(); ++i)
    {
        if (m_Waiting[i]->GetPriority() > m_Waiting[best]->GetPriority())
            best = i;
    }
    PreloadManagerOperation* operation = m_Waiting[best];
    m_Waiting.erase(m_Waiting.begin() + best);
    // Done under the same lock as the erase, so IsBusy cannot see the operation missing from both
    // lists.
    m_InFlight.push_back(operation);
    return operation;
}

void PreloadManager::ProcessNextOperation()
{
    PreloadManagerOperation* operation = TakeNextOperation();
    if (operation == nullptr)
        return;
    IPreloadClock& clock = GetPreloadClock();
    operation->m_StartTime = clock.NowNanoseconds();
    operation->RunOnLoadingThread();
    operation->m_LoadingThreadTime = clock.NowNanoseconds() - operation->m_StartTime;
    // Asked before the status changes. Once the status is kLoaded the main thread may integrate
    // and release the operation, so this thread must not touch it after that line.
    const bool continues = operation->LetsLoadingContinue();
    operation->SetStatus(PreloadManagerOperation::kLoaded);
    NoteLoadingProgress();
    // Blocks until CompleteOperation signals, which keeps the next operation from being read
    // before this one is integrated.
    if (!continues)
        m_IntegrationDone.WaitForSignal();
}

void* PreloadManager::ThreadMainEntry(void* self)
{
    static_cast<PreloadManager*>(self)->ThreadMain();
    return nullptr;
}

void PreloadManager::ThreadMain()
{
    if (m_Domain != nullptr)
        Scripting::AttachCurrentThread(m_Domain);
    m_Domain = nullptr;
    for (;;)
    {
        m_WorkSemaphore.WaitForSignal();
        // The main thread holds the gate to pause loading.
        m_LoadingGate.Lock();
        // Unlocked at once, as the gate is a checkpoint between operations: holding it does not
        // interrupt an operation that is already being read.
        m_LoadingGate.Unlock();
        EngineCallbackLists::Get().loadingThreadWake.Invoke();
        // Tested before taking an operation, so after a quit signal those still waiting are not
        // loaded; Stop drops them.
        if (m_Thread.IsQuitSignaled())
            break;
        ProcessNextOperation();
        GetMemoryManager().ThreadFrameMaintenance();
    }
    Scripting::DetachCurrentThread();
    // Wakes a Stop that is waiting for the thread to end, although no operation was loaded.
    NoteLoadingProgress();
}

void PreloadManager::NoteLoadingProgress()
{
    {
        std::lock_guard<std::mutex> lock(m_LoadedMutex);
        // Counted under the mutex so that a waiter comparing against an earlier count cannot miss
        // the change between its test and its sleep.
        ++m_LoadedCount;
    }
    m_LoadedChanged.notify_all();
}

void PreloadManager::StartThreadIfNeeded(bool noStart)
{
    // noStart is set by the forced steps of Stop, which must not bring up a new thread while
    // shutting down.
    if (noStart || m_Thread.IsRunning() || m_Thread.IsQuitSignaled())
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_Waiting.empty())
            return;
    }
    // Set before the thread runs, because ThreadMain reads it first and then clears it.
    m_Domain = Scripting::GetRootDomain();
    m_Thread.Run(&PreloadManager::ThreadMainEntry, this, kThreadStackSize, kThreadProcessor);
}

// Returns true only when an operation was completed by this call; callers use that to decide
// whether another step is worthwhile. False covers an empty list, work still under way and a
// finish put off until later.
bool PreloadManager::IntegrationStep(int flags, int budgetMs)
{
    StartThreadIfNeeded((flags & kForce) != 0);
    // The device runs its upload slices with the quality level's settings; touching the manager
    // here keeps it alive while loads run.
    (void)GetAsyncUploadManager();

    // The step's budget counts from here: a final integration's slice ends that far from now.
    const uint64_t stepEntry = GetPreloadClock().NowNanoseconds();
    // A final integration begun in an earlier step goes on first; the next one waits behind it.
    if (m_Finishing != nullptr && !m_FinishingNow)
        return ContinueFinalIntegration(flags, budgetMs, stepEntry);

    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_InFlight.empty())
            return false;
        // Only the front operation is integrated, so a slow one holds back those taken after it,
        // even if they are loaded.
        operation = m_InFlight[0];
    }
    // Read before the step: the step runs while the loading thread may still be working on it.
    const int32_t status = operation->GetStatus();
    IPreloadClock& clock = GetPreloadClock();
    const uint64_t stepStart = clock.NowNanoseconds();
    const bool stepDone = operation->IntegrateStep(budgetMs);
    operation->m_IntegrationTime += clock.NowNanoseconds() - stepStart;
    if (!stepDone)
        return false;
    // An operation that became kLoaded during the step waits for another one: the loading thread
    // may have queued more objects after IntegrateStep found the queues empty, and the final
    // integration releases those queues.
    if (status != PreloadManagerOperation::kLoaded)
        return false;
    // Forced and wait-for-all steps ignore a withheld activation; otherwise their loops would wait
    // on it without end.
    if ((flags & (kForce | kWaitingForAll)) == 0 && !operation->GetAllowSceneActivation())
        return false;
    // An unsliced final integration that needs a frame of its own waits for the next frame's
    // first step rather than adding to the slices this frame already ran.
    if ((flags & (kForce | kWaitingForAll | kLaterInFrame)) == kLaterInFrame && operation->NeedsAFrameOfItsOwn())
        return false;

    {
        // The move from m_InFlight to m_Finishing happens under one lock, so a busy check on
        // another thread does not see a moment with neither.
        Mutex::AutoLock lock(m_QueueMutex);
        m_InFlight.erase(m_InFlight.begin());
        // Inside another operation's final integration (a wait started by something it called)
        // this one finishes at once, as it would have without slices.
        if (m_Finishing == nullptr)
        {
            m_Finishing = operation;
            m_FinishingTime = 0;
        }
    }
    if (m_Finishing != operation)
    {
        const uint64_t integrateStart = clock.NowNanoseconds();
        operation->IntegrateOnMainThread();
        CompleteOperation(operation, clock.NowNanoseconds() - integrateStart);
        return true;
    }
    return ContinueFinalIntegration(flags, budgetMs, stepEntry);
}

bool PreloadManager::ContinueFinalIntegration(int flags, int budgetMs, uint64_t stepEntry)
{
    PreloadManagerOperation* operation = m_Finishing;
    IPreloadClock& clock = GetPreloadClock();
    const uint64_t start = clock.NowNanoseconds();
    // Stopping and waiting for everything finish at once; a frame's step stops at its budget.
    const bool sliced = (flags & (kForce | kWaitingForAll)) == 0;
    // With an entry time of 5000000 ns and a budget of 4 ms, the slice ends at 9000000 ns. Time
    // already spent in IntegrateStep is thus part of the same budget.
    const uint64_t deadline = sliced ? stepEntry + static_cast<uint64_t>(budgetMs > 0 ? budgetMs : 0) * 1000000u : 0;
    // While this is set, a nested IntegrationStep does not re-enter this operation but goes on to
    // the one at the front of m_InFlight.
    m_FinishingNow = true;
    // Zero would mean no deadline. If a sliced step works out to 0, as with a clock at 0 and no
    // budget, 1 is passed so that it stays sliced.
    const bool done = operation->IntegrateOnMainThreadSliced(sliced && deadline == 0 ? 1 : deadline);
    m_FinishingNow = false;
    m_FinishingTime += clock.NowNanoseconds() - start;
    if (!done)
        return false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Cleared before completion, so a wait started by the operation's callback no longer
        // counts it as busy.
        m_Finishing = nullptr;
    }
    CompleteOperation(operation, m_FinishingTime);
    return true;
}

void PreloadManager::CompleteOperation(PreloadManagerOperation* operation, uint64_t finalIntegrationNanoseconds)
{
    IPreloadClock& clock = GetPreloadClock();
    // Lets the loading thread out of its wait at the end of ProcessNextOperation.
    if (!operation->LetsLoadingContinue())
        m_IntegrationDone.Signal();
    using PreloadManagerDetail::NanosecondsToMilliseconds;
    operation->ReportTimings(NanosecondsToMilliseconds(operation->m_LoadingThreadTime), NanosecondsToMilliseconds(finalIntegrationNanoseconds),
        NanosecondsToMilliseconds(operation->m_IntegrationTime), NanosecondsToMilliseconds(clock.NowNanoseconds() - operation->m_StartTime));
    // Set before the callback so that code resumed by it already sees the operation as integrated.
    // The release comes last because it may destroy the operation.
    operation->SetStatus(PreloadManagerOperation::kIntegrated);
    operation->InvokeCoroutine();
    operation->Release();
}

void PreloadManager::UpdatePreloading()
{
    bool immediate = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Waiting)
            immediate = immediate || operation->RequiresImmediateCompletion();
        for (PreloadManagerOperation* operation : m_InFlight)
            immediate = immediate || operation->RequiresImmediateCompletion();
    }
    // One operation that needs immediate completion makes this call finish everything queued, not
    // just that one.
    if (immediate)
    {
        WaitForAllOperations();
        return;
    }
    const int budget = GetBudgetForPriority(m_Thread.GetPriority());
    IPreloadClock& clock = GetPreloadClock();
    const uint64_t start = clock.NowNanoseconds();
    int remaining = budget;
    int flags = 0;
    while (IntegrationStep(flags, remaining))
    {
        flags = kLaterInFrame;
        // Counted from the start of the frame's work in whole milliseconds: with a budget of 10
        // and 3.7 ms spent, 7 remain for the next step.
        remaining = budget - static_cast<int>((clock.NowNanoseconds() - start) / 1000000u);
        if (remaining <= 0)
            break;
    }
    EngineCallbackLists::Get().loadStep.Invoke(0);
}

void PreloadManager::WaitForAllOperations()
{
    const int previousPriority = m_Thread.GetPriority();
    // Raised for the length of the wait and put back at the end, since the same priority also
    // selects the per-frame budget.
    m_Thread.SetPriority(4);
    while (IsBusy())
    {
        // Read before the step: if the loader finishes an operation while the step runs, the count
        // already differs and the wait below returns at once.
        uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> lock(m_LoadedMutex);
            seen = m_LoadedCount;
        }
        const bool integrated = IntegrationStep(kWaitingForAll, kWaitForAllBudgetMs);
        EngineCallbackLists::Get().loadStep.Invoke(IsBusy() ? 1 : 0);
        if (integrated || !IsBusy() || FrontOperationIsLoaded())
            continue;
        // The loading thread still reads the next operation: wait until it has finished one. The
        // bound only guards against a reader that stops without finishing.
        std::unique_lock<std::mutex> lock(m_LoadedMutex);
        m_LoadedChanged.wait_for(lock, std::chrono::milliseconds(kLoadedWaitBoundMs), [&] { return m_LoadedCount != seen; });
    }
    m_Thread.SetPriority(previousPriority);
}

bool PreloadManager::FrontOperationIsLoaded()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_InFlight.empty() && m_InFlight[0]->GetStatus() == PreloadManagerOperation::kLoaded;
}

bool PreloadManager::LoadingThreadHasReadToDo()
{
    Mutex::AutoLock lock(m_QueueMutex);
    // A loaded operation that does not let loading continue keeps the loading thread blocked, so
    // waiting operations do not count as work it can do. An in-flight operation still marked
    // kQueued is one being read right now.
    bool held = m_Finishing != nullptr && !m_Finishing->LetsLoadingContinue();
    for (PreloadManagerOperation* operation : m_InFlight)
    {
        if (operation->GetStatus() == PreloadManagerOperation::kQueued)
            return true;
        held = held || !operation->LetsLoadingContinue();
    }
    return !m_Waiting.empty() && !held && m_Thread.IsRunning() && !m_Thread.IsQuitSignaled();
}

void PreloadManager::Stop()
{
    // The quit flag is raised before the wake-up, so the thread finds it set when it leaves the
    // semaphore.
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    for (;;)
    {
        bool inFlight;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            inFlight = !m_InFlight.empty() || m_Finishing != nullptr;
        }
        // Joining straight away could deadlock, because the loading thread may be waiting for an
        // integration that happens on this thread. The loop therefore keeps finishing operations
        // until the thread has ended and none is in flight.
        if (!m_Thread.IsRunning() && !inFlight)
            break;
        uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> lock(m_LoadedMutex);
            seen = m_LoadedCount;
        }
        if (IntegrationStep(kForce, kStopBudgetMs) || FrontOperationIsLoaded())
            continue;
        std::unique_lock<std::mutex> lock(m_LoadedMutex);
        m_LoadedChanged.wait_for(lock, std::chrono::milliseconds(kLoadedWaitBoundMs), [&] { return m_LoadedCount != seen; });
    }
    m_Thread.WaitForExit(false);
    // Clears the signals left by operations that were queued but not taken.
    m_WorkSemaphore.Reset();
    dynamic_array<PreloadManagerOperation*> dropped(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Swapped out under the lock and released outside it, so a destructor that calls back into
        // the manager does not run with the mutex held.
        dropped.swap(m_Waiting);
    }
    // The completion of an operation that never ran must not run: its companion does instead.
    for (PreloadManagerOperation* operation : dropped)
    {
        operation->CancelCoroutineCallback();
        operation->Release();
    }
    m_Domain = nullptr;
}
