// The float range and the small view behaviours: the range's constructors and random pick, the
// camera-front placement for a perspective and an orthographic camera, the aspect scale below,
// inside and above its range (and over an empty one, and with a NaN bound), the event relay, and
// the missing references each reports once.
#include <cmath>
#include <limits>
#include <string>

#include "Game/Util/FloatRange.h"
#include "Game/View/CameraFrontPlacer.h"
#include "Game/View/UiEventRelay.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::FloatRange;
using GameTestSupport::Wrap;
using OndrelEngine::Vector3;

// Both getters read the fields on every call, so a test can change width or height between cases
// and the next query sees the new size without installing the screen again.
class SizedScreen final : public ScreenManager
{
public:
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int width = 1000;
    int height = 1000;
};

// Puts its own screen in place of the engine's for the length of a test and builds the cameras and
// scripts the cases share. The screen is a member of the fixture, so the engine must not keep the
// pointer once the test is over.
class ViewTest : public GameTestSupport::GameTest
{
protected:
    SizedScreen screen;
    ScreenManager* previousScreen = nullptr;
    void SetUp() override
    {
        GameTest::SetUp();
        // SetScreenManager hands back the manager it replaces, which TearDown needs to restore.
        previousScreen = SetScreenManager(&screen);
    }
    void TearDown() override
    {
        // The base tears down first, while the test's screen is still installed, so anything that
        // asks for the screen size during that step still gets an answer.
        GameTest::TearDown();
        SetScreenManager(previousScreen);
    }
    template <class T>
    mr::Ref<T> Add(GameObject& gameObject)
    {
        // AddScript yields the native script component; the tests want its managed instance, whose
        // fields they set and read directly.
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(gameObject)->GetInstance()));
    }
    // The main camera (tag 5) at `position`, turned `yaw` degrees about the up axis.
    ::Camera& MainCamera(Vector3f position, float yaw, bool orthographic)
    {
        // Created inactive, so that the tag, the pose and the camera component are all in place
        // when Activate runs.
        GameObject& gameObject = harness.NewGameObject("Main Camera", false);
        gameObject.SetTagInternal(5);
        gameObject.QueryTransform()->SetPosition(position);
        // A rotation about y by an angle a is the quaternion (0, sin(a/2), 0, cos(a/2)). Dividing
        // by 360 instead of 180 takes the half angle in radians: a yaw of 30 gives y = sin 15° =
        // 0.259 and w = cos 15° = 0.966.
        gameObject.QueryTransform()->SetRotation(Quaternionf(0.0f, std::sin(yaw * 3.14159265f / 360.0f), 0.0f, std::cos(yaw * 3.14159265f / 360.0f)));
        ::Camera* camera = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        // Reset comes before the projection settings, so that it cannot overwrite them.
        camera->Reset();
        camera->SetOrthographic(orthographic);
        camera->SetOrthographicSize(5.0f);
        gameObject.AddComponentInternal(camera);
        gameObject.Activate();
        return *camera;
    }
};

TEST_F(ViewTest, FloatRange)
{
    // With equal bounds only one value can be drawn, so an exact comparison holds despite the
    // randomness.
    EXPECT_EQ(FloatRange(2.0f, 2.0f).RandomValue(), 2.0f);
    const FloatRange symmetric = FloatRange::Symmetric(3.0f);
    EXPECT_EQ(symmetric.min, -3.0f);
    EXPECT_EQ(symmetric.max, 3.0f);
    const FloatRange single(4.5f);
    EXPECT_EQ(single.min, 4.5f);
    EXPECT_EQ(single.max, 4.5f);
    const FloatRange reversed(5.0f, 1.0f); // nothing orders the bounds
    EXPECT_EQ(reversed.min, 5.0f);
    for (int i = 0; i < 50; ++i)
    {
        const float value = FloatRange(-1.0f, 1.0f).RandomValue();
        EXPECT_GE(value, -1.0f);
        EXPECT_LE(value, 1.0f);
    }
    EXPECT_EQ(FloatRange(1.5f, 2.0f).ToString().ToUtf8(), "min 1.5, max 2");
}

TEST_F(ViewTest, PlacesInFrontOfThePerspectiveAndTheOrthographicCamera)
{
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        ::Camera& camera = MainCamera(Vector3f(1.0f, 2.0f, -10.0f), 30.0f, orthographic);
        mr::Ref<OndrelEngine::Camera> managed = Wrap<OndrelEngine::Camera>(camera);
        GameObject& marker = harness.NewGameObject("Marker");
        mr::Ref<OndrelEngine::Component> target = Wrap<OndrelEngine::Component>(*marker.QueryTransform());
        const Vector3 point(3.0f, 1.0f, 4.0f);
        ASSERT_TRUE(Brelloq::CameraFrontPlacer::PlaceInFrontOfCamera(target, point));
        // The expected place is worked out independently: the point is projected to the screen and
        // a ray is cast back through that pixel. Its origin is where the line of sight leaves the
        // camera.
        const OndrelEngine::Ray ray = managed->ScreenPointToRay(managed->WorldToScreenPoint(point));
        // The extra 0.01 runs along the camera's forward axis, not along the ray. For a point off
        // the centre of a perspective view the two directions differ.
        const Vector3 expected = ray.get_origin() + managed->get_transform()->get_forward() * 0.01f;
        const Vector3 placed = target->get_transform()->get_position();
        EXPECT_NEAR(placed.x, expected.x, 1e-5f);
        EXPECT_NEAR(placed.y, expected.y, 1e-5f);
        EXPECT_NEAR(placed.z, expected.z, 1e-5f);
        // On the camera's near side, and on the line of sight to the point.
        const Vector3 toPoint = Vector3::Normalize(point - ray.get_origin());
        // The dot product of two unit vectors is 1 only when they point the same way; a point
        // behind the ray's origin would give -1.
        EXPECT_NEAR(Vector3::Dot(toPoint, ray.get_direction()), 1.0f, 1e-4f);
        // Clears the scene so that the next pass has just one object tagged as the main camera.
        harness.DestroyAllObjects();
    }

    // The behaviour places each target at its own object's position; a missing target, or no main
    // camera, is reported once.
    MainCamera(Vector3f(0.0f, 0.0f, -10.0f), 0.0f, false);
    GameObject& placerObject = harness.NewGameObject("Placer");
    placerObject.QueryTransform()->SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    mr::Ref<Brelloq::CameraFrontPlacer> placer = Add<Brelloq::CameraFrontPlacer>(placerObject);
    GameObject& overlay = harness.NewGameObject("Overlay");
    placer->targets = mr::New<System::Collections::Generic::List<mr::Ref<OndrelEngine::Component>>>();
    placer->targets->Add(Wrap<OndrelEngine::Component>(*overlay.QueryTransform()));
    placer->targets->Add(nullptr);
    // Two frames run with the null target still in the list, and the message count below must stay
    // at one.
    harness.Step(1.0f / 60.0f);
    harness.Step(1.0f / 60.0f);
    const Vector3f onScreen = overlay.QueryTransform()->GetPosition();
    EXPECT_LT(onScreen.z, -9.0f); // by the camera, not by the placer
    EXPECT_GT(onScreen.x, 0.0f);
    EXPECT_EQ(CountLog("a target or the main camera is missing"), 1);
}

struct AspectCase
{
    const char* name;
    int width, height;
    float rangeMin, rangeMax;
    float scale;
};

// The scale is interpolated by t = (aspect - min) / (max - min), held between 0 and 1. A 1000 x
// 1500 screen has aspect 1.5, so t = 0.5 and the scale is 2 + 0.5 * 2 = 3. At 2000 x 1000 the
// aspect 0.5 is held at t = 0, and at 1000 x 3000 the aspect 3 is held at t = 1. The empty range
// would divide by zero, so it expects t = 0 and thus scaleAtMin.
TEST_F(ViewTest, AspectScaleTable)
{
    // scaleAtMin 2, scaleAtMax 4 over the aspect range (1, 2): height over width.
    const AspectCase cases[] = {
        {"below the range (landscape)", 2000, 1000, 1.0f, 2.0f, 2.0f},
        {"at its minimum", 1000, 1000, 1.0f, 2.0f, 2.0f},
        {"inside it", 1000, 1500, 1.0f, 2.0f, 3.0f},
        {"above it", 1000, 3000, 1.0f, 2.0f, 4.0f},
        {"an empty range: t = 0", 1000, 3000, 1.5f, 1.5f, 2.0f},
    };
    for (const AspectCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        screen.width = row.width;
        screen.height = row.height;
        // The holder stays inactive until its range, target and scales are set, because Start
        // reads them.
        GameObject& holder = harness.NewGameObject("Holder", false);
        GameObject& scaled = harness.NewGameObject("Scaled");
        mr::Ref<GameFixture::FixedRangeAspectScale> aspect = Add<GameFixture::FixedRangeAspectScale>(holder);
        aspect->rangeMin = row.rangeMin;
        aspect->rangeMax = row.rangeMax;
        aspect->target = Wrap<OndrelEngine::Transform>(*scaled.QueryTransform());
        aspect->scaleAtMin = 2.0f;
        aspect->scaleAtMax = 4.0f;
        holder.Activate();
        harness.Step(1.0f / 60.0f); // Start applies it
        const Vector3f scale = scaled.QueryTransform()->GetLocalScale();
        EXPECT_FLOAT_EQ(scale.x, row.scale);
        EXPECT_FLOAT_EQ(scale.y, row.scale);
        EXPECT_FLOAT_EQ(scale.z, row.scale);
        harness.DestroyAllObjects();
    }

    // A NaN bound: an error, the scale stays. CaptureScale takes the current x.
    GameObject& holder = harness.NewGameObject("Holder");
    GameObject& scaled = harness.NewGameObject("Scaled");
    // Three different values show whether any axis was written, and identify x as the one
    // CaptureScale reads.
    scaled.QueryTransform()->SetLocalScale(Vector3f(1.5f, 2.5f, 3.5f));
    mr::Ref<GameFixture::FixedRangeAspectScale> aspect = Add<GameFixture::FixedRangeAspectScale>(holder);
    aspect->target = Wrap<OndrelEngine::Transform>(*scaled.QueryTransform());
    aspect->scaleAtMin = std::numeric_limits<float>::quiet_NaN();
    aspect->Apply();
    // NaN equals nothing, so this comparison would also fail if the bad bound had reached even one
    // axis.
    EXPECT_EQ(scaled.QueryTransform()->GetLocalScale(), Vector3f(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(CountLog("a scale bound is not a number; the scale stays"), 1);
    // Captures into both bounds, which also replaces the NaN set above.
    aspect->CaptureScale();
    EXPECT_EQ(aspect->scaleAtMin, 1.5f);
    EXPECT_EQ(aspect->scaleAtMax, 1.5f);

    // Without a target: reported once, nothing done. The base's range falls back to 1:1 to 16:9.
    mr::Ref<Brelloq::AspectScale> plain = Add<Brelloq::AspectScale>(harness.NewGameObject("Plain"));
    plain->Apply();
    // Apply and CaptureScale both miss the target, yet they share a single report.
    plain->CaptureScale();
    EXPECT_EQ(CountLog("AspectScale: no target to scale on"), 1);
    const FloatRange fallback = plain->GetAspectRange();
    EXPECT_EQ(fallback.min, 1.0f);
    EXPECT_FLOAT_EQ(fallback.max, 16.0f / 9.0f);
}

TEST_F(ViewTest, TheEventRelayRaisesItsHandlers)
{
    mr::Ref<Brelloq::UiEventRelay> relay = Add<Brelloq::UiEventRelay>(harness.NewGameObject("Relay"));
    ASSERT_TRUE(relay->raised); // the shared empty handler
    relay->Raise();
    mr::Ref<System::Action<>> handler = GameTestSupport::Recording("Raised");
    relay->add_Raised(handler);
    relay->Raise();
    relay->remove_Raised(handler);
    relay->Raise();
    relay->Refresh();
    // Only the middle Raise leaves an entry: the first comes before the handler is added, the last
    // after it is removed, and Refresh raises nothing. The leading 0 is the frame number, as no
    // frame has been stepped.
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"0 Raised"}));
    // Removing the last handler leaves a callable handler behind, not null.
    EXPECT_TRUE(relay->raised);
}
} // namespace
