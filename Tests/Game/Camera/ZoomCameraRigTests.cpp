// The camera rig in the harness: the main camera orthographic, size 5, at (0, 0, -10) on an
// 800 x 600 screen (a view of 13.33 x 10), pinched through the gesture kit with scripted engine
// touches at 1/60 s frames. The size limits, the view constraint (also as a table of rectangles),
// the return's timing and exact end, pinches during the return, the interaction flag, focus loss,
// bad speeds and frame times, and the camera step relay's timing.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/Camera/CameraStepRelay.h"
#include "Game/Camera/CameraViewGizmo.h"
#include "Game/Camera/CameraZoomBinding.h"
#include "Game/Camera/ViewConstraint.h"
#include "Game/Camera/ZoomCameraRig.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Tests/Game/Input/InputTestSupport.h"
#include "Tests/Game/Util/UtilTestSupport.h"

namespace
{
using Brelloq::ZoomCameraRig;
using InputTestSupport::g_Input;
using InputTestSupport::MakeTouch;
using OndrelEngine::TouchPhase;
using OndrelEngine::Vector3;

inline float g_Size = 5.0f;
inline std::vector<std::pair<int, float>> g_SizeWrites;
inline mr::Object* g_MainCamera = nullptr;
inline int (*g_FrameOf)() = nullptr;

class ZoomCameraRigTest : public InputTestSupport::InputTest
{
public:
    UtilTestSupport::FakeScreen screen{800, 600};
    Fake getSize{"OndrelEngine.Camera::get_orthographicSize()", +[](ScriptingObjectPtr) { return g_Size; }};
    Fake setSize{"OndrelEngine.Camera::set_orthographicSize(System.Single)", +[](ScriptingObjectPtr, float value) {
                     g_Size = value;
                     g_SizeWrites.push_back({g_FrameOf(), value});
                 }};
    Fake main{"OndrelEngine.Camera::get_main()", +[]() { return mr::Ref<OndrelEngine::Camera>::FromObject(g_MainCamera); }};
    static inline ZoomCameraRigTest* current = nullptr;

    mr::Ref<OndrelEngine::Camera> camera;
    mr::Ref<ZoomCameraRig> rig;
    mr::Ref<Gestures::TouchManager> manager;

    void SetUp() override
    {
        InputTest::SetUp();
        current = this;
        g_FrameOf = [] { return current->Frame(); };
        g_Size = 5.0f;
        g_SizeWrites.clear();
        GameObject& cameraObject = harness.NewGameObject("Main Camera");
        mr::Ref<OndrelEngine::GameObject> wrapped = GameTestSupport::Wrap<OndrelEngine::GameObject>(cameraObject);
        camera = mr::As<OndrelEngine::Camera>(mr::Ref<mr::Object>(wrapped->AddComponent(mr::TypeOf<OndrelEngine::Camera>())));
        camera->get_transform()->set_position(Vector3(0, 0, -10));
        g_MainCamera = camera.get();
        // Disabled: its scene set-up is not what these cases are about; its interaction flag is.
        mr::Ref<Brelloq::AppFlowManager> flow = Add<Brelloq::AppFlowManager>(harness.NewGameObject("AppFlow"));
        flow->set_enabled(false);
        flow->interactionEnabled->set_Value(true);
    }
    void TearDown() override
    {
        g_MainCamera = nullptr;
        camera = nullptr;
        rig = nullptr;
        manager = nullptr;
        InputTest::TearDown();
    }
    // The kit and the rig; the rig takes the camera at its start, in the first frame.
    void MakeRig(float returnSpeed = 2.0f)
    {
        manager = NewManager();
        GameObject& object = harness.NewGameObject("rig", false);
        Add<Gestures::TransformGesture>(object);
        Add<Gestures::InputTouchSource>(object);
        rig = Add<ZoomCameraRig>(object);
        rig->returnSpeed = returnSpeed;
        // Fast damping: the size follows the pinch within a few frames.
        rig->sizeSmoothTime = 0.02f;
        rig->sizeMaxSpeed = 1000.0f;
        Wake(object);
        Frames(1);
    }
    void TouchFrame(std::vector<OndrelEngine::Touch> touches)
    {
        g_Input.touches = std::move(touches);
        Frames(1);
    }
    // Two fingers around x = 500 at half-distance d, moving symmetrically (no pan).
    void Hold(float half, TouchPhase phase = TouchPhase::Moved)
    {
        TouchFrame({MakeTouch(1, phase, 500 - half, 300), MakeTouch(2, phase, 500 + half, 300)});
    }
    void Release(float half)
    {
        TouchFrame({MakeTouch(1, TouchPhase::Ended, 500 - half, 300), MakeTouch(2, TouchPhase::Ended, 500 + half, 300)});
    }
    Vector3 Position() { return camera->get_transform()->get_position(); }
    // Frames until the rig rests (at most limit).
    int FramesUntilRest(int limit = 600)
    {
        int frames = 0;
        g_Input.touches.clear();
        while (rig->IsBusy() && frames < limit)
        {
            Frames(1);
            ++frames;
        }
        return frames;
    }
};

TEST_F(ZoomCameraRigTest, ThePinchDrivesTheSizeBetweenHalfAndTheStartSize)
{
    MakeRig();
    Hold(100, TouchPhase::Began);
    EXPECT_TRUE(rig->gestureActive);
    EXPECT_EQ(rig->startSize, 5.0f);
    Hold(150);
    Hold(200); // twice the distance
    EXPECT_NEAR(rig->zoomScale, 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(rig->targetSize, 2.5f);
    Hold(300); // further apart: held at the floor
    EXPECT_FLOAT_EQ(rig->targetSize, 2.5f);
    Frames(60);
    EXPECT_NEAR(g_Size, 2.5f, 1e-3f);
    for (const auto& [frame, size] : g_SizeWrites)
        EXPECT_GE(size, 2.5f) << frame;
    // Pinching in below the start distance never grows the size past the start.
    Hold(50);
    EXPECT_FLOAT_EQ(rig->targetSize, 5.0f);
    Frames(60);
    for (const auto& [frame, size] : g_SizeWrites)
        EXPECT_LE(size, 5.0f) << frame;
    // No pan happened: the centre stayed.
    EXPECT_EQ(Position(), Vector3(0, 0, -10));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(ZoomCameraRigTest, APanAtTheStartViewIsCancelledAndAZoomedPanStaysInsideIt)
{
    MakeRig();
    Hold(100, TouchPhase::Began);
    for (int i = 1; i <= 10; ++i)
        TouchFrame({MakeTouch(1, TouchPhase::Moved, 400 + 30.0f * i, 300 + 10.0f * i), MakeTouch(2, TouchPhase::Moved, 600 + 30.0f * i, 300 + 10.0f * i)});
    EXPECT_EQ(Position(), Vector3(0, 0, -10));
    // Zoomed to half, the view (6.67 x 5) may move only inside the start view (13.33 x 10).
    Hold(200);
    Frames(60);
    for (int i = 1; i <= 10; ++i)
        TouchFrame({MakeTouch(1, TouchPhase::Moved, 300 - 30.0f * i, 300), MakeTouch(2, TouchPhase::Moved, 700 - 30.0f * i, 300)});
    const float halfWidth = g_Size * 4.0f / 3.0f;
    EXPECT_LE(Position().x + halfWidth, 20.0f / 3.0f + 1e-4f);
    EXPECT_GE(Position().x - halfWidth, -20.0f / 3.0f - 1e-4f);
    EXPECT_GT(Position().x, 0.0f); // the fingers went left, the view went right as far as allowed
}

TEST_F(ZoomCameraRigTest, TheReturnFromThreeTakesOneSecondAndEndsExactlyAtTheStart)
{
    MakeRig();
    camera->get_transform()->set_position(Vector3(0.25f, -0.5f, -10));
    Frames(1);
    Hold(120, TouchPhase::Began);
    Hold(200); // 5 / (200 / 120) = 3
    Frames(60);
    EXPECT_NEAR(g_Size, 3.0f, 1e-3f);
    const Vector3 start = rig->startPosition;
    EXPECT_EQ(start, Vector3(0.25f, -0.5f, -10));
    Release(200);
    g_SizeWrites.clear();
    const int frames = FramesUntilRest();
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 62);
    EXPECT_EQ(g_Size, 5.0f);
    EXPECT_EQ(Position(), start);
    // The sizes rise every frame to exactly 5.
    for (size_t i = 1; i < g_SizeWrites.size(); ++i)
        EXPECT_GE(g_SizeWrites[i].second, g_SizeWrites[i - 1].second);
    ASSERT_FALSE(g_SizeWrites.empty());
    EXPECT_EQ(g_SizeWrites.back().second, 5.0f);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(ZoomCameraRigTest, AReleaseWithoutChangeEndsAtOnceAndAPinchDuringTheReturnKeepsItsStart)
{
    MakeRig();
    Hold(100, TouchPhase::Began);
    Release(100);
    EXPECT_LE(FramesUntilRest(), 2);
    EXPECT_EQ(g_Size, 5.0f);

    Hold(100, TouchPhase::Began);
    Hold(200);
    Frames(60);
    Release(200);
    Frames(10);
    ASSERT_TRUE(rig->IsBusy());
    const float returning = g_Size;
    EXPECT_LT(returning, 5.0f);
    Hold(100, TouchPhase::Began);
    EXPECT_TRUE(rig->gestureActive);
    EXPECT_EQ(rig->startSize, 5.0f);
    EXPECT_EQ(rig->startPosition, Vector3(0, 0, -10));
    Release(100);
    FramesUntilRest();
    EXPECT_EQ(g_Size, 5.0f);
    EXPECT_EQ(Position(), Vector3(0, 0, -10));
    EXPECT_EQ(Errors(), 0);
}

TEST_F(ZoomCameraRigTest, LockedInteractionFocusLossAndBadSpeedsOrFrameTimes)
{
    MakeRig();
    Brelloq::AppFlowManager::LockedSingletonInstance()->interactionEnabled->set_Value(false);
    Hold(100, TouchPhase::Began);
    Hold(200);
    Frames(5);
    EXPECT_FALSE(rig->gestureActive);
    EXPECT_TRUE(g_SizeWrites.empty());
    Release(200);
    Brelloq::AppFlowManager::LockedSingletonInstance()->interactionEnabled->set_Value(true);

    // Losing focus cancels every pointer, which ends the pinch.
    Hold(100, TouchPhase::Began);
    ASSERT_TRUE(rig->gestureActive);
    Gestures::TouchManager::get_Instance()->BeginPointer(OndrelEngine::Vector2(1, 1), nullptr);
    ASSERT_EQ(manager->get_PointersCount(), 3);
    rig->OnFocusChanged(true);
    EXPECT_EQ(manager->get_PointersCount(), 3);
    rig->OnFocusChanged(false);
    EXPECT_EQ(manager->get_PointersCount(), 0);
    EXPECT_FALSE(rig->gestureActive);
    FramesUntilRest();
    EXPECT_EQ(Errors(), 0);

    // A frame time that is no number never reaches the camera.
    g_Input.touches.clear();
    Frames(1);
    Hold(100, TouchPhase::Began);
    Hold(200);
    TweenTestSupport::g_DeltaTime = std::numeric_limits<float>::quiet_NaN();
    Frames(3);
    TweenTestSupport::g_DeltaTime = TweenTestSupport::kFrame;
    EXPECT_TRUE(std::isfinite(g_Size));
    EXPECT_TRUE(std::isfinite(Position().x) && std::isfinite(Position().y));
    Release(200);
    FramesUntilRest();
    EXPECT_EQ(g_Size, 5.0f);

    // A return speed of 0 or no number: one error each, and straight back.
    for (float speed : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        rig->returnSpeed = speed;
        const int errors = Errors();
        Hold(100, TouchPhase::Began);
        Hold(200);
        Frames(30);
        Release(200);
        EXPECT_LE(FramesUntilRest(), 2);
        EXPECT_EQ(g_Size, 5.0f);
        EXPECT_EQ(Position(), Vector3(0, 0, -10));
        EXPECT_EQ(Errors() - errors, 1);
    }
    EXPECT_EQ(Count("returnSpeed must be a finite number above 0"), 2);
}

TEST_F(ZoomCameraRigTest, TheRelayStartsTheCameraStepAtOnceAtRestAndAfterTheReturn)
{
    GameObject& cameraObject = *static_cast<GameObject*>(GameTestSupport::NativeOf(camera->get_gameObject()));
    mr::Ref<GameFixture::StepProbe> step = Add<GameFixture::StepProbe>(cameraObject);
    MakeRig();
    GameObject& relayObject = harness.NewGameObject("relay");
    mr::Ref<Brelloq::CameraStepRelay> relay = Add<Brelloq::CameraStepRelay>(relayObject);
    relay->stepIndex = 3;
    EXPECT_EQ(relay->cameraStep.get(), step.get());
    TakeFrames();
    const int activated = Frame();
    relay->Activate();
    Frames(3);
    // The relay's step task takes its first step in the next frame, and at rest it activates the
    // camera step in that same step.
    std::vector<std::string> atRest = TakeFrames();
    ASSERT_FALSE(atRest.empty());
    EXPECT_EQ(atRest.front(), std::to_string(activated + 1) + " Main Camera.CanActivate(off)");
    EXPECT_EQ(step->selector, 3);
    Frames(5);

    // Pinched: the relay ends the pinch and waits out the whole return first.
    Hold(100, TouchPhase::Began);
    Hold(200);
    Frames(30);
    TakeFrames();
    const int before = Frame();
    relay->Activate();
    int restFrame = -1;
    for (int i = 0; i < 200 && restFrame < 0; ++i)
    {
        Frames(1);
        if (!rig->IsBusy())
            restFrame = Frame();
    }
    Frames(3);
    int stepFrame = -1;
    for (const std::string& line : TakeFrames())
        if (line.find("Main Camera.CanActivate") != std::string::npos && stepFrame < 0)
            stepFrame = std::stoi(line.substr(0, line.find(' ')));
    EXPECT_FALSE(rig->gestureActive);
    EXPECT_GT(restFrame - before, 20);
    // Activated in the first relay step that finds the rig at rest.
    EXPECT_GE(stepFrame, restFrame);
    EXPECT_LE(stepFrame, restFrame + 1);
}

TEST(ViewConstraintTest, TheShiftKeepsTheViewInsideTheStartRectangle)
{
    using OndrelEngine::Rect;
    struct Row
    {
        Rect start, current;
        float dx, dy;
    };
    const Row rows[] = {
        {Rect(-5, -5, 10, 10), Rect(-5, -5, 10, 10), 0, 0},
        {Rect(-5, -5, 10, 10), Rect(-2, -2, 4, 4), 0, 0},    // inside
        {Rect(-5, -5, 10, 10), Rect(3, -1, 4, 4), -2, 0},    // past the right edge
        {Rect(-5, -5, 10, 10), Rect(-7, -6, 4, 4), 2, 1},    // past the left and bottom
        {Rect(-5, -5, 10, 10), Rect(-1, 4, 2, 3), 0, -2},    // past the top
        {Rect(0, 0, 4, 4), Rect(-1, -1, 6, 6), 1 - 1, 1 - 1}, // larger on both sides: the two pulls cancel
        {Rect(0, 0, 4, 4), Rect(1, 0, 6, 4), -1 - 2, 0},      // larger and off to the right
    };
    for (const Row& row : rows)
    {
        const OndrelEngine::Vector2 shift = Brelloq::ViewConstraint::KeepInside(row.start, row.current);
        const float dx = std::max(row.start.get_xMin() - row.current.get_xMin(), 0.0f) - std::max(row.current.get_xMax() - row.start.get_xMax(), 0.0f);
        const float dy = std::max(row.start.get_yMin() - row.current.get_yMin(), 0.0f) - std::max(row.current.get_yMax() - row.start.get_yMax(), 0.0f);
        EXPECT_FLOAT_EQ(shift.x, dx);
        EXPECT_FLOAT_EQ(shift.y, dy);
        EXPECT_FLOAT_EQ(shift.x, row.dx);
        EXPECT_FLOAT_EQ(shift.y, row.dy);
    }
    const OndrelEngine::Bounds view(Vector3(1, 2, -10), Vector3(8, 6, 0));
    const Rect rect = Brelloq::ViewConstraint::ToRect(view);
    EXPECT_FLOAT_EQ(rect.get_xMin(), -3);
    EXPECT_FLOAT_EQ(rect.get_yMin(), -1);
    EXPECT_FLOAT_EQ(rect.get_xMax(), 5);
    EXPECT_FLOAT_EQ(rect.get_yMax(), 5);
}
} // namespace

namespace
{
using Brelloq::CameraZoomBinding;
using Brelloq::TweenSettingsBehaviour;

inline std::vector<std::pair<Vector3, Vector3>> g_WireCubes;

class CameraZoomBindingTest : public ZoomCameraRigTest
{
public:
    // A binding on its own object beside its float tween, woken once the targets are set.
    mr::Ref<CameraZoomBinding> Binding(GameObject*& object)
    {
        object = &harness.NewGameObject("binding", false);
        Add<Brelloq::FloatTweenBehaviour>(*object);
        return Add<CameraZoomBinding>(*object);
    }
};

TEST_F(CameraZoomBindingTest, SettingsTargetsTheViewOffsetAndTheGizmo)
{
    GameObject& holder = harness.NewGameObject("settings");
    mr::Ref<TweenSettingsBehaviour> settings = Add<TweenSettingsBehaviour>(holder);
    EXPECT_EQ(settings->kind, 2);
    EXPECT_EQ(settings->valueA, 1.0f);
    EXPECT_EQ(settings->valueB, 15.0f);
    settings->Configure(4, 0.5f);
    settings->valueB = 3.0f;
    mr::Ref<Brelloq::TweenSettings> copied = settings->ToSettings();
    EXPECT_EQ(copied->kind, 4);
    EXPECT_EQ(copied->valueA, 0.5f);
    EXPECT_EQ(copied->valueB, 3.0f);
    mr::Ref<Brelloq::TweenSettingsData> data = Add<Brelloq::TweenSettingsData>(holder);
    EXPECT_EQ(data->kind, 2);
    EXPECT_EQ(data->valueB, 15.0f);

    // No targets and no viewpoint in the scene: one error, and the base's start still ran.
    GameObject* object = nullptr;
    mr::Ref<CameraZoomBinding> binding = Binding(object);
    Wake(*object);
    Frames(1);
    EXPECT_EQ(Count("no targets and no camera viewpoint"), 1);
    // And the tween's own, which woke before the binding gave it the camera's size.
    EXPECT_EQ(Count("ValueTween: nothing to animate on binding"), 1);
    EXPECT_EQ(Errors(), 2);
    EXPECT_TRUE(binding->settings);
    ASSERT_TRUE(binding->tween);
    // The tween's target is the camera's size.
    EXPECT_EQ(binding->tween->get_Target()->get_Value(), 5.0f);
    binding->tween->get_Target()->set_Value(4.0f);
    EXPECT_EQ(g_Size, 4.0f);

    // A target without settings leaves the tween alone and starts nothing; one with them hands
    // them over and starts the tween.
    GameObject& plain = harness.NewGameObject("plain");
    binding->tween->to = 7.0f;
    binding->OnTarget(GameTestSupport::Wrap<OndrelEngine::GameObject>(plain)->get_transform());
    EXPECT_EQ(binding->tween->to, 7.0f);
    EXPECT_FALSE(binding->tween->get_IsRunning());
    binding->OnTarget(GameTestSupport::Wrap<OndrelEngine::GameObject>(holder)->get_transform());
    EXPECT_EQ(binding->tween->to, 3.0f);
    EXPECT_EQ(static_cast<int>(binding->tween->easing), 4);
    EXPECT_TRUE(binding->tween->get_IsRunning());

    camera->get_transform()->set_rotation(OndrelEngine::Quaternion(0, 0, 0, 1));
    EXPECT_EQ(CameraZoomBinding::ViewOffset(), Vector3(0, 0, -40));
}

TEST_F(CameraZoomBindingTest, TheGizmoDrawsAFlatBoxForAnOrthographicCameraOnlyWhenAsked)
{
    Fake orthographic{"OndrelEngine.Camera::get_orthographic()", +[](ScriptingObjectPtr) { return true; }};
    Fake aspect{"OndrelEngine.Camera::get_aspect()", +[](ScriptingObjectPtr) { return 4.0f / 3.0f; }};
    Fake nearPlane{"OndrelEngine.Camera::get_nearClipPlane()", +[](ScriptingObjectPtr) { return 0.5f; }};
    Fake farPlane{"OndrelEngine.Camera::get_farClipPlane()", +[](ScriptingObjectPtr) { return 100.0f; }};
    Fake cube{"OndrelEngine.Gizmos::INTERNAL_CALL_DrawWireCube", +[](Vector3* center, Vector3* size) { g_WireCubes.push_back({*center, *size}); }};
    g_WireCubes.clear();
    GameObject& cameraObject = *static_cast<GameObject*>(GameTestSupport::NativeOf(camera->get_gameObject()));
    mr::Ref<Brelloq::CameraViewGizmo> gizmo = Add<Brelloq::CameraViewGizmo>(cameraObject);
    Frames(3); // the player sends no gizmo message
    EXPECT_TRUE(g_WireCubes.empty());
    gizmo->OnDrawGizmos();
    gizmo->fullDepth = true;
    gizmo->OnDrawGizmos();
    gizmo->drawGizmo = false;
    gizmo->OnDrawGizmos();
    ASSERT_EQ(g_WireCubes.size(), 2u);
    EXPECT_EQ(g_WireCubes[0].first, Vector3(0, 0, 50.25f));
    EXPECT_NEAR(g_WireCubes[0].second.x, 40.0f / 3.0f, 1e-4f);
    EXPECT_EQ(g_WireCubes[0].second.y, 10.0f);
    EXPECT_EQ(g_WireCubes[0].second.z, 0.0f);
    EXPECT_EQ(g_WireCubes[1].second.z, 99.5f);
}
} // namespace
