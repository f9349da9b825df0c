#pragma once
// Reads byte ranges of files on a worker thread. Callers fill in an AsyncReadCommand, queue it
// and later wait for it, or have it executed at once on the calling thread. Any thread may
// call; a command must stay alive until it has completed.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "Runtime/Core/String.h"

/// Status values of a read command.
enum AsyncReadStatus
{
    kAsyncReadCompleted = 0,
    kAsyncReadQueued = 1,
    kAsyncReadFailed = 2,
    kAsyncReadNotQueued = 3,
};

struct AsyncReadCommand
{
    core::string fileName;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    int status = kAsyncReadNotQueued;
    int cancelled = 0;
};

class AsyncReadManager
{
public:
    AsyncReadManager();
    virtual ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    /// Queues the command (status 1) for the worker; returns at once.
    virtual void Request(AsyncReadCommand& command);
    /// Returns at once unless the command is queued, else blocks until it completes.
    virtual void WaitForCompletion(AsyncReadCommand& command);
    /// Executes the command on the calling thread: status 0 when every byte was read, else 2.
    virtual void SyncRequest(AsyncReadCommand& command);
    /// Readers call this when they stop reading a file.
    virtual void CloseCachedFile(const core::string& path);

    /// Reads the command's bytes with pread; returns the status it completes with.
    static int ExecuteRead(const AsyncReadCommand& command);

protected:
    /// For stand-ins that run commands themselves and need no worker.
    struct NoWorker {};
    explicit AsyncReadManager(NoWorker);

private:
    void WorkerLoop();
    void Complete(AsyncReadCommand& command, int status);

    std::mutex m_RequestLock;
    std::condition_variable m_Completed;
    std::condition_variable m_WorkSignal;
    std::deque<AsyncReadCommand*> m_Pending;
    bool m_Quit = false;
    std::thread m_Worker;
};

/// The process-wide manager; created on first use when start-up has not made it.
AsyncReadManager& GetAsyncReadManager();
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
