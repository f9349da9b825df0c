/*
 * Keeps one heap record of script class and method handles, filled by name from the entry table.
 * The first Get builds it and registers Initialize and Release as cache callbacks, so later
 * refills replace the record behind the same global pointer. Callers should therefore fetch the
 * record again instead of holding a reference across a refill.
 */
#include "Modules/Physics/PhysicsScriptingClasses.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"

namespace
{
PhysicsScriptingClasses* g_PhysicsScriptingClasses = nullptr;

// The unnamed last parameter lets class and method entries share one macro call shape; optional
// entries use the lookup that does not log.
ScriptingClassPtr FindPhysicsScripting_Class(bool logs, const char* className, const char*)
{
    return logs ? Scripting::GetClassOrLogError(kPhysicsModuleAssemblyName, "OndrelEngine", className)
                : Scripting::FindClassInAssembly(kPhysicsModuleAssemblyName, "OndrelEngine", className);
}

ScriptingMethodPtr FindPhysicsScripting_Method(bool logs, const char* className, const char* methodName)
{
    return logs ? Scripting::GetMethodOrLogError(kPhysicsModuleAssemblyName, "OndrelEngine", className, methodName)
                : Scripting::FindMethodInAssembly(kPhysicsModuleAssemblyName, "OndrelEngine", className, methodName);
}
} // namespace

// Catches a table entry added without raising kEntryCount, or a member that is not pointer-sized.
static_assert(sizeof(PhysicsScriptingClasses) == PhysicsScriptingClasses::kEntryCount * sizeof(void*), "11 handles");

PhysicsScriptingClasses& PhysicsScriptingClasses::Get()
{
    return GetOrCreate();
}

PhysicsScriptingClasses& PhysicsScriptingClasses::GetOrCreate()
{
    if (g_PhysicsScriptingClasses == nullptr)
    {
        Initialize();
        Scripting::RegisterClassCacheCallbacks(&PhysicsScriptingClasses::Initialize, &PhysicsScriptingClasses::Release);
    }
    return *g_PhysicsScriptingClasses;
}

void PhysicsScriptingClasses::Initialize()
{
    // Frees the previous record first, because a refill would otherwise leak it.
    Release();
    void* memory = AllocateMemory(sizeof(PhysicsScriptingClasses), 16, kMemScriptManager, kAllocateOptionNone, __FILE__, __LINE__);
    std::memset(memory, 0, sizeof(PhysicsScriptingClasses));
    PhysicsScriptingClasses* record = static_cast<PhysicsScriptingClasses*>(memory);
    g_PhysicsScriptingClasses = record;
// The kind is pasted into the function name, so a Class entry calls FindPhysicsScripting_Class and
// a Method entry FindPhysicsScripting_Method.
#define ONDREL_FILL_PHYSICS_ENTRY(kind, logs, className, methodName, member) record->member = FindPhysicsScripting_##kind(logs, className, methodName);
    ONDREL_PHYSICS_SCRIPTING_CLASSES(ONDREL_FILL_PHYSICS_ENTRY)
#undef ONDREL_FILL_PHYSICS_ENTRY
}

void PhysicsScriptingClasses::Release()
{
    if (g_PhysicsScriptingClasses == nullptr)
        return;
    ONDREL_FREE(kMemScriptManager, g_PhysicsScriptingClasses);
    g_PhysicsScriptingClasses = nullptr;
}

bool PhysicsScriptingClasses::Exists()
{
    return g_PhysicsScriptingClasses != nullptr;
}
