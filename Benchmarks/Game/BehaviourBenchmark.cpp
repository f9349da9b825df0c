// The game behaviour runtime in the script harness: 1,000 behaviours activated in one frame, each
// through a delay-0 step whose body is one frame long, and stepped until every step has ended (3
// frames: the task's first empty frame, the body's element, its end), beside the plain way to run
// the same body on the same components (StartCoroutine of a one-frame iterator, stepped the same 3
// frames). Counters give the collector's bytes per activation after warm-up (a behaviour reuses
// its ended step routine and its end handler), beside the instance sizes of the task with its
// forwarding handler and of its state: the engine's bytes over the baseline's are those and the
// task's wrapper routine with its coroutine handle (the body's iterator and handle are the
// baseline's own bytes). Also PrefsUtil::GetBool against PlayerPrefs.GetInt on the same key.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <vector>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Tasks/TaskManager.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr int kBehaviours = 1000;
constexpr int kFramesPerRound = 3;

mr::Enumerator PlainOneFrameBody()
{
    co_yield nullptr;
}

struct BehaviourBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll", GameFixture::kAssembly}};
    std::vector<mr::Ref<GameFixture::OneFrameStep>> behaviours;

    BehaviourBenchWorld()
    {
        for (int i = 0; i < kBehaviours; ++i)
        {
            MonoBehaviour* script = harness.AddScript<GameFixture::OneFrameStep>(harness.NewGameObject("step"));
            behaviours.push_back(mr::Ref<GameFixture::OneFrameStep>::FromObject(static_cast<mr::Object*>(script->GetInstance())));
        }
        // Warm-up: the runner, the class-wide objects and the engine's coroutine records exist.
        for (int round = 0; round < 3; ++round)
            ActivateRound();
    }
    ~BehaviourBenchWorld() { harness.DestroyAllObjects(); }

    void StepRound()
    {
        for (int frame = 0; frame < kFramesPerRound; ++frame)
            harness.Step(1.0f / 60.0f);
    }
    void ActivateRound()
    {
        for (const mr::Ref<GameFixture::OneFrameStep>& behaviour : behaviours)
            behaviour->Activate();
        StepRound();
    }
    void CoroutineRound()
    {
        for (const mr::Ref<GameFixture::OneFrameStep>& behaviour : behaviours)
            behaviour->StartCoroutine(PlainOneFrameBody());
        StepRound();
    }
};

void BM_ThousandActivations_Engine(benchmark::State& state)
{
    BehaviourBenchWorld world;
    size_t bytes = 0;
    for (auto _ : state)
    {
        const size_t before = GC_get_total_bytes();
        world.ActivateRound();
        bytes += GC_get_total_bytes() - before;
    }
    bool allEnded = true;
    for (const auto& behaviour : world.behaviours)
        allEnded = allEnded && !behaviour->get_IsRunning();
    if (!allEnded)
        state.SkipWithError("a step did not end within the round");
    const double activations = static_cast<double>(state.iterations()) * kBehaviours;
    state.counters["bytesPerActivation"] = static_cast<double>(bytes) / activations;
    state.counters["taskAndStateBytes"] = static_cast<double>(mr::ClassOf<Brelloq::Task>()->m_InstanceSize +
        mr::ClassOf<Brelloq::Task::FinishedHandler>()->m_InstanceSize + mr::ClassOf<Brelloq::TaskManager::TaskState>()->m_InstanceSize);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_ThousandActivations_Engine)->Unit(benchmark::kMicrosecond);

void BM_ThousandActivations_Baseline(benchmark::State& state)
{
    BehaviourBenchWorld world;
    size_t bytes = 0;
    for (auto _ : state)
    {
        const size_t before = GC_get_total_bytes();
        world.CoroutineRound();
        bytes += GC_get_total_bytes() - before;
    }
    state.counters["bytesPerActivation"] = static_cast<double>(bytes) / (static_cast<double>(state.iterations()) * kBehaviours);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_ThousandActivations_Baseline)->Unit(benchmark::kMicrosecond);

// The preferences of a temporary library folder.
struct PrefsBenchWorld
{
    ConsoleCapture quiet;
    TemporaryFolder folder;
    ScriptHarness::Harness harness{{"Game.dll"}};
    mr::String key = u"bench.flag"_ms;
    PrefsBenchWorld()
    {
        PlatformSetUserLibraryFolder((folder / "Library").c_str());
        NSUserDefaults::ResetStandardUserDefaults();
        OndrelEngine::PlayerPrefs::SetInt(key, 1);
    }
    ~PrefsBenchWorld()
    {
        NSUserDefaults::ResetStandardUserDefaults();
        PlatformSetUserLibraryFolder(nullptr);
    }
};

void BM_PreferenceBoolRead_Engine(benchmark::State& state)
{
    PrefsBenchWorld world;
    int on = 0;
    for (auto _ : state)
        on += Brelloq::PrefsUtil::GetBool(world.key, false) ? 1 : 0;
    benchmark::DoNotOptimize(on);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreferenceBoolRead_Engine);

void BM_PreferenceBoolRead_Baseline(benchmark::State& state)
{
    PrefsBenchWorld world;
    int on = 0;
    for (auto _ : state)
        on += OndrelEngine::PlayerPrefs::GetInt(world.key, 0);
    benchmark::DoNotOptimize(on);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreferenceBoolRead_Baseline);
} // namespace
