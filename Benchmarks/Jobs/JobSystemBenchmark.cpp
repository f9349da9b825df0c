// 16,384 tiny jobs through one for-each group and a fence, against two pools with the same number
// of workers: a mutex + condition-variable pool of std::function tasks, and the strong baseline,
// std::threads claiming indices from one atomic counter (the caller claims too, as a fence's
// waiter runs jobs).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <deque>
#include <queue>
#include <thread>
#include <vector>

#include "Benchmarks/Support/PlainAllocator.h"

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
    std::queue<std::function<void()>, std::deque<std::function<void()>, PlainAllocator<std::function<void()>>>> m_Tasks;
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

// Workers wait on a round number; each round they claim indices from one counter until it passes
// the count, then report done. Between rounds they block on the round number (std::atomic::wait).
class CounterPool
{
public:
    explicit CounterPool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Loop(); });
    }
    ~CounterPool()
    {
        m_Quit.store(true);
        m_Round.fetch_add(1);
        m_Round.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    void Run(int count)
    {
        m_Count = count;
        m_Next.store(0, std::memory_order_relaxed);
        m_Done.store(0, std::memory_order_relaxed);
        m_Round.fetch_add(1, std::memory_order_release);
        m_Round.notify_all();
        Claim();
        const int workers = int(m_Threads.size());
        while (m_Done.load(std::memory_order_acquire) != workers)
            std::this_thread::yield();
    }

private:
    void Claim()
    {
        for (int i; (i = m_Next.fetch_add(1, std::memory_order_relaxed)) < m_Count;)
            TinyJob(&g_Sink, unsigned(i));
    }
    void Loop()
    {
        unsigned seen = 0;
        for (;;)
        {
            m_Round.wait(seen, std::memory_order_acquire);
            seen = m_Round.load(std::memory_order_acquire);
            if (m_Quit.load())
                return;
            Claim();
            m_Done.fetch_add(1, std::memory_order_release);
        }
    }

    std::vector<std::thread> m_Threads;
    std::atomic<unsigned> m_Round{0};
    std::atomic<int> m_Next{0};
    std::atomic<int> m_Done{0};
    std::atomic<bool> m_Quit{false};
    int m_Count = 0;
};

void BM_ForEach16384_BaselineAtomicCounter(benchmark::State& state)
{
    CreateJobSystem(); // only to read the same worker count
    const int workers = GetJobQueueThreadCount();
    DestroyJobSystem();
    CounterPool pool(workers);
    for (auto _ : state)
        pool.Run(kJobCount);
    state.counters["workers"] = workers;
    state.SetItemsProcessed(state.iterations() * kJobCount);
}
BENCHMARK(BM_ForEach16384_BaselineAtomicCounter)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The CPU time of every thread of the process but the calling one, in seconds.
double OtherThreadsCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double process = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    timespec self{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &self);
    return process - (double(self.tv_sec) + 1e-9 * double(self.tv_nsec));
}

// Ten seconds of an idle player at 60 frames a second: the main thread waits for each frame and
// runs no pass (argument 0) or one tiny for-each pass per frame (argument 1). Reports the CPU time
// all workers (main and background queues) spent, as a share of one core; the target is under
// 1%. Not a pair: there is no baseline.
void BM_IdleWorkersCpu(benchmark::State& state)
{
    CreateJobSystem();
    const bool pass = state.range(0) != 0;
    double share = 0.0;
    for (auto _ : state)
    {
        const double before = OtherThreadsCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const auto frame = std::chrono::microseconds(16667);
        for (int i = 1; i <= 600; ++i)
        {
            if (pass)
            {
                JobFence fence;
                ScheduleJobForEach(fence, &TinyJob, &g_Sink, 16);
                SyncFence(fence);
            }
            std::this_thread::sleep_until(start + i * frame);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = (OtherThreadsCpuSeconds() - before) / seconds;
    }
    state.counters["workers"] = GetJobQueueThreadCount();
    state.counters["worker_cpu_percent_of_one_core"] = 100.0 * share;
    DestroyJobSystem();
}
BENCHMARK(BM_IdleWorkersCpu)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}
