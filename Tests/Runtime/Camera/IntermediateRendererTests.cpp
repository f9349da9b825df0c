// Canvas batches as intermediate renderers: what a renderer is made with (a layer the masks can
// hold, no shadows, visible), which list it joins and who destroys it, the render node it makes
// (none without sub-batches; the clip keyword on for the node's material record and off again on
// the material), and the node's draw: each sub-batch's sheet right before its own range, and the
// node's sheet references dropped by its clean-up.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/IntermediateRendererList.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Support/PerCameraLists.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Drives real canvas batch renderers through the scene's list, the per-camera lists and a render
// node queue, and checks the results by live counts, sheet reference counts and recorded device
// calls. Batches made without a camera join the scene's list; the others join the list kept under
// their camera's instance id. The recording device is current from construction until TearDown, so
// draws reach it and not a real device. Renderers are owned by their lists, which is why the tests
// never delete one and TearDown empties the lists first.
class IntermediateRendererTest : public RendererTest::RendererFixture
{
public:
    // The order matters: lists are emptied while their cameras, the scene and the recording device
    // still exist, and the previous device returns before the base fixture comes down. The keyword
    // table goes last, and only when this fixture made it, so a table that was already there stays
    // for later cases.
    void TearDown() override
    {
        m_Scene.ClearIntermediateRenderers();
        for (Camera* camera : m_Cameras)
        {
            // The id keys the list, so it is read while the camera is still alive.
            PerCameraLists::Clear(camera->GetInstanceID());
            DestroyObjectHighLevel(camera, true);
        }
        GetRenderManager().ProcessPendingCameraChanges();
        SetGfxDevice(m_PreviousDevice);
        RendererTest::RendererFixture::TearDown();
        if (m_MadeKeywords)
            CleanupShaderKeywords();
    }

    // A renderer in the list of `camera` (through a camera of that id) or the scene's.
    CanvasBatchIntermediateRenderer* Batch(int32_t material, int layer = 5, bool clipped = false, Camera* camera = nullptr)
    {
        // Local bounds centred on the origin and moved by (1, 2, 3) give a world centre with y =
        // 2, which the first test reads back. The 7 is the sort order that later shows up as the
        // node's subSortOrder.
        Matrix4x4f world;
        world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        return CanvasBatchIntermediateRenderer::Create(nullptr, nullptr, nullptr, 24, world, 7, Vector3f(0.0f, 0.0f, 0.0f),
            Vector3f(1.0f, 1.0f, 1.0f), material, layer, camera, clipped);
    }
    Camera* MakeCamera()
    {
        Camera* camera = static_cast<Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemManager, kCreateObjectDefault));
        m_Cameras.push_back(camera);
        return camera;
    }
    ShaderPropertySheet* MakeSheet()
    {
        // The caller owns the first reference and must release it; renderers and nodes add their
        // own on top.
        return ONDREL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    }

    std::vector<Camera*> m_Cameras;
    // The keyword table the clip keyword needs, made here when no earlier case left one.
    bool m_MadeKeywords = GetShaderKeywordTable() == nullptr ? (InitShaderKeywords(), true) : false;
    RecordingGfxDevice m_Device;
    // Installing the device needs m_Device constructed already, and members are initialised in
    // declaration order, so this one has to stay below it.
    GfxDevice* m_PreviousDevice = SetGfxDevice(&m_Device);
};
} // namespace

TEST_F(IntermediateRendererTest, ABatchIsMadeVisibleWithoutShadowsOnALayerTheMasksCanHold)
{
    // The live count is shared by the whole process, so the tests compare against a starting value
    // and not against zero.
    const int before = CanvasBatchIntermediateRenderer::GetLiveCount();
    // Layers are bits of a 32-bit mask, so 31 is the highest that fits: 1u << 31 is still valid,
    // while 40 has no bit and falls back to 0.
    CanvasBatchIntermediateRenderer* high = Batch(0, 40);
    CanvasBatchIntermediateRenderer* low = Batch(0, 31);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->GetLayer(), 0) << "layer 40 is stored as 0";
    EXPECT_EQ(low->GetLayer(), 31);
    EXPECT_EQ(low->GetLayerMask(), 1u << 31);
    EXPECT_EQ(high->GetCullScene(), INT64_MIN);
    EXPECT_TRUE(high->IsVisibleFlagSet());
    EXPECT_EQ(high->GetCastShadows(), 0u);
    EXPECT_FALSE(high->GetReceiveShadows());
    EXPECT_EQ(high->GetRendererType(), kRendererIntermediate);
    EXPECT_NEAR(high->GetTransformInfoInternal().worldBounds.m_Center.y, 2.0f, 1e-6f);
    const RendererCullData list = m_Scene.GetIntermediateRenderers().GetCullData();
    ASSERT_EQ(list.count, 2u);
    // Entries keep the order of creation, so the first one is the batch that asked for layer 40,
    // and its entry carries the corrected layer too.
    EXPECT_EQ(list.entries[0].renderer, high);
    EXPECT_EQ(list.entries[0].layer, 0);
    EXPECT_EQ(list.entries[0].cullingFlags & RendererSceneEntry::kCastShadowsMask, 0u);
    EXPECT_EQ(CanvasBatchIntermediateRenderer::GetLiveCount(), before + 2);
}

TEST_F(IntermediateRendererTest, EmptyingACamerasListDestroysExactlyTheRenderersAddedForIt)
{
    Camera* a = MakeCamera();
    Camera* b = MakeCamera();
    const int before = CanvasBatchIntermediateRenderer::GetLiveCount();
    // Three batches for a, one for b and one for the scene make five. Shrinking a's list to one
    // leaves 5 - 2 = 3 alive, and clearing it leaves 2, those of b and the scene.
    Batch(0, 0, false, a);
    Batch(0, 0, false, a);
    Batch(0, 0, false, a);
    Batch(0, 0, false, b);
    Batch(0);
    EXPECT_EQ(CanvasBatchIntermediateRenderer::GetLiveCount(), before + 5);
    IntermediateRendererList& listA = PerCameraLists::Get(a->GetInstanceID());
    ASSERT_EQ(listA.size(), 3u);
    listA.Resize(1);
    EXPECT_EQ(listA.size(), 1u);
    EXPECT_EQ(CanvasBatchIntermediateRenderer::GetLiveCount(), before + 3);
    listA.Resize(4);
    EXPECT_EQ(listA.size(), 1u) << "a larger count changes nothing";
    // Clearing empties the list but keeps the list object, so the reference taken above can still
    // be read.
    PerCameraLists::Clear(a->GetInstanceID());
    EXPECT_EQ(listA.size(), 0u);
    EXPECT_EQ(CanvasBatchIntermediateRenderer::GetLiveCount(), before + 2);
    EXPECT_EQ(PerCameraLists::Count(b->GetInstanceID()), 1u);
    EXPECT_EQ(m_Scene.GetIntermediateRenderers().size(), 1u);
}

TEST_F(IntermediateRendererTest, ACamerasBatchesLiveInThePerCameraMapUntilTheCameraGoes)
{
    Camera* a = MakeCamera();
    Camera* b = MakeCamera();
    // Kept in a local because the map is searched for this id after the camera has been destroyed.
    const int32_t aID = a->GetInstanceID();
    const int before = CanvasBatchIntermediateRenderer::GetLiveCount();
    Batch(0, 0, false, a);
    Batch(0, 0, false, a);
    Batch(0, 0, false, b);
    PerCameraRenderDataMap* map = GetPerCameraRenderDataMap();
    ASSERT_NE(map, nullptr);
    PerCameraRenderDataMap::Bucket* bucket = map->Find(aID);
    // A failed search returns End(), not null, so this check has to come before the bucket is
    // read.
    ASSERT_NE(bucket, map->End());
    EXPECT_EQ(bucket->value->size(), 2u);

    // Destroying the camera frees its list and the renderers still queued in it.
    m_Cameras.erase(std::find(m_Cameras.begin(), m_Cameras.end(), a));
    // The camera has left m_Cameras by now; otherwise TearDown would destroy it a second time.
    DestroyObjectHighLevel(a, true);
    GetRenderManager().ProcessPendingCameraChanges();
    // Searched afresh, since the earlier bucket pointer may no longer be used once the entry is
    // gone.
    EXPECT_EQ(map->Find(aID), map->End());
    EXPECT_EQ(CanvasBatchIntermediateRenderer::GetLiveCount(), before + 1);
    EXPECT_EQ(PerCameraLists::Count(b->GetInstanceID()), 1u);
    EXPECT_EQ(m_Scene.GetIntermediateRenderers().size(), 0u);
}

TEST_F(IntermediateRendererTest, AClippedBatchBecomesANodeWithTheClipKeywordThatItsMaterialDoesNotKeep)
{
    Material* material = Make<Material>(ClassType::Material);
    material->BuildProperties();
    const int keyword = GetShaderKeywordIndex(CanvasBatchIntermediateRenderer::kClipRectKeyword);
    ASSERT_GE(keyword, 0);
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeContext context;
    // No sub-batches: no node.
    CanvasBatchIntermediateRenderer* empty = Batch(material->GetInstanceID(), 0, true);
    // The caller adds the node and passes its index in the context; AddAsRenderNode fills that
    // node and returns its index, or -1 when there is nothing to draw.
    queue.AddNode();
    context.nodeIndex = 0;
    EXPECT_EQ(empty->AddAsRenderNode(queue, context), -1);

    ShaderPropertySheet* first = MakeSheet();
    ShaderPropertySheet* second = MakeSheet();
    // The two passes set material and renderer against each other: first a clipped batch on a
    // material without the keyword, then an unclipped one on a material that has it. The node must
    // follow the renderer both times, and the material must keep its own state.
    for (bool clipped : {true, false})
    {
        SCOPED_TRACE(clipped);
        if (!clipped)
            material->EnableKeyword(CanvasBatchIntermediateRenderer::kClipRectKeyword);
        CanvasBatchIntermediateRenderer* renderer = Batch(material->GetInstanceID(), 0, clipped);
        DrawBuffersRange a, b;
        a.indexCount = 6;
        // Six indices of two bytes take 12 bytes, so the second range starts where six such
        // indices end.
        b.firstIndexByte = 12;
        b.indexCount = 3;
        // Read anew in each pass, because the first pass's renderer stays in the scene's list and
        // keeps its reference. The count goes 1, 2, 3, 2 in the first pass and 2, 3, 4, 3 in the
        // second.
        const int32_t held = first->GetRefCount();
        renderer->AddSubBatch(a, first);
        renderer->AddSubBatch(b, second);
        EXPECT_EQ(first->GetRefCount(), held + 1);
        RenderNodeQueue nodes(kMemTempAlloc);
        nodes.AddNode();
        RenderNodeContext at;
        at.nodeIndex = 0;
        ASSERT_EQ(renderer->AddAsRenderNode(nodes, at), 0);
        const RenderNode& node = nodes.GetNode(0);
        ASSERT_EQ(node.materialCount, 1);
        EXPECT_EQ(node.materials[0].sharedMaterial->keywords.IsEnabled(keyword), clipped);
        EXPECT_EQ(material->IsKeywordEnabled(CanvasBatchIntermediateRenderer::kClipRectKeyword), !clipped) << "the material's own state";
        EXPECT_EQ(node.subSortOrder, 7);
        EXPECT_EQ(node.drawCallback, &DrawCanvasBatchNode);
        EXPECT_EQ(first->GetRefCount(), held + 2) << "the node holds its own reference";

        // The draw: each sheet right before its own range, with the pass's channels.
        m_Device.ClearCalls();
        const int32_t channels = 0x85;
        DrawCanvasBatchNode(nodes, 0, &channels, 0);
        std::vector<int> slots;
        for (const RecordedGfxCall& call : m_Device.GetCalls())
            if (call.slot == kGfxSlotApplyShaderProperties || call.slot == kGfxSlotDrawBuffers)
                slots.push_back(call.slot);
        EXPECT_EQ(slots, (std::vector<int>{kGfxSlotApplyShaderProperties, kGfxSlotDrawBuffers, kGfxSlotApplyShaderProperties, kGfxSlotDrawBuffers}));
        // Together with the alternating order above, the second sheet coming last ties each sheet
        // to its own range.
        EXPECT_EQ(m_Device.Last(kGfxSlotApplyShaderProperties).pointers[0], second);
        // The node's references are given back by this call, so it must run once the node has been
        // drawn; the renderer's own reference stays.
        CleanupCanvasBatchNode(nodes, 0);
        EXPECT_EQ(first->GetRefCount(), held + 1);
        // Undoes the second pass's EnableKeyword; after the first pass the keyword is already off.
        material->DisableKeyword(CanvasBatchIntermediateRenderer::kClipRectKeyword);
    }
    // The canvas's data going empties the renderer: no node from then on.
    CanvasBatchIntermediateRenderer* gone = Batch(material->GetInstanceID());
    gone->AddSubBatch(DrawBuffersRange(), first);
    gone->OnCanvasGone();
    EXPECT_TRUE(gone->GetSubBatches().empty());
    // Destroys the batches of both passes along with the emptied ones, which gives back their
    // sheet references. Only the reference from MakeSheet is left, hence the count of 1 before the
    // releases.
    m_Scene.ClearIntermediateRenderers();
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();
    second->Release();
}
