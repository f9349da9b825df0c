// The optional immediate-mode GUI module ("IMGUI"): its creation installs the module object as
// the IIMGUI interface, the GUI's player-loop step and per-display repaint hook, the dispatcher
// and the eight display states; its destruction undoes that. Main thread only.
#pragma once

#include "Runtime/Interfaces/IIMGUI.h"

class IMGUIModule final : public IIMGUI
{
public:
    bool DoGUI(int32_t display, ScriptGUIState* scriptState, int32_t useLayout, int32_t skinMode, ScriptingMethodPtr onGUIMethod,
        int32_t instanceID) override;
    void AddGUIScript(BehaviourListNode& node) override;
    ScriptingClassPtr GetGUIStyleClass() override;
    int32_t GetGUITargetDisplayMask(ScriptingClassPtr scriptClass) override;
};

/// The module's hooks (the core's initialisation and shutdown lists run them).
void CreateIMGUIModule();
void DestroyIMGUIModule();
/// Names the module's hooks in the statically linked module list.
bool RegisterModule_IMGUI();
