// The camera component: construction values, the render manager's lists (order, ties, pending
// changes while rendering, the current camera), aspect and pixel rectangle, matrices, a
// conversion table on a perspective and an orthographic fixture camera with a half-screen
// viewport, the ray fall-backs, CopyFrom and the depth-texture modes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRendererList.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/PerCameraLists.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using namespace CameraTest;

TEST_F(CameraFixture, ConstructionValues)
{
    Camera* camera = MakeCamera("c");
    const CameraState& s = camera->GetState();
    EXPECT_EQ(camera->GetType(), &ClassType::Camera);
    EXPECT_EQ(ClassType::Camera.persistentTypeID, 20);
    EXPECT_FLOAT_EQ(camera->GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 5.0f);
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(camera->GetDepth(), 0.0f);
    EXPECT_EQ(camera->GetClearFlags(), 1u);
    EXPECT_FLOAT_EQ(s.m_BackGroundColor.r, 49.0f / 255.0f);
    EXPECT_FLOAT_EQ(s.m_BackGroundColor.g, 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(s.m_BackGroundColor.b, 121.0f / 255.0f);
    EXPECT_FLOAT_EQ(s.m_BackGroundColor.a, 0.0f);
    const Rectf& v = camera->GetNormalizedViewportRect();
    EXPECT_EQ(std::vector<float>({v.x, v.y, v.width, v.height}), std::vector<float>({0, 0, 1, 1}));
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera->GetEventMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera->GetDepthTextureMode(), 0);
    EXPECT_EQ(camera->GetTargetDisplay(), 0);
    EXPECT_EQ(camera->GetTargetEye(), 3);
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_TRUE(camera->IsAspectImplicit());

    // A camera that is not yet on a game object has aspect 1; enabled on a 200 × 100 screen it
    // takes the screen's.
    Camera* loose = Make<Camera>(ClassType::Camera);
    EXPECT_FLOAT_EQ(loose->GetAspect(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);

    // Every camera is in the engine-wide list until it is deleted.
    const dynamic_array<Camera*>& all = Camera::GetAllCameras();
    EXPECT_EQ(std::count(all.begin(), all.end(), loose), 1);
    DeleteObjectInternal(loose);
    EXPECT_EQ(std::count(all.begin(), all.end(), loose), 0);
}

TEST_F(CameraFixture, RenderManagerOrdersByDepthAndQueuesWhileRendering)
{
    RenderManager& manager = GetRenderManager();
    MakeCamera("a", 1.0f);
    Camera* b = MakeCamera("b", 0.0f);
    MakeCamera("c", 1.0f);
    Camera* d = MakeCamera("d", -1.0f);
    MakeCamera("off", 0.0f, Vector3f(0, 0, 0), false);
    // Ascending depth; equal depths in the order of addition; disabled cameras are not listed.
    EXPECT_EQ(Order(manager.GetOnscreenCameras()), "d,b,a,c");
    EXPECT_EQ(manager.GetCameraCount(), 4);

    // A depth change moves the camera behind the others of its new depth.
    b->SetDepth(1.0f);
    EXPECT_EQ(Order(manager.GetOnscreenCameras()), "d,a,c,b");

    // While rendering, changes queue; removals are applied before additions.
    manager.SetRendering(true);
    d->SetEnabled(false);
    Camera* e = MakeCamera("e", 0.0f);
    b->SetEnabled(false);
    b->SetEnabled(true);
    // A camera destroyed while its addition is pending never joins.
    Camera* gone = MakeCamera("gone", 0.0f);
    DeleteObjectInternal(gone);
    EXPECT_EQ(Order(manager.GetOnscreenCameras()), "d,a,c,b");
    manager.SetRendering(false);
    manager.ProcessPendingCameraChanges();
    EXPECT_EQ(Order(manager.GetOnscreenCameras()), "e,a,c,b");

    // Removing the current camera makes the first screen camera current; with none left, none.
    manager.SetCurrentCamera(b);
    b->SetEnabled(false);
    EXPECT_EQ(manager.GetCurrentCamera(), e);
    for (const char* name : {"e", "a", "c"})
    {
        for (int32_t id : dynamic_array<int32_t>(manager.GetOnscreenCameras()))
        {
            Camera* camera = static_cast<Camera*>(Object::IDToPointer(id));
            if (std::string(camera->GetGameObject()->GetName()) == name)
            {
                manager.SetCurrentCamera(camera);
                camera->SetEnabled(false);
            }
        }
    }
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
    EXPECT_EQ(manager.GetCameraCount(), 0);

    // A deactivated game object takes its camera out; reactivation puts it back.
    d->SetEnabled(true);
    EXPECT_EQ(Order(manager.GetOnscreenCameras()), "d");
    d->GetGameObject()->Deactivate(0);
    EXPECT_EQ(manager.GetCameraCount(), 0);
}

// An intermediate renderer that draws nothing.
class WalkIntermediateRenderer final : public BaseRenderer
{
public:
    WalkIntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int) const override { return 0; }
};

// The frame walk, recorded through the cull and render hooks: the texture pass, then the
// screen pass, each camera's steps in order, and the changes cameras make to the lists while a
// pass runs.
std::vector<std::string> g_Walk;
Camera* g_EnabledWhileRendering = nullptr;
Camera* g_RemovedWhileRendering = nullptr;
RendererScene* g_WalkScene = nullptr;

std::string CameraName(const Camera& camera)
{
    return camera.GetGameObject()->GetName();
}

void RecordCull(Camera& camera, CullResults&, uint32_t)
{
    RenderManager& manager = GetRenderManager();
    std::string entry = "cull " + CameraName(camera);
    // Before the cull: the scene's static data is up to date, the camera is current, the
    // previous camera's intermediate renderers are gone.
    if (g_WalkScene->IsStaticDataDirty())
        entry += " (static data stale)";
    if (manager.GetCurrentCamera() != &camera || manager.GetCurrentStackState() == nullptr)
        entry += " (not current)";
    for (Camera* other : Camera::GetAllCameras())
        if (other != &camera && PerCameraLists::Count(other->GetInstanceID()) != 0)
            entry += " (renderers left)";
    g_Walk.push_back(entry);
    // Standing for a script's OnPreCull that disables its own camera.
    if (CameraName(camera) == "c")
        camera.SetEnabled(false);
}

void RecordRender(Camera& camera, CullResults& results, ShaderPassContext*, uint32_t flags, CameraRenderHook hook)
{
    std::string entry = "render " + CameraName(camera);
    if (camera.GetState().m_LastPosition != camera.GetPosition() || flags != kCameraRenderSetupViewport || results.camera != nullptr)
        entry += " (velocity, flags or results wrong)";
    g_Walk.push_back(entry);
    g_WalkScene->MarkStaticDataDirty();
    AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    PerCameraLists::Get(camera.GetInstanceID()).Add(ONDREL_NEW(WalkIntermediateRenderer, kMemRenderer)(), 0, bounds);
    if (CameraName(camera) == "a" && g_EnabledWhileRendering != nullptr)
    {
        g_EnabledWhileRendering->SetEnabled(true);
        GetRenderManager().RemoveCamera(*g_RemovedWhileRendering);
        g_EnabledWhileRendering = nullptr;
    }
    if (hook != nullptr)
        hook(camera);
}

void RecordProbes()
{
    g_Walk.push_back("reflection probes");
}

void RecordHook(Camera& camera)
{
    g_Walk.push_back("hook " + CameraName(camera));
}

TEST_F(CameraFixture, FrameWalkOrderAndChangesDuringThePasses)
{
    RendererScene scene;
    RendererScene* previousScene = SetRendererScene(&scene);
    g_WalkScene = &scene;
    const CameraCullFunction previousCull = SetCameraCullFunction(&RecordCull);
    const CameraRenderFunction previousRender = SetCameraRenderFunction(&RecordRender);
    SetReflectionProbeFrameStep(&RecordProbes);
    g_Walk.clear();

    TargetTextureStandIn* texture = TargetTextureStandIn::Make();
    MakeCamera("t1", 0.0f)->SetTargetTexture(texture);
    MakeCamera("t2", -1.0f)->SetTargetTexture(texture);
    MakeCamera("a", 0.0f);
    MakeCamera("b", 0.0f); // a tie: after a, which was enabled first
    MakeCamera("c", 1.0f);
    g_RemovedWhileRendering = MakeCamera("d", 2.0f);
    g_EnabledWhileRendering = MakeCamera("late", 0.5f, Vector3f(0, 0, 0), false);

    RenderManager& manager = GetRenderManager();
    manager.RenderOffscreenCameras();
    manager.RenderCameras(0, &RecordHook);
    EXPECT_EQ(g_Walk, (std::vector<std::string>{"cull t2", "render t2", "cull t1", "render t1", "reflection probes", "cull a", "render a",
                          "hook a", "cull b", "render b", "hook b", "cull c", "cull d", "render d", "hook d"}));
    EXPECT_FALSE(manager.IsRendering());
    // The changes were applied at the end of the pass: c left when it disabled itself, d was
    // removed, the camera enabled while rendering joined.
    EXPECT_EQ(Order(manager.GetOnscreenCameras()), "a,b,late");
    // d rendered last and stayed current until its removal handed over to the first screen camera.
    EXPECT_EQ(CameraName(*manager.GetCurrentCamera()), "a");
    EXPECT_EQ(manager.GetCurrentStackState(), nullptr);

    g_Walk.clear();
    manager.RenderCameras(0, nullptr);
    manager.RenderCameras(1, nullptr); // an inactive display draws nothing
    EXPECT_EQ(g_Walk, (std::vector<std::string>{"cull a", "render a", "cull b", "render b", "cull late", "render late"}));

    // A stereo screen without an active stereo device: stereo cameras draw nothing.
    g_Walk.clear();
    m_Screen.stereo = true;
    manager.RenderCameras(0, nullptr);
    EXPECT_TRUE(g_Walk.empty());
    m_Screen.stereo = false;

    SetReflectionProbeFrameStep(nullptr);
    SetCameraCullFunction(previousCull);
    SetCameraRenderFunction(previousRender);
    SetRendererScene(previousScene);
    DeleteObjectInternal(texture);
}

TEST_F(CameraFixture, PixelRectAndAspect)
{
    m_Screen.width = 1024;
    m_Screen.height = 768;
    Camera* camera = MakeCamera("c");
    struct Case
    {
        Rectf viewport;
        Rectf expected;
        float aspect;
    };
    const Case cases[] = {
        {{0.5f, 0.0f, 1.0f, 1.0f}, {512, 0, 512, 768}, 512.0f / 768.0f},
        {{0.0f, 0.0f, 1.0f, 1.0f}, {0, 0, 1024, 768}, 1024.0f / 768.0f},
        {{-0.5f, 0.25f, 1.0f, 0.5f}, {0, 192, 512, 384}, 512.0f / 384.0f},
        {{0.25f, 0.5f, 0.5f, 0.0f}, {256, 384, 512, 0}, 1.0f},   // zero height: aspect 1
        {{1.5f, 0.0f, 0.5f, 1.0f}, {1536, 0, 0, 768}, 0.0f},     // outside: never negative
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.viewport.x);
        camera->SetNormalizedViewportRect(c.viewport);
        const Rectf r = camera->GetPixelRect();
        EXPECT_EQ(std::vector<float>({r.x, r.y, r.width, r.height}),
            std::vector<float>({c.expected.x, c.expected.y, c.expected.width, c.expected.height}));
        EXPECT_FLOAT_EQ(camera->GetAspect(), c.aspect);
    }

    // A script-set aspect stays through viewport and screen changes until ResetAspect.
    camera->SetNormalizedViewportRect({0, 0, 1, 1});
    camera->SetAspect(2.0f);
    camera->SetNormalizedViewportRect({0, 0, 0.5f, 1});
    m_Screen.width = 300;
    GetRenderManager().UpdateImplicitAspects();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 150.0f / 768.0f);
    // The screen's size change reaches implicit screen cameras.
    m_Screen.width = 768 * 2 * 2;
    GetRenderManager().UpdateImplicitAspects();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);
}

// The clear a camera makes of its part of the target: what is cleared for each clear mode, the
// colour, and the scissor that keeps the clear inside the camera's rectangle; a camera with
// nothing on its target draws and clears nothing.
TEST_F(CameraFixture, ClearFollowsClearFlagsAndViewport)
{
    m_Screen.width = 200;
    m_Screen.height = 100;
    Camera* camera = MakeCamera("c");
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    struct Case
    {
        uint32_t clearFlags;
        Rectf viewport;
        bool colorOnly;
        int64_t cleared; // -1: no clear
    };
    const Case cases[] = {
        {kCameraClearSolidColor, {0, 0, 1, 1}, false, kGfxClearAll},
        {kCameraClearSkybox, {0, 0, 1, 1}, false, kGfxClearAll}, // no skybox material: the colour
        {kCameraClearDepth, {0, 0, 1, 1}, false, kGfxClearDepth | kGfxClearStencil},
        {kCameraClearNothing, {0, 0, 1, 1}, false, -1},
        {7, {0, 0, 1, 1}, false, kGfxClearAll},          // an unknown mode clears everything
        {kCameraClearSolidColor, {0.5f, 0, 0.5f, 1}, false, kGfxClearAll},
        {kCameraClearSolidColor, {0.5f, 0, 0.5f, 1}, true, kGfxClearColor},
        {kCameraClearDepth, {0, 0, 1, 1}, true, -1},     // colour only of a depth clear: nothing left
        {kCameraClearSolidColor, {1.5f, 0, 0.5f, 1}, false, -1}, // off the screen: not rendered
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.clearFlags) + " at " + std::to_string(c.viewport.x));
        RecordingGfxDevice device;
        GfxDevice* saved = SetGfxDevice(&device);
        camera->SetClearFlags(c.clearFlags);
        camera->SetNormalizedViewportRect(c.viewport);
        if (camera->IsValidToRender())
            camera->Clear(c.colorOnly);
        else
            camera->RenderWithoutRenderLoops(nullptr, kCameraRenderSetupViewport, nullptr);
        SetGfxDevice(saved);
        if (c.cleared < 0)
        {
            EXPECT_EQ(device.Count(kGfxSlotClear), 0u);
            continue;
        }
        ASSERT_EQ(device.Count(kGfxSlotClear), 1u);
        const RecordedGfxCall& clear = device.Last(kGfxSlotClear);
        EXPECT_EQ(clear.ints[0], c.cleared);
        EXPECT_EQ(clear.floats, std::vector<float>({0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
        const RectInt pixels = camera->GetPixelRectInt();
        ASSERT_EQ(device.Count(kGfxSlotSetScissorRect), 1u);
        EXPECT_EQ(device.Last(kGfxSlotSetScissorRect).ints, (std::vector<int64_t>{pixels.x, pixels.y, pixels.width, pixels.height}));
        EXPECT_FALSE(device.IsScissorEnabled()) << "the scissor is off again after the clear";
    }
}

TEST_F(CameraFixture, MatricesFollowTransformAndSettings)
{
    Camera* camera = MakeCamera("c", 0.0f, Vector3f(1.0f, 2.0f, 3.0f));
    Transform& transform = *camera->GetGameObject()->QueryTransform();
    transform.SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f)); // 90° about y: forward is +x
    transform.SetLocalScale(Vector3f(4.0f, 4.0f, 4.0f));

    // World-to-camera ignores scale and flips z: the point one unit in front is at camera z = -1.
    Matrix4x4f expected;
    expected.SetScale(Vector3f(1, 1, -1));
    expected *= transform.GetWorldToLocalMatrixNoScale();
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix(), expected, 1e-6f));
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    const Vector3f ahead(2.0f, 2.0f, 3.0f);
    const float cameraZ = view.Get(2, 0) * ahead.x + view.Get(2, 1) * ahead.y + view.Get(2, 2) * ahead.z + view.Get(2, 3);
    EXPECT_NEAR(cameraZ, -1.0f, 1e-5f);

    // Perspective, then orthographic after the size marks the projection dirty.
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 2.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), perspective, 1e-6f));
    EXPECT_FALSE(camera->IsProjectionDirty());
    camera->SetOrthographic(true);
    camera->GetProjectionMatrix();
    camera->SetOrthographicSize(3.0f);
    EXPECT_TRUE(camera->IsProjectionDirty());
    Matrix4x4f ortho;
    ortho.SetOrtho(-6.0f, 6.0f, -3.0f, 3.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), ortho, 1e-6f));

    // World-to-clip is projection × world-to-camera; a script-set projection is kept.
    Matrix4x4f clip = ortho;
    clip *= expected;
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToClipMatrix(), clip, 1e-5f));
    Matrix4x4f custom;
    custom.SetIdentity();
    custom.Get(0, 0) = 7.0f;
    camera->SetProjectionMatrix(custom);
    camera->SetNear(1.0f);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), custom, 0.0f));
}

// The world-to-camera and world-to-clip matrices are kept between queries and rebuilt when the
// transform (or one above it) moves, the camera changes hierarchy, or a projection, a script
// matrix or another camera's settings replace their sources. After every step both are compared
// with a fresh computation.
TEST_F(CameraFixture, KeptMatricesFollowEveryChangeOfTheirSources)
{
    ASSERT_GE(Camera::GetTransformChangeSystem(), 0) << "without the change system nothing is kept and the steps prove nothing";
    Camera* camera = MakeCamera("c", 0.0f, Vector3f(1.0f, 2.0f, 3.0f));
    Camera* other = MakeCamera("other", 0.0f, Vector3f(-4.0f, 0.5f, 7.0f));
    Transform& transform = *camera->GetGameObject()->QueryTransform();
    Transform& parent = *MakeGameObject("parent")->QueryTransform();
    Transform& otherRoot = *MakeGameObject("otherRoot")->QueryTransform();
    otherRoot.SetPosition(Vector3f(0.0f, -3.0f, 0.0f));
    other->GetGameObject()->QueryTransform()->SetRotation(EulerToQuaternion(Vector3f(0.2f, -0.4f, 0.0f), 0));
    other->SetFov(35.0f);
    Matrix4x4f scriptView;
    scriptView.SetTranslate(Vector3f(0.0f, 0.0f, -20.0f));
    Matrix4x4f scriptProjection;
    scriptProjection.SetPerspective(90.0f, 1.0f, 1.0f, 50.0f);
    CameraMatrixState saved = camera->SaveMatrixState();

    const struct
    {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"first query", [] {}},
        {"unchanged", [] {}},
        {"own position", [&] { transform.SetPosition(Vector3f(5.0f, 0.0f, -2.0f)); }},
        {"own rotation", [&] { transform.SetRotation(EulerToQuaternion(Vector3f(0.0f, 1.2f, 0.3f), 0)); }},
        {"own scale (ignored by the view)", [&] { transform.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f)); }},
        {"under a parent", [&] { transform.SetParent(&parent, Transform::kLocalPositionStays); }},
        {"parent moves", [&] { parent.SetPosition(Vector3f(0.0f, 10.0f, 0.0f)); }},
        {"parent turns", [&] { parent.SetRotation(EulerToQuaternion(Vector3f(0.5f, 0.0f, 0.0f), 0)); }},
        {"parent scales", [&] { parent.SetLocalScale(Vector3f(3.0f, 1.0f, 1.0f)); }},
        {"moved to another root", [&] { transform.SetParent(&otherRoot, Transform::kLocalPositionStays); }},
        {"back to a root", [&] { transform.SetParent(nullptr, Transform::kLocalPositionStays); }},
        {"field of view", [&] { camera->SetFov(80.0f); }},
        {"orthographic", [&] { camera->SetOrthographic(true); }},
        {"script projection", [&] { camera->SetProjectionMatrix(scriptProjection); }},
        {"projection reset", [&] { camera->ResetProjectionMatrix(); }},
        {"script view", [&] { camera->SetWorldToCameraMatrix(scriptView); }},
        {"moved under a script view", [&] { transform.SetPosition(Vector3f(9.0f, 9.0f, 9.0f)); }},
        {"view reset", [&] { camera->ResetWorldToCameraMatrix(); }},
        {"script view, then reset without a move", [&] {
             camera->SetWorldToCameraMatrix(scriptView);
             camera->GetWorldToClipMatrix();
             camera->ResetWorldToCameraMatrix();
         }},
        {"another camera's settings and pose", [&] {
             other->GetWorldToClipMatrix();
             camera->CopyFrom(*other);
         }},
        {"matrix state restored", [&] { camera->RestoreMatrixState(saved); }},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        step.change();
        const Matrix4x4f clip = camera->GetWorldToClipMatrix();
        const Matrix4x4f view = camera->GetWorldToCameraMatrix();
        Matrix4x4f expectedView = scriptView;
        if (camera->GetState().m_ImplicitWorldToCameraMatrix)
            camera->CalculateWorldToCameraMatrix(expectedView);
        Matrix4x4f expectedClip = camera->GetProjectionMatrix();
        expectedClip *= expectedView;
        EXPECT_TRUE(CompareApproximately(view, expectedView, 1e-5f));
        EXPECT_TRUE(CompareApproximately(clip, expectedClip, 1e-4f));
    }
}

// A 200 × 100 screen, the viewport its right half: pixel rectangle (100, 0, 100, 100), aspect 1.
// The camera stands at (0, 0, -10) looking along +z.
class CameraConversions : public CameraFixture
{
public:
    Camera* FixtureCamera(bool orthographic)
    {
        Camera* camera = MakeCamera(orthographic ? "ortho" : "persp");
        camera->SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
        camera->SetFov(90.0f);
        camera->SetOrthographic(orthographic);
        return camera;
    }
};

TEST_F(CameraConversions, WorldScreenAndViewportPoints)
{
    struct Case
    {
        bool orthographic;
        Vector3f world;
        Vector3f screen;
        Vector3f viewport;
    };
    const Case cases[] = {
        // Perspective, 90°: at distance 10 the half-height is 10.
        {false, {0, 0, 0}, {150, 50, 10}, {0.5f, 0.5f, 10}},
        {false, {10, 0, 0}, {200, 50, 10}, {1, 0.5f, 10}},
        {false, {5, 5, 0}, {175, 75, 10}, {0.75f, 0.75f, 10}},
        {false, {-5, -10, 10}, {137.5f, 25, 20}, {0.375f, 0.25f, 20}},
        // Orthographic, size 5: the distance does not move the point.
        {true, {2.5f, -5, 3}, {175, 0, 13}, {0.75f, 0, 13}},
        {true, {-5, 5, 90}, {100, 100, 100}, {0, 1, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Text(c.world) + (c.orthographic ? " ortho" : " persp"));
        Camera* camera = FixtureCamera(c.orthographic);
        bool ok = false;
        const Vector3f screen = camera->WorldToScreenPoint(c.world, &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(NearVector(screen, c.screen)) << Text(screen);
        EXPECT_TRUE(NearVector(camera->WorldToViewportPoint(c.world), c.viewport));
        EXPECT_TRUE(NearVector(camera->ScreenToViewportPoint(c.screen), c.viewport));
        // And back: the screen point at its distance is the world point.
        EXPECT_TRUE(NearVector(camera->ScreenToWorldPoint(c.screen), c.world, 2e-3f)) << Text(camera->ScreenToWorldPoint(c.screen));
        camera->SetEnabled(false);
    }

    // The camera's own position projects to (0, 0, 0) and fails; WorldToViewportPoint converts
    // that point like any other.
    Camera* camera = FixtureCamera(false);
    bool ok = true;
    EXPECT_EQ(Text(camera->WorldToScreenPoint(Vector3f(0, 0, -10), &ok)), Text(Vector3f(0, 0, 0)));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(NearVector(camera->WorldToViewportPoint(Vector3f(0, 0, -10)), Vector3f(-1, 0, 0)));
}

TEST_F(CameraConversions, ScreenPointToRay)
{
    const float s3 = 1.0f / std::sqrt(3.0f);
    struct Case
    {
        bool orthographic;
        Vector2f screen;
        Vector3f origin;
        Vector3f direction;
    };
    const Case cases[] = {
        {false, {150, 50}, {0, 0, -9.7f}, {0, 0, 1}},
        {false, {200, 100}, {0.3f, 0.3f, -9.7f}, {s3, s3, s3}},
        {false, {100, 0}, {-0.3f, -0.3f, -9.7f}, {-s3, -s3, s3}},
        // Orthographic rays are parallel.
        {true, {175, 0}, {2.5f, -5, -9.7f}, {0, 0, 1}},
        {true, {100, 100}, {-5, 5, -9.7f}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.screen.x) + (c.orthographic ? " ortho" : " persp"));
        Camera* camera = FixtureCamera(c.orthographic);
        const Ray ray = camera->ScreenPointToRay(c.screen);
        EXPECT_TRUE(NearVector(ray.m_Origin, c.origin)) << Text(ray.m_Origin);
        EXPECT_TRUE(NearVector(ray.m_Direction, c.direction, 1e-4f)) << Text(ray.m_Direction);
        camera->SetEnabled(false);
    }
    EXPECT_EQ(m_Log.Count("Screen position out of view frustum"), 0u);
}

TEST_F(CameraConversions, FailedUnprojectionGivesTheFallbackRay)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Rectf viewport;
        Vector2f screen;
        const char* message; // empty: no message
    };
    const Case cases[] = {
        {{0.5f, 0, 0.5f, 1}, {nan, 50}, "Screen position out of view frustum (screen pos nan, 50.000000) (Camera rect 100 0 100 100)"},
        {{0.5f, 0, 0.5f, 1}, {inf, 50}, "(Camera rect 100 0 100 100)"},
        // A zero-size rectangle is a failed unprojection, never a NaN ray; at the origin silent.
        {{0, 0, 0, 0}, {0, 0}, ""},
        {{0.5f, 0.5f, 0, 0}, {100, 50}, "Screen position out of view frustum (screen pos 100.000000, 50.000000) (Camera rect 100 50 0 0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        m_Log.Clear();
        for (bool orthographic : {false, true})
        {
            Camera* camera = FixtureCamera(orthographic);
            camera->SetNormalizedViewportRect(c.viewport);
            const Ray ray = camera->ScreenPointToRay(c.screen);
            EXPECT_EQ(Text(ray.m_Origin), Text(Vector3f(0, 0, -10)));
            EXPECT_EQ(Text(ray.m_Direction), Text(Vector3f(0, 0, 1)));
            camera->SetEnabled(false);
        }
        if (c.message[0] == '\0')
        {
            EXPECT_EQ(m_Log.Entries().size(), 0u);
        }
        else
        {
            EXPECT_EQ(m_Log.Count(c.message), 2u);
        }
    }

    // The primitive on its own: a zero-size viewport fails with (0, 0, 0).
    Matrix4x4f identity;
    identity.SetIdentity();
    Vector3f out(1, 1, 1);
    EXPECT_FALSE(CameraUnProject(Vector3f(0, 0, 1), identity, identity, RectInt{0, 0, 0, 10}, out));
    EXPECT_EQ(Text(out), Text(Vector3f(0, 0, 0)));
}

TEST_F(CameraFixture, CopyFromTakesPoseLayerAndSettings)
{
    Camera* source = MakeCamera("source", 2.0f, Vector3f(1, 2, 3));
    Transform& sourceTransform = *source->GetGameObject()->QueryTransform();
    sourceTransform.SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    sourceTransform.SetLocalScale(Vector3f(2, 3, 4));
    source->GetGameObject()->SetLayer(9);
    source->SetOrthographic(true);
    source->SetOrthographicSize(7.0f);
    source->SetCullingMask(0x55u);
    source->SetNormalizedViewportRect({0.5f, 0, 0.5f, 1});
    source->SetDepthTextureMode(1);

    Camera* target = MakeCamera("target", 0.0f, Vector3f(0, 0, 0));
    target->CopyFrom(*source);
    Transform& targetTransform = *target->GetGameObject()->QueryTransform();
    EXPECT_TRUE(NearVector(targetTransform.GetPosition(), Vector3f(1, 2, 3), 1e-5f));
    EXPECT_TRUE(NearVector(targetTransform.GetLocalScale(), Vector3f(2, 3, 4), 1e-5f));
    const Quaternionf q = targetTransform.GetRotation();
    EXPECT_NEAR(std::fabs(q.y), 0.70710677f, 1e-5f);
    EXPECT_EQ(target->GetGameObject()->GetLayer(), 9u);
    EXPECT_TRUE(target->GetOrthographic());
    EXPECT_FLOAT_EQ(target->GetOrthographicSize(), 7.0f);
    EXPECT_FLOAT_EQ(target->GetDepth(), 2.0f);
    EXPECT_EQ(target->GetCullingMask(), 0x55u);
    EXPECT_FLOAT_EQ(target->GetNormalizedViewportRect().x, 0.5f);
    EXPECT_EQ(target->GetDepthTextureMode(), 1);
}

TEST_F(CameraFixture, DepthTextureModeAddsDepthForMotionVectors)
{
    Camera* camera = MakeCamera("c");
    const struct
    {
        int32_t mode, stored;
        size_t warnings;
    } cases[] = {{4, 5, 1}, {6, 7, 1}, {5, 5, 0}, {0, 0, 0}, {2, 2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_Log.Clear();
        camera->SetDepthTextureMode(c.mode);
        EXPECT_EQ(camera->GetDepthTextureMode(), c.stored);
        EXPECT_EQ(m_Log.Count("Motion vectors require depth texture. Adding this flag to depthTexureMode"), c.warnings);
        for (const auto& entry : m_Log.Entries())
            EXPECT_EQ(entry.instanceID, camera->GetInstanceID());
    }
}
} // namespace

namespace
{
// A stereo device that culls both eyes with one view and projection.
struct CombinedCullingDevice final : IVRDevice
{
    bool IsStereoRendering() override { return stereo; }
    bool PresentsFrame() override { return false; }
    bool GetCombinedCullingMatrices(Matrix4x4f& view, Matrix4x4f& projection, float& separation) override
    {
        view.SetTranslate(Vector3f(0.0f, 0.0f, 12.0f));
        projection.SetPerspective(100.0f, 2.0f, 0.5f, 200.0f);
        separation = 0.064f;
        return true;
    }
    bool stereo = true;
};
} // namespace

TEST_F(CameraFixture, CullingParametersFromTheCamera)
{
    Camera* camera = MakeCamera("cull", 0.0f, Vector3f(0.0f, 0.0f, -10.0f));
    camera->SetFar(50.0f);
    camera->SetCullingMask(0x00F0u);
    camera->GetGameObject()->QueryTransform()->SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.7853982f, 0.0f), 4));

    CameraCullingParameters p;
    ASSERT_TRUE(BuildCameraCullingParameters(*camera, true, p));
    EXPECT_EQ(p.flags, 4u | 2u); // occlusion culling is on by default; no stereo device
    EXPECT_EQ(p.cullingMask, 0x00F0u);
    EXPECT_EQ(p.sceneValue, CameraCullingParameters::kNoSceneValue);
    EXPECT_FLOAT_EQ(p.farClip, 50.0f);
    EXPECT_FLOAT_EQ(p.shadowDistance, 50.0f); // no quality settings: the far clip
    EXPECT_FLOAT_EQ(p.projectionNear, camera->GetNear());
    EXPECT_FLOAT_EQ(p.projectionFar, 50.0f);
    // Turned an eighth about y: it looks between world +z and +x.
    EXPECT_NEAR(p.forwardAxis.x, 0.7071068f, 1e-5f);
    EXPECT_NEAR(p.forwardAxis.z, 0.7071068f, 1e-5f);
    EXPECT_NEAR(p.viewDirection.x, 0.7071068f, 1e-5f);
    EXPECT_NEAR(p.eulerAngles.y, 0.7853982f, 1e-4f);
    EXPECT_NEAR(p.upAxis.y, 1.0f, 1e-5f);
    // A plain frustum culls with the world-to-clip matrix; the far plane of the shadow planes lies
    // at the shadow distance, and the planes are stored twice.
    EXPECT_TRUE(CompareApproximately(p.cullingMatrix, p.worldToClip, 1e-5f));
    EXPECT_NEAR(p.shadowCullPlanes[5].GetDistanceToPoint(p.cameraPosition), 50.0f, 1e-3f);
    EXPECT_EQ(std::memcmp(p.shadowCullPlanes, p.shadowCullPlanesCopy, sizeof(p.shadowCullPlanes)), 0);
    for (float distance : p.layerFarCullDistances)
        EXPECT_FLOAT_EQ(distance, 50.0f); // 0 on the camera means the far clip
    CameraCullingKey key;
    GetCameraCullingKey(*camera, key);
    EXPECT_EQ(key.cullingMask, 0x00F0u);
    EXPECT_EQ(key.instanceID, camera->GetInstanceID());
    EXPECT_EQ(key.reserved, 0);

    // An offset projection is not a pyramid from the camera: the standard projection culls.
    Matrix4x4f offset;
    offset.SetPerspective(60.0f, 1.0f, 0.3f, 50.0f);
    offset[12] = 0.5f; // shifted in clip space: its corners no longer meet at the camera
    camera->SetProjectionMatrix(offset);
    ASSERT_TRUE(BuildCameraCullingParameters(*camera, false, p));
    Matrix4x4f standard;
    MultiplyMatrices4x4(p.standardProjection, p.worldToCamera, standard);
    EXPECT_TRUE(CompareApproximately(p.cullingMatrix, standard, 1e-5f));
    EXPECT_FALSE(CompareApproximately(p.cullingMatrix, p.worldToClip, 1e-3f));
    EXPECT_NEAR(p.projectionNear, 0.3f, 1e-4f); // read back from the script's matrix
    EXPECT_NEAR(p.projectionFar, 50.0f, 1e-2f);

    // Combined stereo: only when asked for, on a device rendering stereo for both eyes.
    CombinedCullingDevice device;
    SetVRDevice(&device);
    const struct
    {
        bool allow, stereo;
        uint64_t flags;
    } stereoCases[] = {{true, true, 14}, {false, true, 6}, {true, false, 6}};
    for (const auto& c : stereoCases)
    {
        device.stereo = c.stereo;
        ASSERT_TRUE(BuildCameraCullingParameters(*camera, c.allow, p));
        EXPECT_EQ(p.flags, c.flags) << c.allow << c.stereo;
        EXPECT_FLOAT_EQ(p.stereoSeparation, c.flags == 14 ? 0.064f : 0.0f);
    }
    device.stereo = true;
    ASSERT_TRUE(BuildCameraCullingParameters(*camera, true, p));
    EXPECT_FLOAT_EQ(p.worldToCamera[14], 12.0f); // the combined view, not the camera's
    SetVRDevice(nullptr);

    // An empty or off-screen viewport gives nothing.
    for (const Rectf& viewport : {Rectf{0, 0, 0, 1}, Rectf{1, 0, 1, 1}, Rectf{0, -1, 1, 1}})
    {
        camera->SetNormalizedViewportRect(viewport);
        EXPECT_FALSE(BuildCameraCullingParameters(*camera, false, p));
    }
}
