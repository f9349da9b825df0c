// The natives of OndrelEngine.MonoBehaviour's coroutine internal calls.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace MonoBehaviourBindings
{
// Self must be alive (else NullReferenceException) and a script component with an identity.
MonoBehaviour& ScriptComponentOrRaise(ScriptingObjectPtr self, const char* message)
{
    Object& object = Scripting::NativeOrRaise<Object>(self);
    // Both tests come before the downcast because static_cast checks nothing at run time: an
    // object of another class would be used as a MonoBehaviour. An instance ID of 0 counts as no
    // identity and is refused even when the class fits.
    if (object.GetInstanceID() == 0 || !object.IsDerivedFrom(&ClassType::MonoBehaviour))
        Scripting::RaiseArgumentException("%s", message);
    return static_cast<MonoBehaviour&>(object);
}

constexpr const char* kStartMessage = "Coroutines can only be started from a MonoBehaviour";
constexpr const char* kStopMessage = "Coroutines can only be stopped on a MonoBehaviour";

// The routine is tested before self, so a null routine raises the null exception even where self
// would have failed the component check with kStartMessage.
ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto_Internal(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    if (routine == nullptr)
        Scripting::RaiseNullException("(null)");
    return ScriptComponentOrRaise(self, kStartMessage).StartCoroutineManaged(routine);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingObjectPtr methodName, ScriptingObjectPtr value)
{
    if (methodName == nullptr)
        Scripting::RaiseNullException("(null)");
    MonoBehaviour& behaviour = ScriptComponentOrRaise(self, kStartMessage);
    // The local string owns the characters that c_str() points at, so it has to live until
    // StartCoroutineByName returns. The value is passed on unchecked, null included.
    const core::string name = Scripting::StringArgument(methodName);
    return behaviour.StartCoroutineByName(name.c_str(), value);
}

// No script-component check: a name that no coroutine runs under changes nothing.
void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingObjectPtr methodName)
{
    // Self is resolved first, so a null or destroyed self raises even when methodName is null;
    // with a live self, a null name or an object of another class just returns.
    Object& object = Scripting::NativeOrRaise<Object>(self);
    if (methodName == nullptr || !object.IsDerivedFrom(&ClassType::MonoBehaviour))
        return;
    const core::string name = Scripting::StringArgument(methodName);
    static_cast<MonoBehaviour&>(object).StopCoroutineByName(name.c_str());
}

// Finds the coroutine by the managed routine object itself, whereas StopCoroutine_Auto takes a
// wrapper and unpacks the native Coroutine from it.
void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    if (routine == nullptr)
        Scripting::RaiseNullException("(null)");
    ScriptComponentOrRaise(self, kStopMessage).StopCoroutineViaEnumerator(routine);
}

void MonoBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // The cast is unchecked, so routine has to be the wrapper of a native Coroutine. A wrapper
    // that no longer holds a native pointer raises the null exception, before self is looked at.
    Coroutine* coroutine = static_cast<Coroutine*>(Scripting::GetNativePtrFromWrapper(routine));
    if (coroutine == nullptr)
        Scripting::RaiseNullException("(null)");
    ScriptComponentOrRaise(self, kStopMessage).StopCoroutine(coroutine);
}

// An object of another class is ignored instead of raising, and the instance ID is not tested, so
// a behaviour with ID 0 that ScriptComponentOrRaise would refuse still has its coroutines stopped.
void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    Object& object = Scripting::NativeOrRaise<Object>(self);
    if (object.IsDerivedFrom(&ClassType::MonoBehaviour))
        static_cast<MonoBehaviour&>(object).StopAllCoroutines();
}
} // namespace MonoBehaviourBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_MonoBehaviour_StartCoroutine_Auto_Internal, "OndrelEngine.MonoBehaviour::StartCoroutine_Auto_Internal",
    &MonoBehaviourBindings::MonoBehaviour_StartCoroutine_Auto_Internal);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_MonoBehaviour_StartCoroutine, "OndrelEngine.MonoBehaviour::StartCoroutine",
    &MonoBehaviourBindings::MonoBehaviour_StartCoroutine);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_MonoBehaviour_StopCoroutine, "OndrelEngine.MonoBehaviour::StopCoroutine",
    &MonoBehaviourBindings::MonoBehaviour_StopCoroutine);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_MonoBehaviour_StopCoroutineViaEnumerator_Auto,
    "OndrelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", &MonoBehaviourBindings::MonoBehaviour_StopCoroutineViaEnumerator_Auto);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_MonoBehaviour_StopCoroutine_Auto, "OndrelEngine.MonoBehaviour::StopCoroutine_Auto",
    &MonoBehaviourBindings::MonoBehaviour_StopCoroutine_Auto);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_MonoBehaviour_StopAllCoroutines, "OndrelEngine.MonoBehaviour::StopAllCoroutines",
    &MonoBehaviourBindings::MonoBehaviour_StopAllCoroutines);
