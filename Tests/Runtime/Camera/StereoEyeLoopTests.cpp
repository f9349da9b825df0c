/*
 * Drives Camera::RenderStereo and the render manager against a fake device that makes itself the
 * current VR device for as long as it lives. RenderStereo asks the device for each eye's view,
 * runs the cull function and calls the perform object once per rendered eye. Three recorders catch
 * this: the device's call log, the perform object's list of renders and g_Culls, to which the
 * fixture routes culling. The last test replaces the eye loop itself and checks only when the
 * render manager reaches it.
 */
#include <string>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"

namespace
{
// A stereo device for the eye loop: records what it is told, gives fixed eye views (a shift of
// ∓1 in x per eye) and reports no single-pass mode.
class FakeStereoDevice final : public IVRDevice
{
public:
    // The previous device is read in the initialiser, before the body installs this one; the
    // destructor puts it back. A test therefore switches stereo on and off through the scope of
    // this object.
    FakeStereoDevice() : m_Previous(GetVRDevice()) { SetVRDevice(this); }
    ~FakeStereoDevice() override { SetVRDevice(m_Previous); }
    bool IsStereoRendering() override { return true; }
    bool PresentsFrame() override { return false; }
    bool GetEyeViewMatrix(int eye, Matrix4x4f& view) override
    {
        // Eye 0 gets +1 and eye 1 gets -1, so the x shift of a recorded view tells which eye was
        // rendered.
        view.SetTranslate(Vector3f(eye == 0 ? 1.0f : -1.0f, 0.0f, 0.0f));
        return true;
    }
    bool GetCombinedCullingMatrices(Matrix4x4f& view, Matrix4x4f& projection, float& separation) override
    {
        view.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
        projection.SetPerspective(90.0f, 2.0f, 0.1f, 100.0f);
        // The separation equals the distance between the two eye shifts: 1 - (-1) = 2.
        separation = 2.0f;
        return true;
    }
    // The shared culling flag goes into the logged text, so comparing the log also checks which
    // way of culling was announced.
    void BeginCameraStereoRender(Camera&, bool sharedCulling) override { calls.push_back(sharedCulling ? "begin shared" : "begin"); }
    void BeginEyeRender(Camera&, int eye, int mode) override { calls.push_back("eye " + std::to_string(eye) + " mode " + std::to_string(mode)); }
    void EndEyeRender(Camera&, int eye, const Matrix4x4f& view, const Matrix4x4f&) override
    {
        // Row 0, column 3 holds the x translation, so eye 0 logs "end 0 x 1" and eye 1 logs "end 1
        // x -1".
        calls.push_back("end " + std::to_string(eye) + " x " + std::to_string(static_cast<int>(view.Get(0, 3))));
    }
    std::vector<std::string> calls;

private:
    IVRDevice* m_Previous;
};

// Records each eye render: the culling output it read, the flags and the view's x shift.
struct EyeRender
{
    // The tests compare this only as an address, to see whether two passes read the same culling
    // output.
    const CullResults* results;
    uint32_t flags;
    float viewX;
};
class RecordingEyePerform final : public Camera::PerformEyeRenderFunction
{
public:
    void Perform(Camera& camera, CullResults& results, uint32_t flags, Matrix4x4f& view, Matrix4x4f& projection) override
    {
        // Both matrices are outputs of this call. They are read from the camera during the pass,
        // so they show what the loop had set on it for that eye.
        view = camera.GetWorldToCameraMatrix();
        projection = camera.GetProjectionMatrix();
        renders.push_back(EyeRender{&results, flags, view.Get(0, 3)});
    }
    std::vector<EyeRender> renders;
};

std::vector<uint32_t> g_Culls;
// Stands in for real culling: it marks the results as culled and logs the flags, so the size of
// g_Culls is the number of culls.
void RecordCull(Camera&, CullResults& results, uint32_t flags)
{
    results.culled = true;
    g_Culls.push_back(flags);
}

class StereoEyeLoopTest : public CameraTest::CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        // Setting the function returns the one it replaces, which TearDown needs to restore;
        // otherwise later tests would cull through the recorder.
        m_SavedCull = SetCameraCullFunction(&RecordCull);
        g_Culls.clear();
    }
    void TearDown() override
    {
        SetCameraCullFunction(m_SavedCull);
        g_Culls.clear();
        CameraFixture::TearDown();
    }
    CameraCullFunction m_SavedCull = nullptr;
};

TEST_F(StereoEyeLoopTest, TheTargetEyesChooseWhichEyesRender)
{
    FakeStereoDevice device;
    const struct
    {
        // Works as a bit mask: 1 selects eye 0, 2 selects eye 1, 3 selects both in that order and
        // 0 renders nothing.
        int targetEye;
        std::vector<float> viewX; // the eyes rendered, by their view's shift
    } cases[] = {{1, {1.0f}}, {2, {-1.0f}}, {3, {1.0f, -1.0f}}, {0, {}}};
    for (const auto& c : cases)
    {
        Camera* camera = MakeCamera("stereo");
        camera->SetTargetEye(c.targetEye);
        RecordingEyePerform perform;
        device.calls.clear();
        camera->RenderStereo(kCameraRenderSetupViewport, 0, &perform);
        // A fatal check, because the loop below indexes renders by the expected count.
        ASSERT_EQ(perform.renders.size(), c.viewX.size()) << c.targetEye;
        for (size_t i = 0; i < c.viewX.size(); ++i)
        {
            EXPECT_EQ(perform.renders[i].viewX, c.viewX[i]) << c.targetEye;
            EXPECT_EQ(perform.renders[i].flags, kCameraRenderSetupViewport) << "no single-pass flag in mode 0";
        }
        // This must hold after the case with no eyes as well as after those that rendered.
        EXPECT_FALSE(camera->IsInStereoEyeRender());
    }
}

TEST_F(StereoEyeLoopTest, SharedCullingFeedsBothPassesFromOneCull)
{
    FakeStereoDevice device;
    Camera* camera = MakeCamera("stereo");
    RecordingEyePerform perform;
    camera->RenderStereo(kCameraRenderSetupViewport, 0, &perform);
    ASSERT_EQ(g_Culls.size(), 1u) << "one combined cull";
    // The shared cull is told apart by its flags: 8 here, against 0 for the cull of a single eye
    // further down.
    EXPECT_EQ(g_Culls[0], 8u);
    ASSERT_EQ(perform.renders.size(), 2u);
    EXPECT_EQ(perform.renders[0].results, perform.renders[1].results);
    // An eye is ended before the next one begins, and the begin call for the whole camera comes
    // once, ahead of both.
    const std::vector<std::string> expected = {"begin shared", "eye 0 mode 0", "end 0 x 1", "eye 1 mode 0", "end 1 x -1"};
    EXPECT_EQ(device.calls, expected);

    // One eye only is not culled for both: each eye has its own cull.
    g_Culls.clear();
    // Mask 2 leaves only eye 1, so the one cull recorded is that eye's own.
    camera->SetTargetEye(2);
    RecordingEyePerform single;
    camera->RenderStereo(kCameraRenderSetupViewport, 0, &single);
    EXPECT_EQ(g_Culls, std::vector<uint32_t>{0u});
}

TEST_F(StereoEyeLoopTest, TheWorldToCameraMatrixIsImplicitAfterwardsExactlyWhenItWasBefore)
{
    FakeStereoDevice device;
    Camera* camera = MakeCamera("stereo");
    RecordingEyePerform perform;
    camera->RenderStereo(0, 0, &perform);
    EXPECT_TRUE(camera->GetState().m_ImplicitWorldToCameraMatrix);
    const Matrix4x4f implicitView = camera->GetWorldToCameraMatrix();
    // The fake eye views have no z shift and the combined view has 5, so -10 can't be left over
    // from the loop.
    EXPECT_EQ(implicitView.Get(2, 3), -10.0f) << "computed from the transform again";

    Matrix4x4f explicitView;
    // A shift of 3 differs from the eye shifts of 1 and -1, so finding it afterwards shows that
    // the caller's matrix came back.
    explicitView.SetTranslate(Vector3f(3.0f, 0.0f, 0.0f));
    camera->SetWorldToCameraMatrix(explicitView);
    camera->RenderStereo(0, 0, &perform);
    EXPECT_FALSE(camera->GetState().m_ImplicitWorldToCameraMatrix);
    EXPECT_EQ(camera->GetWorldToCameraMatrix().Get(0, 3), 3.0f);
}

std::vector<uint32_t> g_LoopFlags;
// Pushes two values per call, so the expected {4, 0} means exactly one call, with render flags 4
// and cull flags 0.
void RecordLoop(Camera&, uint32_t flags, int cullFlags)
{
    g_LoopFlags.push_back(flags);
    g_LoopFlags.push_back(static_cast<uint32_t>(cullFlags));
}

TEST_F(StereoEyeLoopTest, TheRenderManagerHandsStereoCamerasToTheLoopOnlyWithADevice)
{
    Camera* camera = MakeCamera("stereo");
    // With the loop replaced, no eye is rendered in this test; it only checks whether the camera
    // is handed over.
    const StereoEyeLoopFunction saved = SetStereoEyeLoopFunction(&RecordLoop);
    g_LoopFlags.clear();
    GetRenderManager().ProcessPendingCameraChanges();
    {
        // The inner scope ends the device's life, so the second RenderCameras below runs without
        // it.
        FakeStereoDevice device;
        ASSERT_TRUE(camera->GetStereoEnabled());
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ(g_LoopFlags, (std::vector<uint32_t>{4u, 0u}));
    }
    g_LoopFlags.clear();
    GetRenderManager().RenderCameras(0);
    EXPECT_TRUE(g_LoopFlags.empty()) << "no device: a mono camera, rendered as usual";
    SetStereoEyeLoopFunction(saved);
}
} // namespace
