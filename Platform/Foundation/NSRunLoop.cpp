#include "Platform/Foundation/NSRunLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

const char* const NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const char* const NSRunLoopCommonModes = "kCFRunLoopCommonModes";
const char* const UITrackingRunLoopMode = "UITrackingRunLoopMode";

namespace
{
constexpr double kNever = std::numeric_limits<double>::infinity();
// On the virtual clock the loop never sleeps, so descriptors are polled only every few turns
// (and at once when a signal arrived).
constexpr uint64_t kVirtualPollInterval = 32;

volatile sig_atomic_t g_SignalPending = 0;
// The thread whose loop takes the signals; a thread that does not block them (one started
// before they were handled) passes what it catches on to that thread.
volatile pid_t g_SignalThread = 0;
struct sigaction g_PreviousActions[65];
bool g_HasPreviousAction[65] = {};

void RunLoopSignalHandler(int signal)
{
    const int saved = errno;
    g_SignalPending = 1;
    if (g_SignalThread > 0)
        syscall(SYS_tgkill, getpid(), g_SignalThread, signal);
    errno = saved;
}

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
} // namespace

NSRunLoop::NSRunLoop()
{
    m_WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sigemptyset(&m_SignalMask);
    sigemptyset(&m_SignalsBlockedHere);
}

NSRunLoop::~NSRunLoop()
{
    RemoveSignalHandlers();
    if (m_WakeFd >= 0)
        close(m_WakeFd);
}

NSRunLoop& NSRunLoop::Main()
{
    static NSRunLoop loop;
    return loop;
}

void NSRunLoop::SetClock(Clock clock)
{
    m_Clock = clock;
    m_VirtualNow = 0.0;
}

double NSRunLoop::Now() const
{
    return m_Clock == Clock::kVirtual ? m_VirtualNow : MonotonicSeconds();
}

bool NSRunLoop::ModeMatches(const char* sourceMode, const char* runMode)
{
    // Nearly always the mode constants themselves: compare those without reading the text.
    if (sourceMode == runMode || (sourceMode == NSRunLoopCommonModes && (runMode == NSDefaultRunLoopMode || runMode == UITrackingRunLoopMode)))
        return true;
    if (std::strcmp(sourceMode, runMode) == 0)
        return true;
    // The common modes are the default mode and the tracking mode.
    return std::strcmp(sourceMode, NSRunLoopCommonModes) == 0 &&
           (std::strcmp(runMode, NSDefaultRunLoopMode) == 0 || std::strcmp(runMode, UITrackingRunLoopMode) == 0);
}

void NSRunLoop::PerformBlock(Block block)
{
    {
        std::lock_guard<std::mutex> lock(m_BlockMutex);
        m_Blocks.push_back(std::move(block));
        m_BlockCount.store(m_Blocks.size(), std::memory_order_release);
    }
    if (m_Sleeping.load(std::memory_order_acquire) && m_WakeFd >= 0)
    {
        const uint64_t one = 1;
        ssize_t ignored = write(m_WakeFd, &one, sizeof(one));
        (void)ignored;
    }
}

NSRunLoop::Token NSRunLoop::PerformAfterDelay(double delay, Block block)
{
    const Token token = m_NextToken++;
    const double wait = std::isfinite(delay) && delay > 0.0 ? delay : 0.0;
    m_Timers.push_back(Timer{token, Now() + wait, 0.0, false, NSDefaultRunLoopMode, m_Turn, std::move(block)});
    return token;
}

NSRunLoop::Token NSRunLoop::AddTimer(double interval, bool repeats, Block block, const char* mode)
{
    const Token token = m_NextToken++;
    // A repeating timer needs a period; one below a microsecond would starve the loop.
    const double period = std::isfinite(interval) && interval > 1e-6 ? interval : 1e-6;
    m_Timers.push_back(Timer{token, Now() + period, period, repeats, mode, m_Turn, std::move(block)});
    return token;
}

void NSRunLoop::CancelTimer(Token token)
{
    for (Timer& timer : m_Timers)
        if (timer.token == token)
            timer.token = 0; // removed after the current pass
}

NSRunLoop::Token NSRunLoop::AddInputSource(int fd, Block onReadable, const char* mode)
{
    const Token token = m_NextToken++;
    m_Inputs.push_back(InputSource{token, fd, mode, std::move(onReadable)});
    return token;
}

void NSRunLoop::RemoveInputSource(Token token)
{
    for (InputSource& input : m_Inputs)
        if (input.token == token)
            input.token = 0;
}

void NSRunLoop::AddTimedSource(NSRunLoopTimedSource* source, const char* mode)
{
    m_TimedSources.push_back(TimedSourceEntry{source, mode});
}

void NSRunLoop::RemoveTimedSource(NSRunLoopTimedSource* source)
{
    for (TimedSourceEntry& entry : m_TimedSources)
    {
        if (entry.source == source)
        {
            entry.source = nullptr;
            m_TimedSourcesRemoved = true;
        }
    }
}

bool NSRunLoop::AddSignalHandler(int signal, std::function<void(int)> handler)
{
    if (signal <= 0 || signal >= 65)
        return false;
    // The signal is blocked on this thread (and so on every thread it starts later) and read
    // from a signal descriptor by the loop: taken synchronously, never in a handler that may run
    // late or on another thread.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    sigset_t previousMask;
    if (pthread_sigmask(SIG_BLOCK, &one, &previousMask) != 0)
        return false;
    if (!sigismember(&previousMask, signal))
        sigaddset(&m_SignalsBlockedHere, signal);
    sigaddset(&m_SignalMask, signal);
    const int fd = signalfd(m_SignalFd, &m_SignalMask, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0)
        return false;
    m_SignalFd = fd;
    g_SignalThread = static_cast<pid_t>(syscall(SYS_gettid));
    if (m_SignalSource == 0)
    {
        m_SignalSource = static_cast<int>(AddInputSource(m_SignalFd, [this] {
            signalfd_siginfo infos[16];
            for (;;)
            {
                const ssize_t n = read(m_SignalFd, infos, sizeof(infos));
                if (n < static_cast<ssize_t>(sizeof(signalfd_siginfo)))
                    break;
                for (size_t i = 0; i < static_cast<size_t>(n) / sizeof(signalfd_siginfo); ++i)
                    for (auto& [number, callback] : m_SignalHandlers)
                        if (static_cast<uint32_t>(number) == infos[i].ssi_signo)
                            callback(number);
            }
        }));
    }
    // For threads that were running before and do not block the signal.
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = &RunLoopSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(signal, &action, g_HasPreviousAction[signal] ? nullptr : &g_PreviousActions[signal]) != 0)
        return false;
    g_HasPreviousAction[signal] = true;
    m_SignalHandlers.emplace_back(signal, std::move(handler));
    return true;
}

void NSRunLoop::RemoveSignalHandlers()
{
    for (auto& [number, callback] : m_SignalHandlers)
    {
        if (g_HasPreviousAction[number])
        {
            // An action set since (the application ignoring signals on its way out) stays.
            struct sigaction current;
            if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == &RunLoopSignalHandler)
                sigaction(number, &g_PreviousActions[number], nullptr);
            g_HasPreviousAction[number] = false;
        }
    }
    m_SignalHandlers.clear();
    if (m_SignalSource != 0)
        RemoveInputSource(static_cast<Token>(m_SignalSource));
    m_SignalSource = 0;
    if (m_SignalFd >= 0)
    {
        // Signals that arrived but were not taken are dropped with their handlers.
        signalfd_siginfo info;
        while (read(m_SignalFd, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info)))
        {
        }
        close(m_SignalFd);
        m_SignalFd = -1;
        g_SignalThread = 0;
    }
    sigemptyset(&m_SignalMask);
    pthread_sigmask(SIG_UNBLOCK, &m_SignalsBlockedHere, nullptr);
    sigemptyset(&m_SignalsBlockedHere);
}

bool NSRunLoop::RunBlocks()
{
    if (m_BlockCount.load(std::memory_order_acquire) == 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_BlockMutex);
        m_RunningBlocks.swap(m_Blocks);
        m_BlockCount.store(0, std::memory_order_release);
    }
    // Blocks queued while these run wait for the next turn.
    for (Block& block : m_RunningBlocks)
        block();
    m_RunningBlocks.clear();
    return true;
}

bool NSRunLoop::RunTimers(const char* mode)
{
    if (m_Timers.empty())
        return false;
    const double now = Now();
    m_DueTimers.clear();
    for (const Timer& timer : m_Timers)
        if (timer.token != 0 && timer.fireTime <= now && timer.turnAdded != m_Turn && ModeMatches(timer.mode, mode))
            m_DueTimers.push_back(timer.token);
    // Earliest first; equal times in the order they were added.
    std::sort(m_DueTimers.begin(), m_DueTimers.end(), [this](Token a, Token b) {
        const Timer* ta = nullptr;
        const Timer* tb = nullptr;
        for (const Timer& t : m_Timers)
        {
            if (t.token == a) ta = &t;
            if (t.token == b) tb = &t;
        }
        return ta->fireTime != tb->fireTime ? ta->fireTime < tb->fireTime : a < b;
    });
    for (Token token : m_DueTimers)
    {
        // Look the timer up again: an earlier one may have cancelled it or added others.
        for (size_t i = 0; i < m_Timers.size(); ++i)
        {
            if (m_Timers[i].token != token)
                continue;
            Block block = m_Timers[i].repeats ? m_Timers[i].block : std::move(m_Timers[i].block);
            if (m_Timers[i].repeats)
            {
                Timer& timer = m_Timers[i];
                timer.fireTime += timer.interval * std::max(1.0, std::floor((now - timer.fireTime) / timer.interval) + 1.0);
            }
            else
                m_Timers[i].token = 0;
            block();
            break;
        }
    }
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(), [](const Timer& t) { return t.token == 0; }), m_Timers.end());
    return !m_DueTimers.empty();
}

bool NSRunLoop::RunTimedSources(const char* mode)
{
    bool fired = false;
    const size_t count = m_TimedSources.size();
    for (size_t i = 0; i < count; ++i)
    {
        NSRunLoopTimedSource* source = m_TimedSources[i].source;
        if (source == nullptr || !ModeMatches(m_TimedSources[i].mode, mode))
            continue;
        const double now = Now();
        if (source->NextFireTime() <= now)
        {
            source->Fire(now);
            fired = true;
        }
    }
    if (m_TimedSourcesRemoved)
    {
        m_TimedSourcesRemoved = false;
        m_TimedSources.erase(std::remove_if(m_TimedSources.begin(), m_TimedSources.end(), [](const TimedSourceEntry& e) { return e.source == nullptr; }),
            m_TimedSources.end());
    }
    return fired;
}

double NSRunLoop::NextDueTime(const char* mode) const
{
    double next = kNever;
    for (const Timer& timer : m_Timers)
        if (timer.token != 0 && ModeMatches(timer.mode, mode))
            next = std::min(next, timer.fireTime);
    for (const TimedSourceEntry& entry : m_TimedSources)
        if (entry.source != nullptr && ModeMatches(entry.mode, mode))
            next = std::min(next, entry.source->NextFireTime());
    return next;
}

bool NSRunLoop::PollInput(const char* mode, double timeout)
{
    std::vector<pollfd>& fds = m_PollFds;
    fds.clear();
    for (const InputSource& input : m_Inputs)
        if (input.token != 0 && ModeMatches(input.mode, mode))
            fds.push_back(pollfd{input.fd, POLLIN, 0});
    const bool canWake = m_WakeFd >= 0 && timeout != 0.0;
    if (canWake)
        fds.push_back(pollfd{m_WakeFd, POLLIN, 0});
    if (fds.empty() && timeout == 0.0)
        return false;
    timespec wait;
    timespec* waitPointer = nullptr;
    if (timeout >= 0.0 && std::isfinite(timeout))
    {
        wait.tv_sec = static_cast<time_t>(timeout);
        wait.tv_nsec = static_cast<long>((timeout - static_cast<double>(wait.tv_sec)) * 1e9);
        waitPointer = &wait;
    }
    if (canWake)
    {
        m_Sleeping.store(true, std::memory_order_release);
        if (m_BlockCount.load(std::memory_order_acquire) != 0)
        {
            wait = timespec{0, 0};
            waitPointer = &wait;
        }
    }
    const int ready = ppoll(fds.data(), fds.size(), waitPointer, nullptr);
    m_Sleeping.store(false, std::memory_order_release);
    g_SignalPending = 0;
    if (ready <= 0)
        return false;
    // Handlers may run the loop again (which reuses the scratch list), so the ready descriptors
    // are taken out first.
    int readyFds[64];
    int readyCount = 0;
    for (const pollfd& fd : fds)
    {
        if (fd.revents == 0)
            continue;
        if (fd.fd == m_WakeFd && canWake)
        {
            uint64_t count;
            ssize_t ignored = read(m_WakeFd, &count, sizeof(count));
            (void)ignored;
            continue;
        }
        if (readyCount < 64)
            readyFds[readyCount++] = fd.fd;
    }
    bool ran = false;
    for (int r = 0; r < readyCount; ++r)
    {
        for (size_t i = 0; i < m_Inputs.size(); ++i)
        {
            if (m_Inputs[i].token != 0 && m_Inputs[i].fd == readyFds[r])
            {
                Block handler = m_Inputs[i].onReadable; // the handler may remove its source
                handler();
                ran = true;
                break;
            }
        }
    }
    m_Inputs.erase(std::remove_if(m_Inputs.begin(), m_Inputs.end(), [](const InputSource& s) { return s.token == 0; }), m_Inputs.end());
    return ran;
}

bool NSRunLoop::RunOnce(const char* mode, double deadline)
{
    ++m_Turn;
    if (m_Clock == Clock::kVirtual && m_BlockCount.load(std::memory_order_acquire) == 0)
    {
        // The virtual clock never waits: it moves on to the next due time (or to the deadline
        // when that comes first) and runs what is due then.
        const double next = NextDueTime(mode);
        if (next > m_VirtualNow)
        {
            const double until = std::min(next, deadline);
            if (!std::isfinite(until))
                return PollInput(mode, -1.0); // nothing will ever be due: only input can move on
            m_VirtualNow = std::max(m_VirtualNow, until);
        }
    }
    bool ran = RunBlocks();
    ran |= RunTimers(mode);
    ran |= RunTimedSources(mode);
    if (m_Clock == Clock::kMonotonic || g_SignalPending || m_Turn % kVirtualPollInterval == 0)
        ran |= PollInput(mode, 0.0);
    if (ran || m_Stopped || m_Clock == Clock::kVirtual)
        return ran;

    // Nothing was due: wait for the next due time, input or a queued block.
    const double until = std::min(NextDueTime(mode), deadline);
    return PollInput(mode, std::isfinite(until) ? std::max(0.0, until - Now()) : -1.0);
}

bool NSRunLoop::AcceptInputForMode(const char* mode, double beforeDate)
{
    const double now = Now();
    const double timeout = m_Clock == Clock::kVirtual || beforeDate <= now ? 0.0 : beforeDate - now;
    return PollInput(mode, timeout);
}

void NSRunLoop::Run()
{
    while (!m_Stopped)
        RunOnce(NSDefaultRunLoopMode, kNever);
}

void NSRunLoop::Reset()
{
    RemoveSignalHandlers();
    {
        std::lock_guard<std::mutex> lock(m_BlockMutex);
        m_Blocks.clear();
        m_BlockCount.store(0);
    }
    m_Timers.clear();
    m_Inputs.clear();
    std::vector<TimedSourceEntry> sources;
    sources.swap(m_TimedSources);
    for (TimedSourceEntry& entry : sources)
        if (entry.source != nullptr)
            entry.source->RunLoopWillForget();
    m_TimedSources.clear();
    m_VirtualNow = 0.0;
    m_Stopped = false;
}
