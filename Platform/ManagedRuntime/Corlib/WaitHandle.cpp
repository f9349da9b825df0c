#include "Platform/ManagedRuntime/Corlib/WaitHandle.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using mr::kCorlibImageName;

MR_DESCRIBE(System::Threading::WaitHandle, c)
{
    c.Name(kCorlibImageName, "System.Threading", "WaitHandle");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_FIELD(c, signaled, mr::Private);
    MR_METHOD_SIG(c, WaitOne, mr::Public, bool()).Virtual();
    MR_METHOD_SIG(c, WaitOne, mr::Public, bool(int32_t)).Virtual();
}

MR_DESCRIBE(System::Threading::ManualResetEvent, c)
{
    c.Name(kCorlibImageName, "System.Threading", "ManualResetEvent").Sealed();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Set, mr::Public);
    MR_METHOD(c, Reset, mr::Public);
}

namespace {

// One waiting place for every handle: signals are rare, and a handle then needs no native state.
struct WaitHandleParking {
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
};

WaitHandleParking& WaitHandleParkingLot()
{
    static WaitHandleParking* parking = new WaitHandleParking;
    return *parking;
}

}  // namespace

namespace mr {

void CheckTimeout(int32_t millisecondsTimeout, const char* parameterName)
{
    if (millisecondsTimeout < -1)
        Throw<System::ArgumentOutOfRangeException>(String::FromUtf8(parameterName),
                                                    String::FromUtf8("Number must be either non-negative or -1."));
}

}  // namespace mr

namespace System::Threading {

bool WaitHandle::WaitOne(int32_t millisecondsTimeout)
{
    mr::CheckTimeout(millisecondsTimeout, "millisecondsTimeout");
    std::atomic_ref<int32_t> flag(signaled);
    if (flag.load())
        return true;
    WaitHandleParking& p = WaitHandleParkingLot();
    std::unique_lock lock(p.m_Mutex);
    auto isSet = [&] { return flag.load() != 0; };
    if (millisecondsTimeout < 0) {
        p.m_Changed.wait(lock, isSet);
        return true;
    }
    return p.m_Changed.wait_for(lock, std::chrono::milliseconds(millisecondsTimeout), isSet);
}

void WaitHandle::SetSignaled(bool on)
{
    WaitHandleParking& p = WaitHandleParkingLot();
    {
        std::lock_guard lock(p.m_Mutex);
        std::atomic_ref<int32_t>(signaled).store(on ? 1 : 0);
    }
    if (on)
        p.m_Changed.notify_all();
}

void ManualResetEvent::ctor(bool initialState)
{
    Base::ctor();
    signaled = initialState ? 1 : 0;
}

bool ManualResetEvent::Set()
{
    SetSignaled(true);
    return true;
}

bool ManualResetEvent::Reset()
{
    SetSignaled(false);
    return true;
}

}  // namespace System::Threading
