// The reader-writer lock over the file system's mounted handlers: one 64-bit atomic counter with
// three 21-bit fields (active readers, waiting readers, writers) and two semaphores. Readers never
// block one another; a waiting writer holds new readers back. Any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

class FileSystemReadWriteLock
{
public:
    static constexpr uint64_t kFieldBits = 21;
    static constexpr uint64_t kFieldMask = (uint64_t(1) << kFieldBits) - 1;
    static constexpr uint64_t kReaderShift = 0;
    static constexpr uint64_t kWaitingReaderShift = kFieldBits;
    static constexpr uint64_t kWriterShift = 2 * kFieldBits;

    FileSystemReadWriteLock();
    FileSystemReadWriteLock(const FileSystemReadWriteLock&) = delete;
    FileSystemReadWriteLock& operator=(const FileSystemReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The raw counter, for tests and diagnostics.
    uint64_t GetState() const { return m_State.load(std::memory_order_relaxed); }

    class ReadAutoLock
    {
    public:
        explicit ReadAutoLock(FileSystemReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~ReadAutoLock() { m_Lock.ReadUnlock(); }
        ReadAutoLock(const ReadAutoLock&) = delete;
        ReadAutoLock& operator=(const ReadAutoLock&) = delete;

    private:
        FileSystemReadWriteLock& m_Lock;
    };

    class WriteAutoLock
    {
    public:
        explicit WriteAutoLock(FileSystemReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~WriteAutoLock() { m_Lock.WriteUnlock(); }
        WriteAutoLock(const WriteAutoLock&) = delete;
        WriteAutoLock& operator=(const WriteAutoLock&) = delete;

    private:
        FileSystemReadWriteLock& m_Lock;
    };

private:
    static uint64_t Field(uint64_t state, uint64_t shift) { return (state >> shift) & kFieldMask; }

    std::atomic<uint64_t> m_State;
    PlatformSemaphore m_ReadSemaphore;
    PlatformSemaphore m_WriteSemaphore;
};
