// The demo's layout probe: sits on a row layout group on the overlay canvas and, after a few
// frames, reports where the group put its tiles (each child's left edge and width in the row,
// and the row's height), as the canvas rebuild's layout pass left them. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Trellis : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Trellis, OndrelEngine::MonoBehaviour)
public:
    int32_t reportAfter; // the update that reports

    void ctor() { Base::ctor(); }
    void Update();
    int32_t m_Updates;
};
} // namespace Brelloq::Demo
