// SettingsPanel: the settings screen's component (sound effects, music, reduced frame rate). Here
// the least the start-up and the back key need: the two sound toggles, which the back key switches
// off in restricted mode, and the frame-rate choice; the panel's screen, its bindings and its
// information line come with the settings panel's own work. Main thread.
#pragma once

#include "Game/Singletons/Singleton.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"

namespace Brelloq
{
class SettingsPanel : public Singleton<SettingsPanel>
{
    MR_CLASS(SettingsPanel, Singleton<SettingsPanel>)
public:
    mr::Ref<OndrelEngine::UI::CheckToggle> soundToggle;
    mr::Ref<OndrelEngine::UI::CheckToggle> loopToggle;

    void ctor() { Base::ctor(); }

    // The player's target frame rate: 30 when on, else 60.
    static void ApplyFrameRate(bool on);
};
} // namespace Brelloq
