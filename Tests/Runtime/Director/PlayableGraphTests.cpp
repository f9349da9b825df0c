/*
 * Builds small trees of recording nodes, evaluates them and checks which nodes were visited, how
 * far their time moved and which handles survive destruction. The fixture owns one graph for each
 * test; children are connected to their parent, and an output names the node where the walk
 * begins. Process callbacks take no user pointer, so they report through globals that a test sets
 * before it evaluates. Destroying is in two steps, marking and then purging, and several tests
 * look at the state in between. A test that gives up the fixture's graph must replace or null the
 * pointer before TearDown.
 */
#include <set>
#include <vector>

#include "Runtime/Director/Core/PlayableMemoryPool.h"
#include "Tests/Runtime/Director/DirectorTestSupport.h"

namespace
{
class PlayableGraphTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the graph is created in the fresh director; TearDown runs
        // the other way round and deletes the graph before the director.
        DirectorTest::SetUp();
        graph = CreateGraph();
    }
    void TearDown() override
    {
        ONDREL_DELETE(graph, kMemDirector);
        DirectorTest::TearDown();
    }
    RecordingPlayable* Child(RecordingPlayable* parent, float weight = 1.0f)
    {
        RecordingPlayable* child = NewPlayable(graph);
        // Port -1 on the parent's side appends a new input, so the child always sits at the last
        // index, which the next line uses to set its weight.
        EXPECT_TRUE(Playable::Connect(child, 0, parent, -1));
        parent->SetInputWeight(parent->GetInputCount() - 1, weight);
        return child;
    }
    PlayableGraph* graph = nullptr;
};

// One pair for each process call: a code of phase × 10 plus 1 for RecordProcessA or 2 for
// RecordProcessB, and the number of outputs passed in.
std::vector<std::pair<int, size_t>> g_ProcessCalls;
// The graph ReenterEvaluate works on; it must be set before the evaluation that reaches that
// callback.
PlayableGraph* g_ReenteredGraph = nullptr;

void RecordProcessA(const dynamic_array<PlayableOutput*>& outputs, int phase)
{
    g_ProcessCalls.push_back({phase * 10 + 1, outputs.size()});
}
void RecordProcessB(const dynamic_array<PlayableOutput*>& outputs, int phase)
{
    g_ProcessCalls.push_back({phase * 10 + 2, outputs.size()});
}
// Runs inside an evaluation of the same graph and tries both things a callback must not achieve at
// once: evaluating it again and destroying it.
void ReenterEvaluate(const dynamic_array<PlayableOutput*>&, int)
{
    g_ReenteredGraph->Evaluate(0.1);
    DestroyGraph(g_ReenteredGraph->GetHandle());
}
} // namespace

TEST_F(PlayableGraphTest, ANodeReachableFromTwoOutputsAdvancesOnce)
{
    RecordingPlayable* root = NewPlayable(graph);
    // Reached twice, as a child of root and as the source of the second output. A second visit in
    // the same frame would bring its time to 1.0 instead of 0.5.
    RecordingPlayable* shared = Child(root);
    NewOutput(graph, root);
    NewOutput(graph, shared);
    graph->Evaluate(0.5);
    EXPECT_EQ(shared->prepareFrameCount, 1);
    EXPECT_DOUBLE_EQ(shared->m_Time, 0.5);
    EXPECT_DOUBLE_EQ(root->m_Time, 0.5);
    EXPECT_EQ(graph->GetFrameCounter(), 0xdeadbeefu + 2);
}

// One frame of 0.4 under a root of speed 2, with three children that differ in delay, speed and
// weight.
TEST_F(PlayableGraphTest, PreparePassCarriesSpeedDelayStateAndWeight)
{
    RecordingPlayable* root = NewPlayable(graph);
    root->m_Speed = 2.0;
    RecordingPlayable* delayed = Child(root);
    delayed->m_Delay = 0.5;
    RecordingPlayable* slow = Child(root);
    slow->m_Speed = 0.5;
    RecordingPlayable* silent = Child(root, 0.0f);
    RecordingOutput* output = NewOutput(graph, root);

    graph->Evaluate(0.4);
    // 0.5 − 0.4 × 2 = −0.3: the rest of the frame, 0.3 ÷ 2, runs at effective speed 2.
    EXPECT_EQ(delayed->m_PlayState, kPlayableStatePlaying);
    EXPECT_EQ(delayed->m_Delay, 0.0);
    EXPECT_NEAR(delayed->m_Time, 0.3, 1e-9);
    EXPECT_EQ(delayed->prepareFrameCount, 1);
    // Speeds multiply down the tree: 2 × 0.5 = 1, so 0.4 of frame time gives 0.4 here, while root
    // itself moves 0.4 × 2 = 0.8.
    EXPECT_NEAR(slow->m_Time, 0.4, 1e-6);
    EXPECT_FLOAT_EQ(slow->lastEffectiveSpeed, 1.0f);
    // Weight 0 reaches the node as its effective weight but does not stop its clock: it moves as
    // far as root.
    EXPECT_NEAR(silent->m_Time, 0.8, 1e-6);
    EXPECT_EQ(silent->lastEffectiveWeight, 0.0f);
    EXPECT_NEAR(root->m_Time, 0.8, 1e-6);
    // New connections below the source are reported to the output once.
    EXPECT_EQ(output->sourceChangedCount, 1);
    graph->Evaluate(0.1);
    // The second frame has no new connections, so the count stays at one.
    EXPECT_EQ(output->sourceChangedCount, 1);
}

TEST_F(PlayableGraphTest, PausedAndDelayedParentsHoldTheirChildren)
{
    RecordingPlayable* root = NewPlayable(graph);
    RecordingPlayable* child = Child(root);
    RecordingPlayable* grandchild = Child(child);
    NewOutput(graph, root);

    root->Pause();
    graph->Evaluate(0.5);
    EXPECT_EQ(child->m_Time, 0.0);
    // The child was never paused itself; it is told of the state it inherits from root, and told
    // once.
    EXPECT_EQ(child->notifiedStates, std::vector<int32_t>{kPlayableStatePaused});
    EXPECT_EQ(child->prepareFrameCount, 0);

    root->Play();
    child->m_Delay = 1.0;
    // Of the delay of 1.0 this frame uses 0.5, so the child is still delayed at its end and
    // prepares data instead of a frame. The count of one also shows that the paused frame before
    // it prepared no data.
    graph->Evaluate(0.5);
    EXPECT_DOUBLE_EQ(child->m_Delay, 0.5);
    EXPECT_EQ(child->prepareDataCount, 1);
    // Under a delayed parent the grandchild is delayed too and prepares its data only.
    EXPECT_EQ(grandchild->notifiedStates.back(), kPlayableStateDelayed);
    EXPECT_EQ(grandchild->prepareDataCount, 1);
    EXPECT_EQ(grandchild->m_Time, 0.0);
}

TEST_F(PlayableGraphTest, RecursionAndMissingOutputsAreReported)
{
    DirectorLogCapture log;
    graph->Evaluate(0.1);
    graph->Evaluate(0.1);
    // The warning comes with each evaluation, not just the first.
    EXPECT_EQ(log.Count("PlayableGraph being evaluated with no outputs. Playables will not be updated"), 2u);

    RecordingPlayable* root = NewPlayable(graph);
    RecordingOutput* output = NewOutput(graph, root);
    output->processEntries = {{&ReenterEvaluate, kDirectorPhaseUpdate}};
    g_ReenteredGraph = graph;
    graph->Evaluate(0.25);
    EXPECT_EQ(log.Count("A PlayableGraph is being directly or indirectly evaluated recursively."), 1u);
    // Only the outer 0.25 counts; had the inner call gone through, the time would be 0.35.
    EXPECT_DOUBLE_EQ(root->m_Time, 0.25);
    // Destroyed from its own callback: only queued, the graph is still whole.
    EXPECT_EQ(graph->GetPlayableCount(), 1);
    // The handle is dead as soon as destruction is requested, although the object still exists
    // until the director processes its queue.
    EXPECT_FALSE(graph->GetHandle().IsValid());
    // The director frees it; the fixture must not.
    Director().ProcessOperations();
    // The old pointer dangles once the queue has run, so TearDown gets a new graph to delete.
    graph = CreateGraph();
}

TEST_F(PlayableGraphTest, ProcessPassCallsEachCallbackOncePerPhaseWithItsOutputs)
{
    RecordingPlayable* root = NewPlayable(graph);
    RecordingOutput* first = NewOutput(graph, root);
    RecordingOutput* second = NewOutput(graph, root);
    // Entries are grouped by callback and phase. RecordProcessB is listed for two different phases
    // and so is called twice with one output each; RecordProcessA has the same phase in both
    // outputs and is called once with two.
    first->processEntries = {{&RecordProcessA, kDirectorPhaseAnimationEnd}, {&RecordProcessB, kDirectorPhaseFixedUpdate}};
    second->processEntries = {{&RecordProcessA, kDirectorPhaseAnimationEnd}, {&RecordProcessB, kDirectorPhaseAnimationEnd}};
    g_ProcessCalls.clear();
    graph->Evaluate(0.1);
    // In order: phase 0 with RecordProcessB (2), then phase 4 with RecordProcessA (41) and
    // RecordProcessB (42). Phases run in ascending order, whatever the order of the entries.
    const std::vector<std::pair<int, size_t>> expected = {{2, 1}, {41, 2}, {42, 1}};
    EXPECT_EQ(g_ProcessCalls, expected);
}

// The tree is root over a and b, with a1 under a and a connected back under a1.
TEST_F(PlayableGraphTest, DestroyingInvalidatesHandlesAndClearsSources)
{
    RecordingPlayable* root = NewPlayable(graph);
    RecordingPlayable* a = Child(root);
    RecordingPlayable* a1 = Child(a);
    RecordingPlayable* b = Child(root);
    // A cycle made through Connect: prepare and subgraph destruction both end.
    ASSERT_TRUE(a1->SetInput(a, -1, 0));
    RecordingOutput* output = NewOutput(graph, root);
    graph->Evaluate(0.1);
    EXPECT_EQ(a->prepareFrameCount, 1);

    // Copied while the nodes are alive: after a purge the raw pointers can no longer be asked for
    // a handle.
    const HPlayable ha = a->GetHandle(), ha1 = a1->GetHandle(), hb = b->GetHandle(), hroot = root->GetHandle();
    // Takes a and a1 but not b. The parent's input is already empty before the purge.
    graph->DestroySubgraph(ha);
    EXPECT_EQ(root->GetInput(0).playable, nullptr);
    // Both forms of an empty handle are ignored, so the count below still finds root and b.
    graph->DestroyPlayable(HPlayable{nullptr, 0});
    graph->DestroyPlayable(HPlayable::Null());
    graph->PurgeDestroyed();
    EXPECT_FALSE(ha.IsValid());
    EXPECT_FALSE(ha1.IsValid());
    EXPECT_TRUE(hb.IsValid());
    EXPECT_EQ(graph->GetPlayableCount(), 2);

    graph->DestroyPlayable(hroot);
    EXPECT_EQ(output->GetSourcePlayable(), nullptr); // marked: hidden at once
    // This getter still sees the marked node, which exists until the purge; GetSourcePlayable
    // leaves it out from the moment it is marked.
    EXPECT_EQ(output->GetSourceAnimationPlayable(), root);
    graph->PurgeDestroyed();
    EXPECT_FALSE(hroot.IsValid());
    // The purge clears the links from both sides: the output's source and the child's connection
    // to its parent.
    EXPECT_FALSE(output->GetSourceHandle().IsValid());
    EXPECT_EQ(b->GetOutput(0).playable, nullptr);

    // DestroyAll frees the outputs too, so this handle has to be taken before the call.
    const HPlayableOutput hout = output->GetHandle();
    graph->DestroyAll();
    EXPECT_FALSE(hb.IsValid());
    EXPECT_FALSE(hout.IsValid());
    EXPECT_EQ(graph->GetPlayableCount(), 0);
    EXPECT_TRUE(graph->GetOutputs().empty());
}

TEST_F(PlayableGraphTest, OutputSourceRules)
{
    RecordingPlayable* animation = NewPlayable(graph);
    RecordingPlayable* generic = NewPlayable(graph, kPlayableKindGeneric);
    RecordingPlayable* other = NewPlayable(graph, 1);
    RecordingOutput* output = NewOutput(graph, nullptr);

    EXPECT_TRUE(output->SetSourcePlayable(animation));
    EXPECT_TRUE(output->IsChanged());
    // The output accepts its own kind and the generic one. A refused source changes nothing: the
    // earlier one stays in place.
    EXPECT_FALSE(output->SetSourcePlayable(other));
    EXPECT_EQ(output->GetSourcePlayable(), animation);
    EXPECT_TRUE(output->SetSourcePlayable(generic));
    // Setting a source raised the flag; it is lowered by hand to show that removing the source
    // does not raise it again.
    output->SetChanged(false);
    EXPECT_TRUE(output->SetSourcePlayable(nullptr));
    EXPECT_FALSE(output->IsChanged());
    EXPECT_EQ(output->GetSourceHandle(), HPlayable::Null());
    // Without a source the pass walks nothing.
    graph->Evaluate(0.5);
    EXPECT_EQ(animation->m_Time, 0.0);
}

TEST_F(PlayableGraphTest, ANativeOnlyPassSkipsScriptSubtreesAndMarksTheGraph)
{
    RecordingPlayable* root = NewPlayable(graph);
    RecordingPlayable* script = Child(root);
    script->MarkAsScript();
    RecordingPlayable* below = Child(script);
    RecordingPlayable* sibling = Child(root);
    NewOutput(graph, root);

    // EvaluatePass is called directly here, so the test moves the frame counter itself. Without a
    // new value before the second pass, nodes visited in the first could pass for already done.
    graph->IncrementFrameCounter();
    graph->EvaluatePass(kEvaluationFrameUpdate, 0, 0, true, 0.5);
    EXPECT_EQ(script->prepareFrameCount, 0);
    EXPECT_EQ(below->prepareFrameCount, 0);
    EXPECT_EQ(root->prepareFrameCount, 1);
    EXPECT_FALSE(graph->IsAllNative());
    // The flag stays cleared for the walk of the rest of the tree; the sibling is walked only
    // when it comes before the script node, as the visitor's native flag is not reset per node.
    EXPECT_EQ(sibling->prepareFrameCount, 0);

    graph->IncrementFrameCounter();
    graph->EvaluatePass(kEvaluationFrameUpdate, 0, 0, false, 0.5);
    // With the native-only argument false, the second pass reaches the nodes that the first one
    // left out.
    EXPECT_EQ(below->prepareFrameCount, 1);
    EXPECT_EQ(sibling->prepareFrameCount, 1);
}

TEST_F(PlayableGraphTest, PooledPlayablesReuseTheirBlocksAndStaleHandlesStayInvalid)
{
    // The payload makes it too big for the pool's size classes, so it has to come from outside the
    // pool and be marked as such.
    struct LargePlayable : RecordingPlayable
    {
        char payload[2000] = {};
    };
    // Sizes from 1 up to one class size map to class 0, the next byte starts class 1; the -1 keeps
    // an exact multiple in the lower class.
    const int sizeClass = static_cast<int>((sizeof(RecordingPlayable) - 1) / kPlayableMemoryClassSize);
    std::set<Playable*> firstBlocks;
    std::vector<HPlayable> firstHandles;
    for (int frame = 0; frame < 3; ++frame)
    {
        std::set<Playable*> blocks;
        std::vector<HPlayable> handles;
        // Four pairs make eight pooled nodes a frame, the block count expected at the end of each
        // round. The large node is left out of blocks because its address need not repeat.
        for (int i = 0; i < 4; ++i)
        {
            RecordingPlayable* parent = NewPooledPlayable<RecordingPlayable>();
            RecordingPlayable* child = NewPooledPlayable<RecordingPlayable>();
            graph->AddPlayable(parent);
            graph->AddPlayable(child);
            ASSERT_TRUE(Playable::Connect(child, 0, parent, -1));
            EXPECT_EQ(parent->m_PoolSizeClass, sizeClass);
            blocks.insert(parent);
            blocks.insert(child);
            handles.push_back(parent->GetHandle());
            handles.push_back(child->GetHandle());
        }
        LargePlayable* large = NewPooledPlayable<LargePlayable>();
        graph->AddPlayable(large);
        EXPECT_EQ(large->m_PoolSizeClass, kPlayableNotPooled);
        handles.push_back(large->GetHandle());
        for (const HPlayable& handle : handles)
            graph->DestroyPlayable(handle);
        graph->PurgeDestroyed();
        for (const HPlayable& handle : handles)
            EXPECT_FALSE(handle.IsValid());
        if (frame == 0)
        {
            firstBlocks = blocks;
            firstHandles = handles;
        }
        else
        {
            // Sets compare without regard to order: the same eight addresses must return, but any
            // node may get any of them.
            EXPECT_EQ(blocks, firstBlocks) << frame;
        }
        EXPECT_EQ(GetPlayableMemoryBlockCount(sizeClass), 8u);
    }
    // These blocks have been handed out twice since frame 0, yet the old handles must not come
    // alive with their new tenants.
    for (const HPlayable& handle : firstHandles)
        EXPECT_FALSE(handle.IsValid());
    // Deleted and nulled here so that TearDown does not delete it again, and before the director,
    // whose destruction must bring the block count to zero.
    ONDREL_DELETE(graph, kMemDirector);
    graph = nullptr;
    DestroyDirectorManager();
    EXPECT_EQ(GetPlayableMemoryBlockCount(sizeClass), 0u);
}
