// The state-machine behaviour host over the script components: a behaviour is a script component
// (its script a state-machine behaviour), its methods come from its script cache's slots and it
// is called on its managed instance with pointer arguments, logged against the behaviour.
// Installed with the scripting bridge's services. Main thread.
#pragma once

#include "Runtime/Animation/StateMachineBehaviourPlayer.h"

namespace Scripting
{
IStateMachineBehaviourHost& GetScriptingStateMachineBehaviourHost();
} // namespace Scripting
