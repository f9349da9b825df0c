// The natives of OndrelEngine.GameObject's internal calls.
#include <cstring>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingObjectRoutines.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Transform/Transform.h"

namespace GameObjectBindings
{
// Serves scripts that create, search, message and switch game objects, by turning the managed self
// into its engine object and calling the engine or the shared Scripting helpers. The component
// searches fill in a ComponentSearchRequest and hand it to GetComponentsImplementation; the
// single-result ones go through FirstComponent, which differs from GetComponentsInternal in asking
// for the first match only. The fast path skips the request and writes to a caller's slot. Find
// tries the engine's path lookup first and falls back to a scan for inactive roots.
ScriptingObjectPtr FirstComponent(ScriptingObjectPtr self, ScriptingObjectPtr type, bool recursive, bool includeInactive, int32_t direction)
{
    Scripting::ComponentSearchRequest request;
    request.gameObject = &Scripting::NativeOrRaise<GameObject>(self);
    request.systemType = type;
    request.firstOnly = true;
    request.recursive = recursive;
    request.includeInactive = includeInactive;
    request.direction = direction;
    request.useSearchTypeAsArrayReturnType = true;
    return Scripting::GetComponentsImplementation(request);
}

// An inactive root is not on the active lists the path lookup walks: it is found by its whole name.
GameObject* FindInactiveRootNamed(const char* name)
{
    // The list is scratch memory for this call only; the pointers in it are not owned and are not
    // kept after the return.
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::GameObject, gameObjects, true);
    for (Object* object : gameObjects)
    {
        // The cast is valid because the search above asked for the GameObject class.
        GameObject* gameObject = static_cast<GameObject*>(object);
        const Transform* transform = gameObject->QueryTransform();
        // A root is an object whose transform has no parent, so one without a transform is passed
        // over. Persistent objects are skipped, and so are active ones, which the path lookup has
        // already had its chance to find.
        if (!gameObject->IsPersistent() && !gameObject->IsActive() && transform != nullptr && transform->GetParent() == nullptr &&
            std::strcmp(gameObject->GetName(), name) == 0)
            return gameObject;
    }
    return nullptr;
}

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    const core::string text = Scripting::StringArgument(name);
    // A null name is passed on as null and not as an empty string, so the creating function can
    // tell a missing name from an empty one. The string must outlive this call because only its
    // characters are passed.
    GameObject* gameObject = CreateGameObjectForScripts(name != nullptr ? text.c_str() : nullptr);
    // With a null self the game object is still created, just not connected to a wrapper.
    if (gameObject != nullptr && self != nullptr)
        Scripting::ConnectWrapperToNative(self, gameObject);
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Not recursive, so the direction is only a filler value. Inactive is allowed, so a component
    // can still be fetched from a game object that is switched off.
    return FirstComponent(self, type, false, true, Scripting::kSearchChildren);
}

// The wrapper (or null) is written into the slot at resultSlot itself.
void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, mr::IntPtr resultSlot)
{
    ScriptingObjectPtr* slot = reinterpret_cast<ScriptingObjectPtr*>(resultSlot.m_Value);
    // Cleared first, because both the self check and the type check below can raise, and the
    // caller must not then read an old value.
    if (slot != nullptr)
        *slot = nullptr;
    GameObject& gameObject = Scripting::NativeOrRaise<GameObject>(self);
    if (type == nullptr)
        Scripting::RaiseArgumentException("Type cannot be null.");
    ScriptingObjectPtr found = Scripting::GetComponentFastPath(gameObject, type);
    if (slot != nullptr)
        *slot = found;
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive)
{
    // The script chooses whether inactive objects count here, unlike in the parent search below.
    return FirstComponent(self, type, true, includeInactive, Scripting::kSearchChildren);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Inactive objects are left out and the script has no argument to change that;
    // GetComponentsInternal can include them when searching parents.
    return FirstComponent(self, type, true, false, Scripting::kSearchParents);
}

ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool useSearchTypeAsArrayReturnType,
    bool recursive, bool includeInactive, bool reverse, ScriptingObjectPtr resultList)
{
    Scripting::ComponentSearchRequest request;
    // Raises for a self without an engine object, so the request never goes out with a null game
    // object.
    request.gameObject = &Scripting::NativeOrRaise<GameObject>(self);
    request.systemType = type;
    request.resultList = resultList;
    request.recursive = recursive;
    request.includeInactive = includeInactive;
    // In this function reverse means the direction of the search, towards the parents instead of
    // the children; nothing here reorders the results.
    request.direction = reverse ? Scripting::kSearchParents : Scripting::kSearchChildren;
    request.useSearchTypeAsArrayReturnType = useSearchTypeAsArrayReturnType;
    return Scripting::GetComponentsImplementation(request);
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return Scripting::WrapperOrNull(Scripting::NativeOrRaise<GameObject>(self).QueryTransform());
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Scripting::NativeOrRaise<GameObject>(self).GetLayer());
}

// Negative layers arrive as large unsigned values, which the range check refuses.
void GameObject_set_layer(ScriptingObjectPtr self, int32_t value)
{
    // For example, -1 becomes 4294967295, so a single upper bound is enough to refuse it.
    Scripting::NativeOrRaise<GameObject>(self).SetLayer(static_cast<uint32_t>(value));
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value)
{
    Scripting::NativeOrRaise<GameObject>(self).SetActive(value);
}

bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    // The object's own switch only. A child left on under a parent that is off gives true here and
    // false from activeInHierarchy.
    return Scripting::NativeOrRaise<GameObject>(self).IsSelfActive();
}

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    // The state that counts the parents too, and the same test that FindInactiveRootNamed uses to
    // skip active objects.
    return Scripting::NativeOrRaise<GameObject>(self).IsActive();
}

// The options value has no effect: a message nobody receives is no error.
void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingObjectPtr methodName, ScriptingObjectPtr value, int32_t)
{
    // Resolved before the name is looked at, so a bad self raises even when the method name is
    // null.
    GameObject& gameObject = Scripting::NativeOrRaise<GameObject>(self);
    if (methodName == nullptr)
        return;
    const core::string name = Scripting::StringArgument(methodName);
    Scripting::SendMessageToScripts(gameObject, name.c_str(), value);
}

ScriptingObjectPtr GameObject_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr componentType)
{
    // The managed method carries the Internal_ prefix that this function lacks; the registration
    // below joins the two names.
    return GameObject_Internal_AddComponentWithType(&Scripting::NativeOrRaise<GameObject>(self), componentType);
}

ScriptingObjectPtr GameObject_Find(ScriptingObjectPtr name)
{
    if (name == nullptr)
        return nullptr;
    const core::string path = Scripting::StringArgument(name);
    // The path lookup goes first, so an active object wins over an inactive root of the same name.
    if (Transform* found = Transform::FindByPath(path.c_str()))
        return Scripting::WrapperOrNull(found->GetGameObject());
    // One leading slash is removed, since root names are compared without it: "/Door" is searched
    // for as "Door".
    const char* whole = path.c_str()[0] == '/' ? path.c_str() + 1 : path.c_str();
    // The fallback compares whole names of roots, so a path cannot match: "Door/Handle" gives null
    // if the lookup above missed it, as do "" and "/", which leave no name at all.
    if (whole[0] == '\0' || std::strchr(whole, '/') != nullptr)
        return nullptr;
    return Scripting::WrapperOrNull(FindInactiveRootNamed(whole));
}
} // namespace GameObjectBindings

// The text must match the managed class and method exactly, as the binding is made by name; change
// it together with the managed declaration.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_Internal_CreateGameObject, "OndrelEngine.GameObject::Internal_CreateGameObject",
    &GameObjectBindings::GameObject_Internal_CreateGameObject);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_GetComponent, "OndrelEngine.GameObject::GetComponent",
    &GameObjectBindings::GameObject_GetComponent);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_GetComponentFastPath, "OndrelEngine.GameObject::GetComponentFastPath",
    &GameObjectBindings::GameObject_GetComponentFastPath);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_GetComponentInChildren, "OndrelEngine.GameObject::GetComponentInChildren",
    &GameObjectBindings::GameObject_GetComponentInChildren);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_GetComponentInParent, "OndrelEngine.GameObject::GetComponentInParent",
    &GameObjectBindings::GameObject_GetComponentInParent);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_GetComponentsInternal, "OndrelEngine.GameObject::GetComponentsInternal",
    &GameObjectBindings::GameObject_GetComponentsInternal);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_get_transform, "OndrelEngine.GameObject::get_transform",
    &GameObjectBindings::GameObject_get_transform);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_get_layer, "OndrelEngine.GameObject::get_layer", &GameObjectBindings::GameObject_get_layer);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_set_layer, "OndrelEngine.GameObject::set_layer", &GameObjectBindings::GameObject_set_layer);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_SetActive, "OndrelEngine.GameObject::SetActive", &GameObjectBindings::GameObject_SetActive);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_get_activeSelf, "OndrelEngine.GameObject::get_activeSelf",
    &GameObjectBindings::GameObject_get_activeSelf);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_get_activeInHierarchy, "OndrelEngine.GameObject::get_activeInHierarchy",
    &GameObjectBindings::GameObject_get_activeInHierarchy);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_SendMessage, "OndrelEngine.GameObject::SendMessage",
    &GameObjectBindings::GameObject_SendMessage);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_Internal_AddComponentWithType, "OndrelEngine.GameObject::Internal_AddComponentWithType",
    &GameObjectBindings::GameObject_AddComponentWithType);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_GameObject_Find, "OndrelEngine.GameObject::Find", &GameObjectBindings::GameObject_Find);
