// Semaphores: PlatformSemaphore and Semaphore (counting, created at 0), the counting SimpleLock,
// and CappedSemaphore, whose count never exceeds its cap (used to wake job workers).
// Any thread may signal or wait.
#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/Threads/PlatformThreads.h"

class PlatformSemaphore
{
public:
    PlatformSemaphore() { Create(); }
    ~PlatformSemaphore() {}
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    void Create() {}
    void WaitForSignal() { m_Semaphore.Wait(); }
    void Signal() { m_Semaphore.Signal(); }
    void Reset() { m_Semaphore.Reset(); }

private:
    platform::CountingSemaphore m_Semaphore;
};

class Semaphore
{
public:
    void WaitForSignal() { m_Semaphore.WaitForSignal(); }
    void Signal() { m_Semaphore.Signal(); }
    void Reset() { m_Semaphore.Reset(); }

private:
    PlatformSemaphore m_Semaphore;
};

// A lock built from a count and a semaphore: uncontended locking never enters the kernel.
class SimpleLock
{
public:
    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_acquire) != 0)
            m_Semaphore.WaitForSignal();
    }
    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_release) != 1)
            m_Semaphore.Signal();
    }

    class AutoLock
    {
    public:
        explicit AutoLock(SimpleLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
    private:
        SimpleLock& m_Lock;
    };

private:
    std::atomic<int> m_Count{0};
    Semaphore m_Semaphore;
};

class CappedSemaphore
{
public:
    // Count value that marks the semaphore as released for good: waits return at once.
    static constexpr int32_t kReleased = static_cast<int32_t>(0x80000001u);

    explicit CappedSemaphore(int32_t cap) : m_Count(0), m_Cap(cap) {}

    void WaitForSignal();
    void Signal(int32_t count = 1);
    // Releases every waiter and makes later waits return at once.
    void ReleaseForever();

    int32_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }
    int32_t GetCap() const { return m_Cap; }

private:
    std::atomic<int32_t> m_Count;
    int32_t m_Cap;
    PlatformSemaphore m_Semaphore;
};
