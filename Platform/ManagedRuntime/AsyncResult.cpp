/*
 * Carries a delegate call to a pool worker and its outcome back to the caller. BeginDelegateCall
 * fills a record and queues it; the worker stores a value or an exception, marks completion,
 * signals the wait handle and runs the callback. EndDelegateCall waits on that handle, then
 * returns the value or throws the exception on its own thread.
 */
#include "Platform/ManagedRuntime/AsyncResult.h"

#include "Platform/ManagedRuntime/ThreadPool.h"

#include <atomic>
#include <new>

using mr::kCorlibImageName;
using System::Runtime::Remoting::Messaging::AsyncResult;

MR_DESCRIBE(AsyncResult, c)
{
    c.Name(kCorlibImageName, "System.Runtime.Remoting.Messaging", "AsyncResult").Implements<System::IAsyncResult>();
    MR_FIELD(c, asyncDelegate, mr::Private);
    MR_FIELD(c, arguments, mr::Private);
    MR_FIELD(c, callback, mr::Private);
    MR_FIELD(c, asyncState, mr::Private);
    MR_FIELD(c, returnValue, mr::Private);
    MR_FIELD(c, exception, mr::Private);
    MR_FIELD(c, waitHandle, mr::Private);
    MR_FIELD(c, invoker, mr::Private);
    MR_FIELD(c, completed, mr::Private);
    MR_FIELD(c, endInvokeCalled, mr::Private);
    MR_PROPERTY_GET(c, IsCompleted);
    MR_PROPERTY_GET(c, AsyncState);
    MR_PROPERTY_GET(c, AsyncWaitHandle);
    MR_PROPERTY_GET(c, AsyncDelegate);
}

namespace System::Runtime::Remoting::Messaging {

// Pairs with the worker's atomic store: a thread that reads true here also sees the outcome
// written before it.
bool AsyncResult::get_IsCompleted()
{
    return std::atomic_ref<int32_t>(completed).load() != 0;
}

}  // namespace System::Runtime::Remoting::Messaging

namespace mr {

namespace {

// On a pool worker: the call, then completion, then the callback (whose exceptions escape to
// the pool, which raises the unhandled-exception event).
void RunAsyncDelegateCall(Object* state)
{
    auto* r = static_cast<AsyncResult*>(state);
    try {
        auto invoker = reinterpret_cast<AsyncInvoker>(r->invoker.m_Value);
        r->returnValue = Ref<Object>::FromObject(invoker(r->asyncDelegate.get(), r->arguments.get()));
    } catch (const MirrakExceptionWrapper& e) {
        // Kept for EndDelegateCall instead of escaping to the pool.
        r->exception = Ref<Object>::FromObject(e.Object());
    } catch (const std::bad_alloc&) {
        // Turns the C++ exception into a managed one by throwing and catching it here, so the
        // record holds a single kind of failure.
        try {
            ThrowOutOfMemory();
        } catch (const MirrakExceptionWrapper& e) {
            r->exception = Ref<Object>::FromObject(e.Object());
        }
    }
    r->arguments = nullptr;
    // The order matters: outcome, flag, signal, callback. A callback may call EndDelegateCall,
    // which would wait forever if the signal came after it.
    std::atomic_ref<int32_t>(r->completed).store(1);
    r->waitHandle->Set();
    if (r->callback.ObjectStart())
        r->callback->Invoke(Ref<System::IAsyncResult>(r));
}

}  // namespace

Object* BeginDelegateCall(System::Delegate* d, ArrayObject* arguments, AsyncInvoker invoker, Object* callback, Object* state)
{
    // Checked before anything is queued, so a wrong callback type fails on the calling thread and
    // the delegate never runs. Null means no callback.
    if (callback && !callback->GetClass()->IsSubclassOf(ClassOf<System::AsyncCallback>(), false))
        ThrowInvalidCast(callback->GetClass(), ClassOf<System::AsyncCallback>());
    Ref<AsyncResult> r = New<AsyncResult>();
    r->asyncDelegate = Ref<System::Delegate>(d);
    r->arguments = Array<Ref<Object>>(arguments);
    r->callback = Ref<System::AsyncCallback>::FromObject(callback);
    r->asyncState = Ref<Object>::FromObject(state);
    r->invoker.m_Value = reinterpret_cast<intptr_t>(invoker);
    r->waitHandle = New<System::Threading::ManualResetEvent>(false);
    // Comes last because a worker may pick the record up at once and needs every field set.
    ThreadPool::Global().Queue(&RunAsyncDelegateCall, r.ObjectStart());
    return r.ObjectStart();
}

Object* EndDelegateCall(System::Delegate* d, Object* asyncResult)
{
    if (!asyncResult)
        Throw<System::ArgumentNullException>(String::FromUtf8("result"));
    // The class test must come first, as it makes the cast valid. Delegates are compared by
    // identity, so an equal but separate delegate object is refused.
    if (!asyncResult->GetClass()->IsSubclassOf(ClassOf<AsyncResult>(), false) ||
        static_cast<AsyncResult*>(asyncResult)->asyncDelegate.ObjectStart() != d)
        Throw<System::ArgumentException>(String::FromUtf8("The IAsyncResult object provided does not match this delegate."),
                                         String::FromUtf8("result"));
    auto* r = static_cast<AsyncResult*>(asyncResult);
    int32_t expected = 0;
    // The exchange from 0 to 1 lets one caller through, even when two threads race. It follows the
    // argument checks, so a mismatched call does not use up the one permitted end.
    if (!std::atomic_ref<int32_t>(r->endInvokeCalled).compare_exchange_strong(expected, 1))
        Throw<System::InvalidOperationException>(String::FromUtf8("EndInvoke can only be called once for each asynchronous operation."));
    // The event is manual-reset and stays signalled, so this returns at once when the call has
    // already completed.
    r->waitHandle->WaitOne();
    if (Object* exception = r->exception.ObjectStart())
        throw MirrakExceptionWrapper(exception);  // keeps the frames recorded where it was thrown
    return r->returnValue.ObjectStart();
}

}  // namespace mr
