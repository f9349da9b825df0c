/*
 * Exercises a renderer through its public calls and checks what reaches the structures around it:
 * the scene's packed entry array, the transform handler table, the render node queue and the
 * stored byte form. Transform tests register a handler, create renderers, then let the table
 * update them; the handler is a plain function, so it reports back through a global log that the
 * fixture installs per test. Storage tests write a renderer, sometimes alter the bytes or layout,
 * and read the result into a second renderer whose starting values would reveal a field wrongly
 * kept or lost.
 */
#include "Runtime/Camera/Renderer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace RendererTest;

namespace
{
// What RecordHandler saw, as three parallel lists: entry i of each one belongs to the same
// reported transform.
struct HandlerLog
{
    std::mutex mutex;
    std::vector<Transform*> transforms;
    std::vector<int32_t> frames;
    std::vector<AABB*> bounds;
};
// Handlers are bare function pointers and their job data has no slot for a test object, so the log
// is reached through this pointer. It is set only between the fixture's SetUp and TearDown.
HandlerLog* g_Log = nullptr;

void RecordHandler(void* jobData, unsigned, const TransformAccess* transforms, const uint64_t*, uint32_t count)
{
    const RendererTransformJobData& data = *static_cast<RendererTransformJobData*>(jobData);
    // Held over the whole loop, so that if batches arrive on several threads the three lists still
    // grow in step.
    std::lock_guard<std::mutex> lock(g_Log->mutex);
    for (uint32_t i = 0; i < count; ++i)
    {
        // A TransformAccess names a transform by hierarchy and index; the hierarchy's object table
        // turns that back into the Transform pointer the tests compare.
        g_Log->transforms.push_back(transforms[i].hierarchy->transformObjects[transforms[i].index]);
        g_Log->frames.push_back(data.frame);
        g_Log->bounds.push_back(data.sceneBounds);
    }
}
// Does nothing on purpose: only its address matters, because a handler different from
// RecordHandler must get a transform system of its own.
void OtherHandler(void*, unsigned, const TransformAccess*, const uint64_t*, uint32_t)
{
}

class RendererTest : public RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        g_Log = &m_Log;
    }
    void TearDown() override
    {
        // The base teardown runs while g_Log is still set, so a handler called during it would
        // still find a log to write to.
        RendererFixture::TearDown();
        g_Log = nullptr;
    }
    HandlerLog m_Log;
};

TEST_F(RendererTest, ConstructionSetsTypeFlagsAndNoSceneHandle)
{
    TestRenderer* r = Make<TestRenderer>(ClassType::MeshRenderer);
    EXPECT_EQ(r->GetRendererType(), kRendererMesh);
    EXPECT_EQ(r->GetMotionVectors(), 1u);
    EXPECT_EQ(r->GetReflectionProbeUsage(), 1u);
    EXPECT_EQ(r->GetLightProbeUsage(), 1u);
    EXPECT_EQ(r->GetCastShadows(), 1u);
    EXPECT_TRUE(r->GetReceiveShadows());
    EXPECT_TRUE(r->GetDynamicOccludee());
    EXPECT_EQ(r->GetSceneHandle(), -1);
    // Order 0 and layer 0 are each offset by 32768, which gives 0x8000 in both halves of the key.
    EXPECT_EQ(r->GetSortingKey(), 0x80008000u);
    // The qualified call picks the BaseRenderer version, which takes no argument, unlike the one
    // reached through ISortingGroupRenderer in the sorting group test.
    EXPECT_EQ(r->BaseRenderer::GetSortingGroupIndex(), kInvalidSortingGroupIndex);
    EXPECT_TRUE(r->SupportsEnabled());
    EXPECT_STREQ(GetRendererTypeName(6), "TrailRenderer");
    EXPECT_STREQ(GetRendererTypeName(2), "SkinnedMeshRenderer");
    EXPECT_STREQ(GetRendererTypeName(12), "Unknown");
}

TEST_F(RendererTest, SceneMembershipFollowsEnabledActiveAndRenderable)
{
    GameObject* a = MakeGameObject("a");
    GameObject* b = MakeGameObject("b");
    TestRenderer* ra = AddRenderer(*a);
    TestRenderer* rb = AddRenderer(*b);
    EXPECT_EQ(ra->GetSceneHandle(), 0);
    EXPECT_EQ(rb->GetSceneHandle(), 1);
    // -1 means that no transform handler has stamped this renderer yet; StampHandler below relies
    // on the same value.
    EXPECT_EQ(ra->GetTransformFrame(), -1);
    EXPECT_EQ(m_Scene.GetEntry(1).renderer, static_cast<BaseRenderer*>(rb));

    // Leaving moves the last entry into the freed slot and tells its renderer.
    ra->SetEnabled(false);
    EXPECT_EQ(ra->GetSceneHandle(), -1);
    EXPECT_EQ(rb->GetSceneHandle(), 0);
    EXPECT_EQ(m_Scene.GetRendererCount(), 1u);
    EXPECT_EQ(m_Scene.GetEntry(0).renderer, static_cast<BaseRenderer*>(rb));

    b->Deactivate(0);
    EXPECT_FALSE(rb->IsInScene());
    b->Activate();
    EXPECT_TRUE(rb->IsInScene());
    rb->SetRenderable(false);
    EXPECT_FALSE(rb->IsInScene());
    ra->SetEnabled(true);
    EXPECT_EQ(ra->GetSceneHandle(), 0);
    // The sequence is a added, b added, a disabled, b deactivated, b activated, b not renderable,
    // a enabled. When b moves from slot 1 to slot 0 there is no entry, so a change of handle
    // inside the scene does not count as leaving and entering.
    EXPECT_EQ((std::vector<std::string>{"added 0", "added 1", "removed -1", "removed -1", "added 0", "removed -1", "added 0"}),
        g_RendererHooks);
    EXPECT_EQ(m_Scene.RemoveRenderer(5), nullptr); // "Invalid SceneHandle"
}

TEST_F(RendererTest, TransformHandlerSeesMovedRenderersWithTheFrameStamp)
{
    ASSERT_TRUE(m_Table.RegisterRendererTransformHandler(kRendererMesh, &RecordHandler, nullptr, nullptr, nullptr));
    const int system = m_Table.GetTransformSystem(kRendererMesh);
    ASSERT_NE(system, -1);
    EXPECT_STREQ(m_Dispatch.GetSystemName(system), "MeshRenderer");
    // The same handler and callbacks for another type share the system.
    ASSERT_TRUE(m_Table.RegisterRendererTransformHandler(kRendererSprite, &RecordHandler, nullptr, nullptr, nullptr));
    EXPECT_EQ(m_Table.GetTransformSystem(kRendererSprite), system);
    // The system belongs to the mesh entry, which registered it first; the sprite entry only
    // borrows it.
    EXPECT_FALSE(m_Table.GetEntry(kRendererSprite).ownsSystem);
    ASSERT_TRUE(m_Table.RegisterRendererTransformHandler(kRendererTrail, &OtherHandler, nullptr, nullptr, nullptr));
    EXPECT_NE(m_Table.GetTransformSystem(kRendererTrail), system);

    GameObject* a = MakeGameObject("a");
    GameObject* b = MakeGameObject("b");
    AddRenderer(*a);
    AddRenderer(*b);
    // Entering marks the transform changed.
    m_Table.AdvanceTransformFrame();
    m_Table.UpdateRendererTransforms(m_Scene);
    EXPECT_EQ(m_Log.transforms.size(), 2u);
    // One AdvanceTransformFrame call has been made, so both renderers carry stamp 1.
    EXPECT_EQ(m_Log.frames, (std::vector<int32_t>{1, 1}));
    // The job data hands over the scene's own bounds array rather than a copy, so a handler can
    // write bounds straight into the scene.
    EXPECT_EQ(m_Log.bounds[0], m_Scene.GetBoundsArray());

    // Nothing moved: nothing reported. A move reports that renderer only.
    m_Log.transforms.clear();
    m_Table.UpdateRendererTransforms(m_Scene);
    EXPECT_TRUE(m_Log.transforms.empty());
    b->QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    m_Table.UpdateRendererTransforms(m_Scene);
    EXPECT_EQ(m_Log.transforms, (std::vector<Transform*>{b->QueryTransform()}));
}

TEST_F(RendererTest, SingleUpdateRunsOnlyForAPendingChange)
{
    ASSERT_TRUE(m_Table.RegisterRendererTransformHandler(kRendererMesh, &RecordHandler, nullptr, nullptr, nullptr));
    GameObject* a = MakeGameObject("a");
    TestRenderer* r = AddRenderer(*a);
    // Entering the scene left a change pending, so this first call runs the handler at once; the
    // second call finds nothing pending and must not run it again.
    r->GetTransformInfo();
    EXPECT_EQ(m_Log.transforms.size(), 1u);
    r->GetTransformInfo();
    EXPECT_EQ(m_Log.transforms.size(), 1u);
    a->QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    r->GetTransformInfo();
    EXPECT_EQ(m_Log.transforms.size(), 2u);
    // The single update consumed the change; the batch does not repeat it.
    m_Table.UpdateRendererTransforms(m_Scene);
    EXPECT_EQ(m_Log.transforms.size(), 2u);
}

TEST_F(RendererTest, SortingGroupSeamAndSortingKey)
{
    GameObject* a = MakeGameObject("a");
    TestRenderer* r = AddRenderer(*a);
    ISortingGroupRenderer& seam = *r;
    seam.SetSortingGroupIndex(0, 7);
    // The group index occupies the bits from 44 upwards, so the shift alone recovers the 7 without
    // a mask.
    EXPECT_EQ(r->GetSortingData() >> 44, 7u);
    EXPECT_EQ(seam.GetSortingGroupGameObject(), a);
    SortingGroupRegistry::ClearRendererSortingGroups(seam);
    EXPECT_EQ(seam.GetSortingGroupIndex(0), kInvalidSortingGroupIndex);
    r->SetSortingOrder(-1);
    r->SetSortingLayer(2);
    // Layer 2 becomes 32770 in the high half and order -1 becomes 32767 in the low half, which
    // makes 0x80027FFF.
    EXPECT_EQ(r->GetSortingKey(), ((2u + 32768u) << 16) | (32767u));
}

TEST_F(RendererTest, AddAsRenderNodeFlattensTheRenderer)
{
    GameObject* a = MakeGameObject("a");
    a->SetLayer(5);
    TestRenderer* r = AddRenderer(*a);
    r->SetMaterialCount(2);
    r->SetMaterial(42, 1);
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeContext context;
    context.lodFade = 0.5f;
    // AddAsRenderNode fills a node that the queue already holds and does not create one. On the
    // empty queue it returns -1; after AddNode it returns the index it filled, 0.
    EXPECT_EQ(r->AddAsRenderNode(queue, context), -1) << "no node at the index";
    ASSERT_NE(queue.AddNode(), nullptr);
    EXPECT_EQ(r->AddAsRenderNode(queue, context), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.layer, 5);
    EXPECT_EQ(node.materialCount, 2);
    EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(r));
    EXPECT_EQ(node.rendererFlags, r->GetRendererFlags());
    EXPECT_EQ(node.lodFade, 0.5f);
    EXPECT_EQ(r->GetMaterial(1), 42);
    // A slot past the material count reads as 0, the same as an empty slot, and not as an error.
    EXPECT_EQ(r->GetMaterial(2), 0);
}
} // namespace

namespace
{
struct RendererTypeName
{
    static constexpr const char* kTypeName = "MeshRenderer";
};

TEST_F(RendererTest, StoredFormKeepsSettingsMaterialsAndSorting)
{
    TestRenderer* r = Make<TestRenderer>(ClassType::MeshRenderer);
    // The values set here differ from the constructor's defaults (1, true, 1, 1 for the four
    // settings), so a field lost on the way would show up as its default. Reflection probe usage
    // is left alone to check that a default survives too.
    r->SetCastShadows(2);
    r->SetReceiveShadows(false);
    r->SetMotionVectors(2);
    r->SetLightProbeUsage(3);
    r->SetMaterialCount(2);
    r->SetMaterial(11, 0);
    r->SetMaterial(12, 1);
    r->SetSortingOrder(-5);
    ObjectTransferVia<RendererTypeName> via{r};
    StoredObject stored = Store(via);
    // The order matters as much as the names: a plain binary read, as in the golden bytes test,
    // takes the fields one after another with no names to match them by.
    const char* const order[] = {"m_GameObject", "m_Enabled", "m_CastShadows", "m_ReceiveShadows", "m_DynamicOccludee",
        "m_MotionVectors", "m_LightProbeUsage", "m_ReflectionProbeUsage", "m_LightmapIndex", "m_LightmapIndexDynamic",
        "m_LightmapTilingOffset", "m_LightmapTilingOffsetDynamic", "m_Materials", "m_StaticBatchInfo", "m_StaticBatchRoot",
        "m_ProbeAnchor", "m_LightProbeVolumeOverride", "m_SortingLayerID", "m_SortingLayer", "m_SortingOrder"};
    TypeTreeCursor field = stored.tree.Root().Children();
    for (const char* name : order)
    {
        // Stops the test when the tree has fewer fields than the list, before a null cursor is
        // asked for its name.
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.Next();
    }
    EXPECT_STREQ(stored.tree.Root().FindChild("m_StaticBatchInfo").Type(), "StaticBatchInfo");

    TestRenderer* read = Make<TestRenderer>(ClassType::MeshRenderer);
    ObjectTransferVia<RendererTypeName> readVia{read};
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_EQ(read->GetCastShadows(), 2u);
    EXPECT_FALSE(read->GetReceiveShadows());
    EXPECT_EQ(read->GetMotionVectors(), 2u);
    EXPECT_EQ(read->GetLightProbeUsage(), 3u);
    EXPECT_EQ(read->GetReflectionProbeUsage(), 1u);
    EXPECT_EQ(read->GetMaterialCount(), 2);
    EXPECT_EQ(read->GetMaterial(1), 12);
    EXPECT_EQ(read->GetSortingOrder(), -5);
    EXPECT_EQ(read->GetRendererType(), kRendererMesh) << "the type bits are not stored";
}

// Motion-vector bookkeeping as every handler does it: the first update copies the new matrix
// into the previous one; a later frame moves the old matrix there.
void StampHandler(void* jobData, unsigned, const TransformAccess* transforms, const uint64_t*, uint32_t count)
{
    const int32_t frame = static_cast<RendererTransformJobData*>(jobData)->frame;
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i].hierarchy->transformObjects[transforms[i].index];
        Renderer& r = *static_cast<Renderer*>(t->GetGameObject()->QueryComponentByType(ClassType::Renderer));
        RendererTransformInfo& info = r.GetTransformInfoInternal();
        // Only the first update in a frame may touch the previous matrix. Without this check a
        // second move in the same frame would put this frame's matrix there and lose the last
        // frame's.
        if (r.GetTransformFrame() != frame)
        {
            // With stamp -1 there is no earlier matrix, so previous equals current and the object
            // shows no motion. Otherwise, after a move from x = 1 to x = 2, info.worldMatrix still
            // holds x = 1 and that becomes the previous one. This has to run before the stamp and
            // worldMatrix are overwritten below.
            info.prevWorldMatrix = r.GetTransformFrame() == -1 ? t->GetLocalToWorldMatrix() : info.worldMatrix;
            r.SetTransformFrame(frame);
        }
        info.worldMatrix = t->GetLocalToWorldMatrix();
    }
}

TEST_F(RendererTest, UnmovedRenderersGetTheirPreviousFrameDataWhenTheFrameAdvances)
{
    ASSERT_TRUE(m_Table.RegisterRendererTransformHandler(kRendererMesh, &StampHandler, nullptr, nullptr, nullptr));
    GameObject* a = MakeGameObject("a");
    TestRenderer* r = AddRenderer(*a);
    a->QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    m_Table.UpdateRendererTransforms(m_Scene);
    // The first update finds stamp -1, so the previous matrix is the current position and not the
    // origin.
    EXPECT_EQ(r->GetTransformInfoInternal().prevWorldMatrix.GetPosition(), Vector3f(1, 0, 0));
    m_Table.AdvanceTransformFrame();
    a->QueryTransform()->SetLocalPosition(Vector3f(2, 0, 0));
    m_Table.UpdateRendererTransforms(m_Scene);
    EXPECT_EQ(r->GetTransformInfoInternal().prevWorldMatrix.GetPosition(), Vector3f(1, 0, 0));
    EXPECT_EQ(r->GetTransformInfoInternal().worldMatrix.GetPosition(), Vector3f(2, 0, 0));
    // Not moved in the next frame: the table copies world into previous.
    m_Table.AdvanceTransformFrame();
    m_Table.UpdateRendererTransforms(m_Scene);
    // The handler is not called for an unmoved renderer, so its previous position would stay at x
    // = 1 and it would seem to move for ever if the table did not bring it up to 2.
    EXPECT_EQ(r->GetTransformInfoInternal().prevWorldMatrix.GetPosition(), Vector3f(2, 0, 0));
}
} // namespace

namespace
{
// A stored renderer of an older layout: the sorting order stored wide, nothing else.
struct WideSortingOrder
{
    int32_t order = 0;
    static const char* GetTypeString() { return "MeshRenderer"; }
    template <class T>
    void Transfer(T& t)
    {
        // The name has to match the renderer's own field, as the checked read pairs stored fields
        // with it by name and converts the wider type.
        t.Transfer(order, "m_SortingOrder");
    }
};

TEST_F(RendererTest, CheckedReadKeepsFieldsTheDataLacksAndClampsAWideSortingOrder)
{
    struct Case
    {
        int32_t stored;
        int16_t read;
    };
    // Clamping is told apart from cutting off the high bits: 70000 cut to 16 bits would give 4464,
    // and -70000 would give -4464. The third case fits and must pass unchanged.
    for (const Case& c : {Case{70000, 32767}, Case{-70000, -32768}, Case{-12, -12}})
    {
        WideSortingOrder old;
        old.order = c.stored;
        StoredObject stored = Store(old);
        TestRenderer* r = Make<TestRenderer>(ClassType::MeshRenderer);
        // Set before the read, so that a list cleared or resized for want of stored data would be
        // noticed.
        r->SetMaterialCount(2);
        r->SetMaterial(31, 1);
        ObjectTransferVia<RendererTypeName> via{r};
        CheckedRead(stored.tree, stored.bytes, via);
        EXPECT_EQ(r->GetSortingOrder(), c.read) << c.stored;
        EXPECT_EQ(r->GetMaterialCount(), 2) << "no m_Materials in the data: the list stays";
        EXPECT_EQ(r->GetMaterial(1), 31);
    }
}

TEST_F(RendererTest, AMaterialCountPastTheDataIsReportedAndReadsNoMaterials)
{
    TestRenderer* r = Make<TestRenderer>(ClassType::MeshRenderer);
    r->SetMaterialCount(7);
    ObjectTransferVia<RendererTypeName> via{r};
    StoredObject stored = Store(via);
    // The count is followed by seven empty references (a 4-byte file id and an 8-byte path id).
    std::vector<uint8_t> pattern(4 + 7 * 12, 0);
    // The count is little-endian, so 7 goes in the first byte. The full 88-byte pattern, 4 for the
    // count and 84 for the references, is searched for so that a stray 7 elsewhere is not taken
    // for the count.
    pattern[0] = 7;
    auto at = std::search(stored.bytes.begin(), stored.bytes.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, stored.bytes.end());
    // 268435456 references of 12 bytes would need over 3 GB, far more than the stored bytes hold,
    // so the reader has to compare the count with the data left before it trusts it.
    const int32_t huge = 0x10000000;
    // Copied bytewise because the count's place in the byte vector need not be aligned for an
    // int32_t.
    std::memcpy(&*at, &huge, 4);

    TestRenderer* read = Make<TestRenderer>(ClassType::MeshRenderer);
    // Starts at 3 so that the final 0 proves the list was emptied. This differs from a missing
    // field, which leaves the list as it was.
    read->SetMaterialCount(3);
    ObjectTransferVia<RendererTypeName> readVia{read};
    LogCapture log;
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_GE(log.Entries().size(), 1u);
    EXPECT_EQ(read->GetMaterialCount(), 0);
}

TEST_F(RendererTest, MaterialSlotsSubsetsAndInstances)
{
    TestRenderer* r = MakeRendererObject("r");
    r->SetMaterialCount(4);
    StaticBatchInfo batch;
    batch.firstSubMesh = 3;
    batch.subMeshCount = 4;
    r->SetStaticBatchInfo(batch);
    r->SetMaterialCount(2);
    EXPECT_EQ(r->GetStaticBatchInfo().subMeshCount, 2) << "follows the material count down";
    // The subset is the first submesh plus the slot, with the slot held to the last submesh of the
    // batch. With first 3 and count 2, slot 1 gives 4, and slot 5 is held to 1 and gives 4 as
    // well.
    for (const std::pair<int, int>& c : std::vector<std::pair<int, int>>{{0, 3}, {1, 4}, {5, 4}})
        EXPECT_EQ(r->GetSubsetIndex(c.first), c.second) << c.first;
    r->ClearStaticBatchInfo();
    // Without batch information the slot is returned as it is, with no upper limit.
    EXPECT_EQ(r->GetSubsetIndex(5), 5);

    // A renderer's own copy of a material goes into the slot (the list grows to hold it) and is
    // reused afterwards.
    EXPECT_EQ(r->GetMaterialInstance(-1, false), nullptr);
    Material* copy = r->GetMaterialInstance(3, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(r->GetMaterialCount(), 4);
    // The slot stores the copy's instance ID, not a pointer; the owner ID on the copy is the link
    // back to this renderer.
    EXPECT_EQ(r->GetMaterial(3), copy->GetInstanceID());
    EXPECT_EQ(copy->GetOwnerRendererID(), r->GetInstanceID());
    // A slot without a material copies the engine's "Standard" material (named after its shader).
    EXPECT_EQ(std::string(copy->GetName()), std::string(Material::GetStandardMaterial()->GetName()) + " (Instance)");
    EXPECT_EQ(r->GetMaterialInstance(3, false), copy);
    DeleteObjectInternal(copy);
}

// Adding 32768 maps the signed 16-bit range onto 0 to 65535, so comparing keys as unsigned
// integers sorts by layer first and by order within a layer. The checks run at compile time, and
// the two extreme cases show that neither half spills into the other.
TEST(RendererSortingKey, OrderInTheLowHalfLayerInTheHigh)
{
    static_assert(MakeRendererSortingKey(0, 0) == 0x80008000u);
    static_assert(MakeRendererSortingKey(-1, 0) == 0x80007FFFu);
    static_assert(MakeRendererSortingKey(5, 3) == ((3u + 32768u) << 16 | (5u + 32768u)));
    static_assert(MakeRendererSortingKey(-32768, -32768) == 0u);
    static_assert(MakeRendererSortingKey(32767, 32767) == 0xFFFFFFFFu);
}

TEST_F(RendererTest, TheSceneEntryFollowsTheLayerShadowsAndTheOnWillRenderObjectHandlers)
{
    GameObject* go = MakeGameObject("go");
    ObjectModelTest::RecordingComponent* handler = AddRecording(*go, "handler");
    TestRenderer* r = AddRenderer(*go);
    // Looks up the handle and the entry on each call, so the checks read the scene's present state
    // and not an earlier copy.
    auto flags = [&] { return m_Scene.GetEntry(r->GetSceneHandle()).cullingFlags; };
    EXPECT_EQ(flags() & RendererSceneEntry::kWillRenderObjectBit, 0u);
    // The shadow mode takes the topmost bits of the flags, so shifting is enough to isolate it.
    EXPECT_EQ(flags() >> RendererSceneEntry::kCastShadowsShift, 1u);
    handler->supported = 1u << (kWillRenderObject.messageID % 32);
    // Changing the component's mask has no effect by itself; this call makes the game object
    // gather the masks again, and the renderer then updates its scene entry.
    go->UpdateSupportedMessages();
    EXPECT_NE(flags() & RendererSceneEntry::kWillRenderObjectBit, 0u);
    handler->supported = 0;
    go->UpdateSupportedMessages();
    EXPECT_EQ(flags() & RendererSceneEntry::kWillRenderObjectBit, 0u);

    go->SetLayer(12);
    // The layer arrives through SetLayer alone, while the shadow mode below is checked after an
    // explicit RefreshSceneState.
    EXPECT_EQ(m_Scene.GetEntry(r->GetSceneHandle()).layer, 12);
    r->SetCastShadows(2);
    r->RefreshSceneState();
    EXPECT_EQ(flags() >> RendererSceneEntry::kCastShadowsShift, 2u);
}

TEST_F(RendererTest, StaticallyBatchedRenderersWithoutARootDrawWithTheIdentityTransform)
{
    Renderer::PostInitializeClass();
    Transform* identity = Renderer::GetIdentityTransform();
    ASSERT_NE(identity, nullptr);
    EXPECT_STREQ(identity->GetGameObject()->GetName(), "InternalIdentityTransform");
    EXPECT_EQ(identity->GetGameObject()->GetHideFlags(), 125u);
    TestRenderer* r = MakeRendererObject("r");
    EXPECT_EQ(r->GetTransformForRendering(), r->GetGameObject()->QueryTransform());
    StaticBatchInfo batch;
    // One submesh is enough to count as statically batched, and no batch root is set, so the
    // renderer falls back to the shared identity transform.
    batch.subMeshCount = 1;
    r->SetStaticBatchInfo(batch);
    EXPECT_EQ(r->GetTransformForRendering(), identity);
    DeleteObjectInternal(identity->GetGameObject());
}
} // namespace

namespace
{
TEST_F(RendererTest, GoldenStoredBytesReadAndWriteBack)
{
    StoredBytes golden;
    golden.Reference(0);                                                     // m_GameObject
    golden.Put<uint8_t>(1).Put<uint8_t>(2).Put<uint8_t>(0).Put<uint8_t>(1); // enabled, shadows, receive, occludee
    // These seven bytes end at offset 19, and Align pads to 20 before the 16-bit values start.
    golden.Put<uint8_t>(2).Put<uint8_t>(3).Put<uint8_t>(1).Align();         // motion vectors, probe usages
    golden.Put<uint16_t>(0x1234).Put<uint16_t>(0xFFFF);                      // lightmap indices
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f})
        golden.Put(f); // the two tiling offsets
    golden.Put<int32_t>(2).Reference(0).Reference(0).Align(); // m_Materials
    golden.Put<uint16_t>(1).Put<uint16_t>(2);                 // m_StaticBatchInfo
    golden.Reference(0).Reference(0).Reference(0).Align();    // batch root, probe anchor, volume override
    golden.Put<int32_t>(0x01020304).Put<int16_t>(-2).Put<int16_t>(300).Align();
    // In order: 12 for the game object, 8 for settings with padding, 4 for lightmap indices, 32
    // for tiling, 28 for materials, 4 for batch information, 36 for three references and 8 for
    // sorting.
    ASSERT_EQ(golden.bytes.size(), 132u);

    TestRenderer* r = Make<TestRenderer>(ClassType::MeshRenderer);
    ObjectTransferVia<RendererTypeName> via{r};
    // The returned size shows that the read used up the record exactly, with nothing left over.
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(golden.bytes, via), golden.bytes.size());
    EXPECT_EQ(r->GetCastShadows(), 2u);
    EXPECT_FALSE(r->GetReceiveShadows());
    EXPECT_EQ(r->GetLightProbeUsage(), 3u);
    EXPECT_EQ(r->GetMaterialCount(), 2);
    EXPECT_EQ(r->GetStaticBatchInfo().firstSubMesh, 1);
    EXPECT_EQ(r->GetSortingLayerID(), 0x01020304);
    EXPECT_EQ(r->GetSortingLayer(), -2);
    EXPECT_EQ(r->GetSortingOrder(), 300);
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNode& node = *queue.AddNode();
    // The lightmap values are checked through a flattened node; the w of 8 is the last of the
    // eight floats, so it also confirms the order of the two tiling offsets.
    r->FlattenBasicData(node, 0.0f);
    EXPECT_EQ(node.lightmapIndex, 0x1234);
    EXPECT_EQ(node.realtimeLightmapScaleOffset.w, 8.0f);
    EXPECT_EQ(WriteBytes(via), golden.bytes);
}

TEST_F(RendererTest, ACullSceneChangeReachesTheSceneEntry)
{
    TestRenderer* r = MakeRendererObject("r");
    RendererSceneEntry& entry = m_Scene.GetEntry(r->GetSceneHandle());
    // Plants a value unrelated to the game object's mask, so that the match at the end has to come
    // from handling the message.
    entry.cullScene = 12345;
    MessageData data;
    r->GetGameObject()->SendMessageAny(kCullSceneChanged, data);
    EXPECT_EQ(entry.cullScene, static_cast<int64_t>(r->GetGameObject()->GetCullSceneMask()));
}
} // namespace
