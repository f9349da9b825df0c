#include "Runtime/Files/AsyncReadManager.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"

AsyncReadManager::AsyncReadManager() : m_Worker([this] { WorkerLoop(); })
{
}

AsyncReadManager::AsyncReadManager(NoWorker)
{
}

AsyncReadManager::~AsyncReadManager()
{
    if (m_Worker.joinable())
    {
        {
            std::lock_guard<std::mutex> lock(m_RequestLock);
            m_Quit = true;
        }
        m_WorkSignal.notify_one();
        m_Worker.join();
    }
}

int AsyncReadManager::ExecuteRead(const AsyncReadCommand& command)
{
    const int fd = ::open(command.fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        core::string message("Could not open file ");
        message += command.fileName;
        message += " for read";
        ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, 1, 0, 0, nullptr);
        return kAsyncReadFailed;
    }
    uint8_t* out = static_cast<uint8_t*>(command.buffer);
    uint64_t done = 0;
    while (done < command.size)
    {
        const ssize_t got = ::pread(fd, out + done, command.size - done, static_cast<off_t>(command.offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    ::close(fd);
    return done == command.size ? kAsyncReadCompleted : kAsyncReadFailed;
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        std::lock_guard<std::mutex> lock(m_RequestLock);
        command.status = kAsyncReadQueued;
        m_Pending.push_back(&command);
    }
    m_WorkSignal.notify_one();
}

void AsyncReadManager::WaitForCompletion(AsyncReadCommand& command)
{
    std::unique_lock<std::mutex> lock(m_RequestLock);
    m_Completed.wait(lock, [&] { return command.status != kAsyncReadQueued; });
}

void AsyncReadManager::SyncRequest(AsyncReadCommand& command)
{
    command.status = ExecuteRead(command);
}

void AsyncReadManager::CloseCachedFile(const core::string&)
{
    // Files are opened per command; nothing stays open between them.
}

void AsyncReadManager::Complete(AsyncReadCommand& command, int status)
{
    {
        std::lock_guard<std::mutex> lock(m_RequestLock);
        command.status = status;
    }
    m_Completed.notify_all();
}

void AsyncReadManager::WorkerLoop()
{
    std::deque<AsyncReadCommand*> batch;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_RequestLock);
            m_WorkSignal.wait(lock, [&] { return m_Quit || !m_Pending.empty(); });
            if (m_Quit)
                return;
            batch.swap(m_Pending);
        }
        for (AsyncReadCommand* command : batch)
            Complete(*command, command->cancelled != 0 ? kAsyncReadFailed : ExecuteRead(*command));
        batch.clear();
    }
}

namespace
{
std::mutex s_ManagerLock;
std::unique_ptr<AsyncReadManager> s_Manager;
}

AsyncReadManager& GetAsyncReadManager()
{
    std::lock_guard<std::mutex> lock(s_ManagerLock);
    if (!s_Manager)
        s_Manager = std::make_unique<AsyncReadManager>();
    return *s_Manager;
}

void CreateAsyncReadManager()
{
    std::lock_guard<std::mutex> lock(s_ManagerLock);
    if (!s_Manager)
        s_Manager = std::make_unique<AsyncReadManager>();
}

void DestroyAsyncReadManager()
{
    std::lock_guard<std::mutex> lock(s_ManagerLock);
    s_Manager.reset();
}
