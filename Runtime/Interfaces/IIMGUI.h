// The immediate-mode GUI module's interface object, published through SetIIMGUI.
// The module that fills the slot derives from it; the virtual operations keep this slot order.
// Reached through ModuleInterfaces.h; main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoBehaviour;
struct ScriptGUIState;

class IIMGUI
{
public:
    virtual ~IIMGUI() {}
    // Slot 0: runs a script's OnGUI for the current event of `display` (the behaviour's GUI
    // state record, its OnGUI method and its instance ID); true when the event was used.
    virtual bool DoGUI(int32_t display, ScriptGUIState* scriptState, int32_t useLayout, int32_t skinMode, ScriptingMethodPtr onGUIMethod,
        int32_t instanceID)
    {
        return false;
    }
    // Slot 1: puts a behaviour's OnGUI node at the end of the module's script list.
    virtual void AddGUIScript(BehaviourListNode& node) {}
    // Slot 2: the managed style class (OndrelEngine.GUIStyle of the module's assembly), or null.
    virtual ScriptingClassPtr GetGUIStyleClass() { return nullptr; }
    // Slots 3 and 4 do nothing but hand their argument back; slot 5 always answers false.
    virtual void* PassThrough3(void* argument) { return argument; }
    virtual void* PassThrough4(void* argument) { return argument; }
    virtual bool Query5() { return false; }
    // Slot 6: the displays a script class draws its GUI on, as a bit mask (1 when it names none).
    virtual int32_t GetGUITargetDisplayMask(ScriptingClassPtr scriptClass) { return 1; }
};
