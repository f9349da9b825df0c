// The natives of OndrelEngine.Behaviour's internal calls.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace BehaviourBindings
{
// Resolves to Component rather than Behaviour, so the flag is asked through the wider base type
// and this call makes no type test of its own.
bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Component>(self).GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool value)
{
    Scripting::NativeOrRaise<Component>(self).SetEnabled(value);
}

bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    Component& component = Scripting::NativeOrRaise<Component>(self);
    // The type test has to come first: the static_cast is valid only for a real Behaviour, and &&
    // keeps it from running otherwise. A component of another kind reports false and does not
    // raise.
    return component.IsDerivedFrom(&ClassType::Behaviour) && static_cast<Behaviour&>(component).IsActiveAndEnabled();
}
} // namespace BehaviourBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Behaviour_get_enabled, "OndrelEngine.Behaviour::get_enabled", &BehaviourBindings::Behaviour_get_enabled);
// Getter and setter are registered separately, one native for each managed accessor.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Behaviour_set_enabled, "OndrelEngine.Behaviour::set_enabled", &BehaviourBindings::Behaviour_set_enabled);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Behaviour_get_isActiveAndEnabled, "OndrelEngine.Behaviour::get_isActiveAndEnabled",
    &BehaviourBindings::Behaviour_get_isActiveAndEnabled);
