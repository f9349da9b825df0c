// Dispatch timer sources of the framework stand-in: a timer fires its handler at once after it is
// resumed and then every interval, on a thread of its own that stands for the global queue it was
// made for, until it is cancelled. The leeway is recorded only. While a manual dispatch clock is
// installed (tests), timers made then never fire by themselves: each AdvanceManualDispatchClock
// fires every resumed, uncancelled one once, on the calling thread. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

enum class DispatchQueuePriority
{
    kHigh,
    kDefault,
    kLow,
    kBackground,
};

class DispatchTimerSource
{
public:
    using Handler = std::function<void()>;
    struct State;

    static std::shared_ptr<DispatchTimerSource> Create(DispatchQueuePriority queue, uint64_t intervalNanoseconds, uint64_t leewayNanoseconds,
        Handler handler);
    ~DispatchTimerSource();
    DispatchTimerSource(const DispatchTimerSource&) = delete;
    DispatchTimerSource& operator=(const DispatchTimerSource&) = delete;

    void Resume();
    /// No further firing starts; a handler that is running finishes. From any thread, the handler's
    /// own included.
    void Cancel();
    bool IsCancelled() const;
    uint64_t IntervalNanoseconds() const;
    uint64_t LeewayNanoseconds() const;
    DispatchQueuePriority Queue() const;

private:
    explicit DispatchTimerSource(std::shared_ptr<State> state) : m_State(std::move(state)) {}
    std::shared_ptr<State> m_State;
};

/// Tests: timers made from now on wait for AdvanceManualDispatchClock. Uninstalling lets no
/// manual timer fire any more.
void InstallManualDispatchClock(bool installed);
/// Fires each live manual timer once; the number fired.
int AdvanceManualDispatchClock();
