// The OS thread services the engine's Thread, Mutex and semaphores are built on: creation with a
// stack size or a QoS class, names, scheduling priorities, join, thread-local keys, a monotonic
// clock and a counting semaphore. Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <semaphore.h>

namespace platform
{
    // QoS classes as the scheduler of the target platform numbers them. Linux has none, so the
    // requested class is only recorded (ThreadQoSClassOf reads it back).
    enum QoSClass : int
    {
        kQoSUnspecified = 0,
        kQoSBackground = 9,
        kQoSUtility = 17,
        kQoSDefault = 21,
        kQoSUserInitiated = 25,
        kQoSUserInteractive = 33,
    };

    using ThreadEntry = void* (*)(void*);

    // Creates a thread; stackSize 0 means the system default stack and `qos` is recorded, a
    // non-zero stackSize sets the stack and records no class. Returns 0 or the error number.
    int CreateThread(pthread_t* outHandle, size_t stackSize, QoSClass qos, ThreadEntry entry, void* userData);
    // The QoS class recorded for a thread created by CreateThread (kQoSUnspecified otherwise).
    QoSClass ThreadQoSClassOf(pthread_t handle);
    // The class recorded for the calling thread.
    QoSClass CurrentThreadQoSClass();
    // Returns 0 or the error number (EDEADLK for a self-join).
    int JoinThread(pthread_t handle);

    constexpr size_t kMaxThreadNameLength = 15;
    // Names the calling thread; longer names are cut to 15 bytes.
    void SetCurrentThreadName(const char* name);
    // Copies the calling thread's name (at most 15 bytes plus the terminator).
    void GetCurrentThreadName(char* buffer, size_t bufferSize);

    int SchedulingPriorityMin();
    int SchedulingPriorityMax();
    int GetThreadSchedulingPriority(pthread_t handle);
    // Applies the priority (recorded as well, since the default policy accepts only 0).
    void SetThreadSchedulingPriority(pthread_t handle, int priority);

    using ThreadID = uint64_t;
    ThreadID CurrentThreadID();
    // Whether the address lies in the calling thread's stack (false when the system cannot say).
    bool IsOnCurrentThreadStack(const void* address);

    // Thread-local keys.
    using TlsKey = pthread_key_t;
    bool TlsCreate(TlsKey* key);
    void TlsDestroy(TlsKey key);
    void* TlsGet(TlsKey key);
    void TlsSet(TlsKey key, void* value);

    // Monotonic clock ticks (nanoseconds here: the tick ratio is 1/1).
    uint64_t MonotonicTicks();
    void MonotonicTickRatio(uint64_t* numerator, uint64_t* denominator);

    // Counting semaphore created at 0.
    class CountingSemaphore
    {
    public:
        CountingSemaphore();
        ~CountingSemaphore();
        CountingSemaphore(const CountingSemaphore&) = delete;
        CountingSemaphore& operator=(const CountingSemaphore&) = delete;
        void Wait();
        void Signal();
        // Releases the semaphore and creates a new one at 0.
        void Reset();
    private:
        sem_t m_Sem;
    };
}
