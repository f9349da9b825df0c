// The main-thread synchronization context's queue, the engine's two entry points and the
// descriptions.
#include "Managed/OndrelEngine/CoreModule/OndrelSynchronizationContext.h"

#include "Platform/ManagedRuntime/Enumerator.h"
#include "Platform/ManagedRuntime/Monitor.h"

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
} // namespace

void OndrelSynchronizationContext::WorkRequest::Invoke()
{
    // The waiting sender is released whatever the callback does.
    struct SignalOnExit
    {
        mr::Ref<System::Threading::ManualResetEvent> handle;
        ~SignalOnExit()
        {
            if (handle.ObjectStart() != nullptr)
                handle->Set();
        }
    } signal{m_WaitHandle};
    m_DelegateCallback->Invoke(m_DelegateState);
}

void OndrelSynchronizationContext::ctor()
{
    m_AsyncWorkQueue = mr::New<WorkQueue>(kInitialQueueCapacity);
    m_MainThreadID = mr::CurrentManagedThreadId();
    Base::ctor();
}

void OndrelSynchronizationContext::Enqueue(const WorkRequest& request)
{
    mr::Lock lock(m_AsyncWorkQueue);
    m_AsyncWorkQueue->Enqueue(request);
    std::atomic_ref<int32_t>(m_QueuedCount).fetch_add(1, std::memory_order_release);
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

void OndrelSynchronizationContext::Requeue(mr::Array<WorkRequest> taken, int32_t from, int32_t to)
{
    mr::Lock lock(m_AsyncWorkQueue);
    // Work queued while the pass ran stays behind the requests that were taken before it.
    mr::Array<WorkRequest> later = m_AsyncWorkQueue->ToArray();
    m_AsyncWorkQueue->Clear();
    for (int32_t i = from; i < to; ++i)
        m_AsyncWorkQueue->Enqueue(taken[i]);
    for (int32_t i = 0; i < later.get_Length(); ++i)
        m_AsyncWorkQueue->Enqueue(later[i]);
    std::atomic_ref<int32_t>(m_QueuedCount).fetch_add(to - from, std::memory_order_release);
}

void OndrelSynchronizationContext::Exec()
{
    // A callback that runs Exec again gets an array of its own.
    mr::Array<WorkRequest> taken = m_RunningWork;
    m_RunningWork = mr::Array<WorkRequest>();
    // Work queued by a callback is counted before its Post returns, so it is seen here; work a
    // thread is queueing at this very moment may wait for the next pass.
    while (GetQueuedCount() != 0)
    {
        int32_t count = 0;
        {
            mr::Lock lock(m_AsyncWorkQueue);
            count = m_AsyncWorkQueue->get_Count();
            if (count == 0)
                break;
            if (!taken || taken.get_Length() < count)
                taken = mr::Array<WorkRequest>::New(count < kInitialQueueCapacity ? kInitialQueueCapacity : count);
            for (int32_t i = 0; i < count; ++i)
                taken[i] = m_AsyncWorkQueue->Dequeue();
            std::atomic_ref<int32_t>(m_QueuedCount).fetch_sub(count, std::memory_order_relaxed);
        }
        for (int32_t i = 0; i < count; ++i)
        {
            WorkRequest request = taken[i];
            taken[i] = WorkRequest{};
            try
            {
                request.Invoke();
            }
            catch (...)
            {
                Requeue(taken, i + 1, count);
                for (int32_t j = i + 1; j < count; ++j)
                    taken[j] = WorkRequest{};
                m_RunningWork = taken;
                throw;
            }
        }
    }
    m_RunningWork = taken;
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
