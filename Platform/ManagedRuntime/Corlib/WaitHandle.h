// Wait handles, as far as asynchronous delegate calls need them: System.Threading.WaitHandle
// (WaitOne) and ManualResetEvent (Set, Reset). Any attached thread may wait and signal.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace System::Threading {

class WaitHandle : public mr::Object {
    MR_CLASS(WaitHandle, mr::Object)
public:
    int32_t signaled;  // 1 while set

    // Waits until signalled; false when the timeout (milliseconds, -1 for none) passed first.
    // A negative timeout other than -1 throws ArgumentOutOfRangeException.
    virtual bool WaitOne(int32_t millisecondsTimeout);
    virtual bool WaitOne() { return WaitOne(-1); }

protected:
    void SetSignaled(bool on);
};

class ManualResetEvent : public WaitHandle {
    MR_CLASS(ManualResetEvent, WaitHandle)
public:
    void ctor(bool initialState);
    bool Set();    // releases every waiter, and later ones, until Reset
    bool Reset();
};

}  // namespace System::Threading

namespace mr {
// ArgumentOutOfRangeException unless the timeout is -1 or not negative.
void CheckTimeout(int32_t millisecondsTimeout, const char* parameterName);
}
