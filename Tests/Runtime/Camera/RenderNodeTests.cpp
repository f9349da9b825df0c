/*
 * Checks what a renderer writes into its node when it is flattened into a RenderNodeQueue, and how
 * the queue treats nodes afterwards. A test sets up a renderer, Flatten appends a node and lets
 * the renderer fill it, and the fields are read back. Reference counts carry much of the proof: a
 * node holds a reference on the material record or property sheet it points at, so a later write
 * by the owner goes to a copy. The LOD fade table at the end needs neither fixture nor queue.
 */
#include "Runtime/Camera/RenderNodeQueue.h"

#include <string>
#include <vector>

#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace RendererTest;

namespace
{
// A renderer without a component, as immediate draws make them.
class LooseRenderer : public BaseRenderer
{
public:
    explicit LooseRenderer(RendererType type = kRendererIntermediate) : BaseRenderer(type) {}
    int GetLayer() const override { return 9; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int) const override { return 0; }
};

class RenderNodeTest : public RendererFixture
{
public:
    Material* MakeMaterial(int32_t renderQueue)
    {
        Material* m = Make<Material>(ClassType::Material);
        m->SetCustomRenderQueue(renderQueue);
        m->BuildProperties();
        return m;
    }
    // AddNode appends, so the new node's index is size() - 1, and the renderer must report that
    // same index back. The returned reference points into the queue's node array, which can move
    // when it grows, so finish reading one node before flattening the next.
    RenderNode& Flatten(RenderNodeQueue& queue, BaseRenderer& r)
    {
        RenderNode* node = queue.AddNode();
        RenderNodeContext context;
        context.nodeIndex = static_cast<uint32_t>(queue.size() - 1);
        EXPECT_EQ(r.AddAsRenderNode(queue, context), static_cast<int>(context.nodeIndex));
        return *node;
    }
};

TEST_F(RenderNodeTest, MaterialSlotsHoldARecordEachAndMissingMaterialsDrawWithTheDefault)
{
    TestRenderer* r = MakeRendererObject("r");
    Material* own = MakeMaterial(3000);
    r->SetMaterialCount(3);
    // Slot 0 is never set and slot 2 gets an id that resolves to nothing. Both must fall back to
    // the default record with queue -1, while slot 1 carries its own record and 3000.
    r->SetMaterial(own->GetInstanceID(), 1);
    r->SetMaterial(987654, 2); // no such object
    const SharedMaterialData* record = own->GetSharedMaterialDataPeek();
    {
        RenderNodeQueue queue(kMemTempAlloc);
        const RenderNode& node = Flatten(queue, *r);
        ASSERT_EQ(node.materialCount, 3);
        const SharedMaterialData* fallback = FindDefaultMaterial()->GetSharedMaterialDataPeek();
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(node.materials[0].sharedMaterial, fallback);
        EXPECT_EQ(node.materials[0].customRenderQueue, -1);
        EXPECT_EQ(node.materials[1].sharedMaterial, record);
        EXPECT_EQ(node.materials[1].customRenderQueue, 3000);
        EXPECT_EQ(node.materials[2].sharedMaterial, fallback);
        EXPECT_EQ(node.materials[2].customRenderQueue, -1);
        // One reference belongs to the material, the other to the node.
        EXPECT_EQ(record->GetRefCount(), 2);
        EXPECT_STREQ(FindDefaultMaterial()->GetName(), "Default-Material");

        // A material edited while a node holds its record writes to a copy: the node keeps drawing
        // what was flattened.
        own->UnshareMaterialData();
        EXPECT_NE(own->GetSharedMaterialDataPeek(), record);
        // The material has moved on to its new record, so the node's reference is the last one on
        // the old record. After this scope destroys the queue, record must not be read again; the
        // final check asks the material for its current record instead.
        EXPECT_EQ(record->GetRefCount(), 1);
        EXPECT_EQ(node.materials[1].sharedMaterial, record);
    }
    EXPECT_EQ(own->GetSharedMaterialDataPeek()->GetRefCount(), 1) << "the queue released its references";
}

TEST_F(RenderNodeTest, MaterialListsOfAnySizeFlatten)
{
    TestRenderer* r = MakeRendererObject("r");
    RenderNodeQueue queue(kMemTempAlloc);
    r->SetMaterialCount(0);
    const RenderNode& none = Flatten(queue, *r);
    // Zero materials give a null array, so readers must go by materialCount.
    EXPECT_EQ(none.materialCount, 0);
    EXPECT_EQ(none.materials, nullptr);

    // A list larger than a page gets a page of its own.
    const int count = static_cast<int>(RenderNodeQueue::kPageSize / sizeof(RenderNodeMaterial)) + 100;
    // The quotient is how many entries fit in one page, so 100 more exceed a page whatever the two
    // sizes are.
    r->SetMaterialCount(count);
    const int pagesBefore = queue.GetPageAllocator().GetPageCount();
    const RenderNode& many = Flatten(queue, *r);
    ASSERT_EQ(many.materialCount, count);
    EXPECT_EQ(queue.GetPageAllocator().GetPageCount(), pagesBefore + 1);
    const SharedMaterialData* fallback = FindDefaultMaterial()->GetSharedMaterialDataPeek();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(many.materials[i].sharedMaterial, fallback) << i;
    // One reference for each slot of the long list, plus the one the default material holds
    // itself. The empty node added none.
    EXPECT_EQ(fallback->GetRefCount(), count + 1);
}

TEST_F(RenderNodeTest, LightingSamplesProbesOnlyForProbeUsagesAndFallsBackWithoutAProxyVolume)
{
    TestRenderer* r = MakeRendererObject("r");
    RenderNodeQueue queue(kMemTempAlloc);
    LightProbeContext probes;
    struct Case
    {
        uint32_t usage;
        uint32_t flattenedUsage;
        bool sampled;
    };
    // Without a proxy volume, usage 2 is flattened as 1 and sampled like it. Usages 0 and 3 pass
    // through unchanged and unsampled.
    for (const Case& c : {Case{0, 0, false}, Case{1, 1, true}, Case{2, 1, true}, Case{3, 3, false}})
    {
        r->SetLightProbeUsage(c.usage);
        RenderNode& node = *queue.AddNode();
        r->FlattenBasicData(node, 0.0f);
        // 77 is a marker. Only FlattenLightingData runs between this write and the check, so a
        // surviving 77 means no sampling, and -1 means the sampler ran but found no tetrahedron.
        node.lightProbeSample.tetrahedronIndex = 77;
        r->FlattenLightingData(probes, node);
        EXPECT_EQ((node.rendererFlags & RendererFlags::kLightProbeUsageMask) >> RendererFlags::kLightProbeUsageShift, c.flattenedUsage)
            << c.usage;
        EXPECT_EQ(node.lightProbeSample.tetrahedronIndex, c.sampled ? -1 : 77) << c.usage;
        EXPECT_EQ(node.probeVolumeIndex, -1);
        EXPECT_EQ(r->GetLightProbeUsage(), c.usage) << "the renderer keeps its setting";
    }
}

TEST_F(RenderNodeTest, ProbeAnchorBoundsKeepTheExtentsAroundTheAnchor)
{
    LooseRenderer r;
    r.GetTransformInfoInternal().worldBounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 3, 4));
    GameObject* anchor = MakeGameObject("anchor");
    anchor->QueryTransform()->SetLocalPosition(Vector3f(10, 0, 0));
    AABB bounds;
    // Starting at 5 makes it visible that the call itself writes -1 to both indices.
    int16_t first = 5, second = 5;
    CalculateProbeAnchorBounds(nullptr, r.GetTransformInfoInternal().worldBounds, bounds, first, second);
    EXPECT_EQ(bounds.m_Center, Vector3f(1, 1, 1));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    // With an anchor only the centre changes, from (1, 1, 1) to the anchor's (10, 0, 0); the
    // extents stay (2, 3, 4).
    CalculateProbeAnchorBounds(anchor->QueryTransform(), r.GetTransformInfoInternal().worldBounds, bounds, first, second);
    EXPECT_EQ(bounds.m_Center, Vector3f(10, 0, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(2, 3, 4));
}

TEST_F(RenderNodeTest, BasicDataOfComponentAndLooseRenderers)
{
    GameObject* go = MakeGameObject("r");
    go->SetLayer(6);
    TestRenderer* r = AddRenderer(*go);
    r->GetCustomProperties().SetFloat(FastPropertyName(5), 2.0f, 0);
    ShaderPropertySheet* sheet = r->GetCustomPropertiesPeek();
    // Declared outside the queue's scope because the node keeps a plain pointer to the renderer,
    // which must outlive it.
    LooseRenderer loose;
    {
        RenderNodeQueue queue(kMemTempAlloc);
        const RenderNode& node = Flatten(queue, *r);
        EXPECT_EQ(node.layer, 6);
        EXPECT_EQ(node.rendererInstanceID, r->GetInstanceID());
        EXPECT_EQ(node.nodeKind, static_cast<uint32_t>(kRenderNodeRenderer));
        EXPECT_EQ(node.customProperties, sheet);
        EXPECT_EQ(node.customPropertiesHash, sheet->GetHash());
        // The renderer and the node each hold one reference, which is what forces the next write
        // onto a copy.
        EXPECT_EQ(sheet->GetRefCount(), 2);
        // A write while the node holds the sheet goes to a copy.
        r->GetCustomProperties().SetFloat(FastPropertyName(5), 3.0f, 0);
        EXPECT_NE(r->GetCustomPropertiesPeek(), sheet);
        EXPECT_EQ(node.customProperties, sheet);

        const RenderNode& other = Flatten(queue, loose);
        EXPECT_EQ(other.rendererInstanceID, 0);
        EXPECT_EQ(other.lodMask, 0);
        EXPECT_EQ(other.layer, 9);
        EXPECT_EQ(other.customProperties, nullptr);
        EXPECT_EQ(other.renderer, static_cast<BaseRenderer*>(&loose));
    }
}

// The cleanup callback is a plain function pointer and can't carry state, so the indices are
// gathered in a global that the test clears first.
std::vector<uint32_t> g_CleanedNodes;
void RecordCleanup(RenderNodeQueue&, uint32_t nodeIndex)
{
    g_CleanedNodes.push_back(nodeIndex);
}

TEST_F(RenderNodeTest, TheQueueRunsCleanupsAndRefusesToMoveNodesWhileJobsHoldThem)
{
    g_CleanedNodes.clear();
    {
        RenderNodeQueue queue(kMemTempAlloc);
        for (int i = 0; i < 3; ++i)
            queue.AddNode()->cleanupCallback = i == 1 ? nullptr : &RecordCleanup;
        queue.SetJobsHoldNodes(true);
        LogCapture log;
        // Either call could reallocate the array under a running job, so each is refused with one
        // logged message, two in total. The refused add also leaves the size at 3.
        EXPECT_EQ(queue.AddNode(), nullptr);
        EXPECT_FALSE(queue.Reserve(queue.capacity() + 1));
        EXPECT_EQ(log.CountContaining("preparation jobs write the node array"), 2u);
        EXPECT_TRUE(queue.Reserve(1)) << "a reservation that fits moves nothing";
        queue.SetJobsHoldNodes(false);
        EXPECT_EQ(queue.size(), 3u);
    }
    // Node 1 had a null callback and is skipped; the others run in index order, at the latest when
    // the queue is destroyed.
    EXPECT_EQ(g_CleanedNodes, (std::vector<uint32_t>{0, 2}));
}

// A fade applies only when the renderer is in one of at most two current levels. The finer of two
// takes the fade as it is and the coarser takes its complement, 1 - 0.3 = 0.7. A lone level gives
// the negated fade, and the results for two levels stay off 0, 0.5 and 1.
TEST(RenderNodeLODFade, FadeFollowsTheGroupsCurrentLevels)
{
    struct Case
    {
        uint8_t rendererMask;
        uint8_t groupMask;
        float fade;
        float expected;
    };
    const Case cases[] = {
        {0b001, 0b001, 0.3f, -0.3f},  // one level shown: cross-fading out of it
        {0b001, 0b001, -1.0f, 0.0f},  // one level, no fade
        {0b001, 0b011, 0.3f, 0.3f},   // the finer of two levels
        {0b010, 0b011, 0.3f, 0.7f},   // the coarser of two
        {0b001, 0b011, 0.0f, 0.001f}, // clamped inside the lower half
        {0b001, 0b011, 0.5f, 0.499f},
        {0b001, 0b011, 0.51f, 0.51f}, // upper half
        {0b001, 0b011, 1.0f, 0.999f},
        {0b011, 0b011, 0.3f, 0.0f},   // listed by both levels: no fade
        {0b001, 0b111, 0.3f, 0.0f},   // three levels
        {0b001, 0b000, 0.3f, 0.0f},
    };
    // The masks are cast to int because a uint8_t would be streamed as a character.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CalculateLODFade(c.rendererMask, c.groupMask, c.fade), c.expected)
            << int(c.rendererMask) << " " << int(c.groupMask) << " " << c.fade;
}
} // namespace
