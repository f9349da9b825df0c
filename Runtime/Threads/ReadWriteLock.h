// A reader-writer lock in one 64-bit atomic word plus a read and a write semaphore. Writers are
// preferred: a reader that arrives while a writer is counted waits. Any thread may lock; the lock
// is not recursive.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

class ReadWriteLock
{
public:
    // State word fields: bits 0-20 active readers, 21-41 waiting readers, 42-63 writers (active and waiting).
    static constexpr int kWaitingReaderShift = 21;
    static constexpr int kWriterShift = 42;
    static constexpr uint64_t kReaderFieldMask = (1ull << 21) - 1;
    static constexpr uint64_t kActiveReader = 1ull;
    static constexpr uint64_t kWaitingReader = 1ull << kWaitingReaderShift;
    static constexpr uint64_t kWriter = 1ull << kWriterShift;

    static uint32_t ActiveReaders(uint64_t s) { return static_cast<uint32_t>(s & kReaderFieldMask); }
    static uint32_t WaitingReaders(uint64_t s) { return static_cast<uint32_t>((s >> kWaitingReaderShift) & kReaderFieldMask); }
    static uint32_t Writers(uint64_t s) { return static_cast<uint32_t>(s >> kWriterShift); }

    ReadWriteLock() : m_State(0) {}
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    uint64_t GetState() const { return m_State.load(std::memory_order_acquire); }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
    private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
    private:
        ReadWriteLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_State;
    Semaphore m_ReadSemaphore;
    Semaphore m_WriteSemaphore;
};
