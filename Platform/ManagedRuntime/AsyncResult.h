// The record of an asynchronous delegate call (BeginInvoke): what to call, with what, and the
// outcome once a pool worker has run it. Made on the calling thread, completed on a worker;
// its fields change only through the delegate services, under the ordering of `completed`.
#pragma once

#include "Platform/ManagedRuntime/Corlib/WaitHandle.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace System::Runtime::Remoting::Messaging {

class AsyncResult : public mr::Object, public IAsyncResult {
    MR_CLASS(AsyncResult, mr::Object)
public:
    mr::Ref<Delegate> asyncDelegate;
    mr::Array<mr::Ref<mr::Object>> arguments;  // boxed; dropped once the call ran
    mr::Ref<AsyncCallback> callback;
    mr::Ref<mr::Object> asyncState;
    mr::Ref<mr::Object> returnValue;  // boxed
    mr::Ref<mr::Object> exception;    // what the call threw, or null
    mr::Ref<Threading::ManualResetEvent> waitHandle;
    mr::IntPtr invoker;               // mr::AsyncInvoker
    int32_t completed;
    int32_t endInvokeCalled;

    bool get_IsCompleted() override;
    mr::Ref<mr::Object> get_AsyncState() override { return asyncState; }
    mr::Ref<Threading::WaitHandle> get_AsyncWaitHandle() override { return waitHandle; }
    mr::Ref<Delegate> get_AsyncDelegate() { return asyncDelegate; }
};

}  // namespace System::Runtime::Remoting::Messaging
