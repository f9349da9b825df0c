// Wait handles: System.Threading.WaitHandle (WaitOne, with or without a timeout; Dispose),
// EventWaitHandle with its two reset modes, ManualResetEvent (a set event releases every waiter
// until Reset) and AutoResetEvent (a set event releases one waiter and resets). A wait blocks only
// the waiting thread: collections and other threads go on. Any attached thread may wait and signal.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace System::Threading {

enum class EventResetMode : int32_t { AutoReset = 0, ManualReset = 1 };

class WaitHandle : public mr::Object, public IDisposable {
    MR_CLASS(WaitHandle, mr::Object)
public:
    static constexpr int32_t WaitTimeout = 258;

    int32_t signaled;   // 1 while set
    int32_t autoReset;  // 1: a successful wait consumes the signal
    int32_t disposed;

    // Waits until signalled; false when the timeout (milliseconds, -1 for none) passed first.
    // A negative timeout other than -1 throws ArgumentOutOfRangeException; a disposed handle
    // ObjectDisposedException.
    virtual bool WaitOne(int32_t millisecondsTimeout);
    virtual bool WaitOne() { return WaitOne(-1); }
    void Dispose() override { Dispose(true); }
    virtual void Close() { Dispose(true); }
    virtual void Dispose(bool disposing);

protected:
    void SetSignaled(bool on);
    void CheckNotDisposed();
};

class EventWaitHandle : public WaitHandle {
    MR_CLASS(EventWaitHandle, WaitHandle)
public:
    void ctor(bool initialState, EventResetMode mode);  // a mode outside the enumeration: ArgumentException
    bool Set();
    bool Reset();
};

class ManualResetEvent : public EventWaitHandle {
    MR_CLASS(ManualResetEvent, EventWaitHandle)
public:
    void ctor(bool initialState) { Base::ctor(initialState, EventResetMode::ManualReset); }
};

class AutoResetEvent : public EventWaitHandle {
    MR_CLASS(AutoResetEvent, EventWaitHandle)
public:
    void ctor(bool initialState) { Base::ctor(initialState, EventResetMode::AutoReset); }
};

}  // namespace System::Threading

namespace mr {
// ArgumentOutOfRangeException unless the timeout is -1 or not negative.
void CheckTimeout(int32_t millisecondsTimeout, const char* parameterName);
}
