// Animator: the component that runs an animator controller on its game object. This holds its
// class registration: the class initialisation names the script caches' state-machine
// behaviour message slots, whose finders look the methods up and check their parameters, and
// the class cleanup empties them. Main thread (start-up and shutdown).
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Animator : public Behaviour
{
public:
    /// Builds the built-in binding names and the human name tables, then names slots 22 to 28:
    /// "OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK" (state
    /// finder), "OnStateMachineEnter", "OnStateMachineExit" (state-machine finder).
    static void InitializeClass();
    static void CleanupClass();

    /// A finder looks the method up on the script's class and its bases below the managed
    /// StateMachineBehaviour. Four parameters must take (Animator, AnimatorStateInfo, int,
    /// AnimatorControllerPlayable) and three the first three of those; any other count is kept
    /// when the parameters that receive arguments take them.
    static ScriptingMethodPtr FindStateMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
    /// Three parameters (Animator, int, AnimatorControllerPlayable), two the first two.
    static ScriptingMethodPtr FindStateMachineMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
};
