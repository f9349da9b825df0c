/*
 * Implements waiting on and signalling of events over one mutex and condition variable shared by
 * the whole process. WaitOne first tries to take a handle's signal without the lock and parks on
 * the shared condition variable only if that fails. Set and Reset both go through SetSignaled,
 * which changes the flag under the lock and, when setting, wakes the parked threads so that each
 * retests its own handle. The MR_DESCRIBE blocks register the types and their members with the
 * managed runtime.
 */
#include "Platform/ManagedRuntime/Corlib/WaitHandle.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using mr::kCorlibImageName;

MR_DESCRIBE_ENUM(System::Threading::EventResetMode, c)
{
    using M = System::Threading::EventResetMode;
    c.Name(kCorlibImageName, "System.Threading", "EventResetMode");
    c.Value("AutoReset", M::AutoReset).Value("ManualReset", M::ManualReset);
}

MR_DESCRIBE(System::Threading::WaitHandle, c)
{
    c.Name(kCorlibImageName, "System.Threading", "WaitHandle");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.Implements<System::IDisposable>();
    MR_FIELD(c, signaled, mr::Private);
    MR_FIELD(c, autoReset, mr::Private);
    MR_FIELD(c, disposed, mr::Private);
    // Overloaded names need the signature form, since the name alone would not say which function
    // is meant.
    MR_METHOD_SIG(c, WaitOne, mr::Public, bool()).Virtual();
    MR_METHOD_SIG(c, WaitOne, mr::Public, bool(int32_t)).Virtual();
    MR_METHOD_SIG(c, Dispose, mr::Public, void());
    MR_METHOD_SIG(c, Dispose, mr::Protected, void(bool)).Virtual();
    MR_METHOD(c, Close, mr::Public).Virtual();
}

MR_DESCRIBE(System::Threading::EventWaitHandle, c)
{
    c.Name(kCorlibImageName, "System.Threading", "EventWaitHandle");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Set, mr::Public);
    MR_METHOD(c, Reset, mr::Public);
}

MR_DESCRIBE(System::Threading::ManualResetEvent, c)
{
    c.Name(kCorlibImageName, "System.Threading", "ManualResetEvent").Sealed();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(System::Threading::AutoResetEvent, c)
{
    c.Name(kCorlibImageName, "System.Threading", "AutoResetEvent").Sealed();
    MR_CTOR(c, ctor);
}

namespace {

// One waiting place for every handle: signals are rare, and a handle then needs no native state.
struct WaitHandleParking {
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
};

// Allocated once and not deleted, so a thread that still waits while static destructors run at
// exit does not find a destroyed mutex.
WaitHandleParking& WaitHandleParkingLot()
{
    static WaitHandleParking* parking = new WaitHandleParking;
    return *parking;
}

}  // namespace

namespace mr {

void CheckTimeout(int32_t millisecondsTimeout, const char* parameterName)
{
    // -1 passes as the wait without a limit; -2 throws.
    if (millisecondsTimeout < -1)
        Throw<System::ArgumentOutOfRangeException>(String::FromUtf8(parameterName),
                                                    String::FromUtf8("Number must be either non-negative or -1."));
}

}  // namespace mr

namespace System::Threading {

void WaitHandle::CheckNotDisposed()
{
    if (std::atomic_ref<int32_t>(disposed).load())
        mr::Throw<ObjectDisposedException>(mr::String(), mr::String::FromUtf8("Safe handle has been closed"));
}

bool WaitHandle::WaitOne(int32_t millisecondsTimeout)
{
    mr::CheckTimeout(millisecondsTimeout, "millisecondsTimeout");
    CheckNotDisposed();
    std::atomic_ref<int32_t> flag(signaled);
    const bool consume = autoReset != 0;
    // A set handle is taken without the lock: an auto-reset one by turning its signal off.
    auto take = [&] {
        if (!consume)
            return flag.load() != 0;
        // When several threads find the signal at 1, the exchange lets one turn it to 0 and return
        // true; the others get false. The strong form does not fail spuriously, which matters when
        // a zero timeout allows a single try.
        int32_t expected = 1;
        return flag.compare_exchange_strong(expected, 0);
    };
    if (take())
        return true;
    if (millisecondsTimeout == 0)
        return false;
    WaitHandleParking& p = WaitHandleParkingLot();
    std::unique_lock lock(p.m_Mutex);
    if (millisecondsTimeout < 0) {
        // The predicate runs under the lock before sleeping and after each wake-up, so a spurious
        // wake-up or another handle's signal just sends the thread back to sleep.
        p.m_Changed.wait(lock, take);
        return true;
    }
    // The result is that of a last call to take, so a signal present when the time runs out is
    // still consumed and reported as true.
    return p.m_Changed.wait_for(lock, std::chrono::milliseconds(millisecondsTimeout), take);
}

void WaitHandle::SetSignaled(bool on)
{
    CheckNotDisposed();
    WaitHandleParking& p = WaitHandleParkingLot();
    {
        // Storing under the mutex closes the gap between a waiter's failed test and its sleep:
        // without it, a signal set in that gap would be notified too early and missed.
        std::lock_guard lock(p.m_Mutex);
        std::atomic_ref<int32_t>(signaled).store(on ? 1 : 0);
    }
    // Even an auto-reset event wakes everyone, because waiters of other handles sleep on the same
    // condition variable: notify_one might wake one of those and leave the right thread asleep.
    if (on)
        p.m_Changed.notify_all();
}

void WaitHandle::Dispose(bool)
{
    // Only marks the handle, as there is no native object to release. Repeated calls store the
    // same 1, and later WaitOne, Set and Reset calls throw from CheckNotDisposed.
    std::atomic_ref<int32_t>(disposed).store(1);
}

void EventWaitHandle::ctor(bool initialState, EventResetMode mode)
{
    Base::ctor();
    // Any integer can be cast to the enumeration, so a value such as 2 has to be refused here.
    if (mode != EventResetMode::AutoReset && mode != EventResetMode::ManualReset)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Value of flags is invalid."), mr::String::FromUtf8("mode"));
    signaled = initialState ? 1 : 0;
    autoReset = mode == EventResetMode::AutoReset ? 1 : 0;
}

bool EventWaitHandle::Set()
{
    SetSignaled(true);
    return true;
}

bool EventWaitHandle::Reset()
{
    SetSignaled(false);
    return true;
}

}  // namespace System::Threading
