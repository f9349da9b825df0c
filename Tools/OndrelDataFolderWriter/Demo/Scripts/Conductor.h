// The demo's sound cues and background loop, played through the scene's cue manager on its own
// object at fixed updates: it reports whether the gong's and the bell's cues sounded, then plays
// cue 4 three times (the second within its clip's length, so it is held
// back), then two users of the loop and three removals (the last at no users, which changes
// nothing). Each call is reported with what the manager made of it, and the loop source's state
// one update after each change. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Conductor : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Conductor, OndrelEngine::MonoBehaviour)
public:
    int32_t firstUpdate; // the update of the first cue; the rest follow at fixed distances

    void ctor() { Base::ctor(); }
    void Update();
    int32_t m_Updates;
};
} // namespace Brelloq::Demo
