// CameraFrontPlacer: puts its target objects just in front of the main camera, on the camera's
// ray through the point where the camera sees this object, so that an overlay covers it on
// screen. LateUpdate places them. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class CameraFrontPlacer : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CameraFrontPlacer, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<System::Collections::Generic::List<mr::Ref<OndrelEngine::Component>>> targets;
    // Missing targets (or camera) have been reported for this object.
    bool reportedMissing;

    void ctor() { Base::ctor(); }

    // The component's position = the origin of the main camera's ray through the point's screen
    // position + the camera's forward vector x 0.01. False (nothing moved) without a component or
    // a main camera.
    static bool PlaceInFrontOfCamera(mr::Ref<OndrelEngine::Component> component, OndrelEngine::Vector3 point);
    void PlaceOne(mr::Ref<OndrelEngine::Component> target);
    // PlaceOne for every entry of targets, in order.
    void PlaceAll();
    void LateUpdate() { PlaceAll(); }

private:
    void ReportMissing();
};
} // namespace Brelloq
