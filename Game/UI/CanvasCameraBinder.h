// CanvasCameraBinder: ties a nested canvas and the scene's single viewpoint to the camera. It
// chooses the viewpoint (the one the scene has, or the one assigned when there are several; none,
// or several without one assigned, is an error and leaves the viewpoint's object off), and binds
// its own canvas beside its parent canvas with the parent's settings, the parent drawn in world
// space. Main thread.
#pragma once

#include "Game/Camera/CameraViewpoint.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class CanvasCameraBinder : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CanvasCameraBinder, OndrelEngine::MonoBehaviour)
public:
    static constexpr float kPlaneDistance = 0.5f;

    mr::Ref<CameraViewpoint> viewpoint;

    void ctor() { Base::ctor(); }
    // Chooses the viewpoint, then binds the canvas again at each scene-ready of the flow manager.
    void SelectViewpoint();
    // While playing: BindCanvas one frame later.
    void ScheduleHandler();
    void BindCanvas();
};
} // namespace Brelloq
