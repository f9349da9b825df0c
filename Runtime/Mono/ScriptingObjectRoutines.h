// The native routines behind the object-model internal calls: component searches, messages to
// every script of a game object, destruction, unloading one asset, finding every object of a
// managed type, and script objects without a game object. Each takes managed values as plain
// object pointers and returns wrappers (or null). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

class GameObject;
class Object;

namespace Scripting
{
enum ComponentSearchDirection : int32_t
{
    kSearchChildren = 0,
    kSearchParents = 1,
};

// One component query, as the internal calls fill it.
struct ComponentSearchRequest
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr systemType = nullptr; // the searched System.Type
    ScriptingObjectPtr resultList = nullptr; // a managed List<T>, or null
    bool recursive = false;
    bool firstOnly = false;
    bool includeInactive = false;
    int32_t direction = kSearchChildren;
    // The result array's element class is the searched class (else OndrelEngine.Component).
    bool useSearchTypeAsArrayReturnType = false;
};

// How a searched class matches components.
enum ComponentMatchKind : int32_t
{
    kMatchEngineType = 0,
    kMatchScriptClass = 1,
    kMatchInterface = 2,
};

// First-only: the first match's wrapper or null. Collect-all: a new array, or null once the
// result list was filled. A null type raises ArgumentException "Type cannot be null.".
ScriptingObjectPtr GetComponentsImplementation(const ComponentSearchRequest& request);
// The first component of an engine type with no activity test; other classes take the general
// first-only, non-recursive search.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType);

// Calls the method of that name on every script of an active game object, with the value as
// its argument (null: none); true when at least one call ran.
bool SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);

// Destroys now, when destruction is allowed at this time. allowDestroyingAssets is not used.
void DestroyObjectImmediate(Object* object, bool allowDestroyingAssets);
// Schedules destruction after `delay` seconds; a delay of 0 or less first disables the object's
// behaviours (for a game object: its own and its direct children's).
void DestroyObjectDelayed(int32_t instanceID, float delay);

// Unloads one persistent asset from memory; refusals are logged.
void UnloadAsset(Object* object);

// The wrappers of the live, non-persistent, active objects of the type, in instance-ID order,
// as an array of the searched class; null (logged) for a type that is not an engine class.
ScriptingArrayPtr FindObjectsOfType(ScriptingObjectPtr systemType);

// A new script object of the class without a game object: its managed instance, or null.
ScriptingObjectPtr CreateScriptableObjectInstance(ScriptingObjectPtr systemType);
// A script object created with `new`: gets its native object (with a warning).
void CreateScriptableObjectFromManaged(ScriptingObjectPtr object);
} // namespace Scripting
