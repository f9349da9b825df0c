// Adding components at run time: by class name, by managed type, or while creating a game object
// with a list of component names. One recursive check plans every component that has to come with
// the requested one (required types, and for scripts the classes their required-component
// attributes name) and refuses conflicts, duplicates, abstract types and invalid scripts; only a
// plan that passed as a whole is created, dependencies first. Error texts are appended to the
// caller's string when one is given; without one the checks stay silent. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Component;
class GameObject;
class Object;
struct TypeRecord;

// One component a check decided to add: its type, and for a script component its class and (when
// known) its script.
struct AddComponentPlanEntry
{
    const TypeRecord* type;
    ScriptingClassPtr scriptClass;
    Object* script;
};
using AddComponentPlan = dynamic_array<AddComponentPlanEntry>;

// What a required-component attribute's class stands for: a native component type, or a script
// component (MonoBehaviour) of scriptClass; both null when the class has no script.
struct RequiredComponentTarget
{
    const TypeRecord* nativeType = nullptr;
    ScriptingClassPtr scriptClass = nullptr;
    Object* script = nullptr;
};
RequiredComponentTarget ResolveRequiredComponentClass(ScriptingClassPtr klass);

// A leading "OndrelEngine." is dropped; native classes are found before scripts.
Component* AddComponentByName(GameObject* gameObject, const char* className, core::string* error);
// AddComponentByName for each name up to the terminating null; failures are logged.
void AddComponentsByName(GameObject* gameObject, const char* firstName, ...);
// A new, reset, awake and active game object with the listed components (list ends with null).
GameObject* CreateGameObjectWithComponents(const char* name, const char* firstComponent, ...);
// The same with hide flags set first; activated only when asked.
GameObject* CreateGameObjectWithComponentsAndFlags(const char* name, uint32_t hideFlags, bool activate, const char* firstComponent, ...);
// A game object with a Transform, named "New Game Object" when name is null.
GameObject* CreateGameObjectForScripts(const char* name);
// The native side of the managed AddComponent(Type): the new component's managed object, or null
// (the refusal is logged against the game object).
ScriptingObjectPtr GameObject_Internal_AddComponentWithType(GameObject* gameObject, ScriptingObjectPtr managedType);

// Plans and adds a component of the type (script components: of the class); returns the component
// of the requested type, or null when anything was refused.
Component* AddComponentChecked(GameObject* gameObject, const TypeRecord* type, ScriptingClassPtr scriptClass, core::string* error);
bool CanAddComponent(GameObject& gameObject, const TypeRecord* type, ScriptingClassPtr scriptClass, AddComponentPlan& result,
    AddComponentPlan& pending, core::string* error);
// Creates one planned component and attaches it; null (with the reason) on failure.
Component* AddComponentInternal(GameObject& gameObject, const TypeRecord* type, ScriptingClassPtr scriptClass, Object* script,
    core::string* error);
// A new, reset component of the type, not attached; null when the type makes no component.
Component* ProduceComponent(const TypeRecord* type, core::string* error);
// False for an abstract required type: the text lists its concrete types.
bool CheckRequiredTypeAddable(GameObject& gameObject, const TypeRecord* requiredType, core::string* error);
bool ValidateScriptForAdding(Object* script, core::string* error);
