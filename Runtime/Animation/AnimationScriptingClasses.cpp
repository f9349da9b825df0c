/*
 * Keeps one heap record of managed class handles behind a global pointer and fills it by name from
 * a macro list. Get and GetIfModuleLoaded both end in GetOrCreate, which builds the record on
 * first use and hands Initialize and Release to the class cache callbacks. A refill replaces the
 * record, so references obtained earlier then dangle.
 */
#include "Runtime/Animation/AnimationScriptingClasses.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"

namespace
{
AnimationScriptingClasses* g_AnimationScriptingClasses = nullptr;

ScriptingClassPtr FindAnimationScriptingClass(bool logs, const char* nameSpace, const char* className)
{
    return logs ? Scripting::GetClassOrLogError(kAnimationModuleAssemblyName, nameSpace, className)
                : Scripting::FindClassInAssembly(kAnimationModuleAssemblyName, nameSpace, className);
}
} // namespace

// Rows added to the class list without raising kEntryCount stop the build here; with 8-byte
// pointers the record is 18 * 8 = 144 bytes.
static_assert(sizeof(AnimationScriptingClasses) == AnimationScriptingClasses::kEntryCount * sizeof(void*), "18 handles");

AnimationScriptingClasses& AnimationScriptingClasses::Get()
{
    return GetOrCreate();
}

AnimationScriptingClasses& AnimationScriptingClasses::GetOrCreate()
{
    if (g_AnimationScriptingClasses == nullptr)
    {
        Initialize();
        Scripting::RegisterClassCacheCallbacks(&AnimationScriptingClasses::Initialize, &AnimationScriptingClasses::Release);
    }
    return *g_AnimationScriptingClasses;
}

void AnimationScriptingClasses::Initialize()
{
    // A refill comes here with a record still in place, which would leak without this call.
    Release();
    void* memory = AllocateMemory(sizeof(AnimationScriptingClasses), 16, kMemScriptManager, kAllocateOptionNone, __FILE__, __LINE__);
    // Zeroing makes an entry that is not filled yet read as null, the same as a missing class.
    std::memset(memory, 0, sizeof(AnimationScriptingClasses));
    AnimationScriptingClasses* record = static_cast<AnimationScriptingClasses*>(memory);
    // Published before the look-ups, as users may ask for it while it fills.
    g_AnimationScriptingClasses = record;
#define ONDREL_FILL_ANIMATION_ENTRY(logs, nameSpace, className, member) record->member = FindAnimationScriptingClass(logs, nameSpace, className);
    ONDREL_ANIMATION_SCRIPTING_CLASSES(ONDREL_FILL_ANIMATION_ENTRY)
#undef ONDREL_FILL_ANIMATION_ENTRY
}

void AnimationScriptingClasses::Release()
{
    if (g_AnimationScriptingClasses == nullptr)
        return;
    ONDREL_FREE(kMemScriptManager, g_AnimationScriptingClasses);
    // Reset so that Exists turns false and the next Get builds a new record instead of using freed
    // memory.
    g_AnimationScriptingClasses = nullptr;
}

bool AnimationScriptingClasses::Exists()
{
    return g_AnimationScriptingClasses != nullptr;
}

// Probes with one silent look-up before building, because filling the record logs an error for
// many of the classes when the assembly is absent.
AnimationScriptingClasses* AnimationScriptingClasses::GetIfModuleLoaded()
{
    if (g_AnimationScriptingClasses != nullptr)
        return g_AnimationScriptingClasses;
    // The silent look-up of the record's base class tells whether the assembly is there.
    if (Scripting::FindClassInAssembly(kAnimationModuleAssemblyName, "OndrelEngine", "StateMachineBehaviour") == nullptr)
        return nullptr;
    return &GetOrCreate();
}
