// CameraViewGizmo: draws the camera's view volume in the scene editor (an orthographic camera's
// box, a perspective camera's frustum); the player has no gizmos, so it draws nothing there.
// Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class CameraViewGizmo : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CameraViewGizmo, OndrelEngine::MonoBehaviour)
public:
    bool drawGizmo;
    // For an orthographic camera, the box's depth is far - near instead of 0.
    bool fullDepth;
    OndrelEngine::Color gizmoColor;

    void ctor()
    {
        drawGizmo = true;
        Base::ctor();
    }
    void OnDrawGizmos();
};

} // namespace Brelloq
