// ZoomCameraRig: the scene's pinch zoom of the orthographic main camera. A two-finger pinch (the
// gesture kit's transform gesture on the rig's own object) shrinks the orthographic size to at
// most minZoomFactor of what it was when the pinch began and pans with the pinch's centre; the
// view never leaves the area on screen when the pinch began. When the fingers lift, the camera
// eases back to exactly where it was at returnSpeed size units per second. The camera is written
// at the end of each frame by the follow routine. Main thread.
#pragma once

#include "Game/Singletons/Singleton.h"
#include "Game/Tasks/Task.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Math/Bounds.h"
#include "Platform/Gestures/TransformGesture.h"

namespace Brelloq
{
class ZoomCameraRig : public Singleton<ZoomCameraRig>
{
    MR_CLASS(ZoomCameraRig, Singleton<ZoomCameraRig>)
public:
    float minZoomFactor;
    float returnSpeed;
    mr::Ref<OndrelEngine::Camera> camera;
    mr::Ref<OndrelEngine::Transform> cameraTransform;
    mr::Ref<Task> returnTask;
    float zoomScale;
    float targetSize;
    OndrelEngine::Vector3 targetPosition;
    bool gestureActive;
    float startSize;
    OndrelEngine::Vector3 startPosition;
    OndrelEngine::Bounds startView;
    OndrelEngine::Vector3 startCenter;
    OndrelEngine::Vector3 currentCenter;
    mr::Ref<Gestures::TransformGesture> gesture;
    float sizeSmoothTime;
    float sizeMaxSpeed;
    float sizeVelocity;

    void ctor()
    {
        minZoomFactor = 0.5f;
        returnSpeed = 2.0f;
        zoomScale = 1.0f;
        sizeSmoothTime = 1.0f;
        sizeMaxSpeed = 1.0f;
        Base::ctor();
    }
    // Once, at start: the main camera (a scene without one stops here with the null-reference
    // failure), the follow routine, and the gesture's events.
    void Initialise();
    void Start() { Initialise(); }

    void OnTransformStarted(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
    void OnTransformed(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
    void OnTransformCompleted(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
    // Ends a pinch in progress: the return begins.
    void EndGesture();
    // Pinching or returning.
    bool IsBusy();
    float ClampSize(float size);
    // The point on the plane through the camera whose normal is the camera's forward axis.
    OndrelEngine::Vector3 ProjectOnViewPlane(OndrelEngine::Vector3 point);
    mr::Ref<System::Collections::IEnumerator> FollowRoutine();
    mr::Ref<System::Collections::IEnumerator> ReturnRoutine();
    // One end-of-frame update of the camera while pinching or returning.
    void CameraTransitionStep();

    void OnFocusChanged(bool hasFocus);
    void OnApplicationFocus(bool hasFocus) { OnFocusChanged(hasFocus); }
    // Cancels every pointer of the kit's touch manager (none: nothing).
    static void CancelAllPointers();
};
} // namespace Brelloq
