// The bridge's side of the engine's scripting seams: collector handles and cached pointers for
// the object model, wrappers and calls for the invoker, and the per-thread pointer of the loading
// code. Installed when the managed runtime starts and removed when it stops (main thread).
#pragma once

namespace Scripting
{
void InstallScriptingServices();
void RemoveScriptingServices();
} // namespace Scripting
