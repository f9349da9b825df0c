// The canvas manager: the list's sort and insert order, display selection for overlays, the
// overlay set-up and the VR warning, the frame hooks in the player-loop table, the managed
// rebuild once per update, intermediate renderers with their sorting keys, and the warning for
// an element no sub-batch can hold.
#include <cstring>

#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/IntermediateRendererList.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/PerCameraLists.h"

using namespace CanvasTest;

namespace
{

// Stands in for a headset that is rendering in stereo: the first answer makes the manager treat VR
// as enabled while it draws overlays. The manager reaches it through the global device pointer, so
// a test has to install it with SetVRDevice, and TearDown puts the earlier device back.
class ActiveVRDevice final : public IVRDevice
{
public:
    bool IsStereoRendering() override { return true; }
    bool PresentsFrame() override { return false; }
};

// Keeps what these tests change outside the canvas fixture, the global VR device and the
// per-camera renderer lists, so that TearDown can undo both.
class CanvasManagerTest : public CanvasFixture
{
protected:
    void TearDown() override
    {
        // A test that lets renderers be added for a camera has to push the camera's id here. The
        // clearing comes before the base TearDown, because the listed renderers point at canvases
        // that the base destroys.
        for (int32_t camera : m_Cameras)
            PerCameraLists::Clear(camera);
        SetVRDevice(m_PreviousVR);
        CanvasFixture::TearDown();
    }
    // A canvas on its own root object. Mode and order are set before Activate, so the canvas
    // already has its sorting values when it wakes and enters the manager's list.
    Canvas* Root(const char* name, int mode, int16_t order = 0)
    {
        GameObject* go = MakeUIObject(name);
        Canvas* canvas = AddCanvas(*go, mode);
        canvas->SetSortingOrder(order);
        Activate(*go);
        return canvas;
    }
    // Names in list order, joined by single spaces, so one string comparison checks both
    // membership and order.
    std::string Order() const
    {
        std::string text;
        for (Canvas* c : manager->GetCanvases())
            text += std::string(text.empty() ? "" : " ") + c->GetGameObject()->GetName();
        return text;
    }
    // A canvas whose one renderer shows a quad.
    Canvas* WithImage(const char* name, int mode, Material& material)
    {
        GameObject* go = MakeUIObject(name);
        GameObject* item = MakeUIObject("item", go);
        Canvas* canvas = AddCanvas(*go, mode);
        Show(*AddRenderer(*item), *MakeQuad(0, 0, 10, 10), material);
        Activate(*go);
        return canvas;
    }

    // The target display arrives only through the stored form: its last byte.
    static void SetTargetDisplay(Canvas& canvas, int8_t display)
    {
        // Writing the whole canvas out and reading it back with one byte changed leaves the other
        // fields at their values. It depends on m_TargetDisplay being the last field with nothing
        // after it, as the stored-form test in CanvasTests.cpp checks.
        ObjectTransferVia<CanvasTypeName> via{&canvas};
        std::vector<uint8_t> bytes = WriteBytes(via);
        bytes.back() = static_cast<uint8_t>(display);
        ReadBytes<BinaryReadTransfer>(bytes, via);
    }

    std::vector<int32_t> m_Cameras;
    // Read when the fixture object is made, before a test body can install its own device.
    IVRDevice* m_PreviousVR = GetVRDevice();
};
} // namespace

TEST_F(CanvasManagerTest, SortAndInsertOrder)
{
    // Made in descending order, so that "one five" cannot simply be the order of creation.
    Root("five", UI::kRenderModeScreenSpaceOverlay, 5);
    Root("one", UI::kRenderModeScreenSpaceOverlay, 1);
    manager->Sort();
    EXPECT_EQ(Order(), "one five");
    // No Sort call follows: activation alone has to put order 3 between 1 and 5.
    Root("three", UI::kRenderModeScreenSpaceOverlay, 3);
    EXPECT_EQ(Order(), "one three five");

    // Mode ascending; camera canvases with the greater plane distance first; world ones by id.
    Camera* camera = MakeCamera("eye");
    // The near canvas is made first, yet "far near" is expected, so the plane distance has to
    // decide and not the order of creation.
    for (float distance : {10.0f, 50.0f})
    {
        GameObject* go = MakeUIObject(distance == 10.0f ? "near" : "far");
        Canvas* canvas = AddCanvas(*go, UI::kRenderModeScreenSpaceCamera);
        canvas->SetWorldCamera(camera->GetInstanceID());
        canvas->SetPlaneDistance(distance);
        Activate(*go);
    }
    Root("world", UI::kRenderModeWorldSpace);
    // NaN compares false with every number, so it would upset a sort that used it. The distance is
    // set after Root has activated the canvas, so the Sort below meets it in a canvas that is
    // already listed.
    Root("nan", UI::kRenderModeScreenSpaceCamera)->SetPlaneDistance(std::numeric_limits<float>::quiet_NaN());
    manager->Sort();
    // The camera-mode canvas without a camera counts as overlay (order 0: first).
    EXPECT_EQ(Order(), "nan one three five far near world");
}

TEST_F(CanvasManagerTest, OverlaysDrawForTheirDisplayWithTheOverlaySetUp)
{
    // Static because a lambda turned into a plain function pointer cannot capture; this way the
    // test can still change the count from 1 to 3 later.
    static int s_Displays = 1;
    manager->GetScreenQueries().displayCount = +[]() { return s_Displays; };
    // 64 x 32 differs from the fixture's 256 x 128 screen, so a viewport width of 64 shows that
    // the size came from this query.
    manager->GetScreenQueries().displayRenderingSize = +[](int, int& w, int& h) {
        w = 64;
        h = 32;
        return true;
    };
    GameObject* go = MakeUIObject("second");
    Canvas* canvas = AddCanvas(*go);
    Activate(*go);
    SetTargetDisplay(*canvas, 2);
    ASSERT_EQ(canvas->GetTargetDisplay(), 2);
    m_Device.ClearCalls();
    // One display exists and the canvas targets display 2. Drawing display 0 must not pick it up,
    // so no clear is recorded.
    manager->RenderOverlays(0);
    EXPECT_EQ(m_Device.Count(kGfxSlotClear), 0u);
    // With three displays, index 2 is the last valid one and the same canvas now draws.
    s_Displays = 3;
    manager->RenderOverlays(2);
    ASSERT_EQ(m_Device.Count(kGfxSlotClear), 1u);
    EXPECT_EQ(m_Device.Last(kGfxSlotClear).ints[0], 4);
    EXPECT_EQ(m_Device.GetViewport().width, 64);
    const BuiltinShaderVector screen = m_Device.GetBuiltinParamValues().GetVectorParam(kShaderVecScreenParams);
    EXPECT_EQ(screen.x, 64.0f);
    // The z component is 1 + 1/width: for 64 pixels, 1.015625.
    EXPECT_FLOAT_EQ(screen.z, 1.0f + 1.0f / 64.0f);

    // A camera canvas whose camera is gone draws as an overlay on display 0.
    Camera* camera = MakeCamera("eye");
    // The camera is destroyed after activation, so the canvas still holds the id of an object that
    // no longer exists, which is a different case from an id of 0.
    GameObject* lost = MakeUIObject("lost");
    Canvas* orphan = AddCanvas(*lost, UI::kRenderModeScreenSpaceCamera);
    orphan->SetWorldCamera(camera->GetInstanceID());
    Activate(*lost);
    DestroyObjectHighLevel(camera, true);
    m_Device.ClearCalls();
    manager->RenderOverlays(0);
    EXPECT_EQ(m_Device.Count(kGfxSlotClear), 1u);
}

TEST_F(CanvasManagerTest, VRWarningOncePerReset)
{
    ActiveVRDevice vr;
    SetVRDevice(&vr);
    Root("a", UI::kRenderModeScreenSpaceOverlay);
    GameObject* unnamed = MakeUIObject("");
    AddCanvas(*unnamed);
    Activate(*unnamed);
    // Drawing twice in a pass must log once, and the reset at the end of the pass must let the
    // second pass log again.
    for (int pass = 0; pass < 2; ++pass)
    {
        m_Log.Clear();
        manager->RenderOverlays(0);
        manager->RenderOverlays(0);
        // Two overlay canvases are listed but the count is 1: the warning is given once per reset,
        // not once per canvas.
        EXPECT_EQ(m_Log.Count("with a render mode of ScreenSpaceOverlay is being used while VR is also enabled"), 1u);
        EXPECT_EQ(m_Log.Count("A Canvas named \"a\" with a render mode"), 1u);
        ASSERT_FALSE(m_Log.Entries().empty());
        EXPECT_EQ(m_Log.Entries()[0].mode, 0x40200);
        manager->ResetVRWarning();
    }
    // A canvas on an object without a name gets the other text.
    Root("a", UI::kRenderModeScreenSpaceOverlay)->GetGameObject()->SetName("");
    // Walks a copy, so that disabling a canvas may change the manager's list without disturbing
    // the loop. Afterwards the enabled canvases are the ones without a name.
    for (Canvas* c : std::vector<Canvas*>(manager->GetCanvases().begin(), manager->GetCanvases().end()))
        if (std::string(c->GetGameObject()->GetName()) == "a")
            c->SetEnabled(false);
    m_Log.Clear();
    manager->RenderOverlays(0);
    EXPECT_EQ(m_Log.Count("A Canvas with a render mode of ScreenSpaceOverlay is being used while VR is also enabled."), 1u);
}

TEST_F(CanvasManagerTest, HooksAndTheManagedRebuild)
{
    const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    EXPECT_NE(table.phases[kPlayerLoopCanvasUpdateSlot], nullptr);
    EXPECT_NE(table.phases[kPlayerLoopCanvasLateUpdateSlot], nullptr);
    for (PlayerLoopSubSlot slot : {kPlayerLoopSubSlotCanvasStep1, kPlayerLoopSubSlotCanvasStep2, kPlayerLoopSubSlotCanvasUpdateMode1,
             kPlayerLoopSubSlotCanvasUpdateMode2})
        EXPECT_NE(table.subSlots[slot], nullptr) << slot;
    // The render hook sits in a separate table, so the loop above cannot cover it.
    EXPECT_NE(table.intSubSlots[kPlayerLoopSubSlotCanvasRender], nullptr);
    Root("a", UI::kRenderModeScreenSpaceOverlay);
    Root("b", UI::kRenderModeScreenSpaceOverlay);
    // Two canvases and two calls give 2, not 4: the callback that SetUp installed runs once per
    // step, however many canvases there are.
    CallPlayerLoopSubSlot(kPlayerLoopSubSlotCanvasStep2);
    CallPlayerLoopSubSlot(kPlayerLoopSubSlotCanvasStep2);
    EXPECT_EQ(g_WillRenderCalls, 2);
}

TEST_F(CanvasManagerTest, IntermediateRenderersAndTheirSortingKeys)
{
    // The low 16 bits are the order plus 0x8000 and the next 16 the layer plus 0x8000, so signed
    // values keep their order when keys are compared as unsigned numbers. Layer 1, order -3 gives
    // 0x8001 and 0x7FFD; order -32768 gives 0x0000 and 32767 gives 0xFFFF.
    const struct
    {
        int16_t layer, order;
        uint64_t key;
    } keys[] = {{0, 0, 0xFFFFF00080008000ull}, {0, 5, 0xFFFFF00080008005ull}, {1, -3, 0xFFFFF00080017FFDull},
        {-1, 0, 0xFFFFF0007FFF8000ull}, {2, 32767, 0xFFFFF0008002FFFFull}, {0, -32768, 0xFFFFF00080000000ull}};
    for (const auto& k : keys)
        EXPECT_EQ(Canvas::MakeSortingKey(k.layer, k.order), k.key) << k.layer << " " << k.order;

    Material* material = MakeMaterial();
    Camera* camera = MakeCamera("eye");
    m_Cameras.push_back(camera->GetInstanceID());
    Canvas* empty = Root("empty", UI::kRenderModeWorldSpace);
    Canvas* shown = WithImage("shown", UI::kRenderModeWorldSpace, *material);
    shown->SetSortingOrder(5);
    // The frame builds the batches that the intermediate renderers are made from, so it has to run
    // before the callback list is invoked.
    Frame();
    // The shared pass context receives the depth test mode and has to exist before the invoke. It
    // is cleaned up here only if this test made it, and not before the mode has been read from it.
    const bool ownsContext = GetSharedPassContext() == nullptr;
    if (ownsContext)
        InitSharedPassContext();
    // Through the list a script's render of the camera runs before it culls.
    EngineCallbackLists::Get().beforeStandaloneRender.Invoke(*camera);
    // Canvases drawn through cameras test depth with mode 4 (overlays with 8).
    const ShaderPropertySheet& globals = GetSharedPassContext()->properties;
    const int zTest = globals.FindPropertyIndex(FastPropertyName(GetPropertyNameId("ondrel_GUIZTestMode")), kShaderPropFloat);
    ASSERT_GE(zTest, 0);
    EXPECT_EQ(globals.GetFloat(zTest), 4.0f);
    if (ownsContext)
        CleanupSharedPassContext();
    const RendererCullData cull = PerCameraLists::Get(camera->GetInstanceID()).GetCullData();
    ASSERT_EQ(cull.count, 1u); // none for the canvas without geometry
    // The cast and the index rely on the assertion above: the single entry has to be the canvas's
    // own renderer.
    CanvasBatchIntermediateRenderer& renderer = *static_cast<CanvasBatchIntermediateRenderer*>(cull.entries[0].renderer);
    EXPECT_EQ(renderer.GetCanvas(), shown);
    EXPECT_EQ(renderer.GetMaterial(0), material->GetInstanceID());
    EXPECT_EQ(renderer.GetSortingData(), 0xFFFFF00080008005ull);
    ASSERT_EQ(renderer.GetSubBatches().size(), 1u);
    // One quad is two triangles, so 6 indices.
    EXPECT_EQ(renderer.GetSubBatches()[0].range.indexCount, 6u);
    EXPECT_EQ(renderer.GetBuffers(), shown->GetBatchData().buffers);
    (void)empty;
}

TEST_F(CanvasManagerTest, AnElementNoSubBatchCanHoldIsSkippedWithOneWarning)
{
    // 17,000 quads in one submesh (68,000 vertices, 32-bit indices).
    GameObject* go = MakeUIObject("root");
    GameObject* item = MakeUIObject("giant", go);
    Canvas* canvas = AddCanvas(*go);
    Material* material = MakeMaterial();
    // Made through MakeQuad so that the fixture owns and destroys the mesh; its contents are
    // replaced below, because FillQuadMesh numbers vertices in 16 bits.
    Mesh* mesh = MakeQuad(0, 0, 1, 1);
    {
        const int quads = 17000;
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        for (int q = 0; q < quads; ++q)
        {
            const uint32_t base = static_cast<uint32_t>(positions.size());
            positions.insert(positions.end(), {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)});
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        mesh->Clear(false);
        // Vertex numbers run up to 67,999, beyond 16 bits, so the wider format has to be set
        // before the indices.
        mesh->SetIndexFormat(kMeshIndexFormat32);
        mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        mesh->SetSubMeshCount(1, false);
        ASSERT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), false, 0, kPrimitiveTriangles, 0));
        mesh->RecalculateBounds();
    }
    Show(*AddRenderer(*item), *mesh, *material);
    Activate(*go);
    m_Log.Clear();
    Frame();
    Frame(); // the jobs' findings are reported once the canvas waits for them
    // Still one warning after two frames: the second must not repeat it.
    EXPECT_EQ(m_Log.Count("The canvas renderer of 'giant' draws a submesh of more than 65535 vertices"), 1u);
    EXPECT_TRUE(canvas->GetBatchData().subBatches.empty());
}
