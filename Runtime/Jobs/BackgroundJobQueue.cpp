/*
 * Wraps a separate JobQueue for work off the main thread and keeps a second, lock-free queue of
 * callbacks going the other way. Callbacks travel in nodes that circulate between that queue and a
 * free stack, so memory is allocated only when the stack is empty.
 */
#include "Runtime/Jobs/BackgroundJobQueue.h"

#include <new>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Priority 0 once started: the QoS class of the default priority with the lowest scheduling priority.
constexpr int kBackgroundWorkerPriority = 0;
}

BackgroundJobQueue::BackgroundJobQueue(JobPools& pools, int workerCount, size_t tempBlockSize)
    : m_Queue(nullptr), m_MainThreadJobs(CreateAtomicQueue(kMemThread)), m_MainThreadJobCount(0)
{
    void* memory = AllocateMemory(sizeof(JobQueue), alignof(JobQueue), kMemJobScheduler, kAllocateOptionNone, __FILE__, __LINE__);
    m_Queue = new (memory) JobQueue(pools, workerCount, tempBlockSize, "Background Job System", "BackgroundWorker",
        kBackgroundWorkerPriority);
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    // The workers stop first, since a job still running may call ScheduleMainThreadJob and touch
    // the containers emptied below.
    m_Queue->Shutdown(JobQueue::kStopWhenIdle);
    // Placement new built the queue, so it is destroyed by hand and its memory returned under the
    // label it was allocated with.
    m_Queue->~JobQueue();
    FreeMemory(m_Queue, kMemJobScheduler);
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
        FreeMemory(node, kMemThread);
    while (AtomicNode* node = m_FreeNodes.Pop())
        FreeMemory(node, kMemThread);
    DestroyAtomicQueue(m_MainThreadJobs);
}

JobFence BackgroundJobQueue::ScheduleJob(JobFunc* function, void* userData, const JobFence& dependency)
{
    return m_Queue->ScheduleJob(function, userData, dependency, kJobScheduleDeferred);
}

void BackgroundJobQueue::ScheduleMainThreadJob(JobFunc* function, void* userData)
{
    AtomicNode* node = m_FreeNodes.Pop();
    if (node == nullptr)
        node = new (AllocateMemory(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__)) AtomicNode();
    node->SetData(0, reinterpret_cast<void*>(function));
    node->SetData(1, userData);
    m_MainThreadJobs->Enqueue(node);
    // Counted only after Enqueue; the release pairs with the acquire load in
    // ExecuteMainThreadJobs.
    m_MainThreadJobCount.fetch_add(1, std::memory_order_release);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    // Only the callbacks counted now run, so a callback that queues another cannot keep this busy.
    for (int remaining = m_MainThreadJobCount.load(std::memory_order_acquire); remaining > 0; --remaining)
    {
        AtomicNode* node = m_MainThreadJobs->Dequeue();
        if (node == nullptr)
            break; // counted but not linked in yet; it runs next time
        // Lowered only once a node is in hand, so a callback that could not be dequeued stays
        // counted for the next call.
        m_MainThreadJobCount.fetch_sub(1, std::memory_order_acq_rel);
        JobFunc* function = reinterpret_cast<JobFunc*>(node->GetData(0));
        void* userData = node->GetData(1);
        // Both values are copied out before the node is recycled, because the callback, or another
        // thread, may reuse it at once.
        m_FreeNodes.Push(node);
        function(userData);
    }
}
