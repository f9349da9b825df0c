// The reflection-probe manager: updates per time-slicing mode, a pending refresh, forcing, the
// quality switch, recursion from inside an update, the messages, the texture sizes, the probe
// camera and the culling rows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Lighting/ReflectionProbes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

using namespace CameraTest;

namespace
{
// Runs the reflection-probe manager against a renderer of three callbacks that record their calls
// as strings, so a refresh can be checked step by step without drawing. The callbacks are plain
// functions and reach the running test through globals that the fixture sets and clears. Tests
// queue work with RequestRender, carry it out with ProcessRequests, and then look at the strings,
// the probe's fields and the queue counts. The fixture replaces the device, the caps, the quality
// settings and the renderer, and undoes this in reverse order.
std::vector<std::string>* g_Drawn = nullptr;
ReflectionProbes* g_Manager = nullptr;
// When set, drawing faces asks for this probe again from inside the update. Null in tests that do
// not check recursion.
ReflectionProbe* g_Recursive = nullptr;

void RecordCube(Camera&, RenderTexture&, int faceMask)
{
    // One bit per cube face: 1 to 32 for single faces, 63 for all six at once.
    g_Drawn->push_back("faces " + std::to_string(faceMask));
    // The request is forced, so being already pending cannot be the reason it is refused.
    if (g_Recursive != nullptr)
        g_Manager->RequestRender(*g_Recursive, kReflectionProbeNoTimeSlicing, 0, true);
}
void RecordConvolve(RenderTexture&, RenderTexture&, int, int firstMip, int)
{
    g_Drawn->push_back("convolve " + std::to_string(firstMip));
}
void RecordCopy(RenderTexture&, Texture&)
{
    g_Drawn->push_back("copy");
}

class ReflectionProbesFixture : public CameraFixture
{
public:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_SavedDevice = SetGfxDevice(&m_Device);
        // A full copy, because the loop below overwrites the format table and teardown assigns
        // everything back.
        m_SavedCaps = GetGraphicsCaps();
        for (bool& supported : GetGraphicsCaps().supportsRenderTextureFormat)
            supported = true;
        m_Quality = Make<QualitySettings>(ClassType::QualitySettings);
        SetGameManager(11, m_Quality);
        SetRealtimeProbes(true);
        g_Drawn = &m_Drawn;
        ReflectionProbeRenderer renderer;
        renderer.renderCubeFaces = &RecordCube;
        renderer.convolve = &RecordConvolve;
        renderer.copy = &RecordCopy;
        // Returns the renderer that was in place, which teardown installs again.
        m_SavedRenderer = SetReflectionProbeRenderer(renderer);
        m_Manager = new ReflectionProbes();
        g_Manager = m_Manager;
        m_Probe.instanceID = 901;
        m_Probe.name = "probe";
        m_Probe.mode = kReflectionProbeRealtime;
        m_Probe.refreshMode = 2;
        m_Probe.resolution = 32;
        // The probe is a member registered by reference, so it must be removed before the fixture
        // is destroyed.
        m_Manager->AddProbe(m_Probe);
    }
    void TearDown() override
    {
        m_Manager->RemoveProbe(m_Probe);
        // Null unless a refresh got as far as making the texture, as when a test never processes
        // its requests.
        if (m_Probe.realtimeTexture != nullptr)
            DestroyObjectHighLevel(m_Probe.realtimeTexture, true);
        // The pooled textures go while the manager still exists and the recording device is still
        // current.
        m_Manager->ReleaseFreePairs();
        delete m_Manager;
        g_Manager = nullptr;
        g_Recursive = nullptr;
        SetReflectionProbeRenderer(m_SavedRenderer);
        g_Drawn = nullptr;
        // Empties the slot so that it does not keep pointing at this test's settings.
        SetGameManager(11, nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(m_SavedDevice);
        CameraFixture::TearDown();
    }
    void SetRealtimeProbes(bool on)
    {
        // Sets every level, so the result does not depend on which one is current.
        for (QualitySetting& level : m_Quality->GetLevels())
            level.realtimeReflectionProbes = on;
    }
    // Updates until the probe's refresh ends (at most 20).
    int UpdatesToFinish()
    {
        int updates = 0;
        // The limit stops a refresh that never ends from hanging the test. The longest expected
        // one takes 8 updates, so 20 means it did not finish.
        while (m_Probe.refreshInProgress && updates < 20)
        {
            m_Manager->ProcessRequests();
            ++updates;
        }
        return updates;
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    GraphicsCaps m_SavedCaps;
    QualitySettings* m_Quality = nullptr;
    ReflectionProbeRenderer m_SavedRenderer;
    ReflectionProbes* m_Manager = nullptr;
    ReflectionProbe m_Probe;
    std::vector<std::string> m_Drawn;
};

TEST_F(ReflectionProbesFixture, UpdatesPerTimeSlicingMode)
{
    struct Case
    {
        int mode;
        int updates;
        std::vector<std::string> drawn;
    };
    // Updates are not one per recorded string: nine strings take 8 updates and four take 3.
    // Drawing faces one by one costs five updates more than drawing them together, one for each
    // extra face.
    const Case cases[] = {
        {kReflectionProbeIndividualFaces, 8,
            {"faces 1", "faces 2", "faces 4", "faces 8", "faces 16", "faces 32", "convolve 1", "convolve 2", "copy"}},
        {kReflectionProbeAllFacesAtOnce, 3, {"faces 63", "convolve 1", "convolve 2", "copy"}},
        {kReflectionProbeNoTimeSlicing, 1, {"faces 63", "convolve 1", "convolve 2", "copy"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The probe and manager are shared by all rows, so only this row's steps may be in the
        // list.
        m_Drawn.clear();
        m_Manager->RequestRender(m_Probe, c.mode, 0, false);
        EXPECT_EQ(UpdatesToFinish(), c.updates);
        EXPECT_EQ(m_Drawn, c.drawn);
        EXPECT_TRUE(m_Probe.hasRealtimeTexture);
        // The next row's request is not forced, so it would be turned away if this refresh were
        // still pending.
        EXPECT_FALSE(m_Probe.renderPending);
        EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount() + m_Manager->GetImmediateRequestCount(), 0u);
    }
    // Three refreshes ran one after another, and each finished with its pair before the next
    // needed it.
    EXPECT_EQ(m_Manager->GetPool().size(), 1u) << "the pair is reused";
    EXPECT_EQ(m_Manager->GetProbeTexture(m_Probe), reinterpret_cast<Texture*>(m_Probe.realtimeTexture));
}

TEST_F(ReflectionProbesFixture, PendingForcedAndQualityOff)
{
    m_Probe.renderID = 41;
    m_Manager->RequestRender(m_Probe, kReflectionProbeAllFacesAtOnce, 0, false);
    const int32_t first = m_Probe.renderID;
    // An unforced request for a pending probe returns the id of the refresh already queued.
    EXPECT_EQ(m_Manager->RequestRender(m_Probe, kReflectionProbeAllFacesAtOnce, 0, false), first);
    EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount(), 3u) << "a pending probe queues nothing more";
    m_Manager->RequestRender(m_Probe, kReflectionProbeAllFacesAtOnce, 0, true);
    // Forcing adds a second set of three steps and leaves the first set queued.
    EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount(), 6u) << "forced";

    SetRealtimeProbes(false);
    EXPECT_FALSE(m_Manager->ProcessRequests());
    EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount(), 6u) << "kept while the quality switch is off";
    EXPECT_TRUE(m_Drawn.empty());
    SetRealtimeProbes(true);
    m_Manager->ProcessRequests();
    // One update takes one step, 6 down to 5, so work resumes where it stopped.
    EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount(), 5u);
}

TEST_F(ReflectionProbesFixture, RecursionUnregisteredAndUnknownMode)
{
    ScriptingTestHarness::LogEntryCapture log;
    // From here RecordCube makes a nested request while the manager is inside ProcessRequests.
    g_Recursive = &m_Probe;
    m_Manager->RequestRender(m_Probe, kReflectionProbeNoTimeSlicing, 0, false);
    m_Manager->ProcessRequests();
    EXPECT_EQ(log.Count("Reflection Probe 'probe' cannot schedule a refresh at this point. Recursive rendering has been detected."), 1u);
    // Cleared so that later draws do not make the nested request again.
    g_Recursive = nullptr;
    // Scheduling works again after the update.
    m_Manager->RequestRender(m_Probe, kReflectionProbeNoTimeSlicing, 0, false);
    // A count of exactly 1 also shows that the refused nested request left nothing in the queue.
    EXPECT_EQ(m_Manager->GetImmediateRequestCount(), 1u);

    // Never added to the manager, which is what makes it count as disabled.
    ReflectionProbe stray;
    stray.instanceID = 77;
    m_Manager->RequestRender(stray, kReflectionProbeAllFacesAtOnce, 0, false);
    const std::vector<ScriptingTestHarness::LogEntryCapture::Entry> entries = log.Entries();
    ASSERT_EQ(log.Count("Attempting to update a disabled Reflection Probe. Action will be ignored."), 1u);
    // The warning carries the id of the probe concerned, and it is the latest entry at this point.
    EXPECT_EQ(entries.back().instanceID, 77);
    EXPECT_EQ(m_Manager->GetTimeSlicedRequestCount(), 0u) << "steps of an unregistered probe are dropped";

    stray.mode = 9;
    EXPECT_EQ(m_Manager->GetProbeTexture(stray), nullptr);
    EXPECT_EQ(log.Count("Unknown probe mode: 9"), 1u);
}

TEST_F(ReflectionProbesFixture, AFailedRenderLeavesSchedulingOpen)
{
    // Nothing can draw the faces: the refresh ends without a picture and the manager can
    // schedule again, with the probe-rendering count back at zero.
    SetReflectionProbeRenderer(ReflectionProbeRenderer());
    m_Manager->RequestRender(m_Probe, kReflectionProbeNoTimeSlicing, 0, false);
    ScriptingTestHarness::LogEntryCapture log;
    m_Manager->ProcessRequests();
    // The update must lower the count on the failure path as well as after a finished picture.
    EXPECT_EQ(GetReflectionProbeRenderingCount(), 0);
    EXPECT_FALSE(m_Probe.refreshInProgress);
    EXPECT_FALSE(m_Probe.hasRealtimeTexture);
    m_Manager->RequestRender(m_Probe, kReflectionProbeNoTimeSlicing, 0, false);
    // This request was not forced, so its acceptance shows that the failed refresh is no longer
    // pending.
    EXPECT_EQ(m_Manager->GetImmediateRequestCount(), 1u);
    EXPECT_EQ(log.Count("Recursive rendering has been detected."), 0u);
}

TEST_F(ReflectionProbesFixture, TextureSizesAreClamped)
{
    ScriptingTestHarness::LogEntryCapture log;
    m_Probe.resolution = 8;
    // Sizes are held between 16 and 2048: 8 goes up to 16 and 4096 comes down to 2048, each with a
    // message naming the probe.
    EXPECT_EQ(ReflectionProbes::GetTextureSize(m_Probe), 16);
    EXPECT_EQ(log.Count("The minimum cubemap resolution is 16. The reflection probe 'probe' will use this resolution instead when baking the cubemap."), 1u);
    m_Probe.resolution = 4096;
    EXPECT_EQ(ReflectionProbes::GetTextureSize(m_Probe), 2048);
    EXPECT_EQ(log.Count("The maximum cubemap resolution is 2048. The reflection probe 'probe' will use this resolution instead when baking the cubemap."), 1u);
    m_Probe.resolution = 0;
    EXPECT_EQ(ReflectionProbes::GetTextureSize(m_Probe), 16) << "no resolution is the minimum";
}

TEST_F(ReflectionProbesFixture, HiddenProbeCameraIsMadeAgainWhenDestroyed)
{
    Camera* camera = m_Manager->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetGameObject()->GetName(), "Reflection Probes Camera");
    EXPECT_EQ(camera->GetGameObject()->GetHideFlags(), 61u);
    // A disabled camera is not drawn along with the scene's own, so it renders only when the
    // manager uses it.
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(camera->GetCameraType(), 16);
    // Asking again gives the same camera while it is alive.
    EXPECT_EQ(m_Manager->GetProbeCamera(), camera);
    // Read before the destroy, since the pointer is invalid afterwards. Ids are compared because a
    // new camera could be given the old address.
    const int32_t firstID = camera->GetInstanceID();
    DestroyObjectHighLevel(camera->GetGameObject(), true);
    Camera* again = m_Manager->GetProbeCamera();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), firstID);
    // Destroyed by hand, as the fixture's teardown has no step of its own for this camera.
    DestroyObjectHighLevel(again->GetGameObject(), true);
}

TEST_F(ReflectionProbesFixture, CullingRowsAndTheDefault)
{
    GameObject* go = MakeGameObject("probe object");
    go->QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    ReflectionProbe second;
    second.transform = go->QueryTransform();
    // A negative size on x: the extent below is half its absolute value, 2.
    second.boxSize = Vector3f(-4.0f, 2.0f, 6.0f);
    second.boxOffset = Vector3f(0.0f, 1.0f, 0.0f);
    second.importance = 5;
    // Added before `second`, so a row kept for it would push `second` to index 2.
    ReflectionProbe card;
    card.type = 1;
    m_Manager->AddProbe(card);
    m_Manager->AddProbe(second);
    ReflectionProbesCullingData copy(kMemTempAlloc);
    m_Manager->CopyCullingData(copy);
    ASSERT_EQ(copy.probes.size(), 2u) << "cards have no row";
    // Row 0 belongs to the fixture's probe, so this 0 does not stand for a row of the card's own.
    EXPECT_EQ(card.cullingIndex, 0);
    EXPECT_EQ(second.cullingIndex, 1);
    // The object's position (1, 2, 3) plus the box offset of 1 on y.
    EXPECT_EQ(copy.bounds[1].m_Center, Vector3f(1.0f, 3.0f, 3.0f));
    EXPECT_EQ(copy.bounds[1].m_Extent, Vector3f(2.0f, 1.0f, 3.0f));
    EXPECT_EQ(copy.probes[1].importance, 5);
    EXPECT_EQ(copy.probes[1].constantOne, 1);
    // The default's box has no limits, so it covers a node wherever it is.
    EXPECT_TRUE(std::isinf(copy.defaultInfo.probes[0].extents.x));
    EXPECT_EQ(copy.defaultInfo.weight, 0.0f);
    // Both probes are locals registered by reference, so they have to leave the manager before
    // they go out of scope.
    m_Manager->RemoveProbe(card);
    m_Manager->RemoveProbe(second);
}
} // namespace
