/*
 * Keeps one heap record of class and method handles per engine module and calls the cached managed
 * methods through them. A single macro generates the fill, release and get functions of each
 * module from its entry table. The first get fills the record and registers the fill and release
 * pair with the class caches; a release sets the global back to null, so the next get fills again.
 * The helpers in ModuleScripting fetch the record on each call, add the arguments in order and
 * invoke.
 */
#include "Runtime/Mono/ModuleScriptingClasses.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"

namespace ModuleScriptingClassesDetail
{
// Null means not filled: the get functions test nothing else, so whatever frees a record must also
// clear its pointer here.
TextRenderingScriptingClasses* g_TextRendering = nullptr;
UIScriptingClasses* g_UI = nullptr;
IMGUIScriptingClasses* g_IMGUI = nullptr;
ConnectScriptingClasses* g_Connect = nullptr;
AudioScriptingClasses* g_Audio = nullptr;

// The entry macro builds this name from the table's kind column, so both look-up functions share
// one parameter list, and a class entry ignores the method name. Entries with logs false are
// looked up without an error, for classes that may be absent.
ScriptingClassPtr LookUpModuleEntry_Class(const char* assembly, bool logs, const char* nameSpace, const char* className, const char*)
{
    return logs ? Scripting::GetClassOrLogError(assembly, nameSpace, className) : Scripting::FindClassInAssembly(assembly, nameSpace, className);
}

// The logs flag is ignored here: a missing method is reported whatever the table says. The tables
// pass true for their method entries.
ScriptingMethodPtr LookUpModuleEntry_Method(const char* assembly, bool, const char* nameSpace, const char* className, const char* methodName)
{
    return Scripting::GetMethodOrLogError(assembly, nameSpace, className, methodName);
}

// Zeroing makes every handle null before the look-ups begin. Plain memory is enough because the
// records hold only pointers and need no constructor.
template <class Record>
Record* NewZeroedRecord()
{
    Record* record = static_cast<Record*>(ONDREL_MALLOC(kMemScriptManager, sizeof(Record)));
    std::memset(static_cast<void*>(record), 0, sizeof(Record));
    return record;
}

// Takes the pointer by reference so that the global itself becomes null. A second release, or a
// release before the first fill, does nothing.
template <class Record>
void FreeRecord(Record*& record)
{
    if (record == nullptr)
        return;
    ONDREL_FREE(kMemScriptManager, record);
    record = nullptr;
}

template <class Record>
Record* GetOrFill(Record*& record, void (*fill)(), void (*release)())
{
    if (record == nullptr)
    {
        fill();
        // Refilled and released with the other class caches from now on (repeats are ignored).
        Scripting::RegisterClassCacheCallbacks(fill, release);
    }
    // The parameter refers to the global, so this reads the pointer that fill has just stored, not
    // the null seen on entry.
    return record;
}

// Static call of a cached method; the caller adds the arguments.
ScriptingObjectPtr InvokeModuleCall(ScriptingMethodCall& call, ScriptingExceptionPtr* exception)
{
    // Invoke gets a valid exception slot in either case. When the caller passed null, the
    // exception ends in this local and is gone on return, so such a caller can't learn of it here.
    ScriptingExceptionPtr local = nullptr;
    return call.Invoke(exception != nullptr ? exception : &local);
}
} // namespace ModuleScriptingClassesDetail

// One table row becomes one assignment. The row for GUISkin, for example, expands to
// record->guiSkin = LookUpModuleEntry_Class(kAssembly, true, "OndrelEngine", "GUISkin", nullptr).
// It relies on local names, record and kAssembly, that the fill function below declares.
#define ONDREL_FILL_MODULE_ENTRY(kind, logs, nameSpace, className, methodName, member) \
    record->member = ModuleScriptingClassesDetail::LookUpModuleEntry_##kind(kAssembly, logs, nameSpace, className, methodName);

// Fill releases the old record first, so a refill doesn't leak it. The new record is stored in the
// global before its entries are looked up, so a get made during the look-ups would answer the
// partly filled record instead of filling again.
#define ONDREL_DEFINE_MODULE_CLASS_CACHE(Name, global, assemblyName, ENTRIES) \
    void Fill##Name##ScriptingClasses() \
    { \
        static constexpr const char* kAssembly = assemblyName; \
        Release##Name##ScriptingClasses(); \
        Name##ScriptingClasses* record = ModuleScriptingClassesDetail::NewZeroedRecord<Name##ScriptingClasses>(); \
        ModuleScriptingClassesDetail::global = record; \
        ENTRIES(ONDREL_FILL_MODULE_ENTRY) \
    } \
    void Release##Name##ScriptingClasses() { ModuleScriptingClassesDetail::FreeRecord(ModuleScriptingClassesDetail::global); } \
    Name##ScriptingClasses* Get##Name##ScriptingClasses() \
    { \
        return ModuleScriptingClassesDetail::GetOrFill(ModuleScriptingClassesDetail::global, &Fill##Name##ScriptingClasses, \
            &Release##Name##ScriptingClasses); \
    }

ONDREL_DEFINE_MODULE_CLASS_CACHE(TextRendering, g_TextRendering, "OndrelEngine.TextRenderingModule.dll", ONDREL_TEXT_RENDERING_SCRIPTING_CLASSES)
ONDREL_DEFINE_MODULE_CLASS_CACHE(UI, g_UI, "OndrelEngine.UIModule.dll", ONDREL_UI_SCRIPTING_CLASSES)
ONDREL_DEFINE_MODULE_CLASS_CACHE(IMGUI, g_IMGUI, "OndrelEngine.IMGUIModule.dll", ONDREL_IMGUI_SCRIPTING_CLASSES)
ONDREL_DEFINE_MODULE_CLASS_CACHE(Connect, g_Connect, "OndrelEngine.OndrelConnectModule.dll", ONDREL_CONNECT_SCRIPTING_CLASSES)
ONDREL_DEFINE_MODULE_CLASS_CACHE(Audio, g_Audio, "OndrelEngine.AudioModule.dll", ONDREL_AUDIO_SCRIPTING_CLASSES)

#undef ONDREL_DEFINE_MODULE_CLASS_CACHE
#undef ONDREL_FILL_MODULE_ENTRY

namespace ModuleScripting
{
ScriptingObjectPtr MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetIMGUIScriptingClasses()->makeMasterEventCurrent);
    call.AddInt(displayIndex);
    return ModuleScriptingClassesDetail::InvokeModuleCall(call, exception);
}

// The arguments are added by position, so their order and kinds must stay those of the managed
// method's parameters. The same holds for the other helpers here.
ScriptingObjectPtr CallWindowDelegate(ScriptingObjectPtr callback, int32_t id, int32_t instanceID, ScriptingObjectPtr skin,
    int32_t forceRect, float width, float height, ScriptingObjectPtr style, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetIMGUIScriptingClasses()->callWindowDelegate);
    call.AddObject(callback);
    call.AddInt(id);
    call.AddInt(instanceID);
    call.AddObject(skin);
    call.AddInt(forceRect);
    call.AddFloat(width);
    call.AddFloat(height);
    call.AddObject(style);
    return ModuleScriptingClassesDetail::InvokeModuleCall(call, exception);
}

bool EndGUIFromException(ScriptingObjectPtr managedException, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetIMGUIScriptingClasses()->endGUIFromException);
    call.AddObject(managedException);
    // This helper needs the bool result, which InvokeModuleCall doesn't give, so it repeats the
    // substitution of a local exception slot.
    ScriptingExceptionPtr local = nullptr;
    return call.InvokeBool(exception != nullptr ? exception : &local);
}

ScriptingObjectPtr BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetIMGUIScriptingClasses()->beginGUI);
    call.AddInt(skinMode);
    call.AddInt(instanceID);
    call.AddInt(useGUILayout);
    return ModuleScriptingClassesDetail::InvokeModuleCall(call, exception);
}

ScriptingObjectPtr EndGUI(int32_t layoutType, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetIMGUIScriptingClasses()->endGUI);
    call.AddInt(layoutType);
    return ModuleScriptingClassesDetail::InvokeModuleCall(call, exception);
}

ScriptingObjectPtr RemoveCapture(ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetIMGUIScriptingClasses()->removeCapture);
    return ModuleScriptingClassesDetail::InvokeModuleCall(call, exception);
}

ScriptingObjectPtr TakeCapture(ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetIMGUIScriptingClasses()->takeCapture);
    return ModuleScriptingClassesDetail::InvokeModuleCall(call, exception);
}

ScriptingObjectPtr CallSessionStateChanged(int32_t state, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
    ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetConnectScriptingClasses()->callSessionStateChanged);
    call.AddEnum(state);
    call.AddInt64(sessionId);
    call.AddInt64(sessionElapsedTime);
    call.AddBoolean(sessionChanged);
    return ModuleScriptingClassesDetail::InvokeModuleCall(call, exception);
}

ScriptingObjectPtr InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetAudioScriptingClasses()->invokeOnAudioManagerUpdate);
    return ModuleScriptingClassesDetail::InvokeModuleCall(call, exception);
}

ScriptingObjectPtr InvokeOnAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception)
{
    ScriptingMethodCall call(GetAudioScriptingClasses()->invokeOnAudioSourcePlay);
    call.AddObject(source);
    return ModuleScriptingClassesDetail::InvokeModuleCall(call, exception);
}
} // namespace ModuleScripting
