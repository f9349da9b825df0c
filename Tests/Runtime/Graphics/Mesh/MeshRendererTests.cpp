// MeshFilter and MeshRenderer on one game object: the filter hands its mesh to the renderer (now,
// or when a renderer is added later) and tells the game object; removing the filter clears the
// renderer's mesh; mesh messages keep the renderer's bounds; static-batch ranges give unions of
// submesh bounds, clamped to the mesh; the stored form reads "m_LodMesh" as "m_Mesh". Cameras
// flatten renderers into nodes holding references on the mesh's data (jobs leave renderers with
// pending uploads to the main thread); a node draws its submesh through Mesh::GetSubMeshDrawInfo;
// the transform handler keeps matrices and bounds, from the static batch root when batched; nodes
// that may batch reach the device as dynamic batches.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderData.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace MeshRendererTestsDetail
{
// A file-level counter, since CountFilterChanged is a plain function registered with no user data.
// SetUp zeroes it after the callbacks are resolved, so each test starts from 0.
int g_FilterChanged = 0;
void CountFilterChanged(Object*, int, MessageData&)
{
    ++g_FilterChanged;
}

// Runs real MeshFilter and MeshRenderer code inside the renderer fixture. For the length of one
// test it swaps process-wide state: the two class factories, the ids of four messages, the message
// handler's setup and the current graphics device.
class MeshRendererTest : public RendererTest::RendererFixture
{
public:
    void SetUp() override
    {
        // The base setup comes first because it binds its own factories and registry entries; the
        // lines below then replace or extend them.
        RendererFixture::SetUp();
        // The fixture binds both rows to its recording classes; the live records get the real
        // factories for this test (put back in TearDown).
        m_SavedFilterFactory = ClassType::MeshFilter.factory;
        m_SavedRendererFactory = ClassType::MeshRenderer.factory;
        ClassType::MeshFilter.factory = &MeshFilter::Produce;
        ClassType::MeshRenderer.factory = &MeshRenderer::Produce;
        // The mesh and filter messages join the fixture's registry; the handlers are set up again.
        MessageHandler& handler = GetMessageHandler();
        // The handler is cleaned up before the registry grows and initialized only when the four
        // messages are in it.
        handler.Cleanup();
        for (int i = 0; i < kCount; ++i)
        {
            // The id is read before the message joins the registry, so m_Saved holds the value
            // from outside this fixture, which TearDown writes back.
            m_Saved[i] = kMessages[i]->messageID;
            m_Registry.Add(kMessages[i]);
        }
        // Order matters from here: Initialize takes the completed registry, the three classes are
        // initialized on top of it, the counting callback is registered, and ResolveCallbacks runs
        // last so that it covers every registration above it.
        handler.Initialize(&ClassType::Object, &m_Registry);
        Renderer::InitializeClass();
        MeshFilter::InitializeClass();
        MeshRenderer::InitializeClass();
        // Every game object here has a transform: it counts what the game object is told.
        handler.RegisterMessageCallback(&ClassType::Transform, kMeshFilterChanged, &CountFilterChanged, nullptr);
        handler.ResolveCallbacks();
        g_FilterChanged = 0;
        // SetGfxDevice returns the device it replaces, which is kept for TearDown. The recording
        // device is a member of the fixture, so it outlives everything a test body draws or
        // uploads.
        m_PreviousDevice = SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The class cleanup and the base teardown both run while the recording device is still
        // current; only then does the previous device come back.
        MeshRenderer::CleanupClass();
        RendererFixture::TearDown();
        SetGfxDevice(m_PreviousDevice);
        ClassType::MeshFilter.factory = m_SavedFilterFactory;
        ClassType::MeshRenderer.factory = m_SavedRendererFactory;
        for (int i = 0; i < kCount; ++i)
            kMessages[i]->messageID = m_Saved[i];
    }

    // A mesh of three submeshes, each a triangle around x = 10 * index.
    Mesh* MakeMesh()
    {
        // Submesh s owns vertices 3s to 3s + 2 and spans x 10s to 10s + 2 and y 0 to 2. The whole
        // mesh therefore spans x 0 to 22, with centre 11 and extent 11, and many expected numbers
        // in the tests below come from this.
        Mesh* mesh = Make<Mesh>(ClassType::Mesh);
        Vector3f positions[9];
        for (int s = 0; s < 3; ++s)
        {
            positions[s * 3 + 0] = Vector3f(10.0f * s, 0, 0);
            positions[s * 3 + 1] = Vector3f(10.0f * s + 2, 0, 0);
            positions[s * 3 + 2] = Vector3f(10.0f * s, 2, 0);
        }
        mesh->SetVertices(positions, 9);
        // The submesh count is set before the loop, since SetIndices addresses a submesh by its
        // index.
        mesh->SetSubMeshCount(3, false);
        for (uint32_t s = 0; s < 3; ++s)
        {
            // Indices count from the start of the mesh's vertices, not of the submesh: submesh 2
            // gets 6, 7, 8. Three 16-bit indices take 6 bytes, so the submeshes' index data start
            // at bytes 0, 6 and 12.
            const uint16_t indices[] = {uint16_t(s * 3), uint16_t(s * 3 + 1), uint16_t(s * 3 + 2)};
            EXPECT_TRUE(mesh->SetIndices(indices, 3, true, s, kPrimitiveTriangles, 0));
        }
        // The mesh is returned without CreateMesh, so its upload is still pending. Tests that need
        // a ready mesh call CreateMesh themselves, and others rely on the pending state.
        mesh->RecalculateBounds();
        return mesh;
    }
    // Adds a component by its type record and returns it as T. The cast is unchecked, so T has to
    // be the class the record's factory produces.
    template <class T>
    T* Add(GameObject& go, const TypeRecord& type)
    {
        Component* c = AddComponentInternal(go, &type, nullptr, nullptr, nullptr);
        // The fixture is given the instance id and not the pointer, so the entry is still a plain
        // number after a test has destroyed the component itself, as the first test does with its
        // filter.
        m_Owned.push_back(c->GetInstanceID());
        return static_cast<T*>(c);
    }

    // Sizes both the message table and the saved ids; a message added to kMessages needs this
    // count raised with it.
    static constexpr int kCount = 4;
    // Pointers to the message objects themselves, because their messageID fields are saved,
    // changed for the test and written back in place.
    MessageIdentifier* const kMessages[kCount] = {&kDidModifyMesh, &kDidModifyMeshBounds, &kDidModifyMeshDelete, &kMeshFilterChanged};
    int m_Saved[kCount] = {};
    ObjectFactory m_SavedFilterFactory = nullptr;
    ObjectFactory m_SavedRendererFactory = nullptr;
    RecordingGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
};

TEST_F(MeshRendererTest, TheFilterFeedsTheRendererNowOrWhenItIsAddedLater)
{
    Mesh* mesh = MakeMesh();
    GameObject* go = MakeGameObject("statue");
    MeshFilter* filter = Add<MeshFilter>(*go, ClassType::MeshFilter);
    // Adding the filter may have sent messages of its own; from here on the count is that of
    // SetMesh alone.
    g_FilterChanged = 0;
    filter->SetMesh(mesh);
    EXPECT_EQ(g_FilterChanged, 1) << "sent without a renderer too";

    // The filter already has its mesh when the renderer arrives, so this covers the late path: the
    // renderer gets the mesh without another SetMesh call, and the game object is told a second
    // time.
    MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
    EXPECT_EQ(renderer->GetMeshInstanceID(), mesh->GetInstanceID()) << "through OnDidAddComponent";
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_EQ(g_FilterChanged, 2);
    // A copy of the bounds, compared with the mesh's own: centre and extent are both 11 in x.
    const AABB bounds = renderer->GetTransformInfoInternal().localBounds;
    EXPECT_EQ(bounds.m_Center.x, mesh->GetLocalAABB().m_Center.x);
    EXPECT_EQ(bounds.m_Extent.x, mesh->GetLocalAABB().m_Extent.x);

    // The mesh's bounds change: the renderer follows.
    mesh->SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    // The message is sent by hand after the bounds are set, so what is checked is the renderer's
    // answer to it. The next line reads z because 6 is the last component of the extent (4, 5, 6).
    mesh->NotifyUsers(kDidModifyMeshBounds);
    EXPECT_EQ(renderer->GetTransformInfoInternal().localBounds.m_Extent.z, 6.0f);

    // The filter goes: the renderer's mesh id and bounds are zero.
    DestroyObjectHighLevel(filter, true);
    // The filter pointer is dead from here on; only the renderer is looked at.
    EXPECT_EQ(renderer->GetMeshInstanceID(), 0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetTransformInfoInternal().localBounds.m_Extent.x, 0.0f);
    // The three messages are the one from SetMesh, the one from adding the renderer and the one
    // from removing the filter.
    EXPECT_EQ(g_FilterChanged, 3);
}

TEST_F(MeshRendererTest, ADeletedMeshDropsBothCachedMeshes)
{
    Mesh* mesh = MakeMesh();
    Mesh* streams = MakeMesh();
    GameObject* go = MakeGameObject("statue");
    MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
    // There is no filter on this game object: the mesh id is given to the renderer directly, so
    // nothing else can hand the mesh over again.
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    renderer->SetAdditionalVertexStreams(streams);
    ASSERT_EQ(renderer->GetCachedAdditionalMesh(), streams);
    // Only the message is sent and the mesh object stays alive, which is why its id can still be
    // compared below. The message comes from the main mesh alone, yet the cached streams mesh must
    // go too.
    mesh->NotifyUsers(kDidModifyMeshDelete);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetCachedAdditionalMesh(), nullptr);
    EXPECT_EQ(renderer->GetTransformInfoInternal().localBounds.m_Extent.y, 0.0f);
    EXPECT_EQ(renderer->GetMeshInstanceID(), mesh->GetInstanceID()) << "the id stays for a later assignment";
}

TEST_F(MeshRendererTest, StaticBatchRangesGiveUnionsOfSubmeshBoundsClampedToTheMesh)
{
    Mesh* mesh = MakeMesh();
    GameObject* go = MakeGameObject("batched");
    MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    // Expected x ranges follow from submesh s spanning 10s to 10s + 2. Range {1, 3} names
    // submeshes 1, 2 and 3; only 1 and 2 exist, so the union is 10 to 22. For {7, 2} the first
    // submesh is pulled back to 2 and nothing follows it, which leaves 20 to 22.
    const struct
    {
        uint16_t first, count;
        float minX, maxX;
    } cases[] = {
        {0, 0, 0, 22},  // not batched: the mesh's bounds
        {1, 1, 10, 12}, // one submesh
        {1, 2, 10, 22}, // 1 and 2
        {1, 3, 10, 22}, // past the end: clamped to the mesh's three
        {7, 2, 20, 22}, // a first submesh past the end: the last one
    };
    for (const auto& c : cases)
    {
        // One renderer serves all cases; each call replaces the range of the case before. The box
        // is computed afresh and returned, so no stored bounds are involved.
        renderer->SetStaticBatchInfo(StaticBatchInfo{c.first, c.count});
        const AABB box = renderer->ComputeLocalAABB();
        EXPECT_FLOAT_EQ(box.GetMin().x, c.minX) << c.first << " " << c.count;
        EXPECT_FLOAT_EQ(box.GetMax().x, c.maxX) << c.first << " " << c.count;
        // A count of zero means not batched, whatever the first submesh is, and then there is no
        // batch mesh id to report.
        EXPECT_EQ(renderer->GetStaticBatchMeshID(), c.count != 0 ? mesh->GetInstanceID() : 0);
    }
}

// A run of visible renderers as the preparation hands it to a type's flatten.
struct FlattenRun
{
    // Builds the context a flatten walk reads and keeps everything that context points to. Both
    // vectors get their final size here and never grow, so the data() pointers stay valid. The
    // context points into this object's own members, so a FlattenRun must be used in place and not
    // copied.
    explicit FlattenRun(const std::vector<BaseRenderer*>& renderers)
        : queue(kMemTempAlloc), entries(renderers.size()), visible(renderers.size())
    {
        count = static_cast<uint32_t>(renderers.size());
        uint32_t i = 0;
        for (BaseRenderer* r : renderers)
        {
            // The pointer may be null, which stands for a slot whose renderer is gone.
            entries[i].renderer = r;
            // Every entry is visible and in order, so a position in the walk, an entry index and
            // an index into the renderers passed in are the same number.
            visible[i] = static_cast<int32_t>(i);
            ++i;
        }
        // Space for one node per renderer is made before GetNodes is read, so the walk can write
        // through that pointer without the array moving. It is an upper limit: skipped renderers
        // leave slots at the end unwritten.
        queue.Reserve(count);
        queue.SetSize(count);
        context.nodes = queue.GetNodes();
        context.pageBuffer = &queue.GetLinearBuffer();
        context.sceneList = RendererCullData{entries.data(), nullptr, count};
        context.visibleIndices = visible.data();
        // The walk covers positions from context.position up to, but not including, this one; a
        // test may narrow the range and walk again.
        context.end = count;
        context.deferred = &deferred;
    }
    // Cuts off the slots the walk never wrote, whose contents are undefined. This body runs before
    // the members are destroyed, so the queue's cleanup releases references of written nodes only.
    // Code that adds a node by hand must raise writeIndex, or the node is dropped here without its
    // cleanup.
    ~FlattenRun() { queue.SetSize(context.writeIndex); }
    RenderNodeQueue queue;
    std::vector<RendererSceneEntry> entries;
    std::vector<int32_t> visible;
    uint32_t count = 0;
    dynamic_array<RenderNodeDeferredItem> deferred{kMemTempAlloc};
    RenderNodePrepareContext context;
};

TEST_F(MeshRendererTest, FlatteningGivesNodesThatHoldTheMeshUntilTheQueueGoes)
{
    Mesh* mesh = MakeMesh();
    mesh->CreateMesh();
    MeshRenderer* plain = Add<MeshRenderer>(*MakeGameObject("plain"), ClassType::MeshRenderer);
    plain->SetMeshInstanceID(mesh->GetInstanceID());
    MeshRenderer* noMesh = Add<MeshRenderer>(*MakeGameObject("empty"), ClassType::MeshRenderer);
    MeshRenderer* batched = Add<MeshRenderer>(*MakeGameObject("batched"), ClassType::MeshRenderer);
    batched->SetMeshInstanceID(mesh->GetInstanceID());
    batched->SetStaticBatchInfo(StaticBatchInfo{1, 2});
    batched->SetNodeFlagSwitch(true);
    // Baselines for the counts below. They are taken after CreateMesh and after the renderers have
    // their mesh, so any later difference comes from nodes.
    const int32_t dataRefs = mesh->GetSharedData().GetRefCount();
    const int32_t bufferRefs = mesh->GetMeshBuffersRecord().GetRefCount();
    {
        // The inner scope decides when the run, and with it the queue, is destroyed; the counts
        // after the closing brace are read with every node gone.
        FlattenRun run({plain, noMesh, batched});
        MeshRenderer::FlattenRenderNodes(run.context);
        ASSERT_EQ(run.context.writeIndex, 2u) << "no node without a mesh";
        // The position counts entries passed, the write index nodes written: the renderer without
        // a mesh moves the first to 3 and leaves the second at 2.
        EXPECT_EQ(run.context.position, 3);
        EXPECT_TRUE(run.deferred.empty());
        const RenderNode& a = run.queue.GetNode(0);
        const RenderNode& b = run.queue.GetNode(1);
        EXPECT_EQ(a.renderer, static_cast<BaseRenderer*>(plain));
        EXPECT_EQ(b.renderer, static_cast<BaseRenderer*>(batched));
        EXPECT_EQ(a.geometryID, static_cast<int32_t>(mesh->GetInternalMeshID()));
        EXPECT_EQ(a.batchingKey, DrawBatcher::kKeyMayBatch | DrawBatcher::kKeyInstancingKeywords) << "switch off, not batched";
        EXPECT_EQ(b.batchingKey, 0u) << "switch on, batched";
        EXPECT_EQ(a.drawCallback, &DrawMeshRenderNode);
        EXPECT_EQ(a.drawMultipleCallback, &DrawMeshRenderNodes);
        EXPECT_EQ(a.cleanupCallback, &CleanupMeshRenderNode);
        const MeshRenderData& record = *static_cast<const MeshRenderData*>(a.customData);
        EXPECT_EQ(record.rendererInstanceID, plain->GetInstanceID());
        EXPECT_EQ(record.meshData, &mesh->GetSharedData());
        EXPECT_EQ(record.additionalMeshData, nullptr);
        // Two nodes draw the mesh, and each holds one reference on the geometry record and one on
        // the buffer record.
        EXPECT_EQ(mesh->GetSharedData().GetRefCount(), dataRefs + 2);
        EXPECT_EQ(mesh->GetMeshBuffersRecord().GetRefCount(), bufferRefs + 2);

        // The single-renderer path: the same record, batching key left 0. The
        // queue first drops the slot the renderer without a mesh left unwritten.
        run.queue.SetSize(run.context.writeIndex);
        // The queue held two nodes, so the added one is node 2.
        ASSERT_NE(run.queue.AddNode(), nullptr);
        RenderNodeContext single;
        single.nodeIndex = static_cast<uint32_t>(run.queue.size() - 1);
        // Raised to 3 so that the destructor's SetSize keeps the node added by hand and its
        // references are released with the others.
        run.context.writeIndex = single.nodeIndex + 1;
        EXPECT_EQ(plain->AddAsRenderNode(run.queue, single), static_cast<int>(single.nodeIndex));
        EXPECT_EQ(run.queue.GetNode(single.nodeIndex).batchingKey, 0u);
        EXPECT_EQ(run.queue.GetNode(single.nodeIndex).cleanupCallback, &CleanupMeshRenderNode);
        // A renderer without a mesh answers -1. The same slot is passed again, and the count of
        // three on the next line shows that this call took no reference.
        EXPECT_EQ(noMesh->AddAsRenderNode(run.queue, single), -1);
        EXPECT_EQ(mesh->GetSharedData().GetRefCount(), dataRefs + 3);
    }
    // Back at the baseline: the two walked nodes and the single one have each given back exactly
    // what they took.
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), dataRefs) << "the queue's cleanup released every node's references";
    EXPECT_EQ(mesh->GetMeshBuffersRecord().GetRefCount(), bufferRefs);
}

// The walk counts the references on the records its nodes share and adds them when it returns;
// a material whose record must be built first is built by the first node's flatten.
TEST_F(MeshRendererTest, AWalkBuildsAnUnbuiltMaterialOnceAndEveryNodeHoldsItsReferences)
{
    Mesh* mesh = MakeMesh();
    mesh->CreateMesh();
    Material* material = Make<Material>(ClassType::Material);
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < 5; ++i)
    {
        MeshRenderer* r = Add<MeshRenderer>(*MakeGameObject("shared"), ClassType::MeshRenderer);
        r->SetMeshInstanceID(mesh->GetInstanceID());
        r->SetMaterialCount(1);
        r->SetMaterial(material->GetInstanceID(), 0);
        renderers.push_back(r);
    }
    const int32_t dataRefs = mesh->GetSharedData().GetRefCount();
    const int32_t bufferRefs = mesh->GetMeshBuffersRecord().GetRefCount();
    // Declared outside the scope because the record is known only after the walk and its count is
    // compared again after the queue has gone.
    SharedMaterialData* record = nullptr;
    int32_t materialRefs = 0;
    {
        FlattenRun run(renderers);
        MeshRenderer::FlattenRenderNodes(run.context);
        ASSERT_EQ(run.context.writeIndex, 5u);
        // Asked for only after the walk: the material was new, and a non-null answer shows that
        // flattening made its record ready.
        record = material->GetReadySharedMaterialDataThreaded();
        ASSERT_NE(record, nullptr) << "built by the first node's flatten";
        for (uint32_t i = 0; i < 5; ++i)
        {
            ASSERT_EQ(run.queue.GetNode(i).materialCount, 1);
            EXPECT_EQ(run.queue.GetNode(i).materials[0].sharedMaterial, record);
        }
        // No count could be taken before the walk, as the record was not built yet. So the count
        // is read while the queue lives and again afterwards, and the difference must be the five
        // nodes' references.
        materialRefs = record->GetRefCount();
        EXPECT_EQ(mesh->GetSharedData().GetRefCount(), dataRefs + 5);
        EXPECT_EQ(mesh->GetMeshBuffersRecord().GetRefCount(), bufferRefs + 5);
    }
    EXPECT_EQ(record->GetRefCount(), materialRefs - 5) << "the queue held one reference per node";
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), dataRefs);
    EXPECT_EQ(mesh->GetMeshBuffersRecord().GetRefCount(), bufferRefs);
}

// Consecutive slots naming one material share its record without resolving it again, within
// one walk: every slot still gets its own material's record and queue, the default material's
// for an empty or unknown id, one reference each; a later walk reads the material anew.
TEST_F(MeshRendererTest, AWalkGivesEverySlotItsOwnMaterialsRecordAndQueue)
{
    Mesh* mesh = MakeMesh();
    mesh->CreateMesh();
    Material* a = Make<Material>(ClassType::Material);
    Material* b = Make<Material>(ClassType::Material);
    a->SetCustomRenderQueue(2500);
    b->SetCustomRenderQueue(3000);
    // The two ids are kept as numbers for the table below; kUnknown is an id that no object of
    // this test has.
    const int32_t A = a->GetInstanceID(), B = b->GetInstanceID(), kUnknown = -999998;
    // Single slots after a single slot, after a list ending in the same material and after a
    // renderer without slots take the shared record; the others resolve their slots.
    const std::vector<std::vector<int32_t>> lists = {{A}, {A}, {B}, {A}, {0}, {A, B}, {B}, {A, B, A}, {kUnknown, A}, {}, {A}};
    // The eleven lists hold 14 slots: 8 name A, 4 name B, and 2 fall back to the default material
    // (the 0 and the unknown id). The empty list still makes a node, one with no materials.
    std::vector<BaseRenderer*> renderers;
    for (const std::vector<int32_t>& ids : lists)
    {
        MeshRenderer* r = Add<MeshRenderer>(*MakeGameObject("listed"), ClassType::MeshRenderer);
        r->SetMeshInstanceID(mesh->GetInstanceID());
        r->SetMaterialCount(static_cast<int>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            r->SetMaterial(ids[i], static_cast<int>(i));
        renderers.push_back(r);
    }
    Material* fallback = GetDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    // The same renderers are walked twice with A's queue changed in between, 2500 and then 2600. A
    // value remembered from the first walk would show up as a mismatch in the second.
    for (int pass = 0; pass < 2; ++pass)
    {
        SharedMaterialData* records[3] = {};
        int32_t held[3] = {};
        {
            FlattenRun run(renderers);
            MeshRenderer::FlattenRenderNodes(run.context);
            // Every renderer has a mesh, so there is one node per list and node n belongs to
            // lists[n].
            ASSERT_EQ(run.context.writeIndex, lists.size());
            records[0] = a->GetReadySharedMaterialDataThreaded();
            records[1] = b->GetReadySharedMaterialDataThreaded();
            records[2] = fallback->GetReadySharedMaterialDataThreaded();
            ASSERT_TRUE(records[0] != nullptr && records[1] != nullptr && records[2] != nullptr);
            // Counts how many slots name each material while the nodes are checked; the reference
            // check below takes its numbers from here and not from a fixed table.
            int slots[3] = {};
            for (size_t n = 0; n < lists.size(); ++n)
            {
                const RenderNode& node = run.queue.GetNode(n);
                ASSERT_EQ(node.materialCount, static_cast<int32_t>(lists[n].size())) << n;
                for (size_t i = 0; i < lists[n].size(); ++i)
                {
                    const int32_t id = lists[n][i];
                    // Both 0 and the unknown id land on index 2, the default material.
                    const int which = id == A ? 0 : id == B ? 1 : 2;
                    // A's queue is read from the material because it differs between the passes; B
                    // keeps 3000, and -1 is expected for the default material, whose queue this
                    // test never sets.
                    const int32_t queue = which == 0 ? a->GetCustomRenderQueue() : which == 1 ? 3000 : -1;
                    EXPECT_EQ(node.materials[i].sharedMaterial, records[which]) << "node " << n << " slot " << i;
                    EXPECT_EQ(node.materials[i].customRenderQueue, queue) << "node " << n << " slot " << i;
                    ++slots[which];
                }
            }
            // What each record's count must be once the queue is gone. In either pass B fills 4
            // slots, so its count has to drop by exactly 4 when the run ends; one reference too
            // many or too few per slot would show.
            for (int m = 0; m < 3; ++m)
                held[m] = records[m]->GetRefCount() - slots[m];
        }
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(records[m]->GetRefCount(), held[m]) << "one reference per slot, material " << m;
        // The next walk reads the material's queue again.
        a->SetCustomRenderQueue(2600);
    }
}

// A walk writes every byte of a node: the slots it fills may hold anything (a queue's array is
// not cleared), and the nodes must come out as from cleared slots.
TEST_F(MeshRendererTest, AWalkWritesEveryByteOfItsNodesWhateverTheSlotsHeld)
{
    Mesh* mesh = MakeMesh();
    mesh->CreateMesh();
    Material* material = Make<Material>(ClassType::Material);
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        MeshRenderer* r = Add<MeshRenderer>(*MakeGameObject("node"), ClassType::MeshRenderer);
        r->SetMeshInstanceID(mesh->GetInstanceID());
        r->SetMaterialCount(1);
        r->SetMaterial(material->GetInstanceID(), 0);
        // The three nodes differ on purpose: the first is plain, the second statically batched,
        // the third has its switch set, so bytes that depend on these states are compared as well.
        if (i == 1)
            r->SetStaticBatchInfo(StaticBatchInfo{1, 2});
        r->SetNodeFlagSwitch(i == 2);
        renderers.push_back(r);
    }
    // The nodes with the pointers into each queue's own pages left out; those records compared.
    auto flatten = [&](int fill, std::vector<RenderNode>& nodes, std::vector<RenderNodeMaterial>& materials, std::vector<MeshRenderData>& records) {
        FlattenRun run(renderers);
        // Fills the slots after the queue has its size and before the walk writes them, so every
        // byte the walk leaves alone keeps the fill value.
        std::memset(static_cast<void*>(run.queue.GetNodes()), fill, run.count * sizeof(RenderNode));
        MeshRenderer::FlattenRenderNodes(run.context);
        // All three slots must be written; the loop below and the queue's cleanup both read them
        // as real nodes.
        ASSERT_EQ(run.context.writeIndex, run.count);
        for (uint32_t n = 0; n < run.count; ++n)
        {
            // Works on a copy, because the queue still needs the node's own pointers for its
            // cleanup. The memcpy takes the slot byte by byte, padding included.
            RenderNode node;
            std::memcpy(static_cast<void*>(&node), &run.queue.GetNode(n), sizeof(RenderNode));
            ASSERT_EQ(node.materialCount, 1);
            // What the two pointers lead to is copied out before they are cleared. These copies
            // outlive the run, but the record pointers inside them are only compared later and
            // never followed.
            materials.push_back(node.materials[0]);
            records.push_back(*static_cast<const MeshRenderData*>(node.customData));
            // Each run has its own pages, so these two addresses may differ between runs without
            // meaning anything; zeroed, they drop out of the byte comparison.
            std::memset(static_cast<void*>(&node.materials), 0, sizeof(node.materials));
            std::memset(static_cast<void*>(&node.customData), 0, sizeof(node.customData));
            nodes.push_back(node);
        }
    };
    std::vector<RenderNode> cleared, dirty;
    std::vector<RenderNodeMaterial> clearedMaterials, dirtyMaterials;
    std::vector<MeshRenderData> clearedRecords, dirtyRecords;
    // Two fills that differ in every byte value: a byte the walk skipped would come out as 00 in
    // one run and CD in the other.
    flatten(0x00, cleared, clearedMaterials, clearedRecords);
    flatten(0xCD, dirty, dirtyMaterials, dirtyRecords);
    // An ASSERT inside the lambda returns from the lambda only, so the sizes are compared here
    // before both vectors are read with one index.
    ASSERT_EQ(dirty.size(), cleared.size());
    for (size_t n = 0; n < cleared.size(); ++n)
    {
        const unsigned char* x = reinterpret_cast<const unsigned char*>(&cleared[n]);
        const unsigned char* y = reinterpret_cast<const unsigned char*>(&dirty[n]);
        for (size_t i = 0; i < sizeof(RenderNode); ++i)
            EXPECT_EQ(x[i], y[i]) << "node " << n << " byte " << i;
        EXPECT_EQ(clearedMaterials[n].sharedMaterial, dirtyMaterials[n].sharedMaterial) << n;
        EXPECT_EQ(clearedMaterials[n].customRenderQueue, dirtyMaterials[n].customRenderQueue) << n;
        const MeshRenderData& c = clearedRecords[n];
        const MeshRenderData& d = dirtyRecords[n];
        // Draw records are compared field by field, since only the node slots were filled
        // beforehand and not the pages these records live in.
        EXPECT_TRUE(c.meshData == d.meshData && c.additionalMeshData == d.additionalMeshData && c.meshBuffers == d.meshBuffers &&
                    c.additionalMeshBuffers == d.additionalMeshBuffers && c.rendererInstanceID == d.rendererInstanceID &&
                    c.stream0Replacement == d.stream0Replacement && c.appendedNormalStream == d.appendedNormalStream)
            << n;
    }
}

// Each node holds one reference on its mesh's geometry and buffer records, as they stand when
// the node is written, whatever the order of the meshes: runs of one mesh, a mesh that the walk
// uploads first, an additional-streams mesh, a removed entry and a renderer without a mesh in
// between. A slot whose renderer is gone ends the walk there.
TEST_F(MeshRendererTest, AWalkGivesEveryNodeItsMeshsRecordsAcrossRunsAndUploads)
{
    Mesh* first = MakeMesh();
    first->CreateMesh();
    Mesh* second = MakeMesh(); // uploaded by the walk's first node that draws it
    Material* material = Make<Material>(ClassType::Material);
    // f/s: the first/second mesh; t: the first with the second's streams; r: the first, its entry
    // removed while the scene was busy; n: no mesh; 0: a slot whose renderer is gone.
    const std::string pattern = "ffssftrnsf0f";
    // By position the pattern has r at 6, n at 7, and the gone slot at 10. Leaving out 6 and 7 and
    // stopping at 10 gives the eight nodes of "ffssftsf"; the last f, at 11, is never reached.
    std::vector<BaseRenderer*> renderers;
    for (char c : pattern)
    {
        // A null renderer goes into the list itself, so that positions in the pattern and in the
        // walk stay equal.
        if (c == '0')
        {
            renderers.push_back(nullptr);
            continue;
        }
        MeshRenderer* r = Add<MeshRenderer>(*MakeGameObject("walked"), ClassType::MeshRenderer);
        if (c != 'n')
            r->SetMeshInstanceID((c == 's' ? second : first)->GetInstanceID());
        if (c == 't')
            r->SetAdditionalVertexStreams(second);
        r->SetMaterialCount(1);
        r->SetMaterial(material->GetInstanceID(), 0);
        renderers.push_back(r);
    }
    // The test means something only if the second mesh still has its upload pending when the walk
    // starts.
    ASSERT_NE(second->GetDirtyFlags() & Mesh::kDirtyVertexData, 0);
    const std::string written = "ffssftsf"; // the nodes, in order
    // Both arrays use one order: the first mesh's geometry and buffer records, then the second
    // mesh's.
    int32_t held[4] = {};
    const void* records[4] = {};
    {
        FlattenRun run(renderers);
        // The flag is set on the scene entry and not on the renderer: the renderer still exists
        // and has a mesh, and only the entry tells the walk to pass over it.
        run.entries[pattern.find('r')].cullingFlags |= RendererSceneEntry::kRemovedWhileBusyBit;
        MeshRenderer::FlattenRenderNodes(run.context);
        ASSERT_EQ(run.context.writeIndex, written.size());
        EXPECT_EQ(run.context.position, static_cast<int32_t>(pattern.find('0'))) << "the gone slot ends the walk";
        EXPECT_EQ(second->GetDirtyFlags() & (Mesh::kDirtyVertexData | Mesh::kDirtyIndexData), 0);
        // Addresses are read after the walk, because the walk uploads the second mesh and the
        // nodes must hold the records as they are from then on.
        records[0] = &first->GetSharedData();
        records[1] = &first->GetMeshBuffersRecord();
        records[2] = &second->GetSharedData();
        records[3] = &second->GetMeshBuffersRecord();
        // Counts the references the nodes should have taken. The first mesh is drawn by four f
        // nodes and the t node, which makes 5; the second by three s nodes, plus one as the
        // streams of t, which makes 4.
        int32_t taken[4] = {};
        for (size_t n = 0; n < written.size(); ++n)
        {
            const MeshRenderData& record = *static_cast<const MeshRenderData*>(run.queue.GetNode(n).customData);
            const Mesh* mesh = written[n] == 's' ? second : first;
            EXPECT_EQ(record.meshData, &mesh->GetSharedData()) << n;
            EXPECT_EQ(record.meshBuffers, &mesh->GetMeshBuffersRecord()) << n;
            const bool streams = written[n] == 't';
            EXPECT_EQ(record.additionalMeshData, streams ? &second->GetSharedData() : nullptr) << n;
            EXPECT_EQ(record.additionalMeshBuffers, streams ? &second->GetMeshBuffersRecord() : nullptr) << n;
            // Index of the mesh's geometry record in the arrays; its buffer record is the next
            // one.
            const int owner = mesh == first ? 0 : 2;
            ++taken[owner];
            ++taken[owner + 1];
            if (streams)
            {
                ++taken[2];
                ++taken[3];
            }
        }
        // The count with the nodes' share taken off: what must remain when the queue is gone.
        held[0] = first->GetSharedData().GetRefCount() - taken[0];
        held[1] = first->GetMeshBuffersRecord().GetRefCount() - taken[1];
        held[2] = second->GetSharedData().GetRefCount() - taken[2];
        held[3] = second->GetMeshBuffersRecord().GetRefCount() - taken[3];
    }
    // The meshes still have the same geometry records, so the counts that follow belong to the
    // objects measured inside the scope.
    EXPECT_EQ(records[0], &first->GetSharedData());
    EXPECT_EQ(records[2], &second->GetSharedData());
    EXPECT_EQ(first->GetSharedData().GetRefCount(), held[0]) << "one reference per node";
    EXPECT_EQ(first->GetMeshBuffersRecord().GetRefCount(), held[1]);
    EXPECT_EQ(second->GetSharedData().GetRefCount(), held[2]);
    EXPECT_EQ(second->GetMeshBuffersRecord().GetRefCount(), held[3]);
}

// A walk whose draw records and material lists fill more than one page of the queue: every node
// keeps its own records, and the references are those of every node.
TEST_F(MeshRendererTest, AWalkLongerThanAPageOfRecordsGivesEveryNodeItsRecords)
{
    Mesh* mesh = MakeMesh();
    mesh->CreateMesh();
    Material* material = Make<Material>(ClassType::Material);
    // What one node takes from the queue's pages at least, with one material slot: its draw record
    // and its material entry.
    const size_t perNode = sizeof(MeshRenderData) + sizeof(RenderNodeMaterial);
    // The division rounds down, and three more nodes push the total past one page. With made-up
    // sizes of 1000 bytes a page and 64 a node, that is 15 + 3 = 18 nodes, or 1152 bytes.
    const size_t count = RenderNodeQueue::kPageSize / perNode + 3;
    std::vector<BaseRenderer*> renderers;
    for (size_t i = 0; i < count; ++i)
    {
        MeshRenderer* r = Add<MeshRenderer>(*MakeGameObject("paged"), ClassType::MeshRenderer);
        r->SetMeshInstanceID(mesh->GetInstanceID());
        r->SetMaterialCount(1);
        r->SetMaterial(material->GetInstanceID(), 0);
        renderers.push_back(r);
    }
    const int32_t dataRefs = mesh->GetSharedData().GetRefCount();
    SharedMaterialData* shared = nullptr;
    int32_t materialRefs = 0;
    {
        FlattenRun run(renderers);
        MeshRenderer::FlattenRenderNodes(run.context);
        ASSERT_EQ(run.context.writeIndex, count);
        shared = material->GetReadySharedMaterialDataThreaded();
        ASSERT_NE(shared, nullptr);
        // Collects two addresses per node, the material list and the draw record. Sorted, equal
        // addresses would lie next to each other, which is what adjacent_find looks for.
        std::vector<const void*> seen;
        for (size_t n = 0; n < count; ++n)
        {
            const RenderNode& node = run.queue.GetNode(n);
            ASSERT_EQ(node.materialCount, 1) << n;
            EXPECT_EQ(node.materials[0].sharedMaterial, shared) << n;
            EXPECT_EQ(node.materials[0].customRenderQueue, material->GetCustomRenderQueue()) << n;
            const MeshRenderData& record = *static_cast<const MeshRenderData*>(node.customData);
            EXPECT_EQ(record.meshData, &mesh->GetSharedData()) << n;
            // Instance ids differ between renderers, so this catches a node that was given another
            // node's draw record, which the shared mesh and material could not show.
            EXPECT_EQ(record.rendererInstanceID, static_cast<Renderer*>(renderers[n])->GetInstanceID()) << n;
            seen.push_back(node.materials);
            seen.push_back(node.customData);
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "no two records share memory";
        // Confirms that the walk really crossed a page border; if the record sizes or the page
        // size change, this shows whether the node count still does its job.
        EXPECT_GE(run.queue.GetPageAllocator().GetPageCount(), 2);
        EXPECT_EQ(mesh->GetSharedData().GetRefCount(), dataRefs + static_cast<int32_t>(count));
        // The record was not built before the walk, so its count is read here with all references
        // held and compared after they are gone.
        materialRefs = shared->GetRefCount();
    }
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), dataRefs);
    EXPECT_EQ(shared->GetRefCount(), materialRefs - static_cast<int32_t>(count));
}

// The bytes of walked nodes, against a fingerprint of what the walks wrote before they were
// tuned: a mixed run (two meshes and an additional-streams mesh, one, two, three, empty and
// unknown material slots, static batching, the node-flag switch, lightmap indices, sorting
// orders, layers, property sheets, renderers without a mesh, a removed entry, an odd count),
// walked on the main thread and then by a job, into slots that held garbage. Pointers and ids
// that change from run to run are replaced by what they name before hashing.
TEST_F(MeshRendererTest, WalkedNodesKeepTheirBytes)
{
    Mesh* meshes[2] = {MakeMesh(), MakeMesh()};
    for (Mesh* mesh : meshes)
        mesh->CreateMesh();
    Material* a = Make<Material>(ClassType::Material);
    Material* b = Make<Material>(ClassType::Material);
    a->SetCustomRenderQueue(2450);
    b->SetCustomRenderQueue(3100);
    Material* fallback = GetDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    const int32_t A = a->GetInstanceID(), B = b->GetInstanceID(), kUnknown = -999997;
    // Eleven lists for 23 renderers, taken by index modulo 11, so each list is used at least
    // twice. The list with the unknown id goes to renderers 7 and 18, the one with 0 to renderers
    // 5 and 16.
    const std::vector<std::vector<int32_t>> lists = {{A}, {A}, {A, B}, {}, {B}, {0}, {A, B, A}, {kUnknown}, {A}, {B, B}, {A}};
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < 23; ++i)
    {
        GameObject* go = MakeGameObject("walked");
        go->QueryTransform()->SetLocalPosition(Vector3f(1.5f * static_cast<float>(i), -0.25f * static_cast<float>(i % 5), 3.0f));
        MeshRenderer* r = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
        // Renderers 3, 10 and 17 get no mesh. The others change mesh every four renderers: 0 to 3
        // take the first, 4 to 7 the second, and so on, which gives the walk both runs and
        // changes.
        if (i % 7 != 3)
            r->SetMeshInstanceID(meshes[(i / 4) % 2]->GetInstanceID());
        if (i % 9 == 5)
            r->SetAdditionalVertexStreams(meshes[1]);
        const std::vector<int32_t>& ids = lists[static_cast<size_t>(i) % lists.size()];
        r->SetMaterialCount(static_cast<int>(ids.size()));
        for (size_t s = 0; s < ids.size(); ++s)
            r->SetMaterial(ids[s], static_cast<int>(s));
        // Applies to renderers 2, 7, 12, 17 and 22. Renderer 7, for example, gets first submesh 7
        // % 3 = 1 and count 1 + 7 % 2 = 2.
        if (i % 5 == 2)
            r->SetStaticBatchInfo(StaticBatchInfo{static_cast<uint16_t>(i % 3), static_cast<uint16_t>(1 + i % 2)});
        // The moduli used for the mesh, lists, batching, switch, lightmaps and sheets differ, so
        // the features meet in varying combinations. Changing any of these conditions changes the
        // expected fingerprints at the end.
        r->SetNodeFlagSwitch(i % 4 == 1);
        if (i % 3 == 0)
        {
            r->SetLightmapIndex(static_cast<uint16_t>(i));
            r->SetRealtimeLightmapIndex(static_cast<uint16_t>(40 - i));
        }
        r->SetSortingOrder(static_cast<int16_t>(i * 3 - 20));
        if (i % 6 == 4)
            r->GetCustomProperties().SetVector(MakePropertyNameNow("_Tint"), Vector4f(0.5f, 0.25f, static_cast<float>(i), 1), 0);
        r->SetReceiveShadows(i % 2 == 0);
        // Brings the position set above into the renderer's stored transform before any walk reads
        // it.
        r->UpdateTransformInfo();
        renderers.push_back(r);
    }
    // Renderer 12 has a mesh and a material list, so it would give a node if its entry were not
    // marked as removed.
    const size_t removed = 12;

    // FNV-1a over a node with what it points to in its place.
    auto fingerprint = [&](const FlattenRun& run) {
        // The starting value of 64-bit FNV-1a. Each byte is xored in before the multiplication, so
        // the order in which data are added is part of the result.
        uint64_t hash = 14695981039346656037ull;
        auto add = [&hash](const void* data, size_t bytes) {
            const unsigned char* p = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < bytes; ++i)
                hash = (hash ^ p[i]) * 1099511628211ull;
        };
        // Turns a pointer into a number that is the same in every run: its 1-based place in the
        // known list, 0 for null, -1 for anything else. With meshes X and Y known, X gives 1 and Y
        // gives 2. An empty list therefore only tells null from non-null.
        auto indexOf = [](const void* p, std::initializer_list<const void*> known) {
            int32_t index = 1;
            for (const void* k : known)
            {
                if (p == k)
                    return index;
                ++index;
            }
            return p == nullptr ? 0 : -1;
        };
        // Read after the walk, in the order a, b, default material, so a slot hashes as 1, 2 or 3.
        const void* materialRecords[3] = {a->GetReadySharedMaterialDataThreaded(), b->GetReadySharedMaterialDataThreaded(),
            fallback->GetReadySharedMaterialDataThreaded()};
        for (uint32_t n = 0; n < run.context.writeIndex; ++n)
        {
            // The copy is changed below while the queue's own node stays whole, since its cleanup
            // still needs the callback and the draw record.
            RenderNode node;
            std::memcpy(static_cast<void*>(&node), &run.queue.GetNode(n), sizeof(RenderNode));
            const auto renderer = std::find(renderers.begin(), renderers.end(), node.renderer);
            EXPECT_NE(renderer, renderers.end()) << n;
            // The place in the test's list stands for both the renderer pointer and its instance
            // id.
            const int32_t rendererIndex = static_cast<int32_t>(renderer - renderers.begin());
            const ShaderPropertySheet* sheet = node.customProperties;
            EXPECT_EQ(sheet, node.renderer->GetCustomPropertiesPeek()) << n;
            // Hash values of a sheet are not hashed themselves; what goes in is 1 or 0 for whether
            // the node's value equals the one its sheet reports. Without a sheet both are 0.
            const int32_t hashes[2] = {sheet != nullptr && node.customPropertiesHash == sheet->GetHash(),
                sheet != nullptr && node.customPropertiesLayoutHash == sheet->GetLayoutHash()};
            // The mesh id is passed through a pointer type only to reuse indexOf; it is never
            // followed.
            const int32_t mesh = indexOf(reinterpret_cast<const void*>(static_cast<uintptr_t>(node.geometryID)),
                {reinterpret_cast<const void*>(static_cast<uintptr_t>(meshes[0]->GetInternalMeshID())),
                    reinterpret_cast<const void*>(static_cast<uintptr_t>(meshes[1]->GetInternalMeshID()))});
            // A node with the expected callbacks gives 1, 1, 1, and 0 for the custom draw callback
            // when it is null.
            const int32_t callbacks[4] = {indexOf(reinterpret_cast<const void*>(node.drawCallback), {reinterpret_cast<const void*>(&DrawMeshRenderNode)}),
                indexOf(reinterpret_cast<const void*>(node.drawMultipleCallback), {reinterpret_cast<const void*>(&DrawMeshRenderNodes)}),
                indexOf(reinterpret_cast<const void*>(node.cleanupCallback), {reinterpret_cast<const void*>(&CleanupMeshRenderNode)}),
                indexOf(reinterpret_cast<const void*>(node.customDrawCallback), {})};
            // Uses node.renderer, so it has to stand before the pointer is cleared further down.
            EXPECT_EQ(node.rendererInstanceID, static_cast<Renderer*>(node.renderer)->GetInstanceID()) << n;
            const MeshRenderData record = *static_cast<const MeshRenderData*>(node.customData);
            // Reduces the draw record to six small numbers. The last is 0 when neither stream
            // replacement is set.
            const int32_t data[6] = {indexOf(record.meshData, {&meshes[0]->GetSharedData(), &meshes[1]->GetSharedData()}),
                indexOf(record.meshBuffers, {&meshes[0]->GetMeshBuffersRecord(), &meshes[1]->GetMeshBuffersRecord()}),
                indexOf(record.additionalMeshData, {&meshes[0]->GetSharedData(), &meshes[1]->GetSharedData()}),
                indexOf(record.additionalMeshBuffers, {&meshes[0]->GetMeshBuffersRecord(), &meshes[1]->GetMeshBuffersRecord()}),
                record.rendererInstanceID == node.rendererInstanceID,
                indexOf(record.stream0Replacement, {}) + 2 * indexOf(record.appendedNormalStream, {})};
            // Slots are hashed in list order and before their node, so swapped materials change
            // the result even when the set is the same.
            for (int32_t s = 0; s < node.materialCount; ++s)
            {
                const int32_t slot[2] = {indexOf(node.materials[s].sharedMaterial, {materialRecords[0], materialRecords[1], materialRecords[2]}),
                    node.materials[s].customRenderQueue};
                add(slot, sizeof(slot));
            }
            // From here everything already expressed as an index is overwritten in the copy, so
            // that no address or run-dependent id reaches the hash.
            node.drawCallback = nullptr;
            node.drawMultipleCallback = nullptr;
            node.cleanupCallback = nullptr;
            node.customDrawCallback = nullptr;
            node.customProperties = nullptr;
            node.customPropertiesHash = node.customPropertiesLayoutHash = 0;
            node.materials = nullptr;
            node.customData = nullptr;
            node.renderer = nullptr;
            node.geometryID = mesh;
            node.rendererInstanceID = rendererIndex;
            // The whole struct goes in, padding and all fields not replaced above. A field added
            // to RenderNode or moved within it changes the fingerprints even if the walk does the
            // same work; one that holds a pointer or a changing id has to be replaced first.
            add(&node, sizeof(node));
            add(hashes, sizeof(hashes));
            add(callbacks, sizeof(callbacks));
            add(data, sizeof(data));
        }
        return hash;
    };
    // Each call makes a new run over the same renderers, so the two walks share no queue, no
    // entries and no deferred list.
    auto walk = [&](bool onWorker) {
        FlattenRun run(renderers);
        // Layers 0 to 3 in turn. They are set on the scene entries, since that is where the walk
        // is given them.
        for (size_t i = 0; i < run.entries.size(); ++i)
            run.entries[i].layer = static_cast<int32_t>(i % 4);
        run.entries[removed].cullingFlags |= RendererSceneEntry::kRemovedWhileBusyBit;
        // Garbage in every slot, so a byte the walk fails to write ends up in the fingerprint.
        std::memset(static_cast<void*>(run.queue.GetNodes()), 0xA5, run.count * sizeof(RenderNode));
        if (onWorker)
            MeshRenderer::FlattenRenderNodesThreaded(run.context);
        else
            MeshRenderer::FlattenRenderNodes(run.context);
        // Both kinds of walk go through all 23 entries; skipped and deferred renderers count as
        // passed.
        EXPECT_EQ(run.context.position, static_cast<int32_t>(run.count));
        // The fingerprint is taken while the run is alive, because it reads draw records and
        // material lists from the queue's pages.
        return std::make_tuple(run.context.writeIndex, run.deferred.size(), fingerprint(run));
    };
    // A job leaves the renderers whose slot names no material it can read to the main thread.
    const auto main = walk(false);
    // The job walks second, after the main-thread walk has built the materials' records.
    const auto job = walk(true);
    // 23 renderers less 3 without a mesh and 1 removed leave 19. The job puts 2 of these on the
    // deferred list and writes the other 17.
    EXPECT_EQ(std::get<0>(main), 19u) << "no node for the three renderers without a mesh and the removed one";
    EXPECT_EQ(std::get<1>(main), 0u);
    EXPECT_EQ(std::get<0>(job), 17u);
    EXPECT_EQ(std::get<1>(job), 2u);
    // The two fingerprints differ because the job's run has two nodes fewer. Both depend on every
    // input set above, including the order of the renderers.
    EXPECT_EQ(std::get<2>(main), 0x8a31dc182418d4c5ull);
    EXPECT_EQ(std::get<2>(job), 0x88018c45a16d5ea6ull);
}

TEST_F(MeshRendererTest, JobsLeaveRenderersWithPendingUploadsToTheMainThread)
{
    Mesh* ready = MakeMesh();
    ready->CreateMesh();
    Mesh* pending = MakeMesh();
    Mesh* pendingStreams = MakeMesh();
    MeshRenderer* a = Add<MeshRenderer>(*MakeGameObject("a"), ClassType::MeshRenderer);
    a->SetMeshInstanceID(ready->GetInstanceID());
    MeshRenderer* b = Add<MeshRenderer>(*MakeGameObject("b"), ClassType::MeshRenderer);
    b->SetMeshInstanceID(pending->GetInstanceID());
    MeshRenderer* c = Add<MeshRenderer>(*MakeGameObject("c"), ClassType::MeshRenderer);
    c->SetMeshInstanceID(ready->GetInstanceID());
    c->SetAdditionalVertexStreams(pendingStreams);
    GetDefaultMaterial(); // made on the main thread before jobs run, as the preparation does
    // One run serves both walks, so the second goes on in the same queue behind the node the first
    // has written.
    FlattenRun run({a, b, c});
    MeshRenderer::FlattenRenderNodesThreaded(run.context);
    EXPECT_EQ(run.context.writeIndex, 1u);
    // The second renderer waits for its own mesh and the third for its additional streams; a ready
    // main mesh is not enough.
    ASSERT_EQ(run.deferred.size(), 2u);
    // Deferred items carry the position in the visible list, from which the main thread can take
    // the renderer up again.
    EXPECT_EQ(run.deferred[0].position, 1);
    EXPECT_EQ(run.deferred[1].position, 2);
    EXPECT_NE(pending->GetDirtyFlags() & Mesh::kDirtyVertexData, 0) << "a job never uploads";

    // The main thread takes the deferred renderer and uploads its mesh first.
    run.context.position = 1;
    // The range from 1 up to 2 covers the second renderer alone. The write index still stands at 1
    // from the first walk, so its node becomes node 1; the third renderer stays deferred.
    run.context.end = 2;
    MeshRenderer::FlattenRenderNodes(run.context);
    EXPECT_EQ(run.context.writeIndex, 2u);
    EXPECT_EQ(pending->GetDirtyFlags() & (Mesh::kDirtyVertexData | Mesh::kDirtyIndexData), 0);
    EXPECT_EQ(run.queue.GetNode(1).renderer, static_cast<BaseRenderer*>(b));
}

TEST_F(MeshRendererTest, ANodeDrawsItsSubmeshClampedToTheMesh)
{
    Mesh* mesh = MakeMesh();
    mesh->CreateMesh();
    MeshRenderer* renderer = Add<MeshRenderer>(*MakeGameObject("statue"), ClassType::MeshRenderer);
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    FlattenRun run({renderer});
    MeshRenderer::FlattenRenderNodes(run.context);
    ASSERT_EQ(run.context.writeIndex, 1u);
    const int32_t channels = kShaderChannelMaskVertex;
    // The byte offset is submesh * 3 indices * 2 bytes, so submesh 1 starts at 6. Both 7 and -1
    // lie outside the mesh's three submeshes and draw the last one, at 2 * 3 * 2 = 12.
    const struct
    {
        int subMesh;
        uint32_t firstIndexByte;
    } cases[] = {{0, 0}, {1, 6}, {7, 12}, {-1, 12}};
    for (const auto& c : cases)
    {
        // Cleared for each case, so the count of one draw below is that of this call alone.
        m_Device.ClearCalls();
        DrawMeshRenderNode(run.queue, 0, &channels, c.subMesh);
        ASSERT_EQ(m_Device.Count(kGfxSlotDrawBuffers), 1u) << c.subMesh;
        const RecordedGfxCall& call = m_Device.Last(kGfxSlotDrawBuffers);
        // The size is checked before the recorded bytes are copied into a DrawBuffersRange.
        ASSERT_EQ(call.bytes.size(), sizeof(DrawBuffersRange));
        DrawBuffersRange range;
        std::memcpy(&range, call.bytes.data(), sizeof(range));
        EXPECT_EQ(range.firstIndexByte, c.firstIndexByte) << "submesh " << c.subMesh;
        EXPECT_EQ(range.indexCount, 3u);
        EXPECT_EQ(call.ints[3], channels) << "the pass's channels";
        EXPECT_EQ(call.pointers[0], mesh->GetMeshBuffersRecord().indexBuffer);
    }
}

// Takes the place of a shader pass for the batcher: it sets nothing up and only reports which
// vertex channels the pass reads. With positions alone, a batched vertex is a single Vector3f,
// which the offset calculation in the test below relies on.
int ApplyPositionPass(SharedMaterialData*, ShaderPassContext&, Shader*, ShaderPass*, int, void*, DrawPassInfo&)
{
    return kShaderChannelMaskVertex; // bit 0 set: the pass may batch
}

// Mesh renderers' nodes through the batcher: consecutive nodes that may batch reach the device as
// dynamic batches (world-space vertices, one draw each) within the index limit; a node whose
// switch forbids batching, a statically batched node, another property sheet, a large mesh or a
// batcher without dynamic batching draw apart.
TEST_F(MeshRendererTest, NodesThatMayBatchReachTheDeviceAsDynamicBatches)
{
    Mesh* small = MakeMesh();
    small->CreateMesh();
    // 300 vertices and 12,000 indices: two fit the 32,000-index limit of a batch, three do not.
    Mesh* large = Make<Mesh>(ClassType::Mesh);
    {
        // All vertices may lie on one point, as only the numbers of vertices and indices matter
        // for the limit.
        std::vector<Vector3f> positions(300, Vector3f(1, 1, 0));
        large->SetVertices(positions.data(), 300);
        std::vector<uint16_t> indices(12000);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint16_t>(i % 300);
        EXPECT_TRUE(large->SetIndices(indices.data(), 12000, true, 0, kPrimitiveTriangles, 0));
        large->RecalculateBounds();
        large->CreateMesh();
    }
    // With renderer 2 of five set apart, 0 and 1 form one batch, 2 is drawn alone, and 3 and 4
    // form another: 2 batches, 4 batched meshes, 1 draw. Of the three large meshes two make 24,000
    // indices; the third would make 36,000, so it is left over and drawn by itself.
    const struct
    {
        const char* name;
        int renderers;
        bool large;
        bool dynamicBatching;
        int odd; // renderer 2 set apart: 1 switch set, 2 static batch, 3 its own property value
        uint32_t batches, batchedMeshes, draws;
    } cases[] = {
        {"five small", 5, false, true, 0, 1, 5, 0},
        {"switch set on the third", 5, false, true, 1, 2, 4, 1},
        {"third statically batched", 5, false, true, 2, 2, 4, 1},
        {"third with its own sheet", 5, false, true, 3, 2, 4, 1},
        {"three large", 3, true, true, 0, 1, 2, 1},
        {"batching off", 5, false, false, 0, 0, 0, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case makes its own renderers. Those of earlier cases still exist, but only the ones
        // in this list are walked.
        std::vector<BaseRenderer*> renderers;
        for (int i = 0; i < c.renderers; ++i)
        {
            GameObject* go = MakeGameObject("cube");
            // Renderers stand 100 apart in x, so a vertex in a batch tells which renderer's
            // transform was applied to it.
            go->QueryTransform()->SetLocalPosition(Vector3f(100.0f * static_cast<float>(i), 0, 0));
            MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
            renderer->SetMeshInstanceID((c.large ? large : small)->GetInstanceID());
            renderer->UpdateTransformInfo();
            if (i == 2 && c.odd == 1)
                renderer->SetNodeFlagSwitch(true);
            if (i == 2 && c.odd == 2)
                renderer->SetStaticBatchInfo(StaticBatchInfo{0, 1});
            if (i == 2 && c.odd == 3)
                renderer->GetCustomProperties().SetVector(MakePropertyNameNow("_Tint"), Vector4f(1, 0, 0, 1), 0);
            renderers.push_back(renderer);
        }
        FlattenRun run(renderers);
        MeshRenderer::FlattenRenderNodes(run.context);
        ASSERT_EQ(run.context.writeIndex, run.count);

        // A new device for each case starts its counters and its vertex buffer at zero. It is a
        // local, so the fixture's device has to be current again before this scope ends.
        RecordingGfxDevice device;
        GfxDevice* saved = SetGfxDevice(&device);
        {
            ShaderPassContext context(kMemTempAlloc);
            DrawBatcher batcher;
            batcher.Init(run.queue, c.dynamicBatching, false, &ApplyPositionPass);
            // The pass is set up with the batching key of the first node, so in the cases with an
            // odd renderer it is the third node that breaks the run.
            batcher.SetupPass(context, nullptr, nullptr, nullptr, 0, run.queue.GetNode(0).batchingKey, false, nullptr);
            for (uint32_t i = 0; i < run.count; ++i)
                batcher.Add(BatchEntry{i, 0});
            // Ends the job before any statistics are read; the scope then closes the batcher while
            // its device is still current.
            batcher.EndJob(context);
        }
        const GfxDeviceDrawStats& stats = device.GetFrameStats().GetDrawStats();
        EXPECT_EQ(stats.dynamicBatches, c.batches);
        EXPECT_EQ(stats.dynamicBatchedMeshes, c.batchedMeshes);
        EXPECT_EQ(device.Count(kGfxSlotDrawBuffers), c.draws);
        RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
        // Also guards the access to the first draw below.
        ASSERT_EQ(vbo.GetDraws().size(), c.batches);
        if (c.batches != 0 && !c.large)
        {
            // The second mesh of the first batch was moved to its renderer's place, x = 100.
            const uint8_t* vertices = vbo.GetChunkVertices(vbo.GetDraws()[0].chunk);
            ASSERT_NE(vertices, nullptr);
            Vector3f second;
            // Skips the first mesh's vertices, three of one Vector3f each, to reach the second
            // mesh. Its first vertex is (0, 0, 0) in the mesh and must read (100, 0, 0) in the
            // batch.
            std::memcpy(&second, vertices + small->GetSubMesh(0).vertexCount * sizeof(Vector3f), sizeof(second));
            EXPECT_EQ(second, Vector3f(100, 0, 0));
        }
        SetGfxDevice(saved);
    }
}

TEST_F(MeshRendererTest, AdditionalStreamsFollowTheMeshsOwnAndTooManyAreLeftOutWithOneWarning)
{
    Mesh* mesh = MakeMesh();
    mesh->CreateMesh();
    // Makes an uploaded mesh whose channels are spread over streams as the layout says. The
    // channel mask is the union of the four stream masks; a zero mask is a stream not used. It has
    // nine vertices, as many as the mesh it accompanies.
    auto makeStreams = [this](VertexStreamsLayout layout) {
        Mesh* streams = Make<Mesh>(ClassType::Mesh);
        const ShaderChannelMask channels = layout.channelMasks[0] | layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3];
        streams->ResizeVertices(9, channels, 0, nullptr, layout);
        streams->CreateMesh();
        return streams;
    };
    Mesh* two = makeStreams(VertexStreamsLayout{{kShaderChannelMaskVertex, kShaderChannelMaskNormal, 0, 0}});
    Mesh* four = makeStreams(
        VertexStreamsLayout{{kShaderChannelMaskVertex, kShaderChannelMaskNormal, kShaderChannelMaskTexCoord0, kShaderChannelMaskTangent}});
    // Makes sure that the layout really gave two streams, since the indices checked below build on
    // it.
    ASSERT_EQ(two->GetMeshBuffersRecord().vertexFormat->GetStreamCount(), 2u);

    MeshRenderer* renderer = Add<MeshRenderer>(*MakeGameObject("statue"), ClassType::MeshRenderer);
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    renderer->SetAdditionalVertexStreams(two);
    MeshRenderData record;
    // Fills a draw record outside any queue. It then holds references which no node cleanup will
    // release, so each fill here is paired with a ReleaseMeshRenderData.
    FillMeshRenderData(record, *mesh, two, renderer->GetInstanceID(), nullptr, nullptr);
    MeshDrawBuffers buffers;
    SubMeshDrawInfo info;
    ASSERT_TRUE(Mesh::GetSubMeshDrawInfo(record, kShaderChannelMaskVertex | kShaderChannelMaskNormal, 0, buffers, info, false));
    // The order is part of the check: the mesh's own stream comes first and the additional ones
    // follow in their own order.
    ASSERT_EQ(buffers.vertexStreamCount, 3u) << "the mesh's stream, then the two of the other mesh";
    EXPECT_EQ(buffers.vertexStreams[0].buffer, mesh->GetMeshBuffersRecord().vertexStreams[0].buffer);
    EXPECT_EQ(buffers.vertexStreams[1].buffer, two->GetMeshBuffersRecord().vertexStreams[0].buffer);
    EXPECT_EQ(buffers.vertexStreams[2].buffer, two->GetMeshBuffersRecord().vertexStreams[1].buffer);
    // Gives the references back and clears the record, so it can be filled again below.
    ReleaseMeshRenderData(record);
    EXPECT_EQ(record.meshData, nullptr);

    // One stream and four more are more than a draw binds: the mesh's own stay, the others go.
    {
        LogCapture log;
        // Set to the large mesh, away from it and back: the limit is exceeded twice, but the
        // renderer reports it only the first time.
        renderer->SetAdditionalVertexStreams(four);
        renderer->SetAdditionalVertexStreams(two);
        renderer->SetAdditionalVertexStreams(four);
        EXPECT_EQ(log.Count("Additional vertex streams exceed 4 streams; extra streams ignored"), 1u) << "once per renderer";
    }
    FillMeshRenderData(record, *mesh, four, renderer->GetInstanceID(), nullptr, nullptr);
    ASSERT_TRUE(Mesh::GetSubMeshDrawInfo(record, kShaderChannelMaskVertex, 0, buffers, info, false));
    // 1 + 4 = 5 streams exceed the limit of 4. None of the additional ones is bound, not even the
    // three that would still fit.
    EXPECT_EQ(buffers.vertexStreamCount, 1u);
    ReleaseMeshRenderData(record);
}

TEST_F(MeshRendererTest, TheTransformHandlerMovesBoundsFromTheRenderingTransform)
{
    Mesh* mesh = MakeMesh();
    GameObject* go = MakeGameObject("statue");
    go->QueryTransform()->SetLocalPosition(Vector3f(100, 0, 0));
    MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    // The bounds array below is indexed with the scene handle, which is usable only while the
    // renderer is in the scene.
    ASSERT_TRUE(renderer->IsInScene());
    m_Table.UpdateRendererTransforms(m_Scene);
    // A reference, so the later checks read the renderer's current values after each update.
    const RendererTransformInfo& info = renderer->GetTransformInfoInternal();
    // The mesh's centre in x is (0 + 22) / 2 = 11, moved by the game object's 100.
    EXPECT_FLOAT_EQ(info.worldBounds.m_Center.x, 111.0f) << "the mesh spans x 0 to 22";
    EXPECT_FLOAT_EQ(m_Scene.GetBoundsArray()[renderer->GetSceneHandle()].m_Center.x, 111.0f);
    EXPECT_FLOAT_EQ(info.worldMatrix.GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(info.prevWorldMatrix.GetPosition().x, 100.0f) << "the first update has no previous frame";

    // Statically batched (submeshes 2 and up): the batch root's transform places it.
    GameObject* root = MakeGameObject("root");
    root->QueryTransform()->SetLocalPosition(Vector3f(0, 50, 0));
    // Submeshes 2 to 4 are named and only 2 exists, so the local bounds are x 20 to 22 and y 0 to
    // 2, with centre (21, 1).
    renderer->SetStaticBatchInfo(StaticBatchInfo{2, 3});
    renderer->SetStaticBatchRoot(root->QueryTransform()->GetInstanceID());
    // The local bounds come first, because the world bounds are made from them; with the two calls
    // swapped, the world bounds would still be those of the whole mesh.
    renderer->UpdateLocalAABB();
    renderer->UpdateTransformInfo();
    // The root stands at (0, 50, 0). The renderer's own position of x = 100 no longer counts: the
    // centre is 21 in x and 1 + 50 = 51 in y.
    EXPECT_FLOAT_EQ(info.worldMatrix.GetPosition().y, 50.0f);
    EXPECT_FLOAT_EQ(info.worldBounds.m_Center.x, 21.0f) << "submesh 2 alone: the range is clamped to the mesh";
    EXPECT_FLOAT_EQ(info.worldBounds.m_Center.y, 51.0f);

    // Out of the scene there is no bounds entry to write (handle -1); the renderer still moves.
    go->SetActive(false);
    ASSERT_FALSE(renderer->IsInScene());
    // The root is moved and not the game object, as the renderer is still batched and takes its
    // matrix from there.
    root->QueryTransform()->SetLocalPosition(Vector3f(0, 70, 0));
    m_Table.UpdateSingleRenderer(m_Scene, *renderer);
    EXPECT_FLOAT_EQ(info.worldMatrix.GetPosition().y, 70.0f);
}
} // namespace MeshRendererTestsDetail
