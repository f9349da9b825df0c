// The demo's semaphore: beside it an event relay that the scene-ready event activates, and under it
// a flag whose active-toggle step the same event hides. Its first update listens to the relay and
// then to the scene-ready event (after both steps), and reports what the relay fired and whether
// the flag is shown. Main thread.
#pragma once

#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Semaphore : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Semaphore, OndrelEngine::MonoBehaviour)
public:
    int32_t m_Heard;
    bool m_Listening;

    void ctor() { Base::ctor(); }
    void Update();
    void OnRelay() { ++m_Heard; }
    void OnSceneReady();
};
} // namespace Brelloq::Demo
