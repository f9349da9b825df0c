// The runtime's worker pool: attached threads named "Mirrak Worker", at most MaxPoolWorkers()
// (the processors the process may use, within 2…kMaxPoolWorkers), started on first use, running queued calls in order of queueing. An exception escaping a call
// goes to the unhandled-exception event and the worker goes on. Any thread may queue work;
// Shutdown (mirrak_shutdown) runs what is queued, then joins the workers.
#pragma once

#include "Platform/ManagedRuntime/ManagedObject.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace mr {

inline constexpr uint32_t kMaxPoolWorkers = 4;
// The pool's ceiling for this process: GetProcessorCount() within 2…kMaxPoolWorkers (two, so that
// a call waiting for another queued call does not stall the pool).
uint32_t MaxPoolWorkers();

class ThreadPool {
public:
    using WorkFunction = void (*)(Object* state);

    ThreadPool() = default;
    ~ThreadPool();  // shuts down
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    static ThreadPool& Global();

    // Queues work(state); state is kept alive (a strong handle) until the call starts.
    void Queue(WorkFunction work, Object* state);
    // Runs every queued call (also those queued meanwhile by running calls), then joins the
    // workers. The pool starts again on its next use.
    void Shutdown();
    uint32_t WorkerCount();

private:
    struct Item {
        WorkFunction m_Work;
        uint32_t m_StateHandle;
    };
    void WorkerMain();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Item> m_Queue;
    std::vector<std::thread> m_Threads;  // joined by Shutdown
    uint32_t m_Workers = 0;              // running worker loops
    uint32_t m_Idle = 0;                 // of them, waiting for work
    bool m_Stopping = false;
};

}  // namespace mr
