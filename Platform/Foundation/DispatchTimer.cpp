/*
 * Runs a handler repeatedly, from a detached thread per timer or from explicit test calls that
 * replace the passing of time. Create fixes which of the two applies, Resume starts the thread,
 * and Cancel or the destructor ends the firing. The timer object and its thread share one State,
 * so a thread still inside the handler keeps the State alive after the object is gone.
 */
#include "Platform/Foundation/DispatchTimer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct DispatchTimerSource::State
{
    DispatchQueuePriority queue = DispatchQueuePriority::kDefault;
    uint64_t interval = 0;
    uint64_t leeway = 0;
    Handler handler;
    bool manual = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool resumed = false;
    std::atomic<bool> cancelled{false};
};

namespace
{
std::mutex g_ManualMutex;
bool g_ManualInstalled = false;
// Weak, so the list keeps no timer alive; dead and cancelled entries are dropped at the next
// advance.
std::vector<std::weak_ptr<DispatchTimerSource::State>> g_ManualTimers;

void RunTimer(std::shared_ptr<DispatchTimerSource::State> state)
{
    // At least 1 ms, since an interval of 0 would fire without pause; IntervalNanoseconds still
    // reports the value given.
    const auto interval = std::chrono::nanoseconds(std::max<uint64_t>(state->interval, 1000000));
    auto next = std::chrono::steady_clock::now();
    while (!state->cancelled.load())
    {
        state->handler();
        // Counted from the planned time, not the handler's end: at 100 ms, a 30 ms handler leaves
        // a 70 ms wait. After an overrun the wait ends at once.
        next += interval;
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait_until(lock, next, [&] { return state->cancelled.load(); });
    }
}
} // namespace

std::shared_ptr<DispatchTimerSource> DispatchTimerSource::Create(DispatchQueuePriority queue, uint64_t intervalNanoseconds,
    uint64_t leewayNanoseconds, Handler handler)
{
    auto state = std::make_shared<State>();
    state->queue = queue;
    state->interval = intervalNanoseconds;
    state->leeway = leewayNanoseconds;
    state->handler = std::move(handler);
    {
        std::lock_guard<std::mutex> lock(g_ManualMutex);
        state->manual = g_ManualInstalled;
        if (state->manual)
            g_ManualTimers.push_back(state);
    }
    return std::shared_ptr<DispatchTimerSource>(new DispatchTimerSource(std::move(state)));
}

DispatchTimerSource::~DispatchTimerSource()
{
    Cancel();
}

void DispatchTimerSource::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        // A second Resume must not start a second thread, and a cancelled timer stays stopped.
        if (m_State->resumed || m_State->cancelled.load())
            return;
        m_State->resumed = true;
    }
    if (!m_State->manual && m_State->handler)
        std::thread(RunTimer, m_State).detach();
}

void DispatchTimerSource::Cancel()
{
    {
        // Set under the mutex the thread waits with; otherwise the notification could fall between
        // its check and its sleep, and it would sleep out the interval.
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->cancelled.store(true);
    }
    m_State->changed.notify_all();
}

bool DispatchTimerSource::IsCancelled() const
{
    return m_State->cancelled.load();
}

uint64_t DispatchTimerSource::IntervalNanoseconds() const
{
    return m_State->interval;
}

uint64_t DispatchTimerSource::LeewayNanoseconds() const
{
    return m_State->leeway;
}

DispatchQueuePriority DispatchTimerSource::Queue() const
{
    return m_State->queue;
}

void InstallManualDispatchClock(bool installed)
{
    std::lock_guard<std::mutex> lock(g_ManualMutex);
    g_ManualInstalled = installed;
    if (!installed)
        g_ManualTimers.clear();
}

int AdvanceManualDispatchClock()
{
    std::vector<std::shared_ptr<DispatchTimerSource::State>> live;
    {
        std::lock_guard<std::mutex> lock(g_ManualMutex);
        std::erase_if(g_ManualTimers, [](const std::weak_ptr<DispatchTimerSource::State>& timer) {
            std::shared_ptr<DispatchTimerSource::State> state = timer.lock();
            return !state || state->cancelled.load();
        });
        // Strong references are collected here and the handlers run after the lock is released,
        // because a handler that creates a timer takes this mutex again.
        for (const auto& timer : g_ManualTimers)
            if (std::shared_ptr<DispatchTimerSource::State> state = timer.lock())
                live.push_back(state);
    }
    int fired = 0;
    for (const auto& state : live)
    {
        bool resumed;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            resumed = state->resumed;
        }
        // Cancellation is checked again, since an earlier handler of this round may have cancelled
        // this timer.
        if (resumed && !state->cancelled.load() && state->handler)
        {
            state->handler();
            ++fired;
        }
    }
    return fired;
}
