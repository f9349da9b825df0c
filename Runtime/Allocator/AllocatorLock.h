// A short-hold lock for allocator bookkeeping: spins briefly, then yields. Allocator critical
// sections are a few table writes, so a kernel-backed mutex would cost more than the work it
// guards. Not recursive. Any thread.
#pragma once

#include <atomic>
#include <sched.h>

class AllocatorLock
{
public:
    void Lock()
    {
        if (!m_Locked.exchange(true, std::memory_order_acquire))
            return;
        LockSlow();
    }
    void Unlock() { m_Locked.store(false, std::memory_order_release); }

    class AutoLock
    {
    public:
        explicit AutoLock(AllocatorLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
    private:
        AllocatorLock& m_Lock;
    };

private:
    void LockSlow()
    {
        for (int spins = 0;; ++spins)
        {
            while (m_Locked.load(std::memory_order_relaxed))
            {
                if (spins++ < 64)
                    Pause();
                else
                    sched_yield();
            }
            if (!m_Locked.exchange(true, std::memory_order_acquire))
                return;
        }
    }
    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<bool> m_Locked{false};
};
