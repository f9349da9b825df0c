/*
 * Keeps one heap record of core-module classes and methods, built on first use and rebuilt or
 * freed through the class-cache callbacks. While no record and no script manager exist, readers
 * get a shared empty record instead. A rebuild frees the old record, so a reference to it must not
 * be kept across one.
 */
#include "Runtime/Mono/CoreScriptingClasses.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"

namespace
{
CoreScriptingClasses* g_CoreScriptingClasses = nullptr;
CoreScriptingClasses g_NoCoreScriptingClasses = {};

// The unused last parameter gives both fill functions the same signature, which lets one macro
// call either by pasting the entry's kind into the name.
ScriptingClassPtr FillCoreEntry_Class(bool logs, const char* nameSpace, const char* className, const char*)
{
    return logs ? Scripting::GetClassOrLogError(kCoreModuleAssemblyName, nameSpace, className)
                : Scripting::FindClassInAssembly(kCoreModuleAssemblyName, nameSpace, className);
}

ScriptingMethodPtr FillCoreEntry_Method(bool logs, const char* nameSpace, const char* className, const char* methodName)
{
    return logs ? Scripting::GetMethodOrLogError(kCoreModuleAssemblyName, nameSpace, className, methodName)
                : Scripting::FindMethodInAssembly(kCoreModuleAssemblyName, nameSpace, className, methodName);
}
} // namespace

static_assert(sizeof(CoreScriptingClasses) == CoreScriptingClasses::kEntryCount * sizeof(void*), "172 handles");

CoreScriptingClasses& CoreScriptingClasses::GetOrCreate()
{
    if (g_CoreScriptingClasses == nullptr)
    {
        // The first fill happens directly; registering afterwards lets later cache runs repeat or
        // undo it.
        Initialize();
        Scripting::RegisterClassCacheCallbacks(&CoreScriptingClasses::Initialize, &CoreScriptingClasses::Release);
    }
    return *g_CoreScriptingClasses;
}

void CoreScriptingClasses::Initialize()
{
    // Frees the previous record, so a repeated run does not leak it.
    Release();
    CoreScriptingClasses* record = static_cast<CoreScriptingClasses*>(ONDREL_MALLOC(kMemScriptManager, sizeof(CoreScriptingClasses)));
    std::memset(static_cast<void*>(record), 0, sizeof(CoreScriptingClasses));
    // Published before the look-ups, so a nested request during the fill gets this partly filled
    // record rather than starting another.
    g_CoreScriptingClasses = record;
#define ONDREL_FILL_CORE_ENTRY(kind, logs, nameSpace, className, methodName, member) \
    record->member = FillCoreEntry_##kind(logs, nameSpace, className, methodName);
    ONDREL_CORE_SCRIPTING_CLASSES(ONDREL_FILL_CORE_ENTRY)
#undef ONDREL_FILL_CORE_ENTRY
}

void CoreScriptingClasses::Release()
{
    if (g_CoreScriptingClasses == nullptr)
        return;
    ONDREL_FREE(kMemScriptManager, g_CoreScriptingClasses);
    g_CoreScriptingClasses = nullptr;
}

bool CoreScriptingClasses::Exists()
{
    return g_CoreScriptingClasses != nullptr;
}

CoreScriptingClasses& GetCoreScriptingClasses()
{
    if (g_CoreScriptingClasses != nullptr)
        return *g_CoreScriptingClasses;
    // Without a script manager nothing is created or registered, and a later call can still build
    // the real record.
    if (GetMonoManagerPtr() == nullptr)
        return g_NoCoreScriptingClasses;
    return CoreScriptingClasses::GetOrCreate();
}
