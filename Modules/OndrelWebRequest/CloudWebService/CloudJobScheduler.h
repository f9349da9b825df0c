// The worker thread of one cloud service handler: jobs run one at a time, in the order they were
// scheduled (the event queue and the dispatcher rely on that order). Schedule from any thread;
// Start and Stop from the owner's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "Runtime/Threads/Thread.h"

namespace OndrelEngine::CloudWebService
{
class ICloudJobScheduler
{
public:
    using JobFunction = void (*)(void* userData);

    /// False when already started.
    virtual bool Start() = 0;
    /// Runs the jobs already queued, then ends the thread; false when not started.
    virtual bool Stop() = 0;
    /// False (the job not queued) when the scheduler is not running: the caller still owns what
    /// the user data holds.
    virtual bool Schedule(JobFunction function, void* userData) = 0;
    virtual ~ICloudJobScheduler() = default;
};

class CloudJobScheduler final : public ICloudJobScheduler
{
public:
    /// The worker's stack. The jobs parse JSON, format log lines and read archive chunks on it;
    /// the sanitizers' builds need several times what those take.
    static constexpr size_t kStackSize = 256 * 1024;
    static constexpr const char* kQueueName = "CloudJobScheduler";
    static constexpr const char* kThreadName = "Worker Thread";

    CloudJobScheduler() = default;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;
    ~CloudJobScheduler() override { Stop(); }

    bool Start() override;
    bool Stop() override;
    bool Schedule(JobFunction function, void* userData) override;

    bool IsStarted() const;
    /// Waits until no job is queued or running (jobs that jobs schedule included). Not from the
    /// worker itself, where it returns at once.
    void WaitUntilIdle();
    bool IsWorkerThread() const;

private:
    struct Job
    {
        JobFunction function;
        void* userData;
    };
    static void* WorkerEntry(void* self);
    void RunJobs();

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<Job> m_Jobs;
    Thread m_Thread;
    std::atomic<platform::ThreadID> m_WorkerID{0};
    bool m_Started = false;
    bool m_Stopping = false;
    bool m_Running = false; // a job is running
};
} // namespace OndrelEngine::CloudWebService
