// SoundToggleAndBackKey: a menu behaviour that binds a UI toggle to the game's two sound switches
// and answers the back key every frame by activating a chosen behaviour; in restricted mode a
// press while that behaviour's state is on also asks the application to quit. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"

namespace Brelloq
{
class SoundToggleAndBackKey : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(SoundToggleAndBackKey, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<OndrelEngine::UI::CheckToggle> soundToggle;
    mr::Ref<GameBehaviourBase> backTarget;
    // A missing backTarget, a missing toggle, has been reported for this object.
    bool reportedNoTarget;
    bool reportedNoToggle;

    struct Statics
    {
        // The toggle's listener, made once and shared by every instance.
        mr::Ref<System::Action<bool>> setSoundEnabled;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }

    // The toggle shows whether either sound switch is on; then its changes go to
    // AudioCueManager::SetSoundEnabled.
    void Start();
    // Sets the toggle's state with its notification; nothing without a toggle.
    void SetToggle(bool on);
    void Update();
};
} // namespace Brelloq
