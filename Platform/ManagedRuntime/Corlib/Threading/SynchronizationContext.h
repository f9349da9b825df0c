// System.Threading.SynchronizationContext: where asynchronous code continues. Each attached
// thread has its own current context (null until one is set). The base class posts work to
// the runtime's worker pool and sends it by running it at once on the calling thread; a
// subclass that runs work on one thread must likewise run a Send made on that thread inline,
// or it would wait for itself. Any attached thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace System::Threading {

class SendOrPostCallback : public mr::Delegate<void(mr::Ref<mr::Object>)> {
    MR_CLASS(SendOrPostCallback, MulticastDelegate)
};

class SynchronizationContext : public mr::Object {
    MR_CLASS(SynchronizationContext, mr::Object)
public:
    void ctor() { Base::ctor(); }

    // The calling thread's context; null until set (and on an unattached thread).
    static mr::Ref<SynchronizationContext> get_Current();
    // Makes the context (null allowed) the calling thread's current one.
    static void SetSynchronizationContext(mr::Ref<SynchronizationContext> context);

    // Queues d(state) on the worker pool; null d: ArgumentNullException.
    virtual void Post(mr::Ref<SendOrPostCallback> d, mr::Ref<mr::Object> state);
    // Runs d(state) now, on this thread; its exception reaches the caller.
    virtual void Send(mr::Ref<SendOrPostCallback> d, mr::Ref<mr::Object> state);
    virtual mr::Ref<SynchronizationContext> CreateCopy();
};

}  // namespace System::Threading
