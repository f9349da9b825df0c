// "OndrelEngine.dll", the assembly scripts name for the engine API. It holds no class of its own:
// the bridge looks a class up in it first and then in the modules loaded after it.
#include "Platform/ManagedRuntime/ClassBuilder.h"

MR_ASSEMBLY("OndrelEngine.dll");
