/*
 * Packs who holds and who waits into one state word, so each lock or unlock is one atomic update
 * whose old value says whether to sleep or to wake somebody. The unlocking thread settles the
 * counts before it signals, so a woken thread owns the lock without checking again.
 */
#include "Runtime/Threads/ReadWriteLock.h"

void ReadWriteLock::ReadLock()
{
    uint64_t state = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    bool mustWait;
    do
    {
        mustWait = Writers(state) != 0;
        next = state + (mustWait ? kWaitingReader : kActiveReader);
    }
    while (!m_State.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    // A writer that unlocks turns this waiting reader into an active one before it signals.
    if (mustWait)
        m_ReadSemaphore.WaitForSignal();
}

void ReadWriteLock::ReadUnlock()
{
    const uint64_t previous = m_State.fetch_sub(kActiveReader, std::memory_order_acq_rel);
    // Of two active readers, only the second to leave sees 1 here, so a waiting writer gets one
    // signal.
    if (ActiveReaders(previous) == 1 && Writers(previous) != 0)
        m_WriteSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    const uint64_t previous = m_State.fetch_add(kWriter, std::memory_order_acq_rel);
    if (ActiveReaders(previous) != 0 || Writers(previous) != 0)
        m_WriteSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t state = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    uint32_t waking;
    do
    {
        next = state - kWriter;
        waking = WaitingReaders(state);
        if (waking != 0)
        {
            // All waiting readers become active in the same swap.
            next &= ~(kReaderFieldMask << kWaitingReaderShift);
            // With one writer and three waiting readers, next becomes three active readers and no
            // writer.
            next += waking * kActiveReader;
        }
    }
    while (!m_State.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (waking != 0)
    {
        for (uint32_t i = 0; i < waking; ++i)
            m_ReadSemaphore.Signal();
    }
    else if (Writers(next) != 0)
    {
        // Waiting readers go first; a queued writer is woken only when there are none.
        m_WriteSemaphore.Signal();
    }
}
