/*
 * Gives each thread a slot for its current context and runs callbacks either through the worker
 * pool or directly. SetSynchronizationContext writes the slot on the calling thread's Thread
 * object and get_Current reads it back. Post packs callback and state for RunPostedCallback, while
 * Send invokes at once.
 */
#include "Platform/ManagedRuntime/Corlib/Threading/SynchronizationContext.h"

#include "Platform/ManagedRuntime/ManagedThreads.h"
#include "Platform/ManagedRuntime/ThreadPool.h"

MR_DESCRIBE_DELEGATE(System::Threading::SendOrPostCallback, c)
{
    c.Name(mr::kCorlibImageName, "System.Threading", "SendOrPostCallback");
}

MR_DESCRIBE(System::Threading::SynchronizationContext, c)
{
    c.Name(mr::kCorlibImageName, "System.Threading", "SynchronizationContext");
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Current);
    MR_STATIC_METHOD(c, SetSynchronizationContext, mr::Public);
    MR_METHOD(c, Post, mr::Public).Virtual();
    MR_METHOD(c, Send, mr::Public).Virtual();
    MR_METHOD(c, CreateCopy, mr::Public).Virtual();
}

namespace {

// A posted call travels to the pool as a two-element array: the callback, then its state.
void RunPostedCallback(mr::Object* pair)
{
    auto items = mr::Array<mr::Ref<mr::Object>>::FromObject(pair);
    auto callback = mr::Cast<System::Threading::SendOrPostCallback>(items[0].Get());
    callback->Invoke(items[1].Get());
}

}  // namespace

namespace System::Threading {

mr::Ref<SynchronizationContext> SynchronizationContext::get_Current()
{
    // Read every frame by the engine: the thread object straight from the thread-local.
    mr::Object* thread = mr::CurrentThreadObject();
    if (!thread)
        return nullptr;
    return mr::Ref<SynchronizationContext>::FromObject(static_cast<Thread*>(thread)->synchronizationContext.ObjectStart());
}

void SynchronizationContext::SetSynchronizationContext(mr::Ref<SynchronizationContext> context)
{
    mr::Ref<Thread> thread = Thread::get_CurrentThread();
    // Setting throws on an unattached thread, where reading just yields null.
    if (!thread)
        mr::Throw<InvalidOperationException>(mr::String::FromUtf8("The calling thread is not attached to the runtime."));
    thread->synchronizationContext = mr::Ref<mr::Object>(context);
}

void SynchronizationContext::Post(mr::Ref<SendOrPostCallback> d, mr::Ref<mr::Object> state)
{
    if (!d)
        mr::Throw(mr::CreateArgumentNullException("d"));
    // The queue call carries a single object, so both values share one array.
    auto pair = mr::Array<mr::Ref<mr::Object>>::New(2);
    pair[0] = mr::Ref<mr::Object>(d);
    pair[1] = state;
    mr::ThreadPool::Global().Queue(&RunPostedCallback, pair.ObjectStart());
}

void SynchronizationContext::Send(mr::Ref<SendOrPostCallback> d, mr::Ref<mr::Object> state)
{
    if (!d)
        mr::Throw(mr::CreateArgumentNullException("d"));
    d->Invoke(state);
}

// Creates a plain base context whatever the actual type, so a subclass that must keep its
// behaviour has to override this.
mr::Ref<SynchronizationContext> SynchronizationContext::CreateCopy()
{
    return mr::New<SynchronizationContext>();
}

}  // namespace System::Threading
