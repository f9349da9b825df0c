#include <memory>
#include <thread>
#include <vector>

#include "Tests/Runtime/Director/DirectorTestSupport.h"

namespace
{
// Queues one more Play for its graph from every pass: a feedback loop of operations.
class FeedbackOutput : public RecordingOutput
{
public:
    explicit FeedbackOutput(PlayableGraph* graph) : RecordingOutput(graph) {}
    void OnPrepareFrame(const PlayableFrameInfo&) override
    {
        ++passes;
        QueueGraphOperation(GetGraph()->GetHandle(), kGraphOpPlay);
        if (passes == destroyAtPass)
            DestroyGraph(GetGraph()->GetHandle());
    }
    int passes = 0;
    int destroyAtPass = -1;
};

bool ListHolds(List<PlayableGraph>& list, PlayableGraph* graph)
{
    for (PlayableGraph* g = DirectorList::First(list); g != nullptr; g = DirectorList::Next(list, *g))
        if (g == graph)
            return true;
    return false;
}
} // namespace

using DirectorManagerTest = DirectorTest;

TEST_F(DirectorManagerTest, PlayThenStopInOneFrameRunsAStartPassThenAStopPass)
{
    PlayableGraph* graph = CreateGraph();
    EXPECT_TRUE(ListHolds(Director().GetStoppedGraphs(), graph));
    RecordingPlayable* root = NewPlayable(graph);
    NewOutput(graph, root);
    graph->Play();
    graph->Stop();
    EXPECT_FALSE(graph->IsPlaying());
    Director().ProcessOperations();
    EXPECT_EQ(root->notifiedStates, (std::vector<int32_t>{kPlayableStatePlaying, kPlayableStatePaused}));
    EXPECT_EQ(root->m_Time, 0.0);
    EXPECT_TRUE(ListHolds(Director().GetStoppedGraphs(), graph));
    EXPECT_FALSE(ListHolds(Director().GetPlayingGraphs(), graph));
    EXPECT_EQ(Director().GetRebuildCount(), 1u);
    // Nothing queued: nothing rebuilt.
    Director().ProcessOperations();
    EXPECT_EQ(Director().GetRebuildCount(), 1u);

    graph->Play();
    Director().ProcessOperations();
    EXPECT_TRUE(ListHolds(Director().GetPlayingGraphs(), graph));
    Director().SetPaused(true);
    EXPECT_EQ(root->pauseCalls, std::vector<bool>{true});

    // Destruction is queued; the graph is freed by the next processing.
    const HPlayableGraph handle = graph->GetHandle();
    const HPlayable rootHandle = root->GetHandle();
    DestroyGraph(handle);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(rootHandle.IsValid());
    Director().ProcessOperations();
    EXPECT_FALSE(rootHandle.IsValid());
    EXPECT_TRUE(Director().GetPlayingGraphs().empty());
}

TEST_F(DirectorManagerTest, ManualGraphsAreNeverListedAsPlaying)
{
    PlayableGraph* graph = CreateGraph();
    graph->SetUpdateMode(kGraphUpdateManual);
    graph->Play();
    EXPECT_TRUE(graph->IsPlaying());
    Director().ProcessOperations();
    EXPECT_FALSE(ListHolds(Director().GetPlayingGraphs(), graph));

    // Scripted nodes and native rechecks of a playing graph go through the queue.
    PlayableGraph* other = CreateGraph();
    RecordingPlayable* script = NewPlayable(other);
    other->Play();
    Director().ProcessOperations();
    script->MarkAsScript();
    other->RequestNativeRecheck();
    Director().ProcessOperations();
    EXPECT_FALSE(other->IsAllNative());
}

TEST_F(DirectorManagerTest, FeedbackIsCutAfterTenCyclesAndDestructionsWait)
{
    DirectorLogCapture log;
    PlayableGraph* graph = CreateGraph();
    FeedbackOutput* output = ONDREL_NEW(FeedbackOutput, kMemDirector)(graph);
    output->destroyAtPass = kDirectorMaxOperationCycles;
    const HPlayableOutput outputHandle = output->GetHandle();
    graph->Play();
    Director().ProcessOperations();
    EXPECT_EQ(output->passes, kDirectorMaxOperationCycles);
    EXPECT_EQ(log.CountContaining("1 graph operations dropped"), 1u);
    // The destruction queued in the last cycle was kept, not lost.
    EXPECT_TRUE(outputHandle.IsValid());
    Director().ProcessOperations();
    EXPECT_FALSE(outputHandle.IsValid());
    EXPECT_TRUE(Director().GetPlayingGraphs().empty());
    EXPECT_TRUE(Director().GetStoppedGraphs().empty());
}

TEST_F(DirectorManagerTest, OperationsQueuedFromManyThreadsAreAllApplied)
{
    DirectorLogCapture log;
    std::vector<HPlayableGraph> handles;
    std::vector<PlayableGraph*> graphs;
    for (int i = 0; i < 8; ++i)
    {
        graphs.push_back(CreateGraph());
        handles.push_back(graphs.back()->GetHandle());
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
    {
        workers.emplace_back([&handles] {
            for (int round = 0; round < 25; ++round)
                for (const HPlayableGraph& handle : handles)
                    QueueGraphOperation(handle, round % 2 == 0 ? kGraphOpPlay : kGraphOpMarkScripted);
        });
    }
    for (std::thread& w : workers)
        w.join();
    Director().ProcessOperations();
    for (PlayableGraph* g : graphs)
    {
        EXPECT_TRUE(ListHolds(Director().GetPlayingGraphs(), g));
        EXPECT_FALSE(g->IsAllNative());
    }
}

TEST_F(DirectorManagerTest, LoadedAssembliesResetTheScriptCacheAfterTheQueuedOperations)
{
    auto lists = std::make_unique<EngineCallbackLists>();
    RegisterDirectorNotificationCallbacks(*lists);
    RegisterDirectorNotificationCallbacks(*lists);
    for (CallbackArray* list : {&lists->assembliesLoaded, &lists->beforeReleaseAllObjects, &lists->afterReleaseAllObjects, &lists->audioClockReset})
        ASSERT_EQ(list->GetNumRegistered(), 1u);

    PlayableGraph* graph = CreateGraph();
    NewOutput(graph, NewPlayable(graph));
    graph->Play();
    const uint32_t generation = GetScriptCallbackGeneration();
    lists->assembliesLoaded.Invoke();
    EXPECT_TRUE(ListHolds(Director().GetPlayingGraphs(), graph));
    EXPECT_EQ(GetScriptCallbackGeneration(), (generation + 1) & 3);

    // Without a director only the cache is reset.
    DestroyDirectorManager();
    lists->assembliesLoaded.Invoke();
    EXPECT_EQ(GetScriptCallbackGeneration(), (generation + 2) & 3);
}

TEST_F(DirectorManagerTest, TheObjectReleaseRunsTheDestroysItQueuedAndAudioResetsForgetTheClock)
{
    auto lists = std::make_unique<EngineCallbackLists>();
    RegisterDirectorNotificationCallbacks(*lists);
    // An owner destroyed while the engine releases its objects queues its graph's destroy; the
    // release's last list applies it while the director still exists.
    for (CallbackArray* list : {&lists->beforeReleaseAllObjects, &lists->afterReleaseAllObjects})
    {
        PlayableGraph* graph = CreateGraph();
        NewOutput(graph, NewPlayable(graph));
        graph->Play();
        Director().ProcessOperations();
        DestroyGraph(graph->GetHandle());
        ASSERT_TRUE(ListHolds(Director().GetPlayingGraphs(), graph));
        list->Invoke();
        EXPECT_TRUE(DirectorList::First(Director().GetPlayingGraphs()) == nullptr);
        EXPECT_TRUE(DirectorList::First(Director().GetStoppedGraphs()) == nullptr);
    }

    const_cast<DirectorTimeRecord&>(Director().GetFrameTime()).lastAudioClock = 4800;
    const_cast<DirectorTimeRecord&>(Director().GetFixedTime()).audioSamplePosition = 96;
    lists->audioClockReset.Invoke();
    EXPECT_EQ(Director().GetFrameTime().lastAudioClock, 0u);
    EXPECT_EQ(Director().GetFixedTime().audioSamplePosition, 0u);
}
