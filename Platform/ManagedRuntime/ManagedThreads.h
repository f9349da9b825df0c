// Managed threads: a native thread must be attached before it touches managed objects.
// Attaching registers it with the collector and gives it a managed Thread object and a shadow
// stack; it is unregistered when it detaches or ends. Each call acts on the calling thread.
#pragma once

#include "Platform/ManagedRuntime/ShadowStack.h"

#include <cstdint>

namespace mr {

class Object;

struct ManagedThread {
    uint32_t m_ThreadHandle = 0;  // strong handle of the System.Threading.Thread object
    int32_t m_ManagedId = 0;
    bool m_RegisteredWithCollector = false;  // we registered it (and so unregister it)
    ShadowStack m_ShadowStack;
    Object* ThreadObject() const;
};

// Attaches the calling thread (once; attaching again returns the same record).
ManagedThread* AttachCurrentThread();
// Detaches the calling thread; nothing happens on an unattached one.
void DetachCurrentThread();
// The calling thread's record, or null when it is not attached.
ManagedThread* CurrentManagedThread();

namespace detail {
// The calling thread's Thread object while it is attached; set and cleared by ManagedThreads.
extern constinit thread_local Object* t_CurrentThreadObject;
}  // namespace detail

// The calling thread's Thread object, or null when it is not attached; no call and no lock, for
// per-frame readers such as SynchronizationContext.Current.
inline Object* CurrentThreadObject()
{
    return detail::t_CurrentThreadObject;
}
uint32_t AttachedThreadCount();

}  // namespace mr
