/*
 * Checks how visible renderers from several scene lists become render nodes in one queue. Begin
 * hands blocks of the visible indices to jobs, which call the callbacks registered for each
 * renderer type; End closes the gaps between the blocks, flattens on the main thread what the jobs
 * had to leave, and appends projector nodes. The tests register two types whose callbacks mark or
 * skip nodes, build the scene lists by hand, run Begin and End as a pair, and compare the
 * resulting nodes. Call counters and the slow renderer are globals, because the callbacks are
 * plain functions.
 */
#include "Runtime/Camera/RenderNodeQueuePreparation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/LoadedObjectCache.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace RendererTest;

namespace
{
// Renderer types of these tests: one whose callbacks build nodes, one whose callbacks draw
// nothing, one without callbacks.
constexpr RendererType kBuildingType = static_cast<RendererType>(12);
constexpr RendererType kDecliningType = static_cast<RendererType>(13);
constexpr RendererType kPlainType = static_cast<RendererType>(14);

// Smallest renderer the preparation can flatten: one material, given by instance ID, and a fixed
// layer that the tests recognise in a node. A material ID of 0 ends up as the default material.
class PrepRenderer : public BaseRenderer
{
public:
    PrepRenderer(RendererType type, int32_t material) : BaseRenderer(type), m_Material(material) {}
    int GetLayer() const override { return 3; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterial(int) const override { return m_Material; }
    // The thread whose flatten of the building type last met this renderer.
    std::atomic<platform::ThreadID> flattenedBy{0};

private:
    int32_t m_Material;
};

// Only the address matters: setup returns it, nodes carry it as customData, and cleanup must get
// the same pointer back.
int g_UserData = 0;
int g_SetupCalls = 0;
int g_CleanupCalls = 0;
void* SetupBuilding()
{
    ++g_SetupCalls;
    return &g_UserData;
}
void CleanupBuilding(void* data)
{
    EXPECT_EQ(data, &g_UserData);
    ++g_CleanupCalls;
}

// Atomic, because several jobs can run the callbacks at the same time.
std::atomic<int> g_BuildCalls{0};
std::atomic<int> g_DeclineCalls{0};
// A renderer whose flatten takes a long time (the thread that meets it stays on it a while).
std::atomic<const BaseRenderer*> g_SlowRenderer{nullptr};

// Writes one node per renderer of the building type, marked with where it was flattened.
template <bool kOnWorker>
void BuildNodes(RenderNodePrepareContext& context)
{
    // One call handles one run of renderers of the same type. It leaves position on the first
    // renderer it does not handle, where the next type's callback takes over, and moves writeIndex
    // on for finished nodes only.
    ++g_BuildCalls;
    for (; context.position < static_cast<int32_t>(context.end); ++context.position)
    {
        BaseRenderer* renderer = context.Renderer();
        // Stopping without advancing position leaves this renderer to whoever handles its type.
        if (renderer == nullptr || renderer->GetRendererType() != kBuildingType)
            break;
        // A removed renderer is stepped over and takes up no node slot.
        if (context.IsRemoved())
            continue;
        // Recorded before the flatten and also when that fails, so a renderer the main thread
        // flattens later ends up with the main thread's ID.
        static_cast<PrepRenderer*>(renderer)->flattenedBy.store(GetCurrentThreadID(), std::memory_order_relaxed);
        if (renderer == g_SlowRenderer.load(std::memory_order_relaxed))
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        RenderNode& node = context.nodes[context.writeIndex];
        // The slot may still hold what a failed flatten of the previous renderer left behind, so
        // it is cleared before each attempt.
        std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        // Fails on a worker when the material is not built yet. As writeIndex stays put, the next
        // renderer reuses the slot, and this one is flattened later on the main thread.
        if (!context.FlattenRendererData(*renderer, node, kOnWorker))
            continue;
        node.customData = context.GetUserData(kBuildingType);
        // Marks the path a node took: 1 for a worker, 2 for the main thread. Nodes that came
        // through no callback of this type keep 0.
        node.batchingKey = kOnWorker ? 1 : 2;
        ++context.writeIndex;
    }
}

void Decline(RenderNodePrepareContext& context)
{
    // Steps over its whole run and writes nothing. Position has to move even so, since it is how
    // the walk gets past these renderers.
    ++g_DeclineCalls;
    while (context.position < static_cast<int32_t>(context.end) && context.Renderer()->GetRendererType() == kDecliningType)
        ++context.position;
}

// Scene lists of these tests: renderers with their entries, and per list the visible indices.
struct Lists
{
    // Held by pointer, so the addresses stored in the entries and remembered by the tests stay
    // valid while the vector grows.
    std::vector<std::unique_ptr<PrepRenderer>> renderers;
    std::vector<RendererSceneEntry> entries[kRendererListCount];
    std::vector<int32_t> visible[kRendererListCount];
    RendererCullData cull[kRendererListCount];
    IndexList indices[kRendererListCount];

    // The visible index is the number of entries before this one is appended, which is the entry's
    // own position. After three calls with the second one invisible, the list has three entries
    // and the visible indices 0 and 2.
    PrepRenderer* Add(int list, RendererType type, int32_t material, bool visibleToo = true, bool removed = false)
    {
        renderers.push_back(std::make_unique<PrepRenderer>(type, material));
        RendererSceneEntry entry;
        entry.renderer = renderers.back().get();
        if (removed)
            entry.cullingFlags = RendererSceneEntry::kRemovedWhileBusyBit;
        if (visibleToo)
            visible[list].push_back(static_cast<int32_t>(entries[list].size()));
        entries[list].push_back(entry);
        return renderers.back().get();
    }
    // Stores raw pointers into the vectors, so it has to follow the last Add: a later one could
    // reallocate them. For the same reason the lists must outlive the preparation that reads them.
    void Finish()
    {
        for (int list = 0; list < kRendererListCount; ++list)
        {
            cull[list] = RendererCullData{entries[list].data(), nullptr, static_cast<uint32_t>(entries[list].size())};
            indices[list] = IndexList{visible[list].data(), static_cast<int32_t>(visible[list].size()),
                static_cast<int32_t>(visible[list].size())};
        }
    }
};

class RenderNodeQueuePreparationTest : public RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        SetMainThreadID();
        // Has to precede CreateJobSystem for the count to take effect there. Three processors give
        // two workers, on which the block numbers in the chunk test depend.
        SetProcessorCountOverride(3);
        CreateJobSystem();
        RegisterRenderNodeCallbacks(kBuildingType, &BuildNodes<false>, &BuildNodes<true>, &SetupBuilding, &CleanupBuilding);
        RegisterRenderNodeCallbacks(kDecliningType, &Decline, &Decline);
        g_SetupCalls = g_CleanupCalls = 0;
        g_BuildCalls = g_DeclineCalls = 0;
    }
    // The callbacks go first and the job system after them; the processor override is reset once
    // no job system depends on it.
    void TearDown() override
    {
        UnregisterRenderNodeCallbacks(kBuildingType);
        UnregisterRenderNodeCallbacks(kDecliningType);
        DestroyJobSystem();
        SetProcessorCountOverride(0);
        RendererFixture::TearDown();
    }
    // Queue 2500 tells this material apart from the default one, whose nodes show -1. Without
    // built properties a worker cannot flatten its renderers, which is how the tests force work
    // onto the main thread.
    Material* MakeMaterial(bool built)
    {
        Material* m = Make<Material>(ClassType::Material);
        m->SetCustomRenderQueue(2500);
        if (built)
            m->BuildProperties();
        return m;
    }
    // A multiset ignores the order but keeps duplicates, so a renderer that was flattened twice is
    // noticed. Nodes before from are left out.
    static std::multiset<const BaseRenderer*> NodeRenderers(const RenderNodeQueue& queue, size_t from = 0)
    {
        std::multiset<const BaseRenderer*> result;
        for (size_t i = from; i < queue.size(); ++i)
            result.insert(queue.GetNode(i).renderer);
        return result;
    }
};

TEST_F(RenderNodeQueuePreparationTest, EveryVisibleRendererGivesOneNodeAndTheJobsBlocksCloseUp)
{
    const int32_t material = MakeMaterial(true)->GetInstanceID();
    Lists lists;
    std::multiset<const BaseRenderer*> expected;
    for (int i = 0; i < 900; ++i)
    {
        // The static list is fully visible and the others half, so 600 of the 900 renderers are
        // visible. A third of those decline, and 12 of the remaining 400 are marked as removed,
        // which leaves 388 nodes. Those losses put gaps into the blocks, which End has to close.
        const int list = i < 300 ? kStaticRendererList : (i < 800 ? kDynamicRendererList : kCameraIntermediateRendererList);
        const RendererType type = i % 3 == 1 ? kDecliningType : kBuildingType;
        const bool visible = list == kStaticRendererList || i % 2 == 0;
        const bool removed = i % 50 == 0;
        const PrepRenderer* r = lists.Add(list, type, material, visible, removed);
        if (visible && !removed && type == kBuildingType)
            expected.insert(r);
    }
    lists.Finish();

    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodePrepareData* data =
        BeginPrepareRenderNodeQueue(queue, lists.cull, lists.indices, nullptr, 0, kPrepareFlattenLightingData);
    ASSERT_NE(data, nullptr);
    // From Begin until End the jobs write into the queue's node array, and the queue says so.
    EXPECT_TRUE(queue.JobsHoldNodes());
    EXPECT_TRUE(EndPrepareRenderNodeQueue(data));
    EXPECT_FALSE(queue.JobsHoldNodes());
    ASSERT_EQ(queue.size(), expected.size());
    EXPECT_EQ(queue.GetJobNodeCount(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(NodeRenderers(queue), expected);
    for (size_t i = 0; i < queue.size(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // The material was built beforehand, so nothing had to wait for the main thread.
        ASSERT_EQ(node.batchingKey, 1u) << "flattened on a worker: " << i;
        EXPECT_EQ(node.customData, &g_UserData);
        ASSERT_EQ(node.materialCount, 1);
        EXPECT_EQ(node.materials[0].customRenderQueue, 2500);
    }
    // Setup and cleanup run once for the whole preparation, not once per job or per run.
    EXPECT_EQ(g_SetupCalls, 1);
    EXPECT_EQ(g_CleanupCalls, 1);
}

// A node's LOD fade comes from its LOD group's table entry; a renderer outside a group, one that
// no level lists, and a group past the table's end get 0.
TEST_F(RenderNodeQueuePreparationTest, NodesTakeTheLODFadeOfTheirGroup)
{
    const int32_t material = MakeMaterial(true)->GetInstanceID();
    // Indexed by group: entry 0 belongs to no group, group 1 has one level active and group 2 has
    // two. The table ends at 3, so the case with group 3 lies just past it.
    const uint8_t levelMasks[3] = {0, 1, 3};
    const float fadeValues[3] = {0.0f, 0.3f, 0.25f};
    const LODFadeTable table{levelMasks, fadeValues, 3};
    struct Case
    {
        uint32_t group;
        uint8_t lodMask;
        float fade;
    };
    const Case cases[] = {{0, 1, 0.0f}, {1, 0, 0.0f}, {1, 1, CalculateLODFade(1, 1, 0.3f)}, {2, 1, CalculateLODFade(1, 3, 0.25f)},
        {3, 1, 0.0f}};
    Lists lists;
    std::vector<const BaseRenderer*> renderers;
    for (const Case& c : cases)
    {
        renderers.push_back(lists.Add(kDynamicRendererList, kBuildingType, material));
        // The group index travels in the culling flags; no other bit is set here.
        lists.entries[kDynamicRendererList].back().cullingFlags = c.group;
        lists.entries[kDynamicRendererList].back().lodMask = c.lodMask;
    }
    lists.Finish();
    RenderNodeQueue queue(kMemTempAlloc);
    EXPECT_TRUE(EndPrepareRenderNodeQueue(BeginPrepareRenderNodeQueue(queue, lists.cull, lists.indices, &table, 1, 0)));
    ASSERT_EQ(queue.size(), std::size(cases));
    // Makes sure the two real fades are not 0, which would make them indistinguishable from the
    // cases that fall back to 0.
    EXPECT_NE(cases[2].fade, 0.0f);
    EXPECT_NE(cases[3].fade, 0.0f);
    for (size_t i = 0; i < queue.size(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // Looks the case up by its renderer, so the test does not depend on the order of the
        // nodes.
        const size_t c = static_cast<size_t>(std::find(renderers.begin(), renderers.end(), node.renderer) - renderers.begin());
        ASSERT_LT(c, std::size(cases));
        EXPECT_FLOAT_EQ(node.lodFade, cases[c].fade) << "case " << c;
    }
}

// The jobs count the references of a run on one record and add them after the run; the material
// look-up remembers the last material only while no object goes.
TEST_F(RenderNodeQueuePreparationTest, NodesOfASharedMaterialHoldOneReferenceEachAndAGoneMaterialIsNotRemembered)
{
    Material* material = MakeMaterial(true);
    const int32_t id = material->GetInstanceID();
    SharedMaterialData* record = material->GetReadySharedMaterialDataThreaded();
    ASSERT_NE(record, nullptr);
    const int32_t before = record->GetRefCount();
    Lists lists;
    // Seven of the 700 decline (7, 107, up to 607), which leaves 693 nodes and splits the building
    // type into several runs whose counts have to add up.
    for (int i = 0; i < 700; ++i)
        lists.Add(kDynamicRendererList, i % 100 == 7 ? kDecliningType : kBuildingType, id);
    lists.Finish();
    {
        // The inner scope destroys the queue, and with it the nodes' references, before the count
        // is compared with its starting value.
        RenderNodeQueue queue(kMemTempAlloc);
        EXPECT_TRUE(EndPrepareRenderNodeQueue(BeginPrepareRenderNodeQueue(queue, lists.cull, lists.indices, nullptr, 0, 0)));
        ASSERT_EQ(queue.size(), 693u);
        EXPECT_EQ(record->GetRefCount(), before + 693) << "one reference per node, every run's added";
    }
    EXPECT_EQ(record->GetRefCount(), before);

    LoadedObjectCache cache;
    Material* other = MakeMaterial(true);
    EXPECT_EQ(cache.FindThreadSafe(id), material);
    cache.SetNote(record);
    EXPECT_EQ(cache.Find(id), material) << "answered from memory";
    EXPECT_EQ(cache.GetNote(), record);
    EXPECT_EQ(cache.Find(other->GetInstanceID()), other);
    EXPECT_EQ(cache.GetNote(), nullptr) << "a new look-up forgets the note";
    // Makes the material the remembered one again, so that the look-up after its destruction
    // really tests whether the memory is dropped.
    EXPECT_EQ(cache.Find(id), material);
    DestroyObjectHighLevel(material);
    EXPECT_EQ(cache.Find(id), nullptr);
    EXPECT_EQ(cache.FindThreadSafe(id), nullptr);
    EXPECT_EQ(cache.FindThreadSafe(other->GetInstanceID()), other);
    EXPECT_EQ(cache.FindThreadSafe(0), nullptr);
}

TEST_F(RenderNodeQueuePreparationTest, RenderersAWorkerCannotFlattenAreFlattenedOnTheMainThread)
{
    Material* unbuilt = MakeMaterial(false);
    Lists lists;
    std::vector<const PrepRenderer*> waiting, plain, fallback;
    for (int i = 0; i < 300; ++i)
    {
        // Three groups for three paths: an unbuilt material that only the main thread may build, a
        // type without callbacks, and material ID 0, which a worker can flatten with the default
        // material.
        if (i % 3 == 0)
            waiting.push_back(lists.Add(kDynamicRendererList, kBuildingType, unbuilt->GetInstanceID()));
        else if (i % 3 == 1)
            plain.push_back(lists.Add(kDynamicRendererList, kPlainType, 0));
        else
            fallback.push_back(lists.Add(kSceneIntermediateRendererList, kBuildingType, 0));
    }
    lists.Finish();

    RenderNodeQueue queue(kMemTempAlloc);
    EXPECT_TRUE(EndPrepareRenderNodeQueue(BeginPrepareRenderNodeQueue(queue, lists.cull, lists.indices, nullptr, 0, 0)));
    ASSERT_EQ(queue.size(), 300u);
    EXPECT_TRUE(unbuilt->GetSharedMaterialDataPeek() != nullptr && unbuilt->GetSharedMaterialDataPeek()->IsBuilt())
        << "the main thread builds what workers may not";
    std::set<const BaseRenderer*> waitingSet(waiting.begin(), waiting.end()), plainSet(plain.begin(), plain.end());
    for (size_t i = 0; i < queue.size(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if (waitingSet.count(node.renderer) != 0)
        {
            EXPECT_EQ(node.batchingKey, 2u) << "main-thread flatten of its type";
            // The node refers to the record the main thread has just built, not to a stand-alone
            // copy.
            EXPECT_EQ(node.materials[0].sharedMaterial, unbuilt->GetSharedMaterialDataPeek());
        }
        else if (plainSet.count(node.renderer) != 0)
        {
            EXPECT_EQ(node.batchingKey, 0u) << "the renderer's own single-node path";
            EXPECT_EQ(node.drawCallback, nullptr);
            EXPECT_EQ(node.layer, 3);
        }
        else
        {
            EXPECT_EQ(node.batchingKey, 1u);
            EXPECT_EQ(node.materials[0].customRenderQueue, -1) << "the default material";
        }
    }
    std::multiset<const BaseRenderer*> all(waiting.begin(), waiting.end());
    all.insert(plain.begin(), plain.end());
    all.insert(fallback.begin(), fallback.end());
    // Each renderer shows up exactly once, so none was lost or doubled on the way from the workers
    // to the main thread.
    EXPECT_EQ(NodeRenderers(queue), all);
}

TEST_F(RenderNodeQueuePreparationTest, EachRunOfOneTypeIsOneCallAndADeclinedSlotIsReused)
{
    // Fewer than 128 renderers: one job walks them all.
    Lists lists;
    // The runs of the building type are {0, 1}, {4} and {7}. The first fills slots 0 and 1, the
    // declining pair writes nothing, so renderer 4 gets slot 2 and renderer 7 slot 3. The two
    // plain ones are left to the main thread and follow behind.
    const RendererType types[] = {kBuildingType, kBuildingType, kDecliningType, kDecliningType, kBuildingType, kPlainType,
        kPlainType, kBuildingType};
    for (RendererType type : types)
        lists.Add(kDynamicRendererList, type, 0);
    lists.Finish();
    RenderNodeQueue queue(kMemTempAlloc);
    EXPECT_TRUE(EndPrepareRenderNodeQueue(BeginPrepareRenderNodeQueue(queue, lists.cull, lists.indices, nullptr, 0, 0)));
    EXPECT_EQ(g_BuildCalls, 3) << "three runs of the building type";
    EXPECT_EQ(g_DeclineCalls, 1);
    ASSERT_EQ(queue.size(), 6u) << "four built, two of the plain type through the main thread";
    const std::vector<const BaseRenderer*> order = {lists.renderers[0].get(), lists.renderers[1].get(), lists.renderers[4].get(),
        lists.renderers[7].get()};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(queue.GetNode(i).renderer, order[i]) << "the declined renderers' slots went to the next ones: " << i;
}

// The jobs hand their blocks out in chunks and help with each other's: whoever flattens a chunk,
// the nodes come out in the order of one job per block walking its block and the blocks closing
// up from the ends of later ones, and the deferred renderers follow in list order. In the first
// round a slow first renderer holds its job up so that the others take the rest of its block; the
// second runs as the threads come.
TEST_F(RenderNodeQueuePreparationTest, NodesKeepTheBlockOrderWhicheverJobTakesAChunk)
{
    const int32_t built = MakeMaterial(true)->GetInstanceID();
    constexpr int kCount = 1501; // 2 workers: 6 blocks of 251, 4 chunks each (63, 63, 63, 62)
    // Picks the renderers that only the main thread can flatten, at the places where block
    // handling could slip: 251 and 501 are the ends of block 1, 502 starts block 2, 1500 is the
    // very last, and 314 to 376 is one whole chunk that yields no job node. Every seventh one past
    // 1200 thins out the blocks that the others are filled from.
    auto waits = [](int i) {
        return i == 130 || i == 200 || i == 251 || (i >= 314 && i < 377) || i == 501 || i == 502 || i == 1000 || i == 1250 || i == 1500 ||
            (i > 1200 && i % 7 == 0);
    };
    for (int round = 0; round < 2; ++round)
    {
        // The main thread builds the material of the deferred renderers: a fresh one each round.
        const int32_t unbuilt = MakeMaterial(false)->GetInstanceID();
        Lists lists;
        std::vector<const PrepRenderer*> global;
        // Produced marks what the jobs turn into nodes, deferred what waits for the main thread.
        // Removed and declining renderers are in neither.
        std::vector<bool> produced, deferred;
        for (int i = 0; i < kCount; ++i)
        {
            const int list = i < 400 ? kStaticRendererList : (i < 1100 ? kDynamicRendererList : kCameraIntermediateRendererList);
            const bool removed = i % 97 == 5;
            const RendererType type = i % 61 == 3 ? kDecliningType : kBuildingType;
            global.push_back(lists.Add(list, type, waits(i) ? unbuilt : built, true, removed));
            produced.push_back(!removed && type == kBuildingType && !waits(i));
            deferred.push_back(!removed && type == kBuildingType && waits(i));
        }
        lists.Finish();

        // The order of the code before chunks: each block's nodes in walk order, then each block's
        // gap filled from the end of the last non-empty later block.
        BlockRange ranges[kMaxRenderNodePrepareJobs];
        // Uses the real split, so the expected order follows its block borders; the assertion
        // after it pins the count that the chosen indices rely on.
        const int blocks = SplitIntoBlockRangesWithMinIndices(ranges, kCount, kMinRenderersPerJob);
        ASSERT_EQ(blocks, 6);
        std::vector<std::vector<const BaseRenderer*>> out(static_cast<size_t>(blocks));
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = ranges[b].startIndex; i < ranges[b].startIndex + ranges[b].rangeSize; ++i)
            {
                if (produced[size_t(i)])
                    out[size_t(b)].push_back(global[size_t(i)]);
            }
        }
        // Block 0 shows the filling: of its 251 renderers 3 are removed, 5 decline and 2 wait, so
        // it has 241 nodes and takes 10 from the end of block 5, last one first.
        for (int b = 0; b < blocks; ++b)
        {
            // Turns false when no later block has a node left. The nodes are then contiguous, so
            // the outer loop ends as well.
            bool left = true;
            while (left && int(out[size_t(b)].size()) < ranges[b].rangeSize)
            {
                left = false;
                for (int c = blocks - 1; c > b; --c)
                {
                    if (!out[size_t(c)].empty())
                    {
                        out[size_t(b)].push_back(out[size_t(c)].back());
                        out[size_t(c)].pop_back();
                        left = true;
                        break;
                    }
                }
            }
            if (!left)
                break;
        }
        std::vector<const BaseRenderer*> expected;
        for (const auto& block : out)
            expected.insert(expected.end(), block.begin(), block.end());
        // The border between the two kinds: nodes before it come from workers and are marked 1,
        // those after it from the main thread and are marked 2.
        const size_t jobNodes = expected.size();
        for (int i = 0; i < kCount; ++i)
        {
            if (deferred[size_t(i)])
                expected.push_back(global[size_t(i)]);
        }

        g_SlowRenderer = round == 0 ? global[0] : nullptr;
        RenderNodeQueue queue(kMemTempAlloc);
        EXPECT_TRUE(EndPrepareRenderNodeQueue(BeginPrepareRenderNodeQueue(queue, lists.cull, lists.indices, nullptr, 0, 0)));
        // Cleared as soon as End returns, because the renderer dies with this round's lists.
        g_SlowRenderer = nullptr;
        ASSERT_EQ(queue.size(), expected.size());
        // The job node count takes in the renderers deferred to the main thread as well.
        EXPECT_EQ(queue.GetJobNodeCount(), int32_t(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_EQ(queue.GetNode(i).renderer, expected[i]) << "round " << round << ", node " << i;
            ASSERT_EQ(queue.GetNode(i).batchingKey, i < jobNodes ? 1u : 2u) << "round " << round << ", node " << i;
        }
        if (round == 0)
        {
            // The slow renderer's job had the rest of its block taken by the others.
            const platform::ThreadID slowThread = global[0]->flattenedBy.load();
            bool helped = false;
            // Starts at 63 because the first chunk belongs to the slow thread itself. Just the
            // renderers flattened by jobs count: a removed or declining one still has thread 0 and
            // a deferred one the main thread's ID, and either would pass as help that never
            // happened.
            for (int i = 63; i < ranges[0].rangeSize; ++i)
                helped = helped || (produced[size_t(i)] && global[size_t(i)]->flattenedBy.load() != slowThread);
            EXPECT_TRUE(helped);
        }
    }
}

TEST_F(RenderNodeQueuePreparationTest, NothingVisiblePreparesNothing)
{
    Lists lists;
    lists.Add(kDynamicRendererList, kBuildingType, 0, false);
    lists.Finish();
    RenderNodeQueue queue(kMemTempAlloc);
    // A node of the queue's own, to show that an empty preparation leaves existing nodes alone.
    queue.AddNode();
    // Null means there is nothing to finish, even though projector nodes were asked for. End
    // accepts that null and returns false, and the setup callbacks are not run.
    EXPECT_EQ(BeginPrepareRenderNodeQueue(queue, lists.cull, lists.indices, nullptr, 0, kPrepareAppendProjectorNodes), nullptr);
    EXPECT_FALSE(EndPrepareRenderNodeQueue(nullptr));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(g_SetupCalls, 0);
}

int AppendProjectorNode(int renderQueue, uint32_t nodeIndex, Projector&, RenderNodeQueue& queue, LinearBlockBuffer&)
{
    // The return value is the number of nodes written. After a 0 the slot offered at nodeIndex
    // does not become part of the queue.
    if (renderQueue != 1000)
        return 0; // this projector touches nothing the camera sees
    RenderNode& node = queue.GetNode(nodeIndex);
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    node.nodeKind = kRenderNodeProjector;
    // Carries the render queue out in the layer field, so the test can tell which projector the
    // node came from.
    node.layer = renderQueue;
    return 1;
}

TEST_F(RenderNodeQueuePreparationTest, NodesFollowTheQueuesOwnAndProjectorNodesFollowThem)
{
    RenderNodeQueue queue(kMemTempAlloc);
    for (int i = 0; i < 2; ++i)
        queue.AddNode()->layer = 40 + i;
    Lists lists;
    for (int i = 0; i < 10; ++i)
        lists.Add(kDynamicRendererList, kBuildingType, 0);
    lists.Finish();
    // Projectors stand for themselves here: preparation only hands them to the hook (the blocks
    // are aligned as a projector is, since the manager keeps them as projectors).
    struct alignas(Projector) ProjectorStandIn
    {
        int tag = 0;
    };
    ProjectorStandIn projectors[2];
    RenderManager& manager = GetRenderManager();
    // The projector that appends nothing has render queue 2000, the one that appends a node 1000,
    // so exactly one projector node is expected.
    manager.AddProjector(*reinterpret_cast<Projector*>(&projectors[0]), 2000);
    manager.AddProjector(*reinterpret_cast<Projector*>(&projectors[1]), 1000);
    const ProjectorAppendRenderNodeFunction previousAppend = GetProjectorAppendRenderNodeFunction();
    SetProjectorAppendRenderNodeFunction(&AppendProjectorNode);

    RenderNodePrepareData* data = BeginPrepareRenderNodeQueue(queue, lists.cull, lists.indices, nullptr, 0,
        kPrepareAppendProjectorNodes | kPrepareFlattenLightingData);
    {
        LogCapture log;
        // While the jobs are at work the queue hands out no further slot.
        EXPECT_EQ(queue.AddNode(), nullptr) << "the jobs hold the array";
    }
    EXPECT_TRUE(EndPrepareRenderNodeQueue(data));
    SetProjectorAppendRenderNodeFunction(previousAppend);
    manager.RemoveProjector(*reinterpret_cast<Projector*>(&projectors[0]));
    manager.RemoveProjector(*reinterpret_cast<Projector*>(&projectors[1]));

    // Two nodes of the queue's own, ten from renderers and one from a projector.
    ASSERT_EQ(queue.size(), 13u);
    EXPECT_EQ(queue.GetNode(0).layer, 40);
    EXPECT_EQ(queue.GetNode(1).layer, 41);
    std::multiset<const BaseRenderer*> expected;
    for (const auto& r : lists.renderers)
        expected.insert(r.get());
    std::multiset<const BaseRenderer*> produced = NodeRenderers(queue, 2);
    // The projector's node was zeroed and has no renderer, so its null entry is taken out before
    // comparing.
    produced.erase(nullptr);
    EXPECT_EQ(produced, expected);
    EXPECT_EQ(queue.GetNode(12).nodeKind, static_cast<uint32_t>(kRenderNodeProjector));
    EXPECT_EQ(queue.GetNode(12).layer, 1000);
    // The queue's own two nodes are counted here along with the ten from renderers; the
    // projector's node counts as extra.
    EXPECT_EQ(queue.GetJobNodeCount(), 12);
    EXPECT_EQ(queue.GetExtraNodeCount(), 1);
}
} // namespace
