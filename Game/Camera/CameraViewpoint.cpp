/*
 * Keeps one framing (size and position) for portrait and one for landscape, and can move the main
 * camera to the framing that fits the screen. Start fills unset framings from the camera and the
 * object's place, then ApplyForScreen picks one whenever the screen size changes. MoveCameraHere
 * goes the other way too: it stores the present framing before it moves the rig, the camera and
 * the objects that follow it.
 */
#include "Game/Camera/CameraViewpoint.h"

#include <algorithm>
#include <vector>

#include "Game/Config/GameConfig.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
void CameraViewpoint::ctor()
{
    currentSize = 10.0f;
    rigDistance = -40.0f;
    // The marker means that no position was chosen, since zero is a usable position. The sizes use
    // 0 for the same purpose.
    portraitPosition = get_unsetPosition();
    landscapePosition = get_unsetPosition();
    appliedSizeFactor = 1.0f;
    Base::ctor();
}

void CameraViewpoint::Start()
{
    viewCamera = OndrelEngine::Camera::get_main();
    // An object found by name replaces a backdrop set in the scene; the error appears only when
    // neither exists.
    if (mr::Ref<OndrelEngine::GameObject> found = OndrelEngine::GameObject::Find(TextOf(kBackdropName)); IsLive(found))
        backdrop = found->get_transform();
    else if (!IsLive(backdrop))
        OndrelEngine::Debug::LogError(
            mr::Ref<mr::Object>(mr::String::Concat(u"CameraViewpoint: no backdrop in the scene "_ms, GameUtil::GetActiveSceneName())),
            mr::Ref<OndrelEngine::Object>(this));
    // True includes inactive children in the search.
    secondCamera = mr::As<OndrelEngine::Camera>(GetComponentInChildren(mr::TypeOf<OndrelEngine::Camera>(), true));
    sizeMirror = GetComponent<CameraSizeHolder>();
    // The unset framings are filled before the first framing, so that it never moves the viewpoint
    // to the unset marker or frames with size 0.
    if (IsLive(viewCamera))
    {
        const float size = viewCamera->get_orthographicSize();
        // Each value is filled separately: with portrait 8, landscape 0 and a camera size of 6,
        // portrait stays 8 and landscape becomes 6.
        if (portraitSize == 0.0f)
        {
            ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(this), u"Viewpoint takes the camera's portrait size"_ms);
            portraitSize = size;
        }
        if (landscapeSize == 0.0f)
        {
            ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(this), u"Viewpoint takes the camera's landscape size"_ms);
            landscapeSize = size;
        }
        const Vector3 position = get_transform()->get_position();
        if (portraitPosition == get_unsetPosition())
            portraitPosition = position;
        if (landscapePosition == get_unsetPosition())
            landscapePosition = position;
    }
    ApplyForScreen();
}

void CameraViewpoint::ApplyForScreen()
{
    const OndrelEngine::Vector2 size = GameUtil::GetScreenSize();
    // Work is done only when the screen size changes, so editing a framing field shows no effect
    // until the next change.
    if (size == lastScreenSize)
        return;
    lastScreenSize = size;
    const bool landscape = IsLandscape();
    float chosen = landscape ? landscapeSize : portraitSize;
    float factor = 1.0f;
    // Outside play mode the factor stays 1.
    if (OndrelEngine::Application::get_isPlaying() && GameUtil::GetScreenAspect() > kTallScreenAspect)
    {
        mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
        factor = IsLive(config) ? config->tallScreenSizeFactor : 1.1f;
    }
    // A framing not filled yet (before start) keeps the current size and position.
    if (chosen != 0.0f)
    {
        // Size and factor are stored as a pair so that MoveCameraHere can divide the factor out
        // again: 10 with factor 1.1 gives 11, and 11 / 1.1 gives 10.
        currentSize = chosen * factor;
        appliedSizeFactor = factor;
    }
    const Vector3 position = landscape ? landscapePosition : portraitPosition;
    if (position != get_unsetPosition())
        get_transform()->set_position(position);
    if (IsLive(sizeMirror))
        sizeMirror->size = currentSize;
}

// Stores the current framing, then poses the camera from this object. The rig moves first, then
// the camera inside it, then whatever copies or follows the camera.
void CameraViewpoint::MoveCameraHere(bool withBackdrop)
{
    if (!IsLive(viewCamera))
        viewCamera = OndrelEngine::Camera::get_main();
    // Runs before the values are read, so that the size and position stored below belong to the
    // present orientation. It also updates the size mirror when there is no camera.
    ApplyForScreen();
    if (!IsLive(viewCamera))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"CameraViewpoint: no main camera to move"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    mr::Ref<OndrelEngine::Transform> here = get_transform();
    // Stored without the tall-screen factor, which the next framing applies again.
    const float baseSize = currentSize / (appliedSizeFactor != 0.0f ? appliedSizeFactor : 1.0f);
    // A square screen counts as landscape, as in IsLandscape; the two tests must agree or a
    // framing would be stored under the wrong orientation.
    if (OndrelEngine::Screen::get_width() < OndrelEngine::Screen::get_height())
    {
        portraitSize = baseSize;
        portraitPosition = here->get_position();
    }
    else
    {
        landscapeSize = baseSize;
        landscapePosition = here->get_position();
    }
    mr::Ref<OndrelEngine::Transform> cameraTransform = viewCamera->get_transform();
    // The distance runs along the rig's own forward axis. For a viewpoint at (3, 2, 0), forward
    // (0, 0, 1) and distance -40, the rig goes to (3, 2, -40), behind the viewpoint.
    if (mr::Ref<OndrelEngine::Transform> rig = cameraTransform->get_parent())
        rig->set_position(here->get_position() + rig->get_forward() * rigDistance);
    cameraTransform->set_rotation(here->get_rotation());
    // A zero offset puts the camera exactly on its rig.
    cameraTransform->set_localPosition(Vector3());
    viewCamera->set_orthographicSize(currentSize);
    // Copied after the size is set, so the second camera gets the new size.
    if (IsLive(secondCamera))
        secondCamera->CopyFrom(viewCamera);
    // PlaceBackdrop runs a frame later and reads the camera's position then, not the one set here.
    if (withBackdrop && IsLive(backdrop))
        Task::CallAfterFrames(1, mr::New<System::Action<>>(mr::Bind<&CameraViewpoint::PlaceBackdrop>(mr::Ref<CameraViewpoint>(this))), false);
    if (IsLive(attachedObject))
    {
        ObjectUtil::CopyTransform(attachedObject, cameraTransform);
        const float size = viewCamera->get_orthographicSize();
        // With an unrotated camera, size 10 and drop 2, the shift is (-16.8, -12, 7). Adding the
        // size keeps the object the same drop below the view's lower edge at any zoom.
        attachedObject->set_position(attachedObject->get_position() + (-cameraTransform->get_up()) * (size + attachedDrop) +
                                     cameraTransform->get_forward() * 7.0f + cameraTransform->get_right() * -16.8f);
        // Turns the object's forward axis along the camera's right, keeping its own up direction.
        attachedObject->set_rotation(OndrelEngine::Quaternion::LookRotation(cameraTransform->get_right(), attachedObject->get_up()));
    }
}

void CameraViewpoint::PlaceBackdrop()
{
    // Checked again because either object can be destroyed during the frame of delay.
    if (!IsLive(backdrop) || !IsLive(viewCamera))
        return;
    mr::Ref<OndrelEngine::Transform> cameraTransform = viewCamera->get_transform();
    // Stays 20 units inside the far plane so that it is not clipped there: a far plane of 1000
    // puts it 980 ahead. Its rotation is left alone.
    backdrop->set_position(cameraTransform->get_position() + cameraTransform->get_forward() * (viewCamera->get_farClipPlane() - 20.0f));
}

mr::Array<mr::Ref<CameraViewpoint>> CameraViewpoint::FindAllSorted()
{
    mr::Array<mr::Ref<CameraViewpoint>> found = OndrelEngine::Object::FindObjectsOfType<CameraViewpoint>();
    std::vector<mr::Ref<CameraViewpoint>> sorted;
    for (int32_t i = 0; i < found.get_Length(); ++i)
        sorted.push_back(found[i]);
    // The stable sort keeps viewpoints with equal names in the order they were found.
    std::stable_sort(sorted.begin(), sorted.end(), [](const mr::Ref<CameraViewpoint>& a, const mr::Ref<CameraViewpoint>& b) {
        return GameUtil::CompareOrdinal(a->get_name(), b->get_name()) < 0;
    });
    // Too many viewpoints are only reported; the result still contains them all.
    if (static_cast<int32_t>(sorted.size()) > kMaxViewpoints)
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"CameraViewpoint: the scene holds more than 9 camera viewpoints"_ms));
    mr::Array<mr::Ref<CameraViewpoint>> result = mr::Array<mr::Ref<CameraViewpoint>>::New(static_cast<int64_t>(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i)
        result[static_cast<int64_t>(i)] = sorted[i];
    return result;
}

mr::Ref<OndrelEngine::GameObject> CameraViewpoint::FindAnchorObject()
{
    // Searched by name on each call, so callers must be ready for a null result.
    return OndrelEngine::GameObject::Find(TextOf(kAnchorName));
}

bool CameraViewpoint::IsLandscape()
{
    return OndrelEngine::Screen::get_width() >= OndrelEngine::Screen::get_height();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CameraViewpoint, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CameraViewpoint");
    MR_FIELD(c, attachedObject, mr::Public);
    MR_FIELD(c, attachedDrop, mr::Public);
    // The fields marked NonSerialized are working state filled by the constructor, Start and
    // ApplyForScreen; the framings themselves are scene data.
    MR_FIELD(c, currentSize, mr::Private).NonSerialized();
    MR_FIELD(c, rigDistance, mr::Public);
    MR_FIELD(c, portraitSize, mr::Public);
    MR_FIELD(c, landscapeSize, mr::Public);
    MR_FIELD(c, portraitPosition, mr::Public);
    MR_FIELD(c, landscapePosition, mr::Public);
    MR_FIELD(c, secondCamera, mr::Private).NonSerialized();
    MR_FIELD(c, backdrop, mr::Public);
    MR_FIELD(c, sizeMirror, mr::Private).NonSerialized();
    MR_FIELD(c, viewCamera, mr::Private).NonSerialized();
    MR_FIELD(c, lastScreenSize, mr::Private).NonSerialized();
    MR_FIELD(c, appliedSizeFactor, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, unsetPosition, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, ApplyForScreen, mr::Public);
    MR_METHOD(c, MoveCameraHere, mr::Public);
    MR_METHOD(c, PlaceBackdrop, mr::Public);
    MR_STATIC_METHOD(c, FindAllSorted, mr::Public);
    MR_STATIC_METHOD(c, FindAnchorObject, mr::Public);
    MR_STATIC_METHOD(c, IsLandscape, mr::Public);
}
