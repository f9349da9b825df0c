// The demo's spray keeper: plays its object's particle system after `playAfter` updates (so that
// the frames before show nothing of it) and counts the "OnParticleTrigger" messages the system
// sends while its trigger module watches the gate; it reports the play, the first message and, at
// its end, how many it was told. Main thread; nothing is allocated per frame.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Gatekeeper : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Gatekeeper, OndrelEngine::MonoBehaviour)
public:
    int32_t playAfter; // the update that plays the system

    void ctor() { Base::ctor(); }
    void Update();
    void OnParticleTrigger();
    void OnDestroy();
    int32_t m_Updates;
    int32_t m_Messages;
};
} // namespace Brelloq::Demo
