// Preparing all-native playable graphs on one thread: the graph's evaluation pass over 1,000
// graphs of 10 nodes, beside a plain recursive walk over the same nodes that only advances time.
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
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
} // namespace
