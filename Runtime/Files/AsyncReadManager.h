// Reads byte ranges of files on the "AsyncReadManager" worker thread so that loading code can
// prefetch data before it needs it. Callers fill in an AsyncReadCommand, queue it and later wait
// for it or poll its status, or have it executed at once on the calling thread. Up to
// kCachedFileCount files stay open between commands. Any thread may call; a command must stay
// alive until it has completed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"

/// Status values of a read command.
enum AsyncReadStatus : int32_t
{
    kAsyncReadCompleted = 0,
    kAsyncReadQueued = 1, // queued or being read
    kAsyncReadFailed = 2,
    kAsyncReadNotQueued = 3, // new
};

struct AsyncReadCommand
{
    AsyncReadCommand() = default;
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    core::string fileName;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    // Written by the worker and read by waiting and polling threads.
    std::atomic<int32_t> status{kAsyncReadNotQueued};
    // Non-zero: the worker fails the command without reading.
    std::atomic<int32_t> cancelled{0};
    // A thread is blocked in WaitForCompletion; changed under the manager's request lock (atomic so
    // that it may also be polled).
    std::atomic<bool> waiting{false};
    Semaphore completed;
};

class AsyncReadManager
{
public:
    static constexpr int kCachedFileCount = 10;
    static constexpr size_t kInitialPendingCapacity = 16;

    AsyncReadManager();
    // Stops the worker; commands it had not taken complete with status 2 and wake their waiters.
    virtual ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    /// Queues the command (status 1) for the worker; returns at once.
    virtual void Request(AsyncReadCommand& command);
    /// Returns at once unless the command is queued; otherwise blocks until it completes. A command
    /// that is the only one queued while the worker is idle is read on the calling thread.
    virtual void WaitForCompletion(AsyncReadCommand& command);
    /// Executes the command on the calling thread through the open-file cache: status 0 when every
    /// byte was read, else 2. The cancelled field is not consulted.
    virtual void SyncRequest(AsyncReadCommand& command);
    /// Closes the cached file opened with this path, if any; readers call it when they stop.
    virtual void CloseCachedFile(const core::string& path);

    /// Reads the command's bytes through a File of its own, outside the cache; the status it would
    /// complete with. For stand-ins that run commands themselves.
    static int ExecuteRead(const AsyncReadCommand& command);

protected:
    /// For stand-ins that run commands themselves and need no worker.
    struct NoWorker
    {
    };
    explicit AsyncReadManager(NoWorker);

private:
    struct CachedFile
    {
        File file;
        core::string path;
        uint32_t stamp = 0;
    };

    static void* WorkerEntry(void* self);
    void WorkerLoop();
    // Spins briefly for the next request, then blocks on the work signal until one comes.
    void WaitForWork();
    void Complete(AsyncReadCommand& command, int32_t status);
    // The open file for path, opened into the least recently used slot when needed; null (after
    // logging) when it cannot be opened. The cache lock must be held.
    File* GetCachedFile(const core::string& path);
    // Reads through the cache; the status to complete with.
    int32_t ReadThroughCache(AsyncReadCommand& command);

    dynamic_array<AsyncReadCommand*> m_Pending;
    Mutex m_RequestLock;
    Thread m_Thread;
    Semaphore m_WorkSignal;
    // Work queued since the worker last took the pending array, and the worker is blocked (or
    // about to block) on the work signal: requests signal only a sleeping worker, so that one
    // which spins between commands takes the next without a wake-up.
    std::atomic<bool> m_WorkQueued{false};
    // The worker holds a batch it has not finished (under the request lock): a waiter may run its
    // own command only when nothing is queued or being read before it.
    bool m_WorkerBusy = false;
    std::atomic<bool> m_WorkerSleeping{false};
    // Requests made so far (written under the request lock, read by the spinning worker).
    std::atomic<uint32_t> m_RequestCount{0};
    CachedFile m_Files[kCachedFileCount];
    uint32_t m_UseCounter;
    Mutex m_CacheLock;
    bool m_HasWorker;
    // How long the worker spins for more work and a waiter for its command before blocking; none
    // when the process may use one processor only (the other thread cannot run while one spins).
    std::chrono::nanoseconds m_WorkerSpin{0};
    std::chrono::nanoseconds m_WaiterSpin{0};
};

/// The process-wide manager, made by CreateAsyncReadManager (or here on first use).
AsyncReadManager& GetAsyncReadManager();
/// Null outside CreateAsyncReadManager .. DestroyAsyncReadManager.
AsyncReadManager* GetAsyncReadManagerPtr();
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
