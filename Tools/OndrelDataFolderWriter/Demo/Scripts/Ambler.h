// The demo's ambler: the root of a three-bone rig whose Animator runs the two-state "Gait"
// controller (Idle and Walk on the bool "moving"). It sets "moving" through its identifier at
// update `startAt` and clears it at update `stopAt`; every frame up to `reportUntil` (after the
// animator has written the frame) it logs the frame's delta time, the current state's name hash
// and normalised time, whether the layer is in a transition, the thigh's local position and the
// shin's local scale. Main thread.
#pragma once

#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Ambler : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Ambler, OndrelEngine::MonoBehaviour)
public:
    int32_t startAt;
    int32_t stopAt;
    int32_t reportUntil;
    int32_t m_Updates;
    int32_t m_Frames;

    void ctor()
    {
        startAt = 30;
        stopAt = 90;
        reportUntil = 150;
        Base::ctor();
    }
    void Update();
    void LateUpdate();
};
} // namespace Brelloq::Demo
