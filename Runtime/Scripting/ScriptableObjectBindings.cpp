// The natives of OndrelEngine.ScriptableObject's internal calls, over the object-model routines
// that make a script object without a game object. Main thread.
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingObjectRoutines.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Utilities/Format.h"

namespace ScriptableObjectBindings
{
// A component class makes no script object: the component would live without its game object.
ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? Scripting::ClassFromSystemType(type) : nullptr;
    ScriptingClassPtr monoBehaviour = GetCoreScriptingClasses().monoBehaviour;
    if (klass != nullptr && monoBehaviour != nullptr && Scripting::IsSubclassOf(klass, monoBehaviour))
    {
        const char* nameSpace = Scripting::GetClassNamespace(klass);
        const bool hasNamespace = nameSpace != nullptr && nameSpace[0] != '\0';
        ErrorString(Format("Instance of %s%s%s couldn't be created. The the script class needs to derive from ScriptableObject.",
            hasNamespace ? nameSpace : "", hasNamespace ? "." : "", Scripting::GetClassName(klass)));
        return nullptr;
    }
    return Scripting::CreateScriptableObjectInstance(type);
}
} // namespace ScriptableObjectBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_ScriptableObject_Internal_CreateScriptableObject,
    "OndrelEngine.ScriptableObject::Internal_CreateScriptableObject", &Scripting::CreateScriptableObjectFromManaged);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_ScriptableObject_CreateInstanceFromType, "OndrelEngine.ScriptableObject::CreateInstanceFromType",
    &ScriptableObjectBindings::ScriptableObject_CreateInstanceFromType);
