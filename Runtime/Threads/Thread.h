// An engine thread: sets up its memory (the thread's TempAlloc block) before its entry runs and
// tears it down after, on the new thread; carries a name, a priority and a quit flag.
// Run/WaitForExit/SetPriority are called by the owning thread; the quit flag by any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Platform/Threads/PlatformThreads.h"

class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    static constexpr int kDefaultPriority = 2;
    static constexpr size_t kDefaultTempBlockSize = 64 * 1024;

    Thread();
    ~Thread() {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. A non-zero stack size sets the stack and no QoS class; with 0 the thread
    // gets the QoS class of its priority. The processor mask has no effect on this platform.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processorMask = -1);
    // Joins the thread, first asking it to quit when signalQuit is set.
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();
    bool IsQuitSignaled() const;
    bool IsRunning() const;

    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetTempBlockSize(size_t size) { m_TempBlockSize = size; }
    size_t GetTempBlockSize() const { return m_TempBlockSize; }

    // The QoS class the thread was created with (recorded by the platform layer).
    platform::QoSClass GetQoSClass() const;
    // The scheduling priority recorded for the running thread, and its default after creation.
    int GetSchedulingPriority() const;
    int GetDefaultSchedulingPriority() const { return m_Platform.defaultPriority; }

    static void Sleep(double seconds);
    static void YieldProcessor();
    static void MemoryBarrier();

    // QoS class selected by a priority (0–5; anything else is the default class).
    static platform::QoSClass QoSClassForPriority(int priority);
    // Scheduling priority the table selects for a priority, or `defaultPriority` for 2.
    static int SchedulingPriorityFor(int priority, int defaultPriority);

private:
    static void* RunThreadWrapper(void* self);
    void ApplySchedulingPriority();

    struct PlatformPart
    {
        pthread_t handle;
        bool hasHandle;
        int defaultPriority;
        int processorMask;
    };

    PlatformPart m_Platform;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_ShouldQuit;
    int m_Priority;
    size_t m_TempBlockSize;
    const char* m_Name;
};

// The calling thread's platform identifier.
platform::ThreadID GetCurrentThreadID();
// Records the calling thread as the main thread (engine start-up).
void SetMainThreadID();
bool CurrentThreadIsMainThread();

// Nanoseconds for monotonic clock ticks; 0 while the tick ratio is unknown.
uint64_t TicksToNanoseconds(uint64_t ticks);
// The tick ratio read at start-up (tests may set their own, including a denominator of 0).
void SetTicksToNanosecondsRatio(uint64_t numerator, uint64_t denominator);

// Seconds and nanoseconds Thread::Sleep passes to nanosleep (negative values sleep 0).
struct SleepDuration
{
    int64_t seconds;
    long nanoseconds;
};
SleepDuration SleepDurationFor(double seconds);
