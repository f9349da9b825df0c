// The demo's menu probe: the update after the scene is ready it opens the game's first web page
// twice behind the scene's waiting screen (the second tap is refused while the first waits) and
// reports when the wait ends, and it copies a text through the clipboard bridge and reads it
// back. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Linkman : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Linkman, OndrelEngine::MonoBehaviour)
public:
    bool m_SceneReady;
    bool m_Done;
    int32_t m_Finished;

    void ctor() { Base::ctor(); }
    void Start();
    void Update();
    void OnSceneReady() { m_SceneReady = true; }
    void OnWaitOver();
};
} // namespace Brelloq::Demo
