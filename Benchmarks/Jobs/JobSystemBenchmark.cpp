// 16,384 tiny jobs through one for-each group and a fence, against a mutex + condition-variable
// pool of std::function tasks with the same number of workers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "Runtime/Jobs/JobSystem.h"

namespace
{
constexpr int kJobCount = 16384;

std::atomic<int> g_Sink{0};

void TinyJob(void* data, unsigned index)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(int(index & 1), std::memory_order_relaxed);
}

void BM_ForEach16384_Engine(benchmark::State& state)
{
    CreateJobSystem();
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &TinyJob, &g_Sink, kJobCount);
        SyncFence(fence);
    }
    state.counters["workers"] = GetJobQueueThreadCount();
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kJobCount);
}
BENCHMARK(BM_ForEach16384_Engine)->UseRealTime()->Unit(benchmark::kMicrosecond);

class MutexPool
{
public:
    explicit MutexPool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Loop(); });
    }
    ~MutexPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_WorkReady.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    void Submit(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Tasks.push(std::move(task));
            ++m_Pending;
        }
        m_WorkReady.notify_one();
    }
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_AllDone.wait(lock, [this] { return m_Pending == 0; });
    }

private:
    void Loop()
    {
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_WorkReady.wait(lock, [this] { return m_Quit || !m_Tasks.empty(); });
                if (m_Tasks.empty())
                    return;
                task = std::move(m_Tasks.front());
                m_Tasks.pop();
            }
            task();
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (--m_Pending == 0)
                m_AllDone.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_WorkReady;
    std::condition_variable m_AllDone;
    std::queue<std::function<void()>> m_Tasks;
    std::vector<std::thread> m_Threads;
    int m_Pending = 0;
    bool m_Quit = false;
};

void BM_ForEach16384_Baseline(benchmark::State& state)
{
    CreateJobSystem(); // only to read the same worker count
    const int workers = GetJobQueueThreadCount();
    DestroyJobSystem();
    MutexPool pool(workers);
    for (auto _ : state)
    {
        for (int i = 0; i < kJobCount; ++i)
            pool.Submit([i] { TinyJob(&g_Sink, unsigned(i)); });
        pool.WaitIdle();
    }
    state.counters["workers"] = workers;
    state.SetItemsProcessed(state.iterations() * kJobCount);
}
BENCHMARK(BM_ForEach16384_Baseline)->UseRealTime()->Unit(benchmark::kMicrosecond);
}
