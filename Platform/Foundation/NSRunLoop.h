// The run loop of the framework stand-in and the main dispatch queue it serves: queued blocks,
// delayed performs, timers, timed sources (the display link), file-descriptor input sources and
// signals taken synchronously through a signal descriptor. Time comes from the monotonic clock, or from a virtual
// clock that jumps to the next due event instead of waiting (tests, benchmark runs).
// PerformBlock may be called from any thread; everything else belongs to the loop's thread.
#pragma once

#include <poll.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

extern const char* const NSDefaultRunLoopMode;  // "kCFRunLoopDefaultMode"
extern const char* const NSRunLoopCommonModes;  // "kCFRunLoopCommonModes": the default and tracking modes
extern const char* const UITrackingRunLoopMode; // "UITrackingRunLoopMode"

/// A source that fires at times it chooses (the display link).
class NSRunLoopTimedSource
{
public:
    virtual ~NSRunLoopTimedSource() = default;
    /// The next time it wants to fire; infinity when nothing is due.
    virtual double NextFireTime() const = 0;
    virtual void Fire(double now) = 0;
    /// The loop is forgetting its sources (Reset): the source lets go of the loop.
    virtual void RunLoopWillForget() {}
};

class NSRunLoop
{
public:
    enum class Clock { kMonotonic, kVirtual };
    using Block = std::function<void()>;
    using Token = uint64_t;

    NSRunLoop();
    ~NSRunLoop();
    NSRunLoop(const NSRunLoop&) = delete;
    NSRunLoop& operator=(const NSRunLoop&) = delete;

    /// The process's main run loop.
    static NSRunLoop& Main();

    /// Switching the clock drops nothing; the virtual clock starts at 0.
    void SetClock(Clock clock);
    Clock GetClock() const { return m_Clock; }
    /// Seconds on the loop's clock.
    double Now() const;

    /// Queues a block for the loop's next turn (the main dispatch queue). Any thread.
    void PerformBlock(Block block);
    /// Runs the block on a later turn, once `delay` seconds have passed (0: the next turn).
    Token PerformAfterDelay(double delay, Block block);
    /// A timer that first fires after `interval` seconds; repeating ones keep their period.
    Token AddTimer(double interval, bool repeats, Block block, const char* mode = NSDefaultRunLoopMode);
    /// Cancels a timer or a delayed perform.
    void CancelTimer(Token token);
    /// Calls `onReadable` when the descriptor is readable (or closed).
    Token AddInputSource(int fd, Block onReadable, const char* mode = NSRunLoopCommonModes);
    void RemoveInputSource(Token token);
    void AddTimedSource(NSRunLoopTimedSource* source, const char* mode);
    void RemoveTimedSource(NSRunLoopTimedSource* source);
    /// Delivers the signal to `handler` on this loop's thread: the signal is blocked on the calling
    /// thread (and the threads it starts later) and read by the loop. False when the handler
    /// could not be installed. RemoveSignalHandlers drops what is pending, restores the previous
    /// actions (unless one was set since) and unblocks what it blocked.
    bool AddSignalHandler(int signal, std::function<void(int)> handler);
    void RemoveSignalHandlers();

    /// Turns in the default mode until Stop().
    void Run();
    void Stop() { m_Stopped = true; }
    bool IsStopped() const { return m_Stopped; }
    /// Clears the stop request, so Run() may be called again.
    void ClearStop() { m_Stopped = false; }
    /// One turn in `mode`: runs what is due, else waits until something is or `deadline` (on the
    /// loop's clock) has passed. True when anything ran.
    bool RunOnce(const char* mode, double deadline);
    /// Delivers the input that is ready in `mode` without running timers or blocks; waits until
    /// `beforeDate` at most (a past date: not at all). True when any input ran.
    bool AcceptInputForMode(const char* mode, double beforeDate);

    /// Forgets every block, timer, source and signal handler and restarts the virtual clock (tests).
    void Reset();

private:
    struct Timer
    {
        Token token;
        double fireTime;
        double interval;
        bool repeats;
        const char* mode;
        uint64_t turnAdded;
        Block block;
    };
    struct InputSource
    {
        Token token;
        int fd;
        const char* mode;
        Block onReadable;
    };
    struct TimedSourceEntry
    {
        NSRunLoopTimedSource* source;
        const char* mode;
    };

    static bool ModeMatches(const char* sourceMode, const char* runMode);
    bool RunBlocks();
    bool RunTimers(const char* mode);
    bool RunTimedSources(const char* mode);
    bool PollInput(const char* mode, double timeout);
    double NextDueTime(const char* mode) const;

    Clock m_Clock = Clock::kMonotonic;
    double m_VirtualNow = 0.0;
    std::atomic<bool> m_Stopped{false};
    uint64_t m_Turn = 0;
    Token m_NextToken = 1;

    std::mutex m_BlockMutex;
    std::vector<Block> m_Blocks;
    std::vector<Block> m_RunningBlocks;
    std::atomic<size_t> m_BlockCount{0};
    std::atomic<bool> m_Sleeping{false};
    int m_WakeFd = -1;

    std::vector<Timer> m_Timers;
    std::vector<Token> m_DueTimers;
    std::vector<InputSource> m_Inputs;
    std::vector<TimedSourceEntry> m_TimedSources;
    bool m_TimedSourcesRemoved = false;
    std::vector<pollfd> m_PollFds; // scratch, reused so that a turn does not allocate
    int m_SignalSource = 0;
    int m_SignalFd = -1;
    sigset_t m_SignalMask;         // the signals the descriptor reads
    sigset_t m_SignalsBlockedHere; // of those, the ones this loop blocked
    std::vector<std::pair<int, std::function<void(int)>>> m_SignalHandlers;
};
