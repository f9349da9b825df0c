#include "Platform/ManagedRuntime/Monitor.h"

#include "Platform/ManagedRuntime/Corlib/WaitHandle.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace mr {

namespace {

constexpr uint32_t kMonitorStripeBits = 8;
constexpr uint32_t kMonitorStripeCount = 1u << kMonitorStripeBits;
constexpr int kMonitorSpinsBeforeYield = 64;

// The thin word of a stripe names the one monitor of the stripe held without a record: the
// object's address >> 4 in bits 20..63 and its owner's thin id in bits 1..19; 0 when none is.
// It is set by a compare-and-swap from 0 and cleared by its owner's store, no one else
// writing it, so an uncontended enter is one compare-and-swap and its exit a plain store.
constexpr uint32_t kMonitorThinIdBits = 19;
constexpr uint32_t kMonitorLastThinId = (1u << kMonitorThinIdBits) - 1;
constexpr uint32_t kMonitorNoThinId = UINT32_MAX;

// One monitor with a record: one owned while another monitor of its stripe is thin (or taken
// by a thread without a thin id), or one waited for. Records live in uncollectable scanned
// memory and are reused, never freed: m_Object keeps a held object alive, and a late wake-up
// never touches freed memory.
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
    std::atomic<uint64_t> m_Thin{0};
    // Non-zero while the stripe has records (changed under the lock): a thin enter then checks
    // its object has no owned record, and a thin exit wakes the object's waiters.
    std::atomic<uint32_t> m_HasRecords{0};
    uint32_t m_ThinRecursion = 0;    // the thin owner's entries beyond the first (its own field)
    Object* m_ThinObject = nullptr;  // the thin monitor's object, kept alive (its owner's field)
    std::atomic<bool> m_Locked{false};
    MonitorRecord* m_InUse = nullptr;
    MonitorRecord* m_Free = nullptr;
};

// Static storage: scanned by the collector, so m_ThinObject keeps a thin-held object alive.
MonitorStripe g_MonitorStripes[kMonitorStripeCount];

// The owner token of records: one address per thread.
__attribute__((tls_model("initial-exec"))) thread_local char t_MonitorOwnerToken;
// The thread's thin id, 0 until its first enter; ids are never reused, and a thread born after
// they ran out (kMonitorNoThinId) always takes records.
__attribute__((tls_model("initial-exec"))) thread_local uint32_t t_MonitorThinId;
std::atomic<uint32_t> g_MonitorThinIdsGiven{0};

// A thin owner's exit stores its word and then reads m_HasRecords; a thread about to sleep until
// that exit stores m_HasRecords and then reads the word. One of the two must see the other's
// store. With the process registered for expedited membarrier, the sleeper's side makes every
// running thread of the process pass a full barrier, and the exit needs only a compiler
// barrier; without it both sides use sequentially consistent operations. Registered during
// static initialisation, before threads lock monitors.
bool RegisterMonitorBarrier()
{
    long supported = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    return supported > 0 && (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
           syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}
const bool g_MonitorProcessBarrier = RegisterMonitorBarrier();

// Clears a thin word by its owner; true when the stripe has records (o may have waiters).
inline bool ReleaseMonitorThinWord(std::atomic<uint64_t>& thin, const std::atomic<uint32_t>& hasRecords)
{
    if (g_MonitorProcessBarrier) [[likely]] {
        thin.store(0, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return hasRecords.load(std::memory_order_relaxed) != 0;
    }
    thin.store(0, std::memory_order_seq_cst);
    return hasRecords.load(std::memory_order_seq_cst) != 0;
}

// False when the process-wide barrier failed: the sleeper then wakes every millisecond to look
// again (a thin exit may have missed it). A forked child's address space starts unregistered,
// so a refused barrier registers once more.
bool MonitorSleeperBarrier()
{
    if (!g_MonitorProcessBarrier || syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0)
        return true;
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0 &&
           syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
}

uint32_t MonitorThinId()
{
    uint32_t id = t_MonitorThinId;
    if (id == 0) [[unlikely]] {
        uint32_t given = g_MonitorThinIdsGiven.load(std::memory_order_relaxed);
        while (given < kMonitorLastThinId &&
               !g_MonitorThinIdsGiven.compare_exchange_weak(given, given + 1, std::memory_order_relaxed)) {
        }
        id = given < kMonitorLastThinId ? given + 1 : kMonitorNoThinId;
        t_MonitorThinId = id;
    }
    return id;
}

// The thin word this thread would hold for o; 0 when o's monitor can only have a record (an
// address the word cannot hold, or no thin id).
uint64_t MonitorThinWord(const Object* o)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(o);
    const uint32_t id = MonitorThinId();
    if ((address & 15) != 0 || (address >> 48) != 0 || id == kMonitorNoThinId)
        return 0;
    return (static_cast<uint64_t>(address >> 4) << (kMonitorThinIdBits + 1)) | (static_cast<uint64_t>(id) << 1);
}

bool MonitorThinWordNames(uint64_t word, const Object* o)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(o);
    return word != 0 && (address & 15) == 0 && (word >> (kMonitorThinIdBits + 1)) == (address >> 4);
}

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
    if (!s.m_InUse)
        s.m_HasRecords.store(1, std::memory_order_seq_cst);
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
    if (!s.m_InUse)  // a release: a thin enter that reads it takes over from the record's owner
        s.m_HasRecords.store(0, std::memory_order_release);
}

void WakeMonitorWaiters(MonitorRecord* r)
{
    {
        std::lock_guard lock(r->m_WaitMutex);
        r->m_Releases.fetch_add(1);
    }
    r->m_Released.notify_all();
}

// Under the stripe lock, for a thin enter that found records in the stripe: keeps the thin
// monitor unless o's record is owned (taken before the enter's word was visible); then the word
// is given up and false returned.
bool KeepMonitorThin(MonitorStripe& s, Object* o)
{
    MonitorRecord* r = FindMonitorRecord(s, o);
    if (!r || !r->m_Owner) {
        s.m_ThinObject = o;
        return true;
    }
    s.m_Thin.store(0, std::memory_order_seq_cst);
    return false;
}

// Enter with a deadline (none when timeoutMs is -1); false when it passed.
bool EnterMonitor(Object* o, int32_t timeoutMs)
{
    MonitorStripe& s = MonitorStripeOf(o);
    const uint64_t mine = MonitorThinWord(o);
    bool thinGivenUp = false;
    if (mine) {
        uint64_t w = s.m_Thin.load(std::memory_order_relaxed);
        if (w == 0 && s.m_Thin.compare_exchange_strong(w, mine, std::memory_order_seq_cst, std::memory_order_relaxed)) {
            if (s.m_HasRecords.load(std::memory_order_seq_cst) == 0) [[likely]] {
                s.m_ThinObject = o;
                return true;
            }
            MonitorStripeGuard guard(s);
            if (KeepMonitorThin(s, o))
                return true;
            thinGivenUp = true;
        } else if (w == mine) {
            ++s.m_ThinRecursion;
            return true;
        }
    }

    const void* self = &t_MonitorOwnerToken;
    MonitorStripeGuard guard(s);
    MonitorRecord* r = nullptr;  // o's record, once it is needed
    bool waiting = false, timedOut = false;
    std::chrono::steady_clock::time_point deadline;
    for (;;) {
        if (!r) {
            uint64_t w = s.m_Thin.load(std::memory_order_seq_cst);
            if (w == 0 && mine && !thinGivenUp && !s.m_InUse) {
                // Nothing of the stripe is held by a record or waited for.
                if (s.m_Thin.compare_exchange_strong(w, mine, std::memory_order_seq_cst)) {
                    s.m_ThinObject = o;
                    return true;
                }
                continue;
            }
            r = FindMonitorRecord(s, o);
            if (!r) {
                r = TakeMonitorRecord(s, o);
                if (!r) {
                    guard.Release();
                    ThrowOutOfMemory();
                }
            }
        }
        // Read after m_HasRecords was set: a thin enter of o not seen here sees the records and
        // defers to an owned record (KeepMonitorThin), so while the record is owned a word naming
        // o is only such an enter's passing claim.
        const bool thinHeld = MonitorThinWordNames(s.m_Thin.load(std::memory_order_seq_cst), o);
        if (r->m_Owner == self || (!r->m_Owner && !thinHeld)) {
            if (waiting)
                --r->m_Waiters;
            r->m_Owner = self;
            ++r->m_Recursion;
            return true;
        }
        if (timeoutMs == 0 || timedOut) {
            if (waiting)
                --r->m_Waiters;
            if (!r->m_Owner && r->m_Waiters == 0)
                FreeMonitorRecord(s, r);  // waited for a thin owner, which leaves no one to free it
            return false;
        }
        if (!waiting) {
            waiting = true;
            ++r->m_Waiters;
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        }
        uint64_t seen = r->m_Releases.load();
        bool poll = false;
        if (!r->m_Owner) {
            // The thin owner's exit has no fence of its own (ReleaseMonitorThinWord): after this
            // either it sees m_HasRecords and wakes o's waiters, or its exit is seen here.
            poll = !MonitorSleeperBarrier();
            if (!MonitorThinWordNames(s.m_Thin.load(std::memory_order_seq_cst), o))
                continue;
        }
        guard.Release();
        {
            std::unique_lock lock(r->m_WaitMutex);
            auto released = [&] { return r->m_Releases.load() != seen; };
            auto until = deadline;
            if (poll) {
                auto slice = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
                if (timeoutMs < 0 || slice < deadline)
                    until = slice;
            }
            if (timeoutMs < 0 && !poll)
                r->m_Released.wait(lock, released);
            else if (!r->m_Released.wait_until(lock, until, released))
                timedOut = until == deadline;
        }
        guard.Acquire();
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
    const uint64_t mine = MonitorThinWord(o);
    if (mine && s.m_Thin.load(std::memory_order_relaxed) == mine) {
        if (s.m_ThinRecursion > 0) {
            --s.m_ThinRecursion;
            return true;
        }
        s.m_ThinObject = nullptr;
        if (!ReleaseMonitorThinWord(s.m_Thin, s.m_HasRecords)) [[likely]]
            return true;
        {
            MonitorStripeGuard guard(s);
            wake = FindMonitorRecord(s, o);
            if (wake && wake->m_Waiters == 0)
                wake = nullptr;
        }
        if (wake)
            WakeMonitorWaiters(wake);
        return true;
    }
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
    if (wake)
        WakeMonitorWaiters(wake);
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

bool Monitor::ShareSideTableWord(Ref<Object> a, Ref<Object> b)
{
    return &MonitorStripeOf(a.ObjectStart()) == &MonitorStripeOf(b.ObjectStart());
}

void Monitor::ExitOwned(Object* obj) noexcept
{
    if (obj)
        ExitMonitor(obj);
}

}  // namespace mr
