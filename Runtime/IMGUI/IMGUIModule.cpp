/*
 * Connects the immediate-mode GUI to the engine through module hooks, two player-loop callbacks
 * and the IIMGUI interface. Static initialisation registers the hooks; the create hook installs
 * the interface, the GUI manager and the callbacks, and the destroy hook removes them. The
 * callbacks forward queued input and per-display repaints to the manager. DoGUI runs one script's
 * managed OnGUI between matching begin and end steps for the clip and the control ids, and reports
 * whether the event was used.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ImmediateGUIManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
IMGUIModule* g_IMGUIModule = nullptr;

// Fills the middle one of the three hooks that SetStaticallyLinkedModuleHooks takes; this module
// has nothing to do there.
void IMGUISecondHook()
{
}

// The manager is looked up at each call, so the callback does nothing when there is none.
void ProcessQueuedGUIEvents()
{
    if (ImmediateGUIManager* manager = GetGUIManager())
        manager->ProcessQueuedEvents();
}

void RepaintGUIDisplay(int display)
{
    if (ImmediateGUIManager* manager = GetGUIManager())
        manager->RepaintDisplay(display);
}

// Nothing reads the value; initialising it is what registers the module's hooks during static
// initialisation.
const bool kIMGUIModuleRegistered = RegisterModule_IMGUI();

// Whether the managed GUI assembly is loaded: a player may ship without it, and then its class
// cache is not asked (and its misses not logged) on behalf of readers that only probe.
bool ManagedGUIPresent()
{
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return false;
    const std::vector<core::string>& names = manager->GetAssemblyNames();
    // A listed assembly counts only if it also has an image; a name without one answers false.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == "OndrelEngine.IMGUIModule.dll")
            return manager->GetAssemblyImage(static_cast<int>(i)) != nullptr;
    return false;
}
} // namespace

// Runs one script's OnGUI for the display's current event. If the instance or method is null the
// managed call is skipped, but the begin and end steps still run in pairs.
bool IMGUIModule::DoGUI(int32_t display, ScriptGUIState* scriptState, int32_t useLayout, int32_t skinMode, ScriptingMethodPtr onGUIMethod,
    int32_t instanceID)
{
    if (GetSharedGUIState().suspended || scriptState == nullptr)
        return false;
    ScriptingObjectPtr instance = nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        if (object->IsDerivedFrom(&ClassType::MonoBehaviour))
            instance = static_cast<MonoBehaviour*>(object)->GetInstance();

    DisplayGUIState* statePtr = GetDisplayGUIState(display);
    if (statePtr == nullptr)
        return false;
    DisplayGUIState& S = *statePtr;
    S.clip.BeginOnGUI(S.Event());
    BeginScriptOnGUI(S, *scriptState);

    IMGUIScriptingClasses& classes = *GetIMGUIScriptingClasses();
    if (classes.beginGUI != nullptr)
        ModuleScripting::BeginGUI(skinMode, instanceID, useLayout);
    ScriptingExceptionPtr exception = nullptr;
    if (instance != nullptr && onGUIMethod != nullptr)
        Scripting::InvokeWithoutArguments(onGUIMethod, instance, instanceID, &exception, false);

    // A script that threw may have left clips pushed, so the stack is cleared instead of closed
    // with EndOnGUI, and the normal EndGUI is skipped. An unhandled exception is logged and
    // answers false whatever the event's type; a handled one falls through to the normal result.
    if (exception != nullptr)
    {
        const bool handled = classes.endGUIFromException != nullptr && ModuleScripting::EndGUIFromException(exception);
        S.clip.Clear();
        EndScriptOnGUI(S);
        if (!handled)
        {
            Scripting::LogException(exception, instanceID);
            return false;
        }
    }
    else
    {
        if (classes.endGUI != nullptr)
            ModuleScripting::EndGUI(useLayout);
        EndScriptOnGUI(S);
        S.clip.EndOnGUI(S.Event());
    }
    return S.Event().m_Type == GUIInputEvent::kUsed;
}

void IMGUIModule::AddGUIScript(BehaviourListNode& node)
{
    if (ImmediateGUIManager* manager = GetGUIManager())
        manager->AddGUIScript(node);
}

ScriptingClassPtr IMGUIModule::GetGUIStyleClass()
{
    if (!ManagedGUIPresent())
        return nullptr;
    return GetIMGUIScriptingClasses()->guiStyle;
}

// Asks the managed side for the class's display bits. A null class, an absent assembly or reader,
// an exception and the answer -1 all give 1, the mask with only the lowest bit set.
int32_t IMGUIModule::GetGUITargetDisplayMask(ScriptingClassPtr scriptClass)
{
    if (scriptClass == nullptr || !ManagedGUIPresent())
        return 1;
    ScriptingMethodPtr reader = GetIMGUIScriptingClasses()->getGUITargetAttributeValue;
    if (reader == nullptr)
        return 1;
    ScriptingMethodCall call(reader);
    call.AddObject(Scripting::ClassToSystemType(scriptClass));
    call.AddString("OnGUI");
    // An exception is not logged because the caller simply falls back to the default mask.
    call.SetLogException(false);
    ScriptingExceptionPtr exception = nullptr;
    const int32_t mask = call.InvokeInt(&exception);
    if (exception != nullptr || mask == -1)
        return 1;
    return mask;
}

// Calling it again keeps the existing module object and manager and only installs the interface
// and callbacks anew.
void CreateIMGUIModule()
{
    if (g_IMGUIModule == nullptr)
        g_IMGUIModule = ONDREL_NEW(IMGUIModule, kMemEditorGui)();
    SetIIMGUI(g_IMGUIModule);
    InitGUIManager();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.phases[kPlayerLoopIMGUIUpdateSlot] = &ProcessQueuedGUIEvents;
    callbacks.intSubSlots[kPlayerLoopSubSlotGUIRepaint] = &RepaintGUIDisplay;
}

void DestroyIMGUIModule()
{
    // Each slot is cleared only if it still holds this module's function, so a callback installed
    // by someone else stays. This comes before the cleanup, so the loop no longer points at the
    // GUI while it is torn down.
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    if (callbacks.phases[kPlayerLoopIMGUIUpdateSlot] == &ProcessQueuedGUIEvents)
        callbacks.phases[kPlayerLoopIMGUIUpdateSlot] = nullptr;
    if (callbacks.intSubSlots[kPlayerLoopSubSlotGUIRepaint] == &RepaintGUIDisplay)
        callbacks.intSubSlots[kPlayerLoopSubSlotGUIRepaint] = nullptr;
    CleanupGUIManager();
    ClearGUIMaterials();
    if (g_IMGUIModule != nullptr)
        ONDREL_DELETE(g_IMGUIModule, kMemEditorGui);
    g_IMGUIModule = nullptr;
    SetIIMGUI(nullptr);
}

bool RegisterModule_IMGUI()
{
    return SetStaticallyLinkedModuleHooks("IMGUI", &CreateIMGUIModule, &IMGUISecondHook, &DestroyIMGUIModule);
}
