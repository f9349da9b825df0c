// The main-thread synchronization context's queue, the engine's two entry points and the
// descriptions.
#include "Managed/OndrelEngine/CoreModule/OndrelSynchronizationContext.h"

#include <cstring>
#include <thread>
#include <type_traits>

#include "Platform/ManagedRuntime/Enumerator.h"

namespace OndrelEngine
{
namespace
{
using SyncCallbackRef = mr::Ref<System::Threading::SendOrPostCallback>;

void CheckSyncCallback(SyncCallbackRef d)
{
    if (d.ObjectStart() == nullptr)
        mr::Throw(mr::CreateArgumentNullException("d"));
}

// Runs d(state) and then sets the sender's handle (when there is one), also when d throws: the
// waiting sender is released whatever the callback does. It takes the request's parts by value,
// so that a pass keeps them in registers instead of copying the request to its stack.
void InvokeAndSignal(SyncCallbackRef d, mr::Ref<mr::Object> state, mr::Ref<System::Threading::ManualResetEvent> handle)
{
    struct SignalOnExit
    {
        mr::Ref<System::Threading::ManualResetEvent> handle;
        ~SignalOnExit()
        {
            if (handle.ObjectStart() != nullptr)
                handle->Set();
        }
    } signal{handle};
    d->Invoke(state);
}

// Empties the slots [begin, end) of a ring: a null reference is all zero bits.
void ClearRequests(OndrelSynchronizationContext::WorkRequest* begin, OndrelSynchronizationContext::WorkRequest* end)
{
    static_assert(std::is_trivially_copyable_v<OndrelSynchronizationContext::WorkRequest>);
    std::memset(static_cast<void*>(begin), 0, static_cast<size_t>(end - begin) * sizeof(*begin));
}
} // namespace

// Holds the queue's lock for its scope. Its holders only move a few references (or grow the
// ring), so a thread that finds it taken spins briefly, then yields. Leaving stores the queue's
// length, which also frees the lock; it is left also when the holder throws (a ring that fails
// to grow).
class OndrelSynchronizationContext::QueueLock
{
public:
    explicit QueueLock(OndrelSynchronizationContext& context) : m_Context(context)
    {
        std::atomic_ref<int32_t> word(m_Context.m_QueuedCount);
        int32_t seen = word.load(std::memory_order_relaxed);
        for (int spins = 0;;)
        {
            if ((seen & kQueueLocked) == 0)
            {
                if (word.compare_exchange_weak(seen, seen | kQueueLocked, std::memory_order_acquire, std::memory_order_relaxed))
                    return;
                continue;
            }
            if (++spins == kSpinsBeforeYield)
            {
                std::this_thread::yield();
                spins = 0;
            }
            seen = word.load(std::memory_order_relaxed);
        }
    }
    ~QueueLock()
    {
        std::atomic_ref<int32_t>(m_Context.m_QueuedCount).store(m_Context.m_AsyncWorkQueue->_size, std::memory_order_release);
    }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;

private:
    static constexpr int kSpinsBeforeYield = 64;
    OndrelSynchronizationContext& m_Context;
};

void OndrelSynchronizationContext::WorkRequest::Invoke()
{
    InvokeAndSignal(m_DelegateCallback, m_DelegateState, m_WaitHandle);
}

void OndrelSynchronizationContext::ctor()
{
    m_AsyncWorkQueue = mr::New<WorkQueue>(kInitialQueueCapacity);
    m_MainThreadID = mr::CurrentManagedThreadId();
    Base::ctor();
}

void OndrelSynchronizationContext::Enqueue(const WorkRequest& request)
{
    QueueLock lock(*this);
    m_AsyncWorkQueue->Enqueue(request);
}

void OndrelSynchronizationContext::Post(SyncCallbackRef d, mr::Ref<mr::Object> state)
{
    CheckSyncCallback(d);
    Enqueue(WorkRequest{d, state, nullptr});
}

void OndrelSynchronizationContext::Send(SyncCallbackRef d, mr::Ref<mr::Object> state)
{
    CheckSyncCallback(d);
    if (mr::CurrentManagedThreadId() == m_MainThreadID)
    {
        d->Invoke(state);
        return;
    }
    mr::Ref<System::Threading::ManualResetEvent> done = mr::New<System::Threading::ManualResetEvent>(false);
    Enqueue(WorkRequest{d, state, done});
    done->WaitOne();
}

void OndrelSynchronizationContext::Requeue(mr::Array<WorkRequest> ring, int32_t slot, int32_t count)
{
    QueueLock lock(*this);
    // Work queued while the pass ran stays behind the requests that were taken before it.
    mr::Array<WorkRequest> later = m_AsyncWorkQueue->ToArray();
    m_AsyncWorkQueue->Clear();
    const int32_t capacity = ring.get_Length();
    WorkRequest* items = ring.Data();
    for (int32_t i = 0; i < count; ++i)
    {
        m_AsyncWorkQueue->Enqueue(items[slot]);
        items[slot] = WorkRequest{};
        slot = slot + 1 == capacity ? 0 : slot + 1;
    }
    for (int32_t i = 0; i < later.get_Length(); ++i)
        m_AsyncWorkQueue->Enqueue(later[i]);
}

void OndrelSynchronizationContext::Exec()
{
    // The queued requests are taken by swapping the queue's ring for an empty one of the same
    // capacity (the ring emptied by the previous pass), so the lock is held for a few stores
    // whatever the count. A callback that runs Exec again takes no spare and makes its own.
    mr::Array<WorkRequest> spare = m_RunningWork;
    m_RunningWork = mr::Array<WorkRequest>();
    // Work queued by a callback is counted before its Post returns, so it is seen here; work a
    // thread is queueing at this very moment may wait for the next pass.
    while (GetQueuedCount() != 0)
    {
        mr::Array<WorkRequest> ring;
        int32_t head = 0;
        int32_t count = 0;
        {
            QueueLock lock(*this);
            WorkQueue& queue = *m_AsyncWorkQueue;
            count = queue._size;
            if (count == 0)
                break;
            ring = queue._array;
            head = queue._head;
            if (!spare || spare.get_Length() < kInitialQueueCapacity)
                spare = mr::Array<WorkRequest>::New(ring.get_Length() < kInitialQueueCapacity ? kInitialQueueCapacity : ring.get_Length());
            queue._array = spare;
            queue._head = 0;
            queue._tail = 0;
            queue._size = 0;
            ++queue._version;
        }
        spare = mr::Array<WorkRequest>();
        // The taken requests are at most two runs of the ring: from the head to the end of the
        // array, then from its start.
        WorkRequest* const items = ring.Data();
        const int32_t capacity = ring.get_Length();
        int32_t start = head;
        int32_t left = count;
        while (left != 0)
        {
            const int32_t run = left < capacity - start ? left : capacity - start;
            WorkRequest* entry = items + start;
            WorkRequest* const runEnd = entry + run;
            left -= run;
            while (entry != runEnd)
            {
                // The parts are read one by one into locals: a copy of the whole request would
                // go through the stack, and reading it back there in halves stalls on the wide
                // store. The run's slots are cleared together once it is over.
                const SyncCallbackRef callback = entry->m_DelegateCallback;
                const mr::Ref<mr::Object> state = entry->m_DelegateState;
                const mr::Ref<System::Threading::ManualResetEvent> handle = entry->m_WaitHandle;
                ++entry;
                try
                {
                    // Posted work has no sender to release.
                    if (handle.ObjectStart() == nullptr)
                        callback->Invoke(state);
                    else
                        InvokeAndSignal(callback, state, handle);
                }
                catch (...)
                {
                    ClearRequests(items + start, entry);
                    const int32_t next = static_cast<int32_t>(entry - items);
                    Requeue(ring, next == capacity ? 0 : next, static_cast<int32_t>(runEnd - entry) + left);
                    m_RunningWork = ring;
                    throw;
                }
            }
            ClearRequests(items + start, runEnd);
            start = 0;
        }
        // Every slot of the ring is empty again: it is the next swap's spare.
        spare = ring;
    }
    m_RunningWork = spare;
}

void OndrelSynchronizationContext::InitializeSynchronizationContext()
{
    if (System::Threading::SynchronizationContext::get_Current().ObjectStart() == nullptr)
        System::Threading::SynchronizationContext::SetSynchronizationContext(mr::New<OndrelSynchronizationContext>());
}

void OndrelSynchronizationContext::ExecuteTasks()
{
    mr::Ref<System::Threading::SynchronizationContext> current = System::Threading::SynchronizationContext::get_Current();
    if (current.ObjectStart() != nullptr && current->GetClass() == mr::ClassOf<OndrelSynchronizationContext>())
        mr::Ref<OndrelSynchronizationContext>::FromObject(current.ObjectStart())->Exec();
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::OndrelSynchronizationContext::WorkRequest, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "WorkRequest");
    MR_FIELD(c, m_DelegateCallback, mr::Private);
    MR_FIELD(c, m_DelegateState, mr::Private);
    MR_FIELD(c, m_WaitHandle, mr::Private);
    MR_METHOD(c, Invoke, mr::Public);
}

MR_DESCRIBE(OndrelEngine::OndrelSynchronizationContext, c)
{
    using OndrelEngine::OndrelSynchronizationContext;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "OndrelSynchronizationContext")
        .Nested<OndrelSynchronizationContext::WorkRequest>();
    MR_FIELD(c, m_AsyncWorkQueue, mr::Private);
    MR_FIELD(c, m_MainThreadID, mr::Private);
    MR_FIELD(c, m_RunningWork, mr::Private);
    MR_FIELD(c, m_QueuedCount, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Post, mr::Public).Virtual();
    MR_METHOD(c, Send, mr::Public).Virtual();
    MR_METHOD(c, Exec, mr::Private);
    MR_STATIC_METHOD(c, InitializeSynchronizationContext, mr::Private);
    MR_STATIC_METHOD(c, ExecuteTasks, mr::Private);
}
