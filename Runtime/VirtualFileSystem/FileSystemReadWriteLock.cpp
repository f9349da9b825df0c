/*
 * Each call changes the counter in one atomic step and decides from the value before that step
 * whether to sleep or to wake someone. A leaving writer admits the waiting readers first, and the
 * last reader out hands over to a waiting writer, so the two sides take turns under load.
 */
#include "Runtime/VirtualFileSystem/FileSystemReadWriteLock.h"

FileSystemReadWriteLock::FileSystemReadWriteLock() : m_State(0)
{
    m_ReadSemaphore.Create();
    m_WriteSemaphore.Create();
}

void FileSystemReadWriteLock::ReadLock()
{
    uint64_t state = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        next = state;
        if (Field(state, kWriterShift) == 0)
            next += uint64_t(1) << kReaderShift;
        else
            next += uint64_t(1) << kWaitingReaderShift;
    } while (!m_State.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    // After a successful exchange, state still holds the old value: a writer seen there means this
    // reader was counted as waiting.
    if (Field(state, kWriterShift) != 0)
        m_ReadSemaphore.WaitForSignal();
}

void FileSystemReadWriteLock::ReadUnlock()
{
    const uint64_t previous = m_State.fetch_sub(uint64_t(1) << kReaderShift, std::memory_order_acq_rel);
    if (Field(previous, kReaderShift) == 1 && Field(previous, kWriterShift) != 0)
        m_WriteSemaphore.Signal();
}

void FileSystemReadWriteLock::WriteLock()
{
    const uint64_t previous = m_State.fetch_add(uint64_t(1) << kWriterShift, std::memory_order_acq_rel);
    if (Field(previous, kReaderShift) != 0 || Field(previous, kWriterShift) != 0)
        m_WriteSemaphore.WaitForSignal();
}

void FileSystemReadWriteLock::WriteUnlock()
{
    uint64_t state = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    uint64_t wakeReaders;
    do
    {
        next = state - (uint64_t(1) << kWriterShift);
        wakeReaders = Field(state, kWaitingReaderShift);
        if (wakeReaders != 0)
        {
            // Waiting readers become active before they wake. With one writer and three waiting
            // readers, the fields go from (0, 3, 1) to (3, 0, 0).
            next &= ~(kFieldMask << kWaitingReaderShift);
            next += wakeReaders << kReaderShift;
        }
    } while (!m_State.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_relaxed));

    if (wakeReaders != 0)
    {
        for (uint64_t i = 0; i < wakeReaders; ++i)
            m_ReadSemaphore.Signal();
    }
    else if (Field(state, kWriterShift) > 1)
    {
        // More than one writer means another is asleep; exactly one is woken.
        m_WriteSemaphore.Signal();
    }
}
