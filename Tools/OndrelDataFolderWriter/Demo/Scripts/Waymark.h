// A waymark of the flow test data folder's scenes: once the scene's application flow manager
// says the scene is ready it reports the active scene, the scene flow's current entry, the stored
// last played entry and the interaction lock; then each change of the lock with the time since
// the scene was ready; and, when `completeAfterFrames` is set, completes the current entry that
// many updates after the scene was ready. Main thread.
#pragma once

#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Waymark : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Waymark, OndrelEngine::MonoBehaviour)
public:
    // Updates after the scene is ready before the current entry is completed; 0: never.
    int32_t completeAfterFrames;
    bool m_Ready;
    bool m_Interaction;
    int32_t m_UpdatesSinceReady;
    float m_ReadyTime;

    void ctor() { Base::ctor(); }
    void Start();
    void Update();
    void OnSceneReady();
};
} // namespace Brelloq::Demo
