// What the resource bindings ask of the scripting bridge beyond the managed runtime itself: the
// engine type of a managed class (the bridge's own query unless replaced), the first component
// of a managed type on a game object, and the wait for procedural-material generation. Until the
// component search and the material system install theirs, the search finds nothing and nothing
// is waited for. Main thread.
#pragma once

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Mono/ScriptingTypeTables.h"

class Object;
struct TypeRecord;
namespace mr
{
struct ManagedClass;
}

struct ResourceScriptingHooks
{
    // The engine type of the nearest class in the managed class's hierarchy that has one.
    const TypeRecord* (*findNativeTypeForClass)(mr::ManagedClass* klass) = &Scripting::FindNativeTypeForClass;
    // The wrapper of the game object's first component of the managed class's type, or null.
    ScriptingObjectPtr (*findComponentOfType)(Object* gameObject, mr::ManagedClass* klass) = nullptr;
    // Returns once pending procedural-material generation is done.
    void (*waitForProceduralMaterials)() = nullptr;
};

ResourceScriptingHooks& GetResourceScriptingHooks();
