#include "Platform/ManagedRuntime/Monitor.h"

#include "Platform/ManagedRuntime/Corlib/WaitHandle.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace mr {

namespace {

constexpr uint32_t kMonitorStripeBits = 6;
constexpr uint32_t kMonitorStripeCount = 1u << kMonitorStripeBits;
constexpr int kMonitorSpinsBeforeYield = 64;

// One monitor in use. Records live in uncollectable scanned memory and are reused, never freed:
// m_Object keeps a held object alive, and a late wake-up never touches freed memory.
struct MonitorRecord {
    Object* m_Object = nullptr;  // null while the record is free
    const void* m_Owner = nullptr;
    uint32_t m_Recursion = 0;
    uint32_t m_Waiters = 0;
    MonitorRecord* m_Next = nullptr;  // in the stripe's list of records in use, or its free list
    std::atomic<uint64_t> m_Releases{0};  // bumped, under m_WaitMutex, when a waited-for monitor is released
    std::mutex m_WaitMutex;
    std::condition_variable m_Released;
};

// A short spin lock guards each stripe's lists: its critical sections are a few loads and stores.
struct alignas(64) MonitorStripe {
    std::atomic<bool> m_Locked{false};
    MonitorRecord* m_InUse = nullptr;
    MonitorRecord* m_Free = nullptr;
};

MonitorStripe g_MonitorStripes[kMonitorStripeCount];

// The owner token: one address per thread.
__attribute__((tls_model("initial-exec"))) thread_local char t_MonitorOwnerToken;

MonitorStripe& MonitorStripeOf(const Object* o)
{
    uint64_t h = (reinterpret_cast<uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull;
    return g_MonitorStripes[h >> (64 - kMonitorStripeBits)];
}

class MonitorStripeGuard {
public:
    explicit MonitorStripeGuard(MonitorStripe& s) : m_Stripe(s) { Acquire(); }
    ~MonitorStripeGuard()
    {
        if (m_Held)
            Release();
    }
    void Acquire()
    {
        int spins = 0;
        while (m_Stripe.m_Locked.exchange(true, std::memory_order_acquire)) {
            while (m_Stripe.m_Locked.load(std::memory_order_relaxed)) {
                if (++spins >= kMonitorSpinsBeforeYield) {
                    std::this_thread::yield();
                    spins = 0;
                }
            }
        }
        m_Held = true;
    }
    void Release()
    {
        m_Stripe.m_Locked.store(false, std::memory_order_release);
        m_Held = false;
    }

private:
    MonitorStripe& m_Stripe;
    bool m_Held = false;
};

MonitorRecord* FindMonitorRecord(MonitorStripe& s, const Object* o)
{
    for (MonitorRecord* r = s.m_InUse; r; r = r->m_Next)
        if (r->m_Object == o)
            return r;
    return nullptr;
}

MonitorRecord* TakeMonitorRecord(MonitorStripe& s, Object* o)
{
    MonitorRecord* r = s.m_Free;
    if (r) {
        s.m_Free = r->m_Next;
    } else {
        void* memory = GcHeap::AllocateUncollectable(sizeof(MonitorRecord));
        if (!memory)
            return nullptr;
        r = ::new (memory) MonitorRecord;
    }
    r->m_Object = o;
    r->m_Next = s.m_InUse;
    s.m_InUse = r;
    return r;
}

void FreeMonitorRecord(MonitorStripe& s, MonitorRecord* r)
{
    for (MonitorRecord** link = &s.m_InUse; *link; link = &(*link)->m_Next)
        if (*link == r) {
            *link = r->m_Next;
            break;
        }
    r->m_Object = nullptr;
    r->m_Next = s.m_Free;
    s.m_Free = r;
}

// Enter with a deadline (none when timeoutMs is -1); false when it passed.
bool EnterMonitor(Object* o, int32_t timeoutMs)
{
    const void* self = &t_MonitorOwnerToken;
    MonitorStripe& s = MonitorStripeOf(o);
    MonitorStripeGuard guard(s);
    MonitorRecord* r = FindMonitorRecord(s, o);
    if (!r) {
        r = TakeMonitorRecord(s, o);
        if (!r) {
            guard.Release();
            ThrowOutOfMemory();
        }
    }
    if (!r->m_Owner || r->m_Owner == self) {
        r->m_Owner = self;
        ++r->m_Recursion;
        return true;
    }
    if (timeoutMs == 0)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    ++r->m_Waiters;
    for (;;) {
        uint64_t seen = r->m_Releases.load();
        guard.Release();
        bool timedOut = false;
        {
            std::unique_lock lock(r->m_WaitMutex);
            auto released = [&] { return r->m_Releases.load() != seen; };
            if (timeoutMs < 0)
                r->m_Released.wait(lock, released);
            else
                timedOut = !r->m_Released.wait_until(lock, deadline, released);
        }
        guard.Acquire();
        if (!r->m_Owner) {
            --r->m_Waiters;
            r->m_Owner = self;
            r->m_Recursion = 1;
            return true;
        }
        if (timedOut) {
            --r->m_Waiters;  // the owner frees the record when it leaves
            return false;
        }
    }
}

[[noreturn]] void ThrowMonitorNotOwned()
{
    Throw<System::Threading::SynchronizationLockException>(
        String::FromUtf8("Object synchronization method was called from an unsynchronized block of code."));
}

// Leaves once; false when this thread does not own the monitor.
bool ExitMonitor(Object* o)
{
    MonitorStripe& s = MonitorStripeOf(o);
    MonitorRecord* wake = nullptr;
    {
        MonitorStripeGuard guard(s);
        MonitorRecord* r = FindMonitorRecord(s, o);
        if (!r || r->m_Owner != &t_MonitorOwnerToken)
            return false;
        if (--r->m_Recursion > 0)
            return true;
        r->m_Owner = nullptr;
        if (r->m_Waiters == 0)
            FreeMonitorRecord(s, r);
        else
            wake = r;
    }
    if (wake) {
        {
            std::lock_guard lock(wake->m_WaitMutex);
            wake->m_Releases.fetch_add(1);
        }
        wake->m_Released.notify_all();
    }
    return true;
}

void CheckMonitorObject(Object* o)
{
    if (!o)
        Throw<System::ArgumentNullException>(String::FromUtf8("obj"));
}

}  // namespace

void Monitor::Enter(Ref<Object> obj)
{
    CheckMonitorObject(obj.ObjectStart());
    EnterMonitor(obj.ObjectStart(), -1);
}

void Monitor::Exit(Ref<Object> obj)
{
    CheckMonitorObject(obj.ObjectStart());
    if (!ExitMonitor(obj.ObjectStart()))
        ThrowMonitorNotOwned();
}

bool Monitor::TryEnter(Ref<Object> obj, int32_t millisecondsTimeout)
{
    CheckMonitorObject(obj.ObjectStart());
    CheckTimeout(millisecondsTimeout, "millisecondsTimeout");
    return EnterMonitor(obj.ObjectStart(), millisecondsTimeout);
}

size_t Monitor::RecordCount()
{
    size_t count = 0;
    for (MonitorStripe& s : g_MonitorStripes) {
        MonitorStripeGuard guard(s);
        for (MonitorRecord* r = s.m_InUse; r; r = r->m_Next)
            ++count;
    }
    return count;
}

void Monitor::ExitOwned(Object* obj) noexcept
{
    if (obj)
        ExitMonitor(obj);
}

}  // namespace mr
