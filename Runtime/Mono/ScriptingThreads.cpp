/*
 * Keeps the main thread's identity in two atomics and one serialization pointer per thread, and
 * forwards the rest to the managed runtime. SetMainThreadForScripting has to run first: until then
 * every thread counts as a worker, the main one included, and AttachCurrentThread treats it so.
 */
#include "Runtime/Mono/ScriptingThreads.h"

#include <atomic>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ShadowStack.h"
#include "Runtime/Threads/Thread.h"

namespace
{
std::atomic<bool> g_HasMainThread{false};
std::atomic<platform::ThreadID> g_MainThread{};
thread_local void* t_SerializationContext = nullptr;
} // namespace

void Scripting::SetMainThreadForScripting()
{
    g_MainThread.store(GetCurrentThreadID(), std::memory_order_relaxed);
    // The id is stored before the flag is released, so a thread whose acquire load sees the flag
    // also sees the id. That is why the id itself can be read relaxed.
    g_HasMainThread.store(true, std::memory_order_release);
}

bool Scripting::IsMainThreadForScripting()
{
    return g_HasMainThread.load(std::memory_order_acquire) && g_MainThread.load(std::memory_order_relaxed) == GetCurrentThreadID();
}

void Scripting::AttachCurrentThread(ScriptingDomainPtr domain)
{
    if (IsMainThreadForScripting())
        return;
    if (mirrak_thread_current() == nullptr)
        mirrak_thread_attach(domain);
}

void Scripting::DetachCurrentThread()
{
}

ScriptingThreadPtr Scripting::AttachThread(ScriptingDomainPtr domain)
{
    return mirrak_thread_attach(domain);
}

void Scripting::DetachThread(ScriptingThreadPtr thread)
{
    mirrak_thread_detach(thread);
}

bool Scripting::IsThreadAttached()
{
    return mirrak_thread_current() != nullptr;
}

bool Scripting::IsManagedCodeCalling()
{
    const mr::ShadowStack* stack = mr::CurrentShadowStack();
    // A thread without a shadow stack counts as not called from managed code.
    return stack != nullptr && stack->Depth() > 0;
}

ScriptingDomainPtr Scripting::GetRootDomain()
{
    return mirrak_domain_get();
}

void Scripting::SetThreadSerializationContext(void* context)
{
    t_SerializationContext = context;
}

void* Scripting::GetThreadSerializationContext()
{
    return t_SerializationContext;
}
