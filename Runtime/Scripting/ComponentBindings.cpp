// The natives of OndrelEngine.Component's internal calls.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingObjectRoutines.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Transform/Transform.h"

namespace ComponentBindings
{
// Turns a managed component into its engine object and passes the work on to the game object that
// owns it. The natives start with NativeOrRaise, but differ when the component has no game object:
// get_transform raises an exception with a message, the two component lookups raise a null
// exception, SendMessage returns quietly and get_gameObject gives null. The lookups and messages
// share the Scripting helpers with the GameObject natives. The registrations at the end tie each
// function to its managed name.
ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    GameObject* gameObject = Scripting::NativeOrRaise<Component>(self).GetGameObject();
    if (gameObject == nullptr)
        Scripting::RaiseOndrelException("The component is not attached to any game object!");
    return Scripting::WrapperOrNull(gameObject->QueryTransform());
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return Scripting::WrapperOrNull(Scripting::NativeOrRaise<Component>(self).GetGameObject());
}

void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, mr::IntPtr resultSlot)
{
    // The caller passes the address of its own result variable as an integer; the answer goes
    // there, not into a return value.
    ScriptingObjectPtr* slot = reinterpret_cast<ScriptingObjectPtr*>(resultSlot.m_Value);
    // Cleared before anything can raise, so that after an exception the caller finds null in the
    // slot and not an old value.
    if (slot != nullptr)
        *slot = nullptr;
    GameObject* gameObject = Scripting::NativeOrRaise<Component>(self).GetGameObject();
    if (gameObject == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    if (type == nullptr)
        Scripting::RaiseArgumentException("Type cannot be null.");
    ScriptingObjectPtr found = Scripting::GetComponentFastPath(*gameObject, type);
    if (slot != nullptr)
        *slot = found;
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr searchType, ScriptingObjectPtr results)
{
    GameObject* gameObject = Scripting::NativeOrRaise<Component>(self).GetGameObject();
    if (gameObject == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    // Fields that are not set here, such as firstOnly and recursive, keep the defaults of the
    // request.
    Scripting::ComponentSearchRequest request;
    request.gameObject = gameObject;
    request.systemType = searchType;
    request.resultList = results;
    request.includeInactive = true;
    // The return value is dropped, since the caller gets its components through the list it passed
    // in.
    Scripting::GetComponentsImplementation(request);
}

void Component_SendMessage(ScriptingObjectPtr self, ScriptingObjectPtr methodName, ScriptingObjectPtr value, int32_t)
{
    GameObject* gameObject = Scripting::NativeOrRaise<Component>(self).GetGameObject();
    // A null method name is ignored here, but a bad self has already raised on the line above.
    if (gameObject == nullptr || methodName == nullptr)
        return;
    // The local string owns the characters that c_str() points to, so it has to live until the
    // send returns.
    const core::string name = Scripting::StringArgument(methodName);
    Scripting::SendMessageToScripts(*gameObject, name.c_str(), value);
}

} // namespace ComponentBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Component_get_transform, "OndrelEngine.Component::get_transform",
    &ComponentBindings::Component_get_transform);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Component_get_gameObject, "OndrelEngine.Component::get_gameObject",
    &ComponentBindings::Component_get_gameObject);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Component_GetComponentFastPath, "OndrelEngine.Component::GetComponentFastPath",
    &ComponentBindings::Component_GetComponentFastPath);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Component_GetComponentsForListInternal, "OndrelEngine.Component::GetComponentsForListInternal",
    &ComponentBindings::Component_GetComponentsForListInternal);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Component_SendMessage, "OndrelEngine.Component::SendMessage", &ComponentBindings::Component_SendMessage);
