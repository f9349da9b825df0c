// The demo's mannequin: the root of a humanoid body whose Animator plays the mannequin's poses
// (the T-pose, both elbows bent, the spine twisted and the T-pose again, a second apart, looping
// over three seconds). On each frame up to `reportUntil` whose clip time lies within 0.011 s of a
// pose (after the animator has written the frame) it logs the clip's time (the
// state's normalised time over its three seconds), that pose and both hands' positions in the
// root's frame. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Poser : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Poser, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<OndrelEngine::Transform> leftHand;
    mr::Ref<OndrelEngine::Transform> rightHand;
    int32_t reportUntil;
    int32_t m_Frames;

    void ctor()
    {
        reportUntil = 240;
        Base::ctor();
    }
    void LateUpdate();
};
} // namespace Brelloq::Demo
