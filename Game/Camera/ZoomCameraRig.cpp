/*
 * Splits the pinch zoom into code that decides where the camera should be and one step that moves
 * it. The gesture handlers and the Return routine set targetSize and targetPosition;
 * CameraTransitionStep, run by Follow at the end of the frame, writes them to the camera. The
 * start fields captured by OnTransformStarted serve both as the limits of the pinch and as the
 * goal of the return. EndGesture passes control from gestureActive to returnTask, and while
 * neither is active Follow leaves the camera alone.
 */
#include "Game/Camera/ZoomCameraRig.h"

#include <cmath>

#include "Game/App/AppFlowManager.h"
#include "Game/Camera/ViewConstraint.h"
#include "Game/Ease/EaseUtil.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/Gestures/TouchManager.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::Vector3;

// One NaN or infinite component is enough to reject the whole vector.
bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

mr::Enumerator Follow(mr::Ref<ZoomCameraRig> rig)
{
    // Always at the end of a frame, after every other script. The routine runs for the scene's
    // life, so it yields one wait object (which holds nothing) every frame instead of a new one:
    // a frame at rest allocates nothing, and no garbage piles up for the collector.
    const mr::Ref<OndrelEngine::WaitForEndOfFrame> endOfFrame = mr::New<OndrelEngine::WaitForEndOfFrame>();
    co_yield endOfFrame;
    while (true)
    {
        if (rig->gestureActive || TaskUtil::IsRunning(rig->returnTask))
            rig->CameraTransitionStep();
        co_yield endOfFrame;
    }
}

mr::Enumerator Return(mr::Ref<ZoomCameraRig> rig)
{
    // Starts from the camera's real size, not targetSize: the damping in CameraTransitionStep may
    // still lag behind the target when the fingers lift.
    const float fromSize = rig->camera->get_orthographicSize();
    const Vector3 fromPosition = rig->cameraTransform->get_position();
    const float difference = rig->startSize - fromSize;
    // Written as a negated test so that a NaN speed is caught too. The zero difference has to
    // leave here because the rate below divides by it.
    if (!(std::isfinite(rig->returnSpeed) && rig->returnSpeed > 0.0f) || difference == 0.0f)
    {
        // Nothing to ease (a release without a size change), or no usable speed: straight back.
        if (difference != 0.0f)
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(
                u"ZoomCameraRig: returnSpeed must be a finite number above 0; the camera goes straight back"_ms), OndrelEngine::LogContextRef(rig));
        rig->targetSize = rig->startSize;
        rig->targetPosition = rig->startPosition;
        // Keeps the task running until the next resume, so that Follow still sees it at the end of
        // this frame and writes the targets just set.
        co_yield nullptr;
        co_return;
    }
    {
        // The rate is progress per second: from size 2.5 back to 5 at returnSpeed 2 it is 2 / 2.5
        // = 0.8, so the return takes 1.25 seconds.
        mr::Ref<System::Collections::Generic::IEnumerator<float>> steps =
            EaseUtil::Progress(EaseType::Smooth, rig->returnSpeed / std::fabs(difference), 0.0f)->GetEnumeratorTyped();
        mr::Finally dispose([steps] { steps->Dispose(); });
        while (steps->MoveNext())
        {
            const float t = steps->get_CurrentTyped();
            if (t >= 1.0f)
            {
                // The end of the curve: exactly where the pinch began, whatever the rounding of a lerp.
                rig->targetSize = rig->startSize;
                rig->targetPosition = rig->startPosition;
            }
            else
            {
                rig->targetSize = OndrelEngine::Mathf::Lerp(fromSize, rig->startSize, t);
                rig->targetPosition = EaseUtil::EaseVector3(EaseType::Smooth, fromPosition, rig->startPosition, t);
            }
            co_yield nullptr;
        }
    }
}
} // namespace

void ZoomCameraRig::Initialise()
{
    camera = OndrelEngine::Camera::get_main();
    if (!camera)
        mr::ThrowNullReference();
    cameraTransform = camera->get_transform();
    // The targets begin at the camera's present state, so a step before any change to them has
    // valid values to write.
    targetSize = camera->get_orthographicSize();
    targetPosition = cameraTransform->get_position();
    StartCoroutine(FollowRoutine());
    gesture = GetComponent<Gestures::TransformGesture>();
    if (!gesture)
        mr::ThrowNullReference();
    gesture->add_TransformStarted(mr::New<Gestures::GestureEventHandler>(mr::Bind<&ZoomCameraRig::OnTransformStarted>(mr::Ref<ZoomCameraRig>(this))));
    gesture->add_Transformed(mr::New<Gestures::GestureEventHandler>(mr::Bind<&ZoomCameraRig::OnTransformed>(mr::Ref<ZoomCameraRig>(this))));
    gesture->add_TransformCompleted(
        mr::New<Gestures::GestureEventHandler>(mr::Bind<&ZoomCameraRig::OnTransformCompleted>(mr::Ref<ZoomCameraRig>(this))));
    // A cancelled pinch ends like a completed one; otherwise gestureActive would stay set and the
    // camera would not return.
    gesture->add_Cancelled(mr::New<Gestures::GestureEventHandler>(mr::Bind<&ZoomCameraRig::OnTransformCompleted>(mr::Ref<ZoomCameraRig>(this))));
}

void ZoomCameraRig::OnTransformStarted(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    // Leaving before gestureActive is set makes OnTransformed and EndGesture ignore the rest of
    // this gesture.
    if (!AppFlowManager::IsInteractionEnabled())
        return;
    gestureActive = true;
    // A pinch during the return keeps the start of the pinch before it.
    if (TaskUtil::IsRunningState(returnTask))
        return;
    // Captured only when no return is running. If a pinch that began at size 5 were caught on its
    // way back at 3.5, a new capture would make 3.5 the size to return to.
    zoomScale = 1.0f;
    startSize = camera->get_orthographicSize();
    startPosition = cameraTransform->get_position();
    startView = ObjectUtil::GetCameraViewBounds(camera);
    startCenter = gesture->get_ScreenCenter();
}

void ZoomCameraRig::OnTransformed(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    if (!gestureActive)
        return;
    const float scale = gesture->get_DeltaScale();
    // The kit's scale is finite and above 0; a product that overflows or vanishes keeps the last.
    const float product = zoomScale * scale;
    if (std::isfinite(product) && product > 0.0f)
        zoomScale = product;
    // With startSize 5 and minZoomFactor 0.5, a zoomScale of 1.25 gives size 4, while 2.5 gives 2
    // and is held at 2.5. Only the size is clamped, not zoomScale, so the fingers must bring the
    // scale back under 2 before the view widens.
    targetSize = ClampSize(startSize / zoomScale);
    currentCenter = gesture->get_ScreenCenter();
    // Both points lie in the view plane, so the difference has no part along the view axis. Start
    // minus current moves the camera against the pinch: a centre going from x 2 to x 3 gives a pan
    // of -1 in x.
    const Vector3 pan = ProjectOnViewPlane(startCenter) - ProjectOnViewPlane(currentCenter);
    if (Finite(targetPosition + pan))
        targetPosition = targetPosition + pan;
}

void ZoomCameraRig::OnTransformCompleted(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    EndGesture();
}

void ZoomCameraRig::EndGesture()
{
    // Makes a repeated end harmless: only the first call after a pinch creates a return task.
    if (!gestureActive)
        return;
    gestureActive = false;
    returnTask = mr::New<Task>(ReturnRoutine(), false, true);
}

bool ZoomCameraRig::IsBusy()
{
    // The same condition under which Follow steps the camera.
    return gestureActive || TaskUtil::IsRunning(returnTask);
}

float ZoomCameraRig::ClampSize(float size)
{
    // Relies on startSize from a pinch, so callers use it only while gestureActive is set.
    return OndrelEngine::Mathf::Clamp(size, startSize * minZoomFactor, startSize);
}

Vector3 ZoomCameraRig::ProjectOnViewPlane(Vector3 point)
{
    const Vector3 normal = cameraTransform->get_forward();
    const Vector3 origin = cameraTransform->get_position();
    // Takes away the point's signed distance along the forward axis. With the camera at (0, 0,
    // -10) looking along +z, (2, 3, 4) is 14 in front and becomes (2, 3, -10).
    return point - normal * Vector3::Dot(point - origin, normal);
}

mr::Ref<System::Collections::IEnumerator> ZoomCameraRig::FollowRoutine()
{
    return Follow(mr::Ref<ZoomCameraRig>(this));
}

mr::Ref<System::Collections::IEnumerator> ZoomCameraRig::ReturnRoutine()
{
    return Return(mr::Ref<ZoomCameraRig>(this));
}

void ZoomCameraRig::CameraTransitionStep()
{
    if (Finite(targetPosition))
        cameraTransform->set_position(targetPosition);
    float size = targetSize;
    // Only a pinch is damped; the return already supplies eased sizes and must land exactly on
    // startSize. sizeVelocity carries the damping from frame to frame.
    if (gestureActive)
        size = ClampSize(OndrelEngine::Mathf::SmoothDamp(camera->get_orthographicSize(), targetSize, sizeVelocity, sizeSmoothTime, sizeMaxSpeed));
    // A frame time that is no number must not reach the camera.
    if (std::isfinite(size))
        camera->set_orthographicSize(size);
    else
        sizeVelocity = 0.0f;
    // Read after position and size are written, because the view box depends on both.
    const OndrelEngine::Bounds current = ObjectUtil::GetCameraViewBounds(camera);
    // If the start view spans x -5 to 5 and the current one 0 to 6, the shift is -1 and the view's
    // centre moves from 3 to 2.
    const OndrelEngine::Vector2 shift = ViewConstraint::KeepInside(ViewConstraint::ToRect(startView), ViewConstraint::ToRect(current));
    const Vector3 center = current.get_center();
    const Vector3 kept(center.x + shift.x, center.y + shift.y, center.z);
    if (Finite(kept))
        cameraTransform->set_localPosition(kept);
    // Takes back the corrected position, so the next pan starts from inside the limits. Without
    // this, panning against an edge would pile up distance that had to be undone before the view
    // moved again.
    targetPosition = cameraTransform->get_position();
}

void ZoomCameraRig::OnFocusChanged(bool hasFocus)
{
    // Gaining focus changes nothing. On losing it, a gesture that the kit then reports as
    // cancelled reaches OnTransformCompleted, and the return begins.
    if (!hasFocus)
        CancelAllPointers();
}

void ZoomCameraRig::CancelAllPointers()
{
    mr::Ref<Gestures::TouchManager> manager = Gestures::TouchManager::get_Instance();
    if (!manager)
        return;
    // The ids first: the kit cancels at once, so the list shrinks while it is walked.
    const int32_t count = manager->get_PointersCount();
    mr::Array<int32_t> ids = mr::Array<int32_t>::New(count);
    for (int32_t i = 0; i < count; ++i)
        ids[i] = manager->GetPointer(i)->id;
    for (int32_t i = 0; i < count; ++i)
        manager->CancelPointer(ids[i], false);
}
} // namespace Brelloq

// The public fields are tuning values with defaults from the constructor; the private ones are
// state written while the rig runs.
MR_DESCRIBE(Brelloq::ZoomCameraRig, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ZoomCameraRig");
    MR_FIELD(c, minZoomFactor, mr::Public);
    MR_FIELD(c, returnSpeed, mr::Public);
    MR_FIELD(c, camera, mr::Private);
    MR_FIELD(c, cameraTransform, mr::Private);
    MR_FIELD(c, returnTask, mr::Private);
    MR_FIELD(c, zoomScale, mr::Private);
    MR_FIELD(c, targetSize, mr::Private);
    MR_FIELD(c, targetPosition, mr::Private);
    MR_FIELD(c, gestureActive, mr::Private);
    MR_FIELD(c, startSize, mr::Private);
    MR_FIELD(c, startPosition, mr::Private);
    MR_FIELD(c, startView, mr::Private);
    MR_FIELD(c, startCenter, mr::Private);
    MR_FIELD(c, currentCenter, mr::Private);
    MR_FIELD(c, gesture, mr::Private);
    MR_FIELD(c, sizeSmoothTime, mr::Public);
    MR_FIELD(c, sizeMaxSpeed, mr::Public);
    MR_FIELD(c, sizeVelocity, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnTransformStarted, mr::Private);
    MR_METHOD(c, OnTransformed, mr::Private);
    MR_METHOD(c, OnTransformCompleted, mr::Private);
    MR_METHOD(c, EndGesture, mr::Public);
    MR_METHOD(c, IsBusy, mr::Public);
    MR_METHOD(c, OnApplicationFocus, mr::Private);
    MR_STATIC_METHOD(c, CancelAllPointers, mr::Public);
}
