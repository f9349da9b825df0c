/*
 * Checks how draw batching collects nodes under an applied pass and when it hands them on as one
 * batch, an instanced batch or single draws. A test fills a node queue, initialises a batcher with
 * the fake pass application, sets up a pass, adds entries and flushes; the callbacks write each
 * draw as a short text that is compared with the expected one. g_Pass steers what the fake pass
 * reports and g_Draws collects the draws, and the fixture resets both before each test. The last
 * tests cover splitting loop work into device jobs, the lifetime of the job argument, and the
 * world transform sign.
 */
#include "Runtime/Camera/RenderLoops/DrawBatcher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/RenderLoopJobs.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Instancing/InstancingLayout.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// What the fixture callbacks saw: "n3" one node drawn alone, "b[1,2]" a batch, "i[1,2]" an
// instanced batch, "c3" a custom draw.
std::vector<std::string> g_Draws;

void RecordDraw(const RenderNodeQueue&, uint32_t node, const void*, int)
{
    g_Draws.push_back("n" + std::to_string(node));
}
// Does the same as RecordDraw under another letter. What matters is its different address: a node
// that has it no longer matches its neighbours and cannot share their batch.
void RecordOtherDraw(const RenderNodeQueue&, uint32_t node, const void*, int)
{
    g_Draws.push_back("o" + std::to_string(node));
}
void RecordCustomDraw(const RenderNodeQueue&, uint32_t node, const void*, int)
{
    g_Draws.push_back("c" + std::to_string(node));
}
// Writes the entries in the order they were added, as in "b[4,0]". The flags pointer may be null,
// so it is checked before the instancing data behind it; with neither, the batch counts as plain.
void RecordBatch(const RenderNodeQueue&, const RenderNodeBatch& batch, const void*)
{
    std::string text = batch.flags != nullptr && batch.flags->instancing != nullptr ? "i[" : "b[";
    for (uint32_t i = 0; i < batch.count; ++i)
        text += (i != 0 ? "," : "") + std::to_string(batch.entries[i].nodeIndex);
    g_Draws.push_back(text + "]");
}

// The pass the tests apply: its result, its disable-batching mode and whether it instances.
struct FakePass
{
    // Bit 0 lets nodes batch, so 1 batches and 2 draws each node alone. A negative result means
    // the pass failed and nothing is drawn.
    int result = 1;
    int disableBatching = 0;
    bool instancing = false;
    int applied = 0;
    std::string instancingAtApply; // "1" or "0" per application: INSTANCING_ON as it was applied
};
FakePass g_Pass;
// Stands in for the real pass application. It logs the instancing keyword as it is at the call,
// then reports what g_Pass says through info and the result.
int ApplyFakePass(SharedMaterialData*, ShaderPassContext& context, Shader*, ShaderPass*, int, void*, DrawPassInfo& info)
{
    ++g_Pass.applied;
    g_Pass.instancingAtApply += context.keywords.IsEnabled(kKeywordInstancingOn) ? "1" : "0";
    info.disableBatching = g_Pass.disableBatching;
    info.supportsInstancing = g_Pass.instancing;
    // Static because info keeps its address after this function returns.
    static int binding;
    info.bindings[0] = &binding;
    return g_Pass.result;
}

// Gives each test a recording device, an empty queue and clean records. The graphics caps are
// global, so they are copied before a test changes them and put back afterwards.
class DrawBatcherTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_Saved = SetGfxDevice(&m_Device);
        m_SavedCaps = GetGraphicsCaps();
        g_Draws.clear();
        g_Pass = FakePass();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        // The instancing caps are worked out from the graphics caps, so they have to be updated
        // after each change, here and in the tests that turn instancing on.
        UpdateInstancingCaps();
        SetGfxDevice(m_Saved);
    }
    // Nodes with the recording callbacks, batchable, key2 0.
    void AddNodes(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            RenderNode* node = m_Queue.AddNode();
            node->drawCallback = &RecordDraw;
            node->customDrawCallback = &RecordCustomDraw;
            node->drawMultipleCallback = &RecordBatch;
            node->batchingKey = DrawBatcher::kKeyMayBatch;
            node->worldMatrix.SetIdentity();
        }
    }
    // Adds the nodes, flushes, and returns all draws recorded since the last call, separated by
    // spaces. That includes draws made before the call, for instance when SetupPass flushed. With
    // an empty list it only flushes, and the result is empty if nothing was drawn.
    std::string Run(DrawBatcher& batcher, const std::vector<uint32_t>& nodes)
    {
        for (uint32_t n : nodes)
            batcher.Add(BatchEntry{n, 0});
        batcher.Flush();
        std::string text;
        for (const std::string& d : g_Draws)
            text += (text.empty() ? "" : " ") + d;
        g_Draws.clear();
        return text;
    }
    // Applies the fake pass with no shader and no shader pass, index 0. The key should be the one
    // the nodes carry; the default matches what AddNodes gives them.
    void SetupPass(DrawBatcher& batcher, SharedMaterialData* material = nullptr, uint32_t key = DrawBatcher::kKeyMayBatch, bool several = false)
    {
        batcher.SetupPass(m_Context, material, nullptr, nullptr, 0, key, several, nullptr);
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_Saved = nullptr;
    GraphicsCaps m_SavedCaps;
    RenderNodeQueue m_Queue{kMemTempAlloc};
    // Shared by the batchers of one test, so keywords left on by one are seen by the next until
    // EndJob or another SetupPass changes them.
    ShaderPassContext m_Context{kMemTempAlloc};
};
} // namespace

// One batcher goes through the whole test, and the steps put back what would upset later ones,
// such as node 1's callback, key and lodFade.
TEST_F(DrawBatcherTest, BatchingRules)
{
    AddNodes(6);
    DrawBatcher batcher;
    batcher.Init(m_Queue, true, false, &ApplyFakePass);
    SetupPass(batcher);
    EXPECT_EQ(Run(batcher, {0, 1, 2}), "b[0,1,2]");
    // A single pending node draws with its own callback and world matrix.
    m_Queue.GetNode(4).worldMatrix.SetTranslate(Vector3f(1, 2, 3));
    // Node 4 keeps this value to the end of the test and still batches with node 0 further down.
    m_Queue.GetNode(4).transformType = 4;
    EXPECT_EQ(Run(batcher, {4}), "n4");
    EXPECT_EQ(m_Device.GetWorldMatrix().GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(m_Device.Last(kGfxSlotSetOddNegativeScale).ints, std::vector<int64_t>{1}) << "transform type bit 2: mirrored";

    // Equal callbacks, another batchingKey2: two batches. Another draw callback: flushed too.
    m_Queue.GetNode(2).batchingKey2 = 7;
    m_Queue.GetNode(3).batchingKey2 = 7;
    EXPECT_EQ(Run(batcher, {0, 1, 2, 3}), "b[0,1] b[2,3]");
    m_Queue.GetNode(1).drawCallback = &RecordOtherDraw;
    // Node 1 cannot join node 0, and node 5 cannot join node 1, so each is pending alone when it
    // is flushed and goes through its own callback.
    EXPECT_EQ(Run(batcher, {0, 1, 5}), "n0 o1 n5");
    m_Queue.GetNode(1).drawCallback = &RecordDraw;

    // A new pass draws what the previous one left pending first.
    batcher.Add(BatchEntry{0, 0});
    batcher.Add(BatchEntry{1, 0});
    // The flush happens here, before Run. Its "b[0,1]" is already recorded and so comes first in
    // the text that Run returns.
    SetupPass(batcher);
    EXPECT_EQ(Run(batcher, {2, 3}), "b[0,1] b[2,3]");

    // A node that may not batch draws alone and flushes what was pending.
    m_Queue.GetNode(1).batchingKey = 0;
    // The batch keeps the order of adding, 4 before 0. Node 5 may batch but has no partner left
    // once node 1 has been drawn.
    EXPECT_EQ(Run(batcher, {4, 0, 1, 5}), "b[4,0] n1 n5");
    m_Queue.GetNode(1).batchingKey = DrawBatcher::kKeyMayBatch;

    // Disable mode 1: every node alone. Mode 2: only an exact lodFade of 0 joins.
    g_Pass.disableBatching = 1;
    // Setting up the pass again is what makes the new mode count.
    SetupPass(batcher);
    EXPECT_EQ(Run(batcher, {0, 1}), "n0 n1");
    g_Pass.disableBatching = 2;
    SetupPass(batcher);
    m_Queue.GetNode(1).lodFade = 0.25f;
    // Negative zero equals zero as a number though its bits differ, and the node still joins: the
    // comparison is by value.
    m_Queue.GetNode(5).lodFade = -0.0f;
    EXPECT_EQ(Run(batcher, {0, 5, 1, 4}), "b[0,5] n1 n4");
    m_Queue.GetNode(1).lodFade = 0.0f;

    // A pass without bit 0 in its result never batches; a failed pass draws nothing at all.
    g_Pass = FakePass();
    g_Pass.result = 2;
    SetupPass(batcher);
    EXPECT_EQ(Run(batcher, {0, 1}), "n0 n1");
    g_Pass.result = -1;
    SetupPass(batcher);
    batcher.Add(BatchEntry{0, 0});
    batcher.Add(BatchEntry{1, 0});
    // After a failed pass, Add drops the entry rather than keeping it, so a later successful pass
    // cannot draw it by accident.
    EXPECT_EQ(batcher.GetPendingCount(), 0u);
    EXPECT_EQ(Run(batcher, {}), "");
}

TEST_F(DrawBatcherTest, PerDrawPropertiesReachTheDeviceBeforeTheNextNodeJoins)
{
    AddNodes(3);
    DrawBatcher batcher;
    batcher.Init(m_Queue, true, false, &ApplyFakePass);
    SetupPass(batcher);
    batcher.Add(BatchEntry{0, 0});
    batcher.Add(BatchEntry{1, 0});
    // Taken after the setup and the first two nodes, so the checks below count just the
    // applications caused by the property sheet.
    const size_t applied = m_Device.Count(kGfxSlotApplyShaderProperties);
    FastPropertyName fade;
    fade.Init("_PerDrawFade");
    batcher.GetPerDrawProperties().SetFloat(fade, 0.5f, 0);
    // Adding a node is what sends the filled sheet to the device and empties it. The batch itself
    // is not flushed by this, as the result below shows.
    batcher.Add(BatchEntry{2, 0});
    EXPECT_EQ(m_Device.Count(kGfxSlotApplyShaderProperties), applied + 1) << "applied once, as the node came";
    EXPECT_EQ(batcher.GetPerDrawProperties().GetPropertyCount(), 0) << "and emptied";
    EXPECT_EQ(Run(batcher, {}), "b[0,1,2]") << "the node still joins the batch";
    // Asked for and left empty, the sheet applies nothing.
    batcher.Add(BatchEntry{0, 0});
    batcher.GetPerDrawProperties();
    EXPECT_EQ(Run(batcher, {1}), "b[0,1]");
    EXPECT_EQ(m_Device.Count(kGfxSlotApplyShaderProperties), applied + 1);
}

// Instancing here needs several things at once: the device cap, the last flag of Init, the
// material's flag, a pass that supports it and the key bit. The test takes away the material's
// flag and watches the draws fall back to plain ones.
TEST_F(DrawBatcherTest, InstancedBatchesAndSingleNodeDraws)
{
    AddNodes(3);
    GetGraphicsCaps().hasInstancing = true;
    UpdateInstancingCaps();
    SharedMaterialData material(kMemTempAlloc);
    material.flags |= SharedMaterialData::kInstancingEnabled;
    g_Pass.instancing = true;
    DrawBatcher batcher;
    batcher.Init(m_Queue, true, true, &ApplyFakePass);
    SetupPass(batcher, &material, DrawBatcher::kKeyMayBatch | DrawBatcher::kKeyInstancingKeywords);
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kKeywordInstancingOn));
    EXPECT_TRUE(batcher.GetInstancingState().IsActive());
    // Instanced, even one entry goes through the multi-node callback.
    EXPECT_EQ(Run(batcher, {2}), "i[2]");
    EXPECT_EQ(Run(batcher, {0, 1}), "i[0,1]");

    // Without the material's instancing the keywords go and the node draws plainly.
    SharedMaterialData plain(kMemTempAlloc);
    SetupPass(batcher, &plain, DrawBatcher::kKeyMayBatch | DrawBatcher::kKeyInstancingKeywords);
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kKeywordInstancingOn));
    EXPECT_EQ(Run(batcher, {2}), "n2");
    // Procedural instancing keywords follow key bit 2.
    SetupPass(batcher, &plain, DrawBatcher::kKeyMayBatch | DrawBatcher::kKeyProceduralInstancingKeywords);
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kKeywordProceduralInstancingOn));

    // DrawNode: a custom draw when asked, a plain one otherwise, nothing for a failed pass.
    batcher.DrawNode(m_Context, &plain, nullptr, nullptr, 0, nullptr, 1, 0, true);
    // DrawNode draws at once and leaves nothing pending. The three calls give a custom draw, a
    // plain draw and, for the failed pass, nothing, so the empty Run finds "c1 n1".
    batcher.DrawNode(m_Context, &plain, nullptr, nullptr, 0, nullptr, 1, 0, false);
    g_Pass.result = -1;
    batcher.DrawNode(m_Context, &plain, nullptr, nullptr, 0, nullptr, 1, 0, false);
    EXPECT_EQ(Run(batcher, {}), "c1 n1");
    // Ends the work by clearing what the batcher may have left behind: the instancing keyword and
    // the mirrored state of the device.
    batcher.EndJob(m_Context);
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kKeywordInstancingOn));
    EXPECT_EQ(m_Device.Last(kGfxSlotSetOddNegativeScale).ints, std::vector<int64_t>{0});
}

// A pass is applied with the instancing keywords only when its nodes are then drawn instanced:
// a pass without an instancing variant never sees them, and one whose application finds it
// cannot instance is applied again without them before anything draws.
TEST_F(DrawBatcherTest, InstancingKeywordsOnlyWhereTheNodesDrawInstanced)
{
    AddNodes(2);
    GetGraphicsCaps().hasInstancing = true;
    UpdateInstancingCaps();
    SharedMaterialData material(kMemTempAlloc);
    material.flags |= SharedMaterialData::kInstancingEnabled;
    // Real passes here, since the batcher has to ask them whether they have an instancing variant;
    // this one has none.
    ShaderPass plainPass(ShaderPass::kKindNormal);
    ShaderPass variantPass(ShaderPass::kKindNormal);
    variantPass.SetHasInstancingVariant(true);
    const uint32_t keywordsKey = DrawBatcher::kKeyMayBatch | DrawBatcher::kKeyInstancingKeywords;
    // appliedWith holds one digit per application. "1" is a single one with the keyword. "10" is a
    // first try with it, after which the pass reports that it cannot instance, and a second
    // without. "0" means the keyword was never on, because the variant or the key bit was lacking.
    const struct
    {
        ShaderPass* pass;
        uint32_t key;
        bool passInstances;
        const char* appliedWith;
        const char* draws;
    } cases[] = {
        {&variantPass, keywordsKey, true, "1", "i[0,1]"},
        {&variantPass, keywordsKey, false, "10", "b[0,1]"},
        {&plainPass, keywordsKey, true, "0", "b[0,1]"},
        {&variantPass, DrawBatcher::kKeyMayBatch, true, "0", "b[0,1]"}, // a statically batched node
        {&variantPass, DrawBatcher::kKeyMayBatch, false, "0", "b[0,1]"},
    };
    for (const auto& c : cases)
    {
        // The nodes carry the same key that SetupPass is given, as they would when a pass is set
        // up for them.
        for (uint32_t n = 0; n < 2; ++n)
            m_Queue.GetNode(n).batchingKey = c.key;
        g_Pass = FakePass();
        g_Pass.instancing = c.passInstances;
        // A new batcher per case, so no pending node or instancing state carries over.
        DrawBatcher batcher;
        batcher.Init(m_Queue, true, true, &ApplyFakePass);
        batcher.SetupPass(m_Context, &material, nullptr, c.pass, 0, c.key, false, nullptr);
        EXPECT_EQ(g_Pass.instancingAtApply, c.appliedWith) << c.draws;
        // The keyword must still agree with the draws after the setup: on for "i[" and off for
        // "b[".
        EXPECT_EQ(m_Context.keywords.IsEnabled(kKeywordInstancingOn), std::string(c.draws)[0] == 'i') << c.appliedWith;
        EXPECT_EQ(Run(batcher, {0, 1}), c.draws) << c.appliedWith;
        // The context is shared by the cases, so the keyword has to be off again before the next
        // one starts.
        batcher.EndJob(m_Context);
    }
}

// Growing must neither flush early nor split: all 300 entries are pending at once and then come
// out as a single batch. Its first entries are compared as text to show that they survived the
// growth in order.
TEST_F(DrawBatcherTest, ThePendingBatchGrowsPastItsFirstCapacity)
{
    AddNodes(300);
    DrawBatcher batcher;
    batcher.Init(m_Queue, true, false, &ApplyFakePass);
    EXPECT_EQ(batcher.GetPendingCapacity(), DrawBatcher::kInitialBatchCapacity);
    SetupPass(batcher);
    for (uint32_t n = 0; n < 300; ++n)
        batcher.Add(BatchEntry{n, 0});
    EXPECT_EQ(batcher.GetPendingCount(), 300u);
    batcher.Flush();
    ASSERT_EQ(g_Draws.size(), 1u);
    EXPECT_EQ(g_Draws[0].substr(0, 8), "b[0,1,2,");
}

namespace
{
// Counts its own destruction in an integer of the test, which has to outlive it. This shows
// exactly which release ends its life.
struct CountedArg final : AsyncCommandArg
{
    explicit CountedArg(int* destroyed) : AsyncCommandArg(kMemTempAlloc), destroyedCount(destroyed) {}
    ~CountedArg() override { ++*destroyedCount; }
    int* destroyedCount;
};

struct LoopJobRecord
{
    std::vector<std::pair<uint32_t, uint32_t>> slices;
    std::vector<int32_t> contextCounts;
    // Starts true and is combined with each job's answer, so one job without a device turns it
    // false for good.
    bool deviceSet = true;
};
LoopJobRecord g_Loop;

// Makes the scratch for one job. It takes a reference on the loop context for as long as it lives,
// and it is not released here: that is up to the runner.
GfxDeviceAsyncCommand::ArgScratch* MakeScratch(void*, const ShaderPassContext& context, RenderLoopContext* loop)
{
    return ONDREL_NEW(GfxDeviceAsyncCommand::ArgScratch, kMemTempAlloc)(kMemTempAlloc, context, loop);
}
// The body of the job. It runs while its scratch is alive, so the reference count it notes
// includes the one the scratch holds.
void RecordLoopJob(GfxDeviceAsyncCommand::ArgScratch& scratch, GfxDeviceAsyncCommand::Arg&)
{
    g_Loop.slices.emplace_back(scratch.firstItem, scratch.lastItem);
    g_Loop.contextCounts.push_back(scratch.loopContext->GetRefCount());
    g_Loop.deviceSet = g_Loop.deviceSet && scratch.device != nullptr;
}
} // namespace

TEST_F(DrawBatcherTest, LoopJobsRunAsSlicesThroughTheDevice)
{
    // The size is the items over the jobs plus one, but not below the minimum. 1000 items in 4
    // jobs give 251, and 4 times 251 covers all 1000. With 0 jobs the answer is the minimum, so
    // nothing is divided by zero.
    EXPECT_EQ(RenderJobSliceSize(0, 1, 128), 128u);
    EXPECT_EQ(RenderJobSliceSize(1000, 1, 128), 1001u);
    EXPECT_EQ(RenderJobSliceSize(1000, 4, 128), 251u);
    EXPECT_EQ(RenderJobSliceSize(1000, 0, 128), 128u);

    int destroyed = 0;
    CountedArg* arg = ONDREL_NEW(CountedArg, kMemTempAlloc)(&destroyed);
    RenderLoopContext* context = ONDREL_NEW(RenderLoopContext, kMemTempAlloc)(kMemTempAlloc);
    // No items still run one job, with the empty slice (0, 0). The end of a slice is exclusive:
    // 100 items give (0, 100).
    for (uint32_t items : {0u, 100u, 1000u})
    {
        g_Loop = LoopJobRecord();
        JobFence fence;
        const int jobs = RunRenderLoopJobs(m_Device, items, &MakeScratch, nullptr, m_Context, context, &RecordLoopJob, *arg, fence);
        EXPECT_EQ(jobs, 1) << items;
        ASSERT_EQ(g_Loop.slices.size(), 1u);
        EXPECT_EQ(g_Loop.slices[0], std::make_pair(0u, items));
        // One reference is the test's and one is the scratch's. Back at 1 after the run, the
        // scratch is gone and the context can be used for the next round.
        EXPECT_EQ(g_Loop.contextCounts[0], 2) << "the scratch holds the context while its job runs";
        EXPECT_TRUE(g_Loop.deviceSet);
        EXPECT_EQ(context->GetRefCount(), 1) << "dropped after the job";
    }
    context->Release();
    // The loop argument goes with the last release through the device.
    arg->AddRef();
    m_Device.ReleaseAsyncCommandArg(arg);
    EXPECT_EQ(destroyed, 0);
    m_Device.ReleaseAsyncCommandArg(arg);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(DrawBatcherTest, WorldTransformSign)
{
    // The parameters sit in the vector slot right after the camera position. The sign is in w: -1
    // for a mirrored transform and 1 otherwise.
    constexpr int kWorldTransformParams = kShaderVecWorldSpaceCameraPos + 1;
    SetWorldTransformSign(m_Device, true);
    EXPECT_EQ(m_Device.GetBuiltinParamValues().GetWritableVectorParam(kWorldTransformParams).w, -1.0f);
    SetWorldTransformSign(m_Device, false);
    EXPECT_EQ(m_Device.GetBuiltinParamValues().GetWritableVectorParam(kWorldTransformParams).w, 1.0f);
}
