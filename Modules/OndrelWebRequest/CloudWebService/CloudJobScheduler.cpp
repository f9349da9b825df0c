#include "Modules/OndrelWebRequest/CloudWebService/CloudJobScheduler.h"

namespace OndrelEngine::CloudWebService
{
bool CloudJobScheduler::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Started)
            return false;
        m_Started = true;
        m_Stopping = false;
    }
    m_Thread.SetName(kThreadName);
    m_Thread.Run(&WorkerEntry, this, kStackSize);
    return true;
}

bool CloudJobScheduler::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Started || m_Stopping)
            return false;
        m_Stopping = true;
    }
    m_Wake.notify_all();
    m_Thread.WaitForExit(false);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Started = false;
    m_Stopping = false;
    m_Idle.notify_all();
    return true;
}

bool CloudJobScheduler::Schedule(JobFunction function, void* userData)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // While stopping, the worker still drains the queue: jobs that queued jobs schedule run too.
        if (!m_Started || (m_Stopping && !IsWorkerThread()))
            return false;
        m_Jobs.push_back(Job{function, userData});
    }
    m_Wake.notify_one();
    return true;
}

bool CloudJobScheduler::IsStarted() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Started && !m_Stopping;
}

bool CloudJobScheduler::IsWorkerThread() const
{
    const platform::ThreadID worker = m_WorkerID.load(std::memory_order_acquire);
    return worker != 0 && platform::CurrentThreadID() == worker;
}

void CloudJobScheduler::WaitUntilIdle()
{
    if (IsWorkerThread())
        return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return !m_Started || (m_Jobs.empty() && !m_Running); });
}

void* CloudJobScheduler::WorkerEntry(void* self)
{
    static_cast<CloudJobScheduler*>(self)->RunJobs();
    return nullptr;
}

void CloudJobScheduler::RunJobs()
{
    m_WorkerID.store(platform::CurrentThreadID(), std::memory_order_release);
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return !m_Jobs.empty() || m_Stopping; });
        if (m_Jobs.empty())
            break; // stopping, and nothing is left
        const Job job = m_Jobs.front();
        m_Jobs.pop_front();
        m_Running = true;
        lock.unlock();
        job.function(job.userData);
        lock.lock();
        m_Running = false;
        if (m_Jobs.empty())
            m_Idle.notify_all();
    }
    m_WorkerID.store(0, std::memory_order_release);
}
} // namespace OndrelEngine::CloudWebService
