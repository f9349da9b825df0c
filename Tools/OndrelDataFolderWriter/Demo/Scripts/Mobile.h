// The demo's hanging mobile: the root of a three-bone rig whose legacy Animation plays a looping
// clip. Every `reportEvery` frames up to frame `reportUntil` (after the animation has written the
// frame) it logs the game time with its arm's local position and its hand's local scale and
// rotation; the clip's event calls Chime once per loop, which logs the chime in the same window. Main thread.
#pragma once

#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Mobile : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Mobile, OndrelEngine::MonoBehaviour)
public:
    int32_t reportEvery;
    int32_t reportUntil;
    int32_t m_Frames;
    int32_t m_Chimes;

    void ctor()
    {
        reportEvery = 10;
        reportUntil = 600;
        Base::ctor();
    }
    void LateUpdate();
    void Chime(mr::String text);
};
} // namespace Brelloq::Demo
