// CameraViewpoint: a place the camera can be sent to, remembered per screen orientation. Here the
// least the camera zoom binding needs: the scene's viewpoints sorted by name, and remembering the
// main camera and the own position for the current orientation. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class CameraViewpoint : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CameraViewpoint, OndrelEngine::MonoBehaviour)
public:
    // More than this many viewpoints in one scene is a designer error (reported, all kept).
    static constexpr int32_t kMaxViewpoints = 9;

    mr::Ref<OndrelEngine::Camera> camera;
    OndrelEngine::Vector3 portraitPosition;
    OndrelEngine::Vector3 landscapePosition;

    void ctor() { Base::ctor(); }
    // The scene's viewpoints in ordinal order of their names.
    static mr::Array<mr::Ref<CameraViewpoint>> FindAllSorted();
    void ApplyForScreen();
};
} // namespace Brelloq
