// The sound scene's conductor: from its first update on it works through a fixed table of calls on
// the scene's cue manager (cue 4 three times, the second within its clip's length, so it is held
// back), the background loop (its users and its fader: a fade in to the sound library's loop
// volume and back out) and the vane's quarter turns, and reports each call with what came of
// it, so that the run's log and its captured audio can be checked against the same table. Main
// thread.
#pragma once

#include "Game/Tweens/RotationTween.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Bandmaster : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Bandmaster, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<Brelloq::AngleStepTween> vane;

    void ctor() { Base::ctor(); }
    void Update();
    int32_t m_Updates;
};
} // namespace Brelloq::Demo
