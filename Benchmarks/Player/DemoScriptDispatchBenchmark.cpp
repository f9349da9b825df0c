// The demo's per-frame script dispatch: the messages a frame of the demo sends to its scripts once
// their Start has run (the Lantern's FixedUpdate in its one fixed step, the Lantern's and the
// Beacon's Update, the Lantern's LateUpdate), through the engine's fixed, frame and late update
// lists, beside the same method calls on the same script objects through plain function
// pointers. Both sides run the scripts' own bodies (the Lantern turns its transform through the
// Transform API each Update); what differs is the dispatch. Both check that every call ran.
#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace
{
// The demo's scene scripts with a per-frame message, on game objects of their own, with the
// Lantern's stored fields as demo.txt gives them, past their first frame (Awake, Start and the
// messages' first-call log lines are behind them).
struct DemoDispatchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{Brelloq::Demo::kDemoAssembly}};
    Brelloq::Demo::Lantern* lantern = nullptr;
    Brelloq::Demo::Beacon* beacon = nullptr;

    DemoDispatchWorld()
    {
        harness.fixedDelta = 1.0 / 60.0;
        MonoBehaviour* lanternScript = harness.AddScript<Brelloq::Demo::Lantern>(harness.NewGameObject("Lantern"));
        MonoBehaviour* beaconScript = harness.AddScript<Brelloq::Demo::Beacon>(harness.NewGameObject("Beacon"));
        lantern = static_cast<Brelloq::Demo::Lantern*>(static_cast<mr::Object*>(lanternScript->GetInstance()));
        beacon = static_cast<Brelloq::Demo::Beacon*>(static_cast<mr::Object*>(beaconScript->GetInstance()));
        lantern->flickers = 3;
        lantern->turnRate = 30.0f;
        harness.Step(1.0f / 60.0f);
        harness.Step(1.0f / 60.0f);
    }

    // The message counts of one frame, summed: checked against the frames each side ran.
    int64_t Calls() const { return int64_t(lantern->m_FixedUpdates) + lantern->m_Updates + lantern->m_LateUpdates + beacon->m_Updates; }
};

constexpr int kCallsPerFrame = 4;

void BM_DemoScriptFrame_Engine(benchmark::State& state)
{
    DemoDispatchWorld world;
    FixedBehaviourManager& fixed = *GetFixedBehaviourManager();
    BehaviourManager& frame = *GetBehaviourManager();
    LateBehaviourManager& late = *GetLateBehaviourManager();
    const int64_t before = world.Calls();
    for (auto _ : state)
    {
        fixed.Update();
        frame.Update();
        late.Update();
    }
    if (world.Calls() - before != kCallsPerFrame * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a frame did not send each script its messages once");
    state.SetItemsProcessed(kCallsPerFrame * state.iterations());
}
BENCHMARK(BM_DemoScriptFrame_Engine);

void BM_DemoScriptFrame_Baseline(benchmark::State& state)
{
    DemoDispatchWorld world;
    struct PlainCall
    {
        void (*function)(mr::Object*);
        mr::Object* self;
    };
    const PlainCall calls[kCallsPerFrame] = {
        {[](mr::Object* self) { static_cast<Brelloq::Demo::Lantern*>(self)->FixedUpdate(); }, world.lantern},
        {[](mr::Object* self) { static_cast<Brelloq::Demo::Lantern*>(self)->Update(); }, world.lantern},
        {[](mr::Object* self) { static_cast<Brelloq::Demo::Beacon*>(self)->Update(); }, world.beacon},
        {[](mr::Object* self) { static_cast<Brelloq::Demo::Lantern*>(self)->LateUpdate(); }, world.lantern},
    };
    const PlainCall* table = calls;
    benchmark::DoNotOptimize(table);
    const int64_t before = world.Calls();
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerFrame; ++i)
            table[i].function(table[i].self);
        benchmark::ClobberMemory();
    }
    if (world.Calls() - before != kCallsPerFrame * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a frame did not make each call once");
    state.SetItemsProcessed(kCallsPerFrame * state.iterations());
}
BENCHMARK(BM_DemoScriptFrame_Baseline);
} // namespace
