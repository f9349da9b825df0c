// One update pass over 10,000 enrolled behaviours against a std::vector<Behaviour*> loop that
// calls the same virtual Update.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"

namespace
{
constexpr int kBehaviours = 10000;

class CountingBehaviour final : public Behaviour
{
public:
    // The node is tied to this behaviour for its whole life; it is what gets enrolled in the
    // manager, not the behaviour pointer itself.
    explicit CountingBehaviour(MemLabelId label) : Behaviour(label), node(this) {}
    // Out of line like any engine behaviour's Update, so neither loop can inline it.
    __attribute__((noinline)) void Update() override { ++counter; }
    // Left empty because Setup enrols the node with the manager directly.
    void AddToManager() override {}
    void RemoveFromManager() override { node.RemoveFromList(); }
    BehaviourUpdateNode node;
    // One counter for all instances, so both benchmarks can keep the work observable by reading a
    // single value after their loops.
    static inline uint64_t counter = 0;
};

struct Setup
{
    // Owns the behaviours. Each one is a separate heap object, so its node and its entry in
    // pointers stay valid while the vector grows.
    std::vector<std::unique_ptr<CountingBehaviour>> behaviours;
    std::vector<Behaviour*> pointers;
    BehaviourManager manager;
    Setup()
    {
        for (int i = 0; i < kBehaviours; ++i)
        {
            behaviours.push_back(std::make_unique<CountingBehaviour>(kMemBaseObject));
            pointers.push_back(behaviours.back().get());
            manager.AddBehaviour(behaviours.back()->node, 0);
        }
        manager.Update(); // integrate the pending list once
    }
    // Members are destroyed in reverse order, the manager before the behaviours, so the nodes are
    // unlinked here while both still exist.
    ~Setup()
    {
        for (auto& b : behaviours)
            b->node.RemoveFromList();
    }
};

Setup& GetSetup()
{
    // Built on first use and never deleted, so both benchmarks walk the same objects and the
    // destructor does not run at exit.
    static Setup* setup = new Setup;
    return *setup;
}

void BM_BehaviourUpdatePass_Engine(benchmark::State& state)
{
    Setup& s = GetSetup();
    for (auto _ : state)
        s.manager.Update();
    benchmark::DoNotOptimize(CountingBehaviour::counter);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_BehaviourUpdatePass_Engine);

void BM_BehaviourUpdatePass_Baseline(benchmark::State& state)
{
    Setup& s = GetSetup();
    for (auto _ : state)
    {
        for (Behaviour* b : s.pointers)
            b->Update();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(CountingBehaviour::counter);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_BehaviourUpdatePass_Baseline);
} // namespace
