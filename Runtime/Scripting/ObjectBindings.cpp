// The natives of OndrelEngine.Object's internal calls.
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectRoutines.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Utilities/Format.h"

namespace ObjectBindings
{
// Resolves managed wrappers to engine objects, passes the work to shared engine and scripting
// routines, and wraps or converts what comes back. The way a wrapper is resolved decides what a
// null or destroyed argument does: NativeOrRaise ends the call with a managed exception, while
// NativeOrNull carries a null on to a check or to the callee. Delayed destruction works from an
// instance ID instead of a pointer.
ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr data)
{
    Object& source = Scripting::NativeOrRaise<Object>(data);
    return Scripting::WrapperOrNull(CloneObject(source));
}

// Asks the engine class for the offset, so the answer follows the native layout instead of a
// number fixed in script.
int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return static_cast<int32_t>(Object::GetInstanceIDOffset());
}

void Object_Destroy(ScriptingObjectPtr obj, float t)
{
    const int32_t instanceID = Scripting::GetInstanceIDFromWrapper(obj);
    // An ID of 0 stands for no object, so destroying nothing is a quiet no-op and not an
    // exception.
    if (instanceID != 0)
        Scripting::DestroyObjectDelayed(instanceID, t);
}

void Object_DestroyImmediate(ScriptingObjectPtr obj, bool allowDestroyingAssets)
{
    // A null is passed on unchecked, so DestroyObjectImmediate has to cope with one.
    Scripting::DestroyObjectImmediate(Scripting::NativeOrNull<Object>(obj), allowDestroyingAssets);
}

ScriptingObjectPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return Scripting::FindObjectsOfType(type);
}

ScriptingObjectPtr Object_get_name(ScriptingObjectPtr self)
{
    return Scripting::NewString(Scripting::NativeOrRaise<Object>(self).GetName());
}

void Object_set_name(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    Object& object = Scripting::NativeOrRaise<Object>(self);
    // The converted string is a temporary that lives until this statement ends; SetName must copy
    // whatever it keeps.
    object.SetName(Scripting::StringArgument(value).c_str());
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    // The leading :: selects the engine's global function; unqualified lookup would find this
    // native of the same name first.
    if (Object* object = Scripting::NativeOrNull<Object>(target))
        ::Object_DontDestroyOnLoad(object);
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t value)
{
    // The cast keeps the bit pattern, so -1 from script becomes 0xFFFFFFFF with all flags set.
    Scripting::NativeOrRaise<Object>(self).SetHideFlags(static_cast<uint32_t>(value));
}

// "name (class)": a script component names its script's full class, every other object its
// engine class.
ScriptingObjectPtr Object_ToString(ScriptingObjectPtr self)
{
    Object* object = Scripting::NativeOrNull<Object>(self);
    // The type must be exactly MonoBehaviour, which is what makes the unchecked static_cast below
    // valid.
    if (object != nullptr && object->GetType() == &ClassType::MonoBehaviour)
    {
        const MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
        // Held in a local so that the c_str() pointer stays valid while Format reads it. An object
        // "Player" with script class Game.Hero gives "Player (Game.Hero)".
        const core::string className = behaviour.GetScriptFullClassNameForLog();
        return Scripting::NewString(Format("%s (%s)", object->GetName(), className.c_str()).c_str());
    }
    // object may still be null here, so GetObjectDisplayText also supplies the text for a null or
    // destroyed object.
    return Scripting::NewString(GetObjectDisplayText(object).c_str());
}
} // namespace ObjectBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_Internal_CloneSingle, "OndrelEngine.Object::Internal_CloneSingle",
    &ObjectBindings::Object_Internal_CloneSingle);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_GetOffsetOfInstanceIDInCPlusPlusObject,
    "OndrelEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject", &ObjectBindings::Object_GetOffsetOfInstanceIDInCPlusPlusObject);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_Destroy, "OndrelEngine.Object::Destroy", &ObjectBindings::Object_Destroy);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_DestroyImmediate, "OndrelEngine.Object::DestroyImmediate",
    &ObjectBindings::Object_DestroyImmediate);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_FindObjectsOfType, "OndrelEngine.Object::FindObjectsOfType",
    &ObjectBindings::Object_FindObjectsOfType);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_get_name, "OndrelEngine.Object::get_name", &ObjectBindings::Object_get_name);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_set_name, "OndrelEngine.Object::set_name", &ObjectBindings::Object_set_name);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_DontDestroyOnLoad, "OndrelEngine.Object::DontDestroyOnLoad",
    &ObjectBindings::Object_DontDestroyOnLoad);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_set_hideFlags, "OndrelEngine.Object::set_hideFlags", &ObjectBindings::Object_set_hideFlags);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Object_ToString, "OndrelEngine.Object::ToString", &ObjectBindings::Object_ToString);
