/*
 * Runs each callback once its delay has passed, on one detached thread shared by all timers. Arm
 * adds an entry under the mutex and starts the thread the first time; Run sleeps until the nearest
 * deadline, takes that entry out and calls it with the mutex released. Disarm removes a waiting
 * entry or waits for its running callback to return.
 */
#include "Modules/OndrelWebRequest/WebRequestTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct TimerEntry
{
    uint64_t id;
    Clock::time_point deadline;
    WebRequestTimer::Callback callback;
    void* data;
};

struct TimerState
{
    std::mutex mutex;
    std::condition_variable wake;    // a new entry or a removal
    std::condition_variable settled; // a callback returned
    std::vector<TimerEntry> entries;
    // Starts at 1, since 0 stands for no timer in Disarm and for no callback in running.
    uint64_t nextId = 1;
    uint64_t running = 0; // the id whose callback runs now
    bool threadStarted = false;

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            if (entries.empty())
            {
                wake.wait(lock);
                continue;
            }
            size_t earliest = 0;
            for (size_t i = 1; i < entries.size(); ++i)
                if (entries[i].deadline < entries[earliest].deadline)
                    earliest = i;
            // A copy: the wait reads its deadline again after waking, when another thread's
            // arming may have moved the entries.
            const Clock::time_point deadline = entries[earliest].deadline;
            if (Clock::now() < deadline)
            {
                wake.wait_until(lock, deadline);
                continue;
            }
            const TimerEntry entry = entries[earliest];
            // The last entry fills the gap; order does not matter, as every turn searches for the
            // earliest.
            entries[earliest] = entries.back();
            entries.pop_back();
            // Set before the unlock, so Disarm finds a pending id either in entries or here.
            running = entry.id;
            lock.unlock();
            entry.callback(entry.data);
            lock.lock();
            running = 0;
            settled.notify_all();
        }
    }
};

TimerState& State()
{
    // Never destroyed: the thread may still wait while the process ends.
    static TimerState* state = new TimerState();
    return *state;
}
} // namespace

uint64_t WebRequestTimer::Arm(double seconds, Callback callback, void* data)
{
    TimerState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.threadStarted)
    {
        state.threadStarted = true;
        std::thread([&state] { state.Run(); }).detach();
    }
    const uint64_t id = state.nextId++;
    // Zero, negative and NaN delays all become 0, so the callback is due at once.
    const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds > 0.0 ? seconds : 0.0));
    state.entries.push_back(TimerEntry{id, Clock::now() + delay, callback, data});
    state.wake.notify_all();
    return id;
}

void WebRequestTimer::Disarm(uint64_t id)
{
    if (id == 0)
        return;
    TimerState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    for (size_t i = 0; i < state.entries.size(); ++i)
    {
        if (state.entries[i].id != id)
            continue;
        state.entries[i] = state.entries.back();
        state.entries.pop_back();
        state.wake.notify_all();
        break;
    }
    // Without this wait the caller could free data the callback is still using. A callback that
    // disarms its own id would wait for itself for ever.
    state.settled.wait(lock, [&] { return state.running != id; });
}
