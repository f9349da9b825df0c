// Preparing all-native playable graphs on one thread: the graph's evaluation pass over 1,000
// graphs of 10 nodes, beside a plain recursive walk over the same nodes that only advances time.
// The same graphs played by the director and evaluated in one phase as parallel jobs, beside the
// same passes on one thread (the ratio is the parallel speed-up). And frames of 10,000 playable
// create/connect/destroy cycles, counting the memory manager's allocations they leave behind.
#include <algorithm>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableMemoryPool.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr int kGraphCount = 1000;
constexpr int kNodesPerGraph = 10;
constexpr double kFrameDelta = 1.0 / 60.0;

class BenchmarkOutput : public PlayableOutput
{
public:
    explicit BenchmarkOutput(PlayableGraph* graph) : PlayableOutput(0, graph) {}
    int32_t GetAcceptedKind() const override { return kPlayableKindAnimation; }
    void GetProcessCallbacks(dynamic_array<PlayableOutputProcessEntry>&) override {}
    void OnSourceChanged() override {}
};

// 1,000 graphs, each a root with three inputs that have two inputs each (10 nodes).
struct GraphSet
{
    GraphSet()
    {
        CreateDirectorManager();
        for (int g = 0; g < kGraphCount; ++g)
        {
            PlayableGraph* graph = CreateGraph();
            auto add = [graph] {
                Playable* p = ONDREL_NEW(Playable, kMemDirector)(kPlayableKindAnimation);
                graph->AddPlayable(p);
                return p;
            };
            Playable* root = add();
            for (int i = 0; i < 3; ++i)
            {
                Playable* mid = add();
                Playable::Connect(mid, 0, root, -1);
                for (int j = 0; j < 2; ++j)
                    Playable::Connect(add(), 0, mid, -1);
            }
            BenchmarkOutput* output = ONDREL_NEW(BenchmarkOutput, kMemDirector)(graph);
            output->SetSourcePlayable(root);
            graphs.push_back(graph);
            roots.push_back(root);
        }
    }
    std::vector<PlayableGraph*> graphs;
    std::vector<Playable*> roots;
};

GraphSet& GetGraphSet()
{
    static GraphSet* set = new GraphSet;
    return *set;
}

void PlainWalk(Playable* playable, double delta, double speed)
{
    const double effective = speed * playable->m_Speed;
    playable->m_Time += delta * effective;
    for (int i = 0; i < playable->GetInputCount(); ++i)
        if (playable->GetInput(i).HoldsPlayable())
            PlainWalk(playable->GetInput(i).playable, delta, effective);
}

void BM_PrepareNativeGraphs_Engine(benchmark::State& state)
{
    GraphSet& set = GetGraphSet();
    for (auto _ : state)
    {
        for (PlayableGraph* graph : set.graphs)
        {
            graph->IncrementFrameCounter();
            graph->EvaluatePass(kEvaluationFrameUpdate, 0, 48000, true, kFrameDelta);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGraphCount * kNodesPerGraph);
}
BENCHMARK(BM_PrepareNativeGraphs_Engine);

void BM_PrepareNativeGraphs_Baseline(benchmark::State& state)
{
    GraphSet& set = GetGraphSet();
    for (auto _ : state)
    {
        for (Playable* root : set.roots)
            PlainWalk(root, kFrameDelta, 1.0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGraphCount * kNodesPerGraph);
}
BENCHMARK(BM_PrepareNativeGraphs_Baseline);

DirectorTimeSample BenchmarkFrameTime()
{
    return DirectorTimeSample{1.0f, static_cast<float>(kFrameDelta), static_cast<float>(kFrameDelta), 0.02f};
}

// The graph set played in the Update phase (game time), with a job system for the phase's jobs.
GraphSet& GetPlayingGraphSet()
{
    static bool playing = false;
    GraphSet& set = GetGraphSet();
    if (!playing)
    {
        if (GetJobSystem() == nullptr)
            CreateJobSystem();
        DirectorManager::SetTimeSource(&BenchmarkFrameTime);
        for (PlayableGraph* graph : set.graphs)
        {
            graph->SetUpdateMode(kGraphUpdateGameTime);
            graph->SetEvaluationPhase(kDirectorPhaseUpdate);
            graph->Play();
        }
        GetDirectorManagerPtr()->ProcessOperations();
        playing = true;
    }
    return set;
}

// The director's Update phase: one job per all-native graph, waited on.
void BM_PhaseOfNativeGraphs_Engine(benchmark::State& state)
{
    GraphSet& set = GetPlayingGraphSet();
    DirectorManager& director = *GetDirectorManagerPtr();
    if (director.GetJobList(kDirectorPhaseUpdate).size() != set.graphs.size())
        state.SkipWithError("the graphs are not all in the phase's job list");
    for (auto _ : state)
    {
        director.SampleFrameTime();
        director.RunPhase(kDirectorPhaseUpdate);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGraphCount * kNodesPerGraph);
}
BENCHMARK(BM_PhaseOfNativeGraphs_Engine)->UseRealTime();

// The same passes (frame counter, native-only pass, output notification) on this thread.
void BM_PhaseOfNativeGraphs_Baseline(benchmark::State& state)
{
    GraphSet& set = GetPlayingGraphSet();
    for (auto _ : state)
    {
        for (PlayableGraph* graph : set.graphs)
        {
            graph->IncrementFrameCounter();
            graph->EvaluatePass(kEvaluationFrameUpdate, 0, 48000, true, kFrameDelta);
            graph->NotifyOutputs();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGraphCount * kNodesPerGraph);
}
BENCHMARK(BM_PhaseOfNativeGraphs_Baseline)->UseRealTime();


constexpr int kCyclesPerFrame = 10000;

// One frame: the pools' refill, then 10,000 cycles of two pooled playables made, connected and
// marked for destruction, then the purge that frees them. Returns the live allocations the
// cycles had added just before the purge and just after it.
std::pair<int64_t, int64_t> CreateConnectDestroyFrame(PlayableGraph& graph)
{
    GetConnectionsPool().Refill();
    const int64_t start = EngineAllocations();
    for (int i = 0; i < kCyclesPerFrame; ++i)
    {
        Playable* parent = NewPooledPlayable<Playable>(kPlayableKindAnimation);
        Playable* child = NewPooledPlayable<Playable>(kPlayableKindAnimation);
        graph.AddPlayable(parent);
        graph.AddPlayable(child);
        Playable::Connect(child, 0, parent, -1);
        graph.DestroyPlayable(child->GetHandle());
        graph.DestroyPlayable(parent->GetHandle());
    }
    const int64_t beforePurge = EngineAllocations() - start;
    graph.PurgeDestroyed();
    return {beforePurge, EngineAllocations() - start};
}

void BM_CreateConnectDestroyCycles(benchmark::State& state)
{
    GetGraphSet(); // the director and its pools
    PlayableGraph* graph = CreateGraph();
    ONDREL_NEW(BenchmarkOutput, kMemDirector)(graph); // a graph with an output, as played graphs have
    for (int frame = 0; frame < 3; ++frame)
        CreateConnectDestroyFrame(*graph); // warm-up: pools, handle nodes and the destroy queue grow
    int64_t worstBeforePurge = 0;
    int64_t worstAfterPurge = 0;
    for (auto _ : state)
    {
        const std::pair<int64_t, int64_t> added = CreateConnectDestroyFrame(*graph);
        worstBeforePurge = std::max(worstBeforePurge, added.first);
        worstAfterPurge = std::max(worstAfterPurge, added.second);
    }
    state.counters["allocationsBeforePurge"] = static_cast<double>(worstBeforePurge);
    state.counters["allocationsAfterPurge"] = static_cast<double>(worstAfterPurge);
    state.SetItemsProcessed(state.iterations() * kCyclesPerFrame);
    QueueGraphOperation(graph, kGraphOpDestroy);
    GetDirectorManagerPtr()->ProcessOperations();
}
BENCHMARK(BM_CreateConnectDestroyCycles);
} // namespace
