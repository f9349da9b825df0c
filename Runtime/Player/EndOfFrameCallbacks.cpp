#include "Runtime/Player/EndOfFrameCallbacks.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace EndOfFrameCallbacksDetail
{
RegisteredStatic<EndOfFrameCallbackQueue> g_Queue(kMemThread);

struct QueueRegistration
{
    QueueRegistration() { g_Queue.Init("", "", kRegisteredStaticCreateAtInitialize, 0); }
} g_QueueRegistration;

AtomicNode* NewNode()
{
    AtomicNode* node = static_cast<AtomicNode*>(ONDREL_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    node->SetNext(nullptr);
    for (int i = 0; i < 3; ++i)
        node->SetData(i, nullptr);
    return node;
}
} // namespace EndOfFrameCallbacksDetail

EndOfFrameCallbackQueue::EndOfFrameCallbackQueue()
{
    for (int i = 0; i < 2; ++i)
    {
        m_Buffers[i] = CreateAtomicQueue(kMemThread);
        m_EndMarkers[i] = EndOfFrameCallbacksDetail::NewNode();
    }
}

EndOfFrameCallbackQueue::~EndOfFrameCallbackQueue()
{
    const int current = m_Current.load(std::memory_order_relaxed);
    RunBuffer(current);
    RunBuffer(1 - current);
    for (int i = 0; i < 2; ++i)
    {
        // Whatever the last callbacks queued has no frame left to run in.
        int dropped = 0;
        while (AtomicNode* node = m_Buffers[i]->Dequeue())
        {
            ++dropped;
            ONDREL_FREE(kMemThread, node);
        }
        if (dropped != 0)
            WarningString(Format("%d end-of-frame callbacks queued during shutdown were not run.", dropped));
        DestroyAtomicQueue(m_Buffers[i]);
        ONDREL_FREE(kMemThread, m_EndMarkers[i]);
    }
}

void EndOfFrameCallbackQueue::Queue(EndOfFrameCallback* callback, bool nextFrame)
{
    if (callback == nullptr)
    {
        ErrorString("QueueEndOfFrameCallback was given no callback object.");
        return;
    }
    AtomicNode* node = EndOfFrameCallbacksDetail::NewNode();
    node->SetData(0, callback);
    const int current = m_Current.load(std::memory_order_acquire);
    m_Buffers[nextFrame ? 1 - current : current]->Enqueue(node);
}

void EndOfFrameCallbackQueue::Run()
{
    const int current = m_Current.load(std::memory_order_relaxed);
    RunBuffer(current);
    m_Current.store(1 - current, std::memory_order_release);
}

void EndOfFrameCallbackQueue::RunBuffer(int index)
{
    // The marker (no callback) goes in behind everything queued so far; the pass stops at it.
    AtomicQueue& buffer = *m_Buffers[index];
    AtomicNode* marker = m_EndMarkers[index];
    marker->SetData(0, nullptr);
    buffer.Enqueue(marker);
    for (;;)
    {
        AtomicNode* node = buffer.Dequeue();
        if (node == nullptr)
        {
            // A producer on another thread has swapped the tail but not linked its node yet;
            // the marker sits behind it and shows once that link is written.
            Thread::YieldProcessor();
            continue;
        }
        EndOfFrameCallback* callback = static_cast<EndOfFrameCallback*>(node->GetData(0));
        if (callback == nullptr)
        {
            // The dequeued node carries the marker's payload: keep it as the next marker.
            m_EndMarkers[index] = node;
            return;
        }
        ONDREL_FREE(kMemThread, node);
        callback->Invoke();
    }
}

void QueueEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame)
{
    EndOfFrameCallbackQueue* queue = EndOfFrameCallbacksDetail::g_Queue.Get();
    if (queue == nullptr)
    {
        ErrorString("The end-of-frame callback queue does not exist yet; the callback is not queued.");
        return;
    }
    queue->Queue(callback, nextFrame);
}

void RunEndOfFrameCallbacks()
{
    if (EndOfFrameCallbackQueue* queue = EndOfFrameCallbacksDetail::g_Queue.Get())
        queue->Run();
}

EndOfFrameCallbackQueue* GetEndOfFrameCallbackQueue()
{
    return EndOfFrameCallbacksDetail::g_Queue.Get();
}
