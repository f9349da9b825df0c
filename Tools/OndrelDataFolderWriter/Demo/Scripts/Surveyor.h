// The piece scene's surveyor: once the scene's flow manager has registered the pieces (which gives
// their points the permanent links), it says which chains of linked pieces the path search finds
// between named pieces, lists the scene's camera viewpoints in order and moves the camera to the
// first one; a few frames later (the backdrop follows a frame after the camera), it says where the camera,
// its rig and the backdrop stand. Main thread.
#pragma once

#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Surveyor : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Surveyor, OndrelEngine::MonoBehaviour)
public:
    int32_t m_ReportIn;

    void ctor() { Base::ctor(); }
    void Start();
    void Update();
    void OnSceneReady();
};
} // namespace Brelloq::Demo
