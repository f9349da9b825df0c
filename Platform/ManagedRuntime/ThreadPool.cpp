/*
 * Runs queued calls on lazily started threads that share one deque, its counters and a stop flag,
 * all guarded by m_Mutex. Queue starts a worker or wakes one, and WorkerMain takes items until the
 * deque is empty and m_Stopping is set. Shutdown sets that flag, joins the threads, then clears it
 * so that the pool can be used again.
 */
#include "Platform/ManagedRuntime/ThreadPool.h"

#include "Platform/ManagedRuntime/Corlib/AppDomain.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include "Platform/Threads/ProcessorCount.h"

#include <algorithm>
#include <pthread.h>

namespace mr {

uint32_t MaxPoolWorkers()
{
    // The inner max lifts a count of 0 or below to 1 before the unsigned cast, so -1 cannot turn
    // into a huge number. One processor gives 2, three give 3, eight give 4.
    static const uint32_t s_Ceiling =
        std::clamp(static_cast<uint32_t>(std::max(GetProcessorCount(), 1)), uint32_t(2), kMaxPoolWorkers);
    return s_Ceiling;
}

ThreadPool::~ThreadPool()
{
    Shutdown();
}

ThreadPool& ThreadPool::Global()
{
    static ThreadPool* pool = new ThreadPool;  // outlives static destructors; Shutdown joins it
    return *pool;
}

void ThreadPool::Queue(WorkFunction work, Object* state)
{
    if (!work)
        return;
    uint32_t handle = state ? GcHandleTable::Global().NewStrong(state, false) : 0;
    std::lock_guard lock(m_Mutex);
    m_Queue.push_back({work, handle});
    if (m_Idle == 0 && m_Workers < MaxPoolWorkers()) {
        // Counted here under the lock, not by the new thread, so that simultaneous callers cannot
        // pass the ceiling.
        ++m_Workers;
        m_Threads.emplace_back(&ThreadPool::WorkerMain, this);
    } else {
        m_Wake.notify_one();
    }
}

void ThreadPool::Shutdown()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
        // Taken out so that joining happens without m_Mutex, which a worker needs in order to
        // finish.
        threads.swap(m_Threads);
    }
    m_Wake.notify_all();
    for (std::thread& t : threads)
        if (t.joinable())
            t.join();
    // Workers started while these were joined stay, and are joined by the next Shutdown.
    std::lock_guard lock(m_Mutex);
    m_Stopping = false;
}

uint32_t ThreadPool::WorkerCount()
{
    std::lock_guard lock(m_Mutex);
    return m_Workers;
}

void ThreadPool::WorkerMain()
{
    pthread_setname_np(pthread_self(), "Mirrak Worker");
    AttachCurrentThread();
    std::unique_lock lock(m_Mutex);
    for (;;) {
        if (m_Queue.empty()) {
            if (m_Stopping)
                break;
            ++m_Idle;
            m_Wake.wait(lock, [&] { return !m_Queue.empty() || m_Stopping; });
            --m_Idle;
            continue;
        }
        Item item = m_Queue.front();
        m_Queue.pop_front();
        // Released during the call, so that other workers proceed and the call itself may use
        // Queue without deadlock.
        lock.unlock();
        Object* state = GcHandleTable::Global().GetTarget(item.m_StateHandle);
        GcHandleTable::Global().Free(item.m_StateHandle);
        try {
            item.m_Work(state);
        } catch (const MirrakExceptionWrapper& e) {
            RaiseUnhandledException(e.Object());
        } catch (const std::exception& e) {
            ReportError("A thread-pool call raised a native exception: %s", e.what());
        }
        state = nullptr;
        lock.lock();
    }
    --m_Workers;
    lock.unlock();
    DetachCurrentThread();
}

}  // namespace mr
