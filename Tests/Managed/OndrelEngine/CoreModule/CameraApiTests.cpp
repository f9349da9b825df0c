// The Camera script API through the harness: properties and the dead-`this` rule, a main-camera
// and all-cameras table, conversions through the bindings, CopyFrom, the depth-texture warning,
// the raycast tries with recording physics fakes, and the three render callbacks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Runtime/Graphics/Texture.h"

namespace
{
using ObjectModelTestSupport::Text;
using ObjectModelTestSupport::ThrownMessage;
using ObjectModelTestSupport::Wrap;
using ManagedCamera = OndrelEngine::Camera;
using ManagedGameObject = OndrelEngine::GameObject;
using ManagedRay = OndrelEngine::Ray;
using ManagedVector3 = OndrelEngine::Vector3;
using CameraRef = mr::Ref<ManagedCamera>;

// Fixes the screen at 200 by 100, from which the expected numbers below follow: the aspect is 2,
// and a viewport covering the right half becomes the pixel rect 100, 0, 100, 100.
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 200; }
    int GetHeight() override { return 100; }
};

// Stands in for 3D physics and keeps the arguments of the last cast. The `hit` field decides both
// answers: null is a miss, and any other value is returned as the object hit. The hit record is
// left unfilled because the lookup below does not read it.
struct RecordingRaycast final : IRaycast
{
    bool Raycast(const Ray& r, int32_t m, int32_t t, RaycastHitRecord&, float d) override
    {
        ++calls;
        ray = r;
        mask = m;
        trigger = t;
        distance = d;
        return hit != nullptr;
    }
    GameObject* GetRaycastHitGameObject(const RaycastHitRecord&) override { return hit; }

    int calls = 0;
    Ray ray;
    int32_t mask = 0;
    // Starts at -1 so that the 0 expected later can only have come from a cast.
    int32_t trigger = -1;
    float distance = 0.0f;
    GameObject* hit = nullptr;
};

// The 2D counterpart of the fake above, with the same use of `hit`. The other overrides do nothing
// or return neutral values; they are there because the interface needs them.
struct RecordingPhysics2D final : IPhysics2D
{
    void FixedUpdate() override {}
    void InterpolatePoses() override {}
    ScriptingObjectPtr ConvertContactToCollision2D(void*) override { return nullptr; }
    bool GetRayIntersection(const Vector3f& o, const Vector3f& dir, float d, int32_t m, RaycastHit2DRecord&) override
    {
        ++calls;
        // Origin and direction arrive separately here and are put together so that the test can
        // read both fakes in the same way.
        ray = Ray(o, dir);
        mask = m;
        distance = d;
        return hit != nullptr;
    }
    GameObject* GetRaycastHitGameObject(const RaycastHit2DRecord&) override { return hit; }
    void CollideParticles(const float*, const dynamic_array<ParticleCollisionGroup, 16>&, int, const ParticleCollisionParams&,
        ParticleCollisionEvents&, dynamic_array<ParticleForceRecord2D, 16>&) override
    {
    }
    void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>&, Collider2D* const*, int) override {}
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord2D, 16>&) override {}
    Vector2f GetRigidbodyVelocity(Component*) override { return Vector2f(0.0f, 0.0f); }
    bool IsRigidbodyKinematic(Component*) override { return false; }
    void AutoSyncTransforms() override {}
    void SetAutoSyncTransforms(bool) override {}
    bool GetAutoSyncTransforms() override { return false; }
    void Unused16() override {}

    int calls = 0;
    Ray ray;
    int32_t mask = 0;
    float distance = 0.0f;
    GameObject* hit = nullptr;
};

// Puts the fixed screen in place for each test and offers helpers to add and wrap cameras. The
// three render callbacks are static and their handlers hold references to locals of the test, so
// they must not outlive it.
class CameraApi : public ::testing::Test
{
protected:
    // The setter hands back the manager it replaces, which TearDown needs.
    void SetUp() override { m_PreviousScreen = SetScreenManager(&m_Screen); }
    void TearDown() override
    {
        // This runs before the fixture's members are destroyed, so the global never points at an
        // m_Screen that is gone.
        SetScreenManager(m_PreviousScreen);
        ManagedCamera::OnPreCull() = nullptr;
        ManagedCamera::OnPreRender() = nullptr;
        ManagedCamera::OnPostRender() = nullptr;
    }

    // A camera on a new game object; `tag` 5 makes it a main-camera candidate.
    ::Camera* AddCamera(const char* name, uint16_t tag = 0, bool enabled = true, float depth = 0.0f)
    {
        GameObject& gameObject = harness.NewGameObject(name, false);
        gameObject.SetTagInternal(tag);
        // Ten units back on z, so a world point at z 0 lies at depth 10 in the conversion tests.
        gameObject.QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
        ::Camera* camera = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        // Reset comes before the setters, so the depth and enabled state asked for by the caller
        // are the last values written.
        camera->Reset();
        camera->SetDepth(depth);
        camera->SetEnabled(enabled);
        gameObject.AddComponentInternal(camera);
        // Activation comes last, when the tag, depth and enabled state are already set. The order
        // of AddCamera calls is therefore the activation order on which the main-camera test
        // depends.
        gameObject.Activate();
        return camera;
    }
    // Passes null through as a null reference instead of dereferencing it.
    CameraRef W(::Camera* camera) { return camera != nullptr ? Wrap<ManagedCamera>(*camera) : CameraRef(); }
    // Counts every match since the harness was made, so a second occurrence within one test is
    // expected as 2, not 1.
    size_t Logged(const std::string& text) { return harness.Log().Count(text); }

    ScriptHarness::Harness harness;
    FixedScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
};

TEST_F(CameraApi, PropertiesReachTheCameraAndADeadThisThrows)
{
    ::Camera* native = AddCamera("c");
    CameraRef camera = W(native);
    // The values from here to the target texture are read before anything is set on the camera,
    // apart from the orthographic size, which is changed along the way.
    EXPECT_FLOAT_EQ(camera->get_fieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(camera->get_nearClipPlane(), 0.3f);
    EXPECT_FLOAT_EQ(camera->get_farClipPlane(), 1000.0f);
    EXPECT_FLOAT_EQ(camera->get_orthographicSize(), 5.0f);
    camera->set_orthographicSize(2.5f);
    EXPECT_FLOAT_EQ(native->GetOrthographicSize(), 2.5f);
    // A new orthographic size must also mark the projection as out of date, or the camera would go
    // on using the old matrix.
    EXPECT_TRUE(native->IsProjectionDirty());
    EXPECT_FALSE(camera->get_orthographic());
    EXPECT_FLOAT_EQ(camera->get_depth(), 0.0f);
    // No aspect was set, so it comes from the screen: 200 / 100 = 2.
    EXPECT_FLOAT_EQ(camera->get_aspect(), 2.0f);
    EXPECT_EQ(camera->get_cullingMask(), -1);
    EXPECT_EQ(camera->get_eventMask(), -1);
    EXPECT_EQ(camera->get_clearFlags(), 1);
    EXPECT_EQ(camera->get_targetDisplay(), 0);
    EXPECT_EQ(camera->get_targetTexture().ObjectStart(), nullptr);
    // The normalized rect is scaled by the screen: x is 0.5 * 200 = 100, the width is 0.5 * 200 =
    // 100 and the height is 1 * 100 = 100.
    native->SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    const OndrelEngine::Rect rect = camera->get_pixelRect();
    EXPECT_EQ(std::vector<float>({rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height}), std::vector<float>({100, 0, 100, 100}));

    // Motion vectors bring the depth bit and one warning per call; 5 is silent.
    using Mode = OndrelEngine::DepthTextureMode;
    const char* const warning = "Motion vectors require depth texture. Adding this flag to depthTexureMode";
    // The depth bit is 1 and motion vectors are 4, so this call stores 4 + 1 = 5. Below, 6 lacks
    // the depth bit and becomes 7, while 5 already has it and is stored as it is.
    camera->set_depthTextureMode(Mode::MotionVectors);
    EXPECT_EQ(camera->get_depthTextureMode(), Mode(5));
    camera->set_depthTextureMode(Mode(6));
    EXPECT_EQ(camera->get_depthTextureMode(), Mode(7));
    camera->set_depthTextureMode(Mode(5));
    // Two of the three calls had to add the bit.
    EXPECT_EQ(Logged(warning), 2u);

    // A destroyed camera, and a null one, as `this`.
    harness.Destroy(*native->GetGameObject());
    EXPECT_EQ(ThrownMessage([&] { camera->get_fieldOfView(); }), "NullReferenceException: ");
    EXPECT_EQ(ThrownMessage([&] { camera->WorldToScreenPoint(ManagedVector3(0, 0, 0)); }), "NullReferenceException: ");
    ManagedVector3 in, out;
    // The static binding takes the camera as an ordinary argument, which lets the test pass a null
    // `this` directly.
    EXPECT_EQ(ThrownMessage([&] { ManagedCamera::INTERNAL_CALL_WorldToScreenPoint(CameraRef(), in, out); }), "NullReferenceException: ");
}

TEST_F(CameraApi, MainCameraAndAllCameras)
{
    // This has to run before any camera is added: without one, the main camera is null and the
    // count is 0.
    EXPECT_EQ(ManagedCamera::get_main().ObjectStart(), nullptr);
    EXPECT_EQ(ManagedCamera::get_allCamerasCount(), 0);

    ::Camera* disabled = AddCamera("disabled", 5, false);
    ::Camera* first = AddCamera("first", 5, true, 2.0f);
    ::Camera* second = AddCamera("second", 5, true, 1.0f);
    ::Camera* untagged = AddCamera("untagged", 0, true, 1.0f);
    // The first enabled tagged camera in activation order, searched afresh each time.
    EXPECT_EQ(ManagedCamera::get_main().ObjectStart(), W(first).ObjectStart());
    // With `first` disabled the answer moves to `second`. The camera named "disabled" was added
    // earlier and carries the tag, yet it is passed over.
    first->SetEnabled(false);
    EXPECT_EQ(ManagedCamera::get_main().ObjectStart(), W(second).ObjectStart());
    first->SetEnabled(true);
    // Deactivating the game object removes its camera from the search just as disabling the camera
    // does. Activating it again puts it behind the others, which matters for the order below.
    second->GetGameObject()->Deactivate(0);
    EXPECT_EQ(ManagedCamera::get_main().ObjectStart(), W(first).ObjectStart());
    second->GetGameObject()->Activate();
    (void)disabled;

    // By depth, equal depths in order of addition (the reactivated camera was added again last).
    const std::vector<mr::Object*> order = {W(untagged).ObjectStart(), W(second).ObjectStart(), W(first).ObjectStart()};
    // Four cameras exist, but the disabled one is not counted.
    EXPECT_EQ(ManagedCamera::get_allCamerasCount(), 3);
    struct Case
    {
        int32_t length;
        std::string thrown;
    };
    // The lengths cover an exact fit, two slots to spare and one slot too few.
    const Case cases[] = {
        {3, "none"},
        {5, "none"},
        {2, "ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. Use "
            "Camera.allCamerasCount to get the needed size."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        mr::Array<CameraRef> array = mr::Array<CameraRef>::New(c.length);
        // The disabled camera is never among the results, so a slot that still holds it was not
        // written.
        CameraRef sentinel = W(disabled);
        for (int32_t i = 0; i < c.length; ++i)
            array[i] = sentinel;
        // A count of -1 cannot be a real result, so the 3 checked below must have been returned by
        // the call.
        int32_t count = -1;
        EXPECT_EQ(ThrownMessage([&] { count = ManagedCamera::GetAllCameras(array); }), c.thrown);
        for (int32_t i = 0; i < c.length; ++i)
        {
            // Filled in order when it fits; trailing elements, and everything on failure, kept.
            mr::Object* expected = c.thrown == "none" && i < 3 ? order[size_t(i)] : sentinel.ObjectStart();
            // With length 5, slots 0 to 2 hold the cameras and slots 3 and 4 keep the sentinel.
            // With length 2 both slots keep it, so the size must be checked before the first
            // write.
            EXPECT_EQ(array[i].Get().ObjectStart(), expected) << i;
        }
        if (c.thrown == "none")
        {
            EXPECT_EQ(count, 3);
        }
    }
    // The text expected for a null array ends in "(null)", whereas for a dead camera it is blank
    // after the colon.
    EXPECT_EQ(ThrownMessage([&] { ManagedCamera::GetAllCameras(mr::Array<CameraRef>()); }), "NullReferenceException: (null)");
}

TEST_F(CameraApi, ConversionsCopyAndCopyFrom)
{
    ::Camera* native = AddCamera("c");
    native->SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    // With a 90 degree field of view, the view reaches 10 units up at depth 10, and also 10
    // sideways because the viewport is 100 by 100 pixels.
    native->SetFov(90.0f);
    CameraRef camera = W(native);
    // The point at 5 is half-way from the centre to the edge, so 0.75 of the viewport: x is 100 +
    // 75 = 175 and y is 75. The z result is the distance from the camera, 0 - (-10) = 10.
    EXPECT_EQ(Text(camera->WorldToScreenPoint(ManagedVector3(5, 5, 0))), Text(ManagedVector3(175, 75, 10)));
    EXPECT_EQ(Text(camera->WorldToViewportPoint(ManagedVector3(5, 5, 0))), Text(ManagedVector3(0.75f, 0.75f, 10)));
    // The rect's origin is taken off first: (150 - 100) / 100 = 0.5 and 25 / 100 = 0.25. The z
    // value passes through unchanged.
    EXPECT_EQ(Text(camera->ScreenToViewportPoint(ManagedVector3(150, 25, 3))), Text(ManagedVector3(0.5f, 0.25f, 3)));
    const ManagedRay ray = camera->ScreenPointToRay(ManagedVector3(150, 50, 0));
    // The ray starts on the near plane, not at the camera: -10 + 0.3 = -9.7. Pixel (150, 50) is
    // the centre of the rect, so the direction is straight ahead.
    EXPECT_NEAR(ray.m_Origin.z, -9.7f, 1e-4f);
    EXPECT_NEAR(ray.m_Direction.z, 1.0f, 1e-5f);
    // Outside the frustum: the logged error and the fall-back ray.
    const ManagedRay fallback = camera->ScreenPointToRay(ManagedVector3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    // The fall-back starts at the camera's own position and points along its forward axis.
    EXPECT_EQ(Text(fallback.m_Origin), Text(ManagedVector3(0, 0, -10)));
    EXPECT_EQ(Text(fallback.m_Direction), Text(ManagedVector3(0, 0, 1)));
    EXPECT_EQ(Logged("Screen position out of view frustum (screen pos nan, 0.000000) (Camera rect 100 0 100 100)"), 1u);

    // CopyFrom: null and destroyed sources log and change nothing.
    ::Camera* source = AddCamera("source");
    source->SetOrthographic(true);
    source->SetOrthographicSize(9.0f);
    source->GetGameObject()->QueryTransform()->SetPosition(Vector3f(4, 5, 6));
    camera->CopyFrom(CameraRef());
    EXPECT_EQ(Logged("Camera to copy from must not be null"), 1u);
    camera->CopyFrom(W(source));
    EXPECT_TRUE(native->GetOrthographic());
    EXPECT_FLOAT_EQ(native->GetOrthographicSize(), 9.0f);
    // The position is copied along with the camera settings; the source stands at y 5 and this
    // camera stood at 0.
    EXPECT_EQ(native->GetPosition().y, 5.0f);
    // The wrapper is taken while the source is alive, since W dereferences the native camera.
    CameraRef sourceWrapper = W(source);
    harness.Destroy(*source->GetGameObject());
    // Moves the size away from the 9 copied earlier, so that a copy from the destroyed source
    // would show.
    native->SetOrthographicSize(1.0f);
    camera->CopyFrom(sourceWrapper);
    EXPECT_EQ(Logged("Camera to copy from must not be null"), 2u);
    EXPECT_FLOAT_EQ(native->GetOrthographicSize(), 1.0f);
}

TEST_F(CameraApi, RaycastTriesRefuseBadRaysAndMaskTheLayers)
{
    ::Camera* native = AddCamera("c");
    // The two masks overlap in part: 0xF0F7 & 0x0FFF = 0x00F7, and clearing bit 2 (value 4) leaves
    // the 0x00F3 expected below.
    native->SetCullingMask(0xF0F7u);
    native->SetEventMask(0x0FFFu);
    CameraRef camera = W(native);
    GameObject& target = harness.NewGameObject("target");

    RecordingRaycast raycast;
    RecordingPhysics2D physics;
    // Both interfaces are process-wide pointers and the fakes are locals, so the originals must be
    // back in place before the test returns.
    IRaycast* savedRaycast = GetIRaycast();
    IPhysics2D* savedPhysics = GetIPhysics2D();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Assigns the fields directly, so the direction keeps its length and normalising is left to
    // the code under test.
    auto MakeRay = [](ManagedVector3 origin, ManagedVector3 direction) {
        ManagedRay ray;
        ray.m_Origin = origin;
        ray.m_Direction = direction; // unnormalised on purpose
        return ray;
    };

    // `installed` says whether a physics interface is present, and `casts` whether the call is
    // expected to reach it.
    struct Case
    {
        const char* name;
        bool installed;
        ManagedVector3 direction;
        float distance;
        bool casts;
    };
    // The distance limit is inclusive: 1e-7 is refused and 1.1920929e-7, the float epsilon, is
    // cast. The NaN rows matter because every ordered comparison with NaN is false, so a check
    // written as "refuse if smaller" would let them through.
    const Case cases[] = {
        {"no interface", false, {0, 0, 2}, 10.0f, false},
        {"distance 0", true, {0, 0, 2}, 0.0f, false},
        {"negative distance", true, {0, 0, 2}, -1.0f, false},
        {"NaN distance", true, {0, 0, 2}, nan, false},
        {"below epsilon", true, {0, 0, 2}, 1e-7f, false},
        {"zero direction", true, {0, 0, 0}, 10.0f, false},
        {"tiny direction", true, {0, 0, 1e-6f}, 10.0f, false},
        {"NaN direction", true, {nan, 0, 1}, 10.0f, false},
        {"at epsilon", true, {0, 0, 2}, 1.1920929e-7f, true},
        {"cast", true, {0, 3, 4}, 25.0f, true},
    };
    for (bool twoD : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (twoD ? " 2D" : " 3D"));
            // At most one fake is installed at a time, so a try that used the wrong interface
            // would find null there. The "no interface" row leaves both null.
            SetRaycastInterface(c.installed && !twoD ? &raycast : nullptr);
            SetIPhysics2D(c.installed && twoD ? &physics : nullptr);
            // The 3D fake is replaced as a whole, while the 2D one has just its counter cleared; a
            // cast overwrites its recorded ray, mask and distance.
            raycast = RecordingRaycast();
            physics.calls = 0;
            // Set after the reset, which clears it. With a target ready in both fakes, a null
            // result in a refused row comes from the refusal and not from a miss.
            raycast.hit = &target;
            physics.hit = &target;
            const ManagedRay ray = MakeRay(ManagedVector3(1, 2, 3), c.direction);
            // The layer-mask argument is not consulted.
            mr::Ref<ManagedGameObject> hit = twoD ? camera->RaycastTry2D(ray, c.distance, 0) : camera->RaycastTry(ray, c.distance, 0);
            const int calls = twoD ? physics.calls : raycast.calls;
            EXPECT_EQ(calls, c.casts ? 1 : 0);
            EXPECT_EQ(hit.ObjectStart(), c.casts ? Wrap<ManagedGameObject>(target).ObjectStart() : nullptr);
            // Without a cast the fakes hold nothing that belongs to this row.
            if (!c.casts)
                continue;
            const Ray& seen = twoD ? physics.ray : raycast.ray;
            // The ray must arrive normalised: (0, 3, 4) has length 5 and is expected as (0, 0.6,
            // 0.8).
            const float length = std::sqrt(c.direction.x * c.direction.x + c.direction.y * c.direction.y + c.direction.z * c.direction.z);
            EXPECT_NEAR(seen.m_Direction.y, c.direction.y / length, 1e-6f);
            EXPECT_NEAR(seen.m_Direction.z, c.direction.z / length, 1e-6f);
            EXPECT_EQ(seen.m_Origin.z, 3.0f);
            // Culling AND event mask, layer 2 cleared.
            EXPECT_EQ(twoD ? physics.mask : raycast.mask, 0x00F3);
            // The distance is passed on as given, not scaled by the length of the direction: 25
            // stays 25 in the "cast" row.
            EXPECT_EQ(twoD ? physics.distance : raycast.distance, c.distance);
            if (!twoD)
            {
                // The 2D interface has no trigger argument, so this applies to the 3D fake alone.
                EXPECT_EQ(raycast.trigger, 0);
            }
        }
    }
    // No hit: null.
    SetRaycastInterface(&raycast);
    // The last row of the loop reset this fake even though it was a 2D row, so its counter stands
    // at 0 and the call below brings it to 1.
    raycast.hit = nullptr;
    EXPECT_EQ(camera->RaycastTry(MakeRay(ManagedVector3(0, 0, 0), ManagedVector3(0, 0, 1)), 5.0f, -1).ObjectStart(), nullptr);
    EXPECT_EQ(raycast.calls, 1);
    SetRaycastInterface(savedRaycast);
    SetIPhysics2D(savedPhysics);
}

TEST_F(CameraApi, RenderCallbacksInvokeTheCombinedHandlers)
{
    ::Camera* native = AddCamera("c");
    CameraRef camera = W(native);
    std::vector<std::string> calls;
    using Callback = ManagedCamera::CameraCallback;
    // Each handler records its name and adds "?" if it was given another camera than the one
    // fired, so a wrong argument shows up in the list compared at the end.
    auto Handler = [&](const char* name) {
        return mr::New<Callback>(mr::FromLambda([&calls, name, &camera](CameraRef seen) {
            calls.push_back(std::string(name) + (seen.ObjectStart() == camera.ObjectStart() ? "" : "?"));
        }));
    };

    // Unset: nothing runs.
    ManagedCamera::FireOnPreCull(camera);
    // Combined handlers run in the order they were joined, so "a" is expected before "b".
    ManagedCamera::OnPreCull() = mr::Combine(Handler("a"), Handler("b"));
    ManagedCamera::OnPreRender() = Handler("render");
    ManagedCamera::OnPostRender() = Handler("post");
    ManagedCamera::FireOnPreCull(camera);
    ManagedCamera::FireOnPreRender(camera);
    ManagedCamera::FireOnPostRender(camera);
    // The list starts with "a", which also shows that firing the unset callback earlier recorded
    // nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "render", "post"}));
}

TEST_F(CameraApi, RenderDrawsTheCameraOnceAndADeadCameraThrows)
{
    // The scene is a local installed in a global pointer, so the saved one has to be put back
    // before the test returns.
    RendererScene scene;
    RendererScene* saved = SetRendererScene(&scene);
    ::Camera* native = AddCamera("c", 0, false);
    CameraRef camera = W(native);
    std::vector<std::string> calls;
    using Callback = ManagedCamera::CameraCallback;
    auto Handler = [&](const char* name) { return mr::New<Callback>(mr::FromLambda([&calls, name](CameraRef) { calls.push_back(name); })); };
    ManagedCamera::OnPreCull() = Handler("cull");
    ManagedCamera::OnPreRender() = Handler("render");
    ManagedCamera::OnPostRender() = Handler("post");
    // A script render draws even a disabled camera, once, with its managed events in order.
    camera->Render();
    EXPECT_EQ(calls, (std::vector<std::string>{"cull", "render", "post"}));
    // The rendering flag must be down again after Render, or the camera would still count as being
    // drawn.
    EXPECT_FALSE(native->GetIsRendering());
    // The wrapper outlives the native camera here, so Render has to notice that and throw.
    harness.Destroy(*native->GetGameObject());
    EXPECT_EQ(ThrownMessage([&] { camera->Render(); }), "NullReferenceException: ");
    SetRendererScene(saved);
}
} // namespace

namespace
{
// A render texture object as a camera's target sees one.
class ScriptTargetTexture final : public Texture
{
public:
    explicit ScriptTargetTexture(MemLabelId label) : Texture(label) {}
    // Reports the render texture type, so that type checks in the engine accept this object as a
    // camera target.
    const TypeRecord* GetType() const override { return &ClassType::RenderTexture; }
    int GetDataWidth() const override { return 64; }
    int GetDataHeight() const override { return 32; }
    int GetImageCount() const override { return 1; }
    int GetDimension() const override { return kTexDim2D; }
};
} // namespace

TEST_F(CameraApi, ATargetTextureFromAScriptMovesTheCameraOffscreen)
{
    ::Camera* camera = AddCamera("camera");
    RenderManager& manager = GetRenderManager();
    // Looks the camera up by instance ID, since that is what the manager's lists hold.
    auto Listed = [&](const dynamic_array<int32_t>& list) {
        return std::find(list.begin(), list.end(), camera->GetInstanceID()) != list.end();
    };
    // Stops the test if this fails, because the move off the screen means nothing for a camera
    // that was not listed there.
    ASSERT_TRUE(Listed(manager.GetOnscreenCameras()));
    ScriptTargetTexture* texture = ONDREL_NEW(ScriptTargetTexture, kMemBaseObject)(kMemBaseObject);
    // The texture is built directly and not through Object::Produce, so its instance ID is
    // assigned by hand before it is wrapped.
    Object::AllocateAndAssignInstanceID(texture);
    W(camera)->set_targetTexture(Wrap<OndrelEngine::RenderTexture>(*texture));
    EXPECT_EQ(camera->GetTargetTexture(), texture);
    // The camera must leave one list and join the other; being in both would also be a failure.
    EXPECT_FALSE(Listed(manager.GetOnscreenCameras()));
    EXPECT_TRUE(Listed(manager.GetOffscreenCameras()));
    EXPECT_EQ(W(camera)->get_targetTexture().ObjectStart(), Wrap<OndrelEngine::RenderTexture>(*texture).ObjectStart());

    // A destroyed texture counts as none: back to the screen.
    mr::Ref<OndrelEngine::RenderTexture> wrapper = Wrap<OndrelEngine::RenderTexture>(*texture);
    // The managed wrapper above was made first and survives the deletion, so the setter receives a
    // non-null reference to a dead texture.
    DeleteObjectInternal(texture);
    W(camera)->set_targetTexture(wrapper);
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_TRUE(Listed(manager.GetOnscreenCameras()));
}
