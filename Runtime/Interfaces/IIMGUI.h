// The immediate-mode GUI module's interface object, published through SetIIMGUI.
// Abstract: the module that fills the slot derives from it and adds the operations its readers
// call. Reached through ModuleInterfaces.h; main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoBehaviour;

class IIMGUI
{
public:
    virtual ~IIMGUI() {}
    // Runs a script's OnGUI (the module's three arguments, the behaviour's GUI state record, the
    // method and the behaviour's instance ID); the module's result.
    virtual bool RunOnGUI(int32_t layoutType, int32_t skin, int32_t eventType, void* guiState, const void* method, int32_t instanceID)
    {
        return false;
    }
    // Puts a behaviour's OnGUI node on the module's list.
    virtual void AddToGUIList(BehaviourListNode& node) {}
    // The displays a script class draws its GUI on (1 when the class names none).
    virtual int32_t GetTargetDisplayMask(const void* scriptClass) { return 1; }
    // The managed style class (OndrelEngine.GUIStyle of the module's assembly), or null.
    virtual ScriptingClassPtr GetGUIStyleClass() { return nullptr; }
};
