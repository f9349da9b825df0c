// The demo's probe on the game's analytics behaviours on its object: after `reportAfter` updates
// it reports the Design and Message events they queued (the lifecycle reporter's awake and start,
// the performance monitor's first session time, the manager's start-up messages), then sends a
// report through the feedback console and says what the console queued. It reports once; its
// other updates only count. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Auditor : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Auditor, OndrelEngine::MonoBehaviour)
public:
    int32_t reportAfter; // the update that reports

    void ctor() { Base::ctor(); }
    void Update();
    int32_t m_Updates;
};
} // namespace Brelloq::Demo
