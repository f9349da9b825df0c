// OndrelEngine.OndrelSynchronizationContext: the main thread's synchronization context. Any
// attached thread posts work (or sends it and waits); the main thread runs it once per frame when
// the engine calls ExecuteTasks by name. Callbacks run outside the queue's lock, so posting never
// waits for a running callback; a Send made on the main thread runs at once.
#pragma once

#include <atomic>
#include <climits>

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Queue.h"
#include "Platform/ManagedRuntime/Corlib/Threading/SynchronizationContext.h"
#include "Platform/ManagedRuntime/Corlib/WaitHandle.h"

namespace OndrelEngine
{
class OndrelSynchronizationContext : public System::Threading::SynchronizationContext
{
    MR_CLASS(OndrelSynchronizationContext, System::Threading::SynchronizationContext)
public:
    // One piece of work: the callback, its state and, for a sender that waits, the handle that
    // is set once the callback has run (also when it threw).
    struct WorkRequest
    {
        mr::Ref<System::Threading::SendOrPostCallback> m_DelegateCallback;
        mr::Ref<mr::Object> m_DelegateState;
        mr::Ref<System::Threading::ManualResetEvent> m_WaitHandle; // null for posted work

        void Invoke();
    };
    using WorkQueue = System::Collections::Generic::Queue<WorkRequest>;
    static constexpr int32_t kInitialQueueCapacity = 20;

    mr::Ref<WorkQueue> m_AsyncWorkQueue;
    int32_t m_MainThreadID;
    mr::Array<WorkRequest> m_RunningWork; // the empty ring the next pass swaps in; main thread only
    // The queue's lock and its length in one word: kQueueLocked while a thread changes the
    // queue, the other bits the requests queued. Taking the lock is one compare-and-swap and
    // leaving it one store of the new length, so the length read without the lock (a frame with
    // nothing queued takes none) is the queue's as its last change left it.
    int32_t m_QueuedCount;
    static constexpr int32_t kQueueLocked = INT32_MIN;

    void ctor();

    // Queues d(state); null d: ArgumentNullException.
    void Post(mr::Ref<System::Threading::SendOrPostCallback> d, mr::Ref<mr::Object> state) override;
    // On the context's own thread d(state) runs now; elsewhere it is queued and the caller waits
    // until the main thread has run it.
    void Send(mr::Ref<System::Threading::SendOrPostCallback> d, mr::Ref<mr::Object> state) override;

    // Runs the queued work, oldest first, until the queue is empty (work queued meanwhile
    // included). When a callback throws, the requests taken but not run go back to the front of
    // the queue in order, and the exception continues.
    void Exec();

    // The requests now queued, read without the lock (any thread).
    int32_t GetQueuedCount()
    {
        return std::atomic_ref<int32_t>(m_QueuedCount).load(std::memory_order_acquire) & ~kQueueLocked;
    }

    // Called by the engine by name: makes a context current when the calling thread has none.
    static void InitializeSynchronizationContext();
    // Called by the engine by name once per frame: Exec of the current context when it is
    // exactly this class.
    static void ExecuteTasks();

private:
    class QueueLock;
    void Enqueue(const WorkRequest& request);
    // Puts count requests of the ring, from slot on, back at the front of the queue (their slots
    // cleared).
    void Requeue(mr::Array<WorkRequest> ring, int32_t slot, int32_t count);
};
} // namespace OndrelEngine
