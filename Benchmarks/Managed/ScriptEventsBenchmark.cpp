// Invoking a script event with two persistent and three runtime listeners (after the first call,
// which builds the run list) beside invoking the same five delegates directly; both count the
// collector's bytes in the loop.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/ScriptEventsFixture/ScriptEventsFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using namespace OndrelEngine::Events;
using ScriptEventsFixture::Listener;

// Both cases build this same world, so they start from the same listener, event and delegates and
// differ only in how the calls are made.
struct ScriptEventsBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{ScriptEventsFixture::kAssembly}};
    mr::Ref<Listener> listener;
    mr::Ref<OndrelEvent<>> event;
    mr::Ref<ActionDelegate> delegates[5];

    ScriptEventsBenchWorld()
    {
        GameObject& go = harness.NewGameObject("Listener");
        MonoBehaviour* script = harness.AddScript<Listener>(go);
        listener = mr::Ref<Listener>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
        event = mr::New<OndrelEvent<>>();
        // Both persistent listeners name the same target and method and differ only in mode. They
        // go straight into the event's persistent list; AddListener is used for the runtime ones.
        for (ListenerMode mode : {ListenerMode::NoArgument, ListenerMode::IntArgument})
        {
            mr::Ref<PersistentListener> persistent = mr::New<PersistentListener>();
            persistent->target = mr::Ref<OndrelEngine::Object>(listener);
            persistent->methodName = mr::String::FromUtf8("Tick");
            persistent->mode = mode;
            event->persistentCalls->listeners->Add(persistent);
        }
        // The cast picks the Tick overload without parameters. All five delegates serve the
        // baseline, but only the first three join the event, where the two persistent listeners
        // bring the total to five.
        for (mr::Ref<ActionDelegate>& d : delegates)
            d = mr::New<ActionDelegate>(mr::Bind<static_cast<void (Listener::*)()>(&Listener::Tick)>(listener));
        for (int i = 0; i < 3; ++i)
            event->AddListener(delegates[i]);
        // Invoking here, inside the constructor, keeps the building of the run list out of the
        // timed loop and the byte count.
        event->Invoke();
    }
};

static void BM_EventInvoke_Engine(benchmark::State& state)
{
    // A local world, so each run of the function sets up its own harness and event before timing
    // starts and tears them down afterwards.
    ScriptEventsBenchWorld world;
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
        world.event->Invoke();
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_EventInvoke_Engine);

static void BM_EventInvoke_Baseline(benchmark::State& state)
{
    ScriptEventsBenchWorld world;
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        // Iterates by reference, so no delegate handle is copied and the loop holds little besides
        // the five calls.
        for (mr::Ref<ActionDelegate>& d : world.delegates)
            d->Invoke();
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_EventInvoke_Baseline);
} // namespace
