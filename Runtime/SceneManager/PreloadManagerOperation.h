// PreloadManagerOperation: an operation run by the PreloadManager. The loading thread runs its
// RunOnLoadingThread, then the main thread integrates it in time slices (IntegrateStep) and
// finishes it (IntegrateOnMainThread). Status and timings are written by the loading thread before
// the barrier that publishes status 1; everything else is main-thread state.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Misc/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum Status : int32_t
    {
        kQueued = 0,      // also while the loading thread runs it
        kLoaded = 1,      // waiting for the main thread's integration
        kIntegrated = 2,  // done
    };

    explicit PreloadManagerOperation(MemLabelId label) : AsyncOperation(label) {}

    bool IsDone() override { return GetStatus() == kIntegrated; }       // 2
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); } // 3
    int32_t GetPriority() override { return m_Priority; }                // 4
    void SetPriority(int32_t priority) override { m_Priority = priority; } // 5

    /// Four durations in milliseconds: loading-thread run, final integration, time-sliced
    /// integration, and the time since the loading-thread run started.
    virtual void ReportTimings(float performMs, float integrateMs, float slicedMs, float totalMs) {} // 9
    virtual void RunOnLoadingThread() = 0;                              // 10
    /// Integrates within the budget; true when the operation is ready for its final integration.
    virtual bool IntegrateStep(int budgetMs) = 0;                       // 11
    virtual void IntegrateOnMainThread() = 0;                           // 12
    virtual bool RequiresImmediateCompletion() { return false; }        // 13
    /// False makes the loading thread wait for this operation's final integration before it
    /// starts the next one.
    virtual bool LetsLoadingContinue() { return true; }                 // 14
    virtual core::string GetDebugName() { return core::string(); }      // 15
    /// The final integration in slices: what IntegrateOnMainThread does, stopping once the
    /// preload clock passes the deadline (nanoseconds; 0: no deadline) and going on in the next
    /// call; true when it is finished. By default all of it at once.
    virtual bool IntegrateOnMainThreadSliced(uint64_t deadlineNanoseconds)  // 16
    {
        IntegrateOnMainThread();
        return true;
    }

    /// True when the final integration runs in one piece that cannot stop at a deadline and may
    /// take much of a frame's budget (the asset collector): a frame begins it only in its first
    /// step, never after another operation finished in the same frame.
    virtual bool NeedsAFrameOfItsOwn() { return false; }

    int32_t GetStatus() const { return m_Status.load(std::memory_order_acquire); }
    /// Publishes the status after every earlier write.
    void SetStatus(int32_t status) { m_Status.store(status, std::memory_order_release); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    /// The value a LoadProgress updates from the loading thread while others read it.
    std::atomic<float>* GetProgressTarget() { return &m_Progress; }

    // Nanoseconds of the clock the PreloadManager uses.
    uint64_t m_StartTime = 0;
    uint64_t m_IntegrationTime = 0;
    uint64_t m_LoadingThreadTime = 0;

private:
    std::atomic<int32_t> m_Status{kQueued};
    int32_t m_Priority = 0;
    std::atomic<float> m_Progress{0.0f};
};
