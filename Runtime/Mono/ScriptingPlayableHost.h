// The script host of the playables over the managed runtime: behaviour objects are managed
// objects of subclasses of the core module's PlayableBehaviour, their methods are found on the
// classes as the runtime declares them, called with pointer arguments, and their fields read
// from the runtime's field records. Installed with the scripting bridge's services. Main thread.
#pragma once

#include "Runtime/Director/Core/ScriptPlayableCallbacks.h"

namespace Scripting
{
IPlayableScriptHost& GetScriptingPlayableHost();
} // namespace Scripting
