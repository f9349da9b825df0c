// The demo's probe on the overlay's frame-rate meter: after `reportAfter` updates it reports the
// text and colour the meter gave its label, where the scene's screen effect was placed (its scale
// and its distance in front of the main camera), and what the hub progress view in the scene
// reads from the level catalogue (its group count, the progression frontier and the stage that
// frontier reached). It reports once; its other updates only count. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Gauge : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Gauge, OndrelEngine::MonoBehaviour)
public:
    int32_t reportAfter; // the update that reports

    void ctor() { Base::ctor(); }
    void Update();
    int32_t m_Updates;
};
} // namespace Brelloq::Demo
