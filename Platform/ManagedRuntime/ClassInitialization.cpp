/*
 * Takes a class's m_InitState to running and then done under one process-wide lock, while the
 * static constructor itself executes unlocked. Other threads that arrive meanwhile sleep on the
 * shared condition variable until the state is done. A managed exception is kept until the state
 * is published, so waiters return normally and the thread that ran the constructor throws.
 */
#include "Platform/ManagedRuntime/ClassInitialization.h"

#include "Platform/ManagedRuntime/ManagedException.h"

#include <condition_variable>
#include <mutex>

namespace mr {

namespace {

// The runtime's global initialisation lock; never destroyed (class statics outlive it).
struct InitLock {
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
};

InitLock& ClassInitializationLock()
{
    static InitLock* lock = new InitLock;
    return *lock;
}

}  // namespace

void RunClassInitialization(ManagedClass* k)
{
    if (IsClassInitialized(k))
        return;
    InitLock& lock = ClassInitializationLock();
    {
        std::unique_lock guard(lock.m_Mutex);
        // Read again under the lock: another thread may have started or finished since the inline
        // check.
        int state = k->m_InitState.load(std::memory_order_acquire);
        if (state == static_cast<int>(ClassInitState::kDone))
            return;
        if (state == static_cast<int>(ClassInitState::kRunning)) {
            if (k->m_InitThread == std::this_thread::get_id())
                return;  // re-entry from the constructor itself proceeds
            lock.m_Changed.wait(guard, [&] { return k->m_InitState.load() == static_cast<int>(ClassInitState::kDone); });
            return;
        }
        k->m_InitThread = std::this_thread::get_id();
        k->m_InitState.store(static_cast<int>(ClassInitState::kRunning), std::memory_order_release);
    }
    Ref<System::Exception> failure;
    try {
        k->m_StaticConstructor();  // outside the lock: it may initialise other classes
    } catch (const MirrakExceptionWrapper& e) {
        failure = e.Get();
    }
    {
        std::lock_guard guard(lock.m_Mutex);
        k->m_InitState.store(static_cast<int>(ClassInitState::kDone), std::memory_order_release);
    }
    // One condition variable serves all classes, so every waiter wakes and tests its own class's
    // state again.
    lock.m_Changed.notify_all();
    if (failure)
        Throw<System::TypeInitializationException>(String::FromUtf8(k->m_FullName.c_str()), failure);
}

}  // namespace mr
