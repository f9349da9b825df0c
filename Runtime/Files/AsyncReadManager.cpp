#include "Runtime/Files/AsyncReadManager.h"

#include "Platform/Threads/ProcessorCount.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/BoundedSpin.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// How long the worker spins for the next request after a batch, and a waiter for its command
// before it blocks: a read from the page cache takes microseconds, a sleep and a wake-up tens.
constexpr std::chrono::microseconds kWorkerSpin{50};
constexpr std::chrono::microseconds kWaiterSpin{50};

void ReportOpenFailure(const core::string& path)
{
    ErrorString(Format("Could not open file %s for read", path.c_str()));
}

int32_t StatusOfRead(File& file, const AsyncReadCommand& command)
{
    const uint64_t bytesRead = command.size ? file.Read(command.offset, command.buffer, command.size) : 0;
    return bytesRead == command.size ? kAsyncReadCompleted : kAsyncReadFailed;
}
}

AsyncReadManager::AsyncReadManager(NoWorker)
    : m_Pending(kMemFile), m_UseCounter(0), m_HasWorker(false)
{
    m_Pending.reserve(kInitialPendingCapacity);
    for (CachedFile& cached : m_Files)
        cached.path = core::string(kMemFile);
}

AsyncReadManager::AsyncReadManager() : AsyncReadManager(NoWorker{})
{
    m_HasWorker = true;
    if (GetUsableProcessorCount() > 1)
    {
        m_WorkerSpin = kWorkerSpin;
        m_WaiterSpin = kWaiterSpin;
    }
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&AsyncReadManager::WorkerEntry, this);
}

AsyncReadManager::~AsyncReadManager()
{
    if (m_HasWorker)
    {
        m_Thread.SignalQuit();
        Thread::MemoryBarrier();
        m_WorkSignal.Signal();
        m_Thread.WaitForExit(false);
    }
    // Whatever the worker never took would otherwise leave its waiters blocked for good.
    dynamic_array<AsyncReadCommand*> leftover(kMemFile);
    {
        Mutex::AutoLock lock(m_RequestLock);
        leftover.swap(m_Pending);
    }
    for (AsyncReadCommand* command : leftover)
        Complete(*command, kAsyncReadFailed);

    Mutex::AutoLock lock(m_CacheLock);
    for (CachedFile& cached : m_Files)
    {
        if (cached.file.IsOpen())
            cached.file.Close();
        cached.path.clear();
        cached.stamp = 0;
    }
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_RequestLock);
        command.status.store(kAsyncReadQueued, std::memory_order_release);
        m_Pending.push_back(&command);
        m_RequestCount.store(m_RequestCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    // Paired with WaitForWork: either the worker sees the queued flag before it sleeps, or this
    // thread sees it sleeping and wakes it (sequentially consistent, so one of the two holds).
    m_WorkQueued.store(true, std::memory_order_seq_cst);
    if (m_WorkerSleeping.exchange(false, std::memory_order_seq_cst))
        m_WorkSignal.Signal();
}

void AsyncReadManager::WaitForWork()
{
    BoundedSpin spin(m_WorkerSpin);
    uint32_t seen = m_RequestCount.load(std::memory_order_relaxed);
    while (!m_WorkQueued.load(std::memory_order_acquire) && !m_Thread.IsQuitSignaled())
    {
        // Requests that their waiters took back count as activity too: while they keep coming
        // the worker stays awake, so that the next one costs its requester no wake-up.
        const uint32_t requests = m_RequestCount.load(std::memory_order_relaxed);
        if (requests != seen)
        {
            seen = requests;
            spin = BoundedSpin(m_WorkerSpin);
        }
        if (spin.Pause())
            continue;
        m_WorkerSleeping.store(true, std::memory_order_seq_cst);
        if (m_WorkQueued.load(std::memory_order_seq_cst) || m_Thread.IsQuitSignaled())
        {
            // Work came in meanwhile: when a requester already took the sleeping flag, its
            // signal is on the way and is taken here, so no signal is left over.
            if (!m_WorkerSleeping.exchange(false, std::memory_order_seq_cst))
                m_WorkSignal.WaitForSignal();
            return;
        }
        m_WorkSignal.WaitForSignal();
        return;
    }
}

void AsyncReadManager::WaitForCompletion(AsyncReadCommand& command)
{
    if (command.status.load(std::memory_order_acquire) != kAsyncReadQueued)
        return;
    bool runHere = false;
    {
        Mutex::AutoLock lock(m_RequestLock);
        if (command.status.load(std::memory_order_acquire) != kAsyncReadQueued)
            return;
        // Nothing queued before it and nothing being read: reading it here keeps the queue order
        // and saves handing the command to the worker and the result back.
        runHere = m_HasWorker && !m_WorkerBusy && m_Pending.size() == 1 && m_Pending[0] == &command;
        if (runHere)
        {
            m_Pending.clear();
            m_WorkQueued.store(false, std::memory_order_relaxed);
        }
    }
    if (runHere)
    {
        int32_t status = kAsyncReadFailed;
        if (command.cancelled.load(std::memory_order_acquire) == 0)
        {
            Mutex::AutoLock lock(m_CacheLock);
            status = ReadThroughCache(command);
        }
        Complete(command, status);
        return;
    }
    // The worker is usually done within microseconds: spin for that before blocking.
    BoundedSpin spin(m_WaiterSpin);
    while (command.status.load(std::memory_order_acquire) == kAsyncReadQueued)
        if (!spin.Pause())
            break;
    if (command.status.load(std::memory_order_acquire) != kAsyncReadQueued)
        return;
    {
        Mutex::AutoLock lock(m_RequestLock);
        if (command.status.load(std::memory_order_acquire) != kAsyncReadQueued)
            return;
        command.waiting.store(true, std::memory_order_release);
    }
    // Complete clears the flag before it signals, so nothing here touches the manager after the
    // wake: the manager may be destroyed (failing this command) while we wait.
    command.completed.WaitForSignal();
}

void AsyncReadManager::SyncRequest(AsyncReadCommand& command)
{
    Mutex::AutoLock lock(m_CacheLock);
    command.status.store(ReadThroughCache(command), std::memory_order_release);
}

void AsyncReadManager::CloseCachedFile(const core::string& path)
{
    Mutex::AutoLock lock(m_CacheLock);
    for (CachedFile& cached : m_Files)
    {
        if (cached.path == path)
        {
            cached.file.Close();
            cached.path.clear();
            cached.stamp = 0;
        }
    }
}

int AsyncReadManager::ExecuteRead(const AsyncReadCommand& command)
{
    File file;
    if (!file.Open(command.fileName, kFileOpenRead))
    {
        ReportOpenFailure(command.fileName);
        return kAsyncReadFailed;
    }
    return StatusOfRead(file, command);
}

void* AsyncReadManager::WorkerEntry(void* self)
{
    static_cast<AsyncReadManager*>(self)->WorkerLoop();
    return nullptr;
}

void AsyncReadManager::WorkerLoop()
{
    dynamic_array<AsyncReadCommand*> batch(kMemFile);
    batch.reserve(kInitialPendingCapacity);
    while (!m_Thread.IsQuitSignaled())
    {
        WaitForWork();
        if (m_Thread.IsQuitSignaled())
            break;
        {
            Mutex::AutoLock lock(m_RequestLock);
            m_WorkQueued.store(false, std::memory_order_relaxed);
            batch.swap(m_Pending);
            m_WorkerBusy = !batch.empty();
        }
        for (AsyncReadCommand* command : batch)
        {
            if (command->cancelled.load(std::memory_order_acquire) != 0)
            {
                Complete(*command, kAsyncReadFailed);
                continue;
            }
            int32_t status;
            {
                Mutex::AutoLock lock(m_CacheLock);
                status = ReadThroughCache(*command);
            }
            Complete(*command, status);
        }
        batch.clear();
        {
            Mutex::AutoLock lock(m_RequestLock);
            m_WorkerBusy = false;
        }
    }
}

void AsyncReadManager::Complete(AsyncReadCommand& command, int32_t status)
{
    Mutex::AutoLock lock(m_RequestLock);
    // Once the status is published a caller that is not waiting may destroy the command, so the
    // flag is read first; a caller that is waiting stays blocked until the signal.
    const bool wake = command.waiting.load(std::memory_order_relaxed);
    if (wake)
        command.waiting.store(false, std::memory_order_relaxed);
    command.status.store(status, std::memory_order_release);
    if (wake)
        command.completed.Signal();
}

File* AsyncReadManager::GetCachedFile(const core::string& path)
{
    const uint32_t stamp = ++m_UseCounter;
    for (CachedFile& cached : m_Files)
    {
        if (cached.stamp != 0 && cached.path == path)
        {
            cached.stamp = stamp;
            return &cached.file;
        }
    }
    CachedFile* victim = &m_Files[0];
    for (CachedFile& cached : m_Files)
        if (cached.stamp < victim->stamp)
            victim = &cached;
    if (victim->file.IsOpen())
        victim->file.Close();
    if (victim->file.Open(path, kFileOpenRead))
    {
        victim->stamp = stamp;
        victim->path = path;
        return &victim->file;
    }
    ReportOpenFailure(path);
    victim->stamp = 0;
    victim->path.clear();
    return nullptr;
}

int32_t AsyncReadManager::ReadThroughCache(AsyncReadCommand& command)
{
    File* file = GetCachedFile(command.fileName);
    return file ? StatusOfRead(*file, command) : kAsyncReadFailed;
}

namespace
{
Mutex g_ManagerLock;
std::atomic<AsyncReadManager*> g_Manager{nullptr};
}

AsyncReadManager& GetAsyncReadManager()
{
    AsyncReadManager* manager = g_Manager.load(std::memory_order_acquire);
    if (manager)
        return *manager;
    CreateAsyncReadManager();
    return *g_Manager.load(std::memory_order_acquire);
}

AsyncReadManager* GetAsyncReadManagerPtr()
{
    return g_Manager.load(std::memory_order_acquire);
}

void CreateAsyncReadManager()
{
    Mutex::AutoLock lock(g_ManagerLock);
    if (g_Manager.load(std::memory_order_acquire))
        return;
    g_Manager.store(ONDREL_NEW_ALIGNED(AsyncReadManager, kMemFile, 16)(), std::memory_order_release);
}

void DestroyAsyncReadManager()
{
    Mutex::AutoLock lock(g_ManagerLock);
    AsyncReadManager* manager = g_Manager.exchange(nullptr, std::memory_order_acq_rel);
    if (manager)
        ONDREL_DELETE(manager, kMemFile);
}
