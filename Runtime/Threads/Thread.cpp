/*
 * Starts, names, prioritises and joins a pthread, and holds small helpers for sleeping, thread
 * identity and tick conversion. Run fills in the record and creates the thread, whose wrapper
 * waits for the stored handle, sets up its memory, calls the entry and cleans up. WaitForExit
 * joins and clears the handle, which the other methods test before they touch the platform thread.
 * The creator and the new thread share the record, so it must outlive the running thread.
 */
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <sched.h>

#include "Runtime/Memory/MemoryLogSink.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/FullMemoryFence.h"

namespace
{
    std::atomic<platform::ThreadID> g_MainThreadID{0};
    std::atomic<uint64_t> g_TickNumerator{1};
    std::atomic<uint64_t> g_TickDenominator{1};
}

Thread::Thread()
    : m_Platform{pthread_t(), false, 0, -1}
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_ShouldQuit(false)
    , m_Priority(kDefaultPriority)
    , m_TempBlockSize(kDefaultTempBlockSize)
    , m_Name(nullptr)
{
}

platform::QoSClass Thread::QoSClassForPriority(int priority)
{
    switch (priority)
    {
        case 0: return platform::kQoSBackground;
        case 1: return platform::kQoSUtility;
        case 4: return platform::kQoSUserInitiated;
        case 5: return platform::kQoSUserInteractive;
        default: return platform::kQoSDefault;
    }
}

int Thread::SchedulingPriorityFor(int priority, int defaultPriority)
{
    int minimum = platform::SchedulingPriorityMin();
    int maximum = platform::SchedulingPriorityMax();
    switch (priority)
    {
        // Halfway between the minimum and the default: a minimum of 15 and a default of 31 give 15
        // + 16 / 2 = 23.
        case 1: return minimum + (defaultPriority - minimum) / 2;
        case 2: return defaultPriority;
        case 4:
        case 5: return maximum;
        default: return minimum;
    }
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processorMask)
{
    // The new thread reads these fields, so they are filled in before it is created. Clearing the
    // quit flag lets the same object run again after a join.
    m_ShouldQuit = false;
    m_EntryPoint = entry;
    m_UserData = userData;
    m_Platform.processorMask = processorMask;
    // Set before the handle is published: set later, it could overwrite the false that a short
    // entry has already stored.
    m_Running = true;
    FullMemoryFence();

    pthread_t handle;
    platform::QoSClass qos = stackSize == 0 ? QoSClassForPriority(m_Priority) : platform::kQoSUnspecified;
    int rc = platform::CreateThread(&handle, stackSize, qos, &Thread::RunThreadWrapper, this);
    if (rc != 0)
    {
        // Never leave a record that claims to run without a thread behind it.
        m_Running = false;
        m_Platform.hasHandle = false;
        MemoryLogSinkFormat(__FILE__, __LINE__, kMemoryLogError, "Error creating thread '%s': %d", m_Name ? m_Name : "", rc);
        return;
    }
    m_Platform.handle = handle;
    // Published with release: the new thread waits for it (it may run before we get here).
    __atomic_store_n(&m_Platform.hasHandle, true, __ATOMIC_RELEASE);
    // Read before the priority is applied, because SchedulingPriorityFor works out priorities 1
    // and 2 from this default.
    m_Platform.defaultPriority = platform::GetThreadSchedulingPriority(handle);
    if (m_Priority != kDefaultPriority)
        ApplySchedulingPriority();
}

void* Thread::RunThreadWrapper(void* selfPointer)
{
    Thread* self = static_cast<Thread*>(selfPointer);
    // The entry may ask about its own handle (a self-join): wait until the creator stored it.
    while (!__atomic_load_n(&self->m_Platform.hasHandle, __ATOMIC_ACQUIRE))
        sched_yield();
    // The block size and the name are read on the new thread, so set them before Run. Only the
    // name's pointer is kept, so the string must still be alive here.
    GetMemoryManager().ThreadInitialize(self->m_TempBlockSize);
    if (self->m_Name)
        platform::SetCurrentThreadName(self->m_Name);
    void* result = self->m_EntryPoint(self->m_UserData);
    // Cleared before the memory cleanup, so a false IsRunning does not mean that the thread is
    // gone; only the join shows that.
    self->m_Running = false;
    FullMemoryFence();
    GetMemoryManager().ThreadCleanup();
    return result;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running && signalQuit)
        SignalQuit();
    // A second call finds no handle and does not join again.
    if (m_Platform.hasHandle)
    {
        bool self = pthread_equal(m_Platform.handle, pthread_self());
        if (self)
            MemoryLogSinkFormat(__FILE__, __LINE__, kMemoryLogError, "***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
        int rc = platform::JoinThread(m_Platform.handle);
        if (rc != 0)
            MemoryLogSinkFormat(__FILE__, __LINE__, kMemoryLogError, "Error joining threads: %d", rc);
        // Nobody can join this thread once its handle is cleared: let it release itself.
        if (self)
            pthread_detach(m_Platform.handle);
        m_Platform.hasHandle = false;
    }
    m_Running = false;
}

void Thread::SignalQuit()
{
    // Nothing stops the thread by force: its entry has to poll IsQuitSignaled and return.
    m_ShouldQuit = true;
    FullMemoryFence();
}

bool Thread::IsQuitSignaled() const
{
    return m_ShouldQuit;
}

bool Thread::IsRunning() const
{
    return m_Running;
}

void Thread::SetPriority(int priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    // Before Run the value is only stored, and Run applies it. On a running thread this changes
    // the scheduling priority but not the QoS class chosen at creation.
    if (m_Running && m_Platform.hasHandle)
        ApplySchedulingPriority();
}

void Thread::ApplySchedulingPriority()
{
    int wanted = SchedulingPriorityFor(m_Priority, m_Platform.defaultPriority);
    if (wanted != platform::GetThreadSchedulingPriority(m_Platform.handle))
        platform::SetThreadSchedulingPriority(m_Platform.handle, wanted);
}

platform::QoSClass Thread::GetQoSClass() const
{
    return m_Platform.hasHandle ? platform::ThreadQoSClassOf(m_Platform.handle) : platform::kQoSUnspecified;
}

int Thread::GetSchedulingPriority() const
{
    return m_Platform.hasHandle ? platform::GetThreadSchedulingPriority(m_Platform.handle) : 0;
}

SleepDuration SleepDurationFor(double seconds)
{
    // Written as a negated test so that NaN, which fails every comparison, also sleeps 0.
    if (!(seconds > 0.0))
        return SleepDuration{0, 0};
    double whole = std::floor(seconds);
    // Larger values, infinity included, could overflow the cast to int64_t below.
    if (whole > 9.0e18)
        return SleepDuration{static_cast<int64_t>(9.0e18), 999999999};
    // Cuts the fraction to whole microseconds: 1.25 gives 1 second and 250000 microseconds, thus
    // 250000000 nanoseconds.
    double microseconds = std::trunc((seconds - whole) * 1000000.0);
    double nanoseconds = microseconds * 1000.0;
    if (nanoseconds < 0.0)
        nanoseconds = 0.0;
    if (nanoseconds > 999999999.0)
        nanoseconds = 999999999.0;
    return SleepDuration{static_cast<int64_t>(whole), static_cast<long>(nanoseconds)};
}

void Thread::Sleep(double seconds)
{
    SleepDuration d = SleepDurationFor(seconds);
    timespec request{static_cast<time_t>(d.seconds), d.nanoseconds};
    nanosleep(&request, nullptr);
}

void Thread::YieldProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void Thread::MemoryBarrier()
{
    FullMemoryFence();
}

platform::ThreadID GetCurrentThreadID()
{
    return platform::CurrentThreadID();
}

void SetMainThreadID()
{
    g_MainThreadID.store(platform::CurrentThreadID(), std::memory_order_relaxed);
}

bool CurrentThreadIsMainThread()
{
    return g_MainThreadID.load(std::memory_order_relaxed) == platform::CurrentThreadID();
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    // Loaded once, so the zero test and the division use the same value.
    uint64_t denominator = g_TickDenominator.load(std::memory_order_relaxed);
    if (denominator == 0)
        return 0;
    // The product is formed in 128 bits because it can pass 64 long before the result does. With a
    // ratio of 125/3, 24 ticks give 3000 / 3 = 1000.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * g_TickNumerator.load(std::memory_order_relaxed) / denominator);
}

void SetTicksToNanosecondsRatio(uint64_t numerator, uint64_t denominator)
{
    // The two halves are stored one after the other, so set the ratio before other threads convert
    // ticks.
    g_TickNumerator.store(numerator, std::memory_order_relaxed);
    g_TickDenominator.store(denominator, std::memory_order_relaxed);
}
