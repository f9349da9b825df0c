/*
 * Keeps a signed count in front of a platform semaphore: above zero it is stored signals, below
 * zero it is threads that sleep or are about to. The platform semaphore is used only for those
 * threads.
 */
#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Threads/FullMemoryFence.h"

#include <algorithm>

void CappedSemaphore::WaitForSignal()
{
    for (;;)
    {
        int32_t count = m_Count.load(std::memory_order_relaxed);
        if (count == kReleased)
            return;
        if (m_Count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
        {
            if (count <= 0)
                m_Semaphore.WaitForSignal();
            FullMemoryFence();
            return;
        }
    }
}

void CappedSemaphore::Signal(int32_t n)
{
    FullMemoryFence();
    int32_t count;
    int32_t raised;
    for (;;)
    {
        count = m_Count.load(std::memory_order_relaxed);
        // The released marker takes no signals (it would otherwise wrap the count).
        if (count == kReleased)
            return;
        // Added in 64 bits so that a large n cannot overflow before the cap applies.
        int64_t wanted = static_cast<int64_t>(count) + n;
        raised = static_cast<int32_t>(std::min<int64_t>(m_Cap, wanted));
        if (raised == count)
            return;
        if (m_Count.compare_exchange_weak(count, raised, std::memory_order_acq_rel))
            break;
    }
    // Wakes only sleepers the raise covers: count -3, n 5 and cap 1 give raised 1 and three wakes.
    int32_t wake = std::max<int32_t>(0, -count) - std::max<int32_t>(0, -raised);
    for (int32_t i = 0; i < wake; ++i)
        m_Semaphore.Signal();
}

void CappedSemaphore::ReleaseForever()
{
    int32_t count = m_Count.exchange(kReleased, std::memory_order_acq_rel);
    for (int32_t i = 0; i < -count; ++i)
        m_Semaphore.Signal();
}
