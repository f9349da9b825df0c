// The sprite renderer: bounds of each draw mode with flips and pivots, the scale that keeps its
// size when the mode changes (an axis of no new extent keeps its scale), the size the first
// sprite gives, the material properties and the tiling message, the mask stencil descriptions,
// render-node making (the material-count warning, a tiled mode without indices drawing the
// sprite's own mesh, ready and unready data on both preparation paths) and the stored form.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/2D/SpriteRendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace SpriteRendererTestsDetail
{
using namespace SpriteRendererTesting;
constexpr float kEps = 1e-5f;

class SpriteRendererTest : public SpriteRendererFixture
{
};

// Extents are half sizes, so a box 2 units wide has an x extent of 1.
void ExpectBox(const AABB& box, const Vector3f& centre, const Vector3f& extent)
{
    EXPECT_NEAR(box.m_Center.x, centre.x, kEps);
    EXPECT_NEAR(box.m_Center.y, centre.y, kEps);
    EXPECT_NEAR(box.m_Center.z, centre.z, kEps);
    EXPECT_NEAR(box.m_Extent.x, extent.x, kEps);
    EXPECT_NEAR(box.m_Extent.y, extent.y, kEps);
    EXPECT_NEAR(box.m_Extent.z, extent.z, kEps);
}

// The mode is passed to GetSpriteBounds and not set on the renderer, so no scale changes here. In
// the sliced and tiled modes the centre is (0.5 - pivot) * size, negated on a flipped axis: pivot
// 0 and width 2 give 1, or -1 when flipped, while a centred pivot gives 0 and hides the flip.
TEST_F(SpriteRendererTest, BoundsOfEachDrawModeWithFlipsAndPivots)
{
    struct Case
    {
        const char* name;
        Vector2f pivot;
        bool flipX;
        int mode;
        Vector3f centre;
        Vector3f extent;
    } cases[] = {
        {"sliced centre", {0.5f, 0.5f}, false, kSpriteDrawModeSliced, {0, 0, 0}, {1, 0.5f, 0.1f}},
        {"sliced centre flipped", {0.5f, 0.5f}, true, kSpriteDrawModeSliced, {0, 0, 0}, {1, 0.5f, 0.1f}},
        // Pivot (0, 0) mirrored on x: x spans -2 .. 0.
        {"tiled corner flipped", {0.0f, 0.0f}, true, kSpriteDrawModeTiled, {-1, 0.5f, 0}, {1, 0.5f, 0.1f}},
        {"tiled corner", {0.0f, 0.0f}, false, kSpriteDrawModeTiled, {1, 0.5f, 0}, {1, 0.5f, 0.1f}},
        // Simple: the sprite's own 1 x 1 box.
        {"simple", {0.5f, 0.5f}, true, kSpriteDrawModeSimple, {0, 0, 0}, {0.5f, 0.5f, 0.1f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteRenderer* renderer = MakeSpriteRenderer(c.name, MakeSpriteOf(100, 100, c.pivot));
        renderer->SetFlipX(c.flipX);
        // Replaces the 1 x 1 that the first sprite gave, so boxes built from the size can be told
        // apart from the sprite's own box.
        renderer->SetSize(Vector2f(2.0f, 1.0f));
        ExpectBox(renderer->GetSpriteBounds(c.mode), c.centre, c.extent);
    }
    SpriteRenderer* empty = MakeSpriteRenderer("empty");
    ExpectBox(empty->GetSpriteBounds(kSpriteDrawModeSliced), {0, 0, 0}, {0, 0, 0});
}

// The scale on each axis is multiplied by the old extent over the new one. Here 0.5 / 1 gives 0.5,
// and a 2 x 2 box at that scale covers the same 1 x 1 as before.
TEST_F(SpriteRendererTest, SwitchingModeKeepsTheSizeThroughTheScale)
{
    SpriteRenderer* renderer = MakeSpriteRenderer("board", MakeSpriteOf(100, 100));
    ExpectBox(renderer->GetLocalBounds(), {0, 0, 0}, {0.5f, 0.5f, 0.1f});
    renderer->SetSize(Vector2f(2.0f, 2.0f));
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    const Vector3f scale = renderer->GetGameObject()->QueryTransform()->GetLocalScale();
    EXPECT_NEAR(scale.x, 0.5f, kEps);
    EXPECT_NEAR(scale.y, 0.5f, kEps);
    EXPECT_NEAR(scale.z, 1.0f, kEps);
    ExpectBox(renderer->GetLocalBounds(), {0, 0, 0}, {1, 1, 0.1f});

    // A new mode of no extent on x keeps that axis's scale rather than dividing by zero.
    SpriteRenderer* flat = MakeSpriteRenderer("flat", MakeSpriteOf(100, 100));
    flat->SetSize(Vector2f(0.0f, 2.0f));
    flat->SetDrawMode(kSpriteDrawModeTiled);
    const Vector3f kept = flat->GetGameObject()->QueryTransform()->GetLocalScale();
    // Compared exactly, since the x scale must be left untouched and not merely come out close.
    EXPECT_EQ(kept.x, 1.0f);
    EXPECT_NEAR(kept.y, 0.5f, kEps);
}

TEST_F(SpriteRendererTest, TheFirstSpriteGivesTheSizeAndLaterOnesKeepIt)
{
    SpriteRenderer* renderer = MakeSpriteRenderer("sign");
    renderer->SetSprite(MakeSpriteOf(200, 100));
    EXPECT_NEAR(renderer->GetSize().x, 2.0f, kEps);
    EXPECT_NEAR(renderer->GetSize().y, 1.0f, kEps);
    EXPECT_TRUE(renderer->GetWasSpriteAssigned());
    // Taken as a size, this sprite would give 0.5 x 4, so neither axis could pass by chance.
    renderer->SetSprite(MakeSpriteOf(50, 400));
    EXPECT_NEAR(renderer->GetSize().x, 2.0f, kEps);
    EXPECT_NEAR(renderer->GetSize().y, 1.0f, kEps);
}

TEST_F(SpriteRendererTest, MaterialPropertiesAndTheTilingMessage)
{
    Sprite* sprite = MakeSpriteOf(200, 100, Vector2f(0.25f, 0.5f), 100.0f, Vector4f(20, 10, 30, 40));
    SpriteRenderer* renderer = MakeSpriteRenderer("panel", sprite);
    renderer->SetMaskInteraction(kSpriteMaskInteractionVisibleOutside);
    // No node is prepared in this test, so the sheet has to be filled by the setters alone.
    const ShaderPropertySheet* sheet = renderer->GetCustomPropertiesPeek();
    ASSERT_NE(sheet, nullptr);
    FastPropertyName mainTex, texel, mask;
    mainTex.Init("_MainTex");
    texel.Init("_MainTex_TexelSize");
    mask.Init("_MaskInteractionEnabled");
    const int texelOffset = sheet->FindVectorPropertyIndex(texel);
    ASSERT_GE(texelOffset, 0);
    const Vector4f t = sheet->GetVector(texelOffset);
    EXPECT_NEAR(t.x, 1.0f / 200.0f, 1e-7f);
    EXPECT_NEAR(t.y, 1.0f / 100.0f, 1e-7f);
    EXPECT_EQ(t.z, 200.0f);
    EXPECT_EQ(t.w, 100.0f);
    EXPECT_GE(sheet->FindTexturePropertyOffset(mainTex), 0);
    const int maskOffset = sheet->FindPropertyIndex(mask, kShaderPropFloat);
    ASSERT_GE(maskOffset, 0);
    EXPECT_EQ(sheet->GetFloat(maskOffset), 1.0f);

    // Drops whatever the sprite and mask setters have sent, so the messages read below come from
    // the three calls that follow.
    g_TilingMessages.clear();
    renderer->SetSpriteTileMode(kSpriteTileModeAdaptive);
    renderer->SetAdaptiveModeThreshold(0.75f);
    renderer->SetSize(Vector2f(3.0f, 2.0f));
    ASSERT_FALSE(g_TilingMessages.empty());
    // Only the last message is read, when tile mode and threshold are already in place. Borders
    // arrive in units, not pixels: 20 / 100 is 0.2 and 40 / 100 is 0.4, whereas the pivot stays a
    // fraction of the rect. The old size is 200 x 100 pixels at 100 per unit.
    const SpriteTilingProperty& p = g_TilingMessages.back();
    EXPECT_NEAR(p.border.x, 0.2f, kEps);
    EXPECT_NEAR(p.border.w, 0.4f, kEps);
    EXPECT_NEAR(p.pivot.x, 0.25f, kEps);
    EXPECT_NEAR(p.oldSize.x, 2.0f, kEps);
    EXPECT_NEAR(p.oldSize.y, 1.0f, kEps);
    EXPECT_NEAR(p.newSize.x, 3.0f, kEps);
    EXPECT_EQ(p.drawMode, kSpriteDrawModeSimple);
    EXPECT_TRUE(p.adaptive);
    EXPECT_EQ(p.adaptiveThreshold, 0.75f);
    // Without a sprite every field but the draw mode stays 0.
    const SpriteTilingProperty none = MakeSpriteRenderer("bare")->MakeTilingProperty();
    EXPECT_EQ(none.newSize.x, 0.0f);
    EXPECT_FALSE(none.adaptive);
}

// Interactions 0 to 2 have a description, and 3 and -1 check the refusal just past each end. The
// two that enable the stencil test have a write mask of 0, so together with the keep operations
// drawing a sprite leaves the stencil buffer as it was.
TEST_F(SpriteRendererTest, MaskStencilDescriptions)
{
    struct Case
    {
        int interaction;
        bool made;
        uint8_t enable, readMask, writeMask, compare;
    } cases[] = {{0, true, 0, 0xFF, 0xFF, 8}, {1, true, 1, 0xFF, 0, 4}, {2, true, 1, 0xFF, 0, 5}, {3, false, 0, 0, 0, 0}, {-1, false, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interaction);
        GfxStencilState d;
        ASSERT_EQ(GetSpriteMaskStencilDescription(c.interaction, d), c.made);
        EXPECT_EQ(CreateSpriteMaskStencilState(c.interaction) != nullptr, c.made);
        if (!c.made)
            continue;
        EXPECT_EQ(d.stencilEnable, c.enable);
        EXPECT_EQ(d.readMask, c.readMask);
        EXPECT_EQ(d.writeMask, c.writeMask);
        EXPECT_EQ(d.functionFront, c.compare);
        EXPECT_EQ(d.functionBack, c.compare);
        for (uint8_t op : {d.passFront, d.failFront, d.zFailFront, d.passBack, d.failBack, d.zFailBack})
            EXPECT_EQ(op, 0) << "keep: no state writes the stencil buffer";
    }
    // The loop above has already asked for states, so the calls are cleared to count only those
    // made by CreateMaskStencilStates.
    device.ClearCalls();
    SpriteRenderer::CreateMaskStencilStates();
    // A state is created for interaction 0 as well, though the lookup answers null for it just as
    // for the out-of-range 7.
    EXPECT_EQ(device.Count(kGfxSlotCreateStencilState), 3u);
    EXPECT_EQ(SpriteRenderer::GetMaskStencilState(0), nullptr) << "interaction 0 draws without a state";
    EXPECT_NE(SpriteRenderer::GetMaskStencilState(2), nullptr);
    EXPECT_EQ(SpriteRenderer::GetMaskStencilState(7), nullptr);
}

TEST_F(SpriteRendererTest, NodesNeedOneMaterialAndAUsableMesh)
{
    SpriteRenderer* renderer = MakeSpriteRenderer("crate", MakeSpriteOf(100, 100));
    renderer->SetMaterialCount(2);
    RenderNodeQueue queue(kMemTempAlloc);
    queue.Reserve(4);
    queue.SetSize(1);
    RenderNodeContext context;
    context.renderer = renderer;
    {
        LogCapture log;
        EXPECT_EQ(renderer->AddAsRenderNode(queue, context), -1);
        EXPECT_EQ(log.Count("crate has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the "
                            "SpriteRenderer's material list."),
            1u);
    }
    renderer->SetMaterialCount(1);
    ASSERT_TRUE(renderer->PrepareRenderData(false));
    ASSERT_EQ(renderer->AddAsRenderNode(queue, context), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.drawCallback, &DrawSpriteRenderNode);
    EXPECT_EQ(node.geometryID, int32_t(renderer->GetCachedSprite()->GetRuntimeID()));
    const SpriteRenderNodeData* data = static_cast<const SpriteRenderNodeData*>(node.customData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mesh, renderer->GetCachedSprite()->GetRenderData().GetSharedMeshData());
    // The other reference belongs to the sprite's render data.
    EXPECT_EQ(data->mesh->GetRefCount(), 2) << "the node holds its own reference";

    // Tiled, but the generated mesh has no indices: the sprite's own mesh is drawn.
    renderer->SetDrawMode(kSpriteDrawModeTiled);
    EXPECT_EQ(renderer->GetRenderData(), renderer->GetOwnRenderData());
    // Emptying the index buffer is what brings in the fallback: the draw mode is still tiled, yet
    // GetRenderData now answers with the sprite's data. The acquired reference is given back at
    // once, and the renderer's own data keeps the mesh.
    SharedMeshData* own = renderer->GetOwnRenderData()->AcquireUniqueSharedMeshData();
    own->m_IndexBuffer.clear();
    own->Release();
    EXPECT_EQ(renderer->GetRenderData(), &renderer->GetCachedSprite()->GetRenderData());
}

// The blocks depend on their order: the first runs before any upload, the second uploads on the
// main thread, and the third finds simple and sliced ready because of it. Between them they show
// the three outcomes for a renderer: written, deferred, or passed over with neither.
TEST_F(SpriteRendererTest, PreparationTakesReadyRenderersAndDefersTheRestFromJobs)
{
    SpriteRenderer* simple = MakeSpriteRenderer("simple", MakeSpriteOf(100, 100));
    SpriteRenderer* sliced = MakeSpriteRenderer("sliced", MakeSpriteOf(100, 100, {0.5f, 0.5f}, 100.0f, {25, 25, 25, 25}));
    sliced->SetSize(Vector2f(2.0f, 1.0f));
    sliced->SetDrawMode(kSpriteDrawModeSliced);
    SpriteRenderer* noSprite = MakeSpriteRenderer("none");
    Sprite* broken = MakeSpriteOf(100, 100);
    // The triangle itself is complete; having two sub-meshes is what gets this sprite refused.
    SpriteRendererFixture::FillMesh(broken->GetRenderData(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2}, 2);
    SpriteRenderer* twoSubMeshes = MakeSpriteRenderer("two", broken);
    GetDefaultMaterial();

    {
        // Nothing uploaded yet: a job takes none of them and leaves the sprite's three to the main thread.
        SpriteFlattenRun run({simple, sliced, noSprite, twoSubMeshes});
        PrepareSpriteRenderNodesThreaded(run.context);
        EXPECT_EQ(run.context.writeIndex, 0u);
        ASSERT_EQ(run.deferred.size(), 3u);
        // Positions refer to the renderer list. The renderer without a sprite, at index 2, is
        // neither written nor deferred, so the last entry is 3.
        EXPECT_EQ(run.deferred[0].position, 0);
        EXPECT_EQ(run.deferred[1].position, 1);
        EXPECT_EQ(run.deferred[2].position, 3);
    }
    {
        // The main thread uploads; the two-submesh sprite is warned about and skipped.
        SpriteFlattenRun run({simple, sliced, noSprite, twoSubMeshes});
        LogCapture log;
        PrepareSpriteRenderNodes(run.context);
        EXPECT_EQ(run.context.writeIndex, 2u);
        EXPECT_EQ(log.Count("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite."), 1u);
        const SpriteRenderNodeData* slicedData = static_cast<const SpriteRenderNodeData*>(run.queue.GetNode(1).customData);
        // Nine cells of four vertices each make 36; corners shared between cells would make only
        // 16. Borders of 0.25 in a size of 2 x 1 leave a middle of 1.5 x 0.5, so no cell is empty.
        EXPECT_EQ(slicedData->mesh->GetVertexCount(), 36u) << "the nine-slice mesh of the renderer's own render data";
    }
    {
        // Now ready: a job takes both.
        SpriteFlattenRun run({simple, sliced});
        PrepareSpriteRenderNodesThreaded(run.context);
        EXPECT_EQ(run.context.writeIndex, 2u);
        EXPECT_TRUE(run.deferred.empty());
    }
    // Three nodes of one sprite, then another renderer's own mesh, then the sprite again: the
    // job's references on the shared mesh, buffers and material record are the ones the nodes
    // hold, before and after the queue lets them go.
    SpriteRenderer* second = MakeSpriteRenderer("second", simple->GetCachedSprite());
    SpriteRenderer* third = MakeSpriteRenderer("third", simple->GetCachedSprite());
    SpriteRenderData& shared = simple->GetCachedSprite()->GetRenderData();
    SharedMaterialData* material = GetDefaultMaterial()->AcquireSharedMaterialData();
    // Only the pointer is wanted. The material keeps its record alive, so this reference goes back
    // before the baseline is read.
    material->Release();
    const int32_t meshBefore = shared.GetSharedMeshData()->GetRefCount();
    const int32_t buffersBefore = shared.GetMeshBuffers()->GetRefCount();
    const int32_t materialBefore = material->GetRefCount();
    {
        SpriteFlattenRun run({simple, second, third, sliced, simple});
        PrepareSpriteRenderNodesThreaded(run.context);
        ASSERT_EQ(run.context.writeIndex, 5u);
        // The renderer simple is listed twice and, with second and third, makes four nodes on the
        // sprite's mesh. The sliced one draws its own mesh but uses the same default material,
        // hence 5 there.
        EXPECT_EQ(shared.GetSharedMeshData()->GetRefCount(), meshBefore + 4);
        EXPECT_EQ(shared.GetMeshBuffers()->GetRefCount(), buffersBefore + 4);
        EXPECT_EQ(material->GetRefCount(), materialBefore + 5);
    }
    // The run has gone out of scope and its queue with it, so each count must be back at its
    // baseline.
    EXPECT_EQ(shared.GetSharedMeshData()->GetRefCount(), meshBefore);
    EXPECT_EQ(shared.GetMeshBuffers()->GetRefCount(), buffersBefore);
    EXPECT_EQ(material->GetRefCount(), materialBefore);
}

// A worker writes its nodes in place or builds each aside and streams it to its slot, and while
// streaming adds its renderers' sheet references a group at a time. A fresh worker writes its
// first timed walk (64 nodes, the shortest the preparation's chunks are) in place and its second
// streamed; over those, shorter runs on either side of the group's size and walks of the chunks'
// and blocks' lengths its nodes are the main thread's byte for byte (but for the records carved
// for each), and every sheet holds one reference per node until the queues let them go.
TEST_F(SpriteRendererTest, AWorkersNodesAreTheMainThreadsAndHoldTheirSheets)
{
    Sprite* sprite = MakeSpriteOf(100, 100);
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 300; ++i)
    {
        SpriteRenderer* renderer = MakeSpriteRenderer("many", sprite);
        // Seventy colours and alternating flips make neighbouring nodes differ, so a node written
        // to a slot beside its own fails the byte comparison.
        renderer->SetColor(ColorRGBAf(float(i % 70) / 70.0f, 0.5f, 1.0f, 1.0f));
        renderer->SetFlipX((i & 1) != 0);
        renderers.push_back(renderer);
    }
    GetDefaultMaterial();
    // Preparing one renderer uploads the shared sprite, which makes the other 299 ready for a job
    // too.
    ASSERT_TRUE(renderers[0]->PrepareRenderData(false));
    const auto sheetOf = [](const SpriteRenderer* r) { return r->GetCustomPropertiesPeek(); };
    ASSERT_NE(sheetOf(renderers[0]), nullptr);
    std::vector<int32_t> before;
    for (const SpriteRenderer* renderer : renderers)
        before.push_back(sheetOf(renderer)->GetRefCount());
    // The order counts: a single worker walks the whole list, so the two leading 64s are its first
    // and second walks.
    const std::vector<int> counts = {64, 64, 1, 31, 32, 33, 63, 65, 125, 300};
    std::vector<std::unique_ptr<SpriteFlattenRun>> onMain, onWorker;
    for (int count : counts)
    {
        const std::vector<BaseRenderer*> list(renderers.begin(), renderers.begin() + count);
        onMain.push_back(std::make_unique<SpriteFlattenRun>(list));
        // The main thread goes through the same threaded function, so the comparison is between
        // threads, not between the two preparation paths.
        PrepareSpriteRenderNodesThreaded(onMain.back()->context);
        // This queue is built and freed here but filled on the worker, so it can't use the
        // temporary label that the main thread's runs take by default.
        onWorker.push_back(std::make_unique<SpriteFlattenRun>(list, kMemDefault));
    }
    // Joined at once, so the worker has finished before its queues are read and the vector it
    // captured by reference outlives it.
    std::thread([&] {
        for (std::unique_ptr<SpriteFlattenRun>& run : onWorker)
            PrepareSpriteRenderNodesThreaded(run->context);
    }).join();
    // Counts the nodes made for each renderer, two for each length that includes it. Renderer 0 is
    // in all ten and ends with 20, renderer 64 only in those of 65, 125 and 300 and ends with 6,
    // and renderer 299 ends with 2.
    std::vector<int32_t> nodesOf(renderers.size(), 0);
    for (size_t r = 0; r < counts.size(); ++r)
    {
        SCOPED_TRACE(r);
        ASSERT_EQ(onMain[r]->context.writeIndex, uint32_t(counts[r]));
        ASSERT_EQ(onWorker[r]->context.writeIndex, uint32_t(counts[r]));
        for (int i = 0; i < counts[r]; ++i)
        {
            // Taken as copies, so the record pointers can be nulled for the comparison while the
            // queued nodes keep theirs, which the queues still need to let their references go.
            RenderNode a = onMain[r]->queue.GetNode(i);
            RenderNode b = onWorker[r]->queue.GetNode(i);
            const auto* dataA = static_cast<const SpriteRenderNodeData*>(a.customData);
            const auto* dataB = static_cast<const SpriteRenderNodeData*>(b.customData);
            ASSERT_NE(dataB, nullptr);
            EXPECT_EQ(std::memcmp(&dataA->instance, &dataB->instance, sizeof(dataA->instance)), 0) << i;
            EXPECT_EQ(dataA->mesh, dataB->mesh);
            ASSERT_EQ(b.materialCount, 1);
            EXPECT_EQ(a.materials[0].sharedMaterial, b.materials[0].sharedMaterial);
            a.customData = b.customData = nullptr;
            a.materials = b.materials = nullptr;
            ASSERT_EQ(std::memcmp(&a, &b, sizeof(RenderNode)), 0) << "node " << i;
            nodesOf[i] += 2;
        }
    }
    // Checked while all twenty runs are alive, since destroying a run gives its references back.
    for (size_t i = 0; i < renderers.size(); ++i)
        EXPECT_EQ(sheetOf(renderers[i])->GetRefCount(), before[i] + nodesOf[i]) << "renderer " << i;
    onMain.clear();
    onWorker.clear();
    for (size_t i = 0; i < renderers.size(); ++i)
        EXPECT_EQ(sheetOf(renderers[i])->GetRefCount(), before[i]);
}

TEST_F(SpriteRendererTest, StoredFieldsInOrderWithTheirFlags)
{
    SpriteRenderer* renderer = MakeSpriteRenderer("stored");
    TypeTree tree;
    GenerateTypeTree(*renderer, tree, 0);
    const TypeTreeCursor base = tree.Root();
    std::vector<std::string> names;
    // Fields listed ahead of m_Sprite are passed over. Once m_Sprite is met, collecting goes on to
    // the end, so a field added, moved or missing after it fails the comparison.
    bool afterRenderer = false;
    for (TypeTreeCursor c = base.Children(); !c.IsNull(); c = c.Next())
    {
        afterRenderer = afterRenderer || std::string(c.Name()) == "m_Sprite";
        if (afterRenderer)
            names.push_back(c.Name());
    }
    const std::vector<std::string> expected = {"m_Sprite", "m_Color", "m_FlipX", "m_FlipY", "m_DrawMode", "m_Size", "m_AdaptiveModeThreshold",
        "m_SpriteTileMode", "m_WasSpriteAssigned", "m_MaskInteraction"};
    EXPECT_EQ(names, expected);
    EXPECT_STREQ(base.FindChild("m_Sprite").Type(), "PPtr<Sprite>");
    EXPECT_STREQ(base.FindChild("m_Color").Type(), "ColorRGBA");
    EXPECT_NE(base.FindChild("m_Size").GetNode().m_MetaFlag & 0x200000u, 0u);
    // Both bits must be set, hence the comparison with the whole mask; a test for non-zero would
    // pass with only one of them.
    EXPECT_EQ(base.FindChild("m_WasSpriteAssigned").GetNode().m_MetaFlag & 0x800001u, 0x800001u);
    EXPECT_EQ(base.FindChild("m_MaskInteraction").GetNode().m_ByteSize, 4);
}
} // namespace SpriteRendererTestsDetail
