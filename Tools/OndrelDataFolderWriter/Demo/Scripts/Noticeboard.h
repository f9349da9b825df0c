// The demo's UI probe: sits beside the scene's event hub and, after a few frames, reports what the
// hub chose (the current hub, its active input module, its stored drag threshold) and what lies
// under the screen's centre. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Noticeboard : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Noticeboard, OndrelEngine::MonoBehaviour)
public:
    int32_t reportAfter; // the update that reports

    void ctor() { Base::ctor(); }
    void Update();
    int32_t m_Updates;
};
} // namespace Brelloq::Demo
