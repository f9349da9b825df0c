/*
 * Wraps POSIX threads, semaphores and the monotonic clock, and remembers the QoS class and
 * priority requested for a thread. A new thread receives its entry, argument and class in a heap
 * block, which a trampoline unpacks before it runs the entry. The class is then kept twice: in a
 * thread-local that the thread reads without a lock, and in a record table, guarded by one mutex,
 * for lookups by handle. Priorities live in that table alone, and queries fall back to the
 * system's scheduling data when no priority is recorded. Joining a thread retires its record.
 */
#include "Platform/Threads/PlatformThreads.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{
namespace
{
    // Records of requested QoS classes and priorities per thread handle. The table is small and
    // fixed; when it is full the oldest record is overwritten (the value is only informational).
    constexpr int kRecordCapacity = 256;
    // The other fields count only while used is true. hasPriority tells a recorded priority of 0
    // from none recorded.
    struct ThreadRecord
    {
        pthread_t handle;
        bool used;
        QoSClass qos;
        int priority;
        bool hasPriority;
    };
    ThreadRecord g_Records[kRecordCapacity];
    int g_NextRecord = 0;
    std::mutex g_RecordMutex;

    // The caller must hold g_RecordMutex, and may use the returned pointer only while holding it,
    // because a slot can be given to another thread later.
    ThreadRecord* FindRecord(pthread_t handle)
    {
        for (ThreadRecord& r : g_Records)
            if (r.used && pthread_equal(r.handle, handle))
                return &r;
        return nullptr;
    }

    // Finds or creates a record, under g_RecordMutex like FindRecord. Slots are handed out in
    // rotation, 255 being followed by 0. A thread whose record is displaced reads back as
    // kQoSUnspecified with no recorded priority.
    ThreadRecord& RecordFor(pthread_t handle)
    {
        if (ThreadRecord* r = FindRecord(handle))
            return *r;
        ThreadRecord& r = g_Records[g_NextRecord];
        g_NextRecord = (g_NextRecord + 1) % kRecordCapacity;
        r = ThreadRecord{handle, true, kQoSUnspecified, 0, false};
        return r;
    }

    // Stays kQoSUnspecified in threads that did not start through StartTrampoline, such as the
    // main thread.
    thread_local QoSClass t_QoS = kQoSUnspecified;

    // Carries three values through the single pointer pthread_create passes on. Once the thread is
    // created the trampoline owns and deletes the block; if creation fails, CreateThread does.
    struct StartBlock
    {
        ThreadEntry entry;
        void* userData;
        QoSClass qos;
    };

    void* StartTrampoline(void* p)
    {
        // The block is copied and freed before the entry runs, because the entry may end the
        // thread without returning here. The class is set first as well, so the entry can query it
        // at once.
        StartBlock block = *static_cast<StartBlock*>(p);
        delete static_cast<StartBlock*>(p);
        t_QoS = block.qos;
        return block.entry(block.userData);
    }
}

int CreateThread(pthread_t* outHandle, size_t stackSize, QoSClass qos, ThreadEntry entry, void* userData)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0)
    {
        // pthread_attr_setstacksize refuses sizes below the minimum, so a small request is raised
        // to it.
        if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN))
            stackSize = static_cast<size_t>(PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attr, stackSize);
        // Cleared before the block is built, so that the thread-local and the record agree.
        qos = kQoSUnspecified;
    }
    StartBlock* block = new StartBlock{entry, userData, qos};
    pthread_t handle;
    // Hold the record lock across creation so that the record exists before the thread is queried.
    std::lock_guard<std::mutex> lock(g_RecordMutex);
    int rc = pthread_create(&handle, &attr, StartTrampoline, block);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        delete block;
        return rc;
    }
    ThreadRecord& r = RecordFor(handle);
    // The system may reuse the handle of a finished thread, in which case RecordFor returns the
    // old record. Overwriting it whole drops the earlier class and priority.
    r = ThreadRecord{handle, true, qos, 0, false};
    *outHandle = handle;
    return 0;
}

QoSClass ThreadQoSClassOf(pthread_t handle)
{
    std::lock_guard<std::mutex> lock(g_RecordMutex);
    ThreadRecord* r = FindRecord(handle);
    return r ? r->qos : kQoSUnspecified;
}

QoSClass CurrentThreadQoSClass()
{
    return t_QoS;
}

int JoinThread(pthread_t handle)
{
    if (pthread_equal(handle, pthread_self()))
        return EDEADLK;
    // Joined without the record lock: the wait lasts until the thread ends, and that thread may
    // need the lock itself to create threads or set priorities.
    int rc = pthread_join(handle, nullptr);
    std::lock_guard<std::mutex> lock(g_RecordMutex);
    if (ThreadRecord* r = FindRecord(handle))
        r->used = false;
    return rc;
}

void SetCurrentThreadName(const char* name)
{
    if (!name)
        return;
    // Linux rejects names longer than 15 bytes plus terminator instead of shortening them, so the
    // cut happens here. strncpy adds no terminator when it fills its limit, hence the explicit
    // one.
    char buffer[kMaxThreadNameLength + 1];
    strncpy(buffer, name, kMaxThreadNameLength);
    buffer[kMaxThreadNameLength] = '\0';
    pthread_setname_np(pthread_self(), buffer);
}

void GetCurrentThreadName(char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return;
    char name[kMaxThreadNameLength + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0)
        name[0] = '\0';
    // A bufferSize of 4 turns "Worker" into "Wor"; a size of 1 yields just the terminator.
    strncpy(buffer, name, bufferSize - 1);
    buffer[bufferSize - 1] = '\0';
}

// The engine's priorities are expressed in the range of the round-robin policy, which is what
// the target platform's default policy reports; threads here keep running under SCHED_OTHER.
int SchedulingPriorityMin()
{
    return sched_get_priority_min(SCHED_RR);
}

int SchedulingPriorityMax()
{
    return sched_get_priority_max(SCHED_RR);
}

// A recorded priority wins over the system's. The inner scope releases the lock before the system
// is asked. With the Linux round-robin range of 1 to 99, an unrecorded SCHED_OTHER thread reports
// 50.
int GetThreadSchedulingPriority(pthread_t handle)
{
    {
        std::lock_guard<std::mutex> lock(g_RecordMutex);
        ThreadRecord* r = FindRecord(handle);
        if (r && r->hasPriority)
            return r->priority;
    }
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(handle, &policy, &param) != 0)
        return 0;
    // SCHED_OTHER reports 0; the default priority of the target's policy is its midpoint.
    if (policy == SCHED_OTHER)
        return (SchedulingPriorityMin() + SchedulingPriorityMax()) / 2;
    return param.sched_priority;
}

void SetThreadSchedulingPriority(pthread_t handle, int priority)
{
    std::lock_guard<std::mutex> lock(g_RecordMutex);
    // Creates a record if there is none, so threads started elsewhere can carry a priority too.
    // Only the record changes; the scheduler is not called.
    ThreadRecord& r = RecordFor(handle);
    r.priority = priority;
    r.hasPriority = true;
}

ThreadID CurrentThreadID()
{
    // This is the pthread handle, not the kernel's thread number, and may be reused after the
    // thread has ended.
    return static_cast<ThreadID>(pthread_self());
}

bool IsOnCurrentThreadStack(const void* address)
{
    // Looked up once per thread: for the main thread the system reads the process's memory map.
    struct StackRange
    {
        uintptr_t low;
        uintptr_t high;
        bool known;
    };
    static thread_local StackRange t_Stack = {0, 0, false};
    // A failed lookup leaves known false, so the next call tries again.
    if (!t_Stack.known)
    {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return false;
        void* low = nullptr;
        size_t size = 0;
        const bool got = pthread_attr_getstack(&attributes, &low, &size) == 0;
        pthread_attr_destroy(&attributes);
        if (!got)
            return false;
        t_Stack = StackRange{reinterpret_cast<uintptr_t>(low), reinterpret_cast<uintptr_t>(low) + size, true};
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    // The range is half open: with low 0x1000 and size 0x2000, 0x2fff is inside and 0x3000 is not.
    return at >= t_Stack.low && at < t_Stack.high;
}

bool TlsCreate(TlsKey* key)
{
    // No destructor is registered, so values still set when a thread exits are not freed by the
    // key.
    return pthread_key_create(key, nullptr) == 0;
}

void TlsDestroy(TlsKey key)
{
    pthread_key_delete(key);
}

void* TlsGet(TlsKey key)
{
    return pthread_getspecific(key);
}

void TlsSet(TlsKey key, void* value)
{
    pthread_setspecific(key, value);
}

uint64_t MonotonicTicks()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

void MonotonicTickRatio(uint64_t* numerator, uint64_t* denominator)
{
    *numerator = 1;
    *denominator = 1;
}

CountingSemaphore::CountingSemaphore()
{
    sem_init(&m_Sem, 0, 0);
}

CountingSemaphore::~CountingSemaphore()
{
    sem_destroy(&m_Sem);
}

void CountingSemaphore::Wait()
{
    // A signal handler can interrupt sem_wait before it has taken a count, so that case waits
    // again.
    while (sem_wait(&m_Sem) != 0 && errno == EINTR)
    {
    }
}

void CountingSemaphore::Signal()
{
    sem_post(&m_Sem);
}

// Discards signals not yet consumed: after three of them and a Reset, the next Wait blocks. No
// thread may be waiting during the call, since destroying a semaphore with waiters is undefined.
void CountingSemaphore::Reset()
{
    sem_destroy(&m_Sem);
    sem_init(&m_Sem, 0, 0);
}
}
