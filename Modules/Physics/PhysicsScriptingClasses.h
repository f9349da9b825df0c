// The physics module's class cache: the classes and ray-cast methods of
// "OndrelEngine.PhysicsModule.dll" that native physics code hands to scripts or calls, looked up
// once by name into one record (a null entry means missing). Built by its first user, refilled
// whenever the class caches are and freed with the script manager. Main thread.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

inline constexpr const char* kPhysicsModuleAssemblyName = "OndrelEngine.PhysicsModule.dll";

// X(kind, logs when missing, class, method or null, member), in record order; namespace "OndrelEngine".
#define ONDREL_PHYSICS_SCRIPTING_CLASSES(X) \
    X(Class, true, "BoxCollider", nullptr, boxCollider) \
    X(Class, true, "CapsuleCollider", nullptr, capsuleCollider) \
    X(Class, true, "Collider", nullptr, collider) \
    X(Class, true, "Collision", nullptr, collision) \
    X(Class, false, "ContactPoint", nullptr, contactPoint) \
    X(Class, true, "ControllerColliderHit", nullptr, controllerColliderHit) \
    X(Class, true, "MeshCollider", nullptr, meshCollider) \
    X(Method, true, "Physics", "Raycast", raycast) \
    X(Method, true, "Physics", "RaycastAll", raycastAll) \
    X(Class, false, "RaycastHit", nullptr, raycastHit) \
    X(Class, true, "SphereCollider", nullptr, sphereCollider)

#define ONDREL_PHYSICS_SCRIPTING_MEMBER_Class(member) ScriptingClassPtr member;
#define ONDREL_PHYSICS_SCRIPTING_MEMBER_Method(member) ScriptingMethodPtr member;

struct PhysicsScriptingClasses
{
#define ONDREL_PHYSICS_SCRIPTING_MEMBER(kind, logs, className, methodName, member) ONDREL_PHYSICS_SCRIPTING_MEMBER_##kind(member)
    ONDREL_PHYSICS_SCRIPTING_CLASSES(ONDREL_PHYSICS_SCRIPTING_MEMBER)
#undef ONDREL_PHYSICS_SCRIPTING_MEMBER

    static constexpr int kEntryCount = 11;

    /// The current record, built (with GetOrCreate) when there is none.
    static PhysicsScriptingClasses& Get();
    /// The current record; when there is none, Initialize and the registration of the
    /// Initialize/Release pair as a class cache.
    static PhysicsScriptingClasses& GetOrCreate();
    /// Allocates a new zeroed record, makes it current and fills it in record order.
    static void Initialize();
    /// Frees the record; the next Get builds it again.
    static void Release();
    static bool Exists();
};

#undef ONDREL_PHYSICS_SCRIPTING_MEMBER_Class
#undef ONDREL_PHYSICS_SCRIPTING_MEMBER_Method
