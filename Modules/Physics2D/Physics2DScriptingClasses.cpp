/*
 * Keeps one shared record of script class and method handles for 2D physics. Get builds the record
 * when there is none and hands Initialize and Release to the class cache callbacks, so a refill
 * runs the same code as the first build. Initialize expands the header's entry list, and each
 * entry's kind selects the class or the method finder.
 */
#include "Modules/Physics2D/Physics2DScriptingClasses.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"

namespace
{
Physics2DScriptingClasses* g_Physics2DScriptingClasses = nullptr;

// The unnamed last parameter takes the method name, so that one macro body can call either finder
// with the same arguments.
ScriptingClassPtr FindPhysics2DScripting_Class(bool logs, const char* className, const char*)
{
    return logs ? Scripting::GetClassOrLogError(kPhysics2DModuleAssemblyName, "OndrelEngine", className)
                : Scripting::FindClassInAssembly(kPhysics2DModuleAssemblyName, "OndrelEngine", className);
}

ScriptingMethodPtr FindPhysics2DScripting_Method(bool logs, const char* className, const char* methodName)
{
    return logs ? Scripting::GetMethodOrLogError(kPhysics2DModuleAssemblyName, "OndrelEngine", className, methodName)
                : Scripting::FindMethodInAssembly(kPhysics2DModuleAssemblyName, "OndrelEngine", className, methodName);
}
} // namespace

// Each list entry adds one pointer-sized handle, so a new entry needs kEntryCount raised with it.
static_assert(sizeof(Physics2DScriptingClasses) == Physics2DScriptingClasses::kEntryCount * sizeof(void*), "5 handles");

Physics2DScriptingClasses& Physics2DScriptingClasses::Get()
{
    if (g_Physics2DScriptingClasses == nullptr)
    {
        Initialize();
        Scripting::RegisterClassCacheCallbacks(&Physics2DScriptingClasses::Initialize, &Physics2DScriptingClasses::Release);
    }
    return *g_Physics2DScriptingClasses;
}

void Physics2DScriptingClasses::Initialize()
{
    // Frees the earlier record before a refill, so a reference obtained from Get must not be kept
    // across one.
    Release();
    void* memory = AllocateMemory(sizeof(Physics2DScriptingClasses), 16, kMemScriptManager, kAllocateOptionNone, __FILE__, __LINE__);
    std::memset(memory, 0, sizeof(Physics2DScriptingClasses));
    Physics2DScriptingClasses* record = static_cast<Physics2DScriptingClasses*>(memory);
    g_Physics2DScriptingClasses = record;
// The first entry expands to record->collision2D = FindPhysics2DScripting_Class(true,
// "Collision2D", nullptr).
#define ONDREL_FILL_PHYSICS2D_ENTRY(kind, logs, className, methodName, member) \
    record->member = FindPhysics2DScripting_##kind(logs, className, methodName);
    ONDREL_PHYSICS2D_SCRIPTING_CLASSES(ONDREL_FILL_PHYSICS2D_ENTRY)
#undef ONDREL_FILL_PHYSICS2D_ENTRY
}

void Physics2DScriptingClasses::Release()
{
    if (g_Physics2DScriptingClasses == nullptr)
        return;
    ONDREL_FREE(kMemScriptManager, g_Physics2DScriptingClasses);
    g_Physics2DScriptingClasses = nullptr;
}

bool Physics2DScriptingClasses::Exists()
{
    return g_Physics2DScriptingClasses != nullptr;
}
