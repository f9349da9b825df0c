// The 2D physics module's class cache: the classes and query methods of
// "OndrelEngine.Physics2DModule.dll" that native 2D physics code hands to scripts (collision
// records for contact messages, hit arrays), looked up once by name into one record (a null entry
// means missing). Built by its first user, refilled whenever the class caches are and freed with
// the script manager. Main thread.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

inline constexpr const char* kPhysics2DModuleAssemblyName = "OndrelEngine.Physics2DModule.dll";

// X(kind, logs when missing, class, method or null, member), in record order; namespace "OndrelEngine".
#define ONDREL_PHYSICS2D_SCRIPTING_CLASSES(X) \
    X(Class, true, "Collision2D", nullptr, collision2D) \
    X(Class, false, "ContactPoint2D", nullptr, contactPoint2D) \
    X(Method, true, "Physics2D", "Raycast", raycast) \
    X(Method, true, "Physics2D", "GetRayIntersectionAll", getRayIntersectionAll) \
    X(Class, false, "RaycastHit2D", nullptr, raycastHit2D)

#define ONDREL_PHYSICS2D_SCRIPTING_MEMBER_Class(member) ScriptingClassPtr member;
#define ONDREL_PHYSICS2D_SCRIPTING_MEMBER_Method(member) ScriptingMethodPtr member;

struct Physics2DScriptingClasses
{
#define ONDREL_PHYSICS2D_SCRIPTING_MEMBER(kind, logs, className, methodName, member) ONDREL_PHYSICS2D_SCRIPTING_MEMBER_##kind(member)
    ONDREL_PHYSICS2D_SCRIPTING_CLASSES(ONDREL_PHYSICS2D_SCRIPTING_MEMBER)
#undef ONDREL_PHYSICS2D_SCRIPTING_MEMBER

    static constexpr int kEntryCount = 5;

    /// The current record; when there is none, Initialize and the registration of the
    /// Initialize/Release pair as a class cache (once).
    static Physics2DScriptingClasses& Get();
    /// Allocates a new zeroed record, makes it current and fills it in record order.
    static void Initialize();
    /// Frees the record; the next Get builds it again.
    static void Release();
    static bool Exists();
};

#undef ONDREL_PHYSICS2D_SCRIPTING_MEMBER_Class
#undef ONDREL_PHYSICS2D_SCRIPTING_MEMBER_Method
