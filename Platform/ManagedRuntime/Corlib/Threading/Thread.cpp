// Members of System.Threading.Thread (declared with the class in CoreTypes.h).
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Interlocked.h"
#include "Platform/ManagedRuntime/ManagedThreads.h"

namespace System::Threading {

mr::Ref<Thread> Thread::get_CurrentThread()
{
    mr::ManagedThread* thread = mr::CurrentManagedThread();
    return thread ? mr::Ref<Thread>::FromObject(thread->ThreadObject()) : nullptr;
}

void Thread::set_Name(mr::String value)
{
    // Set once, as managed code expects; a race between two setters leaves the first.
    if (mr::Interlocked::CompareExchange(name, value, mr::String()))
        mr::Throw<InvalidOperationException>(mr::String::FromUtf8("This property has already been set and cannot be modified."));
}

}  // namespace System::Threading
