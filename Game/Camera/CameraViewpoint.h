// CameraViewpoint: where the orthographic main camera stands and how much it shows, with one
// framing (size and position of the viewpoint object) for portrait and one for landscape screens.
// When the screen's shape changes the viewpoint moves to the new orientation's framing and reports
// the size; MoveCameraHere places the camera rig, the main camera, a second camera, a side object
// and a backdrop from it. The camera code finds the scene's viewpoints with FindAllSorted and
// starts at the first. Main thread.
#pragma once

#include <string_view>

#include "Game/Camera/CameraSizeHolder.h"
#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class CameraViewpoint : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CameraViewpoint, OndrelEngine::MonoBehaviour)
public:
    using Vector3 = OndrelEngine::Vector3;

    // More than this many viewpoints in one scene is a designer error (reported, all kept).
    static constexpr int32_t kMaxViewpoints = 9;
    // The scene object kept at the far end of the view, found by name at start.
    static constexpr std::u16string_view kBackdropName = u"ViewBackdrop";
    static constexpr std::u16string_view kAnchorName = u"ViewAnchor";
    // Screens taller than this (height over width) show more, by the configuration's factor.
    static constexpr float kTallScreenAspect = 1.9f;

    // ---- settings (scene data)
    mr::Ref<OndrelEngine::Transform> attachedObject;
    float attachedDrop;
    // ---- state
    float currentSize;
    // ---- settings
    float rigDistance;
    // 0: the camera's size at start is taken.
    float portraitSize;
    float landscapeSize;
    // unsetPosition: the viewpoint's position at start is taken.
    Vector3 portraitPosition;
    Vector3 landscapePosition;
    // ---- found at start (the backdrop may be set in the scene data)
    mr::Ref<OndrelEngine::Camera> secondCamera;
    mr::Ref<OndrelEngine::Transform> backdrop;
    mr::Ref<CameraSizeHolder> sizeMirror;
    mr::Ref<OndrelEngine::Camera> viewCamera;
    // ---- state
    OndrelEngine::Vector2 lastScreenSize;
    // The tall-screen factor the last framing applied to currentSize (1 otherwise).
    float appliedSizeFactor;

    struct Statics
    {
        // The marker of a position that was never set: (1000, 1000, 1000).
        Vector3 unsetPosition;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().unsetPosition = Vector3::get_one() * 1000.0f; }
    void ctor();

    void Start();
    // The framing follows the screen's shape.
    void Update() { ApplyForScreen(); }
    // The framing of the screen's orientation, unless the screen size is the last one framed.
    void ApplyForScreen();
    void MoveCameraHere(bool withBackdrop);
    void PlaceBackdrop();
    // The scene's viewpoints in ordinal order of their names (an error above kMaxViewpoints).
    static mr::Array<mr::Ref<CameraViewpoint>> FindAllSorted();
    static mr::Ref<OndrelEngine::GameObject> FindAnchorObject();
    // Width at least height; a square screen counts as landscape.
    static bool IsLandscape();
    static Vector3 get_unsetPosition() { return S().unsetPosition; }
};
} // namespace Brelloq
