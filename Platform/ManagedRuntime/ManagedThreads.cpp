/*
 * Attaches native threads to the managed runtime and detaches them again. Attaching registers the
 * thread's stack with the collector, publishes its record and shadow stack in thread-local slots,
 * and only then allocates the managed Thread object; detaching undoes this, with collector
 * registration going last before the record is freed. The record belongs to its own thread, while
 * the attached count and the next id are atomics shared by all threads.
 */
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "Platform/ManagedRuntime/ManagedThreads.h"

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/GcHandles.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <atomic>

namespace mr {

namespace {

thread_local ManagedThread* t_Current = nullptr;
std::atomic<uint32_t> g_AttachedCount{0};
// Ids start at 1, leaving 0 for a record without one, and are not handed out again after a detach.
std::atomic<int32_t> g_NextManagedId{1};

// Detaches an attached thread when it ends, so the collector never scans a dead stack.
struct ThreadExitHook {
    ~ThreadExitHook() { DetachCurrentThread(); }
};

}  // namespace

namespace detail {
// Kept beside the thread's strong handle so that reading the current thread takes no lock: the
// heap does not move objects, and the handle keeps this one alive until the thread detaches.
constinit thread_local Object* t_CurrentThreadObject = nullptr;
}  // namespace detail

using detail::t_CurrentThreadObject;

Object* ManagedThread::ThreadObject() const
{
    // The thread-local copy belongs to the calling thread, so a record of another thread has to go
    // through the handle table.
    if (this == t_Current)
        return t_CurrentThreadObject;
    return GcHandleTable::Global().GetTarget(m_ThreadHandle);
}

ManagedThread* AttachCurrentThread()
{
    if (t_Current)
        return t_Current;
    if (!GcHeap::IsInitialized())
        GcHeap::Initialize();
    // Constructed the first time a thread gets here; its destructor then detaches at thread end,
    // and does nothing if the thread has already detached or the attach failed.
    static thread_local ThreadExitHook exitHook;
    (void)exitHook;
    ManagedThread* thread = new ManagedThread;
    {
        CollectorEntry registration;
        // A thread the collector already knows keeps that registration: the flag stays false, and
        // DetachCurrentThread leaves it alone.
        if (!GC_thread_is_registered()) {
            GC_stack_base base;
            if (GC_get_stack_base(&base) != GC_SUCCESS) {
                ReportError("Cannot attach a thread to the managed runtime: its stack base is unknown");
                delete thread;
                return nullptr;
            }
            GC_register_my_thread(&base);
            thread->m_RegisteredWithCollector = true;
        }
    }
    // Published only after registration has succeeded, so a failed attach leaves the thread
    // unattached and a later call can try again.
    t_Current = thread;
    detail::t_ShadowStack = &thread->m_ShadowStack;
    thread->m_ManagedId = g_NextManagedId.fetch_add(1);
    g_AttachedCount.fetch_add(1);
    try {
        Ref<System::Threading::Thread> object = New<System::Threading::Thread>();
        object->managedThreadId = thread->m_ManagedId;
        thread->m_ThreadHandle = GcHandleTable::Global().NewStrong(object.ObjectStart(), false);
        // Without a handle nothing would keep the object alive, so the cached pointer stays null.
        if (thread->m_ThreadHandle != 0)
            t_CurrentThreadObject = object.ObjectStart();
    } catch (const MirrakExceptionWrapper&) {
        // The thread stays attached even so; its record is returned, but CurrentThreadObject gives
        // null.
        ReportError("Out of memory while attaching a thread");
    }
    return thread;
}

void DetachCurrentThread()
{
    ManagedThread* thread = t_Current;
    if (!thread)
        return;
    // Cleared before the handle is freed, since that handle is what keeps the object alive.
    t_CurrentThreadObject = nullptr;
    GcHandleTable::Global().Free(thread->m_ThreadHandle);
    t_Current = nullptr;
    // The shadow stack lies inside the record, so this pointer must be gone before the delete
    // below.
    detail::t_ShadowStack = nullptr;
    g_AttachedCount.fetch_sub(1);
    if (thread->m_RegisteredWithCollector) {
        CollectorEntry entry;
        GC_unregister_my_thread();
    }
    delete thread;
}

ManagedThread* CurrentManagedThread()
{
    return t_Current;
}

uint32_t AttachedThreadCount()
{
    return g_AttachedCount.load();
}

}  // namespace mr
