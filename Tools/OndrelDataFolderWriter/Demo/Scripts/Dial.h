// The demo's slider probe: sits on a slider of the overlay canvas and, after a few frames, sets
// its value as a script would, then reports the value it heard and the anchors the slider gave
// its fill bar and its handle. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Dial : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Dial, OndrelEngine::MonoBehaviour)
public:
    int32_t reportAfter; // the update that sets and reports
    float setTo;

    void ctor() { Base::ctor(); }
    void Update();
    void Heard(float value);
    int32_t m_Updates;
    float m_Heard;
    int32_t m_Events;
};
} // namespace Brelloq::Demo
