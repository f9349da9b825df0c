// The demo's herald: listens for the scene-ready event of the scene's application flow manager and
// then says what the flow did before it: whether the application's start-up ran, what the flow
// asked of the game classes that are not written yet (their record, in order), the walkers it
// found and the link version; then it pulls the scene's bell (a push button), whose click the
// scene set-up gave the interface click cue. Main thread.
#pragma once

#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Herald : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Herald, OndrelEngine::MonoBehaviour)
public:
    int32_t m_Updates;

    void ctor() { Base::ctor(); }
    void Start();
    void Update() { ++m_Updates; }
    void OnSceneReady();
};
} // namespace Brelloq::Demo
