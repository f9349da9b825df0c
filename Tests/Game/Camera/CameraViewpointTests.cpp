// Camera viewpoints: the framing follows the screen's orientation (with the tall-screen factor
// above an aspect of 1.9 only), a repeated framing without a change does nothing, unset sizes and
// positions come from the camera and the viewpoint at start, eleven viewpoints sort by ordinal name
// with one error, and moving the camera places the rig, the cameras, the backdrop (a frame later)
// and the attached object.
#include "Game/Camera/CameraViewpoint.h"
#include "Game/UI/CanvasCameraBinder.h"
#include "Tests/Game/Pieces/PieceTestSupport.h"

namespace
{
using Brelloq::CameraSizeHolder;
using Brelloq::CameraViewpoint;
using OndrelEngine::Quaternion;
using namespace PieceTestSupport;

class CameraViewpointTest : public PieceTest
{
protected:
    Fake playing{"OndrelEngine.Application::get_isPlaying()", +[]() { return true; }};

    mr::Ref<CameraViewpoint> Viewpoint(const char* name, Vector3 position, bool withMirror = true)
    {
        TransformRef object = Object(name, nullptr, position);
        GameObject& native = *static_cast<GameObject*>(GameTestSupport::NativeOf(object->get_gameObject()));
        if (withMirror)
            Add<CameraSizeHolder>(native);
        return Add<CameraViewpoint>(native);
    }
};

TEST_F(CameraViewpointTest, TheFramingFollowsTheScreenOrientation)
{
    LoadConfig();
    MainCamera(Vector3(0, 0, -10));
    Object("ViewBackdrop");
    mr::Ref<CameraViewpoint> viewpoint = Viewpoint("V", Vector3(0, 0, 0));
    viewpoint->portraitSize = 6.0f;
    viewpoint->landscapeSize = 4.0f;
    viewpoint->portraitPosition = Vector3(0, 3, 0);
    viewpoint->landscapePosition = Vector3(2, 0, 0);
    mr::Ref<CameraSizeHolder> mirror = viewpoint->GetComponent<CameraSizeHolder>();
    Steps(1); // start, on the square screen: landscape
    const struct
    {
        int width, height;
        float size;
        Vector3 position;
    } rows[] = {
        {1000, 2000, 6.0f * 1.1f, Vector3(0, 3, 0)}, // aspect 2.0: the tall factor
        {2000, 1000, 4.0f, Vector3(2, 0, 0)},
        {1000, 1900, 6.0f, Vector3(0, 3, 0)}, // exactly 1.9: none
        {1000, 1000, 4.0f, Vector3(2, 0, 0)},
    };
    EXPECT_FLOAT_EQ(viewpoint->currentSize, 4.0f);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.height);
        screen.width = row.width;
        screen.height = row.height;
        viewpoint->ApplyForScreen();
        EXPECT_FLOAT_EQ(viewpoint->currentSize, row.size);
        EXPECT_FLOAT_EQ(mirror->size, row.size);
        EXPECT_EQ(viewpoint->get_transform()->get_position(), row.position);
    }
    // No change of screen: nothing, even though the viewpoint was moved meanwhile.
    viewpoint->get_transform()->set_position(Vector3(9, 9, 9));
    viewpoint->ApplyForScreen();
    EXPECT_EQ(viewpoint->get_transform()->get_position(), Vector3(9, 9, 9));
    // The per-frame update follows a change by itself.
    screen.height = 2000;
    Steps(1);
    EXPECT_EQ(viewpoint->get_transform()->get_position(), Vector3(0, 3, 0));
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(CameraViewpointTest, UnsetSizesAndPositionsComeFromTheCameraAndTheViewpoint)
{
    mr::Ref<OndrelEngine::Camera> camera = MainCamera(Vector3(0, 0, -10));
    camera->set_orthographicSize(7.5f);
    mr::Ref<CameraViewpoint> viewpoint = Viewpoint("V", Vector3(4, 5, 6), false);
    EXPECT_EQ(viewpoint->portraitPosition, CameraViewpoint::get_unsetPosition());
    Steps(1);
    EXPECT_FLOAT_EQ(viewpoint->portraitSize, 7.5f);
    EXPECT_FLOAT_EQ(viewpoint->landscapeSize, 7.5f);
    EXPECT_FLOAT_EQ(viewpoint->currentSize, 7.5f);
    EXPECT_EQ(viewpoint->portraitPosition, Vector3(4, 5, 6));
    EXPECT_EQ(viewpoint->landscapePosition, Vector3(4, 5, 6));
    EXPECT_EQ(viewpoint->get_transform()->get_position(), Vector3(4, 5, 6));
    // No backdrop in the scene: one error naming the scene.
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(CountLog("Viewpoint takes the camera's portrait size: CameraViewpoint V"), 1);
}

TEST_F(CameraViewpointTest, ElevenViewpointsSortByOrdinalNameWithOneError)
{
    for (int i = 11; i >= 1; --i)
        Viewpoint(("V" + std::to_string(i)).c_str(), Vector3(), false);
    mr::Array<mr::Ref<CameraViewpoint>> all = CameraViewpoint::FindAllSorted();
    std::string names;
    for (int32_t i = 0; i < all.get_Length(); ++i)
        names += (i ? " " : "") + all[i]->get_name().ToUtf8();
    EXPECT_EQ(names, "V1 V10 V11 V2 V3 V4 V5 V6 V7 V8 V9");
    EXPECT_EQ(CountLog("CameraViewpoint: the scene holds more than 9 camera viewpoints"), 1);
}

TEST_F(CameraViewpointTest, MovingTheCameraHerePlacesTheRigTheCamerasTheBackdropAndTheAttachedObject)
{
    LoadConfig();
    GameObject* cameraObject = nullptr;
    mr::Ref<OndrelEngine::Camera> camera = MainCamera(Vector3(0, 0, 0), true, &cameraObject);
    const TransformRef rig = Object("Rig", nullptr, Vector3(0, 0, 0));
    rig->set_rotation(Quaternion::Euler(Vector3(0, 30, 0)));
    TransformRef cameraTransform = GameTestSupport::Wrap<OndrelEngine::Transform>(*cameraObject->QueryTransform());
    cameraTransform->SetParent(rig, false);
    cameraTransform->set_localPosition(Vector3(1, 1, 1));
    const TransformRef backdrop = Object("ViewBackdrop", nullptr, Vector3(0, 0, 0));
    const TransformRef attached = Object("Sidekick", nullptr, Vector3(0, 0, 0));
    attached->set_localScale(Vector3(2, 2, 2));

    mr::Ref<CameraViewpoint> viewpoint = Viewpoint("V", Vector3(3, 4, 5), false);
    viewpoint->get_transform()->set_rotation(Quaternion::Euler(Vector3(20, 10, 0)));
    viewpoint->portraitSize = 8.0f;
    viewpoint->landscapeSize = 6.0f;
    viewpoint->attachedObject = attached;
    viewpoint->attachedDrop = 1.5f;
    // A second camera under the viewpoint (inactive counts too).
    GameObject* secondObject = nullptr;
    mr::Ref<OndrelEngine::Camera> second = MainCamera(Vector3(), false, &secondObject);
    secondObject->SetTagInternal(0);
    TransformRef secondTransform = GameTestSupport::Wrap<OndrelEngine::Transform>(*secondObject->QueryTransform());
    secondTransform->SetParent(viewpoint->get_transform(), false);
    secondTransform->get_gameObject()->SetActive(false);
    Steps(1);
    ASSERT_EQ(viewpoint->secondCamera, second);
    ASSERT_EQ(viewpoint->backdrop, backdrop);

    viewpoint->MoveCameraHere(true);
    const Vector3 here(3, 4, 5);
    EXPECT_EQ(rig->get_position(), here + rig->get_forward() * -40.0f);
    EXPECT_EQ(cameraTransform->get_localPosition(), Vector3());
    EXPECT_TRUE(cameraTransform->get_rotation() == viewpoint->get_transform()->get_rotation());
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 6.0f); // the square screen is landscape
    EXPECT_FLOAT_EQ(second->get_orthographicSize(), 6.0f);
    EXPECT_TRUE(second->get_orthographic());
    const Vector3 expectedSide = cameraTransform->get_position() - cameraTransform->get_up() * (6.0f + 1.5f) +
                                 cameraTransform->get_forward() * 7.0f - cameraTransform->get_right() * 16.8f;
    EXPECT_EQ(attached->get_position(), expectedSide);
    EXPECT_EQ(attached->get_localScale(), Vector3(1, 1, 1));
    EXPECT_TRUE(attached->get_forward() == cameraTransform->get_right());
    // The backdrop one frame later, at the far end less 20.
    EXPECT_EQ(backdrop->get_position(), Vector3(0, 0, 0));
    Steps(2);
    EXPECT_EQ(backdrop->get_position(), cameraTransform->get_position() + cameraTransform->get_forward() * (camera->get_farClipPlane() - 20.0f));

    // The framing is remembered for the orientation; on a tall screen the stored size carries no
    // factor, so coming back does not grow it.
    EXPECT_FLOAT_EQ(viewpoint->landscapeSize, 6.0f);
    screen.width = 1000;
    screen.height = 2000;
    viewpoint->MoveCameraHere(false);
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 8.0f * 1.1f);
    EXPECT_FLOAT_EQ(viewpoint->portraitSize, 8.0f);
    screen.width = 2000;
    viewpoint->MoveCameraHere(false);
    screen.width = 1000;
    viewpoint->MoveCameraHere(false);
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 8.0f * 1.1f);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

// Two viewpoints and none assigned: one error, and the binder changes nothing else; with one
// assigned, it is the chosen one and stays on.
TEST_F(CameraViewpointTest, TheCanvasBinderNeedsTheOneViewpointOrAnAssignedOne)
{
    mr::Ref<CameraViewpoint> first = Viewpoint("V1", Vector3(), false);
    Viewpoint("V2", Vector3(), false);
    harness.Log().Clear();
    TransformRef holder = Object("Binder");
    mr::Ref<Brelloq::CanvasCameraBinder> binder =
        Add<Brelloq::CanvasCameraBinder>(*static_cast<GameObject*>(GameTestSupport::NativeOf(holder->get_gameObject())));
    binder->SelectViewpoint();
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(CountLog("CanvasCameraBinder: the scene has several viewpoints and none is assigned"), 1);
    EXPECT_FALSE(binder->viewpoint);
    EXPECT_TRUE(first->get_gameObject()->get_activeSelf());
    binder->viewpoint = first;
    binder->SelectViewpoint();
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_TRUE(first->get_gameObject()->get_activeSelf());
}
} // namespace
