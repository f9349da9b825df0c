// PreloadManager: the loading thread "OndrelPreload" and its two operation queues. Operations are
// queued from any thread, run one at a time on the loading thread (highest priority first, the
// earliest on a tie), and are integrated on the main thread in time slices each frame. The
// process-wide one is made on first use; tests make their own. AddToQueue and IsBusy may be called
// from any thread; everything else belongs to the main thread.
#pragma once

#include <condition_variable>
#include <mutex>

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class PreloadManagerOperation;

/// The time source of the loading machinery; tests install their own so that budgets and waits
/// run without real time passing.
class IPreloadClock
{
public:
    virtual ~IPreloadClock() {}
    virtual uint64_t NowNanoseconds() = 0;
    virtual void Sleep(double seconds) = 0;
};
IPreloadClock& GetPreloadClock();
/// Null restores the monotonic clock; returns the previous clock (null for the default).
IPreloadClock* SetPreloadClock(IPreloadClock* clock);

class PreloadManager
{
public:
    static constexpr int kDefaultThreadPriority = 1;
    static constexpr size_t kThreadStackSize = 0x20000;
    static constexpr int kThreadProcessor = 1;
    static constexpr int kWaitForAllBudgetMs = 16;
    static constexpr int kStopBudgetMs = 2147483647;
    // How long a synchronous wait waits for the loading thread at most before it looks again.
    static constexpr int kLoadedWaitBoundMs = 10;

    enum IntegrationFlags
    {
        kForce = 1,       // also integrates operations whose activation is not allowed; never starts the thread
        kWaitingForAll = 2,
        kLaterInFrame = 4, // another operation finished earlier in this frame
    };

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    static PreloadManager& GetInstance();
    /// Stops and deletes the process-wide one (player shutdown); nothing when none was made.
    static void Destroy();

    /// Takes a reference. Any thread.
    void AddToQueue(PreloadManagerOperation* operation);
    /// Once per frame: integrates within the thread priority's budget, or everything at once
    /// when an operation asks for immediate completion.
    void UpdatePreloading();
    void WaitForAllOperations();
    /// Stops the thread; waiting operations are dropped (their completion's companion callback
    /// runs instead of the completion).
    void Stop();
    bool IsBusy();

    /// One main-thread step (flags from IntegrationFlags); true when an operation finished.
    bool IntegrationStep(int flags, int budgetMs);
    // The oldest operation in flight has been read by the loading thread.
    bool FrontOperationIsLoaded();
    /// Whether the loading thread has a read to do now: an operation it took and has not finished
    /// reading, or one waiting while the thread runs and no operation already read holds it until
    /// its integration. Any thread.
    bool LoadingThreadHasReadToDo();
    // Wakes a synchronous wait: the loading thread finished an operation or stopped.
    void NoteLoadingProgress();
    /// Milliseconds one frame may spend integrating at a thread priority.
    static int GetBudgetForPriority(int priority);

    Thread& GetThread() { return m_Thread; }
    void SetThreadPriority(int priority) { m_Thread.SetPriority(priority); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    size_t GetWaitingCount();
    size_t GetInFlightCount();

private:
    static void* ThreadMainEntry(void* self);
    void ThreadMain();
    void StartThreadIfNeeded(bool noStart);
    PreloadManagerOperation* TakeNextOperation();
    void ProcessNextOperation();
    // The next slice of the final integration in m_Finishing, ending budgetMs after stepEntry
    // (the preload clock's nanoseconds when the step began); true when it finished.
    bool ContinueFinalIntegration(int flags, int budgetMs, uint64_t stepEntry);
    // After the final integration: the loading gate, the timings, status 2, the completion.
    void CompleteOperation(PreloadManagerOperation* operation, uint64_t finalIntegrationNanoseconds);
    bool FinishingCountsAsBusy() const;

    Thread m_Thread;
    // Counts the operations the loading thread has finished reading; a synchronous wait sleeps on
    // it instead of for a fixed time.
    std::mutex m_LoadedMutex;
    std::condition_variable m_LoadedChanged;
    uint64_t m_LoadedCount = 0;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegrationDone;
    Mutex m_QueueMutex;
    Mutex m_LoadingGate;
    dynamic_array<PreloadManagerOperation*> m_Waiting;
    dynamic_array<PreloadManagerOperation*> m_InFlight;
    // The operation whose final integration runs in slices, out of m_InFlight and holding its
    // reference; set and cleared under the queue mutex (main thread only).
    PreloadManagerOperation* m_Finishing = nullptr;
    uint64_t m_FinishingTime = 0;   // nanoseconds of its slices so far
    bool m_FinishingNow = false;    // a slice of it is running
    ScriptingDomainPtr m_Domain = nullptr;
};
