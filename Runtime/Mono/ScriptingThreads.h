// Engine threads and the managed runtime: a worker attaches before it touches managed objects;
// the main thread (recorded at engine start) is never attached by these routines. Also the
// per-thread pointer slot of the managed-field serialization. Any thread, each for itself.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

namespace Scripting
{
// Records the calling thread as the main thread (engine start).
void SetMainThreadForScripting();
bool IsMainThreadForScripting();

// Nothing on the main thread; elsewhere attaches the calling thread once (a second call does nothing).
void AttachCurrentThread(ScriptingDomainPtr domain);
// Does nothing: an attached thread stays attached. Workers still pair it with every attach.
void DetachCurrentThread();

ScriptingThreadPtr AttachThread(ScriptingDomainPtr domain);
void DetachThread(ScriptingThreadPtr thread);
bool IsThreadAttached();
// Whether managed code is on the calling thread's stack below this native call (a binding or a
// native routine a script reached): only then may the call raise a managed exception.
bool IsManagedCodeCalling();
ScriptingDomainPtr GetRootDomain();

// The calling thread's serialization slot (null until set).
void SetThreadSerializationContext(void* context);
void* GetThreadSerializationContext();
} // namespace Scripting
